// Protobuf binary straight between generated structs and bytes. Encoding measures first (every message's and
// string's length, kept in order in a per-thread list) and then writes once into the caller's buffer, grown
// to the exact size; nothing else is allocated. Decoding checks the whole input first (structure, wire types,
// UTF-8, depth) and then writes into the struct, so that it cannot fail half-way.
#include "Codec/ZizevaProtoCodec.h"
#include "Codec/ZizevaProtoCodecText.h"

#include <cstring>
#include <vector>

namespace ZizevaProtoCodec
{
	namespace
	{
		FORCEINLINE int32 VarintSize(uint64 Value)
		{
			int32 Size = 1;
			while (Value >= 0x80)
			{
				Value >>= 7;
				++Size;
			}
			return Size;
		}

		FORCEINLINE uint8* PutVarint(uint8* Out, uint64 Value)
		{
			while (Value >= 0x80)
			{
				*Out++ = static_cast<uint8>(Value | 0x80);
				Value >>= 7;
			}
			*Out++ = static_cast<uint8>(Value);
			return Out;
		}

		FORCEINLINE uint8* PutTag(uint8* Out, const FCodecField& Field)
		{
			for (int32 Index = 0; Index < Field.TagSize; ++Index)
			{
				*Out++ = Field.Tag[Index];
			}
			return Out;
		}

		FORCEINLINE uint64 ZigZag32(int32 Value)
		{
			return static_cast<uint32>((static_cast<uint32>(Value) << 1) ^ static_cast<uint32>(Value >> 31));
		}

		FORCEINLINE uint64 ZigZag64(int64 Value)
		{
			return (static_cast<uint64>(Value) << 1) ^ static_cast<uint64>(Value >> 63);
		}

		/** What goes on the wire for a value: the varint, or the fixed-width bits. */
		FORCEINLINE uint64 WireValue(EScalar Scalar, int64 Value)
		{
			switch (Scalar)
			{
			case EScalar::Int32:
			case EScalar::Enum:
				return static_cast<uint64>(static_cast<int64>(static_cast<int32>(Value)));
			case EScalar::UInt32:
			case EScalar::Fixed32:
			case EScalar::SFixed32:
			case EScalar::Float:
				return static_cast<uint32>(Value);
			case EScalar::SInt32:
				return ZigZag32(static_cast<int32>(Value));
			case EScalar::SInt64:
				return ZigZag64(Value);
			case EScalar::Bool:
				return Value != 0 ? 1 : 0;
			default:
				return static_cast<uint64>(Value);
			}
		}

		FORCEINLINE int32 ValueSize(EScalar Scalar, uint64 Wire)
		{
			switch (WireOf(Scalar))
			{
			case EWire::Fixed32: return 4;
			case EWire::Fixed64: return 8;
			default: return VarintSize(Wire);
			}
		}

		FORCEINLINE uint8* PutValue(uint8* Out, EScalar Scalar, uint64 Wire)
		{
			switch (WireOf(Scalar))
			{
			case EWire::Fixed32:
			{
				const uint32 Bits = static_cast<uint32>(Wire);
				std::memcpy(Out, &Bits, 4);
				return Out + 4;
			}
			case EWire::Fixed64:
				std::memcpy(Out, &Wire, 8);
				return Out + 8;
			default:
				return PutVarint(Out, Wire);
			}
		}

		/** The sizes measured in order: sub-message and string lengths, read back in the same order while writing. */
		std::vector<uint32>& SizeList()
		{
			thread_local std::vector<uint32> List;
			return List;
		}

		// ----------------------------------------------------------------------------------------------------
		// Measuring

		class FSizer
		{
		public:
			explicit FSizer(std::vector<uint32>& InSizes)
				: Sizes(InSizes)
			{
			}

			bool bFailed = false;

			uint64 Message(const FCodecMessage& Table, const void* Struct, int32 Depth)
			{
				if (Depth > MaxWriteDepth)
				{
					bFailed = true;
					return 0;
				}
				uint64 Total = 0;
				for (const FCodecField& Field : Table.Fields)
				{
					Total += FieldSize(Field, Struct, Depth);
					if (bFailed)
					{
						return 0;
					}
				}
				return Total;
			}

			uint64 String(const FString& Text)
			{
				const uint64 Length = static_cast<uint64>(Text::Utf8Length(*Text, Text.Len()));
				if (Length > static_cast<uint64>(MAX_int32))
				{
					bFailed = true;
					return 0;
				}
				Sizes.push_back(static_cast<uint32>(Length));
				return VarintSize(Length) + Length;
			}

