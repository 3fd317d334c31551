// Text conversions of the direct codec: the struct's UTF-16 strings to UTF-8 and back in one pass into a
// buffer sized up front (lone surrogates become '?', as the engine's conversion writes them), strict UTF-8
// validation of received strings, base64, and the text forms of numbers in JSON.
#pragma once

#include "CoreMinimal.h"
#include "HAL/UnrealMemory.h"

#include <string>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define ZIZEVA_CODEC_SSE2 1
#else
#define ZIZEVA_CODEC_SSE2 0
#endif

namespace ZizevaProtoCodec::Text
{
	/** The seconds google.protobuf.Timestamp spans (0001-01-01T00:00:00Z to 9999-12-31T23:59:59Z) and
	 *  google.protobuf.Duration spans either way (10000 years), and the nanoseconds of a second. */
	constexpr int64 MinTimestampSeconds = -62135596800;
	constexpr int64 MaxTimestampSeconds = 253402300799;
	constexpr int64 MaxDurationSeconds = 315576000000;
	constexpr int32 NanosPerSecond = 1000000000;

	/** The value of a hexadecimal digit, or -1. */
	inline int32 HexDigit(char C)
	{
		if (C >= '0' && C <= '9')
		{
			return C - '0';
		}
		if (C >= 'a' && C <= 'f')
		{
			return C - 'a' + 10;
		}
		if (C >= 'A' && C <= 'F')
		{
			return C - 'A' + 10;
		}
		return -1;
	}

#if ZIZEVA_CODEC_SSE2
	/** Whether the eight UTF-16 units at Chars are ASCII. */
	FORCEINLINE bool AsciiUnits8(const TCHAR* Chars)
	{
		const __m128i Units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Chars));
		return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(Units, _mm_set1_epi16(static_cast<short>(0xFF80))), _mm_setzero_si128())) == 0xFFFF;
	}

	/** Writes eight ASCII UTF-16 units at Chars as bytes at Out. */
	FORCEINLINE void NarrowUnits8(const TCHAR* Chars, uint8* Out)
	{
		const __m128i Units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Chars));
		_mm_storel_epi64(reinterpret_cast<__m128i*>(Out), _mm_packus_epi16(Units, Units));
	}
#endif

	/** The number of leading units of UTF-16 text that are ASCII; sixteen at a time where the CPU has SSE2. */
	FORCEINLINE int32 AsciiPrefix(const TCHAR* Chars, int32 Count)
	{
		int32 Index = 0;
#if ZIZEVA_CODEC_SSE2
		const __m128i High = _mm_set1_epi16(static_cast<short>(0xFF80));
		const __m128i Zero = _mm_setzero_si128();
		for (; Index + 16 <= Count; Index += 16)
		{
			const __m128i Units = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Chars + Index)),
				_mm_loadu_si128(reinterpret_cast<const __m128i*>(Chars + Index + 8)));
			if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(Units, High), Zero)) != 0xFFFF)
			{
				break;
			}
		}
		if (Index + 8 <= Count && AsciiUnits8(Chars + Index))
		{
			Index += 8;
		}
		// The last units, as the eight that end the text where it has as many.
		if (Index < Count && Count >= 8 && Count - Index < 8 && AsciiUnits8(Chars + Count - 8))
		{
			return Count;
		}
#endif
		while (Index < Count && static_cast<uint16>(Chars[Index]) < 0x80)
		{
			++Index;
		}
		return Index;
	}

	/**
	 * Writes the leading ASCII units of UTF-16 text as bytes at Out (which has room for Count bytes and
	 * more may be written to up to there) and returns how many; sixteen at a time where the CPU has SSE2.
	 */
	FORCEINLINE int32 NarrowAsciiPrefix(const TCHAR* Chars, int32 Count, uint8* Out)
	{
		int32 Index = 0;
#if ZIZEVA_CODEC_SSE2
		const __m128i High = _mm_set1_epi16(static_cast<short>(0xFF80));
		const __m128i Zero = _mm_setzero_si128();
		for (; Index + 16 <= Count; Index += 16)
		{
			const __m128i Low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Chars + Index));
			const __m128i HighHalf = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Chars + Index + 8));
			if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(Low, HighHalf), High), Zero)) != 0xFFFF)
			{
				break;
			}
			_mm_storeu_si128(reinterpret_cast<__m128i*>(Out + Index), _mm_packus_epi16(Low, HighHalf));
		}
		if (Index + 8 <= Count && AsciiUnits8(Chars + Index))
		{
			NarrowUnits8(Chars + Index, Out + Index);
			Index += 8;
		}
		if (Index < Count && Count >= 8 && Count - Index < 8 && AsciiUnits8(Chars + Count - 8))
		{
			// The last units with the ones before them: the same bytes land where they were.
			NarrowUnits8(Chars + Count - 8, Out + Count - 8);
			return Count;
		}
