// The hand-written wire writer and reader against protoc: bytes we write decode with protoc --decode to
// the expected fields, and bytes protoc --encode produces read back field by field.
#include "ZizevaProtoWire.h"

#include "ProtoTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

using ZizevaProtoTest::Utf8;

namespace
{
	namespace fs = std::filesystem;

	/** Runs protoc on the test schema with Input on stdin; returns false when protoc fails. */
	bool RunProtoc(const std::string& Arguments, const std::string& Input, std::string& OutOutput)
	{
		// The process id keeps test processes that run side by side out of each other's directory.
		// Calls within one process reuse the path in turn, since it is removed at the end.
		const fs::path Dir = fs::temp_directory_path() / ("zizeva-protoc-" + std::to_string(::getpid()));
		fs::create_directories(Dir);
		const fs::path In = Dir / "in.bin";
		const fs::path Out = Dir / "out.bin";
		{
			// The inner scope closes the stream, so the input is flushed to disk before the shell
			// opens it for protoc.
			std::ofstream File(In, std::ios::binary);
			File.write(Input.data(), static_cast<std::streamsize>(Input.size()));
		}
		// The quotes keep paths with spaces in one piece. Arguments stays unquoted so that it can
		// carry several options.
		const std::string Command = std::string("'") + ZIZEVA_PROTOC + "' -I'" + ZIZEVA_PROTOBUF_TEST_DATA + "' " + Arguments
			+ " wire_sample.proto < '" + In.string() + "' > '" + Out.string() + "'";
		const int Status = std::system(Command.c_str());
		// The output must be read before the directory goes. It is read after a failure too, but
		// only stdout is redirected, so protoc's error messages go to the test's own stderr.
		std::ifstream File(Out, std::ios::binary);
		OutOutput.assign(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
		fs::remove_all(Dir);
		return Status == 0;
	}

	std::string ToStd(const TArray<uint8>& Bytes)
	{
		// The explicit length keeps zero bytes inside the message; building from the pointer alone
		// would stop at the first one.
		return std::string(reinterpret_cast<const char*>(Bytes.GetData()), Bytes.Num());
	}

	// Writes the low Size bytes, lowest first, whatever the host's byte order: 7 with Size 4
	// becomes 07 00 00 00. Size must not exceed the 8 bytes of the buffer.
	void WriteFixed(FProtoWriter& Writer, uint64 Value, int32 Size)
	{
		uint8 Bytes[8];
		for (int32 Index = 0; Index < Size; ++Index)
		{
			Bytes[Index] = static_cast<uint8>(Value >> (8 * Index));
		}
		Writer.WriteRawBytes(Bytes, Size);
	}

	// Inverse of WriteFixed for up to 8 bytes. Each byte is widened before the shift, because
	// shifting a 32-bit int by 32 or more is undefined.
	uint64 ReadFixed(TArrayView<const uint8> Bytes)
	{
		uint64 Value = 0;
		for (int32 Index = 0; Index < Bytes.Num(); ++Index)
		{
			Value |= static_cast<uint64>(Bytes[Index]) << (8 * Index);
		}
		return Value;
	}
}

TEST(ProtoWireProtoc, WrittenFieldsDecodeWithProtoc)
{
	// The nested message has to be complete before the outer one reaches it, since its byte length
	// is written in front of it.
	FProtoWriter Inner;
	Inner.WriteTag(1, 2);
	Inner.WriteString(TEXT("room:1"));
	Inner.WriteTag(2, 0);
	Inner.WriteVarint(42);

	FProtoWriter Writer;
	// The second tag argument is the wire type: 0 for a varint, 1 for eight fixed bytes, 2 for a
	// length and its data, 5 for four fixed bytes.
	Writer.WriteTag(1, 0);
	Writer.WriteVarint(150);
	Writer.WriteTag(2, 2);
	Writer.WriteString(TEXT("hello"));
	Writer.WriteTag(3, 2);
	Writer.WriteLengthDelimited(TArray<uint8>({0x01, 0x02, 0xFF}));
	Writer.WriteTag(4, 1);
	WriteFixed(Writer, 1234567890123ull, 8);
	Writer.WriteTag(5, 5);
	WriteFixed(Writer, 7, 4);
	Writer.WriteTag(6, 2);
	Writer.WriteLengthDelimitedRaw(Inner.Bytes().GetData(), Inner.Bytes().Num());
	// A repeated field written unpacked, with one tag per element; protobuf parsers accept this
	// form even for a field declared packed.
	Writer.WriteTag(7, 0);
	Writer.WriteVarint(1);
	Writer.WriteTag(7, 0);
	Writer.WriteVarint(300);
	Writer.WriteTag(16, 0);
	Writer.WriteVarint(1);
	Writer.WriteTag(17, 0);
	// A plain negative integer travels as its 64-bit two's complement, so -5 is sent as 2^64 - 5
	// and takes ten bytes.
	Writer.WriteVarint(static_cast<uint64>(static_cast<int64>(-5)));
	// Zigzag turns a negative n into 2 * |n| - 1, so -3 becomes 5 and fits in one byte.
	Writer.WriteTag(18, 0);
	Writer.WriteVarint(5); // zigzag of -3

	std::string Decoded;
	ASSERT_TRUE(RunProtoc("--decode=zizeva.test.WireSample", ToStd(Writer.Bytes()), Decoded)) << Decoded;
	EXPECT_EQ(Decoded,
		"id: 150\n"
		"name: \"hello\"\n"
		"data: \"\\001\\002\\377\"\n"
		"stamp: 1234567890123\n"
		"flags: 7\n"
		"inner {\n"
		"  channel: \"room:1\"\n"
		"  offset: 42\n"
		"}\n"
		"counts: 1\n"
		"counts: 300\n"
		"done: true\n"
		"delta: -5\n"
		"zig: -3\n");
}

TEST(ProtoWireProtoc, ProtocEncodingReadsBackFieldByField)
{
	// The hex escapes are the UTF-8 bytes of the accented e and the euro sign. An escape ends at
	// the first character that is no hex digit, so the l after A9 is not swallowed.
	const std::string Text =
		"id: 18446744073709551615\n"
		"name: \"h\xC3\xA9llo \xE2\x82\xAC\"\n"
		"data: \"\\000\\001\"\n"
		"stamp: 42\n"
		"flags: 4294967295\n"
		"inner { channel: \"c\" offset: 7 }\n"
		"counts: 5\n"
		"done: true\n"
		"delta: -1\n";
	std::string Encoded;
	ASSERT_TRUE(RunProtoc("--encode=zizeva.test.WireSample", Text, Encoded)) << Encoded;

	TArray<uint8> Bytes;
	Bytes.Append(reinterpret_cast<const uint8*>(Encoded.data()), static_cast<int32>(Encoded.size()));
	FProtoReader Reader(Bytes);
	int32 Seen = 0;
	while (!Reader.AtEnd())
	{
		uint32 Field = 0;
		uint8 WireType = 0;
		// A failed ASSERT returns from the test, so the loop cannot spin on a reader that no
		// longer advances.
		ASSERT_TRUE(Reader.ReadTag(Field, WireType));
		++Seen;
		switch (Field)
		{
		case 1:
		{
			uint64 Value = 0;
			ASSERT_TRUE(Reader.ReadVarint(Value));
			EXPECT_EQ(Value, ~static_cast<uint64>(0));
			break;
		}
		case 2:
		{
			FString Name;
			ASSERT_TRUE(Reader.ReadString(Name));
			EXPECT_EQ(Name, FString(TEXT("h\u00E9llo \u20AC")));
			break;
		}
		case 3:
		{
			TArray<uint8> Data;
			ASSERT_TRUE(Reader.ReadBytes(Data));
			EXPECT_EQ(ZizevaProtoTest::Hex(Data), "00 01");
			break;
		}
		case 4:
		case 5:
		{
			EXPECT_EQ(WireType, Field == 4 ? 1 : 5);
			const int32 Before = Reader.Position();
			// SkipField doubles as the fixed-width read: the positions before and after it enclose
			// the raw bytes, 8 for stamp and 4 for flags.
			ASSERT_TRUE(Reader.SkipField(WireType));
			const uint64 Value = ReadFixed(TArrayView<const uint8>(Bytes.GetData() + Before, Reader.Position() - Before));
			EXPECT_EQ(Value, Field == 4 ? 42u : 4294967295u);
			break;
		}
		case 6:
		{
			TArrayView<const uint8> Nested;
			ASSERT_TRUE(Reader.ReadLengthDelimited(Nested));
			FProtoReader InnerReader(Nested);
			FString Channel;
			uint64 Offset = 0;
			while (!InnerReader.AtEnd())
			{
				// Overwrites the outer Field and WireType. The switch has already picked its case,
				// and the outer loop declares fresh ones for the next tag.
				ASSERT_TRUE(InnerReader.ReadTag(Field, WireType));
				if (Field == 1)
				{
					ASSERT_TRUE(InnerReader.ReadString(Channel));
				}
				else
				{
					ASSERT_TRUE(InnerReader.ReadVarint(Offset));
				}
			}
			EXPECT_EQ(Utf8(Channel), "c");
			EXPECT_EQ(Offset, 7u);
			break;
		}
		case 16:
		{
			bool bDone = false;
			ASSERT_TRUE(Reader.ReadBool(bDone));
			EXPECT_TRUE(bDone);
			break;
		}
		case 17:
		{
			uint64 Value = 0;
			ASSERT_TRUE(Reader.ReadVarint(Value));
			EXPECT_EQ(static_cast<int64>(Value), -1);
			break;
		}
		default:
			// Takes counts, field 7, whose wire type depends on whether protoc packs it; skipping
			// by the type just read handles both.
			ASSERT_TRUE(Reader.SkipField(WireType)) << Field;
			break;
		}
	}
	// One tag for each line of Text. The single counts element gives one tag whether packed or
	// not.
	EXPECT_EQ(Seen, 9);
}
