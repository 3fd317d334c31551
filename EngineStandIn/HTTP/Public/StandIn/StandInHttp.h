// Test access to the HTTP module; plugin code never includes this.
#pragma once

#include "CoreTypes.h"

class IHttpRequest;

struct HTTP_API FStandInHttp
{
	/**
	 * The limits of the shut-down flush of the loaded module's manager, in seconds from the flush's start, as it read
	 * them from the engine configuration when it was made (a negative value: no limit). False without a loaded module.
	 */
	static bool GetShutdownFlushLimits(double& OutSoftSeconds, double& OutHardSeconds);

	/** The whole seconds libcurl got to make Request's connection, as Request took them from the module's connection
	 *  timeout when it was last processed. False before that. */
	static bool GetConnectionTimeout(const IHttpRequest& Request, int32& OutSeconds);

	/**
	 * While held, a completion that runs on the HTTP thread waits between the request's status saying it finished and
	 * its delegate running, until it is released, as when that thread is put aside there. Another thread that reads
	 * the status meanwhile sees a finished request whose completion has not run. Not held by default.
	 */
	static void HoldHttpThreadCompletions(bool bHold);

	/** How many completions the HTTP thread has run to their end (their delegates returned) since the program began. */
	static int32 NumHttpThreadCompletionsRun();

	/**
	 * While on, the requests' own timers (the activity timeout, a request's time for the whole exchange) run on the
	 * platform clock, FPlatformTime::Seconds, which a test may put on its virtual clock, rather than on the steady clock:
	 * a request the peer holds for the activity timeout of a stepped clock ends as one that nothing moved for. libcurl's
	 * own timers (the connection's time) stay on the steady clock. Off by default; from the next look at the timers on.
	 */
	static void SetTransferTimersOnTestClock(bool bOnTestClock);
};
