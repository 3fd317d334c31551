// The job's time limit (--timeout) and its wait for a first host command (--command-wait), from what the command line
// gives of them: the wait comes at the end of the job, so the limit must leave room for it.
#pragma once

#include "CoreMinimal.h"
#include "HostJob.h"

struct FHostTimeLimit
{
	/** The job's limit without --timeout, besides its wait for commands. */
	static constexpr double DefaultJobSeconds = 300.0;
	/** The least a limit leaves the job besides its wait for commands: the least --timeout. */
	static constexpr double LeastJobSeconds = 10.0;
	/** The wait for a first command without --command-wait (within what a --timeout given leaves). */
	static constexpr double DefaultCommandWaitSeconds = FHostJob::DefaultCommandWaitSeconds;

	struct FLimits
	{
		double TimeoutSeconds = DefaultJobSeconds + DefaultCommandWaitSeconds;
		double CommandWaitSeconds = DefaultCommandWaitSeconds;
	};

	/**
	 * The run's limit and wait, where bTimeoutGiven and bCommandWaitGiven say which of the two values the command
	 * line gave. Without --timeout the limit is the default job's time plus the wait; a --timeout given without
	 * --command-wait shortens the default wait to what the limit leaves after LeastJobSeconds. False when both are
	 * given and the limit does not leave LeastJobSeconds besides the wait.
	 */
	static bool Resolve(bool bTimeoutGiven, double TimeoutSeconds, bool bCommandWaitGiven, double CommandWaitSeconds, FLimits& OutLimits)
	{
		const double Wait = bCommandWaitGiven ? CommandWaitSeconds
											  : (bTimeoutGiven ? FMath::Clamp(TimeoutSeconds - LeastJobSeconds, 0.0, DefaultCommandWaitSeconds) : DefaultCommandWaitSeconds);
		if (bTimeoutGiven && TimeoutSeconds < Wait + LeastJobSeconds)
		{
			return false;
		}
		OutLimits.CommandWaitSeconds = Wait;
		OutLimits.TimeoutSeconds = bTimeoutGiven ? TimeoutSeconds : DefaultJobSeconds + Wait;
		return true;
	}
};
