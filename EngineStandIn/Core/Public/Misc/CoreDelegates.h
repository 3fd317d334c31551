// Engine-wide events.
#pragma once

#include "CoreTypes.h"
#include "Delegates/Delegate.h"

class CORE_API FCoreDelegates
{
public:
	/** Broadcast once the engine and the modules loaded at start-up are initialised. */
	static FSimpleMulticastDelegate OnPostEngineInit;

	/** Broadcast at the start of the engine's exit, before modules are shut down. */
	static FSimpleMulticastDelegate OnEnginePreExit;

	/** Broadcast after OnEnginePreExit, while modules are still loaded. */
	static FSimpleMulticastDelegate OnPreExit;

	/** Broadcast last, after modules are shut down. */
	static FSimpleMulticastDelegate OnExit;
};
