// Messages of the protocol through the generated structs and the runtime codec, and, as the baseline,
// through libprotobuf's generated C++ for the same .proto files (binary) and its JSON utilities (JSON): a link
// request, marker sync requests with 10, 100 and 1,000 markers and a document with 200 blocks, encoded and
// decoded in both formats. Both sides hold the same content: the baseline message is parsed from the struct's
// encoding. Each benchmark also counts the allocations of one operation ("allocs").
//
// Ratios: run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true and compare the
// medians of each Codec row with its Libprotobuf row. Both sides run on glibc's allocator with fixed trim and
// mmap thresholds: otherwise freeing the previous decode's megabyte at the top of the heap hands it back to
// the kernel, and the next decode measures page faults instead of the codec.

#include "BenchAllocations.h"
#include "ZizevaProtoRegistration.h"
#include "ZizevaProtoRuntime.h"
#include "ZizevaProtoWire.h"
#include "ZizevaUpbProtocolRegistry.h"
#include "zizeva/documents/v1/ZizevaDocumentsV1Documents.h"
#include "zizeva/unreal/v1/ZizevaUnrealV1Sync.h"

#include "zizeva/documents/v1/documents.pb.h"
#include "zizeva/unreal/v1/sync.pb.h"

#include <google/protobuf/util/json_util.h>

#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string>

namespace
{
	using FValue = FZizevaGoogleProtobufValue;

	FString Id(const TCHAR* Kind, int32 Index)
	{
		return FString::Printf(TEXT("%s-4b1d-8c2e-%012d"), Kind, Index);
	}

	FValue Text(const FString& Value)
	{
		FValue Result;
		Result.SetStringValue(Value);
		return Result;
	}

	FValue Number(double Value)
	{
		FValue Result;
		Result.SetNumberValue(Value);
		return Result;
	}

	/** Capture facts as the editor sends them: the level, the objects in frame and the camera card. */
	FZizevaGoogleProtobufStruct Facts(int32 Index)
	{
		FZizevaGoogleProtobufStruct Facts;
		Facts.Fields.Add(TEXT("level"), Text(TEXT("/Game/Maps/Harbour")));
		TSharedPtr<FZizevaGoogleProtobufListValue, ESPMode::ThreadSafe> Objects = MakeShared<FZizevaGoogleProtobufListValue, ESPMode::ThreadSafe>();
		for (int32 Object = 0; Object < 3; ++Object)
		{
			Objects->Values.Add(Text(FString::Printf(TEXT("BP_Prop_%d_%d"), Index, Object)));
		}
		FValue ObjectsValue;
		ObjectsValue.SetListValue(Objects);
		Facts.Fields.Add(TEXT("objects"), ObjectsValue);
		Facts.Fields.Add(TEXT("focalLength"), Number(35.0 + Index % 5));
		return Facts;
	}

