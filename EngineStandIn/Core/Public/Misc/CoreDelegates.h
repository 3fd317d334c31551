// Engine-wide events.
#pragma once

#include "CoreTypes.h"
#include "Delegates/Delegate.h"

class CORE_API FCoreDelegates
{
public:
	/** Broadcast once the engine and the modules loaded at start-up are initialised. */
	static FSimpleMulticastDelegate OnPostEngineInit;

	/** Broadcast at the start of the engine's exit, before GEngine->PreExit and Slate's shut-down. */
	static FSimpleMulticastDelegate OnEnginePreExit;

	/** Broadcast once Slate has shut down, while the objects and the modules still stand. */
	static FSimpleMulticastDelegate OnPreExit;

	/** Broadcast after OnPreExit; the object system ends on it (every object and class purged), before the modules
	 *  shut down. */
	static FSimpleMulticastDelegate OnExit;
};
