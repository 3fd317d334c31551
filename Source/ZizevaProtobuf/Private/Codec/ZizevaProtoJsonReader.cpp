// The protobuf JSON mapping read straight into generated structs. The input is held to strict JSON (RFC 8259:
// no comments, single quotes, bare keys or trailing commas; valid UTF-8; at most 64 nested objects and
// arrays) and to the schema: members by JSON name or declared name, no unknown member or enum name, no
// member given twice (by either name), one member of a oneof, no repeated map key, numbers in range, a bool
// as true or false only, the well-known types in their own forms only. A number may be quoted, in any form
// it may take unquoted (1e5 as "1e5"), and is the same value either way. JSON null leaves a field unset (a
// Value field takes it as its null), as if the member were not there. The whole text is checked in a first
// pass; the second pass writes.
#include "Codec/ZizevaProtoCodec.h"
#include "Codec/ZizevaProtoCodecText.h"

#include <cstring>
#include <unordered_set>
#include <vector>

namespace ZizevaProtoCodec
{
	namespace
	{
		using Text::FIntegerRange;

		FIntegerRange RangeOf(EScalar Scalar)
		{
			switch (Scalar)
			{
			case EScalar::Int64:
			case EScalar::SInt64:
			case EScalar::SFixed64:
				return {true, true};
			case EScalar::UInt64:
			case EScalar::Fixed64:
				return {false, true};
			case EScalar::UInt32:
			case EScalar::Fixed32:
				return {false, false};
			default:
				return {true, false};
			}
		}

		bool IsLeapYear(int64 Year)
		{
			return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
		}

		/** Days from 1970-01-01 to a civil date (proleptic Gregorian). */
		int64 DaysFromCivil(int64 Year, int32 Month, int32 Day)
		{
			Year -= Month <= 2 ? 1 : 0;
			const int64 Era = (Year >= 0 ? Year : Year - 399) / 400;
			const int64 YearOfEra = Year - Era * 400;
			const int64 DayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
			const int64 DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
			return Era * 146097 + DayOfEra - 719468;
		}

		/** Exactly Count decimal digits at Text; false when any is not a digit. */
		bool Digits(const char* Text, int32 Count, int32& Out)
		{
			Out = 0;
			for (int32 Index = 0; Index < Count; ++Index)
			{
				if (Text[Index] < '0' || Text[Index] > '9')
				{
					return false;
				}
				Out = Out * 10 + (Text[Index] - '0');
			}
			return true;
		}

		/** RFC 3339 in the mapping's form: "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)"; fractions beyond nine digits are cut. */
		bool ParseTimestamp(const std::string& Text, int64& OutSeconds, int32& OutNanos)
		{
			const char* Ptr = Text.data();
			const char* End = Ptr + Text.size();
			int32 Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
			if (End - Ptr < 20 || !Digits(Ptr, 4, Year) || Ptr[4] != '-' || !Digits(Ptr + 5, 2, Month) || Ptr[7] != '-' || !Digits(Ptr + 8, 2, Day)
				|| Ptr[10] != 'T' || !Digits(Ptr + 11, 2, Hour) || Ptr[13] != ':' || !Digits(Ptr + 14, 2, Minute) || Ptr[16] != ':'
				|| !Digits(Ptr + 17, 2, Second))
			{
				return false;
			}
			static const int32 MonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
			if (Year < 1 || Month < 1 || Month > 12 || Day < 1 || Day > MonthDays[Month - 1] + (Month == 2 && IsLeapYear(Year) ? 1 : 0)
				|| Hour > 23 || Minute > 59 || Second > 59)
			{
				return false;
			}
			Ptr += 19;
			int32 Nanos = 0;
			if (Ptr < End && *Ptr == '.')
			{
				++Ptr;
				int32 Count = 0;
				while (Ptr < End && *Ptr >= '0' && *Ptr <= '9')
				{
					if (Count < 9)
					{
						Nanos = Nanos * 10 + (*Ptr - '0');
					}
					++Count;
					++Ptr;
				}
				if (Count == 0)
				{
					return false;
				}
				for (; Count < 9; ++Count)
				{
					Nanos *= 10;
				}
			}
			int64 Offset = 0;
			if (Ptr < End && *Ptr == 'Z')
			{
				++Ptr;
			}
			else if (Ptr < End && (*Ptr == '+' || *Ptr == '-'))
			{
				int32 OffsetHours = 0, OffsetMinutes = 0;
				if (End - Ptr < 6 || !Digits(Ptr + 1, 2, OffsetHours) || Ptr[3] != ':' || !Digits(Ptr + 4, 2, OffsetMinutes) || OffsetHours > 23
					|| OffsetMinutes > 59)
				{
					return false;
				}
				Offset = (OffsetHours * 3600 + OffsetMinutes * 60) * (*Ptr == '-' ? -1 : 1);
				Ptr += 6;
			}
			else
			{
				return false;
			}
			if (Ptr != End)
			{
				return false;
			}
			OutSeconds = DaysFromCivil(Year, Month, Day) * 86400 + Hour * 3600 + Minute * 60 + Second - Offset;
			OutNanos = Nanos;
			return true;
		}

