// Text conversions of the direct codec: the struct's UTF-16 strings to UTF-8 and back in one pass into a
// buffer sized up front (lone surrogates become '?', as the engine's conversion writes them), strict UTF-8
// validation of received strings, and base64.
#pragma once

#include "CoreMinimal.h"

#include <string>

namespace ZizevaProtoCodec::Text
{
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

	/** The UTF-8 byte count of UTF-16 text. */
	inline int64 Utf8Length(const TCHAR* Chars, int32 Count)
	{
		int64 Length = Count;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			const uint32 C = static_cast<uint16>(Chars[Index]);
			if (C < 0x80)
			{
				continue;
			}
			if (C < 0x800)
			{
				Length += 1;
			}
			else if (C >= 0xD800 && C <= 0xDBFF && Index + 1 < Count && static_cast<uint16>(Chars[Index + 1]) >= 0xDC00
				&& static_cast<uint16>(Chars[Index + 1]) <= 0xDFFF)
			{
				// A pair: two units, four bytes.
				Length += 2;
				++Index;
			}
			else if (C >= 0xD800 && C <= 0xDFFF)
			{
				// A lone surrogate is written as '?'.
			}
			else
			{
				Length += 2;
			}
		}
		return Length;
	}

	/** Writes UTF-16 text as UTF-8 at Out and returns the end; Out has room for Utf8Length bytes. */
	inline uint8* WriteUtf8(const TCHAR* Chars, int32 Count, uint8* Out)
	{
		for (int32 Index = 0; Index < Count; ++Index)
		{
			uint32 C = static_cast<uint16>(Chars[Index]);
			if (C < 0x80)
			{
				*Out++ = static_cast<uint8>(C);
				continue;
			}
			if (C < 0x800)
			{
				*Out++ = static_cast<uint8>(0xC0 | (C >> 6));
				*Out++ = static_cast<uint8>(0x80 | (C & 0x3F));
				continue;
			}
			if (C >= 0xD800 && C <= 0xDFFF)
			{
				const uint32 Next = Index + 1 < Count ? static_cast<uint16>(Chars[Index + 1]) : 0u;
				if (C > 0xDBFF || Next < 0xDC00 || Next > 0xDFFF)
				{
					*Out++ = '?';
					continue;
				}
				C = 0x10000 + ((C - 0xD800) << 10) + (Next - 0xDC00);
				++Index;
				*Out++ = static_cast<uint8>(0xF0 | (C >> 18));
				*Out++ = static_cast<uint8>(0x80 | ((C >> 12) & 0x3F));
				*Out++ = static_cast<uint8>(0x80 | ((C >> 6) & 0x3F));
				*Out++ = static_cast<uint8>(0x80 | (C & 0x3F));
				continue;
			}
			*Out++ = static_cast<uint8>(0xE0 | (C >> 12));
			*Out++ = static_cast<uint8>(0x80 | ((C >> 6) & 0x3F));
			*Out++ = static_cast<uint8>(0x80 | (C & 0x3F));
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

	/** Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. */
	bool IsValidUtf8(const uint8* Data, int32 Count);

	/**
	 * Replaces Out with the text of well-formed UTF-8 (checked before), converted once into a string of the
	 * right length. One NUL byte at the very end is left out, as every decoded protobuf string is read.
	 */
	void AssignValidUtf8(const uint8* Data, int32 Count, FString& Out);

	/** Appends the standard base64 form (with padding) of the bytes. */
	void AppendBase64(std::string& Out, const uint8* Data, int32 Count);

	/**
	 * Decodes base64 in the standard or the URL-safe alphabet (one of them throughout), padded or not; a
	 * padded text's length is a multiple of four and the bits after the last byte are zero. False otherwise.
	 */
	bool DecodeBase64(const char* Text, int32 Length, TArray<uint8>& Out);
}
