// The host's log category.
#pragma once

#include "CoreMinimal.h"

DECLARE_LOG_CATEGORY_EXTERN(LogZizevaHost, Log, All);

namespace HostText
{
	/** Outside text (a file's or a record's) as a message shows it: on one line, control characters as '?', at
	 *  most MaxChars characters and then "...". */
	inline FString OneLine(const FString& Text, int32 MaxChars)
	{
		FString Out;
		for (int32 Index = 0; Index < FMath::Min(Text.Len(), MaxChars); ++Index)
		{
			const TCHAR Char = Text[Index];
			Out.AppendChar(Char < TEXT(' ') || Char == TCHAR(0x7F) ? TEXT('?') : Char);
		}
		return Text.Len() > MaxChars ? Out + TEXT("...") : Out;
	}
}
