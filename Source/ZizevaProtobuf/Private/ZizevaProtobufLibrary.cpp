#include "ZizevaProtobufLibrary.h"

#include "Codec/ZizevaProtoCodecText.h"

THIRD_PARTY_INCLUDES_START
#pragma push_macro("check")
#pragma push_macro("verify")
#undef check
#undef verify
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/type_resolver_util.h>
#pragma pop_macro("verify")
#pragma pop_macro("check")
THIRD_PARTY_INCLUDES_END

#include <cmath>
#include <cstring>
#include <vector>

FZizevaDefPool::FZizevaDefPool()
	: Factory(MakeUnique<google::protobuf::DynamicMessageFactory>(&Pool))
	, Resolver(TUniquePtr<google::protobuf::util::TypeResolver>(
		  google::protobuf::util::NewTypeResolverForDescriptorPool("type.googleapis.com", &Pool)))
{
}

FZizevaDefPool::~FZizevaDefPool() = default;

namespace ZizevaProtobufLibrary
{
	namespace
	{
		using google::protobuf::Reflection;
		namespace Text = ZizevaProtoCodec::Text;

		/** Objects and arrays may nest this deep in JSON input. */
		constexpr int32 MaxJsonDepth = 64;
		/** Messages checked for their JSON form may nest this deep; binary input nests at most 100 levels. */
		constexpr int32 MaxCheckDepth = 200;

		std::string TypeUrl(const FDescriptor* Descriptor)
		{
			return "type.googleapis.com/" + Descriptor->full_name();
		}

		/** Finds a field by its JSON name or its declared name. */
		const FFieldDescriptor* FindJsonField(const FDescriptor* Descriptor, const std::string& Name)
		{
			for (int32 Index = 0; Index < Descriptor->field_count(); ++Index)
			{
				const FFieldDescriptor* Field = Descriptor->field(Index);
				if (Field->json_name() == Name || Field->name() == Name)
				{
					return Field;
				}
			}
			return nullptr;
		}

		/** Reads the four hex digits at Ptr (Ptr + 4 <= End); -1 when they are not hex. */
		int32 ReadHex4(const char* Ptr)
		{
			int32 Value = 0;
			for (int32 Index = 0; Index < 4; ++Index)
			{
				const int32 Digit = Text::HexDigit(Ptr[Index]);
				if (Digit < 0)
				{
					return -1;
				}
				Value = (Value << 4) | Digit;
			}
			return Value;
		}

		bool IsHighSurrogate(uint32 C)
		{
			return C >= 0xD800 && C <= 0xDBFF;
		}

		bool IsLowSurrogate(uint32 C)
		{
			return C >= 0xDC00 && C <= 0xDFFF;
		}

		/**
		 * Rewrites the escapes of JSON text written by the library into the plain form: only the quote, the
		 * backslash and control characters are escaped (\b \f \n \r \t by name, others as \u00xx); every other
		 * character, '<', '>', U+2028 and non-ASCII text included, stands as UTF-8.
		 */
		void NormalizeEscapes(const std::string& In, std::string& Out)
		{
			Out.clear();
			Out.reserve(In.size());
			bool bInString = false;
			const size_t Size = In.size();
			for (size_t Index = 0; Index < Size; ++Index)
			{
				const char C = In[Index];
				if (!bInString)
				{
					bInString = C == '"';
					Out.push_back(C);
					continue;
				}
				if (C == '"')
				{
					bInString = false;
					Out.push_back(C);
					continue;
				}
				if (C != '\\' || Index + 1 >= Size)
				{
					Out.push_back(C);
					continue;
				}

				const char Escape = In[Index + 1];
				if (Escape == '/')
				{
					Out.push_back('/');
					++Index;
					continue;
				}
				if (Escape != 'u' || Index + 6 > Size || ReadHex4(&In[Index + 2]) < 0)
				{
					Out.push_back(C);
					Out.push_back(Escape);
					++Index;
					continue;
				}

				uint32 CodePoint = static_cast<uint32>(ReadHex4(&In[Index + 2]));
				size_t Consumed = 6;
				if (IsHighSurrogate(CodePoint) && Index + 12 <= Size && In[Index + 6] == '\\' && In[Index + 7] == 'u')
				{
					const int32 Low = ReadHex4(&In[Index + 8]);
					if (Low >= 0 && IsLowSurrogate(static_cast<uint32>(Low)))
					{
						CodePoint = 0x10000 + ((CodePoint - 0xD800) << 10) + (static_cast<uint32>(Low) - 0xDC00);
						Consumed = 12;
					}
				}

				if (IsHighSurrogate(CodePoint) || IsLowSurrogate(CodePoint))
				{
					// An unpaired surrogate has no UTF-8 form; keep the escape.
					Out.append(In, Index, Consumed);
				}
				else if (CodePoint < 0x20 || CodePoint == '"' || CodePoint == '\\')
				{
					Text::AppendJsonEscape(Out, CodePoint);
				}
				else
				{
					Text::AppendCodePoint(Out, CodePoint);
				}
				Index += Consumed - 1;
			}
		}

