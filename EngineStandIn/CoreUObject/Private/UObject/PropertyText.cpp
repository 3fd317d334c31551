#include "PropertyText.h"

#include "Misc/Char.h"
#include "Misc/CString.h"
#include "UObject/UnrealType.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

namespace UE::StandIn::Private
{
	const TCHAR* SkipWhitespace(const TCHAR* Buffer)
	{
		while (*Buffer == TEXT(' ') || *Buffer == TEXT('\t') || *Buffer == TEXT('\r') || *Buffer == TEXT('\n'))
		{
			++Buffer;
		}
		return Buffer;
	}

	const TCHAR* ReadQuotedString(const TCHAR* Buffer, FString& Out)
	{
		if (*Buffer != TEXT('"'))
		{
			return nullptr;
		}
		++Buffer;
		FString Result;
		while (*Buffer && *Buffer != TEXT('"'))
		{
			if (*Buffer == TEXT('\\') && Buffer[1])
			{
				++Buffer;
				switch (*Buffer)
				{
				case TEXT('n'): Result.AppendChar(TEXT('\n')); break;
				case TEXT('r'): Result.AppendChar(TEXT('\r')); break;
				case TEXT('t'): Result.AppendChar(TEXT('\t')); break;
				default: Result.AppendChar(*Buffer); break;
				}
				++Buffer;
				continue;
			}
			Result.AppendChar(*Buffer++);
		}
		if (*Buffer != TEXT('"'))
		{
			return nullptr;
		}
		Out = MoveTemp(Result);
		return Buffer + 1;
	}

	const TCHAR* ReadToken(const TCHAR* Buffer, FString& Out, bool bDottedNames)
	{
		Out.Reset();
		if (*Buffer == TEXT('"'))
		{
			return ReadQuotedString(Buffer, Out);
		}
		while (FChar::IsAlnum(*Buffer) || *Buffer == TEXT('_') || *Buffer == TEXT('-') || *Buffer == TEXT('+') || *Buffer > 255
			|| (bDottedNames && (*Buffer == TEXT('.') || *Buffer == TEXT('/') || *Buffer == TEXT(':'))))
		{
			Out.AppendChar(*Buffer++);
		}
		return Buffer;
	}

	FString QuoteString(const FString& Value)
	{
		FString Result = TEXT("\"");
		for (int32 Index = 0; Index < Value.Len(); ++Index)
		{
			const TCHAR Char = Value[Index];
			switch (Char)
			{
			case TEXT('\\'): Result += TEXT("\\\\"); break;
			case TEXT('"'): Result += TEXT("\\\""); break;
			case TEXT('\''): Result += TEXT("\\'"); break;
			case TEXT('\n'): Result += TEXT("\\n"); break;
			case TEXT('\r'): Result += TEXT("\\r"); break;
			case TEXT('\t'): Result += TEXT("\\t"); break;
			default: Result.AppendChar(Char); break;
			}
		}
		Result += TEXT("\"");
		return Result;
	}

	const TCHAR* SkipValue(const TCHAR* Buffer)
	{
		int32 Depth = 0;
		while (*Buffer)
		{
			if (*Buffer == TEXT('"'))
			{
				FString Ignored;
				const TCHAR* End = ReadQuotedString(Buffer, Ignored);
				if (!End)
				{
					return Buffer + FCString::Strlen(Buffer);
				}
				Buffer = End;
				continue;
			}
			if (*Buffer == TEXT('('))
			{
				++Depth;
			}
			else if (*Buffer == TEXT(')'))
			{
				if (Depth == 0)
				{
					return Buffer;
				}
				--Depth;
			}
			else if (*Buffer == TEXT(',') && Depth == 0)
			{
				return Buffer;
			}
			++Buffer;
		}
		return Buffer;
	}

