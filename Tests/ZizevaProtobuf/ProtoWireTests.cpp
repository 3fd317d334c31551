/*
 * Checks the protobuf wire writer, the reader and the UTF-8 helpers byte by byte against
 * hand-written hex. Most tests walk a table: the writer side turns a value into bytes and compares
 * their hex text, and the reader side parses hex into an array, builds a reader over it and
 * compares result, output and position. Where a failed read stops, and what it leaves in its
 * output, is checked as well. A reader works on the caller's array in place, so the tests keep
 * that array in a named variable for as long as the reader is used. The last test joins both sides
 * by framing nested messages and reading them back.
 */
#include "ZizevaProtoWire.h"

#include "ProtoTestUtil.h"

#include <gtest/gtest.h>

using ZizevaProtoTest::FromHex;
using ZizevaProtoTest::Hex;
using ZizevaProtoTest::Utf8;

namespace
{
	constexpr uint64 MaxU64 = ~static_cast<uint64>(0);
}

TEST(ProtoWriter, WritesVarintsAndTags)
{
	struct FVarintCase
	{
		uint64 Value;
		const char* Expected;
	};
	// Each byte carries seven bits, lowest first, and its top bit says that another follows. For
	// 300 the low seven bits are 2C, which becomes AC with the top bit set, and 300 >> 7 leaves
	// 02. The pairs 127/128 and 16383/16384 sit on either side of the steps to two and three
	// bytes.
	const FVarintCase Varints[] = {
		{0, "00"},
		{1, "01"},
		{127, "7F"},
		{128, "80 01"},
		{300, "AC 02"},
		{16383, "FF 7F"},
		{16384, "80 80 01"},
		{0xFFFFFFFFull, "FF FF FF FF 0F"},
		{MaxU64, "FF FF FF FF FF FF FF FF FF 01"},
	};
	for (const FVarintCase& Case : Varints)
	{
		FProtoWriter Writer;
		Writer.WriteVarint(Case.Value);
		EXPECT_EQ(Hex(Writer.Bytes()), Case.Expected) << Case.Value;

		// The EE already in the array shows that WriteVarintTo appends and leaves earlier content
		// in place.
		TArray<uint8> Direct = {0xEE};
		WriteVarintTo(Direct, Case.Value);
		EXPECT_EQ(Hex(Direct), std::string("EE ") + Case.Expected);
	}

	struct FTagCase
	{
		uint32 Field;
		uint8 WireType;
		const char* Expected;
	};
	// A tag is the varint of field * 8 + wire type: field 7 with type 0 is 56, or 38 in hex, and
	// field 16 is 128, the first to need two bytes. The writer lets field number 0 through,
	// although ReadTag refuses it.
	const FTagCase Tags[] = {
		{1, 2, "0A"},
		{7, 0, "38"},
		{16, 0, "80 01"},
		{0, 0, "00"},
		{1, 13, "0D"},          // only the low three bits of the wire type
		{536870911, 5, "FD FF FF FF 0F"}, // the largest field number
		{0xFFFFFFFFu, 0, "F8 FF FF FF 7F"}, // widened before the shift, nothing lost
	};
	for (const FTagCase& Case : Tags)
	{
		FProtoWriter Writer;
		Writer.WriteTag(Case.Field, Case.WireType);
		EXPECT_EQ(Hex(Writer.Bytes()), Case.Expected) << Case.Field << "/" << int(Case.WireType);
	}
}

