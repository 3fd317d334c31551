// Includes the Windows headers and then undoes the macro that would rename a function the module calls in a later
// source, as a file of the plugin with Windows code does for each such name the engine's wrapper leaves defined.
#include "CoreMinimal.h"

#if PLATFORM_WINDOWS
#include "Windows/WindowsHWrapper.h"
#undef GetUserName

uint32 ErrorForTheCheck()
{
	return static_cast<uint32>(GetLastError());
}
#endif
