// The protobuf JSON mapping written straight from generated structs: members under their JSON names in field
// order, fields at their default left out unless they track presence, 64-bit integers as text, enums by name,
// bytes in base64, the well-known types in their own forms. Only the quote, the backslash and control
// characters are escaped. A message with no JSON form (a Value without a kind or holding a number JSON cannot
// express, a Timestamp or Duration out of range, a FieldMask path that does not turn lowerCamel) fails.
#include "Codec/ZizevaProtoCodec.h"
#include "Codec/ZizevaProtoCodecText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ZizevaProtoCodec
{
	namespace
	{
		void AppendUnsigned(std::string& Out, uint64 Value)
		{
			char Digits[24];
			int32 Count = 0;
			do
			{
				Digits[Count++] = static_cast<char>('0' + Value % 10);
				Value /= 10;
			}
			while (Value != 0);
			while (Count > 0)
			{
				Out.push_back(Digits[--Count]);
			}
		}

		void AppendSigned(std::string& Out, int64 Value)
		{
			if (Value < 0)
			{
				Out.push_back('-');
				AppendUnsigned(Out, 0ull - static_cast<uint64>(Value));
			}
			else
			{
				AppendUnsigned(Out, static_cast<uint64>(Value));
			}
		}

		/** The shortest of "%.6g" and "%.9g" that reads back as the same float. */
		void AppendFloat(std::string& Out, float Value)
		{
			char Buffer[32];
			std::snprintf(Buffer, sizeof(Buffer), "%.6g", static_cast<double>(Value));
			if (std::strtof(Buffer, nullptr) != Value)
			{
				std::snprintf(Buffer, sizeof(Buffer), "%.9g", static_cast<double>(Value));
			}
			Out += Buffer;
		}

		/** A double or float that JSON has no number for, written as the mapping's text. */
		bool AppendSpecial(std::string& Out, double Value)
		{
			if (std::isnan(Value))
			{
				Out += "\"NaN\"";
				return true;
			}
			if (std::isinf(Value))
			{
				Out += Value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
				return true;
			}
			return false;
		}

		/** UTF-16 text inside a JSON string: the quote, the backslash and control characters escaped, the rest as UTF-8. */
		void AppendEscaped(std::string& Out, const TCHAR* Chars, int32 Count)
		{
			int32 Run = 0;
			for (int32 Index = 0; Index < Count; ++Index)
			{
				const uint32 C = static_cast<uint16>(Chars[Index]);
				if (C >= 0x20 && C != '"' && C != '\\')
				{
					continue;
				}
				Text::AppendUtf8(Out, Chars + Run, Index - Run);
				Run = Index + 1;
				Text::AppendJsonEscape(Out, C);
			}
			Text::AppendUtf8(Out, Chars + Run, Count - Run);
		}

		void AppendQuoted(std::string& Out, const FString& Text)
		{
			Out.push_back('"');
			AppendEscaped(Out, *Text, Text.Len());
			Out.push_back('"');
		}

		/** Days since 1970-01-01 to a civil date (proleptic Gregorian). */
		void CivilFromDays(int64 Days, int64& OutYear, int32& OutMonth, int32& OutDay)
		{
			Days += 719468;
			const int64 Era = (Days >= 0 ? Days : Days - 146096) / 146097;
			const int64 DayOfEra = Days - Era * 146097;
			const int64 YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
			const int64 DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
			const int64 MonthIndex = (5 * DayOfYear + 2) / 153;
			OutDay = static_cast<int32>(DayOfYear - (153 * MonthIndex + 2) / 5 + 1);
			OutMonth = static_cast<int32>(MonthIndex < 10 ? MonthIndex + 3 : MonthIndex - 9);
			OutYear = YearOfEra + Era * 400 + (OutMonth <= 2 ? 1 : 0);
		}

		/** ".%03d", ".%06d" or ".%09d": as few digits as the nanoseconds need, none for whole seconds. */
		void AppendFraction(std::string& Out, int32 Nanos)
		{
			if (Nanos == 0)
			{
				return;
			}
			char Buffer[16];
			if (Nanos % 1000000 == 0)
			{
				std::snprintf(Buffer, sizeof(Buffer), ".%03d", Nanos / 1000000);
			}
			else if (Nanos % 1000 == 0)
			{
				std::snprintf(Buffer, sizeof(Buffer), ".%06d", Nanos / 1000);
			}
			else
			{
				std::snprintf(Buffer, sizeof(Buffer), ".%09d", Nanos);
			}
			Out += Buffer;
		}

		class FJsonWriter
		{
		public:
			explicit FJsonWriter(std::string& InOut)
				: Out(InOut)
			{
			}

			bool Message(const FCodecMessage& Table, const void* Struct, int32 Depth)
			{
				if (Depth > MaxWriteDepth)
				{
					return false;
				}
				switch (Table.WellKnown)
				{
				case EWellKnown::Timestamp: return Timestamp(Table, Struct);
				case EWellKnown::Duration: return Duration(Table, Struct);
				case EWellKnown::FieldMask: return FieldMask(Table, Struct);
				case EWellKnown::Struct: return StructObject(Table, Struct, Depth);
				case EWellKnown::ListValue: return List(Table, Struct, Depth);
				case EWellKnown::Value: return Value(Table, Struct, Depth);
				case EWellKnown::Unsupported: return false;
				default: break;
				}

				Out.push_back('{');
				bool bFirst = true;
				for (const FCodecField& Field : Table.Fields)
				{
					if (!FieldMember(Field, Struct, Depth, bFirst))
					{
						return false;
					}
				}
				Out.push_back('}');
				return true;
			}

		private:
			/** Whether a message would write any field in binary: what decides if an unflagged member is sent. */
			static bool HasContent(const FCodecMessage& Table, const void* Struct, int32 Depth)
			{
				if (Depth > MaxWriteDepth)
				{
					return true;
				}
				for (const FCodecField& Field : Table.Fields)
				{
					if (Field.Use != EFieldUse::Normal)
					{
						continue;
					}
					if (Field.Presence == EProtoFieldPresence::Optional && !MemberAt<bool>(Struct, Field.HasOffset))
					{
						continue;
					}
					if (Field.Presence == EProtoFieldPresence::Oneof && MemberAt<int32>(Struct, Field.CaseOffset) != Field.CaseValue)
					{
						continue;
					}
					const void* Member = static_cast<const uint8*>(Struct) + Field.Offset;
					switch (Field.Cardinality)
					{
					case EProtoFieldCardinality::Map:
						if (Field.MapOps->Num(Member) > 0)
						{
							return true;
						}
						continue;
					case EProtoFieldCardinality::Repeated:
						if (Field.ArrayOps->Num(Member) > 0)
						{
							return true;
						}
						continue;
					default:
						break;
					}
					if (Field.bSchemaPresence && Field.Kind != EProtoFieldKind::Message)
					{
						return true;
					}
					switch (Field.Kind)
					{
					case EProtoFieldKind::Message:
						if (Field.bIndirect)
						{
							if (Field.BoxedOps->Get(Member) != nullptr)
							{
								return true;
							}
						}
						else if (Field.Presence == EProtoFieldPresence::Optional || Field.Presence == EProtoFieldPresence::Oneof
							|| (Field.Presence == EProtoFieldPresence::SubMessage && MemberAt<bool>(Struct, Field.HasOffset))
							|| HasContent(*Field.Message, Member, Depth + 1))
						{
							return true;
						}
						break;
					case EProtoFieldKind::String:
						if (static_cast<const FString*>(Member)->Len() > 0)
						{
							return true;
						}
						break;
					case EProtoFieldKind::Bytes:
						if (static_cast<const TArray<uint8>*>(Member)->Num() > 0)
						{
							return true;
						}
						break;
					default:
						if (ReadIntegral(Field.Kind, Member) != 0)
						{
							return true;
						}
						break;
					}
				}
				return false;
			}

			void Key(const FCodecField& Field, bool& bFirst)
			{
				if (!bFirst)
				{
					Out.push_back(',');
				}
				bFirst = false;
				Out += Field.JsonKey;
			}

			bool FieldMember(const FCodecField& Field, const void* Struct, int32 Depth, bool& bFirst)
			{
				if (Field.Use == EFieldUse::Skip)
				{
					return true;
				}
				if (Field.Presence == EProtoFieldPresence::Optional && !MemberAt<bool>(Struct, Field.HasOffset))
				{
					return true;
				}
				if (Field.Presence == EProtoFieldPresence::Oneof && MemberAt<int32>(Struct, Field.CaseOffset) != Field.CaseValue)
				{
					return true;
				}
				const void* Member = static_cast<const uint8*>(Struct) + Field.Offset;
				switch (Field.Cardinality)
				{
				case EProtoFieldCardinality::Map:
				{
					if (Field.MapOps->Num(Member) <= 0)
					{
						return true;
					}
					if (Field.Use != EFieldUse::Normal || Field.bMapValueTypeMissing)
					{
						return false;
					}
					Key(Field, bFirst);
					Out.push_back('{');
					FMapContext Ctx{this, &Field, Depth, true, true};
					Field.MapOps->ForEach(Member, &Ctx, &FJsonWriter::MapEntry);
					Out.push_back('}');
					return Ctx.bOk;
				}
				case EProtoFieldCardinality::Repeated:
				{
					const int32 Count = Field.ArrayOps->Num(Member);
					if (Count < 1)
					{
						return true;
					}
					if (Field.Use != EFieldUse::Normal)
					{
						return false;
					}
					Key(Field, bFirst);
					Out.push_back('[');
					for (int32 Index = 0; Index < Count; ++Index)
					{
						if (Index > 0)
						{
							Out.push_back(',');
						}
						if (!FieldValue(Field, Field.ArrayOps->At(Member, Index), Depth))
						{
							return false;
						}
					}
					Out.push_back(']');
					return true;
				}
				default:
					break;
				}

				if (Field.Use != EFieldUse::Normal)
				{
					return false;
				}
				if (Field.Kind == EProtoFieldKind::Message)
				{
					const void* Object = Member;
					if (Field.bIndirect)
					{
						Object = Field.BoxedOps->Get(Member);
						if (!Object)
						{
							return true;
						}
					}
					else if ((Field.Presence == EProtoFieldPresence::SubMessage || Field.Presence == EProtoFieldPresence::None)
						&& !(Field.Presence == EProtoFieldPresence::SubMessage && MemberAt<bool>(Struct, Field.HasOffset))
						&& !HasContent(*Field.Message, Object, Depth + 1))
					{
						return true;
					}
					Key(Field, bFirst);
					return Message(*Field.Message, Object, Depth + 1);
				}
				if (!Field.bSchemaPresence)
				{
					if (Field.Kind == EProtoFieldKind::String ? static_cast<const FString*>(Member)->Len() == 0
						: Field.Kind == EProtoFieldKind::Bytes ? static_cast<const TArray<uint8>*>(Member)->Num() == 0
															   : ReadIntegral(Field.Kind, Member) == 0)
					{
						return true;
					}
				}
				Key(Field, bFirst);
				return FieldValue(Field, Member, Depth);
			}

			/** One value of the field's type: an element, a map value or the single value. */
			bool FieldValue(const FCodecField& Field, const void* Member, int32 Depth)
			{
				if (Field.Kind == EProtoFieldKind::Message)
				{
					return Message(*Field.Message, Member, Depth + 1);
				}
				if (Field.Kind == EProtoFieldKind::String)
				{
					AppendQuoted(Out, *static_cast<const FString*>(Member));
					return true;
				}
				if (Field.Kind == EProtoFieldKind::Bytes)
				{
					const TArray<uint8>& Bytes = *static_cast<const TArray<uint8>*>(Member);
					Out.push_back('"');
					Text::AppendBase64(Out, Bytes.GetData(), Bytes.Num());
					Out.push_back('"');
					return true;
				}
				const int64 Value = ReadIntegral(Field.Kind, Member);
				switch (Field.Scalar)
				{
				case EScalar::Int32:
				case EScalar::SInt32:
				case EScalar::SFixed32:
					AppendSigned(Out, static_cast<int32>(Value));
					break;
				case EScalar::UInt32:
				case EScalar::Fixed32:
					AppendUnsigned(Out, static_cast<uint32>(Value));
					break;
				case EScalar::Int64:
				case EScalar::SInt64:
				case EScalar::SFixed64:
					Out.push_back('"');
					AppendSigned(Out, Value);
					Out.push_back('"');
					break;
				case EScalar::UInt64:
				case EScalar::Fixed64:
					Out.push_back('"');
					AppendUnsigned(Out, static_cast<uint64>(Value));
					Out.push_back('"');
					break;
				case EScalar::Float:
				{
					float Number;
					const uint32 Bits = static_cast<uint32>(Value);
					std::memcpy(&Number, &Bits, 4);
					if (!AppendSpecial(Out, Number))
					{
						AppendFloat(Out, Number);
					}
					break;
				}
				case EScalar::Double:
				{
					double Number;
					std::memcpy(&Number, &Value, 8);
					if (!AppendSpecial(Out, Number))
					{
						Text::AppendDouble(Out, Number);
					}
					break;
				}
				case EScalar::Bool:
					Out += Value != 0 ? "true" : "false";
					break;
				case EScalar::Enum:
				{
					if (Field.Enum && Field.Enum->bNullValue)
					{
						Out += "null";
						break;
					}
					const std::string* Name = Field.Enum ? Field.Enum->NameOf(static_cast<int32>(Value)) : nullptr;
					if (Name)
					{
						Out.push_back('"');
						Out += *Name;
						Out.push_back('"');
					}
					else
					{
						AppendSigned(Out, static_cast<int32>(Value));
					}
					break;
				}
				default:
					return false;
				}
				return true;
			}

			struct FMapContext
			{
				FJsonWriter* Writer;
				const FCodecField* Field;
				int32 Depth;
				bool bFirst;
				bool bOk;
			};

			static void MapEntry(const void* KeyValue, const void* Value, void* Context)
			{
				FMapContext& Ctx = *static_cast<FMapContext*>(Context);
				if (!Ctx.bOk)
				{
					return;
				}
				FJsonWriter& Self = *Ctx.Writer;
				if (!Ctx.bFirst)
				{
					Self.Out.push_back(',');
				}
				Ctx.bFirst = false;
				AppendQuoted(Self.Out, *static_cast<const FString*>(KeyValue));
				Self.Out.push_back(':');
				if (Ctx.Field->bMapValueUnknown)
				{
					Self.Out += "null";
					return;
				}
				Ctx.bOk = Self.FieldValue(*Ctx.Field, Value, Ctx.Depth);
			}

			/** The member of a well-known type's field Number, or null when the table lacks it. */
			static const void* Member(const FCodecMessage& Table, const void* Struct, uint32 Number, const FCodecField*& OutField)
			{
				OutField = Table.FindByNumber(Number);
				return OutField && OutField->Use == EFieldUse::Normal ? static_cast<const uint8*>(Struct) + OutField->Offset : nullptr;
			}

			static void SecondsAndNanos(const FCodecMessage& Table, const void* Struct, int64& OutSeconds, int64& OutNanos)
			{
				const FCodecField* Field = nullptr;
				const void* Seconds = Member(Table, Struct, 1, Field);
				OutSeconds = Seconds ? ReadIntegral(Field->Kind, Seconds) : 0;
				const void* Nanos = Member(Table, Struct, 2, Field);
				OutNanos = Nanos ? static_cast<int32>(ReadIntegral(Field->Kind, Nanos)) : 0;
			}

			bool Timestamp(const FCodecMessage& Table, const void* Struct)
			{
				int64 Seconds = 0;
				int64 Nanos = 0;
				SecondsAndNanos(Table, Struct, Seconds, Nanos);
				if (Seconds < Text::MinTimestampSeconds || Seconds > Text::MaxTimestampSeconds || Nanos < 0 || Nanos >= Text::NanosPerSecond)
				{
					return false;
				}
				const int64 Days = (Seconds >= 0 ? Seconds : Seconds - 86399) / 86400;
				const int64 OfDay = Seconds - Days * 86400;
				int64 Year = 0;
				int32 Month = 0;
				int32 Day = 0;
				CivilFromDays(Days, Year, Month, Day);
				char Buffer[48];
				std::snprintf(Buffer, sizeof(Buffer), "\"%04lld-%02d-%02dT%02d:%02d:%02d", static_cast<long long>(Year), Month, Day,
					static_cast<int32>(OfDay / 3600), static_cast<int32>(OfDay / 60 % 60), static_cast<int32>(OfDay % 60));
				Out += Buffer;
				AppendFraction(Out, static_cast<int32>(Nanos));
				Out += "Z\"";
				return true;
			}

			bool Duration(const FCodecMessage& Table, const void* Struct)
			{
				int64 Seconds = 0;
				int64 Nanos = 0;
				SecondsAndNanos(Table, Struct, Seconds, Nanos);
				if (Seconds > Text::MaxDurationSeconds || Seconds < -Text::MaxDurationSeconds || Nanos <= -Text::NanosPerSecond || Nanos >= Text::NanosPerSecond
					|| (Seconds != 0 && Nanos != 0 && (Seconds < 0) != (Nanos < 0)))
				{
					return false;
				}
				Out.push_back('"');
				if (Seconds < 0 || Nanos < 0)
				{
					Out.push_back('-');
				}
				AppendUnsigned(Out, static_cast<uint64>(Seconds < 0 ? -Seconds : Seconds));
				AppendFraction(Out, static_cast<int32>(Nanos < 0 ? -Nanos : Nanos));
				Out += "s\"";
				return true;
			}

			bool FieldMask(const FCodecMessage& Table, const void* Struct)
			{
				const FCodecField* Field = nullptr;
				const void* Paths = Member(Table, Struct, 1, Field);
				Out.push_back('"');
				const int32 Count = Paths && Field->Cardinality == EProtoFieldCardinality::Repeated && Field->Kind == EProtoFieldKind::String
					? Field->ArrayOps->Num(Paths)
					: 0;
				for (int32 Index = 0; Index < Count; ++Index)
				{
					const FString& Path = *static_cast<const FString*>(Field->ArrayOps->At(Paths, Index));
					if (Index > 0)
					{
						Out.push_back(',');
					}
					// snake_case to lowerCamel; a capital, or an underscore not before a small letter, has no JSON form.
					const int32 Length = Path.Len();
					FString Camel;
					Camel.Reserve(Length);
					for (int32 Char = 0; Char < Length; ++Char)
					{
						const TCHAR C = Path[Char];
						if (C >= 'A' && C <= 'Z')
						{
							return false;
						}
						if (C == '_')
						{
							const TCHAR NextChar = Char + 1 < Length ? Path[Char + 1] : TCHAR(0);
							if (NextChar < 'a' || NextChar > 'z')
							{
								return false;
							}
							Camel.AppendChar(static_cast<TCHAR>(NextChar - 'a' + 'A'));
							++Char;
							continue;
						}
						Camel.AppendChar(C);
					}
					AppendEscaped(Out, *Camel, Camel.Len());
				}
				Out.push_back('"');
				return true;
			}

			bool StructObject(const FCodecMessage& Table, const void* Struct, int32 Depth)
			{
				const FCodecField* Field = nullptr;
				const void* Fields = Member(Table, Struct, 1, Field);
				Out.push_back('{');
				if (Fields && Field->Cardinality == EProtoFieldCardinality::Map && Field->MapOps->Num(Fields) > 0)
				{
					if (Field->bMapValueTypeMissing)
					{
						return false;
					}
					FMapContext Ctx{this, Field, Depth, true, true};
					Field->MapOps->ForEach(Fields, &Ctx, &FJsonWriter::MapEntry);
					if (!Ctx.bOk)
					{
						return false;
					}
				}
				Out.push_back('}');
				return true;
			}

			bool List(const FCodecMessage& Table, const void* Struct, int32 Depth)
			{
				const FCodecField* Field = nullptr;
				const void* Values = Member(Table, Struct, 1, Field);
				Out.push_back('[');
				const int32 Count = Values && Field->Cardinality == EProtoFieldCardinality::Repeated ? Field->ArrayOps->Num(Values) : 0;
				for (int32 Index = 0; Index < Count; ++Index)
				{
					if (Index > 0)
					{
						Out.push_back(',');
					}
					if (!FieldValue(*Field, Field->ArrayOps->At(Values, Index), Depth))
					{
						return false;
					}
				}
				Out.push_back(']');
				return true;
			}

			bool Value(const FCodecMessage& Table, const void* Struct, int32 Depth)
			{
				// The kind set decides the form; a Value without one has no JSON form.
				for (const FCodecField& Field : Table.Fields)
				{
					if (Field.Use != EFieldUse::Normal || Field.Presence != EProtoFieldPresence::Oneof
						|| MemberAt<int32>(Struct, Field.CaseOffset) != Field.CaseValue)
					{
						continue;
					}
					const void* Member = static_cast<const uint8*>(Struct) + Field.Offset;
					switch (Field.Number)
					{
					case 1:
						Out += "null";
						return true;
					case 2:
					{
						const double Number = *static_cast<const double*>(Member);
						if (!std::isfinite(Number))
						{
							return false;
						}
						Text::AppendDouble(Out, Number);
						return true;
					}
					case 5:
					case 6:
					{
						const void* Object = Field.bIndirect ? Field.BoxedOps->Get(Member) : Member;
						return Object != nullptr && Message(*Field.Message, Object, Depth + 1);
					}
					default:
						return FieldValue(Field, Member, Depth);
					}
				}
				return false;
			}

			std::string& Out;
		};
	}

	bool EncodeJson(const FCodecMessage& Table, const void* Struct, std::string& Out)
	{
		Out.clear();
		FJsonWriter Writer(Out);
		return Writer.Message(Table, Struct, 0);
	}
}