TEST(ProtoWriter, WritesLengthDelimitedAndRawBytes)
{
	struct FStringCase
	{
		FString Text;
		const char* Expected;
	};
	// The length prefix counts UTF-8 bytes, not characters: the accented e has length 2 and the
	// emoji 4, however many TCHARs either takes in the FString.
	const FStringCase Strings[] = {
		{FString(), "00"},
		{TEXT("abc"), "03 61 62 63"},
		{FString(TEXT("\u00E9")), "02 C3 A9"},
		{FString(TEXT("\u20AC")), "03 E2 82 AC"},
		{FString(TEXT("\U0001F600")), "04 F0 9F 98 80"},
	};
	for (const FStringCase& Case : Strings)
	{
		FProtoWriter Writer;
		Writer.WriteString(Case.Text);
		EXPECT_EQ(Hex(Writer.Bytes()), Case.Expected) << Utf8(Case.Text);
	}

	FProtoWriter Writer;
	// An empty length-delimited value still writes its zero length, whereas a raw write of zero or
	// negative size adds nothing and does not touch its null pointer.
	Writer.WriteLengthDelimitedRaw(nullptr, 0);
	Writer.WriteRawBytes(nullptr, 0);
	Writer.WriteRawBytes(nullptr, -5);
	const uint8 Raw[] = {0x10, 0x20};
	Writer.WriteRawBytes(Raw, 2);
	Writer.WriteLengthDelimited(TArray<uint8>({0xAA, 0xBB, 0xCC}));
	Writer.WriteLengthDelimitedRaw(Raw, 1);
	// In order: 00 for the empty value, 10 20 written raw, 03 and its three bytes, then 01 and the
	// first byte of Raw.
	EXPECT_EQ(Hex(Writer.Bytes()), "00 10 20 03 AA BB CC 01 10");

	TArray<uint8> Framed;
	// Frames are appended one after another, and an empty message still takes one byte, its zero
	// length.
	FrameLengthDelimited(Framed, TArrayView<const uint8>());
	FrameLengthDelimited(Framed, TArrayView<const uint8>(Raw, 2));
	EXPECT_EQ(Hex(Framed), "00 02 10 20");

	// A 200-byte block needs a two-byte length.
	TArray<uint8> Block;
	Block.Init(0x5A, 200);
	TArray<uint8> Big;
	FrameLengthDelimited(Big, Block);
	ASSERT_EQ(Big.Num(), 202);
	// 200 is 128 + 72: the low seven bits, 48 in hex, become C8 with the top bit set, and 01
	// follows. With the 200 bytes of data that makes 202.
	EXPECT_EQ(Hex(TArrayView<const uint8>(Big.GetData(), 2)), "C8 01");
}

TEST(ProtoWriter, CopyDuplicatesAndMoveTakesTheBuffer)
{
	FProtoWriter Writer;
	Writer.WriteVarint(300);
	FProtoWriter Copy(Writer);
	// Writing to the copy must not show up in the original, so the two need separate buffers.
	Copy.WriteVarint(1);
	EXPECT_EQ(Hex(Writer.Bytes()), "AC 02");
	EXPECT_EQ(Hex(Copy.Bytes()), "AC 02 01");

	FProtoWriter Moved(MoveTemp(Writer));
	EXPECT_EQ(Hex(Moved.Bytes()), "AC 02");
	// Reading the moved-from writer is deliberate: the move has to leave it with an empty buffer.
	EXPECT_EQ(Writer.Bytes().Num(), 0);
}

TEST(ProtoReader, ReadsVarints)
{
	struct FCase
	{
		const char* Input;
		bool bOk;
		uint64 Value;
		int32 Position;
	};
	// A failed read does not rewind. It stays behind the bytes it consumed, ten at most, so 80 80
	// stops at 2 and the eleven-byte input at 10. The tenth byte starts at bit 63 and only its
	// lowest bit fits, which is why 7F there gives the same value as 01.
	const FCase Cases[] = {
		{"00", true, 0, 1},
		{"AC 02", true, 300, 2},
		{"AC 02 05", true, 300, 2},
		{"80 80", false, 0, 2},                                       // cut short
		{"", false, 0, 0},
		{"FF FF FF FF FF FF FF FF FF FF", false, 0, 10},               // ten continuation bytes
		{"FF FF FF FF FF FF FF FF FF FF 01", false, 0, 10},            // eleven bytes
		{"FF FF FF FF FF FF FF FF FF 01", true, MaxU64, 10},
		{"FF FF FF FF FF FF FF FF FF 7F", true, MaxU64, 10},           // bits above 63 dropped
		{"80 00", true, 0, 2},                                          // over-long but valid
		{"81 80 80 80 80 80 80 80 80 00", true, 1, 10},
	};
	for (const FCase& Case : Cases)
	{
		const TArray<uint8> Bytes = FromHex(Case.Input);
		FProtoReader Reader(Bytes);
		// A starting value that no case expects, so a failed read that wrote to its output would
		// show.
		uint64 Value = 12345;
		EXPECT_EQ(Reader.ReadVarint(Value), Case.bOk) << Case.Input;
		EXPECT_EQ(Value, Case.bOk ? Case.Value : 12345u) << Case.Input;
		EXPECT_EQ(Reader.Position(), Case.Position) << Case.Input;
	}
}

