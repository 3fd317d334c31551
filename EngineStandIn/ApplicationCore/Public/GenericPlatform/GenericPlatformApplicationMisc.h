// Platform services of applications: the clipboard. Here the clipboard is held in memory.
#pragma once

#include "CoreMinimal.h"

struct APPLICATIONCORE_API FGenericPlatformApplicationMisc
{
	/** Puts the text on the clipboard. */
	static void ClipboardCopy(const TCHAR* Str);
	/** The text on the clipboard (empty when there is none). */
	static void ClipboardPaste(FString& Dest);
};
