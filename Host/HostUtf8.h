// Well-formed UTF-8, as the host checks the text it is given (a command-line value, a sequence file) before
// it uses it: the engine's conversions put '?' or U+FFFD in place of bytes that are not, which would name
// another file or change a name without a word.
#pragma once

#include "CoreMinimal.h"

namespace HostUtf8
{
	/**
	 * How many bytes at the start of Bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past
	 * U+10FFFF, no character cut short by the end): Count when all are, else the offset of the first byte of the
	 * first character that is not.
	 */
	inline int64 WellFormedLength(const uint8* Bytes, int64 Count)
	{
		int64 At = 0;
		while (At < Count)
		{
			const uint8 Lead = Bytes[At];
			int32 Follow = 0;
			uint32 CodePoint = 0;
			uint32 Lowest = 0;
			if (Lead < 0x80)
			{
				++At;
				continue;
			}
			if (Lead >= 0xC2 && Lead <= 0xDF)
			{
				Follow = 1, CodePoint = Lead & 0x1F, Lowest = 0x80;
			}
			else if (Lead >= 0xE0 && Lead <= 0xEF)
			{
				Follow = 2, CodePoint = Lead & 0x0F, Lowest = 0x800;
			}
			else if (Lead >= 0xF0 && Lead <= 0xF4)
			{
				Follow = 3, CodePoint = Lead & 0x07, Lowest = 0x10000;
			}
			else
			{
				return At;
			}
			if (Count - At <= Follow)
			{
				return At;
			}
			for (int32 Index = 1; Index <= Follow; ++Index)
			{
				if ((Bytes[At + Index] & 0xC0) != 0x80)
				{
					return At;
				}
				CodePoint = (CodePoint << 6) | (Bytes[At + Index] & 0x3F);
			}
			if (CodePoint < Lowest || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF))
			{
				return At;
			}
			At += Follow + 1;
		}
		return Count;
	}
}