TEST(ProtoReader, ReadsTagsAndSkipsFields)
{
	// A failed read leaves both outputs as they were (99 here).
	struct FTagCase
	{
		const char* Input;
		bool bOk;
		uint32 Field;
		uint8 WireType;
		int32 Position;
	};
	// Field number 0 is refused after its bytes are consumed, as in 00 and 07. F8 FF FF FF FF 01
	// is 2^36 - 8; shifted right by three it is 2^33 - 1, whose low 32 bits are all ones. Because
	// the zero check follows that cut, 1 << 63 fails too.
	const FTagCase Tags[] = {
		{"00", false, 99, 99, 1},
		{"08", true, 1, 0, 1},
		{"0B", true, 1, 3, 1},
		{"0A", true, 1, 2, 1},
		{"80 01", true, 16, 0, 2},
		{"07", false, 99, 99, 1},
		{"80", false, 99, 99, 1},                               // cut short
		{"", false, 99, 99, 0},
		{"FF FF FF FF FF FF FF FF FF FF", false, 99, 99, 10},   // no last byte within ten
		{"F8 FF FF FF FF 01", true, 0xFFFFFFFFu, 0, 6},        // field number cut to 32 bits
		{"80 80 80 80 80 80 80 80 80 01", false, 99, 99, 10},  // 1 << 63: field number 0 after the cut
	};
	for (const FTagCase& Case : Tags)
	{
		const TArray<uint8> Bytes = FromHex(Case.Input);
		FProtoReader Reader(Bytes);
		uint32 Field = 99;
		uint8 WireType = 99;
		EXPECT_EQ(Reader.ReadTag(Field, WireType), Case.bOk) << Case.Input;
		EXPECT_EQ(Field, Case.Field) << Case.Input;
		EXPECT_EQ(WireType, Case.WireType) << Case.Input;
		EXPECT_EQ(Reader.Position(), Case.Position) << Case.Input;
	}

	// A group's wire type is refused without moving.
	{
		// ReadTag accepts 0B, which is field 1 with wire type 3, and leaves the refusal to
		// SkipField. Position 1 is therefore just behind the tag.
		const TArray<uint8> Bytes = FromHex("0B 01");
		FProtoReader Reader(Bytes);
		uint32 Field = 0;
		uint8 WireType = 0;
		ASSERT_TRUE(Reader.ReadTag(Field, WireType));
		EXPECT_FALSE(Reader.SkipField(WireType));
		EXPECT_EQ(Reader.Position(), 1);
	}

	struct FSkipCase
	{
		uint8 WireType;
		const char* Input;
		bool bOk;
		int32 Position;
	};
	// Fixed-width skips compare the size with what is left before moving, so a short input leaves
	// the position at 0. A varint is consumed as it is read: type 2 with 03 AA BB stops at 1,
	// behind the length but before the data. Types 3, 4, 6 and 7 are refused outright.
	const FSkipCase Skips[] = {
		{0, "AC 02 07", true, 2},
		{0, "80", false, 1},
		{1, "01 02 03 04 05 06 07", false, 0},
		{1, "01 02 03 04 05 06 07 08", true, 8},
		{5, "01 02 03", false, 0},
		{5, "01 02 03 04 09", true, 4},
		{2, "02 AA BB CC", true, 3},
		{2, "03 AA BB", false, 1},
		{3, "00", false, 0},
		{4, "00", false, 0},
		{6, "00", false, 0},
		{7, "00", false, 0},
	};
	for (const FSkipCase& Case : Skips)
	{
		const TArray<uint8> Bytes = FromHex(Case.Input);
		FProtoReader Reader(Bytes);
		EXPECT_EQ(Reader.SkipField(Case.WireType), Case.bOk) << int(Case.WireType) << ": " << Case.Input;
		EXPECT_EQ(Reader.Position(), Case.Position) << int(Case.WireType) << ": " << Case.Input;
	}
}

