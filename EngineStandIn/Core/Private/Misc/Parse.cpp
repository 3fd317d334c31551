/*
 * Reads keys, switches, commands and tokens from command-line style text. Value overloads look for
 * a key outside quotes and at the start of a word, then read what follows: the text ones through
 * RawValue with quote handling, the numeric ones straight from the characters. Bool and the GUID
 * and name overloads build on the text version. Command and Token instead consume text from the
 * front and move the caller's pointer, so they can be called in turn over one line.
 */
#include "Misc/Parse.h"

#include "Misc/Guid.h"
#include "StandIn/StandInStringUtil.h"
#include "UObject/NameTypes.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>

namespace
{
	bool IsAlnum(char16_t C)
	{
		return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || (C >= u'0' && C <= u'9');
	}

	bool IsSpace(char16_t C)
	{
		return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n';
	}

	// Folds case for ASCII letters only. Text shorter than the prefix fails at its terminator, so
	// nothing beyond it is read.
	bool StartsWithIgnoreCase(const TCHAR* Text, const TCHAR* Prefix)
	{
		for (; *Prefix; ++Text, ++Prefix)
		{
			if (!*Text || StandIn::ToUpperAscii(*Text) != StandIn::ToUpperAscii(*Prefix))
			{
				return false;
			}
		}
		return true;
	}

	/** Finds Find in Str ignoring case, skipping quoted text, only where it does not continue a word. */
	const TCHAR* FindWordStart(const TCHAR* Str, const TCHAR* Find)
	{
		if (!Str || !Find || !*Find)
		{
			return nullptr;
		}
		bool bInQuotes = false;
		bool bAfterAlnum = false;
		for (const TCHAR* P = Str; *P; ++P)
		{
			// The key Key= is found in -Key=5 but not in MyKey=5, where it follows a letter. Only
			// letters and digits count as part of a word here.
			if (!bInQuotes && !bAfterAlnum && StartsWithIgnoreCase(P, Find))
			{
				return P;
			}
			bAfterAlnum = IsAlnum(*P);
			if (*P == u'"')
			{
				bInQuotes = !bInQuotes;
			}
		}
		return nullptr;
	}

	/** The text of Match's value, or false when Match is absent. */
	bool RawValue(const TCHAR* Stream, const TCHAR* Match, std::u16string& OutValue, bool bShouldStopOnSeparator, const TCHAR** OptStreamGotTo)
	{
		if (OptStreamGotTo)
		{
			*OptStreamGotTo = nullptr;
		}
		const TCHAR* Found = FindWordStart(Stream, Match);
		if (!Found)
		{
			return false;
		}
		// The value starts right after Match, so the caller includes the equals sign in it, as in
		// Key=.
		const TCHAR* Start = Found + StandIn::ToStd(Match).size();
		const TCHAR* End;
		if (*Start == u'"')
		{
			// -Key="Value with spaces"
			++Start;
			End = Start;
			// Spaces, commas and brackets are all kept up to the closing quote. If that is
			// missing, the value runs to the end of the stream.
			while (*End && *End != u'"')
			{
				++End;
			}
			OutValue.assign(Start, End);
			if (OptStreamGotTo)
			{
				*OptStreamGotTo = *End ? End + 1 : End;
			}
			return true;
		}
		while (IsSpace(*Start))
		{
			++Start;
		}
		End = Start;
		// With the separator flag, X= in X=1,Y=2 gives 1; without it, the value is 1,Y=2.
		while (*End && !IsSpace(*End) && !(bShouldStopOnSeparator && (*End == u',' || *End == u')')))
		{
			++End;
		}
		OutValue.assign(Start, End);
		if (OptStreamGotTo)
		{
			*OptStreamGotTo = End;
		}
		return true;
	}

	/** The text right after Match (no quote handling), as the numeric overloads read it. */
	const TCHAR* AfterMatch(const TCHAR* Stream, const TCHAR* Match)
	{
		const TCHAR* Found = FindWordStart(Stream, Match);
		return Found ? Found + StandIn::ToStd(Match).size() : nullptr;
	}