	FString NameToDisplayString(const FString& Name, bool bIsBool)
	{
		static const TCHAR* const Articles[] = {
			TEXT("In"), TEXT("As"), TEXT("To"), TEXT("Or"), TEXT("At"), TEXT("On"), TEXT("If"), TEXT("Be"), TEXT("By"), TEXT("The"), TEXT("For"), TEXT("And"), TEXT("With"), TEXT("When"), TEXT("From"),
		};
		const int32 Len = Name.Len();
		auto CharAt = [&Name, Len](int32 Index) -> TCHAR { return Index < Len ? Name[Index] : TCHAR(0); };

		// In a run of capitals and digits no spaces go in ("Draw Scale 3D", not "Draw Scale 3 D").
		bool bInARun = false;
		bool bWasSpace = false;
		bool bWasOpenParen = false;
		bool bWasNumber = false;
		bool bWasMinusSign = false;
		FString Out;
		for (int32 CharIndex = 0; CharIndex < Len; ++CharIndex)
		{
			TCHAR Char = Name[CharIndex];
			const bool bLowerCase = FChar::IsLower(Char);
			const bool bUpperCase = FChar::IsUpper(Char);
			const bool bIsDigit = FChar::IsDigit(Char);
			const bool bIsUnderscore = Char == TEXT('_');

			// A bool's leading b goes ("bShowToasts"), unless it does not start a capitalized word.
			if (bIsBool && CharIndex == 0 && Char == TEXT('b') && Len > 1 && FChar::IsUpper(Name[1]))
			{
				continue;
			}
			if ((bUpperCase || (bIsDigit && !bWasMinusSign)) && !bInARun && !bWasOpenParen && !bWasNumber)
			{
				if (!bWasSpace && Out.Len() > 0)
				{
					Out.AppendChar(TEXT(' '));
					bWasSpace = true;
				}
				bInARun = true;
			}
			if (bLowerCase)
			{
				bInARun = false;
			}
			if (bIsUnderscore)
			{
				Char = TEXT(' ');
				bInARun = true;
			}
			if (Out.Len() == 0)
			{
				Char = FChar::ToUpper(Char);
			}
			else if (!bIsDigit && (bWasSpace || bWasOpenParen))
			{
				// Short words stay lower case inside a name ("Snap to Grid").
				bool bIsArticle = false;
				for (const TCHAR* Article : Articles)
				{
					const int32 ArticleLen = FCString::Strlen(Article);
					const TCHAR Following = CharAt(CharIndex + ArticleLen);
					if (Len - CharIndex > ArticleLen && !FChar::IsLower(Following) && Following != 0
						&& FCString::Strncmp(*Name + CharIndex, Article, ArticleLen) == 0)
					{
						bIsArticle = true;
						break;
					}
				}
				Char = bIsArticle ? FChar::ToLower(Char) : FChar::ToUpper(Char);
			}
			bWasSpace = Char == TEXT(' ');
			bWasOpenParen = Char == TEXT('(');
			bWasMinusSign = Char == TEXT('-');
			const bool bPotentialNumericalChar = bWasMinusSign || Char == TEXT('.');
			bWasNumber = bIsDigit || (bWasNumber && bPotentialNumericalChar);
			Out.AppendChar(Char);
		}
		return Out;
	}

	// Numbers ----------------------------------------------------------------------------------------

	FString NumberToText(int64 Value)
	{
		return FString::Printf(TEXT("%lld"), (long long)Value);
	}

	FString NumberToText(uint64 Value)
	{
		return FString::Printf(TEXT("%llu"), (unsigned long long)Value);
	}

	FString NumberToText(double Value)
	{
		return FString::Printf(TEXT("%f"), Value);
	}

	namespace
	{
		std::string NumberCharacters(const TCHAR*& Buffer)
		{
			std::string Text;
			while (*Buffer && *Buffer < 128 && (FChar::IsAlnum(*Buffer) || *Buffer == TEXT('.') || *Buffer == TEXT('+') || *Buffer == TEXT('-')))
			{
				Text.push_back((char)*Buffer++);
			}
			return Text;
		}
	}

	const TCHAR* ReadInteger(const TCHAR* Buffer, bool bSigned, int32 Size, uint64& OutBits)
	{
		Buffer = SkipWhitespace(Buffer);
		const TCHAR* Start = Buffer;
		const std::string Text = NumberCharacters(Buffer);
		if (Text.empty())
		{
			return nullptr;
		}
		const bool bNegative = Text[0] == '-';
		const char* Digits = Text.c_str() + ((Text[0] == '-' || Text[0] == '+') ? 1 : 0);
		int Base = 10;
		if (Digits[0] == '0' && (Digits[1] == 'x' || Digits[1] == 'X'))
		{
			Base = 16;
			Digits += 2;
		}
		if (*Digits == 0)
		{
			return nullptr;
		}
		errno = 0;
		char* End = nullptr;
		const unsigned long long Magnitude = std::strtoull(Digits, &End, Base);
		if (End == Digits || *End != 0 || errno == ERANGE || (bNegative && !bSigned && Magnitude != 0))
		{
			return nullptr;
		}
		const int32 Bits = Size * 8;
		if (bSigned)
		{
			const unsigned long long Limit = bNegative ? (1ull << (Bits - 1)) : (1ull << (Bits - 1)) - 1;
			if (Magnitude > Limit)
			{
				return nullptr;
			}
			const int64 Value = bNegative ? (int64)(0 - Magnitude) : (int64)Magnitude;
			OutBits = (uint64)Value;
		}
		else
		{
			if (Bits < 64 && Magnitude > ((1ull << Bits) - 1))
			{
				return nullptr;
			}
			OutBits = Magnitude;
		}
		(void)Start;
		return Buffer;
	}

	const TCHAR* ReadFloat(const TCHAR* Buffer, double& OutValue)
	{
		Buffer = SkipWhitespace(Buffer);
		std::string Text = NumberCharacters(Buffer);
		// "1.5f" reads as 1.5, as the engine's text does.
		if (!Text.empty() && (Text.back() == 'f' || Text.back() == 'F') && Text.find_first_of("xX") == std::string::npos)
		{
			Text.pop_back();
		}
		if (Text.empty())
		{
			return nullptr;
		}
		char* End = nullptr;
		const double Value = std::strtod(Text.c_str(), &End);
		if (End == Text.c_str() || *End != 0)
		{
			return nullptr;
		}
		OutValue = Value;
		return Buffer;
	}
}
