// Engine start-up and shut-down steps for the host and tests.
#pragma once

#include "CoreTypes.h"
#include "Templates/Function.h"

/** The steps of the engine's exit that belong to modules above Core; each stand-in module sets its own. */
enum class EStandInExitStep : uint8
{
	/** The editor's part of GEngine->PreExit, before the engine's part broadcasts FCoreDelegates::OnEnginePreExit: the
	 *  worlds cleaned up, the editor's subsystems ended. */
	EnginePreExit,
	/** FSlateApplication::Shutdown: the windows closed, the application gone. */
	SlateShutdown,
	/** The rendering thread stopped: render commands run inline from then on. */
	StopRenderingThread,
	Num
};

struct CORE_API FStandInEngine
{
	/** The end of the engine's start-up: broadcasts FCoreDelegates::OnPostEngineInit. */
	static void PostEngineInit();

	/**
	 * The engine's exit, in the engine's order (FEngineLoop::Exit): requests exit; runs GEngine->PreExit, whose
	 * editor part cleans up the worlds and ends the editor's subsystems before its engine part broadcasts
	 * FCoreDelegates::OnEnginePreExit; shuts Slate down; AppPreExit broadcasts
	 * FCoreDelegates::OnPreExit, then FCoreDelegates::OnExit, on which the object system purges every object and
	 * class and shuts down; stops the rendering thread; unloads the modules (UnloadModulesAtShutdown: every
	 * PreUnloadCallback, then ShutdownModule, latest loaded first; no module loads after that has begun); then
	 * flushes GConfig and the log. Runs once per process: nothing of the engine can start again after it.
	 */
	static void Exit();

	/** Whether Exit has begun in this process. */
	static bool HasExited();

	/** Shuts every loaded module down in reverse load order (as FModuleManager::UnloadModulesAtShutdown). */
	static void ShutdownAllModules();

	/** Sets what a step of the exit runs (the stand-in modules above Core set theirs as they load). */
	static void SetExitStep(EStandInExitStep Step, TFunction<void()> Run);
};