	template <typename T>
	bool IntegerValue(const TCHAR* Stream, const TCHAR* Match, T& Value)
	{
		const TCHAR* Text = AfterMatch(Stream, Match);
		if (!Text)
		{
			return false;
		}
		std::string Ascii;
		// Stops at whitespace or the first non-ASCII character. No spaces are skipped after the
		// key, unlike in RawValue.
		for (const TCHAR* P = Text; *P && *P < 0x80 && !IsSpace(*P); ++P)
		{
			Ascii.push_back(char(*P));
		}
		const char* Begin = Ascii.c_str();
		char* Stop = nullptr;
		errno = 0;
		if constexpr (std::is_signed_v<T>)
		{
			const long long Parsed = std::strtoll(Begin, &Stop, 10);
			// No digits were read, so the call fails and Value keeps what it had. Trailing text is
			// accepted: 12abc reads as 12.
			if (Stop == Begin)
			{
				return false;
			}
			Value = (T)Parsed;
		}
		else
		{
			const unsigned long long Parsed = std::strtoull(Begin, &Stop, 10);
			if (Stop == Begin)
			{
				return false;
			}
			Value = (T)Parsed;
		}
		return true;
	}

	template <typename T>
	bool FloatValue(const TCHAR* Stream, const TCHAR* Match, T& Value)
	{
		const TCHAR* Text = AfterMatch(Stream, Match);
		if (!Text)
		{
			return false;
		}
		std::string Ascii;
		for (const TCHAR* P = Text; *P && *P < 0x80 && !IsSpace(*P); ++P)
		{
			Ascii.push_back(char(*P));
		}
		// Unlike the integer version, this succeeds whenever the key is present, and text that
		// does not start with a number reads as 0.
		Value = (T)std::strtod(Ascii.c_str(), nullptr);
		return true;
	}
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, FString& Value, bool bShouldStopOnSeparator, const TCHAR** OptStreamGotTo)
{
	std::u16string Text;
	if (!RawValue(Stream, Match, Text, bShouldStopOnSeparator, OptStreamGotTo))
	{
		return false;
	}
	Value = StandIn::ToFString(Text);
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, TCHAR* Value, int32 MaxLen, bool bShouldStopOnSeparator, const TCHAR** OptStreamGotTo)
{
	std::u16string Text;
	if (!RawValue(Stream, Match, Text, bShouldStopOnSeparator, OptStreamGotTo))
	{
		if (Value && MaxLen > 0)
		{
			// An absent key empties the buffer, so the caller never sees stale text.
			Value[0] = 0;
		}
		return false;
	}
	if (!Value || MaxLen <= 0)
	{
		return false;
	}
	// MaxLen counts the terminator: with MaxLen 4, abcdef is stored as abc and the call still
	// succeeds.
	const size_t Length = Text.size() < size_t(MaxLen - 1) ? Text.size() : size_t(MaxLen - 1);
	Text.copy(Value, Length);
	Value[Length] = 0;
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, FName& Name)
{
	FString Text;
	if (!Value(Stream, Match, Text))
	{
		return false;
	}
	Name = FName(*Text);
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, uint32& Value) { return IntegerValue(Stream, Match, Value); }
bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, int32& Value) { return IntegerValue(Stream, Match, Value); }
bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, uint64& Value) { return IntegerValue(Stream, Match, Value); }
bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, int64& Value) { return IntegerValue(Stream, Match, Value); }
bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, uint8& Value) { return IntegerValue(Stream, Match, Value); }
bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, int8& Value) { return IntegerValue(Stream, Match, Value); }
bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, uint16& Value) { return IntegerValue(Stream, Match, Value); }
bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, int16& Value) { return IntegerValue(Stream, Match, Value); }
bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, float& Value) { return FloatValue(Stream, Match, Value); }
bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, double& Value) { return FloatValue(Stream, Match, Value); }

// Fails both when the key is absent and when its text is not a GUID in a form that FGuid::Parse
// knows.
bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, FGuid& Guid)
{
	FString Text;
	if (!Value(Stream, Match, Text))
	{
		return false;
	}
	return FGuid::Parse(Text, Guid);
}