#endif
		for (; Index < Count; ++Index)
		{
			const uint32 C = static_cast<uint16>(Chars[Index]);
			if (C >= 0x80)
			{
				break;
			}
			Out[Index] = static_cast<uint8>(C);
		}
		return Index;
	}

	/** The number of leading bytes that are ASCII; sixteen at a time where the CPU has SSE2. */
	FORCEINLINE int32 AsciiBytes(const uint8* Data, int32 Count)
	{
		int32 Index = 0;
#if ZIZEVA_CODEC_SSE2
		for (; Index + 16 <= Count; Index += 16)
		{
			if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + Index))) != 0)
			{
				break;
			}
		}
#endif
		for (; Index + 8 <= Count; Index += 8)
		{
			uint64 Word;
			FMemory::Memcpy(&Word, Data + Index, 8);
			if ((Word & 0x8080808080808080ull) != 0)
			{
				break;
			}
		}
		if (Index < Count && Count >= 8 && Count - Index < 8)
		{
			// The last bytes, as the eight that end the input.
			uint64 Word;
			FMemory::Memcpy(&Word, Data + Count - 8, 8);
			if ((Word & 0x8080808080808080ull) == 0)
			{
				return Count;
			}
		}
		while (Index < Count && Data[Index] < 0x80)
		{
			++Index;
		}
		return Index;
	}

	/** Writes ASCII bytes as UTF-16 units; sixteen at a time where the CPU has SSE2. */
	FORCEINLINE void WidenAscii(const uint8* Data, int32 Count, TCHAR* Out)
	{
		int32 Index = 0;
#if ZIZEVA_CODEC_SSE2
		const __m128i Zero = _mm_setzero_si128();
		for (; Index + 16 <= Count; Index += 16)
		{
			const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + Index));
			_mm_storeu_si128(reinterpret_cast<__m128i*>(Out + Index), _mm_unpacklo_epi8(Bytes, Zero));
			_mm_storeu_si128(reinterpret_cast<__m128i*>(Out + Index + 8), _mm_unpackhi_epi8(Bytes, Zero));
		}
		if (Index + 8 <= Count)
		{
			const __m128i Bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Data + Index));
			_mm_storeu_si128(reinterpret_cast<__m128i*>(Out + Index), _mm_unpacklo_epi8(Bytes, Zero));
			Index += 8;
		}
		if (Index < Count && Count >= 8)
		{
			// The last bytes again with the ones before them: the same units land where they were.
			const __m128i Bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Data + Count - 8));
			_mm_storeu_si128(reinterpret_cast<__m128i*>(Out + Count - 8), _mm_unpacklo_epi8(Bytes, Zero));
			return;
		}
