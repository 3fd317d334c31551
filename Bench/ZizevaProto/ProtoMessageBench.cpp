// Two of the protocol's large messages through the generated structs and the runtime codec, and, as the
// baseline, through libprotobuf's generated C++ for the same .proto files: a marker sync request with 100
// markers and a document with 200 blocks, serialised to and parsed from protobuf binary. Both sides hold
// the same content: the baseline message is parsed from the struct's encoding.

#include "ZizevaProtoRegistration.h"
#include "ZizevaProtoRuntime.h"
#include "ZizevaProtoWire.h"
#include "ZizevaUpbProtocolRegistry.h"
#include "zizeva/documents/v1/ZizevaDocumentsV1Documents.h"
#include "zizeva/unreal/v1/ZizevaUnrealV1Sync.h"

#include "zizeva/documents/v1/documents.pb.h"
#include "zizeva/unreal/v1/sync.pb.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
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

	const FZizevaUnrealV1SyncMarkersRequest& SyncRequest()
	{
		RegisterSchema();
		static const FZizevaUnrealV1SyncMarkersRequest Request = MakeSyncRequest(100);
		return Request;
	}

	const FZizevaDocumentsV1Document& Document()
	{
		RegisterSchema();
		static const FZizevaDocumentsV1Document Value = MakeDocument(200);
		return Value;
	}

	/** Serialises through the struct's descriptor and FProtoRuntime into a writer whose buffer is reused. */
	template <typename MessageType>
	void CodecSerialize(benchmark::State& State, const MessageType& Message)
	{
		FProtoWriter Writer;
		for (auto _ : State)
		{
			Writer.Bytes().Reset();
			if (!FProtoRuntime::Serialize(MessageType::StaticProtoDesc(), &Message, Writer, EConnectWireFormat::Proto))
			{
				State.SkipWithError("encoding failed");
				break;
			}
			benchmark::DoNotOptimize(Writer.Bytes().GetData());
		}
		State.SetBytesProcessed(State.iterations() * Writer.Bytes().Num());
	}

	/** Parses with the family's FromProtoBytes: a reset, then FProtoRuntime over the bytes in place. */
	template <typename MessageType>
	void CodecParse(benchmark::State& State, const std::string& Binary)
	{
		const TArrayView<const uint8> Bytes(reinterpret_cast<const uint8*>(Binary.data()), static_cast<int32>(Binary.size()));
		MessageType Message;
		for (auto _ : State)
		{
			if (!MessageType::FromProtoBytes(Bytes, Message))
			{
				State.SkipWithError("decoding failed");
				break;
			}
			benchmark::DoNotOptimize(&Message);
		}
		State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Binary.size()));
	}

	template <typename GeneratedType>
	void GeneratedSerialize(benchmark::State& State, const std::string& Binary)
	{
		GeneratedType Message;
		Message.ParseFromString(Binary);
		std::string Out;
		for (auto _ : State)
		{
			Out.clear();
			Message.SerializeToString(&Out);
			benchmark::DoNotOptimize(Out.data());
		}
		State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Out.size()));
	}

	template <typename GeneratedType>
	void GeneratedParse(benchmark::State& State, const std::string& Binary)
	{
		GeneratedType Message;
		for (auto _ : State)
		{
			if (!Message.ParseFromString(Binary))
			{
				State.SkipWithError("decoding failed");
				break;
			}
			benchmark::DoNotOptimize(&Message);
		}
		State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Binary.size()));
	}

	void SyncMarkers100_Serialize_Codec(benchmark::State& State) { CodecSerialize(State, SyncRequest()); }
	void SyncMarkers100_Serialize_Libprotobuf(benchmark::State& State)
	{
		GeneratedSerialize<zizeva::unreal::v1::SyncMarkersRequest>(State, BinaryOf(SyncRequest()));
	}
	void SyncMarkers100_Parse_Codec(benchmark::State& State)
	{
		CodecParse<FZizevaUnrealV1SyncMarkersRequest>(State, BinaryOf(SyncRequest()));
	}
	void SyncMarkers100_Parse_Libprotobuf(benchmark::State& State)
	{
		GeneratedParse<zizeva::unreal::v1::SyncMarkersRequest>(State, BinaryOf(SyncRequest()));
	}

	void Document200_Serialize_Codec(benchmark::State& State) { CodecSerialize(State, Document()); }
	void Document200_Serialize_Libprotobuf(benchmark::State& State)
	{
		GeneratedSerialize<zizeva::documents::v1::Document>(State, BinaryOf(Document()));
	}
	void Document200_Parse_Codec(benchmark::State& State)
	{
		CodecParse<FZizevaDocumentsV1Document>(State, BinaryOf(Document()));
	}
	void Document200_Parse_Libprotobuf(benchmark::State& State)
	{
		GeneratedParse<zizeva::documents::v1::Document>(State, BinaryOf(Document()));
	}
}

BENCHMARK(SyncMarkers100_Serialize_Codec);
BENCHMARK(SyncMarkers100_Serialize_Libprotobuf);
BENCHMARK(SyncMarkers100_Parse_Codec);
BENCHMARK(SyncMarkers100_Parse_Libprotobuf);
BENCHMARK(Document200_Serialize_Codec);
BENCHMARK(Document200_Serialize_Libprotobuf);
BENCHMARK(Document200_Parse_Codec);
BENCHMARK(Document200_Parse_Libprotobuf);

BENCHMARK_MAIN();
