// Windows-only code as the plugin writes it: the Windows API through the engine's wrapper headers, engine text
// handed to the W functions as it is (TCHAR is wchar_t there).
#include "CoreMinimal.h"

#if PLATFORM_WINDOWS
#include "Windows/WindowsHWrapper.h"
#include "Windows/AllowWindowsPlatformTypes.h"
#include <wincrypt.h>
#include "Windows/HideWindowsPlatformTypes.h"

bool ReplaceForTheCheck(const FString& From, const FString& To)
{
	static_assert(sizeof(TCHAR) == 2, "the engine's TCHAR on Windows");
	return MoveFileExW(*From, *To, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0 || GetLastError() == ERROR_SHARING_VIOLATION;
}
#endif