#endif
		for (; Index < Count; ++Index)
		{
			Out[Index] = static_cast<TCHAR>(Data[Index]);
		}
	}

	/** Whether the unit at Index starts a surrogate pair. */
	FORCEINLINE bool IsPairAt(const TCHAR* Chars, int32 Count, int32 Index)
	{
		const uint32 C = static_cast<uint16>(Chars[Index]);
		return C >= 0xD800 && C <= 0xDBFF && Index + 1 < Count && static_cast<uint16>(Chars[Index + 1]) >= 0xDC00
			&& static_cast<uint16>(Chars[Index + 1]) <= 0xDFFF;
	}

	/** The UTF-8 byte count of UTF-16 text that has a unit other than ASCII at or after Index. */
	int64 Utf8LengthFrom(const TCHAR* Chars, int32 Count, int32 Index);

	/** The UTF-8 byte count of UTF-16 text; bOutAscii says whether every unit is ASCII (the count is then Count). */
	FORCEINLINE int64 Utf8Length(const TCHAR* Chars, int32 Count, bool& bOutAscii)
	{
		const int32 Ascii = AsciiPrefix(Chars, Count);
		bOutAscii = Ascii == Count;
		return bOutAscii ? Count : Utf8LengthFrom(Chars, Count, Ascii);
	}

	/** The UTF-8 byte count of UTF-16 text. */
	inline int64 Utf8Length(const TCHAR* Chars, int32 Count)
	{
		bool bAscii = false;
		return Utf8Length(Chars, Count, bAscii);
	}

	inline int64 Utf8LengthFrom(const TCHAR* Chars, int32 Count, int32 Index)
	{
		int64 Length = Count;
		while (Index < Count)
		{
			const uint32 C = static_cast<uint16>(Chars[Index]);
			if (C < 0x80)
			{
				Index += AsciiPrefix(Chars + Index, Count - Index);
				continue;
			}
			if (C < 0x800)
			{
				Length += 1;
			}
			else if (IsPairAt(Chars, Count, Index))
			{
				// A pair: two units, four bytes.
				Length += 2;
				++Index;
			}
			else if (C < 0xD800 || C > 0xDFFF)
			{
				Length += 2;
			}
			// A lone surrogate is written as '?': one byte for one unit.
			++Index;
		}
		return Length;
	}

	/** Writes UTF-16 text as UTF-8 at Out and returns the end; Out has room for Utf8Length bytes. */
	inline uint8* WriteUtf8(const TCHAR* Chars, int32 Count, uint8* Out)
	{
		int32 Index = 0;
		while (Index < Count)
		{
			const int32 Ascii = NarrowAsciiPrefix(Chars + Index, Count - Index, Out);
			Out += Ascii;
			Index += Ascii;
			if (Index >= Count)
			{
				break;
			}
			uint32 C = static_cast<uint16>(Chars[Index]);
			if (C < 0x800)
			{
				*Out++ = static_cast<uint8>(0xC0 | (C >> 6));
				*Out++ = static_cast<uint8>(0x80 | (C & 0x3F));
			}
			else if (IsPairAt(Chars, Count, Index))
			{
				C = 0x10000 + ((C - 0xD800) << 10) + (static_cast<uint16>(Chars[Index + 1]) - 0xDC00);
				++Index;
				*Out++ = static_cast<uint8>(0xF0 | (C >> 18));
				*Out++ = static_cast<uint8>(0x80 | ((C >> 12) & 0x3F));
				*Out++ = static_cast<uint8>(0x80 | ((C >> 6) & 0x3F));
				*Out++ = static_cast<uint8>(0x80 | (C & 0x3F));
			}
			else if (C >= 0xD800 && C <= 0xDFFF)
			{
				*Out++ = '?';
			}
			else
			{
				*Out++ = static_cast<uint8>(0xE0 | (C >> 12));
				*Out++ = static_cast<uint8>(0x80 | ((C >> 6) & 0x3F));
				*Out++ = static_cast<uint8>(0x80 | (C & 0x3F));
			}
			++Index;
		}
		return Out;
	}

	/** Appends UTF-16 text to a UTF-8 string. */
	inline void AppendUtf8(std::string& Out, const TCHAR* Chars, int32 Count)
	{
		const size_t Start = Out.size();
		Out.resize(Start + static_cast<size_t>(Utf8Length(Chars, Count)));
		WriteUtf8(Chars, Count, reinterpret_cast<uint8*>(&Out[Start]));
	}

	/** Appends one code point (at most U+10FFFF, not a surrogate) as UTF-8. */
	void AppendCodePoint(std::string& Out, uint32 CodePoint);

	/** Appends the JSON escape of the quote, the backslash or a control character: \b \f \n \r \t by name, others as \u00xx. */
	void AppendJsonEscape(std::string& Out, uint32 Char);

	/**
	 * How many bytes at the start are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF,
	 * no sequence cut short by the end): Count when all are, else the offset of the first byte of the first
	 * sequence that is not.
	 */
	int32 WellFormedUtf8Length(const uint8* Data, int32 Count);

	/** Whether the bytes are well-formed UTF-8 throughout. */
	FORCEINLINE bool IsValidUtf8(const uint8* Data, int32 Count)
	{
		return WellFormedUtf8Length(Data, Count) == Count;
	}

	/**
	 * Replaces Out with the text of well-formed UTF-8 (checked before), converted once into a string of the
	 * right length. One NUL byte at the very end is left out, as every decoded protobuf string is read.
	 */
	void AssignValidUtf8(const uint8* Data, int32 Count, FString& Out);

	/** Appends the standard base64 form (with padding) of the bytes. */
	void AppendBase64(std::string& Out, const uint8* Data, int32 Count);

	/**
	 * Decodes base64 in the standard or the URL-safe alphabet (one of them throughout), padded or not; a
	 * padded text's length is a multiple of four. The bits of the last character after the last byte are
	 * dropped, whatever they hold. False for any other text.
	 */
	bool DecodeBase64(const char* Text, int32 Length, TArray<uint8>& Out);

	/**
	 * Clears the bits of the last character of base64 text that no byte takes ("-_" becomes "-w"), in place,
	 * where DecodeBase64 takes the text: the text then decodes to the same bytes and is the canonical form of
	 * them in its alphabet and padding. True when a bit was cleared; the text is unchanged otherwise.
	 */
	bool ClearBase64UnusedBits(std::string& InOutText);

	/** The range of an integral type, by its encoding. */
	struct FIntegerRange
	{
		bool bSigned;
		bool b64;
	};

	/**
	 * An integer given as digits alone, [+-] digits (a '+' only where bAllowPlus), taken exactly and only within
	 * the type's range: one past it is refused, not rounded into it. Zero may carry a minus sign in every type,
	 * so "-0" is 0 for an unsigned type as "-0.0" is.
	 */
	bool IntegerFromDigits(const char* Digits, size_t Size, FIntegerRange Range, bool bAllowPlus, int64& Out);

	/** A decimal number in text: [+-] digits [. digits] [e [+-] digits], or starting at the point. */
	bool IsDecimalText(const std::string& Text);

	/** The double nearest to a number's text (JSON's syntax or IsDecimalText's, checked before). */
	double DoubleFromText(const char* Number, size_t Size);

	/** Whether an integer's quoted text has a fraction or an exponent ("1e5", "1.0"). */
	inline bool HasFractionOrExponent(const std::string& Text)
	{
		return Text.find_first_of(".eE") != std::string::npos;
	}

	/**
	 * The integer that decimal text (IsDecimalText's syntax, which it checks) stands for, with a fraction or an
	 * exponent too, taken exactly as IntegerFromDigits takes digits: only a whole number ("1.0", "5e-0", "1.5e1"),
	 * and only within the type's range, one past it refused at any length of its text ("9.223372036854775808e18").
	 */
	bool IntegerFromDecimalText(const char* Text, size_t Size, FIntegerRange Range, int64& Out);

	/**
	 * The integer that a JSON number's text (its syntax checked before) stands for, exactly: digits alone as
	 * IntegerFromDigits takes them, a number with a fraction or an exponent as IntegerFromDecimalText does.
	 */
	inline bool IntegerFromNumber(const char* Number, size_t Size, bool bIntegral, FIntegerRange Range, int64& Out)
	{
		return bIntegral ? IntegerFromDigits(Number, Size, Range, false, Out) : IntegerFromDecimalText(Number, Size, Range, Out);
	}

	/**
	 * The integer that a quoted integer stands for: the number its text would be unquoted, also with a '+' or
	 * leading zeros ("+012" is 12). No other text is an integer: no word, no hexadecimal form, no space.
	 */
	inline bool IntegerFromQuotedText(const std::string& Text, FIntegerRange Range, int64& Out)
	{
		return HasFractionOrExponent(Text) ? IntegerFromDecimalText(Text.data(), Text.size(), Range, Out) : IntegerFromDigits(Text.data(), Text.size(), Range, true, Out);
	}

	/**
	 * The value of a double field (or, when bFloat, of a float field) that a JSON number's text (its syntax checked
	 * before) gives: the nearest double, for a float field rounded to the nearest float, its sign kept ("-0" is
	 * minus zero); false when that is out of range (a number just past the largest float that rounds to it is in
	 * range). A float field's value is returned as the double it equals.
	 */
	bool FloatingFromNumber(const char* Number, size_t Size, bool bFloat, double& Out);

	/**
	 * The value of a double or float field given as a string: "NaN", "Infinity" or "-Infinity" exactly, or decimal
	 * text (IsDecimalText) read as FloatingFromNumber reads a number. No other word ("inf", "nan"), no hexadecimal
	 * form ("0x1p3") and no space is a number.
	 */
	bool FloatingFromQuotedText(const std::string& Text, bool bFloat, double& Out);

	/** Appends the shortest of "%.15g" and "%.17g" that reads back as the same (finite) double. */
	void AppendDouble(std::string& Out, double Value);
}
