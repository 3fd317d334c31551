// The interface every module implements.
#pragma once

#include "CoreTypes.h"

class IModuleInterface
{
public:
	virtual ~IModuleInterface() = default;

	/** Called right after the module is loaded. */
	virtual void StartupModule() {}

	/** Called before any module's ShutdownModule at shutdown. */
	virtual void PreUnloadCallback() {}

	virtual void PostLoadCallback() {}

	/** Called before the module is unloaded. */
	virtual void ShutdownModule() {}

	virtual bool SupportsDynamicReloading() { return true; }

	/** Whether the module is shut down automatically at the end (in reverse load order). */
	virtual bool SupportsAutomaticShutdown() { return true; }

	virtual bool IsGameModule() const { return false; }
};
