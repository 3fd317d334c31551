// Encoding and decoding one populated message with the runtime codec (struct, descriptor walk, dynamic
// message) and, as the baseline, with libprotobuf's generated code for the same schema, in binary and JSON; and
// the reflection's JSON reading of a long repeated double field against libprotobuf's own JSON parser.
#include "ProtoCodecFixture.h"
#include "ZizevaProtoReflection.h"
#include "ZizevaProtoRuntime.h"

#include "codec_test.pb.h"

#include <benchmark/benchmark.h>
#include <google/protobuf/util/json_util.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
	/** Registers the schema in the pool once and builds the message every benchmark uses. */
	const FCodecTestAllKinds& Sample()
	{
		static const FCodecTestAllKinds Message = []() {
			if (!CodecFixture::RegisterDescriptorSet(CodecFixture::TestDescriptorSetPath()))
			{
				std::abort();
			}
			FCodecTestAllKinds M;
			M.Int32Value = 42;
			M.Int64Value = 1700000000123LL;
			M.Text = TEXT("A storyboard scene with a reasonably long description of what happens in it.");
			M.Colour = 1;
			M.bHasChild = true;
			M.Child = {TEXT("camera"), 3};
			for (int32 Index = 0; Index < 8; ++Index)
			{
				M.Tags.Add(FString::Printf(TEXT("tag-%d"), Index));
				M.Children.Add({FString::Printf(TEXT("shot-%d"), Index), Index});
				M.Labels.Add(FString::Printf(TEXT("label-%d"), Index), TEXT("value"));
			}
			M.CreatedAt = {1700000000, 250000000};
			M.bHasCreatedAt = true;
			M.Metadata.Fields.Add(TEXT("fps"), CodecFixture::NumberValue(24));
			M.Metadata.Fields.Add(TEXT("name"), CodecFixture::StringValue(TEXT("sequence")));
			M.Metadata.Fields.Add(TEXT("locked"), CodecFixture::BoolValue(false));
			M.bHasMetadata = true;
			return M;
		}();
		return Message;
	}

	std::string SampleBinary()
	{
		FProtoWriter Writer;
		FProtoRuntime::Serialize(FCodecTestAllKinds::Desc(), &Sample(), Writer, EConnectWireFormat::Proto);
		return std::string(reinterpret_cast<const char*>(Writer.Bytes().GetData()), Writer.Bytes().Num());
	}

	zizeva::codectest::v1::AllKinds SampleGenerated()
	{
		zizeva::codectest::v1::AllKinds Message;
		Message.ParseFromString(SampleBinary());
		return Message;
	}

	void CodecEncodeBinary(benchmark::State& State)
	{
		const FCodecTestAllKinds& Message = Sample();
		for (auto _ : State)
		{
			FProtoWriter Writer;
			benchmark::DoNotOptimize(FProtoRuntime::Serialize(FCodecTestAllKinds::Desc(), &Message, Writer, EConnectWireFormat::Proto));
		}
	}

	void GeneratedEncodeBinary(benchmark::State& State)
	{
		const zizeva::codectest::v1::AllKinds Message = SampleGenerated();
		for (auto _ : State)
		{
			std::string Bytes;
			benchmark::DoNotOptimize(Message.SerializeToString(&Bytes));
		}
	}

	void CodecDecodeBinary(benchmark::State& State)
	{
		const std::string Bytes = SampleBinary();
		const TArrayView<const uint8> View(reinterpret_cast<const uint8*>(Bytes.data()), static_cast<int32>(Bytes.size()));
		for (auto _ : State)
		{
			FCodecTestAllKinds Message;
			FProtoReader Reader(View);
			benchmark::DoNotOptimize(FProtoRuntime::Deserialize(FCodecTestAllKinds::Desc(), &Message, Reader, EConnectWireFormat::Proto));
		}
	}

	void GeneratedDecodeBinary(benchmark::State& State)
	{
		const std::string Bytes = SampleBinary();
		for (auto _ : State)
		{
			zizeva::codectest::v1::AllKinds Message;
			benchmark::DoNotOptimize(Message.ParseFromString(Bytes));
		}
	}

	void CodecEncodeJson(benchmark::State& State)
	{
		const FCodecTestAllKinds& Message = Sample();
		for (auto _ : State)
		{
			benchmark::DoNotOptimize(FProtoRuntime::ToJson(FCodecTestAllKinds::Desc(), &Message));
		}
	}

	void GeneratedEncodeJson(benchmark::State& State)
	{
		const zizeva::codectest::v1::AllKinds Message = SampleGenerated();
		for (auto _ : State)
		{
			std::string Json;
			benchmark::DoNotOptimize(google::protobuf::util::MessageToJsonString(Message, &Json).ok());
		}
	}

	void CodecDecodeJson(benchmark::State& State)
	{
		const FString Json = FProtoRuntime::ToJson(FCodecTestAllKinds::Desc(), &Sample());
		for (auto _ : State)
		{
			FCodecTestAllKinds Message;
			benchmark::DoNotOptimize(FProtoRuntime::FromJson(FCodecTestAllKinds::Desc(), &Message, Json));
		}
	}

	void GeneratedDecodeJson(benchmark::State& State)
	{
		std::string Json;
		google::protobuf::util::MessageToJsonString(SampleGenerated(), &Json);
		for (auto _ : State)
		{
			zizeva::codectest::v1::AllKinds Message;
			benchmark::DoNotOptimize(google::protobuf::util::JsonStringToMessage(Json, &Message).ok());
		}
	}

	/** How many numbers the repeated double field holds in the JSON reading benchmarks. */
	constexpr int32 SampleCount = 1000;

	/** A message whose repeated double field holds SampleCount numbers, with a fraction or whole. */
	std::string SamplesJson(bool bWhole)
	{
		std::string Json = "{\"samples\":[";
		for (int32 Index = 0; Index < SampleCount; ++Index)
		{
			char Number[32];
			if (bWhole)
			{
				std::snprintf(Number, sizeof(Number), "%d", Index * 37 - 5000);
			}
			else
			{
				std::snprintf(Number, sizeof(Number), "%.15g", Index * 0.37 - 50.125);
			}
			Json += Index > 0 ? "," : "";
			Json += Number;
		}
		return Json + "]}";
	}

	void ReflectionJsonToProtoSamples(benchmark::State& State, bool bWhole)
	{
		Sample();
		const FString Json(UTF8_TO_TCHAR(SamplesJson(bWhole).c_str()));
		for (auto _ : State)
		{
			TArray<uint8> Bytes;
			FString Error;
			if (!FProtoReflection::JsonToProto(TEXT("zizeva.codectest.v1.AllKinds"), Json, Bytes, Error))
			{
				State.SkipWithError("JsonToProto refused the samples");
				break;
			}
			benchmark::DoNotOptimize(Bytes.GetData());
		}
		State.SetItemsProcessed(State.iterations() * SampleCount);
	}

	void GeneratedJsonToProtoSamples(benchmark::State& State, bool bWhole)
	{
		const std::string Json = SamplesJson(bWhole);
		for (auto _ : State)
		{
			zizeva::codectest::v1::AllKinds Message;
			if (!google::protobuf::util::JsonStringToMessage(Json, &Message).ok())
			{
				State.SkipWithError("libprotobuf refused the samples");
				break;
			}
			benchmark::DoNotOptimize(Message.samples_size());
		}
		State.SetItemsProcessed(State.iterations() * SampleCount);
	}
}

BENCHMARK(CodecEncodeBinary);
BENCHMARK(GeneratedEncodeBinary);
BENCHMARK(CodecDecodeBinary);
BENCHMARK(GeneratedDecodeBinary);
BENCHMARK(CodecEncodeJson);
BENCHMARK(GeneratedEncodeJson);
BENCHMARK(CodecDecodeJson);
BENCHMARK(GeneratedDecodeJson);
BENCHMARK_CAPTURE(ReflectionJsonToProtoSamples, Fractions, false);
BENCHMARK_CAPTURE(GeneratedJsonToProtoSamples, Fractions, false);
BENCHMARK_CAPTURE(ReflectionJsonToProtoSamples, WholeNumbers, true);
BENCHMARK_CAPTURE(GeneratedJsonToProtoSamples, WholeNumbers, true);

BENCHMARK_MAIN();