		/** "[-]seconds[.fraction]s" with at most nine fraction digits, within 10000 years either way. */
		bool ParseDuration(const std::string& Text, int64& OutSeconds, int32& OutNanos)
		{
			const char* Ptr = Text.data();
			const char* End = Ptr + Text.size();
			if (End - Ptr < 2 || End[-1] != 's')
			{
				return false;
			}
			--End;
			bool bNegative = false;
			if (*Ptr == '-' || *Ptr == '+')
			{
				bNegative = *Ptr == '-';
				++Ptr;
			}
			uint64 Seconds = 0;
			int32 Count = 0;
			while (Ptr < End && *Ptr >= '0' && *Ptr <= '9')
			{
				Seconds = Seconds * 10 + static_cast<uint64>(*Ptr - '0');
				if (Seconds > static_cast<uint64>(Text::MaxDurationSeconds))
				{
					return false;
				}
				++Count;
				++Ptr;
			}
			if (Count == 0)
			{
				return false;
			}
			int32 Nanos = 0;
			if (Ptr < End && *Ptr == '.')
			{
				++Ptr;
				int32 Fraction = 0;
				while (Ptr < End && *Ptr >= '0' && *Ptr <= '9')
				{
					if (++Fraction > 9)
					{
						return false;
					}
					Nanos = Nanos * 10 + (*Ptr - '0');
					++Ptr;
				}
				for (; Fraction < 9; ++Fraction)
				{
					Nanos *= 10;
				}
			}
			if (Ptr != End)
			{
				return false;
			}
			OutSeconds = bNegative ? -static_cast<int64>(Seconds) : static_cast<int64>(Seconds);
			OutNanos = bNegative ? -Nanos : Nanos;
			return true;
		}

		/** An enum value given as text: one of its names, or the decimal text of a number it names. */
		bool EnumFromText(const FCodecEnum& Enum, const std::string& Text, int32& Out)
		{
			if (Enum.NumberOf(Text.data(), static_cast<int32>(Text.size()), Out))
			{
				return true;
			}
			int64 Number = 0;
			if (!Text::IntegerFromDigits(Text.data(), Text.size(), {true, false}, true, Number) || !Enum.NameOf(static_cast<int32>(Number)))
			{
				return false;
			}
			Out = static_cast<int32>(Number);
			return true;
		}

		/** The keys one JSON object gave a map, to refuse a repeated one. */
		class FKeySet
		{
		public:
			bool AddIfNew(const std::string& Key)
			{
				if (Small.size() < 32)
				{
					for (const std::string& Existing : Small)
					{
						if (Existing == Key)
						{
							return false;
						}
					}
					Small.push_back(Key);
					return true;
				}
				if (Large.empty())
				{
					Large.insert(Small.begin(), Small.end());
				}
				return Large.insert(Key).second;
			}

		private:
			std::vector<std::string> Small;
			std::unordered_set<std::string> Large;
		};

		/** The fields (by their index in the table) one JSON object gave a value, to refuse one given twice. */
		class FFieldSet
		{
		public:
			bool AddIfNew(int32 Index)
			{
				uint64* Word = &Low;
				if (Index >= 64)
				{
					const size_t At = static_cast<size_t>(Index / 64 - 1);
					if (High.size() <= At)
					{
						High.resize(At + 1, 0);
					}
					Word = &High[At];
				}
				const uint64 Bit = 1ull << (Index % 64);
				if (*Word & Bit)
				{
					return false;
				}
				*Word |= Bit;
				return true;
			}

