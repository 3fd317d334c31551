// How many attempts a call may make, which failures are worth another attempt, and how long to wait
// before it.
#pragma once

#include "CoreMinimal.h"
#include "Containers/Set.h"
#include "Misc/Timespan.h"
#include "ZizevaProtoResult.h"

struct FRandomStream;

/**
 * Asked before each retry with the failed attempt's code; calls Done exactly once, now or later and from any
 * thread: true retries after the backoff, false gives up with the attempt's error.
 */
using FConnectRetryHook = TFunction<void(EZizevaConnectCode, TFunction<void(bool)>)>;

struct ZIZEVACONNECT_API FConnectRetryPolicy
{
	/** Attempts in all, the first included; 1 or less means no retry. */
	int32 MaxAttempts = 3;

	/** The wait before the first retry. */
	FTimespan InitialBackoff = FTimespan(1000000);

	/** Applied to the wait once for each further retry. */
	double Multiplier = 2.0;

	/** The cap of the wait before jitter; zero or negative means none. */
	FTimespan MaxBackoff = FTimespan(50000000);

	/** The wait is spread uniformly over [1 - Jitter, 1 + Jitter] of itself; zero or negative means none. */
	double Jitter = 0.2;

	/**
	 * Raw error codes that may be retried. 0, 2 and 14 (no response, Unknown, Unavailable) are retried only on
	 * side-effect-free methods or under a policy put on the call itself; any other listed code on every method
	 * whose policy has a RetryHook.
	 */
	TSet<int32> RetryableCodes = {0, 14, 2};

	/** Unbound: retry without asking. */
	FConnectRetryHook RetryHook;

	/**
	 * The wait in seconds before the retry numbered RetryIndex (0 for the first retry), never negative. With
	 * jitter the draw comes from Stream when given (advancing it by one), else from the global random source.
	 */
	double ComputeBackoff(int32 RetryIndex, FRandomStream* Stream) const;
};
