// Base64 (RFC 4648) with the standard or the URL-safe alphabet. Encoding pads with "="; decoding accepts
// padded and unpadded text and fails on anything outside the alphabet.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"

enum class EBase64Mode : uint8
{
	/** A-Z a-z 0-9 + / */
	Standard,
	/** A-Z a-z 0-9 - _ */
	UrlSafe,
};

struct CORE_API FBase64
{
	/** Encodes the text's UTF-8 bytes. */
	static FString Encode(const FString& Source, EBase64Mode Mode = EBase64Mode::Standard);
	static FString Encode(const TArray<uint8>& Source, EBase64Mode Mode = EBase64Mode::Standard);
	static FString Encode(const uint8* Source, uint32 Length, EBase64Mode Mode = EBase64Mode::Standard);

	/** Decodes to bytes and reads them as UTF-8 text. */
	static bool Decode(const FString& Source, FString& OutDest, EBase64Mode Mode = EBase64Mode::Standard);
	static bool Decode(const FString& Source, TArray<uint8>& OutDest, EBase64Mode Mode = EBase64Mode::Standard);

	/** Decodes Length characters into Dest, which holds at least GetDecodedDataSize bytes. */
	static bool Decode(const TCHAR* Source, uint32 Length, uint8* Dest, EBase64Mode Mode = EBase64Mode::Standard);
	static bool Decode(const ANSICHAR* Source, uint32 Length, uint8* Dest, EBase64Mode Mode = EBase64Mode::Standard);

	static uint32 GetEncodedDataSize(uint32 NumBytes) { return ((NumBytes + 2) / 3) * 4; }

	/** The number of bytes the text decodes to (padding and unpadded tails accounted for). */
	static uint32 GetDecodedDataSize(const FString& Source);
	static uint32 GetDecodedDataSize(const TCHAR* Source, uint32 Length);
	static uint32 GetDecodedDataSize(const ANSICHAR* Source, uint32 Length);
};
