// Includes the Windows headers and then undoes the macros that rename engine functions the module calls, as the
// plugin's files with Windows code do.
#include "CoreMinimal.h"

#if PLATFORM_WINDOWS
#include "Windows/WindowsHWrapper.h"
#include "ZizevaUndoWindowsMacros.h"

uint32 ErrorForTheCheck()
{
	return static_cast<uint32>(GetLastError());
}
#endif