		private:
			uint64 Low = 0;
			std::vector<uint64> High;
		};

		template <bool bWrite>
		class TJsonReader
		{
		public:
			TJsonReader(const char* Text, int32 Size)
				: Ptr(Text)
				, End(Text + Size)
			{
			}

			bool Document(const FCodecMessage& Table, void* Struct)
			{
				SkipSpace();
				if (Ptr == End || !MessageValue(Table, Struct, true))
				{
					return false;
				}
				SkipSpace();
				return Ptr == End;
			}

		private:
			// Lexical ----------------------------------------------------------------------------------------

			FORCEINLINE void SkipSpace()
			{
				while (Ptr != End && (*Ptr == ' ' || *Ptr == '\t' || *Ptr == '\n' || *Ptr == '\r'))
				{
					++Ptr;
				}
			}

			FORCEINLINE bool Peek(char& Out)
			{
				SkipSpace();
				if (Ptr == End)
				{
					return false;
				}
				Out = *Ptr;
				return true;
			}

			FORCEINLINE bool Expect(char C)
			{
				SkipSpace();
				if (Ptr == End || *Ptr != C)
				{
					return false;
				}
				++Ptr;
				return true;
			}

			bool Literal(const char* Word)
			{
				const size_t Length = std::strlen(Word);
				if (static_cast<size_t>(End - Ptr) < Length || std::memcmp(Ptr, Word, Length) != 0)
				{
					return false;
				}
				Ptr += Length;
				return true;
			}

			bool Enter()
			{
				return ++Depth <= MaxJsonDepth;
			}

			void Leave()
			{
				--Depth;
			}

			bool Hex4(uint32& Out)
			{
				if (End - Ptr < 4)
				{
					return false;
				}
				Out = 0;
				for (int32 Index = 0; Index < 4; ++Index)
				{
					const int32 Digit = Text::HexDigit(Ptr[Index]);
					if (Digit < 0)
					{
						return false;
					}
					Out = (Out << 4) | static_cast<uint32>(Digit);
				}
				Ptr += 4;
				return true;
			}

			/** The string at Ptr (after white space), decoded into Out as UTF-8. */
			bool String(std::string& Out)
			{
				Out.clear();
				if (!Expect('"'))
				{
					return false;
				}
				while (true)
				{
					const char* Run = Ptr;
					bool bHigh = false;
					while (Ptr != End)
					{
						const uint8 C = static_cast<uint8>(*Ptr);
						if (C == '"' || C == '\\' || C < 0x20)
						{
							break;
						}
						bHigh |= C >= 0x80;
						++Ptr;
					}
					if (bHigh && !Text::IsValidUtf8(reinterpret_cast<const uint8*>(Run), static_cast<int32>(Ptr - Run)))
					{
						return false;
					}
					Out.append(Run, static_cast<size_t>(Ptr - Run));
					if (Ptr == End || static_cast<uint8>(*Ptr) < 0x20)
					{
						return false;
					}
					if (*Ptr++ == '"')
					{
						return true;
					}
					if (Ptr == End)
					{
						return false;
					}
					const char Escape = *Ptr++;
					switch (Escape)
					{
					case '"': Out.push_back('"'); break;
					case '\\': Out.push_back('\\'); break;
					case '/': Out.push_back('/'); break;
					case 'b': Out.push_back('\b'); break;
					case 'f': Out.push_back('\f'); break;
					case 'n': Out.push_back('\n'); break;
					case 'r': Out.push_back('\r'); break;
					case 't': Out.push_back('\t'); break;
					case 'u':
					{
						uint32 Code = 0;
						if (!Hex4(Code) || (Code >= 0xDC00 && Code <= 0xDFFF))
						{
							return false;
						}
						if (Code >= 0xD800 && Code <= 0xDBFF)
						{
							uint32 Low = 0;
							if (End - Ptr < 2 || Ptr[0] != '\\' || Ptr[1] != 'u')
							{
								return false;
							}
							Ptr += 2;
							if (!Hex4(Low) || Low < 0xDC00 || Low > 0xDFFF)
							{
								return false;
							}
							Code = 0x10000 + ((Code - 0xD800) << 10) + (Low - 0xDC00);
						}
						Text::AppendCodePoint(Out, Code);
						break;
					}
					default:
						return false;
					}
				}
			}

