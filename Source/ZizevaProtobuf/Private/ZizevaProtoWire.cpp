/*
 * Writes and reads the protobuf wire format on byte arrays. The writer appends to Buffer, with
 * tags and lengths going through one varint routine. The reader moves Pos along a view it does not
 * own, so the bytes must outlive it, and it reports truncated or malformed input by returning
 * false. Pos may already have moved when a read fails.
 */
#include "ZizevaProtoWire.h"

#include "Codec/ZizevaProtoCodecText.h"

namespace ZizevaProtoWirePrivate
{
	/** The longest varint: ten bytes carry 64 bits. */
	static constexpr int32 MaxVarintBytes = 10;
}

void WriteVarintTo(TArray<uint8>& Bytes, uint64 Value)
{
	// Low seven bits go first, with the top bit meaning more follow: 300 becomes AC 02. Zero skips
	// the loop and still takes one byte.
	while (Value >= 0x80)
	{
		Bytes.Add(static_cast<uint8>((Value & 0x7F) | 0x80));
		Value >>= 7;
	}
	Bytes.Add(static_cast<uint8>(Value));
}

// Block must not point into Bytes, since writing the length can reallocate the array.
void FrameLengthDelimited(TArray<uint8>& Bytes, TArrayView<const uint8> Block)
{
	WriteVarintTo(Bytes, static_cast<uint64>(Block.Num()));
	if (Block.Num() > 0)
	{
		Bytes.Append(Block.GetData(), Block.Num());
	}
}

FString ProtoText::Utf8ToString(TArrayView<const uint8> Bytes)
{
	int32 Count = Bytes.Num();
	// One trailing zero byte counts as a terminator and is dropped; earlier zeros stay.
	if (Count > 0 && Bytes[Count - 1] == 0)
	{
		--Count;
	}
	if (Count <= 0)
	{
		return FString();
	}
	const FUTF8ToTCHAR Converted(reinterpret_cast<const ANSICHAR*>(Bytes.GetData()), Count);
	return FString(Converted.Length(), Converted.Get());
}

void ProtoText::Utf8ToString(TArrayView<const uint8> Bytes, FString& Out)
{
	int32 Count = Bytes.Num();
	if (Count > 0 && Bytes[Count - 1] == 0)
	{
		--Count;
	}
	const uint8* Source = Bytes.GetData();
	for (int32 Index = 0; Index < Count; ++Index)
	{
		// The scan finishes before Out is touched; text beyond ASCII needs the real converter,
		// which gets the full Bytes and drops the terminator itself.
		if (Source[Index] >= 0x80)
		{
			Out = Utf8ToString(Bytes);
			return;
		}
	}
	// ASCII: one unit per byte, written over the string's own characters.
	TArray<TCHAR>& Chars = Out.GetCharArray();
	// An empty FString holds no characters at all, not a lone terminator.
	if (Count == 0)
	{
		Chars.Reset();
		return;
	}
	// The extra unit is for the terminator; not shrinking lets a reused string keep its
	// allocation.
	Chars.SetNumUninitialized(Count + 1, EAllowShrinking::No);
	TCHAR* Target = Chars.GetData();
	for (int32 Index = 0; Index < Count; ++Index)
	{
		Target[Index] = static_cast<TCHAR>(Source[Index]);
	}
	Target[Count] = 0;
}

void FProtoWriter::WriteVarint(uint64 Value)
{
	WriteVarintTo(Buffer, Value);
}

void FProtoWriter::WriteTag(uint32 FieldNumber, uint8 WireType)
{
	// Field 1 with wire type 2 gives 0x0A. Widening before the shift keeps the top bits of a large
	// field number.
	WriteVarintTo(Buffer, (static_cast<uint64>(FieldNumber) << 3) | static_cast<uint64>(WireType & 0x7));
}

