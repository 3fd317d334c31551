// Engine start-up and shut-down steps for the host and tests.
#pragma once

#include "CoreTypes.h"

struct CORE_API FStandInEngine
{
	/** The end of the engine's start-up: broadcasts FCoreDelegates::OnPostEngineInit. */
	static void PostEngineInit();

	/**
	 * The engine's exit sequence: requests exit, broadcasts FCoreDelegates::OnEnginePreExit, shuts the loaded
	 * modules down in reverse load order (PreUnloadCallback on all, then ShutdownModule on each) and flushes
	 * GConfig and the log.
	 */
	static void Exit();

	/** Shuts every loaded module down in reverse load order (as FModuleManager::UnloadModulesAtShutdown). */
	static void ShutdownAllModules();
};
