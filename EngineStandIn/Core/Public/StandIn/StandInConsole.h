// Running console lines from tests and the host, with what they printed.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"

struct FStandInConsoleResult
{
	/** False when no command or variable of that name exists. */
	bool bHandled = false;

	/** The lines the command wrote to the output device it was given. */
	TArray<FString> Output;
};

struct CORE_API FStandInConsole
{
	/** Runs one console line (IConsoleManager::ProcessUserConsoleInput, no world). */
	static FStandInConsoleResult Execute(const FString& Line);
};