void FProtoWriter::WriteString(const FString& Text)
{
	// The length prefix counts UTF-8 bytes, not TCHARs, so the conversion comes first.
	const FTCHARToUTF8 Utf8(*Text, Text.Len());
	WriteLengthDelimitedRaw(reinterpret_cast<const uint8*>(Utf8.Get()), Utf8.Length());
}

void FProtoWriter::WriteLengthDelimited(const TArray<uint8>& Bytes)
{
	WriteLengthDelimitedRaw(Bytes.GetData(), Bytes.Num());
}

void FProtoWriter::WriteLengthDelimitedRaw(const uint8* Data, int32 Count)
{
	// A negative count would turn into a ten-byte length that no reader accepts.
	check(Count >= 0);
	WriteVarintTo(Buffer, static_cast<uint64>(Count));
	WriteRawBytes(Data, Count);
}

void FProtoWriter::WriteRawBytes(const uint8* Data, int32 Count)
{
	if (Count <= 0)
	{
		return;
	}
	Buffer.Append(Data, Count);
}

FProtoReader::FProtoReader(TArrayView<const uint8> InData)
	: Data(InData)
{
}

bool FProtoReader::ReadLongVarint(uint64& OutValue)
{
	uint64 Result = 0;
	int32 Shift = 0;
	for (int32 Index = 0; Index < ZizevaProtoWirePrivate::MaxVarintBytes; ++Index)
	{
		if (Pos >= Data.Num())
		{
			return false;
		}
		const uint8 Byte = Data[Pos++];
		// Bits beyond bit 63 (all but the lowest of the tenth byte) are dropped.
		Result |= static_cast<uint64>(Byte & 0x7F) << Shift;
		if (Byte < 0x80)
		{
			OutValue = Result;
			return true;
		}
		// Shift reaches 63 at the tenth byte, so the shift above stays within 64 bits. Ten bytes
		// without an end are refused.
		Shift += 7;
	}
	return false;
}

bool FProtoReader::ReadBool(bool& OutValue)
{
	uint64 Value = 0;
	if (!ReadVarint(Value))
	{
		return false;
	}
	OutValue = Value != 0;
	return true;
}

bool FProtoReader::ReadBytes(TArray<uint8>& OutBytes)
{
	TArrayView<const uint8> View;
	if (!ReadLengthDelimited(View))
	{
		return false;
	}
	// Cleared after the read succeeds, so a failure leaves the caller's bytes as they were.
	OutBytes.Reset();
	if (View.Num() > 0)
	{
		OutBytes.Append(View.GetData(), View.Num());
	}
	return true;
}

bool FProtoReader::ReadString(FString& OutText)
{
	TArrayView<const uint8> View;
	if (!ReadLengthDelimited(View))
	{
		return false;
	}
	ProtoText::Utf8ToString(View, OutText);
	return true;
}

bool FProtoReader::SkipField(uint8 WireType)
{
	switch (WireType)
	{
	case 0:
	{
		uint64 Ignored = 0;
		return ReadVarint(Ignored);
	}
	case 1:
	case 5:
	{
		// Wire type 1 is a fixed 64-bit value, type 5 a fixed 32-bit one.
		const int32 Size = WireType == 1 ? 8 : 4;
		if (BytesLeft() < Size)
		{
			return false;
		}
		Pos += Size;
		return true;
	}
	case 2:
	{
		TArrayView<const uint8> Ignored;
		return ReadLengthDelimited(Ignored);
	}
	// Groups (3 and 4) and undefined types are refused without moving Pos.
	default:
		return false;
	}
}

TArrayView<const uint8> FProtoReader::Remaining() const
{
	const int32 Left = BytesLeft();
	return TArrayView<const uint8>(Left > 0 ? Data.GetData() + Pos : nullptr, Left);
}

int32 ProtoText::WellFormedUtf8Length(TArrayView<const uint8> Bytes)
{
	return ZizevaProtoCodec::Text::WellFormedUtf8Length(Bytes.GetData(), Bytes.Num());
}