// The return value says whether the key was present, and OnOff holds the setting. A word that is
// neither listed nor a number counts as false.
bool FParse::Bool(const TCHAR* Stream, const TCHAR* Match, bool& OnOff)
{
	FString Text;
	if (!Value(Stream, Match, Text))
	{
		return false;
	}
	// As the engine's text-to-bool: "True", "Yes", "On" or a non-zero number.
	const std::u16string Word = StandIn::ToStd(Text);
	if (StandIn::EqualsIgnoreCase(Word, u"True") || StandIn::EqualsIgnoreCase(Word, u"Yes") || StandIn::EqualsIgnoreCase(Word, u"On"))
	{
		OnOff = true;
	}
	else
	{
		OnOff = std::strtol(StandIn::ToUtf8(Word).c_str(), nullptr, 10) != 0;
	}
	return true;
}

bool FParse::Param(const TCHAR* Stream, const TCHAR* Param)
{
	if (!Stream || !Param || !*Param)
	{
		return false;
	}
	const size_t ParamLength = StandIn::ToStd(Param).size();
	bool bInQuotes = false;
	for (const TCHAR* P = Stream; *P; ++P)
	{
		if (*P == u'"')
		{
			bInQuotes = !bInQuotes;
			continue;
		}
		if (bInQuotes || (*P != u'-' && *P != u'/'))
		{
			continue;
		}
		// The switch must start a word and the name must end one.
		if (P != Stream && !IsSpace(P[-1]))
		{
			continue;
		}
		if (StartsWithIgnoreCase(P + 1, Param))
		{
			// The prefix matched, so this index is at most the terminator. Looking for log accepts
			// -log but neither -logfile nor -log=x.
			const TCHAR End = P[1 + ParamLength];
			if (End == 0 || IsSpace(End))
			{
				return true;
			}
		}
	}
	return false;
}

// Moves Stream past the command and the blanks after it, to the first argument. On failure Stream
// stays put, so the caller can try another command.
bool FParse::Command(const TCHAR** Stream, const TCHAR* Match, bool bParseMightTriggerExecution)
{
	if (!Stream || !*Stream || !Match)
	{
		return false;
	}
	const TCHAR* P = *Stream;
	while (*P == u' ' || *P == u'\t')
	{
		++P;
	}
	if (!StartsWithIgnoreCase(P, Match))
	{
		return false;
	}
	const TCHAR* End = P + StandIn::ToStd(Match).size();
	// Keeps stat from matching status, stat_x or stat.x.
	if (IsAlnum(*End) || *End == u'_' || *End == u'.')
	{
		return false;
	}
	while (*End == u' ' || *End == u'\t')
	{
		++End;
	}
	*Stream = End;
	return true;
}

// Takes the next word or quoted text and leaves Str just behind it. The result is false for an
// empty token, which covers the end of the text as well as a pair of quotes with nothing inside.
bool FParse::Token(const TCHAR*& Str, FString& Arg, bool bUseEscape)
{
	std::u16string Result;
	while (*Str && IsSpace(*Str))
	{
		++Str;
	}
	if (*Str == u'"')
	{
		++Str;
		while (*Str && *Str != u'"')
		{
			// The backslash is dropped and the next character taken literally, so an escaped quote
			// does not end the token. A backslash at the very end is kept as it is.
			if (bUseEscape && *Str == u'\\' && Str[1])
			{
				++Str;
			}
			Result.push_back(*Str++);
		}
		if (*Str == u'"')
		{
			++Str;
		}
	}
	else
	{
		while (*Str && !IsSpace(*Str))
		{
			Result.push_back(*Str++);
		}
	}
	Arg = StandIn::ToFString(Result);
	return !Result.empty();
}

bool FParse::Token(const TCHAR*& Str, TCHAR* Result, int32 MaxLen, bool bUseEscape)
{
	FString Arg;
	const bool bFound = Token(Str, Arg, bUseEscape);
	if (Result && MaxLen > 0)
	{
		// Cuts the copy to fit with its terminator, but Str has already moved past the whole
		// token, so the cut part is not returned next time.
		const int32 Length = Arg.Len() < MaxLen - 1 ? Arg.Len() : MaxLen - 1;
		for (int32 Index = 0; Index < Length; ++Index)
		{
			Result[Index] = (*Arg)[Index];
		}
		Result[Length] = 0;
	}
	return bFound;
}