			/** A length-delimited value of Scalar (string, bytes or message) without its tag. */
			uint64 Delimited(EScalar Scalar, const FCodecMessage* Table, const void* Value, int32 Depth)
			{
				if (Scalar == EScalar::String)
				{
					return String(*static_cast<const FString*>(Value));
				}
				if (Scalar == EScalar::Bytes)
				{
					const uint64 Count = static_cast<uint64>(static_cast<const TArray<uint8>*>(Value)->Num());
					return VarintSize(Count) + Count;
				}
				const size_t Slot = Sizes.size();
				Sizes.push_back(0);
				const uint64 Body = Message(*Table, Value, Depth + 1);
				if (Body > static_cast<uint64>(MAX_int32))
				{
					bFailed = true;
				}
				Sizes[Slot] = static_cast<uint32>(Body);
				return VarintSize(Body) + Body;
			}

			struct FMapContext
			{
				FSizer* Sizer;
				const FCodecField* Field;
				int32 Depth;
				uint64 Total;
			};

			static void MapEntry(const void* Key, const void* Value, void* Context)
			{
				FMapContext& Ctx = *static_cast<FMapContext*>(Context);
				FSizer& Self = *Ctx.Sizer;
				const FCodecField& Field = *Ctx.Field;
				const size_t Slot = Self.Sizes.size();
				Self.Sizes.push_back(0);
				uint64 Entry = 1 + Self.String(*static_cast<const FString*>(Key));
				if (Field.bMapValueUnknown)
				{
					Entry += 2;
				}
				else if (WireOf(Field.Scalar) == EWire::Len)
				{
					Entry += 1 + Self.Delimited(Field.Scalar, Field.Message, Value, Ctx.Depth);
				}
				else
				{
					Entry += 1 + ValueSize(Field.Scalar, WireValue(Field.Scalar, ReadIntegral(Field.Kind, Value)));
				}
				Self.Sizes[Slot] = static_cast<uint32>(Entry);
				Ctx.Total += Field.TagSize + VarintSize(Entry) + Entry;
			}

			uint64 FieldSize(const FCodecField& Field, const void* Struct, int32 Depth)
			{
				if (Field.Use == EFieldUse::Skip)
				{
					return 0;
				}
				if (Field.Presence == EProtoFieldPresence::Optional && !MemberAt<bool>(Struct, Field.HasOffset))
				{
					return 0;
				}
				if (Field.Presence == EProtoFieldPresence::Oneof && MemberAt<int32>(Struct, Field.CaseOffset) != Field.CaseValue)
				{
					return 0;
				}
				const void* Member = static_cast<const uint8*>(Struct) + Field.Offset;
				switch (Field.Cardinality)
				{
				case EProtoFieldCardinality::Map:
				{
					if (Field.MapOps->Num(Member) <= 0)
					{
						return 0;
					}
					if (Field.Use != EFieldUse::Normal || Field.bMapValueTypeMissing)
					{
						bFailed = true;
						return 0;
					}
					FMapContext Ctx{this, &Field, Depth, 0};
					Field.MapOps->ForEach(Member, &Ctx, &FSizer::MapEntry);
					return Ctx.Total;
				}
				case EProtoFieldCardinality::Repeated:
				{
					const int32 Count = Field.ArrayOps->Num(Member);
					if (Count < 1)
					{
						return 0;
					}
					if (Field.Use != EFieldUse::Normal)
					{
						bFailed = true;
						return 0;
					}
					if (WireOf(Field.Scalar) == EWire::Len)
					{
						uint64 Total = 0;
						for (int32 Index = 0; Index < Count; ++Index)
						{
							Total += Field.TagSize + Delimited(Field.Scalar, Field.Message, Field.ArrayOps->At(Member, Index), Depth);
						}
						return Total;
					}
					uint64 Values = 0;
					const EWire::Type Wire = WireOf(Field.Scalar);
					if (Wire != EWire::Varint)
					{
						Values = static_cast<uint64>(Count) * (Wire == EWire::Fixed32 ? 4u : 8u);
					}
					else
					{
						for (int32 Index = 0; Index < Count; ++Index)
						{
							Values += VarintSize(WireValue(Field.Scalar, ReadIntegral(Field.Kind, Field.ArrayOps->At(Member, Index))));
						}
					}
					return Field.bPacked ? Field.TagSize + VarintSize(Values) + Values : Field.TagSize * static_cast<uint64>(Count) + Values;
				}
				default:
					break;
				}

				if (Field.Use != EFieldUse::Normal)
				{
					bFailed = true;
					return 0;
				}
				if (Field.Kind == EProtoFieldKind::Message)
				{
					const void* Object = Member;
					if (Field.bIndirect)
					{
						Object = Field.BoxedOps->Get(Member);
						if (!Object)
						{
							return 0;
						}
					}
					const size_t Slot = Sizes.size();
					const uint64 Value = Delimited(EScalar::Message, Field.Message, Object, Depth);
					if (Field.bIndirect || Field.Presence == EProtoFieldPresence::Optional || Field.Presence == EProtoFieldPresence::Oneof
						|| Sizes[Slot] > 0 || (Field.Presence == EProtoFieldPresence::SubMessage && MemberAt<bool>(Struct, Field.HasOffset)))
					{
						return Field.TagSize + Value;
					}
					// An empty sub-message is sent only when its flag says it was set. Its own slot stays, read as 0;
					// the empty slots of its own empty members go.
					Sizes.resize(Slot + 1);
					return 0;
				}
				if (Field.Kind == EProtoFieldKind::String)
				{
					const FString& Text = *static_cast<const FString*>(Member);
					return Text.Len() > 0 || Field.bSchemaPresence ? Field.TagSize + String(Text) : 0;
				}
				if (Field.Kind == EProtoFieldKind::Bytes)
				{
					const int32 Count = static_cast<const TArray<uint8>*>(Member)->Num();
					return Count > 0 || Field.bSchemaPresence ? Field.TagSize + VarintSize(static_cast<uint64>(Count)) + static_cast<uint64>(Count) : 0;
				}
				const int64 Value = ReadIntegral(Field.Kind, Member);
				if (Value == 0 && !Field.bSchemaPresence)
				{
					return 0;
				}
				return Field.TagSize + ValueSize(Field.Scalar, WireValue(Field.Scalar, Value));
			}

