// g++ and clang on x86-64, Linux and mingw-w64 alike, define __x86_64__ and take the first branch; MSVC names the
// architecture _M_X64 only and takes the second, which does not parse.
#include "CoreMinimal.h"

int32 CacheLineForTheCheck()
{
#if defined(__x86_64__)
	return 64;
#elif defined(_M_X64)
	return (64; // refused: unbalanced parenthesis
#else
	return 128;
#endif
}
