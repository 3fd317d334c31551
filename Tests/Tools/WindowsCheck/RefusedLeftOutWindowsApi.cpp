// Compiles on Linux, where the Windows branch is left out; on Windows the engine's wrapper header leaves the service
// manager's part of <windows.h> out (as it does the other parts an engine does without), so code that calls it
// includes <winsvc.h> itself.
#include "CoreMinimal.h"

#if PLATFORM_WINDOWS
#include "Windows/WindowsHWrapper.h"

bool ServiceManagerForTheCheck()
{
	const SC_HANDLE Manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT); // refused: no <winsvc.h>
	return Manager != nullptr && CloseServiceHandle(Manager) != 0;
}
#endif
