// Opens a region in which Windows headers may be included and Windows type names used; HideWindowsPlatformTypes.h
// closes it. No include guard: each pair is included around the Windows headers it wraps.
//
// What is modelled: the public documentation gives the header's path and its purpose (Windows headers and
// Windows type names are used between it and HideWindowsPlatformTypes.h, and the two come in pairs) and
// nothing of its contents. So the pairing is checked (a second Allow before its Hide, or a Hide without an
// Allow, stops the compile), and <windows.h> comes in as Windows/WindowsHWrapper.h brings it. Within the region
// TRUE is 1 and FALSE is 0, and INT, UINT, DWORD and FLOAT are macros that name the Windows types of those names,
// as the engine's pair defines them (a check of the engine's headers, 5.5, reports it), so Windows headers and
// code there may use them, and code there cannot take one of those four names for one of its own; Hide undefines
// all six, whatever they were before the Allow.
// Left open by the documentation, so not modelled: which other engine macros and type names the engine's pair
// may hide and restore; here nothing else is hidden outside a region, so a Windows type used outside one is not
// refused. Built only by the syntax-only compile of the plugin's Windows code; any other build is refused.

#include "Windows/WindowsHWrapper.h"

#ifdef STANDIN_WINDOWS_PLATFORM_TYPES_ALLOWED
#error "Windows/AllowWindowsPlatformTypes.h is included again before its Windows/HideWindowsPlatformTypes.h"
#endif
#define STANDIN_WINDOWS_PLATFORM_TYPES_ALLOWED 1

#define INT ::INT
#define UINT ::UINT
#define DWORD ::DWORD
#define FLOAT ::FLOAT

#undef TRUE
#undef FALSE
#define TRUE 1
#define FALSE 0
