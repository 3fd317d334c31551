// Closes the region Windows/AllowWindowsPlatformTypes.h opened. No include guard: see there.
//
// What is modelled: the public documentation gives the header's path and its purpose (it ends the region
// AllowWindowsPlatformTypes.h began) and nothing of its contents. So a Hide without its Allow stops the compile.
// TRUE and FALSE are given back as they were before the Allow. Left open by the documentation, so not modelled:
// what else the engine restores here (see AllowWindowsPlatformTypes.h). Built only by the syntax-only compile of
// the plugin's Windows code.

#include "HAL/Platform.h"

#if !PLATFORM_WINDOWS
#error "Windows/HideWindowsPlatformTypes.h is for Windows-only code (#if PLATFORM_WINDOWS)"
#endif

#ifndef STANDIN_WINDOWS_PLATFORM_TYPES_ALLOWED
#error "Windows/HideWindowsPlatformTypes.h without a Windows/AllowWindowsPlatformTypes.h before it"
#endif
#undef STANDIN_WINDOWS_PLATFORM_TYPES_ALLOWED
#pragma pop_macro("TRUE")
#pragma pop_macro("FALSE")
