// Basic platform types and macros of the engine, for a 64-bit Linux build. A compiler for Windows (_WIN32,
// as mingw-w64 defines it) gets the engine's Windows forms instead: PLATFORM_WINDOWS, TCHAR as wchar_t (16 bits
// there) and TEXT() making L"" literals, DLLEXPORT/DLLIMPORT as __declspec. That build only checks the
// Windows-only code of the plugin (syntax only); nothing of it is linked or run.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define PLATFORM_WINDOWS 1
#define PLATFORM_LINUX 0
#define PLATFORM_TCHAR_IS_CHAR16 0
#else
#define PLATFORM_WINDOWS 0
#define PLATFORM_LINUX 1
#define PLATFORM_TCHAR_IS_CHAR16 1
#endif
#define PLATFORM_MAC 0
#define PLATFORM_64BITS 1
#define PLATFORM_LITTLE_ENDIAN 1

#ifndef WITH_EDITOR
#define WITH_EDITOR 1
#endif
#ifndef WITH_EDITORONLY_DATA
#define WITH_EDITORONLY_DATA 1
#endif
#ifndef UE_BUILD_SHIPPING
#define UE_BUILD_SHIPPING 0
#endif
#ifndef UE_BUILD_DEBUG
#define UE_BUILD_DEBUG 0
#endif
#ifndef DO_CHECK
#define DO_CHECK 1
#endif
#ifndef NO_LOGGING
#define NO_LOGGING 0
#endif

#define ENGINE_MAJOR_VERSION 5
#define ENGINE_MINOR_VERSION 6
#define ENGINE_PATCH_VERSION 0

using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;
using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;

using ANSICHAR = char;
using WIDECHAR = wchar_t;
using UTF8CHAR = char8_t;
using UCS2CHAR = char16_t;
using UTF16CHAR = char16_t;
using UTF32CHAR = char32_t;
#if PLATFORM_WINDOWS
using TCHAR = wchar_t;
#else
using TCHAR = char16_t; // 16-bit, as on Windows
#endif

using SIZE_T = std::size_t;
using SSIZE_T = std::ptrdiff_t;
using PTRINT = std::intptr_t;
using UPTRINT = std::uintptr_t;

#if PLATFORM_WINDOWS
#define TEXT_PASTE(x) L##x
#else
#define TEXT_PASTE(x) u##x
#endif
#define TEXT(x) TEXT_PASTE(x)

#define FORCEINLINE inline __attribute__((always_inline))
#define FORCENOINLINE __attribute__((noinline))
#if PLATFORM_WINDOWS
#define DLLEXPORT __declspec(dllexport)
#define DLLIMPORT __declspec(dllimport)
#else
#define DLLEXPORT __attribute__((visibility("default")))
#define DLLIMPORT __attribute__((visibility("default")))
#endif
#define LIKELY(x) __builtin_expect(!!(x), 1)
#define UNLIKELY(x) __builtin_expect(!!(x), 0)
#define UE_NODISCARD [[nodiscard]]
#define UE_DEPRECATED(Version, Message) [[deprecated(Message)]]
#define PRAGMA_DISABLE_DEPRECATION_WARNINGS _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wdeprecated-declarations\"")
#define PRAGMA_ENABLE_DEPRECATION_WARNINGS _Pragma("GCC diagnostic pop")
// Around the includes of a third-party library's headers: the warnings our code is held to (and turns into
// errors) do not apply to them.
#define THIRD_PARTY_INCLUDES_START \
	_Pragma("GCC diagnostic push") \
	_Pragma("GCC diagnostic ignored \"-Wshadow\"") \
	_Pragma("GCC diagnostic ignored \"-Wundef\"") \
	_Pragma("GCC diagnostic ignored \"-Wreorder\"") \
	_Pragma("GCC diagnostic ignored \"-Wnon-virtual-dtor\"") \
	_Pragma("GCC diagnostic ignored \"-Wunused-parameter\"") \
	_Pragma("GCC diagnostic ignored \"-Wunused-variable\"") \
	_Pragma("GCC diagnostic ignored \"-Wsign-compare\"") \
	_Pragma("GCC diagnostic ignored \"-Wmissing-field-initializers\"") \
	_Pragma("GCC diagnostic ignored \"-Wdeprecated-declarations\"")
#define THIRD_PARTY_INCLUDES_END _Pragma("GCC diagnostic pop")
#define UE_ARRAY_COUNT(Array) (sizeof(Array) / sizeof((Array)[0]))
#define PREPROCESSOR_JOIN_INNER(A, B) A##B
#define PREPROCESSOR_JOIN(A, B) PREPROCESSOR_JOIN_INNER(A, B)
#define PREPROCESSOR_TO_STRING_INNER(x) #x
#define PREPROCESSOR_TO_STRING(x) PREPROCESSOR_TO_STRING_INNER(x)
#define LINE_TERMINATOR TEXT("\n")
#define LINE_TERMINATOR_ANSI "\n"
#define INDEX_NONE (-1)
