// Compiles on Linux, where the Windows branch is left out; on Windows the engine text goes to a function that
// takes narrow text.
#include "CoreMinimal.h"

#if PLATFORM_WINDOWS
#include "Windows/WindowsHWrapper.h"

bool ReplaceForTheCheck(const FString& From, const FString& To)
{
	return MoveFileExA(*From, *To, MOVEFILE_REPLACE_EXISTING) != 0; // refused: LPCSTR
}
#endif
