// The engine's way for Windows-only code to reach the Windows API: include this header, never <windows.h>.
//
// What is modelled: the public documentation gives the header's path and its purpose (Windows-only code
// includes it to reach the Windows API without the Windows headers breaking the engine's names) and nothing
// of its contents. So it is <windows.h> with the lean options (WIN32_LEAN_AND_MEAN, NOMINMAX: min and max
// stay functions) and UNICODE, and the engine's TEXT kept over the Windows one.
// Left open by the documentation, so not modelled: which of the Windows macros that rename functions
// (GetEnvironmentVariable, UpdateResource, DeleteFile, ...) the engine undefines, the Windows version it
// targets, and how it relates to Microsoft/MinimalWindowsApi.h. Here every such macro stays defined, so code
// that includes this header undoes those that would rename functions it or a later source calls. Built only by
// the syntax-only compile of the plugin's Windows code; any other build is refused.
#pragma once

#include "HAL/Platform.h"

#if !PLATFORM_WINDOWS
#error "Windows/WindowsHWrapper.h is for Windows-only code (#if PLATFORM_WINDOWS)"
#endif

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif

#pragma push_macro("TEXT")
#undef TEXT
#include <windows.h>
#undef TEXT
#pragma pop_macro("TEXT")
