// Includes the Windows headers and leaves their macros defined for the sources a unity file places after it.
#include "CoreMinimal.h"

#if PLATFORM_WINDOWS
#include "Windows/WindowsHWrapper.h"

uint32 ErrorForTheCheck()
{
	return static_cast<uint32>(GetLastError());
}
#endif
