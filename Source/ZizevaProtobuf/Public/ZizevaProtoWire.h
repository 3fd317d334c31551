// Hand-written protobuf wire format: varints, tags, length-delimited values and raw bytes, without
// descriptors. FProtoWriter appends to a buffer it owns; FProtoReader walks a view it does not own.
#pragma once

#include "CoreMinimal.h"

/** Appends protobuf wire-format pieces to a byte buffer it owns. Nothing is ever removed or overwritten. */
class ZIZEVAPROTOBUF_API FProtoWriter
{
public:
	FProtoWriter() = default;

	/** Appends Value as a varint of 1 to 10 bytes. */
	void WriteVarint(uint64 Value);

	/** Appends the tag of FieldNumber with the low three bits of WireType. The field number is not checked. */
	void WriteTag(uint32 FieldNumber, uint8 WireType);

	/** Appends the UTF-8 byte count of Text as a varint, then its UTF-8 bytes. Writes no tag. */
	void WriteString(const FString& Text);

	/** Appends the count of Bytes as a varint, then the bytes. */
	void WriteLengthDelimited(const TArray<uint8>& Bytes);

	/** Appends Count as a varint, then Count bytes from Data. Count must not be negative. */
	void WriteLengthDelimitedRaw(const uint8* Data, int32 Count);

	/** Appends Count bytes from Data; nothing when Count is zero or negative. */
	void WriteRawBytes(const uint8* Data, int32 Count);

	TArray<uint8>& Bytes() { return Buffer; }
	const TArray<uint8>& Bytes() const { return Buffer; }

private:
	TArray<uint8> Buffer;
};

/**
 * Reads protobuf wire format from a view of bytes owned elsewhere, which must outlive the reader and every
 * view it hands out. Every read returns false on malformed or truncated input; the reader keeps no error
 * state, and a failed read leaves the position after the bytes it consumed.
 */
class ZIZEVAPROTOBUF_API FProtoReader
{
public:
	explicit FProtoReader(TArrayView<const uint8> InData);

	/** Reads one varint of at most ten bytes. */
	bool ReadVarint(uint64& OutValue)
	{
		// Tags, lengths and small numbers take one byte.
		if (Pos < Data.Num() && Data.GetData()[Pos] < 0x80)
		{
			OutValue = Data.GetData()[Pos++];
			return true;
		}
		return ReadLongVarint(OutValue);
	}

	/** Reads a tag and splits it; a field number of 0 fails. Both outputs are written only when it succeeds. */
	bool ReadTag(uint32& OutFieldNumber, uint8& OutWireType)
	{
		uint64 Tag = 0;
		if (!ReadVarint(Tag))
		{
			return false;
		}
		const uint32 FieldNumber = static_cast<uint32>(Tag >> 3);
		if (FieldNumber == 0)
		{
			return false;
		}
		OutFieldNumber = FieldNumber;
		OutWireType = static_cast<uint8>(Tag & 0x7);
		return true;
	}

	/** Reads a varint; any non-zero value is true. */
	bool ReadBool(bool& OutValue);

	/** Reads a length and hands out a view of that many of the reader's own bytes, without copying. */
	bool ReadLengthDelimited(TArrayView<const uint8>& OutView)
	{
		uint64 Length = 0;
		if (!ReadVarint(Length) || Length > static_cast<uint64>(BytesLeft()))
		{
			return false;
		}
		const int32 Count = static_cast<int32>(Length);
		OutView = TArrayView<const uint8>(Data.GetData() + Pos, Count);
		Pos += Count;
		return true;
	}

	/** Reads a length-delimited value and replaces OutBytes with a copy of it. */
	bool ReadBytes(TArray<uint8>& OutBytes);

	/** Reads a length-delimited value and replaces OutText with it decoded from UTF-8 (in OutText's buffer when it fits). */
	bool ReadString(FString& OutText);

	/** Skips the value of one field of wire type 0, 1, 2 or 5; other wire types fail without moving. */
	bool SkipField(uint8 WireType);

	bool AtEnd() const { return Pos >= Data.Num(); }
	int32 Position() const { return Pos; }

	/** The bytes from the position to the end. */
	TArrayView<const uint8> Remaining() const;

	/** Moves the position to the end. */
	void SkipRemaining() { Pos = Data.Num(); }

private:
	/** ReadVarint for a value of more than one byte, or at the end. */
	bool ReadLongVarint(uint64& OutValue);

	/** Bytes left after the position (never negative). */
	int32 BytesLeft() const { return Pos < Data.Num() ? Data.Num() - Pos : 0; }

	TArrayView<const uint8> Data;
	int32 Pos = 0;
};

/** Appends Value to Bytes as a varint: groups of 7 bits, least significant first, bit 7 set on all but the last. */
ZIZEVAPROTOBUF_API void WriteVarintTo(TArray<uint8>& Bytes, uint64 Value);

/** Appends the varint of Block's count and then Block's bytes to Bytes (one length-prefixed frame). */
ZIZEVAPROTOBUF_API void FrameLengthDelimited(TArray<uint8>& Bytes, TArrayView<const uint8> Block);

namespace ProtoText
{
	/** Decodes UTF-8 bytes into an engine string; one trailing NUL byte is left out. Never fails. */
	ZIZEVAPROTOBUF_API FString Utf8ToString(TArrayView<const uint8> Bytes);

	/** The same into Out, whose buffer is reused when it is large enough. */
	ZIZEVAPROTOBUF_API void Utf8ToString(TArrayView<const uint8> Bytes, FString& Out);

	/**
	 * How many bytes at the start of Bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
	 * U+10FFFF, no sequence cut short by the end): Bytes.Num() when all are, else the offset of the first byte of the
	 * first sequence that is not. The check that received strings pass, for text from elsewhere too.
	 */
	ZIZEVAPROTOBUF_API int32 WellFormedUtf8Length(TArrayView<const uint8> Bytes);
}