		private:
			std::vector<uint32>& Sizes;
		};

		// ----------------------------------------------------------------------------------------------------
		// Writing

		class FBinaryWriter
		{
		public:
			FBinaryWriter(uint8* InOut, const std::vector<uint32>& InSizes)
				: Out(InOut)
				, Sizes(InSizes)
			{
			}

			uint8* Out;

			void Message(const FCodecMessage& Table, const void* Struct)
			{
				for (const FCodecField& Field : Table.Fields)
				{
					WriteField(Field, Struct);
				}
			}

		private:
			void String(const FString& Text)
			{
				Out = PutVarint(Out, Sizes[Next++]);
				// ASCII goes byte for byte; the rest of the text from its first other character is converted.
				const TCHAR* Chars = *Text;
				const int32 Count = Text.Len();
				int32 Index = 0;
				for (; Index < Count; ++Index)
				{
					const uint32 C = static_cast<uint16>(Chars[Index]);
					if (C >= 0x80)
					{
						break;
					}
					Out[Index] = static_cast<uint8>(C);
				}
				Out = Index < Count ? Text::WriteUtf8(Chars + Index, Count - Index, Out + Index) : Out + Count;
			}

			void Delimited(EScalar Scalar, const FCodecMessage* Table, const void* Value)
			{
				if (Scalar == EScalar::String)
				{
					String(*static_cast<const FString*>(Value));
					return;
				}
				if (Scalar == EScalar::Bytes)
				{
					const TArray<uint8>& Bytes = *static_cast<const TArray<uint8>*>(Value);
					Out = PutVarint(Out, static_cast<uint64>(Bytes.Num()));
					if (Bytes.Num() > 0)
					{
						std::memcpy(Out, Bytes.GetData(), static_cast<size_t>(Bytes.Num()));
						Out += Bytes.Num();
					}
					return;
				}
				Out = PutVarint(Out, Sizes[Next++]);
				Message(*Table, Value);
			}

			struct FMapContext
			{
				FBinaryWriter* Writer;
				const FCodecField* Field;
			};

			static void MapEntry(const void* Key, const void* Value, void* Context)
			{
				FMapContext& Ctx = *static_cast<FMapContext*>(Context);
				FBinaryWriter& Self = *Ctx.Writer;
				const FCodecField& Field = *Ctx.Field;
				Self.Out = PutTag(Self.Out, Field);
				Self.Out = PutVarint(Self.Out, Self.Sizes[Self.Next++]);
				*Self.Out++ = 0x0A;
				Self.String(*static_cast<const FString*>(Key));
				if (Field.bMapValueUnknown)
				{
					*Self.Out++ = 0x10;
					*Self.Out++ = 0;
					return;
				}
				const EWire::Type Wire = WireOf(Field.Scalar);
				*Self.Out++ = static_cast<uint8>((2 << 3) | Wire);
				if (Wire == EWire::Len)
				{
					Self.Delimited(Field.Scalar, Field.Message, Value);
				}
				else
				{
					Self.Out = PutValue(Self.Out, Field.Scalar, WireValue(Field.Scalar, ReadIntegral(Field.Kind, Value)));
				}
			}

