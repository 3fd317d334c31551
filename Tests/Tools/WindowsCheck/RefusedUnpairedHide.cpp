// Compiles on Linux, where the Windows branch is left out; on Windows the Windows types are hidden without having
// been allowed.
#include "CoreMinimal.h"

#if PLATFORM_WINDOWS
#include "Windows/WindowsHWrapper.h"
#include <wincrypt.h>
#include "Windows/HideWindowsPlatformTypes.h" // refused: no AllowWindowsPlatformTypes.h before it
#endif
