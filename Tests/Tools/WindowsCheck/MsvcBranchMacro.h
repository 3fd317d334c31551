// Defines a macro one way for GNU compilers and another way for MSVC, as a header of the plugin may.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define ZIZEVA_CHECK_LIKELY(Expression) (__builtin_expect(!!(Expression), 1))
#else
#define ZIZEVA_CHECK_LIKELY(Expression) !!(Expression)
#endif
