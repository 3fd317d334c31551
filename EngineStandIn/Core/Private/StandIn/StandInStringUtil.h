// Small string helpers shared by the stand-in's platform code: conversions between FString, std::u16string
// and UTF-8, and ASCII case folding. Private to the Core stand-in.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

#include <string>
#include <string_view>

namespace StandIn
{
	// Copies by length, so the text does not end at an embedded null.
	inline std::u16string ToStd(const FString& S)
	{
		return std::u16string(*S, S.Len());
	}

	inline std::u16string ToStd(const TCHAR* S)
	{
		return S ? std::u16string(S) : std::u16string();
	}

	inline FString ToFString(std::u16string_view S)
	{
		return FString((int32)S.size(), S.data());
	}

	inline std::u16string Widen(std::string_view Ascii)
	{
		std::u16string Out;
		Out.reserve(Ascii.size());
		for (char C : Ascii)
		{
			// Going through unsigned char avoids sign extension where char is signed: byte 0xE9
			// becomes 0x00E9, not 0xFFE9.
			Out.push_back(char16_t(static_cast<unsigned char>(C)));
		}
		return Out;
	}

	/** UTF-16 to UTF-8; unpaired surrogates become U+FFFD. */
	inline std::string ToUtf8(std::u16string_view S)
	{
		std::string Out;
		Out.reserve(S.size());
		for (size_t I = 0; I < S.size(); ++I)
		{
			char32_t Cp = S[I];
			if (Cp >= 0xD800 && Cp <= 0xDBFF && I + 1 < S.size() && S[I + 1] >= 0xDC00 && S[I + 1] <= 0xDFFF)
			{
				// Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
				// U+1F600. The extra increment below skips the low half.
				Cp = 0x10000 + ((Cp - 0xD800) << 10) + (char32_t(S[I + 1]) - 0xDC00);
				++I;
			}
			else if (Cp >= 0xD800 && Cp <= 0xDFFF)
			{
				Cp = 0xFFFD;
			}
			if (Cp < 0x80)
			{
				Out.push_back(char(Cp));
			}
			else if (Cp < 0x800)
			{
				Out.push_back(char(0xC0 | (Cp >> 6)));
				Out.push_back(char(0x80 | (Cp & 0x3F)));
			}
			else if (Cp < 0x10000)
			{
				// U+20AC takes this branch and becomes E2 82 AC.
				Out.push_back(char(0xE0 | (Cp >> 12)));
				Out.push_back(char(0x80 | ((Cp >> 6) & 0x3F)));
				Out.push_back(char(0x80 | (Cp & 0x3F)));
			}
			else
			{
				Out.push_back(char(0xF0 | (Cp >> 18)));
				Out.push_back(char(0x80 | ((Cp >> 12) & 0x3F)));
				Out.push_back(char(0x80 | ((Cp >> 6) & 0x3F)));
				Out.push_back(char(0x80 | (Cp & 0x3F)));
			}
		}
		return Out;
	}

	inline std::string ToUtf8(const FString& S)
	{
		return ToUtf8(std::u16string_view(*S, S.Len()));
	}

	/** UTF-8 to UTF-16; malformed sequences become U+FFFD. */
	inline std::u16string FromUtf8(std::string_view S)
	{
		std::u16string Out;
		Out.reserve(S.size());
		size_t I = 0;
		while (I < S.size())
		{
			const unsigned char B0 = static_cast<unsigned char>(S[I]);
			char32_t Cp = 0;
			size_t Extra = 0;
			// Smallest code point that needs this many bytes. It rejects overlong forms such as C0
			// 80, which would otherwise decode to 0.
			char32_t Min = 0;
			if (B0 < 0x80)
			{
				Out.push_back(char16_t(B0));
				++I;
				continue;
			}
			else if ((B0 & 0xE0) == 0xC0) { Cp = B0 & 0x1F; Extra = 1; Min = 0x80; }
			else if ((B0 & 0xF0) == 0xE0) { Cp = B0 & 0x0F; Extra = 2; Min = 0x800; }
			else if ((B0 & 0xF8) == 0xF0) { Cp = B0 & 0x07; Extra = 3; Min = 0x10000; }
			else
			{
				Out.push_back(u'\xFFFD');
				++I;
				continue;
			}
			size_t J = 1;
			for (; J <= Extra; ++J)
			{
				if (I + J >= S.size() || (static_cast<unsigned char>(S[I + J]) & 0xC0) != 0x80)
				{
					break;
				}
				Cp = (Cp << 6) | (static_cast<unsigned char>(S[I + J]) & 0x3F);
			}
			if (J <= Extra || Cp < Min || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF))
			{
				Out.push_back(u'\xFFFD');
				// After a broken sequence J counts the lead and the good continuation bytes, so
				// the byte that broke it is read again as a new start: E2 82 41 gives U+FFFD and
				// then A. A complete but invalid sequence is skipped whole.
				I += J;
				continue;
			}
			I += J;
			if (Cp >= 0x10000)
			{
				Cp -= 0x10000;
				// Reverses the pairing in ToUtf8: U+1F600 leaves 0xF600, whose top ten bits give
				// D83D and low ten DE00.
				Out.push_back(char16_t(0xD800 + (Cp >> 10)));
				Out.push_back(char16_t(0xDC00 + (Cp & 0x3FF)));
			}
			else
			{
				Out.push_back(char16_t(Cp));
			}
		}
		return Out;
	}

	inline FString FStringFromUtf8(std::string_view S)
	{
		return ToFString(FromUtf8(S));
	}

	inline char16_t ToUpperAscii(char16_t C)
	{
		return (C >= u'a' && C <= u'z') ? char16_t(C - u'a' + u'A') : C;
	}

	inline char16_t ToLowerAscii(char16_t C)
	{
		return (C >= u'A' && C <= u'Z') ? char16_t(C - u'A' + u'a') : C;
	}

	// Folds only ASCII letters, so accented letters that differ in case compare as different. This
	// keeps the result independent of locale.
	inline bool EqualsIgnoreCase(std::u16string_view A, std::u16string_view B)
	{
		if (A.size() != B.size())
		{
			return false;
		}
		for (size_t I = 0; I < A.size(); ++I)
		{
			if (ToUpperAscii(A[I]) != ToUpperAscii(B[I]))
			{
				return false;
			}
		}
		return true;
	}

	inline bool IsSpace(char16_t C)
	{
		return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n' || C == u'\v' || C == u'\f';
	}

	// Returns a view into the caller's text without copying, so that text must outlive the result.
	// Text made only of spaces gives an empty view.
	inline std::u16string_view Trim(std::u16string_view S)
	{
		while (!S.empty() && IsSpace(S.front()))
		{
			S.remove_prefix(1);
		}
		while (!S.empty() && IsSpace(S.back()))
		{
			S.remove_suffix(1);
		}
		return S;
	}
}