		/** Finds what has no JSON form in a message, recursively. */
		class FJsonFormCheck
		{
		public:
			explicit FJsonFormCheck(FZizevaDefPool& InPool)
				: Pool(InPool)
			{
			}

			bool Message(const FMessage& Msg, int32 Depth)
			{
				if (Depth > MaxCheckDepth)
				{
					Error = "message nested too deeply";
					return false;
				}
				const FDescriptor* Descriptor = Msg.GetDescriptor();
				const Reflection* Refl = Msg.GetReflection();
				switch (Descriptor->well_known_type())
				{
				case FDescriptor::WELLKNOWNTYPE_VALUE:
					if (!Value(Msg))
					{
						return false;
					}
					break;
				case FDescriptor::WELLKNOWNTYPE_TIMESTAMP:
					return Timestamp(Msg);
				case FDescriptor::WELLKNOWNTYPE_DURATION:
					return Duration(Msg);
				case FDescriptor::WELLKNOWNTYPE_FIELDMASK:
					return FieldMask(Msg);
				case FDescriptor::WELLKNOWNTYPE_ANY:
					return Any(Msg, Depth);
				default:
					break;
				}

				if (Descriptor->options().map_entry())
				{
					// A map value that is a Value must be there: its JSON form is never empty.
					const FFieldDescriptor* ValueField = Descriptor->FindFieldByNumber(2);
					if (ValueField && ValueField->cpp_type() == FFieldDescriptor::CPPTYPE_MESSAGE
						&& ValueField->message_type()->well_known_type() == FDescriptor::WELLKNOWNTYPE_VALUE && !Refl->HasField(Msg, ValueField))
					{
						Error = "No value set in Value proto";
						return false;
					}
				}

				std::vector<const FFieldDescriptor*> Fields;
				Refl->ListFields(Msg, &Fields);
				for (const FFieldDescriptor* Field : Fields)
				{
					if (Field->cpp_type() != FFieldDescriptor::CPPTYPE_MESSAGE)
					{
						continue;
					}
					if (Field->is_repeated())
					{
						const int32 Count = Refl->FieldSize(Msg, Field);
						for (int32 Index = 0; Index < Count; ++Index)
						{
							if (!Message(Refl->GetRepeatedMessage(Msg, Field, Index), Depth + 1))
							{
								return false;
							}
						}
					}
					else if (!Message(Refl->GetMessage(Msg, Field), Depth + 1))
					{
						return false;
					}
				}
				return true;
			}

			std::string Error;

		private:
			bool Value(const FMessage& Msg)
			{
				std::vector<const FFieldDescriptor*> Fields;
				Msg.GetReflection()->ListFields(Msg, &Fields);
				if (Fields.empty())
				{
					Error = "No value set in Value proto";
					return false;
				}
				for (const FFieldDescriptor* Field : Fields)
				{
					if (Field->cpp_type() == FFieldDescriptor::CPPTYPE_DOUBLE && !std::isfinite(Msg.GetReflection()->GetDouble(Msg, Field)))
					{
						Error = "google.protobuf.Value cannot encode double values for infinity or nan";
						return false;
					}
				}
				return true;
			}

			bool ReadSecondsAndNanos(const FMessage& Msg, int64& OutSeconds, int32& OutNanos)
			{
				const FDescriptor* Descriptor = Msg.GetDescriptor();
				const FFieldDescriptor* SecondsField = Descriptor->FindFieldByNumber(1);
				const FFieldDescriptor* NanosField = Descriptor->FindFieldByNumber(2);
				if (!SecondsField || !NanosField || SecondsField->cpp_type() != FFieldDescriptor::CPPTYPE_INT64
					|| NanosField->cpp_type() != FFieldDescriptor::CPPTYPE_INT32)
				{
					Error = "malformed " + Descriptor->full_name();
					return false;
				}
				OutSeconds = Msg.GetReflection()->GetInt64(Msg, SecondsField);
				OutNanos = Msg.GetReflection()->GetInt32(Msg, NanosField);
				return true;
			}

			bool Timestamp(const FMessage& Msg)
			{
				int64 Seconds = 0;
				int32 Nanos = 0;
				if (!ReadSecondsAndNanos(Msg, Seconds, Nanos))
				{
					return false;
				}
				if (Seconds < Text::MinTimestampSeconds)
				{
					Error = "error formatting timestamp as JSON: minimum acceptable value is 0001-01-01T00:00:00Z";
					return false;
				}
				if (Seconds > Text::MaxTimestampSeconds)
				{
					Error = "error formatting timestamp as JSON: maximum acceptable value is 9999-12-31T23:59:59Z";
					return false;
				}
				if (Nanos < 0 || Nanos >= Text::NanosPerSecond)
				{
					Error = "error formatting timestamp as JSON: invalid nanos";
					return false;
				}
				return true;
			}

