#include "CoreGlobals.h"

#include "Misc/ITransaction.h"
#include "Misc/OutputDeviceRedirector.h"

#include <atomic>

FOutputDeviceRedirector* GLog = FOutputDeviceRedirector::Get();
bool GIsEditor = true;
bool GIsRunning = true;
bool GIsAutomationTesting = false;

namespace
{
	std::atomic<bool> GExitRequested{false};
}

bool IsEngineExitRequested()
{
	return GExitRequested.load();
}

void RequestEngineExit(const TCHAR* ReasonString)
{
	GExitRequested.store(true);
}

ITransaction* GUndo = nullptr;
bool GIsTransacting = false;
