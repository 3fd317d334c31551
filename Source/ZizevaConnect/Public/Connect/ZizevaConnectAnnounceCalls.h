// The calls that announce something on the service (a presence, a session, a claim) and those that withdraw it, kept by
// what they are about, so that the service takes them in the order they were asked.
#pragma once

#include "CoreMinimal.h"

class FConnectCallCore;
struct FZizevaProtoError;

/**
 * The unfinished calls that set something on the service or withdraw it, each under a key of the caller's that names
 * what it is about (keys compare ignoring case). The call that withdraws it takes the place of the announces
 * (FConnectCallCore::Supersedes): it goes once each announce of the same thing begun before it has ended (answered, or
 * out of time with its request on its way, when it says that it may be undone), and is then the last word the service
 * takes of those that were answered. An announce asked after a withdrawal of the same thing
 * goes after it (FConnectCallCore::GoesAfter), once it has ended. An announce that may land late
 * (FConnectCallCore::MayLandLate) is remembered, once it has ended too, until the next withdrawal of its thing, which then
 * may be undone (FConnectCallCore::bMayBeUndone) until that announce can no longer land
 * (FConnectCallCore::MayBeUndoneUntilSeconds). And the one record of what the announces may have left on the service: a
 * thing none of whose announces reached it (FConnectCallCore::MayHaveReachedService, over all of each one's attempts) has
 * nothing on the service to withdraw, whatever the withdrawal's own end. An announce that waits for a withdrawal asked
 * before it may be overtaken by a later announce of the same thing that says all of it anew: it is then cancelled,
 * unsent. Game thread.
 */
class ZIZEVACONNECT_API FConnectAnnounceCalls
{
public:
	FConnectAnnounceCalls();

	/** Keeps Call, not yet started, as an announce of Key; the exit can take its answer too (bAnswerAtExit). Binds the
	 *  call's OnFinished. With bOvertakes (Call says all there is of Key, as a presence does), an earlier announce of Key
	 *  that still waits for a withdrawal asked before it (and that no withdrawal took the place of) is cancelled: Call goes
	 *  in its place. */
	void Announce(const FString& Key, const TSharedRef<FConnectCallCore>& Call, bool bOvertakes = false);

	/** Makes Call, not yet started, the withdrawal of Key: it supersedes every unfinished announce of Key. */
	void Withdraw(const FString& Key, const TSharedRef<FConnectCallCore>& Call);

	/**
	 * Whether an announce of Key may have set it on the service: one that is still on its way or waiting to go, or one
	 * that ended with an attempt that may have reached the service. False when every announce of Key ended without
	 * any attempt reaching it (nothing of each went out), or none was made.
	 */
	bool MayHaveSet(const FString& Key) const;

	/** MayHaveSet for any key. */
	bool MayHaveSetAny() const;

	/** Whether an announce of Key was asked since its last withdrawal (or with none asked yet): a withdrawal of it is still
	 *  to be asked. */
	bool IsAnnounced(const FString& Key) const;

	/** Whether Withdrawal, asked for Key, is the last that was asked of Key: no announce or withdrawal of it came since. */
	bool IsLastWord(const FString& Key, const FConnectCallCore& Withdrawal) const;

	/**
	 * What was asked under From is about To: a thing whose full name is learnt after its first calls (whose sign-in they
	 * went with). Every call, what may land late and what may have been set move to To; what was asked under From counts
	 * as asked after anything asked under To before, so that the caller renames before it asks anything more of To.
	 */
	void Rename(const FString& From, const FString& To);

	/**
	 * How the withdrawal Call of Key ended, in the words a log gives it, saying only what is known: "presence: nothing to
	 * clear (no update of it reached the service)" when no announce of Key may have set it (MayHaveSet), whatever the
	 * withdrawal's end; otherwise "presence cleared"; "presence unconfirmed (cleared, but an update of it sent before had
	 * no answer of the service's and may still land after that)"; "... (not sent: it waited for the answer of an update of
	 * it sent before, which may still land)"; "presence not cleared: <the refusal>"; "presence not cleared (the service was
	 * too busy for it: <error>)"; "presence not cleared (could not connect: <error>)", when nothing of it went out;
	 * "presence not cleared (not sent: <error>)", when the plugin ended it before it went; "presence unconfirmed (sent; its
	 * answer, <error>, does not say whether it was done)" or "(sent, no answer: <error>)". The withdrawal's end is read over
	 * every send of it (FConnectCallCore::ReadEnd): one the plugin ended itself while it waited to go again (the exit's
	 * cancel, its deadline) says what the service answered its last send, and one of whose sends may have been carried out
	 * is unconfirmed, naming that send's answer. What names the thing, Do and Done the deed ("clear", "cleared"), Announce
	 * its announce ("an update").
	 */
	FString DescribeWithdrawal(const FString& Key, const FConnectCallCore& Call, bool bOk, const FZizevaProtoError& Error, bool bAnswered, const TCHAR* What, const TCHAR* Do,
		const TCHAR* Done, const TCHAR* Announce) const;

private:
	struct FEntry
	{
		/** Shared with the announce's OnFinished, which notes its end under the key it has by then (Rename). */
		TSharedRef<FString> Key;
		TWeakPtr<FConnectCallCore> Call;
		bool bWithdrawal = false;
		/** An announce's: a withdrawal has taken its place, and notes itself whether it may land late. */
		TSharedRef<bool> bTakenOver = MakeShared<bool>(false);
	};
	struct FState
	{
		TArray<FEntry> Calls;
		/** The things an announce that may land late was about, since their last withdrawal, and until when one may land
		 *  (FConnectCallCore::MayBeUndoneUntilSeconds). */
		TMap<FString, double> MayLandLate;
		/** Of each thing, the call asked last (an announce or a withdrawal). */
		TMap<FString, TWeakPtr<FConnectCallCore>> LastAsked;
		/** The things an announce that ended may have set on the service. */
		TSet<FString> MaySet;
		/** The things announced since their last withdrawal (IsAnnounced). */
		TSet<FString> Announced;
	};
	/** Shared with the announces' OnFinished, which may run after this is gone. */
	TSharedRef<FState> State;
};
