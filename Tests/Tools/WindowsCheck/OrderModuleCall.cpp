// Calls a function of the module's own whose name Windows defines as a macro that the engine's Windows wrapper leaves
// defined. Alone, or before a file that includes the Windows headers in a unity file, it compiles; after one that
// leaves the macro defined it does not, since the header that declares the function came before the Windows headers.
#include "CoreMinimal.h"
#include "OrderModuleNames.h"

FString NameForTheCheck(const FOrderSessionForTheCheck& Session)
{
	return Session.GetUserName(); // refused: GetUserNameW
}
