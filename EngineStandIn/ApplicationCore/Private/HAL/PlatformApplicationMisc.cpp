#include "HAL/PlatformApplicationMisc.h"

#include <mutex>

namespace
{
	std::mutex ClipboardMutex;
	FString Clipboard;
}

void FGenericPlatformApplicationMisc::ClipboardCopy(const TCHAR* Str)
{
	std::lock_guard<std::mutex> Lock(ClipboardMutex);
	Clipboard = Str ? FString(Str) : FString();
}

void FGenericPlatformApplicationMisc::ClipboardPaste(FString& Dest)
{
	std::lock_guard<std::mutex> Lock(ClipboardMutex);
	Dest = Clipboard;
}
