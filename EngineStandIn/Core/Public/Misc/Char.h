// TChar / FChar: character classification and case mapping. Case mapping and the letter classes cover
// ASCII only, as the engine's string comparisons do.
#pragma once

#include "CoreTypes.h"

#include <type_traits>

// Classifies and case-maps single characters of any width, without locale or state. The tests
// widen the character through ToUnsigned and compare code values, so one set of ranges serves
// narrow and wide types.
template <typename CharType>
struct TChar
{
	using UnsignedType = std::make_unsigned_t<std::conditional_t<std::is_same_v<CharType, char8_t>, unsigned char, CharType>>;

	// Casting to the unsigned type of the same width first prevents sign extension: a signed char
	// holding 0xE9 gives 0xE9, not 0xFFFFFFE9.
	[[nodiscard]] static constexpr uint32 ToUnsigned(CharType Char) { return static_cast<UnsignedType>(Char); }

	[[nodiscard]] static constexpr CharType ToUpper(CharType Char)
	{
		// One unsigned comparison checks both ends of the range: 'z' gives 122 - 97 = 25 and maps
		// to 90 ('Z'), while 'A' wraps to a huge value and is returned unchanged.
		return (ToUnsigned(Char) - 'a' < 26u) ? static_cast<CharType>(ToUnsigned(Char) - 32u) : Char;
	}
	[[nodiscard]] static constexpr CharType ToLower(CharType Char)
	{
		return (ToUnsigned(Char) - 'A' < 26u) ? static_cast<CharType>(ToUnsigned(Char) + 32u) : Char;
	}

	[[nodiscard]] static constexpr bool IsUpper(CharType Char) { return ToUnsigned(Char) - 'A' < 26u; }
	[[nodiscard]] static constexpr bool IsLower(CharType Char) { return ToUnsigned(Char) - 'a' < 26u; }
	[[nodiscard]] static constexpr bool IsAlpha(CharType Char) { return IsUpper(Char) || IsLower(Char); }
	[[nodiscard]] static constexpr bool IsDigit(CharType Char) { return ToUnsigned(Char) - '0' < 10u; }
	[[nodiscard]] static constexpr bool IsAlnum(CharType Char) { return IsAlpha(Char) || IsDigit(Char); }
	[[nodiscard]] static constexpr bool IsHexDigit(CharType Char)
	{
		// Six letters in either case: 'f' - 'a' is 5 and passes, 'g' gives 6 and fails.
		return IsDigit(Char) || (ToUnsigned(Char) - 'a' < 6u) || (ToUnsigned(Char) - 'A' < 6u);
	}
	[[nodiscard]] static constexpr bool IsOctDigit(CharType Char) { return ToUnsigned(Char) - '0' < 8u; }
	[[nodiscard]] static constexpr bool IsUnderscore(CharType Char) { return Char == CharType('_'); }
	// Every value from 0x80 up counts as printable, even 0x85, which IsLinebreak accepts for wide
	// types.
	[[nodiscard]] static constexpr bool IsPrint(CharType Char) { return ToUnsigned(Char) >= 0x20u && ToUnsigned(Char) != 0x7Fu; }
	[[nodiscard]] static constexpr bool IsPunct(CharType Char)
	{
		const uint32 C = ToUnsigned(Char);
		// The four ASCII runs around the digits and letters; '_' (0x5F) falls in the third, so it
		// is punctuation too.
		return (C >= 0x21u && C <= 0x2Fu) || (C >= 0x3Au && C <= 0x40u) || (C >= 0x5Bu && C <= 0x60u) || (C >= 0x7Bu && C <= 0x7Eu);
	}
	[[nodiscard]] static constexpr bool IsControl(CharType Char) { return ToUnsigned(Char) < 0x20u || ToUnsigned(Char) == 0x7Fu; }

	[[nodiscard]] static constexpr bool IsWhitespace(CharType Char)
	{
		const uint32 C = ToUnsigned(Char);
		if (C == ' ' || (C >= 0x09u && C <= 0x0Du))
		{
			return true;
		}
		// In one-byte text 0x85 and 0xA0 can be part of a UTF-8 sequence, so these code points are
		// tested only for wider types.
		if constexpr (sizeof(CharType) > 1)
		{
			return C == 0x85u || C == 0xA0u || C == 0x1680u || (C >= 0x2000u && C <= 0x200Au) || C == 0x2028u || C == 0x2029u
				|| C == 0x202Fu || C == 0x205Fu || C == 0x3000u;
		}
		else
		{
			return false;
		}
	}

	[[nodiscard]] static constexpr bool IsLinebreak(CharType Char)
	{
		const uint32 C = ToUnsigned(Char);
		// Includes vertical tab and form feed. Characters are judged singly, so CR LF counts as
		// two breaks.
		return (C >= 0x0Au && C <= 0x0Du) || (sizeof(CharType) > 1 && (C == 0x85u || C == 0x2028u || C == 0x2029u));
	}

	/** The value of a decimal digit character ('7' gives 7). */
	[[nodiscard]] static constexpr int32 ConvertCharDigitToInt(CharType Char) { return static_cast<int32>(ToUnsigned(Char)) - '0'; }
};

using FChar = TChar<TCHAR>;
using FCharWide = TChar<WIDECHAR>;
using FCharAnsi = TChar<ANSICHAR>;
using FCharUtf8 = TChar<UTF8CHAR>;
