// Parsing with nlohmann's SAX parser, building the value tree directly (no recursion, member order kept,
// a repeated member name keeps the last value in the first one's place). Nesting is bounded, so that
// everything that later walks or frees the tree recursively stays within the stack.
#include "Serialization/JsonReader.h"

#include "Dom/JsonObject.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace UE::Json::Private
{
	namespace
	{
		// Appends one code point as one to four bytes: the lead byte tells the length and each
		// following byte carries six bits. U+20AC becomes E2 82 AC.
		void AppendUtf8(std::string& Out, uint32 CodePoint)
		{
			if (CodePoint < 0x80)
			{
				Out.push_back(char(CodePoint));
			}
			else if (CodePoint < 0x800)
			{
				Out.push_back(char(0xC0 | (CodePoint >> 6)));
				Out.push_back(char(0x80 | (CodePoint & 0x3F)));
			}
			else if (CodePoint < 0x10000)
			{
				Out.push_back(char(0xE0 | (CodePoint >> 12)));
				Out.push_back(char(0x80 | ((CodePoint >> 6) & 0x3F)));
				Out.push_back(char(0x80 | (CodePoint & 0x3F)));
			}
			else
			{
				Out.push_back(char(0xF0 | (CodePoint >> 18)));
				Out.push_back(char(0x80 | ((CodePoint >> 12) & 0x3F)));
				Out.push_back(char(0x80 | ((CodePoint >> 6) & 0x3F)));
				Out.push_back(char(0x80 | (CodePoint & 0x3F)));
			}
		}

		/** UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD. */
		std::string Utf16ToUtf8(const TCHAR* Text, int32 Length)
		{
			std::string Out;
			Out.reserve(size_t(Length));
			for (int32 Index = 0; Index < Length; ++Index)
			{
				const uint32 Unit = Text[Index];
				if (Unit >= 0xD800 && Unit <= 0xDBFF && Index + 1 < Length && Text[Index + 1] >= 0xDC00 && Text[Index + 1] <= 0xDFFF)
				{
					// Each half of the pair supplies ten bits: D83D DE00 gives 0x10000 + 0xF400 +
					// 0x200 = 0x1F600. The extra step past the second half keeps it from being
					// read again as an unpaired one.
					AppendUtf8(Out, 0x10000 + ((Unit - 0xD800) << 10) + (uint32(Text[Index + 1]) - 0xDC00));
					++Index;
				}
				else if (Unit >= 0xD800 && Unit <= 0xDFFF)
				{
					AppendUtf8(Out, 0xFFFD);
				}
				else
				{
					AppendUtf8(Out, Unit);
				}
			}
			return Out;
		}

		/** UTF-8 (already validated by the parser) to an engine string. */
		FString Utf8ToString(const std::string& Text)
		{
			std::u16string Out;
			Out.reserve(Text.size());
			const size_t Size = Text.size();
			for (size_t Index = 0; Index < Size;)
			{
				const uint8 Lead = uint8(Text[Index]);
				// These defaults cover a byte that starts no complete sequence: it yields U+FFFD
				// and the loop still moves on by one byte.
				uint32 CodePoint = 0xFFFD;
				size_t Length = 1;
				if (Lead < 0x80)
				{
					CodePoint = Lead;
				}
				else if ((Lead & 0xE0) == 0xC0 && Index + 1 < Size)
				{
					CodePoint = ((Lead & 0x1Fu) << 6) | (uint8(Text[Index + 1]) & 0x3Fu);
					Length = 2;
				}
				else if ((Lead & 0xF0) == 0xE0 && Index + 2 < Size)
				{
					CodePoint = ((Lead & 0x0Fu) << 12) | ((uint8(Text[Index + 1]) & 0x3Fu) << 6) | (uint8(Text[Index + 2]) & 0x3Fu);
					Length = 3;
				}
				else if ((Lead & 0xF8) == 0xF0 && Index + 3 < Size)
				{
					CodePoint = ((Lead & 0x07u) << 18) | ((uint8(Text[Index + 1]) & 0x3Fu) << 12) | ((uint8(Text[Index + 2]) & 0x3Fu) << 6) | (uint8(Text[Index + 3]) & 0x3Fu);
					Length = 4;
				}
				Index += Length;
				if (CodePoint >= 0x10000)
				{
					// Code points above 0xFFFF need two UTF-16 units; this undoes the pairing in
					// Utf16ToUtf8.
					CodePoint -= 0x10000;
					Out.push_back(char16_t(0xD800 + (CodePoint >> 10)));
					Out.push_back(char16_t(0xDC00 + (CodePoint & 0x3FF)));
				}
				else
				{
					Out.push_back(char16_t(CodePoint));
				}
			}
			return FString(int32(Out.size()), Out.data());
		}

		using FJson = nlohmann::json;

		// Receives the parser's events and assembles the values. Each open container has a frame
		// on Stack; a scalar goes into the top frame at once, a container goes into its parent
		// when it closes. Returning false from a callback stops the parse.
		class FTreeBuilder : public nlohmann::json_sax<FJson>
		{
		public:
			explicit FTreeBuilder(bool bInStoreNumbersAsStrings)
				: bStoreNumbersAsStrings(bInStoreNumbersAsStrings)
			{
			}

			// Set when the outermost container closes, so it stays null if parsing stops before
			// that.
			TSharedPtr<FJsonValue> Root;
			std::string Error;
			size_t ErrorPosition = 0;
			// Parser messages already name the line and column, so ParseUtf8 appends its own
			// position only when this is false.
			bool bErrorFromParser = false;
			bool bDepthExceeded = false;

			bool null() override { return AddValue(MakeShared<FJsonValueNull>()); }
			bool boolean(bool Value) override { return AddValue(MakeShared<FJsonValueBoolean>(Value)); }

			bool number_integer(number_integer_t Value) override
			{
				// As text the integer keeps all its digits; as a double, values beyond 2^53 may be
				// rounded.
				return bStoreNumbersAsStrings ? AddNumberText(std::to_string(Value)) : AddValue(MakeShared<FJsonValueNumber>(double(Value)));
			}

			bool number_unsigned(number_unsigned_t Value) override
			{
				return bStoreNumbersAsStrings ? AddNumberText(std::to_string(Value)) : AddValue(MakeShared<FJsonValueNumber>(double(Value)));
			}

			bool number_float(number_float_t Value, const string_t& Text) override
			{
				// Text is the token as written in the document, so 1.50 keeps its trailing zero
				// and 1e3 its exponent.
				return bStoreNumbersAsStrings ? AddNumberText(Text) : AddValue(MakeShared<FJsonValueNumber>(Value));
			}

			bool string(string_t& Value) override { return AddValue(MakeShared<FJsonValueString>(Utf8ToString(Value))); }

			// JSON text has no binary values; this exists because the interface requires it.
			bool binary(binary_t&) override { return false; }

			bool start_object(std::size_t) override
			{
				if (!EnterContainer())
				{
					return false;
				}
				FFrame Frame;
				Frame.Object = MakeShared<FJsonObject>();
				Stack.push_back(MoveTemp(Frame));
				return true;
			}

			bool key(string_t& Value) override
			{
				// The name arrives before its value and waits in the frame. An object nested in
				// that value gets its own frame, so its keys cannot overwrite this one.
				Stack.back().PendingKey = Utf8ToString(Value);
				return true;
			}

			bool end_object() override
			{
				// The frame must be popped before AddValue runs, since AddValue stores into
				// whatever is then on top: the parent container, or Root when nothing is left.
				FFrame Frame = MoveTemp(Stack.back());
				Stack.pop_back();
				return AddValue(MakeShared<FJsonValueObject>(MoveTemp(Frame.Object)));
			}

			bool start_array(std::size_t) override
			{
				if (!EnterContainer())
				{
					return false;
				}
				Stack.push_back(FFrame());
				return true;
			}

			bool end_array() override
			{
				FFrame Frame = MoveTemp(Stack.back());
				Stack.pop_back();
				return AddValue(MakeShared<FJsonValueArray>(MoveTemp(Frame.Array)));
			}

			bool parse_error(std::size_t Position, const std::string&, const nlohmann::detail::exception& Exception) override
			{
				// "[json.exception.parse_error.101] parse error at line 1, column 5: ..." without the bracketed id.
				std::string What = Exception.what();
				const size_t Bracket = What.find("] ");
				Error = Bracket != std::string::npos ? What.substr(Bracket + 2) : What;
				ErrorPosition = Position;
				bErrorFromParser = true;
				return false;
			}

		private:
			struct FFrame
			{
				// Null marks the frame as an array; AddValue uses this to choose between setting a
				// field and appending.
				TSharedPtr<FJsonObject> Object;
				TArray<TSharedPtr<FJsonValue>> Array;
				FString PendingKey;
			};

			bool EnterContainer()
			{
				// Checked before the new frame is pushed, so exactly MaxNestingDepth open
				// containers are allowed and the next one is refused.
				if (Stack.size() >= size_t(MaxNestingDepth))
				{
					Error = "Nested more than " + std::to_string(MaxNestingDepth) + " levels deep.";
					bDepthExceeded = true;
					return false;
				}
				return true;
			}

			bool AddNumberText(const std::string& Text)
			{
				return AddValue(MakeShared<FJsonValueNumberString>(Utf8ToString(Text)));
			}

			bool AddValue(TSharedPtr<FJsonValue> Value)
			{
				if (Stack.empty())
				{
					if (Value->Type != EJson::Object && Value->Type != EJson::Array)
					{
						Error = "Open Curly or Square Brace token expected, but not found.";
						return false;
					}
					Root = MoveTemp(Value);
					return true;
				}
				FFrame& Top = Stack.back();
				if (Top.Object.IsValid())
				{
					Top.Object->SetField(Top.PendingKey, Value);
				}
				else
				{
					Top.Array.Add(MoveTemp(Value));
				}
				return true;
			}

			bool bStoreNumbersAsStrings;
			std::vector<FFrame> Stack;
		};

		/** Where the first container deeper than the bound opens (the SAX callbacks carry no position). */
		size_t FindTooDeepContainer(const std::string& Text)
		{
			// Counts brackets the same way the builder counts frames, skipping strings so that a
			// bracket inside one does not count.
			int32 Depth = 0;
			bool bInString = false;
			for (size_t Index = 0; Index < Text.size(); ++Index)
			{
				const char Char = Text[Index];
				if (bInString)
				{
					if (Char == '\\')
					{
						// Skips the escaped character, so that \" does not end the string.
						++Index;
					}
					else if (Char == '"')
					{
						bInString = false;
					}
				}
				else if (Char == '"')
				{
					bInString = true;
				}
				else if (Char == '{' || Char == '[')
				{
					if (++Depth > MaxNestingDepth)
					{
						return Index;
					}
				}
				else if (Char == '}' || Char == ']')
				{
					--Depth;
				}
			}
			return Text.size();
		}

		bool ParseUtf8(const std::string& Text, bool bStoreNumbersAsStrings, FParseResult& OutResult)
		{
			FTreeBuilder Builder(bStoreNumbersAsStrings);
			bool bOk = false;
			// A scalar at the top level is refused before anything is read past it.
			size_t FirstToken = Text.find_first_not_of(" \t\r\n");
			if (FirstToken != std::string::npos && Text.compare(FirstToken, 3, "\xEF\xBB\xBF") == 0)
			{
				// A byte order mark is not in the whitespace set, so it is stepped over to find
				// the first real token. Blank text has no such token and goes to the parser, which
				// reports the error.
				FirstToken = Text.find_first_not_of(" \t\r\n", FirstToken + 3);
			}
			if (FirstToken != std::string::npos && Text[FirstToken] != '{' && Text[FirstToken] != '[')
			{
				Builder.Error = "Open Curly or Square Brace token expected, but not found.";
				// Positions count bytes up to and including the offending one. For two spaces and
				// a 5, FirstToken is 2, the position is 3 and the message says character 3.
				Builder.ErrorPosition = FirstToken + 1;
			}
			else
			{
				// The last argument makes the parser insist on the end of input, so text after the
				// document is an error. Root can already be set in that case, which is why bOk
				// decides and not Root alone.
				bOk = FJson::sax_parse(Text, &Builder, nlohmann::detail::input_format_t::json, true) && Builder.Root.IsValid();
				if (!bOk && Builder.Error.empty())
				{
					Builder.Error = "Improperly formatted.";
				}
				if (Builder.bDepthExceeded)
				{
					Builder.ErrorPosition = FindTooDeepContainer(Text) + 1;
				}
			}
			if (bOk)
			{
				// Success leaves the line and character numbers of the result as they were.
				OutResult.Root = MoveTemp(Builder.Root);
				OutResult.ErrorMessage.Empty();
				return true;
			}

			// Where it went wrong: line from 1, character within the line.
			uint32 Line = 1;
			uint32 Character = 0;
			// Clamped because an error at the end of input can be reported past the last byte.
			const size_t End = Builder.ErrorPosition < Text.size() ? Builder.ErrorPosition : Text.size();
			for (size_t Index = 0; Index < End; ++Index)
			{
				if (Text[Index] == '\n')
				{
					++Line;
					Character = 0;
				}
				else if ((uint8(Text[Index]) & 0xC0) != 0x80)
				{
					++Character;
				}
			}
			OutResult.Root.Reset();
			OutResult.LineNumber = Line;
			OutResult.CharacterNumber = Character;
			OutResult.ErrorMessage = Utf8ToString(Builder.Error);
			if (!Builder.bErrorFromParser)
			{
				OutResult.ErrorMessage += Utf8ToString(" Line: " + std::to_string(Line) + " Ch: " + std::to_string(Character));
			}
			return false;
		}
	}

	// Converts UTF-16 first, so an unpaired surrogate reaches the parser as U+FFFD rather than as
	// invalid UTF-8.
	bool ParseDocument(const TCHAR* Text, int32 Length, bool bStoreNumbersAsStrings, FParseResult& OutResult)
	{
		return ParseUtf8(Utf16ToUtf8(Text, Length), bStoreNumbersAsStrings, OutResult);
	}

	bool ParseDocument(const UTF8CHAR* Text, int32 Length, bool bStoreNumbersAsStrings, FParseResult& OutResult)
	{
		// The bytes are passed on as given, so the parser does the UTF-8 validation. A length of
		// zero or less becomes empty text, which fails to parse, and Text is then not read.
		return ParseUtf8(Length > 0 ? std::string(reinterpret_cast<const char*>(Text), size_t(Length)) : std::string(), bStoreNumbersAsStrings, OutResult);
	}
}
