// Fuzzes FProtoReader with arbitrary bytes read as a protobuf message, the way the Centrifuge client reads
// replies: tags, then a read or a skip per field, nested messages through readers over sub-views.
// Checks that no read leaves its input, that positions only move forward and stay in range, that failures
// leave outputs alone, and that what a successful walk read survives being written and read again.
#include "ZizevaProtoWire.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
	void Require(bool bCondition)
	{
		if (!bCondition)
		{
			std::abort();
		}
	}

	struct FField
	{
		uint32 Number = 0;
		uint8 WireType = 0;
		uint64 Varint = 0;
		std::vector<uint8> Bytes;
	};

	bool InView(TArrayView<const uint8> Outer, TArrayView<const uint8> Inner)
	{
		if (Inner.Num() == 0)
		{
			return true;
		}
		return Inner.GetData() >= Outer.GetData() && Inner.GetData() + Inner.Num() <= Outer.GetData() + Outer.Num();
	}

	/** Reads a whole message into Fields; false at the first failed read. Nested views are walked too. */
	bool Walk(TArrayView<const uint8> Data, std::vector<FField>& Fields, int32 Depth)
	{
		FProtoReader Reader(Data);
		while (!Reader.AtEnd())
		{
			const int32 Before = Reader.Position();
			FField Field;
			Field.Number = 0xA5A5A5A5u;
			Field.WireType = 0xA5;
			const bool bTag = Reader.ReadTag(Field.Number, Field.WireType);
			Require(Reader.Position() >= Before && Reader.Position() <= Data.Num());
			if (!bTag)
			{
				Require(Field.Number == 0xA5A5A5A5u && Field.WireType == 0xA5);
				return false;
			}

			const int32 AfterTag = Reader.Position();
			bool bRead = false;
			switch (Field.WireType)
			{
			case 0:
			{
				uint64 Value = 0xA5A5A5A5A5A5A5A5ull;
				bRead = Reader.ReadVarint(Value);
				Require(bRead || Value == 0xA5A5A5A5A5A5A5A5ull);
				Field.Varint = Value;
				break;
			}
			case 1:
			case 5:
			{
				bRead = Reader.SkipField(Field.WireType);
				if (bRead)
				{
					Require(Reader.Position() - AfterTag == (Field.WireType == 1 ? 8 : 4));
					Field.Bytes.assign(Data.GetData() + AfterTag, Data.GetData() + Reader.Position());
				}
				else
				{
					Require(Reader.Position() == AfterTag);
				}
				break;
			}
			case 2:
			{
				TArrayView<const uint8> View;
				bRead = Reader.ReadLengthDelimited(View);
				if (bRead)
				{
					Require(InView(Data, View));
					Require(View.Num() == 0 || View.GetData() + View.Num() == Data.GetData() + Reader.Position());
					Field.Bytes.assign(View.GetData(), View.GetData() + View.Num());

					// Length-delimited values are often nested messages; read them as one too.
					if (Depth < 8)
					{
						std::vector<FField> Nested;
						Walk(View, Nested, Depth + 1);
					}

					// The copying reads agree with the view.
					TArray<uint8> Copy;
					FString Text;
					FProtoReader ForBytes(TArrayView<const uint8>(Data.GetData() + AfterTag, Data.Num() - AfterTag));
					Require(ForBytes.ReadBytes(Copy));
					Require(Copy.Num() == View.Num());
					FProtoReader ForText(TArrayView<const uint8>(Data.GetData() + AfterTag, Data.Num() - AfterTag));
					Require(ForText.ReadString(Text));
				}
				break;
			}
			default:
				bRead = Reader.SkipField(Field.WireType);
				Require(!bRead && Reader.Position() == AfterTag);
				break;
			}
			Require(Reader.Position() >= AfterTag && Reader.Position() <= Data.Num());
			Require(Reader.Remaining().Num() == Data.Num() - Reader.Position());
			if (!bRead)
			{
				return false;
			}
			Fields.push_back(std::move(Field));
		}
		Require(Reader.Position() == Data.Num());
		return true;
	}

	TArray<uint8> Write(const std::vector<FField>& Fields)
	{
		FProtoWriter Writer;
		for (const FField& Field : Fields)
		{
			Writer.WriteTag(Field.Number, Field.WireType);
			if (Field.WireType == 0)
			{
				Writer.WriteVarint(Field.Varint);
			}
			else if (Field.WireType == 2)
			{
				Writer.WriteLengthDelimitedRaw(Field.Bytes.data(), static_cast<int32>(Field.Bytes.size()));
			}
			else
			{
				Writer.WriteRawBytes(Field.Bytes.data(), static_cast<int32>(Field.Bytes.size()));
			}
		}
		return Writer.Bytes();
	}

	bool Same(const std::vector<FField>& A, const std::vector<FField>& B)
	{
		if (A.size() != B.size())
		{
			return false;
		}
		for (size_t Index = 0; Index < A.size(); ++Index)
		{
			if (A[Index].Number != B[Index].Number || A[Index].WireType != B[Index].WireType
				|| A[Index].Varint != B[Index].Varint || A[Index].Bytes != B[Index].Bytes)
			{
				return false;
			}
		}
		return true;
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	if (Size > (1u << 20))
	{
		return 0;
	}
	const TArrayView<const uint8> Input(Data, static_cast<int32>(Size));

	std::vector<FField> Fields;
	if (Walk(Input, Fields, 0))
	{
		// Written again, the fields read back the same, and writing those gives the same bytes.
		const TArray<uint8> Written = Write(Fields);
		std::vector<FField> Reread;
		Require(Walk(Written, Reread, 0));
		Require(Same(Fields, Reread));
		const TArray<uint8> WrittenAgain = Write(Reread);
		Require(Written == WrittenAgain);
	}

	// A stream of length-prefixed frames, as the realtime connection reads it.
	FProtoReader Stream(Input);
	while (!Stream.AtEnd())
	{
		TArrayView<const uint8> Frame;
		if (!Stream.ReadLengthDelimited(Frame))
		{
			break;
		}
		Require(InView(Input, Frame));
	}

	const FString Text = ProtoText::Utf8ToString(Input);
	Require(Text.Len() <= static_cast<int32>(Size));
	return 0;
}
