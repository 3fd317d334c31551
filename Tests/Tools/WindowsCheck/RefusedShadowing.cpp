// Compiles on Linux, where the Windows branch is left out; on Windows a local hides a parameter, which the
// plugin modules' warning level refuses.
#include "CoreMinimal.h"

#if PLATFORM_WINDOWS
#include "Windows/WindowsHWrapper.h"

DWORD ErrorForTheCheck(DWORD Error)
{
	{
		const DWORD Error = GetLastError(); // refused: hides the parameter
		return Error;
	}
}
#endif
