// How many attempts a call may make, which failures are worth another attempt, and how long to wait
// before it.
#pragma once

#include "CoreMinimal.h"
#include "Containers/Set.h"
#include "Misc/Timespan.h"
#include "ZizevaProtoResult.h"

struct FRandomStream;

/** A retry hook's answer about one failed attempt. */
enum class EConnectRetryAnswer : uint8
{
	/** Send the call again after the backoff: what the failure needed (a new sign-in, say) is done. */
	Retry,
	/** End the call with the failed attempt's error. */
	GiveUp,
	/** What the failure needed found the service away (the new sign-in had no answer, or was answered unavailable):
	 *  the hook is asked again after the backoff while the call's MaxHookAsks last; then, and for a failure of the line
	 *  itself at once, the call ends with the failed attempt's error. */
	Away,
};

/**
 * Asked before each retry with the failed attempt's code; calls Done exactly once, now or later and from any
 * thread, with its answer.
 */
using FConnectRetryHook = TFunction<void(EZizevaConnectCode, TFunction<void(EConnectRetryAnswer)>)>;

struct ZIZEVACONNECT_API FConnectRetryPolicy
{
	/**
	 * Attempts in all, the first included, for the failures of the line (and for any other code that is retried without
	 * the hook); 1 or less means no retry, not even through the hook. A send that follows the hook's Retry for a failure
	 * it answers (see MaxHookAsks) is not counted.
	 */
	int32 MaxAttempts = 3;

	/**
	 * How often one call may ask RetryHook about a failure that is not the line's (a code other than 0, 2, 8 and 14: a
	 * refusal for a token the service no longer knows, that the hook answers by signing in again), its asks again after
	 * Away included: such a failure goes to the hook whatever attempt it ended, while these last. The bound keeps a
	 * service that refuses every new token from holding a call in a loop.
	 */
	int32 MaxHookAsks = 5;

	/** The wait before the first retry. */
	FTimespan InitialBackoff = FTimespan(1000000);

	/** Applied to the wait once for each further retry. */
	double Multiplier = 2.0;

	/** The cap of the wait before jitter; zero or negative means none. */
	FTimespan MaxBackoff = FTimespan(50000000);

	/** The wait is spread uniformly over [1 - Jitter, 1 + Jitter] of itself; zero or negative means none. */
	double Jitter = 0.2;

	/**
	 * Raw error codes that may be retried. 0, 2 and 14 (no response, Unknown, Unavailable), and 8 (ResourceExhausted)
	 * where a policy lists it (the line, and a service too busy for the call), are retried only on side-effect-free
	 * methods or under a policy put on the call itself, within MaxAttempts; any other listed code on every method whose
	 * policy has a RetryHook.
	 */
	TSet<int32> RetryableCodes = {0, 14, 2};

	/** Unbound: retry without asking. */
	FConnectRetryHook RetryHook;

	/**
	 * Drops the retries of the line and of a busy service (codes 0, 2, 8 and 14) from RetryableCodes, for a caller that
	 * sends the call again itself on a schedule of its own: each of its sends is then one request. What the retry hook
	 * mends (a new sign-in for a token the service no longer knows) stays.
	 */
	void LeaveLineToCaller();

	/**
	 * The wait in seconds before the retry numbered RetryIndex (0 for the first retry), never negative. With
	 * jitter the draw comes from Stream when given (advancing it by one), else from the global random source.
	 */
	double ComputeBackoff(int32 RetryIndex, FRandomStream* Stream) const;
};

/**
 * The one schedule on which what found the service, or the upload store, away or too busy for it goes again: a call's own
 * resends (FConnectCallCore::RideOutBusy) and the sends a caller makes again itself (an upload's, which spans several
 * calls and a PUT). The first goes 1 s after the answer, each later wait doubles up to 4 s, and every wait is spread by
 * the policy's jitter, so that callers met by one busy spell do not come back together. How long the ride-out lasts is
 * each caller's own.
 */
struct ZIZEVACONNECT_API FConnectRideOut
{
	static constexpr double FirstWaitSeconds = 1.0;
	static constexpr double LongestWaitSeconds = 4.0;

	/** Sets the policy's waits to the schedule; its jitter, attempts and codes stay. */
	static void SetWaits(FConnectRetryPolicy& Policy);

	/** The wait in seconds before the send again numbered RetryIndex (0 for the first), drawn with the default jitter. */
	static double WaitBefore(int32 RetryIndex);
};
