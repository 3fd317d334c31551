// Windows-only code as the plugin writes it: the Windows API through the engine's wrapper headers, engine text
// handed to the W functions as it is (TCHAR is wchar_t there), the W forms of names the wrapper undoes, and
// TRUE, FALSE and the Windows types INT, UINT, DWORD and FLOAT between the headers that open and close a region of
// Windows platform types, in a namespace of the plugin's too.
#include "CoreMinimal.h"

#if PLATFORM_WINDOWS
#include "Windows/WindowsHWrapper.h"
#include "Windows/AllowWindowsPlatformTypes.h"
#include <wincrypt.h>

BOOL IsYesForTheCheck(bool bYes)
{
	return bYes ? TRUE : FALSE;
}

namespace ZizevaWindowsCheck
{
	FLOAT ShareForTheCheck(INT Part, UINT Whole, DWORD Flags)
	{
		return Whole != 0 && Flags != 0 ? static_cast<FLOAT>(Part) / static_cast<FLOAT>(Whole) : 0.0f;
	}
}
#include "Windows/HideWindowsPlatformTypes.h"

bool ReplaceForTheCheck(const FString& From, const FString& To)
{
	static_assert(sizeof(TCHAR) == 2, "the engine's TCHAR on Windows");
	return MoveFileExW(*From, *To, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0 || GetLastError() == ERROR_SHARING_VIOLATION;
}

FString TemporaryNameForTheCheck(const FString& Folder)
{
	TCHAR Name[MAX_PATH] = {};
	return GetTempFileNameW(*Folder, TEXT("zz"), 0, Name) != 0 ? FString(Name) : FString();
}

FString CommandLineForTheCheck()
{
	return FString(GetCommandLineW());
}

uint32 FramesForTheCheck(void** OutFrames)
{
	return RtlCaptureStackBackTrace(0, 4, OutFrames, nullptr);
}
#endif
