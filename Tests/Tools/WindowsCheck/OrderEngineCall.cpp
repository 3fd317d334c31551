// Calls an engine function whose name Windows defines as a macro. Alone, or before a file that includes the
// Windows headers in a unity file, it compiles; after one that leaves the macro defined it does not.
#include "CoreMinimal.h"
#include "HAL/PlatformMisc.h"

FString KeyForTheCheck()
{
	return FPlatformMisc::GetEnvironmentVariable(TEXT("ZIZEVA_API_KEY")); // refused: GetEnvironmentVariableW
}
