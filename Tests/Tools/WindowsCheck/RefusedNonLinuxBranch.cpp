// Compiles on Linux, which takes the first branch; Windows takes the #else, which does not parse.
#include "CoreMinimal.h"

FString ShellForTheCheck()
{
#if PLATFORM_LINUX || PLATFORM_MAC
	return TEXT("/bin/sh");
#else
	return TEXT("cmd.exe")); // refused: one parenthesis too many
#endif
}
