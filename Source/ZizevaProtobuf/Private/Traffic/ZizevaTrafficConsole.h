// Console commands that read and steer the traffic hub's recorder: dump, enable, disable, clear.
#pragma once

#include "CoreMinimal.h"
#include "HAL/IConsoleManager.h"
#include "Templates/UniquePtr.h"

namespace ZizevaTrafficConsole
{
	/** Each command registers itself when made and unregisters when destroyed. */
	TUniquePtr<FAutoConsoleCommand> MakeDumpCommand();
	TUniquePtr<FAutoConsoleCommand> MakeEnableCommand();
	TUniquePtr<FAutoConsoleCommand> MakeDisableCommand();
	TUniquePtr<FAutoConsoleCommand> MakeClearCommand();

	/** Logs the last N records of the hub's recorder, oldest first (N from the first argument, default 20). */
	void Dump(const TArray<FString>& Args);
}
