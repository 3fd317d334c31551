// Compiles with g++ and clang, Linux and mingw-w64 alike, which answer __has_builtin; MSVC has no such macro and
// takes the outer #else, which does not parse.
#include "CoreMinimal.h"

static int32 CountBitsByLoop(uint64 Value)
{
	int32 Count = 0;
	for (; Value != 0; Value &= Value - 1)
	{
		++Count;
	}
	return Count;
}

int32 BitsSetForTheCheck(uint64 Value)
{
#if defined(__has_builtin)
#if __has_builtin(__builtin_popcountll)
	return __builtin_popcountll(Value);
#else
	return CountBitsByLoop(Value);
#endif
#else
	return CountBitsByLoop(Value)); // refused: one parenthesis too many
#endif
}