			void WriteField(const FCodecField& Field, const void* Struct)
			{
				if (Field.Use != EFieldUse::Normal)
				{
					// The measuring pass failed on every field that would have been written.
					return;
				}
				if (Field.Presence == EProtoFieldPresence::Optional && !MemberAt<bool>(Struct, Field.HasOffset))
				{
					return;
				}
				if (Field.Presence == EProtoFieldPresence::Oneof && MemberAt<int32>(Struct, Field.CaseOffset) != Field.CaseValue)
				{
					return;
				}
				const void* Member = static_cast<const uint8*>(Struct) + Field.Offset;
				switch (Field.Cardinality)
				{
				case EProtoFieldCardinality::Map:
				{
					if (Field.MapOps->Num(Member) > 0)
					{
						FMapContext Ctx{this, &Field};
						Field.MapOps->ForEach(Member, &Ctx, &FBinaryWriter::MapEntry);
					}
					return;
				}
				case EProtoFieldCardinality::Repeated:
				{
					const int32 Count = Field.ArrayOps->Num(Member);
					if (Count < 1)
					{
						return;
					}
					const EWire::Type Wire = WireOf(Field.Scalar);
					if (Wire == EWire::Len)
					{
						for (int32 Index = 0; Index < Count; ++Index)
						{
							Out = PutTag(Out, Field);
							Delimited(Field.Scalar, Field.Message, Field.ArrayOps->At(Member, Index));
						}
						return;
					}
					if (!Field.bPacked)
					{
						for (int32 Index = 0; Index < Count; ++Index)
						{
							Out = PutTag(Out, Field);
							Out = PutValue(Out, Field.Scalar, WireValue(Field.Scalar, ReadIntegral(Field.Kind, Field.ArrayOps->At(Member, Index))));
						}
						return;
					}
					uint64 Values = 0;
					if (Wire != EWire::Varint)
					{
						Values = static_cast<uint64>(Count) * (Wire == EWire::Fixed32 ? 4u : 8u);
					}
					else
					{
						for (int32 Index = 0; Index < Count; ++Index)
						{
							Values += VarintSize(WireValue(Field.Scalar, ReadIntegral(Field.Kind, Field.ArrayOps->At(Member, Index))));
						}
					}
					Out = PutTag(Out, Field);
					Out = PutVarint(Out, Values);
					for (int32 Index = 0; Index < Count; ++Index)
					{
						Out = PutValue(Out, Field.Scalar, WireValue(Field.Scalar, ReadIntegral(Field.Kind, Field.ArrayOps->At(Member, Index))));
					}
					return;
				}
				default:
					break;
				}

				if (Field.Kind == EProtoFieldKind::Message)
				{
					const void* Object = Member;
					if (Field.bIndirect)
					{
						Object = Field.BoxedOps->Get(Member);
						if (!Object)
						{
							return;
						}
					}
					const uint32 Body = Sizes[Next];
					if (!(Field.bIndirect || Field.Presence == EProtoFieldPresence::Optional || Field.Presence == EProtoFieldPresence::Oneof || Body > 0
							|| (Field.Presence == EProtoFieldPresence::SubMessage && MemberAt<bool>(Struct, Field.HasOffset))))
					{
						++Next;
						return;
					}
					Out = PutTag(Out, Field);
					Delimited(EScalar::Message, Field.Message, Object);
					return;
				}
				if (Field.Kind == EProtoFieldKind::String)
				{
					const FString& Text = *static_cast<const FString*>(Member);
					if (Text.Len() > 0 || Field.bSchemaPresence)
					{
						Out = PutTag(Out, Field);
						String(Text);
					}
					return;
				}
				if (Field.Kind == EProtoFieldKind::Bytes)
				{
					const TArray<uint8>& Bytes = *static_cast<const TArray<uint8>*>(Member);
					if (Bytes.Num() > 0 || Field.bSchemaPresence)
					{
						Out = PutTag(Out, Field);
						Delimited(EScalar::Bytes, nullptr, Member);
					}
					return;
				}
				const int64 Value = ReadIntegral(Field.Kind, Member);
				if (Value != 0 || Field.bSchemaPresence)
				{
					Out = PutTag(Out, Field);
					Out = PutValue(Out, Field.Scalar, WireValue(Field.Scalar, Value));
				}
			}

			const std::vector<uint32>& Sizes;
			size_t Next = 0;
		};

		// ----------------------------------------------------------------------------------------------------
		// Reading

		/** A byte range being read, with its own position. */
		struct FInput
		{
			const uint8* Ptr;
			const uint8* End;

			FORCEINLINE bool AtEnd() const { return Ptr >= End; }

