// The text format pattern language: literal text, arguments {0} or {Name}, argument modifiers
// {Name}|plural(one=...,other=...), |ordinal(...) and |gender(...), and the backtick escape (`{ gives {).
#include "TextPrivate.h"

#include <optional>
#include <vector>

namespace UE::Text::Private
{
	namespace
	{
		constexpr TCHAR EscapeChar = TEXT('`');
		constexpr TCHAR ArgStartChar = TEXT('{');
		constexpr TCHAR ArgEndChar = TEXT('}');
		constexpr TCHAR ArgModChar = TEXT('|');

		// Literal is the default kind. A token whose modifier fails to parse keeps the kind
		// Argument, so the formatter ignores modifier forms unless the whole modifier was
		// accepted.
		enum class ETokenKind : uint8
		{
			Literal,
			Argument,
			PluralModifier,
			OrdinalModifier,
			GenderModifier,
		};

		struct FToken
		{
			ETokenKind Kind = ETokenKind::Literal;
			/** The literal text, or the whole token as written (shown when its argument is missing). */
			FString Text;
			// Exactly what stands between the braces, with spaces kept: { Name } looks up a name
			// with a space on each side.
			FString ArgumentName;
			// Set only when the name is made of digits alone; a name such as Count leaves
			// INDEX_NONE and is found by name.
			int32 ArgumentIndex = INDEX_NONE;
			/** Plural and ordinal forms (patterns themselves), indexed by EPluralForm. */
			std::optional<FString> Forms[6];
			/** Gender forms: masculine, feminine, neuter. */
			std::vector<FString> GenderForms;
		};

		bool IsSpace(TCHAR Char)
		{
			return Char == TEXT(' ') || Char == TEXT('\t') || Char == TEXT('\r') || Char == TEXT('\n');
		}

		// Works on the half-open range [Start, End). A range of nothing but spaces shrinks until
		// Start meets End and gives an empty string.
		FString Trimmed(const FString& Pattern, int32 Start, int32 End)
		{
			while (Start < End && IsSpace(Pattern[Start]))
			{
				++Start;
			}
			while (End > Start && IsSpace(Pattern[End - 1]))
			{
				--End;
			}
			return Pattern.Mid(Start, End - Start);
		}

		// Reads a decimal index, so "12" goes 1, then 1 * 10 + 2 = 12, and "007" gives 7. A sign,
		// space or letter makes it a plain name.
		int32 ArgumentIndexOf(const FString& Name)
		{
			// Nine digits reach at most 999999999, which fits in int32. A tenth digit could
			// overflow the multiplication below, so longer names count as names, not indices.
			if (Name.IsEmpty() || Name.Len() > 9)
			{
				return INDEX_NONE;
			}
			int32 Index = 0;
			for (int32 CharIndex = 0; CharIndex < Name.Len(); ++CharIndex)
			{
				const TCHAR Char = Name[CharIndex];
				if (Char < TEXT('0') || Char > TEXT('9'))
				{
					return INDEX_NONE;
				}
				Index = Index * 10 + int32(Char - TEXT('0'));
			}
			return Index;
		}

