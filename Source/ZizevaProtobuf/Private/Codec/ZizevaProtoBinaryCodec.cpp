// Protobuf binary straight between generated structs and bytes. Encoding writes once, from the last field to
// the first into a per-thread buffer, so that each message's and string's length is known when its prefix
// goes before it; the caller's buffer then grows once by the exact size and takes a copy. Decoding checks the whole input first (structure, wire types,
// UTF-8, depth) and then writes into the struct, so that it cannot fail half-way.
#include "Codec/ZizevaProtoCodec.h"
#include "Codec/ZizevaProtoCodecText.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace ZizevaProtoCodec
{
	namespace
	{
		FORCEINLINE int32 VarintSize(uint64 Value)
		{
#if defined(__GNUC__) || defined(__clang__)
			// 1 + floor(log2(Value) / 7), with 0 taking one byte.
			const int32 Log2 = 63 - __builtin_clzll(Value | 1);
			return (Log2 * 9 + 73) >> 6;
#else
			int32 Size = 1;
			while (Value >= 0x80)
			{
				Value >>= 7;
				++Size;
			}
			return Size;
#endif
		}

		/** Whether a field's presence lets it be written: its has-flag, or its oneof's case. */
		FORCEINLINE bool PassesPresence(const FCodecField& Field, const void* Struct)
		{
			if (Field.Presence == EProtoFieldPresence::Optional)
			{
				return MemberAt<bool>(Struct, Field.HasOffset);
			}
			if (Field.Presence == EProtoFieldPresence::Oneof)
			{
				return MemberAt<int32>(Struct, Field.CaseOffset) == Field.CaseValue;
			}
			return true;
		}

		/** Whether a written sub-message goes on the wire: an empty one only when its presence says it was set. */
		FORCEINLINE bool SendsMessage(const FCodecField& Field, const void* Struct, size_t Body)
		{
			return Body > 0 || Field.bIndirect || Field.Presence == EProtoFieldPresence::Optional || Field.Presence == EProtoFieldPresence::Oneof
				|| (Field.Presence == EProtoFieldPresence::SubMessage && MemberAt<bool>(Struct, Field.HasOffset));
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

		// ----------------------------------------------------------------------------------------------------
		// Writing, from the last byte to the first

		/**
		 * The per-thread buffer the encoding is written into from its end towards its start, so that every
		 * length is known when its prefix is written. A large one is given back after the encoding.
		 */
		struct FBackBuffer
		{
			uint8* Data = nullptr;
			size_t Capacity = 0;

			~FBackBuffer()
			{
				std::free(Data);
			}

			void Release()
			{
				if (Capacity > (size_t(4) << 20))
				{
					std::free(Data);
					Data = nullptr;
					Capacity = 0;
				}
			}
		};

		FBackBuffer& BackBuffer()
		{
			thread_local FBackBuffer Buffer;
			return Buffer;
		}

		/** A map entry met while writing a map: the entries are written last to first. */
		struct FMapEntryRef
		{
			const void* Key;
			const void* Value;
		};

		/** The entries of the maps being written, nested ones after those of their parents. */
		std::vector<FMapEntryRef>& MapEntryStack()
		{
			thread_local std::vector<FMapEntryRef> Stack;
			return Stack;
		}

		// ----------------------------------------------------------------------------------------------------
		// Reading ahead

		/** Asks for the first lines of a string's text, where the writer will read it. */
		FORCEINLINE void PrefetchText(const FString& Text)
		{
#if defined(__GNUC__) || defined(__clang__)
			const TArray<TCHAR>& Chars = Text.GetCharArray();
			if (Chars.Num() > 0)
			{
				const char* Start = reinterpret_cast<const char*>(Chars.GetData());
				__builtin_prefetch(Start);
				if (Chars.Num() > 32)
				{
					__builtin_prefetch(Start + 64);
				}
			}
#endif
		}

		void PrefetchMessage(const FCodecMessage& Table, const void* Struct, int32 Levels);

		/** A map whose entries are read ahead, with the levels left below its values. */
		struct FPrefetchMap
		{
			const FCodecField* Field;
			int32 Levels;
		};

		void PrefetchEntry(const void* Key, const void* Value, void* Context)
		{
			const FPrefetchMap& Map = *static_cast<const FPrefetchMap*>(Context);
			PrefetchText(*static_cast<const FString*>(Key));
			if (Map.Field->Scalar == EScalar::String)
			{
				PrefetchText(*static_cast<const FString*>(Value));
			}
			else if (Map.Field->Kind == EProtoFieldKind::Message && Map.Field->Message && Map.Levels > 0)
			{
				PrefetchMessage(*Map.Field->Message, Value, Map.Levels - 1);
			}
		}

		/**
		 * Asks the memory system for the text of the strings a message holds: its own, and those of its
		 * messages, arrays and maps down to Levels below it. A large message's strings were allocated one by
		 * one, far apart; reading them ahead of the writer lets their loads overlap instead of each stalling
		 * the writer in turn. Only reads what the writer would read (present members), and writes nothing.
		 */
		void PrefetchMessage(const FCodecMessage& Table, const void* Struct, int32 Levels)
		{
			for (const FCodecField& Field : Table.Fields)
			{
				if (Field.Use != EFieldUse::Normal || !PassesPresence(Field, Struct))
				{
					continue;
				}
				const void* Member = static_cast<const uint8*>(Struct) + Field.Offset;
				if (Field.Cardinality == EProtoFieldCardinality::Map)
				{
					if (Levels > 0 && !Field.bMapValueTypeMissing && !Field.bMapValueUnknown && Field.KeyKind == EProtoFieldKind::String)
					{
						FPrefetchMap Map{&Field, Levels - 1};
						Field.MapOps->ForEach(Member, &Map, &PrefetchEntry);
					}
					continue;
				}
				if (Field.Cardinality == EProtoFieldCardinality::Repeated)
				{
					if (Levels <= 0 || (Field.Kind != EProtoFieldKind::String && Field.Kind != EProtoFieldKind::Message))
					{
						continue;
					}
					const int32 Count = FMath::Min(Field.ArrayOps->Num(Member), 8);
					for (int32 Index = 0; Index < Count; ++Index)
					{
						const void* Element = Field.ArrayOps->At(Member, Index);
						if (Field.Kind == EProtoFieldKind::String)
						{
							PrefetchText(*static_cast<const FString*>(Element));
						}
						else
						{
							PrefetchMessage(*Field.Message, Element, Levels - 1);
						}
					}
					continue;
				}
				if (Field.Kind == EProtoFieldKind::String)
				{
					PrefetchText(*static_cast<const FString*>(Member));
				}
				else if (Field.Kind == EProtoFieldKind::Message && Levels > 0)
				{
					const void* Object = Field.bIndirect ? Field.BoxedOps->Get(Member) : Member;
					if (Object)
					{
						PrefetchMessage(*Field.Message, Object, Levels - 1);
					}
				}
			}
		}

		/** How far below an array's next element its strings are read ahead. */
		constexpr int32 PrefetchLevels = 3;
		/**
		 * The smallest array of messages (its elements alone) whose elements are read ahead. Its strings and
		 * maps take several times as much again, which no longer fits a core's cache.
		 */
		constexpr size_t PrefetchMinArrayBytes = size_t(128) << 10;

		class FBackWriter
		{
		public:
			explicit FBackWriter(FBackBuffer& InBuffer)
				: Buffer(InBuffer)
				, Ptr(InBuffer.Data + InBuffer.Capacity)
			{
			}

			bool bFailed = false;

			/** The bytes written so far. */
			FORCEINLINE size_t Written() const
			{
				return static_cast<size_t>(Buffer.Data + Buffer.Capacity - Ptr);
			}

			FORCEINLINE const uint8* Begin() const
			{
				return Ptr;
			}

			/** Writes the fields of a message, last field first. */
			void Message(const FCodecMessage& Table, const void* Struct, int32 Depth)
			{
				if (Depth > MaxWriteDepth)
				{
					bFailed = true;
					return;
				}
				// By index: stepping a pointer below the first field (or from the null data of a message
				// without fields) is undefined.
				const FCodecField* const Fields = Table.Fields.GetData();
				for (int32 Index = Table.Fields.Num() - 1; Index >= 0; --Index)
				{
					const FCodecField* const Field = Fields + Index;
					if (Field->Fast == EFast::Generic)
					{
						GenericField(*Field, Struct, Depth);
					}
					else if (PassesPresence(*Field, Struct))
					{
						FastField(*Field, Struct, Depth);
					}
					if (bFailed)
					{
						return;
					}
				}
			}

		private:
			FBackBuffer& Buffer;
			uint8* Ptr;

			/** Room for More bytes before those written. */
			FORCEINLINE void Room(size_t More)
			{
				if (static_cast<size_t>(Ptr - Buffer.Data) < More)
				{
					Grow(More);
				}
			}

			FORCENOINLINE void Grow(size_t More)
			{
				const size_t Used = Written();
				const size_t NewCapacity = FMath::Max<size_t>(FMath::Max<size_t>(Buffer.Capacity * 2, Used + More + 64), 4096);
				uint8* NewData = static_cast<uint8*>(std::malloc(NewCapacity));
				checkf(NewData, TEXT("Out of memory encoding %llu bytes"), static_cast<unsigned long long>(NewCapacity));
				if (Used > 0)
				{
					std::memcpy(NewData + NewCapacity - Used, Ptr, Used);
				}
				std::free(Buffer.Data);
				Buffer.Data = NewData;
				Buffer.Capacity = NewCapacity;
				Ptr = NewData + NewCapacity - Used;
			}

			FORCEINLINE void Varint(uint64 Value)
			{
				Room(10);
				const int32 Size = VarintSize(Value);
				Ptr -= Size;
				uint8* Out = Ptr;
				while (Value >= 0x80)
				{
					*Out++ = static_cast<uint8>(Value | 0x80);
					Value >>= 7;
				}
				*Out = static_cast<uint8>(Value);
			}

			FORCEINLINE void Tag(const FCodecField& Field)
			{
				Room(5);
				Ptr -= Field.TagSize;
				for (int32 Index = 0; Index < Field.TagSize; ++Index)
				{
					Ptr[Index] = Field.Tag[Index];
				}
			}

			FORCEINLINE void Byte(uint8 Value)
			{
				Room(1);
				*--Ptr = Value;
			}

			FORCEINLINE void Fixed(const void* Bits, int32 Width)
			{
				Room(8);
				Ptr -= Width;
				std::memcpy(Ptr, Bits, static_cast<size_t>(Width));
			}

			FORCEINLINE void Bytes(const uint8* Data, int32 Count)
			{
				Room(static_cast<size_t>(Count) + 10);
				Ptr -= Count;
				if (Count > 0)
				{
					std::memcpy(Ptr, Data, static_cast<size_t>(Count));
				}
				Varint(static_cast<uint64>(Count));
			}

			/** A string's UTF-8 and its length. */
			void String(const FString& Text)
			{
				const int32 Count = Text.Len();
				const TCHAR* Chars = *Text;
				// Three bytes at most for each unit, and the length.
				Room(static_cast<size_t>(Count) * 3 + 10);
				// Most text is ASCII: one byte for each unit, converted where it goes while it lasts.
				uint8* Start = Ptr - Count;
				const int32 Ascii = Text::NarrowAsciiPrefix(Chars, Count, Start);
				uint64 Length = static_cast<uint64>(Count);
				if (Ascii < Count)
				{
					Length = static_cast<uint64>(Text::Utf8LengthFrom(Chars, Count, Ascii));
					if (Length > static_cast<uint64>(MAX_int32))
					{
						bFailed = true;
						return;
					}
					Start = Ptr - Length;
					Text::WriteUtf8(Chars, Count, Start);
				}
				Ptr = Start;
				Varint(Length);
			}

			/** A value of a non-message scalar, as Scalar puts it on the wire. */
			FORCEINLINE void Value(EScalar Scalar, uint64 Wire)
			{
				switch (WireOf(Scalar))
				{
				case EWire::Fixed32:
				{
					const uint32 Bits = static_cast<uint32>(Wire);
					Fixed(&Bits, 4);
					break;
				}
				case EWire::Fixed64:
					Fixed(&Wire, 8);
					break;
				default:
					Varint(Wire);
					break;
				}
			}

			/** A sub-message with its length; false (nothing kept) when it is empty and Keep says so. */
			FORCEINLINE size_t SubMessage(const FCodecMessage& Table, const void* Object, int32 Depth)
			{
				const size_t Before = Written();
				Message(Table, Object, Depth + 1);
				const size_t Body = Written() - Before;
				if (Body > static_cast<size_t>(MAX_int32))
				{
					bFailed = true;
				}
				return Body;
			}

			/** A length-delimited value of Scalar (string, bytes or message) with its length, without its tag. */
			void Delimited(EScalar Scalar, const FCodecMessage* Table, const void* Value, int32 Depth)
			{
				if (Scalar == EScalar::String)
				{
					String(*static_cast<const FString*>(Value));
				}
				else if (Scalar == EScalar::Bytes)
				{
					const TArray<uint8>& Data = *static_cast<const TArray<uint8>*>(Value);
					Bytes(Data.GetData(), Data.Num());
				}
				else
				{
					Varint(SubMessage(*Table, Value, Depth));
				}
			}

			/** A field with a short way (EFast) whose presence lets it be written. */
			FORCEINLINE void FastField(const FCodecField& Field, const void* Struct, int32 Depth)
			{
				const void* Member = static_cast<const uint8*>(Struct) + Field.Offset;
				const bool bAlways = Field.bSchemaPresence;
				switch (Field.Fast)
				{
				case EFast::VarInt32:
				{
					const int32 Number = *static_cast<const int32*>(Member);
					if (Number != 0 || bAlways)
					{
						Varint(static_cast<uint64>(static_cast<int64>(Number)));
						Tag(Field);
					}
					break;
				}
				case EFast::ZigZag32:
				{
					const int32 Number = *static_cast<const int32*>(Member);
					if (Number != 0 || bAlways)
					{
						Varint(ZigZag32(Number));
						Tag(Field);
					}
					break;
				}
				case EFast::Fixed32:
				{
					uint32 Bits;
					std::memcpy(&Bits, Member, 4);
					if (Bits != 0 || bAlways)
					{
						Fixed(&Bits, 4);
						Tag(Field);
					}
					break;
				}
				case EFast::VarUInt32:
				{
					const uint32 Number = static_cast<uint32>(*static_cast<const int64*>(Member));
					if (Number != 0 || bAlways)
					{
						Varint(Number);
						Tag(Field);
					}
					break;
				}
				case EFast::Fixed32Low:
				{
					const uint32 Number = static_cast<uint32>(*static_cast<const int64*>(Member));
					if (Number != 0 || bAlways)
					{
						Fixed(&Number, 4);
						Tag(Field);
					}
					break;
				}
				case EFast::VarInt64:
				{
					uint64 Number;
					std::memcpy(&Number, Member, 8);
					if (Number != 0 || bAlways)
					{
						Varint(Number);
						Tag(Field);
					}
					break;
				}
				case EFast::ZigZag64:
				{
					int64 Number;
					std::memcpy(&Number, Member, 8);
					if (Number != 0 || bAlways)
					{
						Varint(ZigZag64(Number));
						Tag(Field);
					}
					break;
				}
				case EFast::Fixed64:
				{
					uint64 Bits;
					std::memcpy(&Bits, Member, 8);
					if (Bits != 0 || bAlways)
					{
						Fixed(&Bits, 8);
						Tag(Field);
					}
					break;
				}
				case EFast::Bool:
					if (*static_cast<const bool*>(Member) || bAlways)
					{
						Byte(*static_cast<const bool*>(Member) ? 1 : 0);
						Tag(Field);
					}
					break;
				case EFast::String:
				{
					const FString& Text = *static_cast<const FString*>(Member);
					if (Text.Len() > 0 || bAlways)
					{
						String(Text);
						Tag(Field);
					}
					break;
				}
				case EFast::Bytes:
				{
					const TArray<uint8>& Data = *static_cast<const TArray<uint8>*>(Member);
					if (Data.Num() > 0 || bAlways)
					{
						Bytes(Data.GetData(), Data.Num());
						Tag(Field);
					}
					break;
				}
				case EFast::Message:
				{
					const size_t Body = SubMessage(*Field.Message, Member, Depth);
					if (SendsMessage(Field, Struct, Body))
					{
						Varint(Body);
						Tag(Field);
					}
					break;
				}
				case EFast::RepeatedMessage:
				{
					const int32 Count = Field.ArrayOps->Num(Member);
					if (Count > 0)
					{
						const uint32 Stride = Field.ArrayOps->ElementSize;
						const uint8* Element = static_cast<const uint8*>(Field.ArrayOps->At(Member, 0)) + static_cast<size_t>(Stride) * (Count - 1);
						// A small array's strings are most likely still in the cache from building it.
						const bool bReadAhead = static_cast<size_t>(Stride) * Count >= PrefetchMinArrayBytes;
						for (int32 Index = Count - 1; Index >= 0 && !bFailed; --Index, Element -= Stride)
						{
							if (bReadAhead && Index > 0)
							{
								// The next element's strings load while this one is written.
								PrefetchMessage(*Field.Message, Element - Stride, PrefetchLevels);
							}
							Varint(SubMessage(*Field.Message, Element, Depth));
							Tag(Field);
						}
					}
					break;
				}
				case EFast::RepeatedString:
				{
					const int32 Count = Field.ArrayOps->Num(Member);
					if (Count > 0)
					{
						const uint32 Stride = Field.ArrayOps->ElementSize;
						const uint8* Element = static_cast<const uint8*>(Field.ArrayOps->At(Member, 0)) + static_cast<size_t>(Stride) * (Count - 1);
						for (int32 Index = Count - 1; Index >= 0 && !bFailed; --Index, Element -= Stride)
						{
							String(*reinterpret_cast<const FString*>(Element));
							Tag(Field);
						}
					}
					break;
				}
				default:
					break;
				}
			}

			static void CollectEntry(const void* Key, const void* Value, void* Context)
			{
				static_cast<std::vector<FMapEntryRef>*>(Context)->push_back(FMapEntryRef{Key, Value});
			}

			/** Any field, the general way: maps, boxed messages, repeated numbers, fields that do not fit the schema. */
			void GenericField(const FCodecField& Field, const void* Struct, int32 Depth)
			{
				if (Field.Use == EFieldUse::Skip || !PassesPresence(Field, Struct))
				{
					return;
				}
				const void* Member = static_cast<const uint8*>(Struct) + Field.Offset;
				switch (Field.Cardinality)
				{
				case EProtoFieldCardinality::Map:
				{
					if (Field.MapOps->Num(Member) <= 0)
					{
						return;
					}
					if (Field.Use != EFieldUse::Normal || Field.bMapValueTypeMissing)
					{
						bFailed = true;
						return;
					}
					// The map's entries in its iteration order, written last to first.
					std::vector<FMapEntryRef>& Stack = MapEntryStack();
					const size_t First = Stack.size();
					Field.MapOps->ForEach(Member, &Stack, &FBackWriter::CollectEntry);
					for (size_t Index = Stack.size(); Index-- > First && !bFailed;)
					{
						const FMapEntryRef Entry = MapEntryStack()[Index];
						const size_t Before = Written();
						if (Field.bMapValueUnknown)
						{
							// Value: field 2, varint 0.
							Byte(0);
							Byte(0x10);
						}
						else
						{
							const EWire::Type Wire = WireOf(Field.Scalar);
							if (Wire == EWire::Len)
							{
								Delimited(Field.Scalar, Field.Message, Entry.Value, Depth);
							}
							else
							{
								Value(Field.Scalar, WireValue(Field.Scalar, ReadIntegral(Field.Kind, Entry.Value)));
							}
							Byte(static_cast<uint8>((2 << 3) | Wire));
						}
						String(*static_cast<const FString*>(Entry.Key));
						Byte(0x0A);
						Varint(Written() - Before);
						Tag(Field);
					}
					MapEntryStack().resize(First);
					return;
				}
				case EProtoFieldCardinality::Repeated:
				{
					const int32 Count = Field.ArrayOps->Num(Member);
					if (Count < 1)
					{
						return;
					}
					if (Field.Use != EFieldUse::Normal)
					{
						bFailed = true;
						return;
					}
					const EWire::Type Wire = WireOf(Field.Scalar);
					if (Wire == EWire::Len)
					{
						for (int32 Index = Count - 1; Index >= 0 && !bFailed; --Index)
						{
							Delimited(Field.Scalar, Field.Message, Field.ArrayOps->At(Member, Index), Depth);
							Tag(Field);
						}
						return;
					}
					if (!Field.bPacked)
					{
						for (int32 Index = Count - 1; Index >= 0; --Index)
						{
							Value(Field.Scalar, WireValue(Field.Scalar, ReadIntegral(Field.Kind, Field.ArrayOps->At(Member, Index))));
							Tag(Field);
						}
						return;
					}
					const size_t Before = Written();
					for (int32 Index = Count - 1; Index >= 0; --Index)
					{
						Value(Field.Scalar, WireValue(Field.Scalar, ReadIntegral(Field.Kind, Field.ArrayOps->At(Member, Index))));
					}
					Varint(Written() - Before);
					Tag(Field);
					return;
				}
				default:
					break;
				}

				if (Field.Use != EFieldUse::Normal)
				{
					bFailed = true;
					return;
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
					const size_t Body = SubMessage(*Field.Message, Object, Depth);
					if (SendsMessage(Field, Struct, Body))
					{
						Varint(Body);
						Tag(Field);
					}
					return;
				}
				if (Field.Kind == EProtoFieldKind::String)
				{
					const FString& Text = *static_cast<const FString*>(Member);
					if (Text.Len() > 0 || Field.bSchemaPresence)
					{
						String(Text);
						Tag(Field);
					}
					return;
				}
				if (Field.Kind == EProtoFieldKind::Bytes)
				{
					const TArray<uint8>& Data = *static_cast<const TArray<uint8>*>(Member);
					if (Data.Num() > 0 || Field.bSchemaPresence)
					{
						Bytes(Data.GetData(), Data.Num());
						Tag(Field);
					}
					return;
				}
				const int64 Number = ReadIntegral(Field.Kind, Member);
				if (Number != 0 || Field.bSchemaPresence)
				{
					Value(Field.Scalar, WireValue(Field.Scalar, Number));
					Tag(Field);
				}
			}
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
			/**
			 * Per oneof: the number of the member that wins, and the input position from which its occurrences
			 * count; the one there starts the member afresh. A null position continues the member the struct held.
			 */
			TArray<TPair<uint32, const uint8*>, TInlineAllocator<2>> OneofWinners;
		};

		template <bool bWrite>
		class TBinaryReader
		{
		public:
			/**
			 * Reads one message from Input into Struct (when writing). bFresh starts the struct afresh: its arrays,
			 * maps and plain fields are reset first, and each of its messages starts afresh where it first occurs.
			 * Otherwise the input merges into what the struct holds, as a later occurrence of the same message does:
			 * arrays and maps grow, scalars are replaced, messages merge, and a oneof keeps its member unless the
			 * input switches it.
			 */
			bool Message(const FCodecMessage& Table, void* Struct, FInput Input, int32 Depth, bool bFresh)
			{
				if constexpr (bWrite)
				{
					if (Table.bBrokenForReading)
					{
						Table.CheckReadable();
					}
					if (bFresh)
					{
						ResetForDecoding(Table, Struct);
					}
				}
				FMessageRead State;
				if constexpr (bWrite)
				{
					if (Table.NumOneofs > 0)
					{
						FindOneofWinners(Table, Struct, bFresh, Input, State);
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
					if (Field && Field->FastReadWire == Wire)
					{
						if (!FastValue(*Field, Struct, Input))
						{
							return false;
						}
						continue;
					}
					if (!Field || Field->Use != EFieldUse::Normal || !WireFits(*Field, Wire))
					{
						if (!Input.Skip(Number, Wire, Depth))
						{
							return false;
						}
						continue;
					}
					if (!ReadField(Table, *Field, Wire, Struct, Input, Depth, bFresh, State, FieldStart))
					{
						return false;
					}
				}
				return true;
			}

		private:
			/** A string read from the input: checked on the first pass, stored on the second. */
			FORCEINLINE static bool StringValue(FInput& Input, FString* Target)
			{
				const uint8* Data = nullptr;
				int32 Size = 0;
				if (!Input.Delimited(Data, Size))
				{
					return false;
				}
				if constexpr (bWrite)
				{
					Text::AssignValidUtf8(Data, Size, *Target);
					return true;
				}
				else
				{
					return Text::IsValidUtf8(Data, Size);
				}
			}

			/** Before an array of Field grows past its first allocation: room for the occurrences left in Rest. */
			static void ReserveForRest(const FCodecField& Field, void* Member, int32 Have, FInput Rest)
			{
				int32 More = 0;
				while (!Rest.AtEnd())
				{
					uint32 Number = 0;
					uint8 Wire = 0;
					Rest.Tag(Number, Wire);
					More += Number == Field.Number ? 1 : 0;
					Rest.Skip(Number, Wire, 0);
				}
				if (More > 0)
				{
					Field.ArrayOps->Reserve(Member, Have + More);
				}
			}

			/** The element Field's array gets next; its allocation is sized for the rest of the message's input once it passes 16. */
			FORCEINLINE static void* AddElement(const FCodecField& Field, void* Member, const FInput& Rest)
			{
				if (Field.ArrayOps->Num(Member) == 16)
				{
					ReserveForRest(Field, Member, 16, Rest);
				}
				return Field.ArrayOps->AddDefaulted(Member);
			}

			/** One value of a field with a short way (EFast), outside oneofs, arriving with the wire type it expects. */
			static bool FastValue(const FCodecField& Field, void* Struct, FInput& Input)
			{
				void* Member = bWrite ? static_cast<uint8*>(Struct) + Field.Offset : nullptr;
				uint64 Value = 0;
				switch (Field.Fast)
				{
				case EFast::String:
					if (!StringValue(Input, static_cast<FString*>(Member)))
					{
						return false;
					}
					break;
				case EFast::RepeatedString:
				{
					FString* Element = nullptr;
					if constexpr (bWrite)
					{
						Element = static_cast<FString*>(Field.ArrayOps->AddDefaulted(Member));
					}
					// The array's own has-flag does not exist: nothing more to set.
					return StringValue(Input, Element);
				}
				case EFast::Bytes:
				{
					const uint8* Data = nullptr;
					int32 Size = 0;
					if (!Input.Delimited(Data, Size))
					{
						return false;
					}
					if constexpr (bWrite)
					{
						TArray<uint8>& Bytes = *static_cast<TArray<uint8>*>(Member);
						Bytes.SetNumUninitialized(Size);
						if (Size > 0)
						{
							std::memcpy(Bytes.GetData(), Data, static_cast<size_t>(Size));
						}
					}
					break;
				}
				case EFast::Fixed32:
				case EFast::Fixed32Low:
				case EFast::Fixed64:
				{
					const int32 Width = Field.Fast == EFast::Fixed64 ? 8 : 4;
					if (!Input.Fixed(Width, Value))
					{
						return false;
					}
					if constexpr (bWrite)
					{
						if (Field.Fast == EFast::Fixed32Low)
						{
							*static_cast<int64*>(Member) = static_cast<int64>(static_cast<uint32>(Value));
						}
						else
						{
							std::memcpy(Member, &Value, static_cast<size_t>(Width));
						}
					}
					break;
				}
				default:
					if (!Input.Varint(Value))
					{
						return false;
					}
					if constexpr (bWrite)
					{
						switch (Field.Fast)
						{
						case EFast::VarInt32: *static_cast<int32*>(Member) = static_cast<int32>(Value); break;
						case EFast::ZigZag32: *static_cast<int32*>(Member) = ReadZigZag32(Value); break;
						case EFast::VarUInt32: *static_cast<int64*>(Member) = static_cast<int64>(static_cast<uint32>(Value)); break;
						case EFast::ZigZag64: *static_cast<int64*>(Member) = ReadZigZag64(Value); break;
						case EFast::Bool: *static_cast<bool*>(Member) = Value != 0; break;
						default: std::memcpy(Member, &Value, 8); break;
						}
					}
					break;
				}
				if constexpr (bWrite)
				{
					if (Field.Presence == EProtoFieldPresence::Optional)
					{
						MemberAt<bool>(Struct, Field.HasOffset) = true;
					}
				}
				return true;
			}

			/**
			 * For each oneof, the member of its last occurrence and where the run of that member begins. Merging,
			 * the run may begin before the input with the member the struct holds.
			 */
			static void FindOneofWinners(const FCodecMessage& Table, const void* Struct, bool bFresh, FInput Input, FMessageRead& State)
			{
				State.OneofWinners.SetNum(Table.NumOneofs);
				for (TPair<uint32, const uint8*>& Winner : State.OneofWinners)
				{
					Winner = TPair<uint32, const uint8*>(0, nullptr);
				}
				if (!bFresh)
				{
					for (const FCodecField& Field : Table.Fields)
					{
						if (Field.Oneof >= 0 && Field.Use == EFieldUse::Normal && MemberAt<int32>(Struct, Field.CaseOffset) == Field.CaseValue)
						{
							State.OneofWinners[Field.Oneof].Key = Field.Number;
						}
					}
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
				bool bFreshStruct, FMessageRead& State, const uint8* FieldStart)
			{
				void* Member = bWrite ? static_cast<uint8*>(Struct) + Field.Offset : nullptr;
				const int32 FieldIndex = static_cast<int32>(&Field - Table.Fields.GetData());
				const uint64 Bit = FieldIndex < 64 ? (1ull << FieldIndex) : 0;
				const bool bFirst = (State.Seen & Bit) == 0;
				State.Seen |= Bit;

				bool bApply = bWrite;
				// The member starts afresh here (a message is emptied first) rather than merging what it holds.
				bool bFresh = bFreshStruct && bFirst;
				if constexpr (bWrite)
				{
					if (Field.Oneof >= 0)
					{
						const TPair<uint32, const uint8*>& Winner = State.OneofWinners[Field.Oneof];
						bApply = Winner.Key == Field.Number && FieldStart >= Winner.Value;
						bFresh = bApply && FieldStart == Winner.Value;
						if (bFresh)
						{
							// Whatever member the oneof held, this value replaces it.
							ClearOneof(Table, Struct, Field);
						}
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
					bool bFreshTarget = false;
					if constexpr (bWrite)
					{
						if (bApply)
						{
							if (Field.bIndirect)
							{
								Target = bFresh ? nullptr : const_cast<void*>(Field.BoxedOps->Get(Member));
								Target = Target ? Target : Field.BoxedOps->EmplaceDefault(Member);
							}
							else
							{
								Target = Member;
								bFreshTarget = bFresh;
							}
						}
					}
					if (bWrite && !Target)
					{
						// A oneof member that a later one replaces: checked already, written never.
						return true;
					}
					if (!Message(*Field.Message, Target, FInput{Data, Data + Size}, Depth + 1, bFreshTarget))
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
							Element = AddElement(Field, Member, Input);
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
						void* Value = Field.MapOps->EmplaceDefaultAtMoved(Member, &Key);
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
							Field.MapOps->AddMoved(Member, &Key, &Value);
						}
						else
						{
							TArray<uint8> Value(ValueData, ValueSize);
							Field.MapOps->AddMoved(Member, &Key, &Value);
						}
						return true;
					}
					alignas(8) uint8 Value[8] = {};
					StoreValue(Field.Kind, Field.Scalar, ScalarValue, Value);
					Field.MapOps->AddMoved(Member, &Key, Value);
				}
				return true;
			}
		};
	}

	bool EncodeBinary(const FCodecMessage& Table, const void* Struct, TArray<uint8>& Out)
	{
		FBackBuffer& Buffer = BackBuffer();
		FBackWriter Writer(Buffer);
		Writer.Message(Table, Struct, 0);
		const size_t Total = Writer.Written();
		const bool bOk = !Writer.bFailed && Total <= static_cast<size_t>(MAX_int32 - Out.Num());
		if (bOk)
		{
			const int32 Start = Out.Num();
			Out.SetNumUninitialized(Start + static_cast<int32>(Total));
			if (Total > 0)
			{
				std::memcpy(Out.GetData() + Start, Writer.Begin(), Total);
			}
		}
		MapEntryStack().clear();
		Buffer.Release();
		return bOk;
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
