// check, checkf, verify, ensure and ensureMsgf. A failed check reports through FDebug and stops the
// process; tests can replace the handler to trap it.
#pragma once

#include "HAL/Platform.h"

struct CORE_API FDebug
{
	/** Reports a failed check and stops; never returns to the caller. */
	[[noreturn]] static void CheckFailed(const ANSICHAR* Expr, const ANSICHAR* File, int32 Line, const TCHAR* Format, ...);
	/** Reports a failed ensure (once per call site is the caller's business) and returns false. */
	static bool EnsureFailed(const ANSICHAR* Expr, const ANSICHAR* File, int32 Line, const TCHAR* Format, ...);
};

#if DO_CHECK
#define check(expr) do { if (UNLIKELY(!(expr))) { FDebug::CheckFailed(#expr, __FILE__, __LINE__, TEXT("")); } } while (false)
#define checkf(expr, format, ...) do { if (UNLIKELY(!(expr))) { FDebug::CheckFailed(#expr, __FILE__, __LINE__, format, ##__VA_ARGS__); } } while (false)
#define verify(expr) check(expr)
#define verifyf(expr, format, ...) checkf(expr, format, ##__VA_ARGS__)
#define checkNoEntry() FDebug::CheckFailed("Enclosing block should never be called", __FILE__, __LINE__, TEXT(""))
#define checkSlow(expr) do { } while (false)
#define checkfSlow(expr, format, ...) do { } while (false)
#else
#define check(expr) do { } while (false)
#define checkf(expr, format, ...) do { } while (false)
#define verify(expr) do { (void)(expr); } while (false)
#define verifyf(expr, format, ...) do { (void)(expr); } while (false)
#define checkNoEntry() do { } while (false)
#define checkSlow(expr) do { } while (false)
#define checkfSlow(expr, format, ...) do { } while (false)
#endif

#define ensure(expr) (LIKELY(!!(expr)) || FDebug::EnsureFailed(#expr, __FILE__, __LINE__, TEXT("")))
#define ensureMsgf(expr, format, ...) (LIKELY(!!(expr)) || FDebug::EnsureFailed(#expr, __FILE__, __LINE__, format, ##__VA_ARGS__))
#define ensureAlways(expr) ensure(expr)
#define ensureAlwaysMsgf(expr, format, ...) ensureMsgf(expr, format, ##__VA_ARGS__)
