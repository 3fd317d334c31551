// Closes the region Windows/AllowWindowsPlatformTypes.h opened. No include guard: see there.
//
// What is modelled: the public documentation gives the header's path and its purpose (it ends the region
// AllowWindowsPlatformTypes.h began) and nothing of its contents. So a Hide without its Allow stops the compile.
// TRUE, FALSE, INT, UINT, DWORD and FLOAT are undefined, as the engine's Hide undefines them (a check of the
// engine's headers, 5.5, reports it), whatever they were before the Allow: after a region TRUE and FALSE are no
// names, and INT, UINT, DWORD and FLOAT are the Windows types themselves. Built only by the syntax-only compile of
// the plugin's Windows code.

#include "HAL/Platform.h"

#if !PLATFORM_WINDOWS
#error "Windows/HideWindowsPlatformTypes.h is for Windows-only code (#if PLATFORM_WINDOWS)"
#endif

#ifndef STANDIN_WINDOWS_PLATFORM_TYPES_ALLOWED
#error "Windows/HideWindowsPlatformTypes.h without a Windows/AllowWindowsPlatformTypes.h before it"
#endif
#undef STANDIN_WINDOWS_PLATFORM_TYPES_ALLOWED
#undef INT
#undef UINT
#undef DWORD
#undef FLOAT
#undef TRUE
#undef FALSE
