/*
 * Percent-encodes text by its UTF-8 bytes and turns such text back. Decoding gathers raw bytes
 * first and converts them in one go, since one character may span several escapes.
 */
#include "GenericPlatform/GenericPlatformHttp.h"

namespace
{
	bool IsUnreserved(ANSICHAR Char)
	{
		return (Char >= 'A' && Char <= 'Z') || (Char >= 'a' && Char <= 'z') || (Char >= '0' && Char <= '9') || Char == '-' || Char == '_' || Char == '.' || Char == '~';
	}

	// Gives -1 for anything but a hex digit, which UrlDecode takes as a broken escape.
	int32 HexValue(TCHAR Char)
	{
		if (Char >= '0' && Char <= '9')
		{
			return Char - '0';
		}
		if (Char >= 'a' && Char <= 'f')
		{
			return Char - 'a' + 10;
		}
		if (Char >= 'A' && Char <= 'F')
		{
			return Char - 'A' + 10;
		}
		return -1;
	}
}

FString FGenericPlatformHttp::UrlEncode(const FStringView EncodedString)
{
	static const char* const Hex = "0123456789ABCDEF";
	FTCHARToUTF8 Utf8(EncodedString.GetData(), EncodedString.Len());
	FString Result;
	for (int32 Index = 0; Index < Utf8.Length(); ++Index)
	{
		const ANSICHAR Char = Utf8.Get()[Index];
		if (IsUnreserved(Char))
		{
			Result.AppendChar((TCHAR)Char);
		}
		else
		{
			// Unsigned, so that the shift yields 0 to 15 for bytes above 127 too: 0xE9 gives
			// "%E9".
			const uint8 Byte = (uint8)Char;
			Result.AppendChar(TEXT('%'));
			Result.AppendChar((TCHAR)Hex[Byte >> 4]);
			Result.AppendChar((TCHAR)Hex[Byte & 15]);
		}
	}
	return Result;
}

FString FGenericPlatformHttp::UrlDecode(const FStringView EncodedString)
{
	TArray<uint8> Bytes;
	const int32 Length = EncodedString.Len();
	for (int32 Index = 0; Index < Length; ++Index)
	{
		const TCHAR Char = EncodedString[Index];
		if (Char == TEXT('+'))
		{
			// UrlEncode itself writes a space as "%20" and a plus as "%2B", so its output survives
			// this.
			Bytes.Add(' ');
			continue;
		}
		// A cut-off or malformed escape, such as "%4" at the end or "%zz", falls through and stays
		// as literal text.
		if (Char == TEXT('%') && Index + 2 < Length && HexValue(EncodedString[Index + 1]) >= 0 && HexValue(EncodedString[Index + 2]) >= 0)
		{
			Bytes.Add((uint8)(HexValue(EncodedString[Index + 1]) * 16 + HexValue(EncodedString[Index + 2])));
			Index += 2;
			continue;
		}
		// A surrogate pair converts as one character.
		const int32 Count = (Char >= 0xD800 && Char <= 0xDBFF && Index + 1 < Length) ? 2 : 1;
		FTCHARToUTF8 Utf8(EncodedString.GetData() + Index, Count);
		Bytes.Append((const uint8*)Utf8.Get(), Utf8.Length());
		Index += Count - 1;
	}
	// "%C3%A9" arrives here as two bytes that make one character.
	FUTF8ToTCHAR Text((const ANSICHAR*)Bytes.GetData(), Bytes.Num());
	return FString(Text.Length(), Text.Get());
}