			bool Duration(const FMessage& Msg)
			{
				int64 Seconds = 0;
				int32 Nanos = 0;
				if (!ReadSecondsAndNanos(Msg, Seconds, Nanos))
				{
					return false;
				}
				if (Seconds > Text::MaxDurationSeconds || Seconds < -Text::MaxDurationSeconds || (Seconds != 0 && Nanos != 0 && (Seconds < 0) != (Nanos < 0)))
				{
					Error = "bad duration";
					return false;
				}
				if (Nanos <= -Text::NanosPerSecond || Nanos >= Text::NanosPerSecond)
				{
					Error = "error formatting duration as JSON: invalid nanos";
					return false;
				}
				return true;
			}

			bool FieldMask(const FMessage& Msg)
			{
				const FFieldDescriptor* Paths = Msg.GetDescriptor()->FindFieldByNumber(1);
				if (!Paths || !Paths->is_repeated() || Paths->cpp_type() != FFieldDescriptor::CPPTYPE_STRING)
				{
					Error = "malformed google.protobuf.FieldMask";
					return false;
				}
				const Reflection* Refl = Msg.GetReflection();
				const int32 Count = Refl->FieldSize(Msg, Paths);
				std::string Scratch;
				for (int32 Index = 0; Index < Count; ++Index)
				{
					const std::string& Path = Refl->GetRepeatedStringReference(Msg, Paths, Index, &Scratch);
					for (size_t Char = 0; Char < Path.size(); ++Char)
					{
						const char C = Path[Char];
						if (C >= 'A' && C <= 'Z')
						{
							Error = "Field mask element may not have upper-case letter.";
							return false;
						}
						if (C == '_' && (Char + 1 >= Path.size() || Path[Char + 1] < 'a' || Path[Char + 1] > 'z'))
						{
							Error = "Underscore must be followed by a lowercase letter.";
							return false;
						}
					}
				}
				return true;
			}

			bool Any(const FMessage& Msg, int32 Depth)
			{
				const FDescriptor* Descriptor = Msg.GetDescriptor();
				const FFieldDescriptor* UrlField = Descriptor->FindFieldByNumber(1);
				const FFieldDescriptor* ValueField = Descriptor->FindFieldByNumber(2);
				if (!UrlField || !ValueField || UrlField->cpp_type() != FFieldDescriptor::CPPTYPE_STRING
					|| ValueField->cpp_type() != FFieldDescriptor::CPPTYPE_STRING)
				{
					Error = "malformed google.protobuf.Any";
					return false;
				}
				const Reflection* Refl = Msg.GetReflection();
				const std::string Url = Refl->GetString(Msg, UrlField);
				const size_t Slash = Url.rfind('/');
				if (Slash == std::string::npos || Slash == 0 || Slash + 1 == Url.size())
				{
					Error = "Bad type URL: " + Url;
					return false;
				}
				const FDescriptor* Packed = Pool.Pool.FindMessageTypeByName(Url.substr(Slash + 1));
				if (!Packed)
				{
					Error = "Couldn't find Any type: " + Url.substr(Slash + 1);
					return false;
				}
				FArena Arena;
				FMessage* Inner = NewMessage(Pool, Packed, Arena);
				const std::string Bytes = Refl->GetString(Msg, ValueField);
				if (!Inner || Bytes.size() > static_cast<size_t>(MAX_int32)
					|| !ParseBinary(*Inner, reinterpret_cast<const uint8*>(Bytes.data()), static_cast<int32>(Bytes.size())))
				{
					Error = "Error decoding message in Any";
					return false;
				}
				return Message(*Inner, Depth + 1);
			}

			FZizevaDefPool& Pool;
		};

		/**
		 * Strict syntax pass over JSON input, walked along the schema: RFC 8259 only (no single quotes, bare
		 * keys, trailing commas, comments or raw control characters in strings), at most MaxJsonDepth nested
		 * containers, known member names, no member of a message given a value twice (by either of its names;
		 * a null gives none, unless null is the field's value), a bool as true or false only, the well-known
		 * types in their own JSON forms, no empty string standing for a number, and numbers judged by the codec's
		 * rules for their field's type. What it lets through is then converted by the library, with the forms the
		 * library reads otherwise handed on as the equivalent canonical text: a number as the exact text of the
		 * value the codec takes ("1e5" as "100000" for an integer, "-0" as -0.0 for a double), and base64 whose
		 * last character has bits no byte takes ("-_") with those bits cleared. Every other byte is handed on as
		 * it was.
		 */
		class FStrictJsonCheck
		{
		public:
			FStrictJsonCheck(const char* Text, int32 Size)
				: Ptr(Text)
				, End(Text + Size)
				, Copied(Text)
			{
			}

			bool Run(const FDescriptor* Root)
			{
				SkipSpace();
				if (Ptr == End)
				{
					return Fail("Unexpected EOF");
				}
				if (!ParseValue(ForMessage(Root)))
				{
					return false;
				}
				SkipSpace();
				if (Ptr != End)
				{
					return Fail("Unexpected characters after the JSON value");
				}
				if (bRewritten)
				{
					Rewritten.append(Copied, static_cast<size_t>(End - Copied));
					Copied = End;
				}
				return true;
			}

			/** Whether a value was rewritten; the text to hand on is then Rewritten (once Run has passed). */
			bool bRewritten = false;
			std::string Rewritten;
			std::string Error;

