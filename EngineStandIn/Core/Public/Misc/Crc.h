// FCrc: the engine's CRC-32 (the standard reflected polynomial, as zlib's crc32) and string hashes.
#pragma once

#include "CoreTypes.h"
#include "Misc/Char.h"

struct CORE_API FCrc
{
	/** The lookup table of the reflected polynomial 0xEDB88320. */
	static const uint32 CRCTable_DEPRECATED[256];

	/** CRC-32 of the bytes, chained from CRC (the value of an earlier call, 0 to start). Same as zlib's crc32. */
	[[nodiscard]] static uint32 MemCrc32(const void* Data, int32 Length, uint32 CRC = 0);

	/** CRC-32 of a string's characters, each taken as four little-endian bytes. Case-sensitive. */
	template <typename CharType>
	[[nodiscard]] static uint32 StrCrc32(const CharType* Data, uint32 CRC = 0)
	{
		CRC = ~CRC;
		while (*Data)
		{
			uint32 Ch = TChar<CharType>::ToUnsigned(*Data++);
			for (int32 Byte = 0; Byte < 4; ++Byte)
			{
				CRC = (CRC >> 8) ^ CRCTable_DEPRECATED[(CRC ^ Ch) & 0xFFu];
				Ch >>= 8;
			}
		}
		return ~CRC;
	}

	/** The engine's case-insensitive string hash (ASCII letters fold to upper case). */
	template <typename CharType>
	[[nodiscard]] static uint32 Strihash_DEPRECATED(const CharType* Data)
	{
		uint32 Hash = 0;
		while (*Data)
		{
			const uint32 Ch = TChar<CharType>::ToUnsigned(TChar<CharType>::ToUpper(*Data++));
			Hash = ((Hash >> 8) & 0x00FFFFFFu) ^ CRCTable_DEPRECATED[(Hash ^ Ch) & 0xFFu];
			if constexpr (sizeof(CharType) > 1)
			{
				Hash = ((Hash >> 8) & 0x00FFFFFFu) ^ CRCTable_DEPRECATED[(Hash ^ (Ch >> 8)) & 0xFFu];
			}
		}
		return Hash;
	}

	/** As above over the first Len characters (the string need not be terminated). */
	template <typename CharType>
	[[nodiscard]] static uint32 Strihash_DEPRECATED(int32 Len, const CharType* Data)
	{
		uint32 Hash = 0;
		for (int32 Index = 0; Index < Len; ++Index)
		{
			const uint32 Ch = TChar<CharType>::ToUnsigned(TChar<CharType>::ToUpper(Data[Index]));
			Hash = ((Hash >> 8) & 0x00FFFFFFu) ^ CRCTable_DEPRECATED[(Hash ^ Ch) & 0xFFu];
			if constexpr (sizeof(CharType) > 1)
			{
				Hash = ((Hash >> 8) & 0x00FFFFFFu) ^ CRCTable_DEPRECATED[(Hash ^ (Ch >> 8)) & 0xFFu];
			}
		}
		return Hash;
	}
};