		/**
		 * Splits a modifier's parameters ("one=cat, other=\"cats, many\"") into values at top-level commas.
		 * A value in double quotes keeps its commas, parentheses and spaces; \" inside quotes is a quote.
		 * Each entry holds the key (empty without '=' when bKeyed is false) and the value.
		 */
		bool SplitParameters(const FString& Params, bool bKeyed, std::vector<std::pair<FString, FString>>& OutEntries)
		{
			int32 Cursor = 0;
			const int32 Len = Params.Len();
			// The bound is <= so that a last value that is empty still gets its entry: without
			// keys, "a," gives "a" and then "" with Cursor equal to Len. With keys, an empty
			// remainder has no '=' and fails.
			while (Cursor <= Len)
			{
				FString Key;
				if (bKeyed)
				{
					const int32 KeyStart = Cursor;
					while (Cursor < Len && Params[Cursor] != TEXT('=') && Params[Cursor] != TEXT(','))
					{
						++Cursor;
					}
					// Reaching a comma or the end before '=' means the entry has no key, so
					// "one,other=x" is rejected as a whole.
					if (Cursor >= Len || Params[Cursor] != TEXT('='))
					{
						return false;
					}
					Key = Trimmed(Params, KeyStart, Cursor);
					++Cursor; // '='
				}
				while (Cursor < Len && IsSpace(Params[Cursor]))
				{
					++Cursor;
				}
				FString Value;
				if (Cursor < Len && Params[Cursor] == TEXT('"'))
				{
					++Cursor;
					bool bClosed = false;
					while (Cursor < Len)
					{
						const TCHAR Char = Params[Cursor];
						// A backslash makes the next character literal, whatever it is, and is
						// dropped itself. Stepping over both keeps \" from closing the value.
						if (Char == TEXT('\\') && Cursor + 1 < Len)
						{
							Value.AppendChar(Params[Cursor + 1]);
							Cursor += 2;
							continue;
						}
						if (Char == TEXT('"'))
						{
							bClosed = true;
							++Cursor;
							break;
						}
						Value.AppendChar(Char);
						++Cursor;
					}
					if (!bClosed)
					{
						return false;
					}
					while (Cursor < Len && IsSpace(Params[Cursor]))
					{
						++Cursor;
					}
					// After the closing quote only spaces may come before the comma, so "cats"x is
					// rejected instead of losing the x.
					if (Cursor < Len && Params[Cursor] != TEXT(','))
					{
						return false;
					}
				}
				else
				{
					const int32 ValueStart = Cursor;
					while (Cursor < Len && Params[Cursor] != TEXT(','))
					{
						// Keep escaped characters (a backtick and the one after it) inside the value.
						Cursor += (Params[Cursor] == EscapeChar && Cursor + 1 < Len) ? 2 : 1;
					}
					Value = Trimmed(Params, ValueStart, std::min(Cursor, Len));
				}
				OutEntries.emplace_back(MoveTemp(Key), MoveTemp(Value));
				++Cursor; // ',' or past the end
			}
			return true;
		}

		// Matching is case-sensitive. The names must stand in the order of EPluralForm, since the
		// position found is cast straight to the enum and later indexes FToken::Forms.
		std::optional<EPluralForm> PluralFormNamed(const FString& Key)
		{
			static const TCHAR* const Names[] = { TEXT("zero"), TEXT("one"), TEXT("two"), TEXT("few"), TEXT("many"), TEXT("other") };
			for (int32 Index = 0; Index < 6; ++Index)
			{
				if (Key.Equals(Names[Index], ESearchCase::CaseSensitive))
				{
					return EPluralForm(Index);
				}
			}
			return std::nullopt;
		}

		/** Parses the modifier after an argument. Cursor is at the '|'. On success it moves past the ')'. */
		bool ParseModifier(const FString& Pattern, int32& Cursor, FToken& Token)
		{
			const int32 Len = Pattern.Len();
			// For "{0}|plural(" Cursor is 3 and NameEnd stops at 10, on the '('. The name is then
			// the 6 characters from position 4. No space is allowed between name and parenthesis.
			int32 NameEnd = Cursor + 1;
			while (NameEnd < Len && ((Pattern[NameEnd] >= TEXT('a') && Pattern[NameEnd] <= TEXT('z')) || (Pattern[NameEnd] >= TEXT('A') && Pattern[NameEnd] <= TEXT('Z'))))
			{
				++NameEnd;
			}
			if (NameEnd >= Len || Pattern[NameEnd] != TEXT('('))
			{
				return false;
			}
			const FString ModifierName = Pattern.Mid(Cursor + 1, NameEnd - Cursor - 1);

			// The parameters end at the first ')' outside double quotes.
			int32 ParamsEnd = NameEnd + 1;
			bool bInQuotes = false;
			// Parentheses are not counted, so a form that holds a modifier of its own must be
			// quoted, or the inner ')' would end the outer parameters. The quotes are kept in
			// Params for SplitParameters to interpret.
			while (ParamsEnd < Len)
			{
				const TCHAR Char = Pattern[ParamsEnd];
				if (bInQuotes && Char == TEXT('\\') && ParamsEnd + 1 < Len)
				{
					ParamsEnd += 2;
					continue;
				}
				if (Char == TEXT('"'))
				{
					bInQuotes = !bInQuotes;
				}
				else if (!bInQuotes && Char == TEXT(')'))
				{
					break;
				}
				++ParamsEnd;
			}
			if (ParamsEnd >= Len)
			{
				return false;
			}
			const FString Params = Pattern.Mid(NameEnd + 1, ParamsEnd - NameEnd - 1);

			std::vector<std::pair<FString, FString>> Entries;
			if (ModifierName.Equals(TEXT("plural"), ESearchCase::CaseSensitive) || ModifierName.Equals(TEXT("ordinal"), ESearchCase::CaseSensitive))
			{
				if (!SplitParameters(Params, true, Entries))
				{
					return false;
				}
				// A key given twice keeps its last value. An unknown key fails the modifier, and
				// the forms already stored do no harm because Kind has not been changed yet.
				for (auto& Entry : Entries)
				{
					const std::optional<EPluralForm> Form = PluralFormNamed(Entry.first);
					if (!Form)
					{
						return false;
					}
					Token.Forms[int32(*Form)] = MoveTemp(Entry.second);
				}
				Token.Kind = ModifierName[0] == TEXT('p') ? ETokenKind::PluralModifier : ETokenKind::OrdinalModifier;
			}
			else if (ModifierName.Equals(TEXT("gender"), ESearchCase::CaseSensitive))
			{
				// Two or three forms are required. FormatWithDepth relies on this when it
				// subtracts 1 from the number of forms.
				if (!SplitParameters(Params, false, Entries) || Entries.size() < 2 || Entries.size() > 3)
				{
					return false;
				}
				for (auto& Entry : Entries)
				{
					Token.GenderForms.push_back(MoveTemp(Entry.second));
				}
				Token.Kind = ETokenKind::GenderModifier;
			}
			else
			{
				return false;
			}
			// Cursor moves only here, after every check has passed, so a failed parse leaves the
			// caller's position as it was.
			Cursor = ParamsEnd + 1;
			return true;
		}