		private:
			enum class EShape : uint8
			{
				/** No constraint from the schema. */
				Free,
				/** An ordinary message: an object of its fields. */
				Message,
				/** An object whose members are all Values (google.protobuf.Struct). */
				Struct,
				/** An array of Values (google.protobuf.ListValue). */
				List,
				/** Any JSON value (google.protobuf.Value). */
				Value,
				/** A string (google.protobuf.Duration, google.protobuf.Timestamp). */
				String,
				/** A string of lowerCamel paths (google.protobuf.FieldMask). */
				FieldMask,
				/** A number, or a string holding one, of the numeric field Field. */
				Number,
				/** A value of the bool field Field: true or false. */
				Bool,
				/** A value of the bytes field Field: a base64 string. */
				Bytes,
				/** The object of the map field Field. */
				Map,
				/** The array of the repeated field Field. */
				Repeated,
			};

			struct FExpect
			{
				EShape Shape = EShape::Free;
				const FDescriptor* Message = nullptr;
				const FFieldDescriptor* Field = nullptr;
			};

			static FExpect ForMessage(const FDescriptor* Descriptor)
			{
				FExpect Expect;
				switch (Descriptor->well_known_type())
				{
				case FDescriptor::WELLKNOWNTYPE_UNSPECIFIED:
					Expect.Shape = EShape::Message;
					Expect.Message = Descriptor;
					break;
				case FDescriptor::WELLKNOWNTYPE_DURATION:
				case FDescriptor::WELLKNOWNTYPE_TIMESTAMP:
					Expect.Shape = EShape::String;
					break;
				case FDescriptor::WELLKNOWNTYPE_FIELDMASK:
					Expect.Shape = EShape::FieldMask;
					break;
				case FDescriptor::WELLKNOWNTYPE_STRUCT:
					Expect.Shape = EShape::Struct;
					break;
				case FDescriptor::WELLKNOWNTYPE_LISTVALUE:
					Expect.Shape = EShape::List;
					break;
				case FDescriptor::WELLKNOWNTYPE_VALUE:
					Expect.Shape = EShape::Value;
					break;
				default:
					break;
				}
				return Expect;
			}

			/** What one value of Field looks like (one element, for a repeated field). */
			static FExpect ForElement(const FFieldDescriptor* Field)
			{
				switch (Field->cpp_type())
				{
				case FFieldDescriptor::CPPTYPE_MESSAGE:
					return ForMessage(Field->message_type());
				case FFieldDescriptor::CPPTYPE_INT32:
				case FFieldDescriptor::CPPTYPE_INT64:
				case FFieldDescriptor::CPPTYPE_UINT32:
				case FFieldDescriptor::CPPTYPE_UINT64:
				case FFieldDescriptor::CPPTYPE_FLOAT:
				case FFieldDescriptor::CPPTYPE_DOUBLE:
				{
					FExpect Expect;
					Expect.Shape = EShape::Number;
					Expect.Field = Field;
					return Expect;
				}
				case FFieldDescriptor::CPPTYPE_BOOL:
				{
					FExpect Expect;
					Expect.Shape = EShape::Bool;
					Expect.Field = Field;
					return Expect;
				}
				default:
				{
					FExpect Expect;
					Expect.Shape = Field->type() == FFieldDescriptor::TYPE_BYTES ? EShape::Bytes : EShape::Free;
					Expect.Field = Field;
					return Expect;
				}
				}
			}

			static FExpect ForField(const FFieldDescriptor* Field)
			{
				FExpect Expect;
				Expect.Field = Field;
				if (Field->is_map())
				{
					Expect.Shape = EShape::Map;
					return Expect;
				}
				if (Field->is_repeated())
				{
					Expect.Shape = EShape::Repeated;
					return Expect;
				}
				return ForElement(Field);
			}

			bool Fail(const char* Reason)
			{
				Error = Reason;
				return false;
			}

			void SkipSpace()
			{
				while (Ptr != End && (*Ptr == ' ' || *Ptr == '\t' || *Ptr == '\n' || *Ptr == '\r'))
				{
					++Ptr;
				}
			}

