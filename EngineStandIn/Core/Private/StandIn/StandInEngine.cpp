#include "StandIn/StandInEngine.h"

#include "CoreGlobals.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreDelegates.h"
#include "Misc/OutputDeviceRedirector.h"
#include "Modules/ModuleManager.h"

void FStandInEngine::PostEngineInit()
{
	FCoreDelegates::OnPostEngineInit.Broadcast();
}

void FStandInEngine::Exit()
{
	RequestEngineExit(TEXT("FStandInEngine::Exit"));
	FCoreDelegates::OnEnginePreExit.Broadcast();
	FCoreDelegates::OnPreExit.Broadcast();
	ShutdownAllModules();
	FCoreDelegates::OnExit.Broadcast();
	if (GConfig)
	{
		GConfig->Flush(false);
	}
	FOutputDeviceRedirector::Get()->Flush();
}

void FStandInEngine::ShutdownAllModules()
{
	FModuleManager::Get().UnloadModulesAtShutdown();
}