TEST(ProtoReader, ReadsLengthDelimitedValuesWithoutOverrun)
{
	struct FCase
	{
		const char* Input;
		bool bOk;
		const char* View;
		int32 Position;
	};
	// The length has to be compared with the remaining bytes at its full 64 bits. Cut to int32,
	// the ten-byte length would be -1 and 80 80 80 80 08 would be -2^31, and both would pass a
	// plain check for being too large. After a failure the position stays behind the length.
	const FCase Cases[] = {
		{"03 61 62 63", true, "61 62 63", 4},
		{"03 61 62", false, "", 1},
		{"00", true, "", 1},
		{"00 05", true, "", 1},
		{"FF FF FF FF 0F 00", false, "", 5},                           // 4 GiB length
		{"FF FF FF FF FF FF FF FF FF 01 00", false, "", 10},            // length that would go negative as int32
		{"80 80 80 80 08 00", false, "", 5},                            // 2^31: wraps in 32-bit arithmetic
	};
	for (const FCase& Case : Cases)
	{
		const TArray<uint8> Bytes = FromHex(Case.Input);
		FProtoReader Reader(Bytes);
		TArrayView<const uint8> View;
		EXPECT_EQ(Reader.ReadLengthDelimited(View), Case.bOk) << Case.Input;
		EXPECT_EQ(Hex(View), Case.View) << Case.Input;
		EXPECT_EQ(Reader.Position(), Case.Position) << Case.Input;
	}

	// The view points into the reader's data; nothing is copied.
	const TArray<uint8> Bytes = FromHex("02 61 62");
	FProtoReader Reader(Bytes);
	TArrayView<const uint8> View;
	ASSERT_TRUE(Reader.ReadLengthDelimited(View));
	EXPECT_EQ(View.GetData(), Bytes.GetData() + 1);
	EXPECT_TRUE(Reader.AtEnd());
}

TEST(ProtoReader, ReadsScalarsBytesAndStrings)
{
	{
		// A bool is read as a whole varint and anything but zero is true: 02 is, and so is 96 01,
		// which is 150 and takes two bytes. The fourth read finds no data left.
		const TArray<uint8> Bytes = FromHex("02 00 96 01");
		FProtoReader Reader(Bytes);
		bool bFlag = false;
		ASSERT_TRUE(Reader.ReadBool(bFlag));
		EXPECT_TRUE(bFlag);
		ASSERT_TRUE(Reader.ReadBool(bFlag));
		EXPECT_FALSE(bFlag);
		ASSERT_TRUE(Reader.ReadBool(bFlag));
		EXPECT_TRUE(bFlag);
		EXPECT_FALSE(Reader.ReadBool(bFlag));
	}
	{
		// A two-byte value, a three-byte string, and a length of 3 with a single byte behind it,
		// which makes the last reads fail.
		const TArray<uint8> Bytes = FromHex("02 0A 0B 03 61 C3 A9 03 61");
		FProtoReader Reader(Bytes);
		// Five old elements against two new ones: any leftover from the old array would show in
		// the hex.
		TArray<uint8> Out = {1, 2, 3, 4, 5};
		ASSERT_TRUE(Reader.ReadBytes(Out));
		EXPECT_EQ(Hex(Out), "0A 0B");

		FString Text = TEXT("old");
		ASSERT_TRUE(Reader.ReadString(Text));
		EXPECT_EQ(Text, FString(TEXT("a\u00E9")));

		// A failed read leaves the output alone.
		EXPECT_FALSE(Reader.ReadString(Text));
		EXPECT_EQ(Text, FString(TEXT("a\u00E9")));
		EXPECT_FALSE(Reader.ReadBytes(Out));
		EXPECT_EQ(Hex(Out), "0A 0B");
	}
	{
		// ASCII text is written over the string's own characters: nothing of a longer old text is left.
		const TArray<uint8> Bytes = FromHex("02 68 69 03 61 00 62 00 04 41 42 43 00");
		FProtoReader Reader(Bytes);
		FString Text = TEXT("a longer old text");
		ASSERT_TRUE(Reader.ReadString(Text));
		EXPECT_EQ(Text, FString(TEXT("hi")));
		EXPECT_EQ(Text.Len(), 2);
		ASSERT_TRUE(Reader.ReadString(Text));
		EXPECT_EQ(Text.Len(), 3) << "a NUL inside the text is kept";
		ASSERT_TRUE(Reader.ReadString(Text));
		EXPECT_TRUE(Text.IsEmpty());
		ASSERT_TRUE(Reader.ReadString(Text));
		EXPECT_EQ(Text, FString(TEXT("ABC"))) << "one trailing NUL byte is left out";
	}
}

