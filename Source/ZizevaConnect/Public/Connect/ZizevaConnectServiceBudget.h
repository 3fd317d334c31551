// What the plugin sends one service, paced as one: while the service says it is too busy, away or that it refuses the
// sign-in, every send to it of every call takes a token of one budget, whoever sends it.
#pragma once

#include "CoreMinimal.h"
#include "Containers/Ticker.h"
#include "Templates/SharedPointer.h"

class FConnectCallCore;

/**
 * The pace of what the plugin sends one service (the budget of one transport, which is one per service base URL, the
 * session's sign-ins included), the shape of gRPC's retry throttling and the cloud SDKs' adaptive retry: a bucket of at
 * most BurstSends tokens that gains SendsPerSecond. While the service is in trouble (an answer of a call on the
 * transport said it is too busy, it was away or a front answered in its place, or it refused the call's sign-in, within
 * the last TroubleSeconds), each send to it takes a token, and one that finds none waits for one: so no caller's
 * schedule, no fan-out of a retry over its items and no answer that wakes waiting calls early can add up to more than the
 * bucket allows, however many calls go. A call's first send waits ahead of the sends that try again (a retry, a send as
 * the line comes back or after a new sign-in, a release's calls: FConnectCallCore::bPaced), so that what a user asks
 * for is not held behind them; within each, in the order they asked. What waits keeps waiting for its token once the
 * trouble is over, so that the service that comes back is met at the same pace. Outside trouble nothing waits and no token
 * is taken. The exit's calls go at once (it runs no frame to wait in). Game thread.
 */
class ZIZEVACONNECT_API FConnectServiceBudget : public TSharedFromThis<FConnectServiceBudget>
{
public:
	/** The tokens the bucket gains a second, and the most it holds. */
	static constexpr double SendsPerSecond = 10.0;
	static constexpr double BurstSends = 30.0;

	/**
	 * How long after an answer that says the service is in trouble its sends keep to the budget: as long as the longest
	 * wait a caller keeps between two tries of the same thing (the sync's backoff tops out at 30 s), so that a caller that
	 * tries again after its longest wait meets the budget still.
	 */
	static constexpr double TroubleSeconds = 30.0;

	static TSharedRef<FConnectServiceBudget> Create();
	~FConnectServiceBudget();

	/** An answer said that the service is in trouble (too busy, away, a front in its place, the sign-in refused), at
	 *  Seconds (FPlatformTime::Seconds). */
	void NoteTrouble(double Seconds);

	/** Whether the service's sends keep to the budget at Seconds. */
	bool IsInTrouble(double Seconds) const;

	/**
	 * Whether a send of Call may go now: at once outside trouble while none of its kind waits, and otherwise when it
	 * takes a token. A send that may not waits in its place (bTriesAgain: behind every first send), and the budget sends
	 * it (FConnectCallCore::SendBudgeted) when its token comes; a call that finished meanwhile takes none.
	 */
	bool Ask(const TSharedRef<FConnectCallCore>& Call, bool bTriesAgain);

	/** The sends that wait for a token now. */
	int32 NumWaiting() const;

private:
	friend struct FConnectServiceBudgetTestAccess;

	FConnectServiceBudget() = default;

	/** The tokens gained since they were last counted. */
	void Refill(double Seconds);
	/** Hands the tokens there are to the sends that wait, first sends first; then waits for the next token. */
	void SendWaiting();
	void ArmTicker();

	/** The most the bucket holds (BurstSends; a test that holds another subject apart from the pace may raise it). */
	double MostTokens = BurstSends;
	double Tokens = BurstSends;
	double CountedAtSeconds = 0.0;
	double TroubleUntilSeconds = 0.0;
	/** The calls whose send waits for a token: their first send, and those that try again. */
	TArray<TWeakPtr<FConnectCallCore>> FirstSends;
	TArray<TWeakPtr<FConnectCallCore>> TriesAgain;
	FTSTicker::FDelegateHandle Ticker;
	/** SendWaiting runs (a send that ends at once asks again from within it). */
	bool bSending = false;
};
