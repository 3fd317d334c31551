// Windows code that leans on macros the engine's Windows wrapper undoes after <windows.h>: a function name without
// its W form, TRUE, and an Interlocked name in place of the engine's atomics. Each line marked refused fails there.
#include "CoreMinimal.h"

#if PLATFORM_WINDOWS
#include "Windows/WindowsHWrapper.h"

int32 RemoveForTheCheck(const TCHAR* Path)
{
	return DeleteFile(Path) ? 1 : 0; // refused: DeleteFileW is the name
}

int32 AnswerForTheCheck()
{
	return TRUE; // refused: the wrapper restores TRUE to what it was before
}

int32 CountForTheCheck(volatile long* Counter)
{
	return static_cast<int32>(InterlockedIncrement(Counter)); // refused: the engine's atomics have this name
}
#endif
