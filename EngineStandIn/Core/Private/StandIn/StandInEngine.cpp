/*
 * Drives the engine's start-up broadcast and its one-time exit. Exit runs a fixed sequence in
 * which the core delegates alternate with callbacks that other modules installed through
 * SetExitStep, then unloads the modules and flushes config and log.
 */
#include "StandIn/StandInEngine.h"

#include "CoreGlobals.h"
#include "Misc/AssertionMacros.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreDelegates.h"
#include "Misc/OutputDeviceRedirector.h"
#include "Modules/ModuleManager.h"

#include <atomic>

namespace
{
	TFunction<void()>& ExitStep(EStandInExitStep Step)
	{
		// Never destroyed: the modules that set them may unload in any order.
		static TFunction<void()>* Steps = new TFunction<void()>[(int32)EStandInExitStep::Num];
		return Steps[(int32)Step];
	}

	void RunExitStep(EStandInExitStep Step)
	{
		// A step nobody has set is an empty function and is skipped.
		if (TFunction<void()>& Run = ExitStep(Step))
		{
			Run();
		}
	}

	std::atomic<bool> GExited{false};
}

void FStandInEngine::PostEngineInit()
{
	FCoreDelegates::OnPostEngineInit.Broadcast();
}

void FStandInEngine::Exit()
{
	checkf(!GExited.exchange(true), TEXT("The engine exits once"));
	RequestEngineExit(TEXT("FStandInEngine::Exit"));
	// GEngine->PreExit: the editor's part first (UEditorEngine::PreExit), then the engine's, which broadcasts.
	RunExitStep(EStandInExitStep::EnginePreExit);
	FCoreDelegates::OnEnginePreExit.Broadcast();
	RunExitStep(EStandInExitStep::SlateShutdown);
	// AppPreExit.
	FCoreDelegates::OnPreExit.Broadcast();
	FCoreDelegates::OnExit.Broadcast();
	RunExitStep(EStandInExitStep::StopRenderingThread);
	// Config and log are flushed after this, so what modules write while shutting down is still
	// included.
	ShutdownAllModules();
	if (GConfig)
	{
		GConfig->Flush(false);
	}
	FOutputDeviceRedirector::Get()->Flush();
}

// Already true while the exit steps run, since Exit sets the flag before the first of them.
bool FStandInEngine::HasExited()
{
	return GExited.load();
}

void FStandInEngine::ShutdownAllModules()
{
	FModuleManager::Get().UnloadModulesAtShutdown();
}

// Replaces any earlier callback for the step; an empty function clears it.
void FStandInEngine::SetExitStep(EStandInExitStep Step, TFunction<void()> Run)
{
	check(Step < EStandInExitStep::Num);
	ExitStep(Step) = MoveTemp(Run);
}
