// The calls that announce something on the service (a presence, a session, a claim), kept by what they announce until
// they finish, so that the call that withdraws it goes after them.
#pragma once

#include "CoreMinimal.h"

class FConnectCallCore;

/**
 * The unfinished calls that set something on the service, each under a key of the caller's that names what it sets
 * (keys compare ignoring case). The call that withdraws it takes their place (FConnectCallCore::Supersedes): it goes
 * only once none of the announces of the same thing begun before it can still reach the service, and is then the last
 * word the service takes. Game thread.
 */
class ZIZEVACONNECT_API FConnectAnnounceCalls
{
public:
	/** Keeps Call, not yet started, as an announce of Key; the exit can take its answer too (bAnswerAtExit). */
	void Announce(const FString& Key, const TSharedRef<FConnectCallCore>& Call);

	/** Makes Call, not yet started, the withdrawal of Key: it supersedes every unfinished announce of Key. */
	void Withdraw(const FString& Key, FConnectCallCore& Call);

private:
	TArray<TPair<FString, TWeakPtr<FConnectCallCore>>> Calls;
};
