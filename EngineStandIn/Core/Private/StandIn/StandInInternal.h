// Hooks between parts of the Core stand-in: the current time as the engine sees it (real, or the virtual
// clock while a test has it on), and the core ticker's call into the game-thread queue.
#pragma once

#include "CoreTypes.h"

namespace StandIn
{
	/** The monotonic clock in 100 ns ticks. */
	int64 CurrentCycles64();

	/** The UTC wall clock in FDateTime ticks. */
	int64 CurrentUtcTicks();
}

namespace StandIn
{
	/** Runs the queued game-thread tasks; the core ticker's Tick calls this first. */
	void RunGameThreadTasksForCoreTick();
}

#include <string>

namespace StandIn
{
	/** A stable pointer to a copy of the text (kept for the life of the process). */
	const TCHAR* Intern(const std::u16string& Text);

	/** Recomputes the ini file names after the project folder changed. */
	void UpdateIniFileNames();
}