			/** A JSON number at Ptr; its text is [OutStart, Ptr). bOutIntegral when it has no fraction or exponent. */
			bool Number(const char*& OutStart, bool& bOutIntegral)
			{
				SkipSpace();
				OutStart = Ptr;
				bOutIntegral = true;
				if (Ptr != End && *Ptr == '-')
				{
					++Ptr;
				}
				if (Ptr == End || *Ptr < '0' || *Ptr > '9')
				{
					return false;
				}
				if (*Ptr == '0')
				{
					++Ptr;
					if (Ptr != End && *Ptr >= '0' && *Ptr <= '9')
					{
						return false;
					}
				}
				else
				{
					while (Ptr != End && *Ptr >= '0' && *Ptr <= '9')
					{
						++Ptr;
					}
				}
				if (Ptr != End && *Ptr == '.')
				{
					bOutIntegral = false;
					++Ptr;
					const char* Fraction = Ptr;
					while (Ptr != End && *Ptr >= '0' && *Ptr <= '9')
					{
						++Ptr;
					}
					if (Ptr == Fraction)
					{
						return false;
					}
				}
				if (Ptr != End && (*Ptr == 'e' || *Ptr == 'E'))
				{
					bOutIntegral = false;
					++Ptr;
					if (Ptr != End && (*Ptr == '+' || *Ptr == '-'))
					{
						++Ptr;
					}
					const char* Exponent = Ptr;
					while (Ptr != End && *Ptr >= '0' && *Ptr <= '9')
					{
						++Ptr;
					}
					if (Ptr == Exponent)
					{
						return false;
					}
				}
				return true;
			}

			/** Skips one JSON value of any kind, checking its syntax. */
			bool SkipValue()
			{
				char C = 0;
				if (!Peek(C))
				{
					return false;
				}
				switch (C)
				{
				case '{':
				{
					++Ptr;
					if (!Enter())
					{
						return false;
					}
					if (Expect('}'))
					{
						Leave();
						return true;
					}
					do
					{
						if (!String(Key) || !Expect(':') || !SkipValue())
						{
							return false;
						}
					}
					while (Expect(','));
					Leave();
					return Expect('}');
				}
				case '[':
				{
					++Ptr;
					if (!Enter())
					{
						return false;
					}
					if (Expect(']'))
					{
						Leave();
						return true;
					}
					do
					{
						if (!SkipValue())
						{
							return false;
						}
					}
					while (Expect(','));
					Leave();
					return Expect(']');
				}
				case '"':
					return String(Scratch);
				case 't':
					return Literal("true");
				case 'f':
					return Literal("false");
				case 'n':
					return Literal("null");
				default:
				{
					const char* Start = nullptr;
					bool bIntegral = false;
					return Number(Start, bIntegral);
				}
				}
			}

			// Messages ---------------------------------------------------------------------------------------

			static bool IsValueMessage(const FCodecField& Field)
			{
				return Field.Kind == EProtoFieldKind::Message && Field.Message && Field.Message->WellKnown == EWellKnown::Value;
			}

			/** Whether JSON null is a value of this field's elements (a Value, or the NullValue enum). */
			static bool NullIsAValue(const FCodecField& Field)
			{
				return IsValueMessage(Field) || (Field.Kind == EProtoFieldKind::Enum && Field.Enum && Field.Enum->bNullValue);
			}

			/** A message in its JSON form. bClear starts it afresh; false reads into it as it is (a message just made). */
			bool MessageValue(const FCodecMessage& Table, void* Struct, bool bClear)
			{
				if constexpr (bWrite)
				{
					if (Table.bBrokenForReading)
					{
						Table.CheckReadable();
					}
					if (bClear && Table.WellKnown != EWellKnown::Value)
					{
						ResetForDecoding(Table, Struct);
					}
				}
				switch (Table.WellKnown)
				{
				case EWellKnown::Timestamp:
				case EWellKnown::Duration:
					return TimeValue(Table, Struct);
				case EWellKnown::FieldMask:
					return FieldMaskValue(Table, Struct);
				case EWellKnown::Struct:
					return StructValue(Table, Struct);
				case EWellKnown::ListValue:
					return ListValue(Table, Struct);
				case EWellKnown::Value:
					return AnyValue(Table, Struct);
				case EWellKnown::Unsupported:
					return false;
				default:
					return Object(Table, Struct, bClear);
				}
			}

