// The engine's way for Windows-only code to reach the Windows API: include this header, never <windows.h>.
//
// What is modelled: the public documentation gives the header's path and its purpose (Windows-only code
// includes it to reach the Windows API without the Windows headers breaking the engine's names) and nothing
// of its contents. So it is <windows.h> with the engine's switches and UNICODE, and the engine's TEXT kept over
// the Windows one. The switches are those that the engine's Windows/MinWindows.h sets before it includes
// <windows.h> (no reference page lists them; this is the list as a check of the engine's public header reports
// it): WIN32_LEAN_AND_MEAN; OEMRESOURCE, which adds the OEM resource values (OBM_*, OCR_*, OIC_*); and the NO*
// switches for min and max macros (NOMINMAX: they stay functions), GDI device capabilities, the atom manager,
// kernel and memory manager definitions, metafiles, OpenFile, scroll bars, services, sound, serial ports, Kanji,
// help, the profiler, deferred window positions, modems, cryptography, tapes, images, proxy stubs and RPC. A file
// that needs one of those parts includes its header itself (as the plugin's sealing does <wincrypt.h>). The
// switches that header leaves unset stay off here too: among them raster operations (SRCCOPY), text metrics
// (TEXTMETRIC), DrawText, window hooks (WH_*), windows and their messages, styles, input, clipboard, message
// boxes, GDI, system metrics, user and national language functions.
// After <windows.h> it undoes the 50 Windows macros that the engine's wrapper undoes (no reference page lists them
// either; this is the list as a check of the engine's PostWindowsApi.h reports it): function names that Windows maps
// to their W or A form (DeleteFile, GetEnvironmentVariable, GetTempFileName, GetCommandLine, UpdateResource, ...; the
// W and A forms stay), CaptureStackBackTrace (RtlCaptureStackBackTrace stays), GetCurrentTime and GetFreeSpace,
// MemoryBarrier, Yield and fifteen Interlocked names, and names that other Windows headers define (PF_MAX,
// IMediaEventSink, IsMaximized, IsMinimized, GetNextSibling, PlaySound, SetPort), which are no macros after the
// <windows.h> these switches make; and TRUE and FALSE are what they were before it (saved before <windows.h>,
// restored after: not defined where nothing defined them; Windows/AllowWindowsPlatformTypes.h gives them for its
// region). So DeleteFile(...), GetCommandLine(), TRUE and InterlockedIncrement(...) do not compile after it, as on
// the engine: Windows code calls the W form, compares a BOOL with 0 and uses the engine's atomics.
// Left open by the documentation, so not modelled: the Windows version it targets, and how it relates to
// Microsoft/MinimalWindowsApi.h. Every other macro that renames a function stays defined here, as there, so code
// that includes this header undoes those that would rename a function it or a later source calls. Built only by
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
#ifndef OEMRESOURCE
#define OEMRESOURCE
#endif
#ifndef NOGDICAPMASKS
#define NOGDICAPMASKS
#endif
#ifndef NOATOM
#define NOATOM
#endif
#ifndef NOKERNEL
#define NOKERNEL
#endif
#ifndef NOMEMMGR
#define NOMEMMGR
#endif
#ifndef NOMETAFILE
#define NOMETAFILE
#endif
#ifndef NOOPENFILE
#define NOOPENFILE
#endif
#ifndef NOSCROLL
#define NOSCROLL
#endif
#ifndef NOSERVICE
#define NOSERVICE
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
#ifndef NOHELP
#define NOHELP
#endif
#ifndef NOPROFILER
#define NOPROFILER
#endif
#ifndef NODEFERWINDOWPOS
#define NODEFERWINDOWPOS
#endif
#ifndef NOMCX
#define NOMCX
#endif
#ifndef NOCRYPT
#define NOCRYPT
#endif
#ifndef NOTAPE
#define NOTAPE
#endif
#ifndef NOIMAGE
#define NOIMAGE
#endif
#ifndef NOPROXYSTUB
#define NOPROXYSTUB
#endif
#ifndef NORPC
#define NORPC
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif

#pragma push_macro("TEXT")
#pragma push_macro("TRUE")
#pragma push_macro("FALSE")
#undef TEXT
#include <windows.h>
#undef TEXT
#pragma pop_macro("TEXT")

#undef DeleteFile
#undef MoveFile
#undef CopyFile
#undef CreateDirectory
#undef GetFileAttributes
#undef GetEnvironmentVariable
#undef GetObject
#undef SendMessage
#undef LoadString
#undef DrawText
#undef CreateDesktop
#undef CreateFont
#undef FindWindow
#undef GetClassInfo
#undef GetClassName
#undef GetCommandLine
#undef GetMessage
#undef GetProp
#undef GetTempFileName
#undef PostMessage
#undef ReportEvent
#undef SetProp
#undef UpdateResource
#undef CaptureStackBackTrace
#undef GetCurrentTime
#undef GetFreeSpace
#undef PF_MAX
#undef IMediaEventSink
#undef IsMaximized
#undef IsMinimized
#undef GetNextSibling
#undef PlaySound
#undef SetPort
#undef MemoryBarrier
#undef Yield
#undef InterlockedIncrement
#undef InterlockedDecrement
#undef InterlockedAdd
#undef InterlockedExchange
#undef InterlockedExchangeAdd
#undef InterlockedCompareExchange
#undef InterlockedCompareExchangePointer
#undef InterlockedAnd
#undef InterlockedOr
#undef InterlockedXor
#undef InterlockedIncrement64
#undef InterlockedDecrement64
#undef InterlockedExchange64
#undef InterlockedExchangeAdd64
#undef InterlockedCompareExchange64
#pragma pop_macro("TRUE")
#pragma pop_macro("FALSE")