			FORCEINLINE bool Varint(uint64& Out)
			{
				if (Ptr < End && *Ptr < 0x80)
				{
					Out = *Ptr++;
					return true;
				}
				uint64 Result = 0;
				for (int32 Shift = 0; Shift < 70; Shift += 7)
				{
					if (Ptr >= End)
					{
						return false;
					}
					const uint8 Byte = *Ptr++;
					Result |= static_cast<uint64>(Byte & 0x7F) << Shift;
					if (Byte < 0x80)
					{
						Out = Result;
						return true;
					}
				}
				return false;
			}

			FORCEINLINE bool Tag(uint32& OutNumber, uint8& OutWire)
			{
				uint64 Value = 0;
				if (!Varint(Value) || Value > 0xFFFFFFFFull)
				{
					return false;
				}
				OutWire = static_cast<uint8>(Value & 7);
				OutNumber = static_cast<uint32>(Value >> 3);
				return OutNumber != 0;
			}

			FORCEINLINE bool Delimited(const uint8*& OutData, int32& OutSize)
			{
				uint64 Length = 0;
				if (!Varint(Length) || Length > static_cast<uint64>(End - Ptr))
				{
					return false;
				}
				OutData = Ptr;
				OutSize = static_cast<int32>(Length);
				Ptr += Length;
				return true;
			}

			FORCEINLINE bool Fixed(int32 Bytes, uint64& Out)
			{
				if (End - Ptr < Bytes)
				{
					return false;
				}
				Out = 0;
				std::memcpy(&Out, Ptr, static_cast<size_t>(Bytes));
				Ptr += Bytes;
				return true;
			}

			/** Skips one value of an unknown field; groups are walked to their end. */
			bool Skip(uint32 Number, uint8 Wire, int32 Depth)
			{
				uint64 Ignored = 0;
				switch (Wire)
				{
				case EWire::Varint:
					return Varint(Ignored);
				case EWire::Fixed64:
					return Fixed(8, Ignored);
				case EWire::Fixed32:
					return Fixed(4, Ignored);
				case EWire::Len:
				{
					const uint8* Data = nullptr;
					int32 Size = 0;
					return Delimited(Data, Size);
				}
				case EWire::StartGroup:
				{
					if (Depth + 1 > MaxBinaryDepth)
					{
						return false;
					}
					while (true)
					{
						uint32 InnerNumber = 0;
						uint8 InnerWire = 0;
						if (!Tag(InnerNumber, InnerWire))
						{
							return false;
						}
						if (InnerWire == EWire::EndGroup)
						{
							return InnerNumber == Number;
						}
						if (!Skip(InnerNumber, InnerWire, Depth + 1))
						{
							return false;
						}
					}
				}
				default:
					return false;
				}
			}
		};

		/** Whether a field arriving with this wire type is the schema's field, or an unknown one to skip. */
		FORCEINLINE bool WireFits(const FCodecField& Field, uint8 Wire)
		{
			const EWire::Type Expected = WireOf(Field.Scalar);
			if (Field.Cardinality == EProtoFieldCardinality::Map)
			{
				return Wire == EWire::Len;
			}
			if (Wire == Expected)
			{
				return true;
			}
			// Repeated numbers may come packed or one by one, whatever the schema writes.
			return Field.Cardinality == EProtoFieldCardinality::Repeated && Expected != EWire::Len && Wire == EWire::Len;
		}

		FORCEINLINE int32 ReadZigZag32(uint64 Wire)
		{
			const uint32 Value = static_cast<uint32>(Wire);
			return static_cast<int32>((Value >> 1) ^ (0u - (Value & 1)));
		}

		FORCEINLINE int64 ReadZigZag64(uint64 Wire)
		{
			return static_cast<int64>((Wire >> 1) ^ (0ull - (Wire & 1)));
		}

		/** Stores a value read from the wire into a member of Kind. */
		FORCEINLINE void StoreValue(EProtoFieldKind Kind, EScalar Scalar, uint64 Wire, void* Member)
		{
			int64 Value = 0;
			switch (Scalar)
			{
			case EScalar::Int32:
			case EScalar::Enum:
			case EScalar::SFixed32:
				Value = static_cast<int32>(Wire);
				break;
			case EScalar::UInt32:
			case EScalar::Fixed32:
				Value = static_cast<uint32>(Wire);
				break;
			case EScalar::SInt32:
				Value = ReadZigZag32(Wire);
				break;
			case EScalar::SInt64:
				Value = ReadZigZag64(Wire);
				break;
			case EScalar::Bool:
				Value = Wire != 0 ? 1 : 0;
				break;
			default:
				Value = static_cast<int64>(Wire);
				break;
			}
			WriteIntegral(Kind, Value, Member);
		}

		/** The state of one message being read: which fields were met, and which oneof member wins. */
		struct FMessageRead
		{
			uint64 Seen = 0;
			/** Per oneof: the number of the member that wins, and the input position its occurrences count from. */
			TArray<TPair<uint32, const uint8*>, TInlineAllocator<2>> OneofWinners;
		};