		/** Splits a pattern into tokens; bOutValid turns false for an unterminated argument or a malformed modifier. */
		std::vector<FToken> Tokenize(const FString& Pattern, bool& bOutValid)
		{
			bOutValid = true;
			std::vector<FToken> Tokens;
			FString Literal;
			// Has to run before an argument token is pushed, or the text gathered so far would
			// come out after the argument. Empty text adds no token.
			const auto FlushLiteral = [&Tokens, &Literal]()
			{
				if (!Literal.IsEmpty())
				{
					FToken Token;
					Token.Text = MoveTemp(Literal);
					Tokens.push_back(MoveTemp(Token));
					Literal = FString();
				}
			};

			const int32 Len = Pattern.Len();
			int32 Cursor = 0;
			while (Cursor < Len)
			{
				const TCHAR Char = Pattern[Cursor];
				// A backtick escapes only a backtick, brace or '|'. Before another character, or
				// at the end of the pattern, it is ordinary text and is written out.
				if (Char == EscapeChar && Cursor + 1 < Len)
				{
					const TCHAR Next = Pattern[Cursor + 1];
					if (Next == EscapeChar || Next == ArgStartChar || Next == ArgEndChar || Next == ArgModChar)
					{
						Literal.AppendChar(Next);
						Cursor += 2;
						continue;
					}
				}
				if (Char == ArgStartChar)
				{
					int32 NameEnd = Cursor + 1;
					// A second '{' also ends the scan. In "{a{b}" the first brace becomes literal
					// text and marks the pattern invalid, while {b} is still read as an argument.
					// "{}" is literal and invalid too.
					while (NameEnd < Len && Pattern[NameEnd] != ArgEndChar && Pattern[NameEnd] != ArgStartChar)
					{
						++NameEnd;
					}
					if (NameEnd < Len && Pattern[NameEnd] == ArgEndChar && NameEnd > Cursor + 1)
					{
						FToken Token;
						Token.Kind = ETokenKind::Argument;
						Token.ArgumentName = Pattern.Mid(Cursor + 1, NameEnd - Cursor - 1);
						Token.ArgumentIndex = ArgumentIndexOf(Token.ArgumentName);
						int32 TokenEnd = NameEnd + 1;
						if (TokenEnd < Len && Pattern[TokenEnd] == ArgModChar)
						{
							// ParseModifier works on a copy of the position, so on failure the
							// token ends at its '}' and the '|' is read again as literal text.
							int32 ModifierCursor = TokenEnd;
							if (ParseModifier(Pattern, ModifierCursor, Token))
							{
								TokenEnd = ModifierCursor;
							}
							else if (TokenEnd + 1 < Len && Pattern[TokenEnd + 1] >= TEXT('a') && Pattern[TokenEnd + 1] <= TEXT('z'))
							{
								// Looks like a modifier but is not a well-formed one: the '|' stays literal text.
								bOutValid = false;
							}
						}
						// Covers the modifier as well when one was accepted, so a missing argument
						// shows up as the full {Name}|plural(...) text.
						Token.Text = Pattern.Mid(Cursor, TokenEnd - Cursor);
						FlushLiteral();
						Tokens.push_back(MoveTemp(Token));
						Cursor = TokenEnd;
						continue;
					}
					bOutValid = false;
				}
				Literal.AppendChar(Char);
				++Cursor;
			}
			FlushLiteral();
			return Tokens;
		}

