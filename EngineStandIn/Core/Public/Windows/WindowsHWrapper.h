// The engine's way for Windows-only code to reach the Windows API: include this header, never <windows.h>.
//
// What is modelled: the public documentation gives the header's path and its purpose (Windows-only code
// includes it to reach the Windows API without the Windows headers breaking the engine's names) and nothing
// of its contents. So it is <windows.h> with the lean options and UNICODE, and the engine's TEXT kept over the
// Windows one. The lean options are WIN32_LEAN_AND_MEAN and the NO* switches that <windows.h> documents for the
// parts an engine does without: min and max macros (NOMINMAX: they stay functions), GDI device capabilities,
// raster operations, metafiles and text metrics, DrawText, scroll bars, window hooks, help, deferred window
// positions, the atom manager, OpenFile, sound, serial ports, Kanji, services, modems and the profiler. A file
// that needs one of those parts includes its header itself (as the plugin's sealing does <wincrypt.h>). The
// switches for what the engine's own Windows code uses (windows and their messages, styles, input, clipboard,
// message boxes, GDI, system metrics, memory, national language and kernel functions) stay off.
// Left open by the documentation, so not modelled: the engine's exact list of those switches, which of the
// Windows macros that rename functions (GetEnvironmentVariable, UpdateResource, DeleteFile, ...) the engine
// undefines, the Windows version it targets, and how it relates to Microsoft/MinimalWindowsApi.h. Here every
// such macro stays defined, so code that includes this header undoes those that would rename functions it or a
// later source calls. Built only by the syntax-only compile of the plugin's Windows code; any other build is
// refused.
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
#ifndef NOGDICAPMASKS
#define NOGDICAPMASKS
#endif
#ifndef NORASTEROPS
#define NORASTEROPS
#endif
#ifndef NOMETAFILE
#define NOMETAFILE
#endif
#ifndef NOTEXTMETRIC
#define NOTEXTMETRIC
#endif
#ifndef NODRAWTEXT
#define NODRAWTEXT
#endif
#ifndef NOSCROLL
#define NOSCROLL
#endif
#ifndef NOWH
#define NOWH
#endif
#ifndef NOHELP
#define NOHELP
#endif
#ifndef NODEFERWINDOWPOS
#define NODEFERWINDOWPOS
#endif
#ifndef NOATOM
#define NOATOM
#endif
#ifndef NOOPENFILE
#define NOOPENFILE
#endif
#ifndef NOSOUND
#define NOSOUND
#endif
#ifndef NOCOMM
#define NOCOMM
#endif
#ifndef NOKANJI
#define NOKANJI
#endif
#ifndef NOSERVICE
#define NOSERVICE
#endif
#ifndef NOMCX
#define NOMCX
#endif
#ifndef NOPROFILER
#define NOPROFILER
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