		template <bool bWrite>
		class TBinaryReader
		{
		public:
			/** Reads one message from Input into Struct (when writing). bClear resets its arrays, maps and plain fields first. */
			bool Message(const FCodecMessage& Table, void* Struct, FInput Input, int32 Depth, bool bClear)
			{
				if constexpr (bWrite)
				{
					if (Table.bBrokenForReading)
					{
						Table.CheckReadable();
					}
					if (bClear)
					{
						ResetForDecoding(Table, Struct);
					}
				}
				FMessageRead State;
				if constexpr (bWrite)
				{
					if (Table.NumOneofs > 0)
					{
						FindOneofWinners(Table, Input, State);
					}
				}
				while (!Input.AtEnd())
				{
					const uint8* FieldStart = Input.Ptr;
					uint32 Number = 0;
					uint8 Wire = 0;
					if (!Input.Tag(Number, Wire))
					{
						return false;
					}
					if (Wire == EWire::EndGroup)
					{
						return false;
					}
					const FCodecField* Field = Table.FindByNumber(Number);
					if (!Field || Field->Use != EFieldUse::Normal || !WireFits(*Field, Wire))
					{
						if (!Input.Skip(Number, Wire, Depth))
						{
							return false;
						}
						continue;
					}
					if (!ReadField(Table, *Field, Wire, Struct, Input, Depth, State, FieldStart))
					{
						return false;
					}
				}
				return true;
			}

		private:
			/** For each oneof, the member of its last occurrence and where the run of that member begins. */
			static void FindOneofWinners(const FCodecMessage& Table, FInput Input, FMessageRead& State)
			{
				State.OneofWinners.SetNum(Table.NumOneofs);
				for (TPair<uint32, const uint8*>& Winner : State.OneofWinners)
				{
					Winner = TPair<uint32, const uint8*>(0, nullptr);
				}
				while (!Input.AtEnd())
				{
					const uint8* FieldStart = Input.Ptr;
					uint32 Number = 0;
					uint8 Wire = 0;
					Input.Tag(Number, Wire);
					const FCodecField* Field = Table.FindByNumber(Number);
					if (Field && Field->Oneof >= 0 && Field->Use == EFieldUse::Normal && WireFits(*Field, Wire))
					{
						TPair<uint32, const uint8*>& Winner = State.OneofWinners[Field->Oneof];
						if (Winner.Key != Number)
						{
							Winner = TPair<uint32, const uint8*>(Number, FieldStart);
						}
					}
					Input.Skip(Number, Wire, 0);
				}
			}

			bool ReadField(const FCodecMessage& Table, const FCodecField& Field, uint8 Wire, void* Struct, FInput& Input, int32 Depth,
				FMessageRead& State, const uint8* FieldStart)
			{
				void* Member = bWrite ? static_cast<uint8*>(Struct) + Field.Offset : nullptr;
				const int32 FieldIndex = static_cast<int32>(&Field - Table.Fields.GetData());
				const uint64 Bit = FieldIndex < 64 ? (1ull << FieldIndex) : 0;
				const bool bFirst = (State.Seen & Bit) == 0;
				State.Seen |= Bit;

				bool bApply = bWrite;
				if constexpr (bWrite)
				{
					if (Field.Oneof >= 0)
					{
						const TPair<uint32, const uint8*>& Winner = State.OneofWinners[Field.Oneof];
						bApply = Winner.Key == Field.Number && FieldStart >= Winner.Value;
					}
				}

				switch (Field.Cardinality)
				{
				case EProtoFieldCardinality::Map:
					return MapEntry(Field, Member, Input, Depth);
				case EProtoFieldCardinality::Repeated:
					return RepeatedValue(Field, Wire, Member, Input, Depth);
				default:
					break;
				}

				if (Field.Kind == EProtoFieldKind::Message)
				{
					const uint8* Data = nullptr;
					int32 Size = 0;
					if (!Input.Delimited(Data, Size) || Depth + 1 > MaxBinaryDepth)
					{
						return false;
					}
					void* Target = nullptr;
					bool bClearTarget = false;
					if constexpr (bWrite)
					{
						if (bApply)
						{
							// The first occurrence in this message starts the member afresh; later ones merge into it.
							const bool bFresh = bFirst || (Field.Oneof >= 0 && FieldStart == State.OneofWinners[Field.Oneof].Value);
							if (Field.bIndirect)
							{
								Target = bFresh ? Field.BoxedOps->EmplaceDefault(Member) : const_cast<void*>(Field.BoxedOps->Get(Member));
							}
							else
							{
								Target = Member;
								bClearTarget = bFresh;
							}
						}
					}
					if (bWrite && !Target)
					{
						// A oneof member that a later one replaces: checked already, written never.
						return true;
					}
					if (!Message(*Field.Message, Target, FInput{Data, Data + Size}, Depth + 1, bClearTarget))
					{
						return false;
					}
				}
				else if (!SingleValue(Field, Wire, bApply ? Member : nullptr, Input))
				{
					return false;
				}
				if constexpr (bWrite)
				{
					if (bApply)
					{
						if (Field.Presence == EProtoFieldPresence::Optional || Field.Presence == EProtoFieldPresence::SubMessage)
						{
							MemberAt<bool>(Struct, Field.HasOffset) = true;
						}
						else if (Field.Presence == EProtoFieldPresence::Oneof)
						{
							MemberAt<int32>(Struct, Field.CaseOffset) = Field.CaseValue;
						}
					}
				}
				return true;
			}

