// Compiles with g++ and clang, Linux and mingw-w64 alike, which all take the first branch; only MSVC takes the
// #else, which does not parse.
#include "CoreMinimal.h"

int32 LeadingZerosForTheCheck(uint64 Value)
{
#if defined(__GNUC__) || defined(__clang__)
	return __builtin_clzll(Value | 1);
#else
	int32 Count = (0; // refused: unbalanced parenthesis
	for (uint64 Bit = uint64(1) << 63; Bit != 0 && (Value & Bit) == 0; Bit >>= 1)
	{
		++Count;
	}
	return Count;
#endif
}