			/** An object of a message's fields. bClear: the message starts afresh, and so does each message member it
			 *  is given; otherwise (a message just made) they are read into as they are. */
			bool Object(const FCodecMessage& Table, void* Struct, bool bClear)
			{
				if (!Expect('{') || !Enter())
				{
					return false;
				}
				if (Expect('}'))
				{
					Leave();
					return true;
				}
				FFieldSet Given;
				uint64 OneofsSet = 0;
				int32 Hint = 0;
				do
				{
					if (!String(Key) || !Expect(':'))
					{
						return false;
					}
					const FCodecField* Field = Table.FindByJsonName(Key.data(), static_cast<int32>(Key.size()), Hint);
					if (!Field)
					{
						return false;
					}
					const int32 Index = static_cast<int32>(Field - Table.Fields.GetData());
					Hint = Index + 1;
					char Next = 0;
					if (!Peek(Next))
					{
						return false;
					}
					if (Next == 'n' && !(Field->Cardinality == EProtoFieldCardinality::Single && NullIsAValue(*Field)))
					{
						// null leaves the field unset.
						if (!Literal("null"))
						{
							return false;
						}
						continue;
					}
					if (Field->SchemaOneof >= 0 && Field->SchemaOneof < 64)
					{
						const uint64 Bit = 1ull << Field->SchemaOneof;
						if (OneofsSet & Bit)
						{
							return false;
						}
						OneofsSet |= Bit;
					}
					if constexpr (!bWrite)
					{
						// A member named twice, by either of its names, is refused rather than one of its values
						// winning; the check pass has refused any text that gives one.
						if (!Given.AddIfNew(Index))
						{
							return false;
						}
					}
					if (!FieldValue(Table, *Field, Struct, bClear))
					{
						return false;
					}
				}
				while (Expect(','));
				Leave();
				return Expect('}');
			}

			/** One member's value. bFresh starts a message member afresh; otherwise (in a message just made) it is
			 *  read into as it is. */
			bool FieldValue(const FCodecMessage& Table, const FCodecField& Field, void* Struct, bool bFresh)
			{
				if (Field.Use != EFieldUse::Normal)
				{
					// A field the struct cannot hold: checked as any value, left alone.
					return SkipValue();
				}
				void* Member = bWrite ? static_cast<uint8*>(Struct) + Field.Offset : nullptr;
				switch (Field.Cardinality)
				{
				case EProtoFieldCardinality::Map:
					return MapObject(Field, Member);
				case EProtoFieldCardinality::Repeated:
					return Array(Field, Member);
				default:
					break;
				}
				if constexpr (bWrite)
				{
					if (Field.Presence == EProtoFieldPresence::Oneof)
					{
						// Whatever member the oneof held before the text, this one replaces it.
						ClearOneof(Table, Struct, Field);
						bFresh = true;
					}
				}
				if (Field.Kind == EProtoFieldKind::Message)
				{
					void* Target = nullptr;
					if constexpr (bWrite)
					{
						if (Field.bIndirect)
						{
							Target = bFresh ? nullptr : const_cast<void*>(Field.BoxedOps->Get(Member));
							Target = Target ? Target : Field.BoxedOps->EmplaceDefault(Member);
						}
						else
						{
							Target = Member;
						}
					}
					if (!MessageValue(*Field.Message, Target, bFresh && !Field.bIndirect))
					{
						return false;
					}
				}
				else if (!ScalarValue(Field, Member))
				{
					return false;
				}
				if constexpr (bWrite)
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
				return true;
			}

			/** One element or value: null only where null is a value. */
			bool Element(const FCodecField& Field, void* Target)
			{
				char Next = 0;
				if (!Peek(Next))
				{
					return false;
				}
				if (Next == 'n' && !NullIsAValue(Field))
				{
					return false;
				}
				if (Field.Kind == EProtoFieldKind::Message)
				{
					return MessageValue(*Field.Message, Target, false);
				}
				return ScalarValue(Field, Target);
			}

