// Writing and reading a realtime command field by field (id, a nested subscribe request with a channel,
// a token-sized string and an offset), with FProtoWriter/FProtoReader and, as the baseline, with
// libprotobuf's CodedOutputStream/CodedInputStream on the same bytes.
#include "ZizevaProtoWire.h"

#include <benchmark/benchmark.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <string>

namespace
{
	const FString Channel = TEXT("project:6f1c2a34-8d0e-4b7a-9e55-0c1f2d3e4a5b");
	const std::string ChannelUtf8 = "project:6f1c2a34-8d0e-4b7a-9e55-0c1f2d3e4a5b";
	const FString Token = FString::ChrN(180, TEXT('t'));
	const std::string TokenUtf8(180, 't');

	TArray<uint8> WriteOurs(uint32 Id)
	{
		FProtoWriter Inner;
		Inner.WriteTag(1, 2);
		Inner.WriteString(Channel);
		Inner.WriteTag(2, 2);
		Inner.WriteString(Token);
		Inner.WriteTag(3, 0);
		Inner.WriteVarint(123456789);

		FProtoWriter Command;
		Command.WriteTag(1, 0);
		Command.WriteVarint(Id);
		Command.WriteTag(4, 2);
		Command.WriteLengthDelimitedRaw(Inner.Bytes().GetData(), Inner.Bytes().Num());
		TArray<uint8> Framed;
		FrameLengthDelimited(Framed, Command.Bytes());
		return Framed;
	}

	std::string WriteBaseline(uint32 Id)
	{
		std::string Inner;
		{
			google::protobuf::io::StringOutputStream Stream(&Inner);
			google::protobuf::io::CodedOutputStream Out(&Stream);
			Out.WriteTag((1 << 3) | 2);
			Out.WriteVarint32(static_cast<uint32>(ChannelUtf8.size()));
			Out.WriteString(ChannelUtf8);
			Out.WriteTag((2 << 3) | 2);
			Out.WriteVarint32(static_cast<uint32>(TokenUtf8.size()));
			Out.WriteString(TokenUtf8);
			Out.WriteTag(3 << 3);
			Out.WriteVarint64(123456789);
		}
		std::string Command;
		{
			google::protobuf::io::StringOutputStream Stream(&Command);
			google::protobuf::io::CodedOutputStream Out(&Stream);
			Out.WriteTag(1 << 3);
			Out.WriteVarint32(Id);
			Out.WriteTag((4 << 3) | 2);
			Out.WriteVarint32(static_cast<uint32>(Inner.size()));
			Out.WriteString(Inner);
		}
		std::string Framed;
		{
			google::protobuf::io::StringOutputStream Stream(&Framed);
			google::protobuf::io::CodedOutputStream Out(&Stream);
			Out.WriteVarint32(static_cast<uint32>(Command.size()));
			Out.WriteString(Command);
		}
		return Framed;
	}

	void BM_WriteCommand_Ours(benchmark::State& State)
	{
		uint32 Id = 0;
		for (auto _ : State)
		{
			TArray<uint8> Bytes = WriteOurs(++Id);
			benchmark::DoNotOptimize(Bytes.GetData());
		}
	}
	BENCHMARK(BM_WriteCommand_Ours);

	void BM_WriteCommand_LibprotobufBaseline(benchmark::State& State)
	{
		uint32 Id = 0;
		for (auto _ : State)
		{
			std::string Bytes = WriteBaseline(++Id);
			benchmark::DoNotOptimize(Bytes.data());
		}
	}
	BENCHMARK(BM_WriteCommand_LibprotobufBaseline);

	void BM_ReadCommand_Ours(benchmark::State& State)
	{
		const TArray<uint8> Bytes = WriteOurs(7);
		for (auto _ : State)
		{
			FProtoReader Stream(Bytes);
			TArrayView<const uint8> Frame;
			Stream.ReadLengthDelimited(Frame);
			FProtoReader Reader(Frame);
			uint64 Id = 0;
			FString ChannelOut;
			FString TokenOut;
			uint64 Offset = 0;
			while (!Reader.AtEnd())
			{
				uint32 Field = 0;
				uint8 WireType = 0;
				if (!Reader.ReadTag(Field, WireType))
				{
					break;
				}
				if (Field == 1)
				{
					Reader.ReadVarint(Id);
				}
				else if (Field == 4)
				{
					TArrayView<const uint8> Nested;
					Reader.ReadLengthDelimited(Nested);
					FProtoReader Inner(Nested);
					while (!Inner.AtEnd() && Inner.ReadTag(Field, WireType))
					{
						if (Field == 1) Inner.ReadString(ChannelOut);
						else if (Field == 2) Inner.ReadString(TokenOut);
						else if (Field == 3) Inner.ReadVarint(Offset);
						else Inner.SkipField(WireType);
					}
				}
				else
				{
					Reader.SkipField(WireType);
				}
			}
			benchmark::DoNotOptimize(Offset);
			benchmark::DoNotOptimize(TokenOut.Len());
		}
	}
	BENCHMARK(BM_ReadCommand_Ours);

	void BM_ReadCommand_LibprotobufBaseline(benchmark::State& State)
	{
		const std::string Bytes = WriteBaseline(7);
		for (auto _ : State)
		{
			google::protobuf::io::CodedInputStream Stream(reinterpret_cast<const uint8*>(Bytes.data()), static_cast<int>(Bytes.size()));
			uint32 FrameSize = 0;
			Stream.ReadVarint32(&FrameSize);
			const auto FrameLimit = Stream.PushLimit(static_cast<int>(FrameSize));
			uint64 Id = 0;
			std::string ChannelOut;
			std::string TokenOut;
			uint64 Offset = 0;
			while (const uint32 Tag = Stream.ReadTag())
			{
				const uint32 Field = Tag >> 3;
				if (Field == 1)
				{
					Stream.ReadVarint64(&Id);
				}
				else if (Field == 4)
				{
					uint32 Size = 0;
					Stream.ReadVarint32(&Size);
					const auto Limit = Stream.PushLimit(static_cast<int>(Size));
					while (const uint32 InnerTag = Stream.ReadTag())
					{
						const uint32 InnerField = InnerTag >> 3;
						uint32 Length = 0;
						if (InnerField == 1) { Stream.ReadVarint32(&Length); Stream.ReadString(&ChannelOut, static_cast<int>(Length)); }
						else if (InnerField == 2) { Stream.ReadVarint32(&Length); Stream.ReadString(&TokenOut, static_cast<int>(Length)); }
						else if (InnerField == 3) Stream.ReadVarint64(&Offset);
					}
					Stream.PopLimit(Limit);
				}
			}
			Stream.PopLimit(FrameLimit);
			benchmark::DoNotOptimize(Offset);
			benchmark::DoNotOptimize(TokenOut.size());
		}
	}
	BENCHMARK(BM_ReadCommand_LibprotobufBaseline);
}

BENCHMARK_MAIN();