			bool ParseValue(const FExpect& Expect)
			{
				SkipSpace();
				if (Ptr == End)
				{
					return Fail("Unexpected EOF");
				}
				const char C = *Ptr;
				switch (Expect.Shape)
				{
				case EShape::Message:
				case EShape::Struct:
				case EShape::Map:
					if (C != '{')
					{
						return Fail("Expected an object");
					}
					return ParseObject(Expect);
				case EShape::List:
				case EShape::Repeated:
					if (C != '[')
					{
						return Fail("Expected an array");
					}
					return ParseArray(Expect);
				case EShape::String:
				case EShape::FieldMask:
				{
					if (C != '"')
					{
						return Fail("Expected a string");
					}
					std::string Text;
					if (!ParseString(&Text))
					{
						return false;
					}
					if (Expect.Shape == EShape::FieldMask && Text.find('_') != std::string::npos)
					{
						return Fail("field mask may not contain '_'");
					}
					return true;
				}
				case EShape::Number:
					if (C == '"' || C == '-' || (C >= '0' && C <= '9'))
					{
						return ParseNumberValue(Expect.Field);
					}
					return ParseAny();
				case EShape::Bool:
					if (C == '"')
					{
						// A quoted bool ("true") is a string, not a bool.
						Error = "expected 'true' or 'false' (field: " + Expect.Field->full_name() + ")";
						return false;
					}
					return ParseAny();
				case EShape::Bytes:
					if (C == '"')
					{
						const char* Token = Ptr;
						std::string Base64;
						if (!ParseString(&Base64))
						{
							return false;
						}
						if (Text::ClearBase64UnusedBits(Base64))
						{
							// The text is base64 alone now, which needs no escape.
							Replace(Token, "\"" + Base64 + "\"");
						}
						return true;
					}
					return ParseAny();
				case EShape::Value:
				{
					if (C == '{')
					{
						FExpect Struct;
						Struct.Shape = EShape::Struct;
						return ParseObject(Struct);
					}
					if (C == '[')
					{
						FExpect List;
						List.Shape = EShape::List;
						return ParseArray(List);
					}
					if (C == '-' || (C >= '0' && C <= '9'))
					{
						return ParseNumberValue(nullptr);
					}
					return ParseAny();
				}
				case EShape::Free:
				default:
					return ParseAny();
				}
			}

			/** Puts Replacement in the text handed on in place of the input from Token to Ptr (the value just read). */
			void Replace(const char* Token, const std::string& Replacement)
			{
				Rewritten.append(Copied, static_cast<size_t>(Token - Copied));
				Rewritten += Replacement;
				Copied = Ptr;
				bRewritten = true;
			}

			/**
			 * A number of the numeric field Field, or of a google.protobuf.Value where Field is null, quoted or not
			 * (a Value's string stays a string). It is judged by the codec's rules for the field's type, so that both
			 * JSON paths take and refuse the same texts, and handed on as text the library reads as that very value:
			 * an integer as its digits, a float or double as a number that reads back as the same double, NaN and
			 * the infinities as their quoted words. Text that is already that form goes on as it is, and so does an
			 * unquoted float or double that the library reads alike, without being written again.
			 */
			bool ParseNumberValue(const FFieldDescriptor* Field)
			{
				const char* Token = Ptr;
				std::string Quoted;
				bool bIntegral = true;
				const bool bQuoted = *Ptr == '"';
				if (bQuoted)
				{
					if (!ParseString(&Quoted))
					{
						return false;
					}
					if (Quoted.empty())
					{
						Error = "Empty string is not a valid number (field: " + Field->full_name()
							+ "). This will be an error in a future version.";
						return false;
					}
				}
				else if (!ParseNumber(bIntegral))
				{
					return false;
				}
				const size_t Size = static_cast<size_t>(Ptr - Token);
				std::string Exact;
				std::string Digits;
				const FFieldDescriptor::CppType Type = Field ? Field->cpp_type() : FFieldDescriptor::CPPTYPE_DOUBLE;
				if (Type == FFieldDescriptor::CPPTYPE_FLOAT || Type == FFieldDescriptor::CPPTYPE_DOUBLE)
				{
					const bool bFloat = Type == FFieldDescriptor::CPPTYPE_FLOAT;
					double Value = 0.0;
					if (!(bQuoted ? Text::FloatingFromQuotedText(Quoted, bFloat, Value) : Text::FloatingFromNumber(Token, Size, bFloat, Value)))
					{
						return RefuseNumber(Field, Token);
					}
					if (!bQuoted && IsReadAlikeByTheLibrary(bIntegral, Value))
					{
						return true;
					}
					if (std::isnan(Value))
					{
						Exact = "\"NaN\"";
					}
					else if (std::isinf(Value))
					{
						Exact = Value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
					}
					else
					{
						// With neither a point nor an exponent the library would read an integer, and lose minus zero.
						Text::AppendDouble(Exact, Value);
						if (Exact.find_first_of(".e") == std::string::npos)
						{
							Exact += ".0";
						}
					}
				}
				else
				{
					const bool bSigned = Type == FFieldDescriptor::CPPTYPE_INT32 || Type == FFieldDescriptor::CPPTYPE_INT64;
					const Text::FIntegerRange Range{bSigned, Type == FFieldDescriptor::CPPTYPE_INT64 || Type == FFieldDescriptor::CPPTYPE_UINT64};
					int64 Value = 0;
					if (!(bQuoted ? Text::IntegerFromQuotedText(Quoted, Range, Value) : Text::IntegerFromNumber(Token, Size, bIntegral, Range, Value)))
					{
						return RefuseNumber(Field, Token);
					}
					Digits = bSigned ? std::to_string(Value) : std::to_string(static_cast<uint64>(Value));
					Exact = "\"" + Digits + "\"";
				}
				const auto Is = [Token, Size](const std::string& Form) {
					return Form.size() == Size && std::memcmp(Token, Form.data(), Size) == 0;
				};
				if (!Is(Exact) && !Is(Digits))
				{
					Replace(Token, Exact);
				}
				return true;
			}