TEST(ProtoReader, PositionRemainingAndCopies)
{
	const TArray<uint8> Empty;
	FProtoReader EmptyReader(Empty);
	EXPECT_TRUE(EmptyReader.AtEnd());
	EXPECT_EQ(EmptyReader.Remaining().Num(), 0);
	// Skipping at the end of empty data is allowed and changes nothing.
	EmptyReader.SkipRemaining();
	EXPECT_TRUE(EmptyReader.AtEnd());

	// Field 1 as a varint of 150 (08, then 96 01), followed by field 2 as the two-byte string
	// "hi".
	const TArray<uint8> Bytes = FromHex("08 96 01 12 02 68 69");
	FProtoReader Reader(Bytes);
	uint32 Field = 0;
	uint8 WireType = 0;
	ASSERT_TRUE(Reader.ReadTag(Field, WireType));
	// Copied behind the first tag, at position 1. Each reader keeps its own position over the same
	// bytes, so the copy can read the varint again later.
	FProtoReader Copy = Reader;
	uint64 Value = 0;
	ASSERT_TRUE(Reader.ReadVarint(Value));
	EXPECT_EQ(Value, 150u);
	EXPECT_EQ(Reader.Position(), 3);
	EXPECT_EQ(Copy.Position(), 1);
	EXPECT_EQ(Hex(Reader.Remaining()), "12 02 68 69");

	Reader.SkipRemaining();
	EXPECT_TRUE(Reader.AtEnd());
	EXPECT_EQ(Reader.Position(), Bytes.Num());
	EXPECT_EQ(Reader.Remaining().Num(), 0);
	EXPECT_FALSE(Reader.ReadVarint(Value));

	// The copy reads on independently.
	ASSERT_TRUE(Copy.ReadVarint(Value));
	EXPECT_EQ(Copy.Position(), 3);
}

TEST(ProtoText, Utf8ToString)
{
	struct FCase
	{
		const char* Input;
		FString Expected;
	};
	// One trailing NUL is dropped, so 00 gives an empty string. The lengths are compared as well
	// as the texts, because a comparison that stops at a NUL would miss an extra one.
	const FCase Cases[] = {
		{"", FString()},
		{"00", FString()},
		{"61 62 63 00", TEXT("abc")},
		{"61 62 63", TEXT("abc")},
		{"C3 A9", FString(TEXT("\u00E9"))},
		{"F0 9F 98 80", FString(TEXT("\U0001F600"))},
	};
	for (const FCase& Case : Cases)
	{
		const TArray<uint8> Bytes = FromHex(Case.Input);
		const FString Text = ProtoText::Utf8ToString(Bytes);
		EXPECT_EQ(Text.Len(), Case.Expected.Len()) << Case.Input;
		EXPECT_EQ(Text, Case.Expected) << Case.Input;
	}

	// Ill-formed UTF-8 never fails; it converts to something.
	const TArray<uint8> Broken = FromHex("61 FF C3");
	const FString Text = ProtoText::Utf8ToString(Broken);
	EXPECT_GE(Text.Len(), 1);
	EXPECT_EQ(Text[0], TEXT('a'));
}