			bool Array(const FCodecField& Field, void* Member)
			{
				if (!Expect('[') || !Enter())
				{
					return false;
				}
				if (Expect(']'))
				{
					Leave();
					return true;
				}
				do
				{
					void* Target = nullptr;
					if constexpr (bWrite)
					{
						Target = Field.ArrayOps->AddDefaulted(Member);
					}
					if (!Element(Field, Target))
					{
						return false;
					}
				}
				while (Expect(','));
				Leave();
				return Expect(']');
			}

			bool MapObject(const FCodecField& Field, void* Member)
			{
				if (!Expect('{') || !Enter())
				{
					return false;
				}
				if (Expect('}'))
				{
					Leave();
					return true;
				}
				FKeySet Keys;
				do
				{
					if (!String(Key) || !Expect(':'))
					{
						return false;
					}
					if constexpr (!bWrite)
					{
						if (!Keys.AddIfNew(Key))
						{
							return false;
						}
					}
					if (!MapValue(Field, Member))
					{
						return false;
					}
				}
				while (Expect(','));
				Leave();
				return Expect('}');
			}

			/** The value of the map entry whose key was just read into Key. */
			bool MapValue(const FCodecField& Field, void* Member)
			{
				if (Field.bMapValueUnknown)
				{
					return SkipValue();
				}
				if constexpr (!bWrite)
				{
					return Element(Field, nullptr);
				}
				else
				{
					FString KeyText;
					Text::AssignValidUtf8(reinterpret_cast<const uint8*>(Key.data()), static_cast<int32>(Key.size()), KeyText);
					if (Field.Kind == EProtoFieldKind::Message)
					{
						return Element(Field, Field.MapOps->EmplaceDefaultAt(Member, &KeyText));
					}
					if (Field.Kind == EProtoFieldKind::String)
					{
						FString Value;
						if (!Element(Field, &Value))
						{
							return false;
						}
						Field.MapOps->Add(Member, &KeyText, &Value);
						return true;
					}
					if (Field.Kind == EProtoFieldKind::Bytes)
					{
						TArray<uint8> Value;
						if (!Element(Field, &Value))
						{
							return false;
						}
						Field.MapOps->Add(Member, &KeyText, &Value);
						return true;
					}
					alignas(8) uint8 Value[8] = {};
					if (!Element(Field, Value))
					{
						return false;
					}
					Field.MapOps->Add(Member, &KeyText, Value);
					return true;
				}
			}

