// The virtual clock for tests. While it is on, FPlatformTime::Seconds()/Cycles() and FDateTime::UtcNow()/Now()
// move only when a test steps them, so timers, deadlines and backoffs are stepped instead of slept.
#pragma once

#include "CoreTypes.h"
#include "Misc/DateTime.h"
#include "Misc/Timespan.h"

struct CORE_API FStandInClock
{
	/** Switches to the virtual clock, starting from the current real values (no jump). */
	static void EnableVirtual();

	/** Back to real time. */
	static void DisableVirtual();

	static bool IsVirtual();

	/** Moves both virtual clocks forward; Seconds must not be negative. */
	static void Advance(double Seconds);
	static void Advance(const FTimespan& Delta);

	/** Sets what FPlatformTime::Seconds() returns from now on (enables the virtual clock). */
	static void SetSeconds(double Seconds);

	/** Sets what FDateTime::UtcNow() returns from now on (enables the virtual clock). */
	static void SetUtcNow(const FDateTime& UtcNow);
};