			/**
			 * Whether the library reads an unquoted number that the codec reads as Value (a float's value, rounded to a
			 * float, where the field is one) as that very value. It reads a number as the codec does, the nearest
			 * double, for a float rounded once more; but digits alone it reads as an integer first, which is the same
			 * number only where a double holds that integer exactly, and which loses minus zero.
			 */
			static bool IsReadAlikeByTheLibrary(bool bIntegral, double Value)
			{
				// 2^53: a double holds every integer below it.
				constexpr double ExactIntegersBelow = 9007199254740992.0;
				return !bIntegral || (std::fabs(Value) < ExactIntegersBelow && !(Value == 0.0 && std::signbit(Value)));
			}

			/** Refuses the number from Token to Ptr for Field (a Value's number where Field is null). */
			bool RefuseNumber(const FFieldDescriptor* Field, const char* Token)
			{
				Error = "invalid value " + std::string(Token, static_cast<size_t>(Ptr - Token)) + " for type "
					+ (Field ? std::string(Field->type_name()) + " (field: " + Field->full_name() + ")" : std::string("double"));
				return false;
			}

			bool ParseAny()
			{
				const char C = *Ptr;
				if (C == '{')
				{
					return ParseObject(FExpect());
				}
				if (C == '[')
				{
					return ParseArray(FExpect());
				}
				if (C == '"')
				{
					return ParseString(nullptr);
				}
				if (C == '-' || (C >= '0' && C <= '9'))
				{
					bool bIntegral = false;
					return ParseNumber(bIntegral);
				}
				if (C == 't')
				{
					return ParseLiteral("true");
				}
				if (C == 'f')
				{
					return ParseLiteral("false");
				}
				if (C == 'n')
				{
					return ParseLiteral("null");
				}
				return Fail("Unexpected character");
			}

			bool ParseLiteral(const char* Literal)
			{
				const size_t Length = strlen(Literal);
				if (static_cast<size_t>(End - Ptr) < Length || memcmp(Ptr, Literal, Length) != 0)
				{
					return Fail("Unexpected literal");
				}
				Ptr += Length;
				return true;
			}

			bool SkipDigits()
			{
				const char* Start = Ptr;
				while (Ptr != End && *Ptr >= '0' && *Ptr <= '9')
				{
					++Ptr;
				}
				return Ptr != Start;
			}