			/** One non-message value of Field's type; Member null reads without storing. */
			bool SingleValue(const FCodecField& Field, uint8 Wire, void* Member, FInput& Input)
			{
				if (Wire == EWire::Len)
				{
					const uint8* Data = nullptr;
					int32 Size = 0;
					if (!Input.Delimited(Data, Size))
					{
						return false;
					}
					if (Field.Scalar == EScalar::String && !bWrite && !Text::IsValidUtf8(Data, Size))
					{
						return false;
					}
					if constexpr (bWrite)
					{
						if (Member)
						{
							if (Field.Kind == EProtoFieldKind::String)
							{
								Text::AssignValidUtf8(Data, Size, *static_cast<FString*>(Member));
							}
							else
							{
								TArray<uint8>& Bytes = *static_cast<TArray<uint8>*>(Member);
								Bytes.SetNumUninitialized(Size);
								if (Size > 0)
								{
									std::memcpy(Bytes.GetData(), Data, static_cast<size_t>(Size));
								}
							}
						}
					}
					return true;
				}
				uint64 Value = 0;
				const bool bRead = Wire == EWire::Varint ? Input.Varint(Value) : Input.Fixed(Wire == EWire::Fixed32 ? 4 : 8, Value);
				if (!bRead)
				{
					return false;
				}
				if constexpr (bWrite)
				{
					if (Member)
					{
						StoreValue(Field.Kind, Field.Scalar, Value, Member);
					}
				}
				return true;
			}

			bool RepeatedValue(const FCodecField& Field, uint8 Wire, void* Member, FInput& Input, int32 Depth)
			{
				const EWire::Type ElementWire = WireOf(Field.Scalar);
				if (ElementWire == EWire::Len)
				{
					if (Field.Kind == EProtoFieldKind::Message)
					{
						const uint8* Data = nullptr;
						int32 Size = 0;
						if (!Input.Delimited(Data, Size) || Depth + 1 > MaxBinaryDepth)
						{
							return false;
						}
						void* Element = nullptr;
						if constexpr (bWrite)
						{
							Element = Field.ArrayOps->AddDefaulted(Member);
						}
						return Message(*Field.Message, Element, FInput{Data, Data + Size}, Depth + 1, false);
					}
					void* Element = nullptr;
					if constexpr (bWrite)
					{
						Element = Field.ArrayOps->AddDefaulted(Member);
					}
					return SingleValue(Field, Wire, Element, Input);
				}
				if (Wire != EWire::Len)
				{
					void* Element = nullptr;
					if constexpr (bWrite)
					{
						Element = Field.ArrayOps->AddDefaulted(Member);
					}
					return SingleValue(Field, Wire, Element, Input);
				}
				// A packed block.
				const uint8* Data = nullptr;
				int32 Size = 0;
				if (!Input.Delimited(Data, Size))
				{
					return false;
				}
				FInput Block{Data, Data + Size};
				if (ElementWire != EWire::Varint && Size % (ElementWire == EWire::Fixed32 ? 4 : 8) != 0)
				{
					return false;
				}
				while (!Block.AtEnd())
				{
					void* Element = nullptr;
					if constexpr (bWrite)
					{
						Element = Field.ArrayOps->AddDefaulted(Member);
					}
					if (!SingleValue(Field, static_cast<uint8>(ElementWire), Element, Block))
					{
						return false;
					}
				}
				return true;
			}