			bool ScalarValue(const FCodecField& Field, void* Member)
			{
				char Next = 0;
				if (!Peek(Next))
				{
					return false;
				}
				switch (Field.Scalar)
				{
				case EScalar::String:
				{
					if (Next != '"' || !String(Scratch))
					{
						return false;
					}
					if constexpr (bWrite)
					{
						Text::AssignValidUtf8(reinterpret_cast<const uint8*>(Scratch.data()), static_cast<int32>(Scratch.size()), *static_cast<FString*>(Member));
					}
					return true;
				}
				case EScalar::Bytes:
				{
					if (Next != '"' || !String(Scratch))
					{
						return false;
					}
					if constexpr (bWrite)
					{
						return Text::DecodeBase64(Scratch.data(), static_cast<int32>(Scratch.size()), *static_cast<TArray<uint8>*>(Member));
					}
					else
					{
						TArray<uint8> Ignored;
						return Text::DecodeBase64(Scratch.data(), static_cast<int32>(Scratch.size()), Ignored);
					}
				}
				case EScalar::Bool:
				{
					bool Value = false;
					if (Next == 't' || Next == 'f')
					{
						Value = Next == 't';
						if (!Literal(Value ? "true" : "false"))
						{
							return false;
						}
					}
					else
					{
						// A quoted bool ("true") is a string, not a bool.
						return false;
					}
					if constexpr (bWrite)
					{
						WriteIntegral(Field.Kind, Value ? 1 : 0, Member);
					}
					return true;
				}
				case EScalar::Enum:
				{
					int32 EnumNumber = 0;
					if (Next == 'n')
					{
						// Only a NullValue reaches here with null.
						if (!Literal("null"))
						{
							return false;
						}
					}
					else if (Next == '"')
					{
						if (!String(Scratch) || !Field.Enum || !EnumFromText(*Field.Enum, Scratch, EnumNumber))
						{
							return false;
						}
					}
					else
					{
						const char* Start = nullptr;
						bool bIntegral = false;
						int64 Value = 0;
						if (!Number(Start, bIntegral) || !Text::IntegerFromNumber(Start, static_cast<size_t>(Ptr - Start), bIntegral, {true, false}, Value))
						{
							return false;
						}
						EnumNumber = static_cast<int32>(Value);
					}
					if constexpr (bWrite)
					{
						WriteIntegral(Field.Kind, EnumNumber, Member);
					}
					return true;
				}
				case EScalar::Float:
				case EScalar::Double:
				{
					// The same value whether quoted or not: the nearest double, rounded to a float for a float field.
					const bool bFloat = Field.Scalar == EScalar::Float;
					double Value = 0.0;
					if (Next == '"')
					{
						if (!String(Scratch) || !Text::FloatingFromQuotedText(Scratch, bFloat, Value))
						{
							return false;
						}
					}
					else
					{
						const char* Start = nullptr;
						bool bIntegral = false;
						if (!Number(Start, bIntegral) || !Text::FloatingFromNumber(Start, static_cast<size_t>(Ptr - Start), bFloat, Value))
						{
							return false;
						}
					}
					if constexpr (bWrite)
					{
						if (Field.Kind == EProtoFieldKind::Float)
						{
							*static_cast<float*>(Member) = static_cast<float>(Value);
						}
						else
						{
							*static_cast<double*>(Member) = Value;
						}
					}
					return true;
				}
				default:
				{
					// The integral types: a number, or the text of one, taken exactly, quoted or not, with a fraction
					// or an exponent ("1e5", "1.0") too.
					const FIntegerRange Range = RangeOf(Field.Scalar);
					int64 Value = 0;
					if (Next == '"')
					{
						if (!String(Scratch) || !Text::IntegerFromQuotedText(Scratch, Range, Value))
						{
							return false;
						}
					}
					else
					{
						const char* Start = nullptr;
						bool bIntegral = false;
						if (!Number(Start, bIntegral) || !Text::IntegerFromNumber(Start, static_cast<size_t>(Ptr - Start), bIntegral, Range, Value))
						{
							return false;
						}
					}
					if constexpr (bWrite)
					{
						WriteIntegral(Field.Kind, Value, Member);
					}
					return true;
				}
				}
			}

			// Well-known types ---------------------------------------------------------------------------------

			static void* MemberOf(const FCodecMessage& Table, void* Struct, uint32 Number, const FCodecField*& OutField)
			{
				OutField = Table.FindByNumber(Number);
				return OutField && OutField->Use == EFieldUse::Normal && Struct ? static_cast<uint8*>(Struct) + OutField->Offset : nullptr;
			}

			bool TimeValue(const FCodecMessage& Table, void* Struct)
			{
				char Next = 0;
				if (!Peek(Next) || Next != '"' || !String(Scratch))
				{
					return false;
				}
				int64 Seconds = 0;
				int32 Nanos = 0;
				if (!(Table.WellKnown == EWellKnown::Timestamp ? ParseTimestamp(Scratch, Seconds, Nanos) : ParseDuration(Scratch, Seconds, Nanos)))
				{
					return false;
				}
				if constexpr (bWrite)
				{
					const FCodecField* Field = nullptr;
					if (void* Member = MemberOf(Table, Struct, 1, Field))
					{
						WriteIntegral(Field->Kind, Seconds, Member);
					}
					if (void* Member = MemberOf(Table, Struct, 2, Field))
					{
						WriteIntegral(Field->Kind, Nanos, Member);
					}
				}
				return true;
			}