			/** Parses the number at Ptr; bOutIntegral says whether it has neither a fraction nor an exponent. */
			bool ParseNumber(bool& bOutIntegral)
			{
				bOutIntegral = true;
				if (*Ptr == '-')
				{
					++Ptr;
				}
				if (Ptr != End && *Ptr == '0')
				{
					++Ptr;
					if (Ptr != End && *Ptr >= '0' && *Ptr <= '9')
					{
						return Fail("number cannot have leading zero");
					}
				}
				else if (!SkipDigits())
				{
					return Fail("Expected one or more digits");
				}
				if (Ptr != End && *Ptr == '.')
				{
					bOutIntegral = false;
					++Ptr;
					if (!SkipDigits())
					{
						return Fail("Expected one or more digits");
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
					if (!SkipDigits())
					{
						return Fail("Expected one or more digits");
					}
				}
				return true;
			}

			/** Parses the string at Ptr (which is at its opening quote), decoding it into Out when given. */
			bool ParseString(std::string* Out)
			{
				++Ptr;
				while (Ptr != End)
				{
					const unsigned char C = static_cast<unsigned char>(*Ptr++);
					if (C == '"')
					{
						return true;
					}
					if (C < 0x20)
					{
						return Fail("Invalid char in JSON string");
					}
					if (C != '\\')
					{
						if (Out)
						{
							Out->push_back(static_cast<char>(C));
						}
						continue;
					}
					if (Ptr == End)
					{
						break;
					}
					const char Escape = *Ptr++;
					char Plain = 0;
					switch (Escape)
					{
					case '"': Plain = '"'; break;
					case '\\': Plain = '\\'; break;
					case '/': Plain = '/'; break;
					case 'b': Plain = '\b'; break;
					case 'f': Plain = '\f'; break;
					case 'n': Plain = '\n'; break;
					case 'r': Plain = '\r'; break;
					case 't': Plain = '\t'; break;
					case 'u':
					{
						uint32 CodePoint = 0;
						if (!ParseCodePoint(CodePoint))
						{
							return false;
						}
						if (Out)
						{
							Text::AppendCodePoint(*Out, CodePoint);
						}
						continue;
					}
					default:
						return Fail("Invalid escape char");
					}
					if (Out)
					{
						Out->push_back(Plain);
					}
				}
				return Fail("EOF inside string");
			}

			/** Parses the hex digits after "\u", and a low surrogate after a high one. */
			bool ParseCodePoint(uint32& OutCodePoint)
			{
				if (End - Ptr < 4)
				{
					return Fail("EOF inside string");
				}
				const int32 First = ReadHex4(Ptr);
				if (First < 0)
				{
					return Fail("Invalid hex digit");
				}
				Ptr += 4;
				uint32 CodePoint = static_cast<uint32>(First);
				if (IsLowSurrogate(CodePoint))
				{
					return Fail("Unpaired low surrogate");
				}
				if (IsHighSurrogate(CodePoint))
				{
					if (End - Ptr < 6 || Ptr[0] != '\\' || Ptr[1] != 'u')
					{
						return Fail("Invalid low surrogate");
					}
					const int32 Low = ReadHex4(Ptr + 2);
					if (Low < 0 || !IsLowSurrogate(static_cast<uint32>(Low)))
					{
						return Fail("Invalid low surrogate");
					}
					Ptr += 6;
					CodePoint = 0x10000 + ((CodePoint - 0xD800) << 10) + (static_cast<uint32>(Low) - 0xDC00);
				}
				OutCodePoint = CodePoint;
				return true;
			}

			/** Whether JSON null may stand for one element of an array or one value of a map of this shape: only
			 *  where null is itself a value (google.protobuf.Value, google.protobuf.NullValue). */
			static bool IsNullAllowed(const FExpect& Element)
			{
				if (Element.Shape == EShape::Value)
				{
					return true;
				}
				return Element.Field && Element.Field->cpp_type() == FFieldDescriptor::CPPTYPE_ENUM
					&& Element.Field->enum_type()->full_name() == "google.protobuf.NullValue";
			}

			bool AtNull() const
			{
				return Ptr != End && *Ptr == 'n';
			}

			bool Enter()
			{
				if (++Depth > MaxJsonDepth)
				{
					return Fail("Recursion limit exceeded");
				}
				return true;
			}

			/**
			 * What the member named Key of an object of shape Expect must look like, and in a message the field it
			 * names; false for an unknown member.
			 */
			bool MemberExpect(const FExpect& Expect, const std::string& Key, FExpect& OutMember, const FFieldDescriptor*& OutField)
			{
				OutField = nullptr;
				switch (Expect.Shape)
				{
				case EShape::Message:
				{
					const FFieldDescriptor* Field = FindJsonField(Expect.Message, Key);
					if (!Field)
					{
						Error = "No such field: " + Key;
						return false;
					}
					OutField = Field;
					OutMember = ForField(Field);
					return true;
				}
				case EShape::Struct:
					OutMember = FExpect();
					OutMember.Shape = EShape::Value;
					return true;
				case EShape::Map:
					OutMember = ForElement(Expect.Field->message_type()->map_value());
					return true;
				default:
					OutMember = FExpect();
					return true;
				}
			}

			bool ParseObject(const FExpect& Expect)
			{
				if (!Enter())
				{
					return false;
				}
				++Ptr;
				SkipSpace();
				if (Ptr != End && *Ptr == '}')
				{
					++Ptr;
					--Depth;
					return true;
				}
				// The fields of a message (by index) this object has given a value.
				std::vector<bool> Given;
				while (true)
				{
					SkipSpace();
					if (Ptr == End || *Ptr != '"')
					{
						return Fail("Object must start with string");
					}
					std::string Key;
					if (!ParseString(&Key))
					{
						return false;
					}
					SkipSpace();
					if (Ptr == End || *Ptr != ':')
					{
						return Fail("Expected: ':'");
					}
					++Ptr;
					FExpect Member;
					const FFieldDescriptor* Field = nullptr;
					if (!MemberExpect(Expect, Key, Member, Field))
					{
						return false;
					}
					SkipSpace();
					// A member may be given a value once, by either of its names; a null gives it none, unless null is
					// what the field holds (a single google.protobuf.Value or google.protobuf.NullValue).
					if (Field && (!AtNull() || (!Field->is_repeated() && IsNullAllowed(Member))))
					{
						Given.resize(static_cast<size_t>(Expect.Message->field_count()));
						if (Given[static_cast<size_t>(Field->index())])
						{
							Error = "'" + Key + "' has already been set";
							return false;
						}
						Given[static_cast<size_t>(Field->index())] = true;
					}
					// A field given as null keeps its default; a map value may be null only where null is a value.
					if (Expect.Shape == EShape::Map && AtNull() && !IsNullAllowed(Member))
					{
						return Fail("null is not a valid map value");
					}
					const bool bNullField = Expect.Shape == EShape::Message && AtNull();
					if (!(bNullField ? ParseLiteral("null") : ParseValue(Member)))
					{
						return false;
					}
					SkipSpace();
					if (Ptr == End)
					{
						return Fail("Unexpected EOF");
					}
					if (*Ptr == ',')
					{
						++Ptr;
						continue;
					}
					if (*Ptr == '}')
					{
						++Ptr;
						--Depth;
						return true;
					}
					return Fail("Expected: ',' or '}'");
				}
			}

			bool ParseArray(const FExpect& Expect)
			{
				if (!Enter())
				{
					return false;
				}
				FExpect Element;
				if (Expect.Shape == EShape::List)
				{
					Element.Shape = EShape::Value;
				}
				else if (Expect.Shape == EShape::Repeated)
				{
					Element = ForElement(Expect.Field);
				}
				++Ptr;
				SkipSpace();
				if (Ptr != End && *Ptr == ']')
				{
					++Ptr;
					--Depth;
					return true;
				}
				while (true)
				{
					SkipSpace();
					if (Expect.Shape == EShape::Repeated && AtNull() && !IsNullAllowed(Element))
					{
						return Fail("null is not a valid array element");
					}
					// The library would take the elements of an array inside the field's array as the field's own.
					if (Expect.Shape == EShape::Repeated && Ptr != End && *Ptr == '[' && Element.Shape != EShape::List
						&& Element.Shape != EShape::Value)
					{
						return Fail("an array is not a valid array element");
					}
					if (!ParseValue(Element))
					{
						return false;
					}
					SkipSpace();
					if (Ptr == End)
					{
						return Fail("Unexpected EOF");
					}
					if (*Ptr == ',')
					{
						++Ptr;
						continue;
					}
					if (*Ptr == ']')
					{
						++Ptr;
						--Depth;
						return true;
					}
					return Fail("Expected: ',' or ']'");
				}
			}

			const char* Ptr;
			const char* End;
			/** The end of the input copied into Rewritten so far. */
			const char* Copied;
			int32 Depth = 0;
		};
	}