			/** One map entry: its key (the last one given, "" when none) and its value (default when none). */
			bool MapEntry(const FCodecField& Field, void* Member, FInput& Input, int32 Depth)
			{
				const uint8* Data = nullptr;
				int32 Size = 0;
				const int32 Levels = Field.Scalar == EScalar::Message ? 2 : 1;
				if (!Input.Delimited(Data, Size) || Depth + Levels > MaxBinaryDepth)
				{
					return false;
				}
				const EWire::Type ValueWire = WireOf(Field.Scalar);
				const uint8* KeyData = nullptr;
				int32 KeySize = 0;
				uint64 ScalarValue = 0;
				const uint8* ValueData = nullptr;
				int32 ValueSize = 0;
				int32 ValueCount = 0;
				FInput Entry{Data, Data + Size};
				while (!Entry.AtEnd())
				{
					uint32 Number = 0;
					uint8 Wire = 0;
					if (!Entry.Tag(Number, Wire) || Wire == EWire::EndGroup)
					{
						return false;
					}
					if (Number == 1 && Wire == EWire::Len)
					{
						if (!Entry.Delimited(KeyData, KeySize) || (!bWrite && !Text::IsValidUtf8(KeyData, KeySize)))
						{
							return false;
						}
					}
					else if (Number == 2 && !Field.bMapValueUnknown && Wire == ValueWire)
					{
						if (Wire == EWire::Len)
						{
							if (!Entry.Delimited(ValueData, ValueSize))
							{
								return false;
							}
							if (!bWrite)
							{
								if (Field.Scalar == EScalar::String && !Text::IsValidUtf8(ValueData, ValueSize))
								{
									return false;
								}
								if (Field.Scalar == EScalar::Message
									&& !Message(*Field.Message, nullptr, FInput{ValueData, ValueData + ValueSize}, Depth + 2, false))
								{
									return false;
								}
							}
							++ValueCount;
						}
						else if (!(Wire == EWire::Varint ? Entry.Varint(ScalarValue) : Entry.Fixed(Wire == EWire::Fixed32 ? 4 : 8, ScalarValue)))
						{
							return false;
						}
					}
					else if (!Entry.Skip(Number, Wire, Depth + 1))
					{
						return false;
					}
				}
				if constexpr (bWrite)
				{
					if (Field.bMapValueUnknown)
					{
						return true;
					}
					FString Key;
					Text::AssignValidUtf8(KeyData, KeySize, Key);
					if (Field.Scalar == EScalar::Message)
					{
						void* Value = Field.MapOps->EmplaceDefaultAt(Member, &Key);
						if (ValueCount > 0 && Value)
						{
							// Every occurrence of the value merges into the one entry.
							FInput Again{Data, Data + Size};
							while (!Again.AtEnd())
							{
								uint32 Number = 0;
								uint8 Wire = 0;
								Again.Tag(Number, Wire);
								if (Number == 2 && Wire == EWire::Len)
								{
									const uint8* Part = nullptr;
									int32 PartSize = 0;
									Again.Delimited(Part, PartSize);
									Message(*Field.Message, Value, FInput{Part, Part + PartSize}, Depth + 2, false);
								}
								else
								{
									Again.Skip(Number, Wire, Depth + 1);
								}
							}
						}
						return true;
					}
					if (Field.Kind == EProtoFieldKind::String || Field.Kind == EProtoFieldKind::Bytes)
					{
						if (Field.Kind == EProtoFieldKind::String)
						{
							FString Value;
							Text::AssignValidUtf8(ValueData, ValueSize, Value);
							Field.MapOps->Add(Member, &Key, &Value);
						}
						else
						{
							TArray<uint8> Value(ValueData, ValueSize);
							Field.MapOps->Add(Member, &Key, &Value);
						}
						return true;
					}
					alignas(8) uint8 Value[8] = {};
					StoreValue(Field.Kind, Field.Scalar, ScalarValue, Value);
					Field.MapOps->Add(Member, &Key, Value);
				}
				return true;
			}
		};
	}

	bool EncodeBinary(const FCodecMessage& Table, const void* Struct, TArray<uint8>& Out)
	{
		std::vector<uint32>& Sizes = SizeList();
		Sizes.clear();
		FSizer Sizer(Sizes);
		const uint64 Total = Sizer.Message(Table, Struct, 0);
		if (Sizer.bFailed || Total > static_cast<uint64>(MAX_int32 - Out.Num()))
		{
			return false;
		}
		const int32 Start = Out.Num();
		Out.SetNumUninitialized(Start + static_cast<int32>(Total));
		FBinaryWriter Writer(Out.GetData() + Start, Sizes);
		Writer.Message(Table, Struct);
		check(Writer.Out == Out.GetData() + Out.Num());
		return true;
	}

	bool DecodeBinary(const FCodecMessage& Table, void* Struct, const uint8* Data, int32 Size)
	{
		if (Size < 0 || (Size > 0 && !Data))
		{
			return false;
		}
		const FInput Input{Data, Data + Size};
		if (!TBinaryReader<false>().Message(Table, nullptr, Input, 0, false))
		{
			return false;
		}
		return TBinaryReader<true>().Message(Table, Struct, Input, 0, true);
	}
}