	FZizevaUnrealV1SyncMarkersRequest MakeSyncRequest(int32 NumMarkers)
	{
		FZizevaUnrealV1SyncMarkersRequest Request;
		Request.ProjectId = Id(TEXT("project"), 1);
		Request.SequenceGuid = TEXT("8C6F1D2E4A3B4C5D9E8F7A6B5C4D3E2F");
		Request.TickResolution = TEXT("24000/1");
		Request.EndFrame = static_cast<int64>(NumMarkers) * 96000;
		Request.BaseVersion = 42;
		Request.ClientOpId = Id(TEXT("op"), 7);
		Request.Level = TEXT("/Game/Maps/Harbour");
		Request.SessionId = Id(TEXT("session"), 3);
		for (int32 Index = 0; Index < NumMarkers; ++Index)
		{
			FZizevaUnrealV1Marker& Marker = Request.Markers.AddDefaulted_GetRef();
			Marker.MarkerId = Id(TEXT("marker"), Index);
			Marker.Frame = static_cast<int64>(Index) * 96000;
			Marker.EndFrame = Marker.Frame + 96000;
			Marker.Name = FString::Printf(TEXT("Shot %03d"), (Index + 1) * 10);
			Marker.StillResourceId = Id(TEXT("still"), Index);
			Marker.Note = TEXT("The boat comes round the harbour wall; hold on the lighthouse before the pan.");
			FZizevaProjectsV1CameraHint Camera;
			Camera.FocalLengthMm = 35.0f;
			Camera.SensorWidthMm = 36.0f;
			Camera.Motion = TEXT("pan");
			Camera.PanDeg = 12.5f;
			Marker.SetCamera(Camera);
			for (const TCHAR* Pass : {TEXT("beauty"), TEXT("depth"), TEXT("object_id"), TEXT("clay")})
			{
				Marker.Passes.Add(Pass, Id(Pass, Index));
			}
			Marker.ContentHash = TEXT("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
			Marker.SetMetadata(Facts(Index));
			Marker.ClipResourceId = Id(TEXT("clip"), Index);
			Marker.ClipPasses.Add(TEXT("beauty"), Id(TEXT("clip-beauty"), Index));
			for (int32 Key = 0; Key < 2; ++Key)
			{
				FZizevaUnrealV1MarkerKey& MarkerKey = Marker.Keys.AddDefaulted_GetRef();
				MarkerKey.KeyId = Id(TEXT("key"), Index * 2 + Key);
				MarkerKey.Frame = Marker.Frame + Key * 48000;
				MarkerKey.Passes.Add(TEXT("beauty"), Id(TEXT("key-beauty"), Index * 2 + Key));
				MarkerKey.ContentHash = Marker.ContentHash;
				MarkerKey.Cover = Key == 0;
			}
			Marker.Recaptured = Index % 3 == 0;
		}
		return Request;
	}

	FZizevaDocumentsV1Document MakeDocument(int32 NumBlocks)
	{
		FZizevaDocumentsV1Document Document;
		Document.Id = Id(TEXT("document"), 1);
		Document.ProjectId = Id(TEXT("project"), 1);
		Document.Kind = TEXT("script");
		Document.Title = TEXT("Harbour at Dawn");
		Document.Version = 12;
		Document.Position = -1;
		for (int32 Index = 0; Index < NumBlocks; ++Index)
		{
			FZizevaDocumentsV1Block& Block = Document.Blocks.AddDefaulted_GetRef();
			Block.Id = Id(TEXT("block"), Index);
			Block.Type = Index % 10 == 0 ? TEXT("heading") : TEXT("paragraph");
			Block.Md = FString::Printf(TEXT("**Scene %d.** The fishing boat rounds the harbour wall at first light. Gulls wheel over "
				"the nets while MARA checks the ropes; she looks up at the lighthouse, then back at the water, and says nothing."), Index);
			if (Index % 4 == 0)
			{
				Block.SceneId = Id(TEXT("scene"), Index / 4);
				Block.SceneLinkKind = TEXT("linked");
				Block.SceneIndex = Index / 4;
				Block.SceneTitle = FString::Printf(TEXT("Scene %d"), Index / 4);
			}
			if (Index % 10 == 0)
			{
				FZizevaDocumentsV1BlockMeta Meta;
				Meta.Name = TEXT("Act header");
				Meta.Tools = {TEXT("outline"), TEXT("beats")};
				Block.SetMeta(Meta);
			}
			Block.EstimatedSeconds = 4.5 + Index % 7;
		}
		for (int32 Index = 0; Index < 10; ++Index)
		{
			FZizevaDocumentsV1Image& Image = Document.Images.AddDefaulted_GetRef();
			Image.Id = Id(TEXT("image"), Index);
			Image.Name = FString::Printf(TEXT("ref-%d"), Index);
			Image.Url = FString::Printf(TEXT("https://cdn.example.com/images/%s.png"), *Image.Id);
		}
		FZizevaGoogleProtobufTimestamp Created;
		Created.Seconds = 1700000000;
		Document.SetCreatedAt(Created);
		Created.Seconds += 3600;
		Document.SetUpdatedAt(Created);
		return Document;
	}

	template <typename MessageType>
	std::string BinaryOf(const MessageType& Message)
	{
		TArray<uint8> Bytes;
		if (!Message.ToProtoBytes(Bytes))
		{
			std::abort();
		}
		return std::string(reinterpret_cast<const char*>(Bytes.GetData()), Bytes.Num());
	}

	FZizevaUnrealV1LinkProjectRequest MakeLinkRequest()
	{
		FZizevaUnrealV1LinkProjectRequest Request;
		Request.ProjectId = Id(TEXT("project"), 1);
		Request.SequencePath = TEXT("/Game/Cinematics/Harbour/Harbour_Seq.Harbour_Seq");
		Request.SequenceGuid = TEXT("8C6F1D2E-4A3B-4C5D-9E8F-7A6B5C4D3E2F");
		Request.DisplayRate = TEXT("24/1");
		Request.EngineVersion = TEXT("5.6");
		Request.PluginVersion = TEXT("1.4.2");
		Request.HostProject = TEXT("Harbour");
		Request.Level = TEXT("/Game/Maps/Harbour");
		Request.SessionId = Id(TEXT("session"), 3);
		return Request;
	}

	void RegisterSchema()
	{
		static const bool bRegistered = []()
		{
			ZizevaProtobuf_RegisterCoreDescriptors();
			ZizevaProto_RegisterUpbDescriptors();
			return true;
		}();
		(void)bRegistered;
	}

	/** One message on both sides: the struct, its encodings and the baseline's generated message and JSON. */
	template <typename StructType, typename GeneratedType>
	struct TSample
	{
		StructType Struct;
		std::string Binary;
		std::string Json;
		GeneratedType Generated;
		std::string GeneratedJson;

		explicit TSample(StructType InStruct)
			: Struct(MoveTemp(InStruct))
		{
			Binary = BinaryOf(Struct);
			FProtoWriter Writer;
			if (!Struct.Serialize(Writer, EConnectWireFormat::Json) || !Generated.ParseFromString(Binary)
				|| !google::protobuf::util::MessageToJsonString(Generated, &GeneratedJson).ok())
			{
				std::abort();
			}
			Json.assign(reinterpret_cast<const char*>(Writer.Bytes().GetData()), Writer.Bytes().Num());
		}
	};

	/** Runs Operation once per iteration and reports the allocations of one operation. */
	template <typename OperationType>
	void Measure(benchmark::State& State, int64 Bytes, OperationType&& Operation)
	{
		if (!Operation())
		{
			State.SkipWithError("the conversion failed");
			return;
		}
		const int64 Before = BenchAllocations::Count();
		int64 Iterations = 0;
		for (auto _ : State)
		{
			benchmark::DoNotOptimize(Operation());
			++Iterations;
		}
		State.counters["allocs"] = static_cast<double>(BenchAllocations::Count() - Before) / static_cast<double>(FMath::Max<int64>(Iterations, 1));
		State.SetBytesProcessed(State.iterations() * Bytes);
	}

	template <typename StructType, typename GeneratedType>
	void RegisterMessage(const char* Name, TSample<StructType, GeneratedType>* Sample)
	{
		const std::string Prefix = std::string(Name) + "/";
		benchmark::RegisterBenchmark((Prefix + "BinaryEncode/Codec").c_str(), [Sample](benchmark::State& State)
		{
			FProtoWriter Writer;
			Measure(State, static_cast<int64>(Sample->Binary.size()), [&]()
			{
				Writer.Bytes().Reset();
				return Sample->Struct.Serialize(Writer, EConnectWireFormat::Proto);
			});
		});
		benchmark::RegisterBenchmark((Prefix + "BinaryEncode/Libprotobuf").c_str(), [Sample](benchmark::State& State)
		{
			std::string Out;
			Measure(State, static_cast<int64>(Sample->Binary.size()), [&]()
			{
				Out.clear();
				return Sample->Generated.SerializeToString(&Out);
			});
		});
		benchmark::RegisterBenchmark((Prefix + "BinaryDecode/Codec").c_str(), [Sample](benchmark::State& State)
		{
			const TArrayView<const uint8> Bytes(reinterpret_cast<const uint8*>(Sample->Binary.data()), static_cast<int32>(Sample->Binary.size()));
			StructType Message;
			Measure(State, static_cast<int64>(Sample->Binary.size()), [&]() { return StructType::FromProtoBytes(Bytes, Message); });
		});
		benchmark::RegisterBenchmark((Prefix + "BinaryDecode/Libprotobuf").c_str(), [Sample](benchmark::State& State)
		{
			GeneratedType Message;
			Measure(State, static_cast<int64>(Sample->Binary.size()), [&]() { return Message.ParseFromString(Sample->Binary); });
		});
		benchmark::RegisterBenchmark((Prefix + "JsonEncode/Codec").c_str(), [Sample](benchmark::State& State)
		{
			FProtoWriter Writer;
			Measure(State, static_cast<int64>(Sample->Json.size()), [&]()
			{
				Writer.Bytes().Reset();
				return Sample->Struct.Serialize(Writer, EConnectWireFormat::Json);
			});
		});
		benchmark::RegisterBenchmark((Prefix + "JsonEncode/Libprotobuf").c_str(), [Sample](benchmark::State& State)
		{
			std::string Out;
			Measure(State, static_cast<int64>(Sample->GeneratedJson.size()), [&]()
			{
				Out.clear();
				return google::protobuf::util::MessageToJsonString(Sample->Generated, &Out).ok();
			});
		});
		benchmark::RegisterBenchmark((Prefix + "JsonDecode/Codec").c_str(), [Sample](benchmark::State& State)
		{
			const TArrayView<const uint8> Bytes(reinterpret_cast<const uint8*>(Sample->Json.data()), static_cast<int32>(Sample->Json.size()));
			StructType Message;
			Measure(State, static_cast<int64>(Sample->Json.size()), [&]()
			{
				FProtoReader Reader(Bytes);
				return StructType::Deserialize(Reader, Message, EConnectWireFormat::Json);
			});
		});
		benchmark::RegisterBenchmark((Prefix + "JsonDecode/Libprotobuf").c_str(), [Sample](benchmark::State& State)
		{
			GeneratedType Message;
			Measure(State, static_cast<int64>(Sample->GeneratedJson.size()), [&]()
			{
				Message.Clear();
				return google::protobuf::util::JsonStringToMessage(Sample->GeneratedJson, &Message).ok();
			});
		});
	}
}

int main(int Argc, char** Argv)
{
#if defined(__GLIBC__)
	mallopt(M_TRIM_THRESHOLD, 256 << 20);
	mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
	RegisterSchema();
	using FSync = TSample<FZizevaUnrealV1SyncMarkersRequest, zizeva::unreal::v1::SyncMarkersRequest>;
	RegisterMessage("LinkProject", new TSample<FZizevaUnrealV1LinkProjectRequest, zizeva::unreal::v1::LinkProjectRequest>(MakeLinkRequest()));
	RegisterMessage("SyncMarkers10", new FSync(MakeSyncRequest(10)));
	RegisterMessage("SyncMarkers100", new FSync(MakeSyncRequest(100)));
	RegisterMessage("SyncMarkers1000", new FSync(MakeSyncRequest(1000)));
	RegisterMessage("Document200", new TSample<FZizevaDocumentsV1Document, zizeva::documents::v1::Document>(MakeDocument(200)));
	benchmark::Initialize(&Argc, Argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