	FMessage* NewMessage(FZizevaDefPool& Pool, const FDescriptor* Descriptor, FArena& Arena)
	{
		if (!Descriptor || Descriptor->file()->pool() != &Pool.Pool)
		{
			return nullptr;
		}
		const FMessage* Prototype = Pool.Factory->GetPrototype(Descriptor);
		return Prototype ? Prototype->New(&Arena) : nullptr;
	}

	bool ParseBinary(FMessage& Message, const uint8* Data, int32 Size, int32 RecursionLimit)
	{
		if (Size < 0 || (Size > 0 && !Data))
		{
			return false;
		}
		google::protobuf::LogSilencer Silence;
		google::protobuf::io::CodedInputStream Input(Data, Size);
		Input.SetRecursionLimit(RecursionLimit);
		return Message.ParseFromCodedStream(&Input) && Input.ConsumedEntireMessage();
	}

	bool SerializeBinary(const FMessage& Message, std::string& OutBytes)
	{
		// The library refuses messages over 2 GiB itself; the count must also fit an engine array.
		google::protobuf::LogSilencer Silence;
		return Message.SerializeToString(&OutBytes) && OutBytes.size() <= static_cast<size_t>(MAX_int32);
	}

	bool EncodeJson(FZizevaDefPool& Pool, const FMessage& Message, EJsonStyle Style, std::string& OutText, std::string& OutError)
	{
		FJsonFormCheck Check(Pool);
		if (!Check.Message(Message, 0))
		{
			OutError = Check.Error;
			return false;
		}

		std::string Binary;
		if (!SerializeBinary(Message, Binary))
		{
			OutError = "message too large";
			return false;
		}

		google::protobuf::util::JsonPrintOptions Options;
		Options.add_whitespace = false;
		Options.always_print_primitive_fields = Style == EJsonStyle::Template;
		Options.preserve_proto_field_names = Style == EJsonStyle::Template;
		Options.always_print_enums_as_ints = false;

		std::string Text;
		google::protobuf::util::Status Status;
		{
			google::protobuf::LogSilencer Silence;
			Status = google::protobuf::util::BinaryToJsonString(Pool.Resolver.Get(), TypeUrl(Message.GetDescriptor()), Binary, &Text, Options);
		}
		if (!Status.ok())
		{
			OutError = std::string(Status.message());
			return false;
		}
		if (Text.size() > static_cast<size_t>(MAX_int32))
		{
			OutError = "JSON text too large";
			return false;
		}
		NormalizeEscapes(Text, OutText);
		return true;
	}

	bool DecodeJson(FZizevaDefPool& Pool, const char* Text, int32 Size, FMessage& Message, std::string& OutError)
	{
		OutError.clear();
		if (!Text || Size <= 0)
		{
			return false;
		}

		FStrictJsonCheck Check(Text, Size);
		if (!Check.Run(Message.GetDescriptor()))
		{
			OutError = Check.Error;
			return false;
		}
		const google::protobuf::StringPiece Json = Check.bRewritten
			? google::protobuf::StringPiece(Check.Rewritten)
			: google::protobuf::StringPiece(Text, static_cast<size_t>(Size));

		google::protobuf::util::JsonParseOptions Options;
		Options.ignore_unknown_fields = false;
		Options.case_insensitive_enum_parsing = false;

		std::string Binary;
		google::protobuf::util::Status Status;
		{
			google::protobuf::LogSilencer Silence;
			Status = google::protobuf::util::JsonToBinaryString(Pool.Resolver.Get(), TypeUrl(Message.GetDescriptor()), Json, &Binary, Options);
		}
		if (!Status.ok())
		{
			OutError = std::string(Status.message());
			return false;
		}
		// The syntax pass bounds the JSON to MaxJsonDepth containers. Inside a Value a container takes up to
		// three message levels (Value, Struct, map entry), so the binary form may nest deeper than binary input.
		if (Binary.size() > static_cast<size_t>(MAX_int32)
			|| !ParseBinary(Message, reinterpret_cast<const uint8*>(Binary.data()), static_cast<int32>(Binary.size()), 3 * MaxJsonDepth + 8))
		{
			OutError = "the decoded message does not parse";
			return false;
		}
		return true;
	}
}