			bool FieldMaskValue(const FCodecMessage& Table, void* Struct)
			{
				char Next = 0;
				if (!Peek(Next) || Next != '"' || !String(Scratch) || Scratch.find('_') != std::string::npos)
				{
					return false;
				}
				if constexpr (bWrite)
				{
					const FCodecField* Field = nullptr;
					void* Paths = MemberOf(Table, Struct, 1, Field);
					if (!Paths || Field->Cardinality != EProtoFieldCardinality::Repeated || Field->Kind != EProtoFieldKind::String)
					{
						return true;
					}
					// Comma-separated lowerCamel paths, empty ones skipped; each capital becomes "_" and its small letter.
					size_t Start = 0;
					while (Start <= Scratch.size())
					{
						size_t Stop = Scratch.find(',', Start);
						if (Stop == std::string::npos)
						{
							Stop = Scratch.size();
						}
						if (Stop > Start)
						{
							std::string Snake;
							for (size_t Index = Start; Index < Stop; ++Index)
							{
								const char C = Scratch[Index];
								if (C >= 'A' && C <= 'Z')
								{
									if (Index != Start)
									{
										Snake.push_back('_');
									}
									Snake.push_back(static_cast<char>(C - 'A' + 'a'));
								}
								else
								{
									Snake.push_back(C);
								}
							}
							Text::AssignValidUtf8(reinterpret_cast<const uint8*>(Snake.data()), static_cast<int32>(Snake.size()),
								*static_cast<FString*>(Field->ArrayOps->AddDefaulted(Paths)));
						}
						Start = Stop + 1;
					}
				}
				return true;
			}

			bool StructValue(const FCodecMessage& Table, void* Struct)
			{
				const FCodecField* Field = nullptr;
				void* Fields = MemberOf(Table, Struct, 1, Field);
				if (!Field || Field->Use != EFieldUse::Normal || Field->Cardinality != EProtoFieldCardinality::Map)
				{
					return false;
				}
				return MapObject(*Field, Fields);
			}

			bool ListValue(const FCodecMessage& Table, void* Struct)
			{
				const FCodecField* Field = nullptr;
				void* Values = MemberOf(Table, Struct, 1, Field);
				if (!Field || Field->Use != EFieldUse::Normal || Field->Cardinality != EProtoFieldCardinality::Repeated)
				{
					return false;
				}
				return Array(*Field, Values);
			}

			/** google.protobuf.Value: any JSON value. An object or array is read into a new Struct or ListValue. */
			bool AnyValue(const FCodecMessage& Table, void* Struct)
			{
				char Next = 0;
				if (!Peek(Next))
				{
					return false;
				}
				uint32 Kind = 0;
				switch (Next)
				{
				case 'n': Kind = 1; break;
				case '"': Kind = 3; break;
				case 't':
				case 'f': Kind = 4; break;
				case '{': Kind = 5; break;
				case '[': Kind = 6; break;
				default: Kind = 2; break;
				}
				const FCodecField* Field = nullptr;
				void* Member = MemberOf(Table, Struct, Kind, Field);
				if (!Field || Field->Use != EFieldUse::Normal)
				{
					return false;
				}
				bool bOk = true;
				switch (Kind)
				{
				case 1:
					bOk = Literal("null");
					if constexpr (bWrite)
					{
						WriteIntegral(Field->Kind, 0, Member);
					}
					break;
				case 2:
				{
					const char* Start = nullptr;
					bool bIntegral = false;
					double Value = 0.0;
					bOk = Number(Start, bIntegral) && Text::FloatingFromNumber(Start, static_cast<size_t>(Ptr - Start), false, Value);
					if constexpr (bWrite)
					{
						*static_cast<double*>(Member) = Value;
					}
					break;
				}
				case 5:
				case 6:
				{
					void* Object = nullptr;
					if constexpr (bWrite)
					{
						Object = Field->bIndirect ? Field->BoxedOps->EmplaceDefault(Member) : Member;
					}
					bOk = MessageValue(*Field->Message, Object, !Field->bIndirect);
					break;
				}
				default:
					bOk = ScalarValue(*Field, Member);
					break;
				}
				if constexpr (bWrite)
				{
					MemberAt<int32>(Struct, Field->CaseOffset) = Field->CaseValue;
				}
				return bOk;
			}

			const char* Ptr;
			const char* End;
			int32 Depth = 0;
			std::string Key;
			std::string Scratch;
		};
	}

	bool DecodeJson(const FCodecMessage& Table, void* Struct, const char* Text, int32 Size)
	{
		if (!Text || Size <= 0)
		{
			return false;
		}
		if (!TJsonReader<false>(Text, Size).Document(Table, nullptr))
		{
			return false;
		}
		return TJsonReader<true>(Text, Size).Document(Table, Struct);
	}
}