		FString FormatWithDepth(const FString& Pattern, const FArgumentLookup& Lookup, int32 Depth);

		// Falls back to the "other" form when the chosen one was not given, and to an empty string
		// when that is absent too. The form is itself a pattern, formatted with the same lookup
		// one level deeper, hence the declaration above.
		FString EvaluateForms(const FToken& Token, EPluralForm Form, const FArgumentLookup& Lookup, int32 Depth)
		{
			const std::optional<FString>* Chosen = &Token.Forms[int32(Form)];
			if (!Chosen->has_value())
			{
				Chosen = &Token.Forms[int32(EPluralForm::Other)];
			}
			return Chosen->has_value() ? FormatWithDepth(**Chosen, Lookup, Depth + 1) : FString();
		}

		// Validity is not acted on here: malformed parts are already literal tokens, so a broken
		// pattern still produces output. The pattern is tokenized anew on each call.
		FString FormatWithDepth(const FString& Pattern, const FArgumentLookup& Lookup, int32 Depth)
		{
			bool bValid = true;
			const std::vector<FToken> Tokens = Tokenize(Pattern, bValid);
			FString Out;
			Out.Reserve(Pattern.Len());
			for (const FToken& Token : Tokens)
			{
				if (Token.Kind == ETokenKind::Literal)
				{
					Out += Token.Text;
					continue;
				}
				const FFormatArgumentValue* Value = Lookup(Token.ArgumentName, Token.ArgumentIndex);
				if (!Value)
				{
					// A missing argument is written as it stands in the pattern.
					Out += Token.Text;
					continue;
				}
				switch (Token.Kind)
				{
				case ETokenKind::Argument:
					Out += Value->ToFormattedString();
					break;
				case ETokenKind::PluralModifier:
				case ETokenKind::OrdinalModifier:
					// Forms may hold arguments themselves; a form that refers back to itself stops at a fixed depth.
					if (Depth < 8)
					{
						const EPluralForm Form = Token.Kind == ETokenKind::PluralModifier ? CardinalForm(*Value) : OrdinalForm(*Value);
						Out += EvaluateForms(Token, Form, Lookup, Depth);
					}
					break;
				case ETokenKind::GenderModifier:
					if (Depth < 8 && Value->GetType() == EFormatArgumentType::Gender)
					{
						// Clamps to the last form given. With two forms, a gender value of 2
						// becomes min(2, 1) = 1 and picks the second. A value that is not a gender
						// writes nothing.
						const size_t Index = std::min(size_t(Value->GetGenderValue()), Token.GenderForms.size() - 1);
						Out += FormatWithDepth(Token.GenderForms[Index], Lookup, Depth + 1);
					}
					break;
				default:
					break;
				}
			}
			return Out;
		}
	}

	FString FormatPattern(const FString& Pattern, const FArgumentLookup& Lookup)
	{
		return FormatWithDepth(Pattern, Lookup, 0);
	}

	bool InspectPattern(const FString& Pattern, TArray<FString>* OutArgumentNames)
	{
		bool bValid = true;
		const std::vector<FToken> Tokens = Tokenize(Pattern, bValid);
		if (OutArgumentNames)
		{
			// Names are added to what the caller's array already holds, and one already present is
			// skipped. The comparison is case-sensitive, so {Name} and {name} count as two
			// arguments.
			for (const FToken& Token : Tokens)
			{
				if (Token.Kind != ETokenKind::Literal && !OutArgumentNames->ContainsByPredicate([&Token](const FString& Name) { return Name.Equals(Token.ArgumentName, ESearchCase::CaseSensitive); }))
				{
					OutArgumentNames->Add(Token.ArgumentName);
				}
			}
		}
		return bValid;
	}
}

FTextFormat::FTextFormat()
{
}

FTextFormat::FTextFormat(const FText& InText)
	: SourceText(InText)
{
}

FTextFormat FTextFormat::FromString(const FString& InString)
{
	return FTextFormat(FText::FromString(InString));
}

FTextFormat FTextFormat::FromString(FString&& InString)
{
	return FTextFormat(FText::FromString(MoveTemp(InString)));
}

// Reads the pattern again on each call, since only the source text is stored. An empty pattern is
// valid.
bool FTextFormat::IsValid() const
{
	return UE::Text::Private::InspectPattern(SourceText.ToString(), nullptr);
}

void FTextFormat::GetFormatArgumentNames(TArray<FString>& OutArgumentNames) const
{
	UE::Text::Private::InspectPattern(SourceText.ToString(), &OutArgumentNames);
}
