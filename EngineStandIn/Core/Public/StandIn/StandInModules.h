// What the module manager saw that the engine only tolerates: module loads off the game thread. The engine
// logs each one (and LoadModuleChecked ensures); the test main fails the test in which one happened.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"

struct CORE_API FStandInModules
{
	/** The names of the modules that LoadModule* was asked for off the game thread since the last call, in order; clears the list. */
	static TArray<FString> TakeLoadsOffGameThread();
};
