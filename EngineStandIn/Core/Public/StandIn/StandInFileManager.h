// Test control of the file manager: moves that fail where the platform's move fails.
#pragma once

#include "CoreTypes.h"

struct CORE_API FStandInFileManager
{
	/**
	 * Makes Count calls of IFileManager::Move, after the next After calls, fail where the platform's move itself
	 * fails (a virus scanner or an indexer holding the file on Windows): after a replace has deleted the
	 * destination, before anything is moved, so the source stays where it was and the destination is gone.
	 * Count 0 clears it.
	 */
	static void FailNextMoves(int32 Count = 1, int32 After = 0);
};
