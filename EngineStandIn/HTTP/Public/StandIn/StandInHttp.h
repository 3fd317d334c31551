// Test controls of the HTTP module; plugin code never includes this.
#pragma once

#include "CoreTypes.h"

struct HTTP_API FStandInHttp
{
	/**
	 * The time limits of the flush the module runs when it shuts down: pending requests get SoftSeconds to
	 * finish, then are cancelled and get HardSeconds more for their completions to run (a negative value: no
	 * limit). 5 and 2 unless a test sets others; a test that sets them sets them back with
	 * ResetShutdownFlushLimits.
	 */
	static void SetShutdownFlushLimits(double SoftSeconds, double HardSeconds);

	static void ResetShutdownFlushLimits();
};