TEST(ProtoText, WellFormedUtf8LengthStopsAtTheFirstBadSequence)
{
	struct FCase
	{
		const char* Input;
		int32 Expected;
	};
	// Past a run of ASCII long enough for the checker's wide steps, so that both of its paths are seen.
	const FCase Cases[] = {
		{"", 0},
		{"61 62 63", 3},
		{"43 61 66 C3 A9", 5},
		{"F0 9F 98 80 61", 5},
		{"43 61 66 E9 20 73", 3},            // Latin-1 e acute
		{"61 FF", 1},
		{"61 C0 80", 1},                      // overlong NUL
		{"61 E0 80 80", 1},                   // overlong three-byte form
		{"61 ED A0 80", 1},                   // a surrogate
		{"61 F4 90 80 80", 1},                // past U+10FFFF
		{"61 62 E2 82", 2},                   // cut short by the end
		{"C3 A9 C3 28", 2},                   // a second byte that is not a follower
		{"30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46 47 80", 17},
	};
	for (const FCase& Case : Cases)
	{
		const TArray<uint8> Bytes = FromHex(Case.Input);
		EXPECT_EQ(ProtoText::WellFormedUtf8Length(Bytes), Case.Expected) << Case.Input;
	}
}

TEST(ProtoWire, NestedMessagesRoundTrip)
{
	// A command with a nested message written into its own writer first, framed for the stream.
	FProtoWriter Inner;
	Inner.WriteTag(1, 2);
	Inner.WriteString(TEXT("room:1"));
	Inner.WriteTag(2, 0);
	Inner.WriteVarint(42);

	FProtoWriter Command;
	Command.WriteTag(1, 0);
	Command.WriteVarint(7);
	Command.WriteTag(4, 2);
	// The nested length precedes the nested bytes, which is why Inner had to be finished before
	// this line.
	Command.WriteLengthDelimitedRaw(Inner.Bytes().GetData(), Inner.Bytes().Num());

	TArray<uint8> Stream;
	// Two equal frames in a row show that reading stops at a frame's end; a reader that ran on
	// into the second would spoil the count of 2.
	FrameLengthDelimited(Stream, Command.Bytes());
	FrameLengthDelimited(Stream, Command.Bytes());

	FProtoReader StreamReader(Stream);
	int32 Frames = 0;
	while (!StreamReader.AtEnd())
	{
		TArrayView<const uint8> Frame;
		ASSERT_TRUE(StreamReader.ReadLengthDelimited(Frame));
		++Frames;

		// Protobuf messages carry no end marker, so a reader limited to the frame is what makes
		// AtEnd mean the end of this message.
		FProtoReader Reader(Frame);
		// Declared inside the loop, so the second frame cannot pass on values left over from the
		// first.
		uint64 Id = 0;
		FString Channel;
		uint64 Offset = 0;
		while (!Reader.AtEnd())
		{
			uint32 Field = 0;
			uint8 WireType = 0;
			ASSERT_TRUE(Reader.ReadTag(Field, WireType));
			if (Field == 1)
			{
				ASSERT_TRUE(Reader.ReadVarint(Id));
			}
			else if (Field == 4)
			{
				TArrayView<const uint8> Nested;
				ASSERT_TRUE(Reader.ReadLengthDelimited(Nested));
				FProtoReader NestedReader(Nested);
				while (!NestedReader.AtEnd())
				{
					// Reuses Field and WireType for the nested tags; the outer loop declares new
					// ones on its next pass.
					ASSERT_TRUE(NestedReader.ReadTag(Field, WireType));
					if (Field == 1)
					{
						ASSERT_TRUE(NestedReader.ReadString(Channel));
					}
					else if (Field == 2)
					{
						ASSERT_TRUE(NestedReader.ReadVarint(Offset));
					}
					else
					{
						ASSERT_TRUE(NestedReader.SkipField(WireType));
					}
				}
			}
			else
			{
				ASSERT_TRUE(Reader.SkipField(WireType));
			}
		}
		EXPECT_EQ(Id, 7u);
		EXPECT_EQ(Utf8(Channel), "room:1");
		EXPECT_EQ(Offset, 42u);
	}
	EXPECT_EQ(Frames, 2);
}
