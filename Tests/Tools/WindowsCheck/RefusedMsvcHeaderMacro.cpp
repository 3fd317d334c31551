// Asks no compiler anything itself, and compiles with the header's GNU definition, which brings its own
// parentheses; the MSVC definition brings none, so MSVC reads an `if` without them.
#include "CoreMinimal.h"
#include "MsvcBranchMacro.h"

int32 CountForTheCheck(int32 Count)
{
	if ZIZEVA_CHECK_LIKELY(Count > 0) // refused: no parentheses around the condition
	{
		return Count;
	}
	return 0;
}
