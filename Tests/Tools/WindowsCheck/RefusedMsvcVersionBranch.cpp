// Compiles with g++ and clang, Linux and mingw-w64 alike, which define no _MSC_VER; MSVC takes the first branch from
// Visual Studio 2022 17.8 on, the oldest compiler the engine builds with, and that branch does not parse.
#include "CoreMinimal.h"

int32 AlignmentForTheCheck()
{
#if defined(_MSC_VER) && _MSC_VER >= 1938
	return (16; // refused: unbalanced parenthesis
#else
	return 16;
#endif
}
