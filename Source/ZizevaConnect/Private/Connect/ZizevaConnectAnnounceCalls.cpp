#include "Connect/ZizevaConnectAnnounceCalls.h"

#include "Connect/ZizevaConnectAnswers.h"
#include "Connect/ZizevaConnectCall.h"
#include "ZizevaOutsideText.h"

namespace
{
	bool IsOver(const TWeakPtr<FConnectCallCore>& Weak)
	{
		const TSharedPtr<FConnectCallCore> Call = Weak.Pin();
		return !Call.IsValid() || Call->IsFinished();
	}

	/** An announce in the list may have set its thing: it is on its way, or it has ended after reaching the service and
	 *  its end may not be noted yet (its answer is still being read, before its OnFinished). */
	bool MayHaveSetBy(const TWeakPtr<FConnectCallCore>& Weak)
	{
		const TSharedPtr<FConnectCallCore> Call = Weak.Pin();
		return Call.IsValid() && (!Call->IsFinished() || Call->MayHaveReachedService());
	}
}

FConnectAnnounceCalls::FConnectAnnounceCalls()
	: State(MakeShared<FState>())
{
}

void FConnectAnnounceCalls::Announce(const FString& Key, const TSharedRef<FConnectCallCore>& Call, bool bOvertakes)
{
	State->Calls.RemoveAll([](const FEntry& Entry) { return IsOver(Entry.Call); });
	TArray<TSharedPtr<FConnectCallCore>> Overtaken;
	for (const FEntry& Entry : State->Calls)
	{
		if (!Entry.Key->Equals(Key, ESearchCase::IgnoreCase))
		{
			continue;
		}
		if (Entry.bWithdrawal)
		{
			// Sent at once, it could reach the service before the withdrawal asked first, and be undone by it.
			Call->GoesAfter.Add(Entry.Call);
		}
		else if (bOvertakes && !*Entry.bTakenOver)
		{
			// One still waiting for a withdrawal asked before it would only say, right before this one, what this one
			// says anew.
			const TSharedPtr<FConnectCallCore> Earlier = Entry.Call.Pin();
			const bool bBehindWithdrawal = Earlier.IsValid()
				&& Earlier->GoesAfter.ContainsByPredicate([](const TWeakPtr<FConnectCallCore>& Before) { return !IsOver(Before); });
			if (bBehindWithdrawal && !Earlier->IsFinished() && !Earlier->IsOnItsWay())
			{
				Overtaken.Add(Earlier);
			}
		}
	}
	for (const TSharedPtr<FConnectCallCore>& Earlier : Overtaken)
	{
		Earlier->Cancel();
	}
	State->Calls.RemoveAll([](const FEntry& Entry) { return IsOver(Entry.Call); });
	Call->bAnswerAtExit = true;
	// Once it has ended, the call is gone from the list; whether it may still land is kept for the next withdrawal, unless
	// one already took its place (and noted that itself).
	FEntry Entry{MakeShared<FString>(Key), Call, false};
	const TWeakPtr<FState> WeakState = State;
	const TWeakPtr<FConnectCallCore> WeakCall = Call;
	Call->OnFinished.BindLambda([WeakState, WeakCall, EntryKey = Entry.Key, TakenOver = Entry.bTakenOver]()
		{
			const TSharedPtr<FState> Kept = WeakState.Pin();
			const TSharedPtr<FConnectCallCore> Ended = WeakCall.Pin();
			if (Kept.IsValid() && Ended.IsValid() && Ended->MayLandLate() && !*TakenOver)
			{
				double& Until = Kept->MayLandLate.FindOrAdd(*EntryKey, 0.0);
				Until = FMath::Max(Until, Ended->GetLatestSendSeconds() + FConnectCallCore::MayLandWithinSeconds);
			}
			if (Kept.IsValid() && (!Ended.IsValid() || Ended->MayHaveReachedService()))
			{
				Kept->MaySet.Add(*EntryKey);
			}
		});
	State->Calls.Add(MoveTemp(Entry));
	State->LastAsked.Add(Key, Call);
	State->Announced.Add(Key);
}

void FConnectAnnounceCalls::Withdraw(const FString& Key, const TSharedRef<FConnectCallCore>& Call)
{
	State->Calls.RemoveAll([](const FEntry& Entry) { return IsOver(Entry.Call); });
	for (const FEntry& Entry : State->Calls)
	{
		if (!Entry.bWithdrawal && Entry.Key->Equals(Key, ESearchCase::IgnoreCase))
		{
			Call->Supersedes.Add(Entry.Call);
			*Entry.bTakenOver = true;
		}
	}
	// An announce that ended before it and may still land can undo it; the withdrawal says so, and the next one of the
	// same thing only if another such announce comes between.
	if (const double* Until = State->MayLandLate.Find(Key))
	{
		Call->bMayBeUndone = true;
		Call->MayBeUndoneUntilSeconds = FMath::Max(Call->MayBeUndoneUntilSeconds, *Until);
		State->MayLandLate.Remove(Key);
	}
	State->Calls.Add(FEntry{MakeShared<FString>(Key), Call, true});
	State->LastAsked.Add(Key, Call);
	State->Announced.Remove(Key);
}

bool FConnectAnnounceCalls::IsAnnounced(const FString& Key) const
{
	return State->Announced.Contains(Key);
}

bool FConnectAnnounceCalls::IsLastWord(const FString& Key, const FConnectCallCore& Withdrawal) const
{
	const TWeakPtr<FConnectCallCore>* Last = State->LastAsked.Find(Key);
	return Last && Last->Pin().Get() == &Withdrawal;
}

void FConnectAnnounceCalls::Rename(const FString& From, const FString& To)
{
	if (From.Equals(To, ESearchCase::IgnoreCase))
	{
		return;
	}
	if (State->LastAsked.Contains(From))
	{
		// What was asked last under From is the last word on To.
		if (State->Announced.Remove(From) > 0)
		{
			State->Announced.Add(To);
		}
		else
		{
			State->Announced.Remove(To);
		}
	}
	for (FEntry& Entry : State->Calls)
	{
		if (Entry.Key->Equals(From, ESearchCase::IgnoreCase))
		{
			*Entry.Key = To;
		}
	}
	if (const double* Until = State->MayLandLate.Find(From))
	{
		const double Moved = *Until;
		State->MayLandLate.Remove(From);
		double& Into = State->MayLandLate.FindOrAdd(To, 0.0);
		Into = FMath::Max(Into, Moved);
	}
	if (State->MaySet.Remove(From) > 0)
	{
		State->MaySet.Add(To);
	}
	if (const TWeakPtr<FConnectCallCore>* Last = State->LastAsked.Find(From))
	{
		const TWeakPtr<FConnectCallCore> Moved = *Last;
		State->LastAsked.Remove(From);
		State->LastAsked.Add(To, Moved);
	}
}

bool FConnectAnnounceCalls::MayHaveSet(const FString& Key) const
{
	return State->MaySet.Contains(Key) || State->Calls.ContainsByPredicate([&Key](const FEntry& Entry)
		{
			return !Entry.bWithdrawal && MayHaveSetBy(Entry.Call) && Entry.Key->Equals(Key, ESearchCase::IgnoreCase);
		});
}

bool FConnectAnnounceCalls::MayHaveSetAny() const
{
	return State->MaySet.Num() > 0 || State->Calls.ContainsByPredicate([](const FEntry& Entry) { return !Entry.bWithdrawal && MayHaveSetBy(Entry.Call); });
}

FString FConnectAnnounceCalls::DescribeWithdrawal(const FString& Key, const FConnectCallCore& Call, bool bOk, const FZizevaProtoError& Error, bool bAnswered, const TCHAR* What,
	const TCHAR* Do, const TCHAR* Done, const TCHAR* Announce) const
{
	if (!MayHaveSet(Key))
	{
		// Nothing of any announce of it went out: the service never held what this was to withdraw.
		FString Noun(Announce);
		Noun.RemoveFromStart(TEXT("an "));
		Noun.RemoveFromStart(TEXT("a "));
		return FString::Printf(TEXT("%s: nothing to %s (no %s of it reached the service)"), What, Do, *Noun);
	}
	if (Call.EndedHeldBehindEarlier())
	{
		return FString::Printf(TEXT("%s unconfirmed (not sent: it waited for the answer of %s of it sent before, which may still land)"), What, Announce);
	}
	if (bOk)
	{
		return Call.bMayBeUndone
			? FString::Printf(TEXT("%s unconfirmed (%s, but %s of it sent before had no answer of the service's and may still land after that)"), What, Done, Announce)
			: FString::Printf(TEXT("%s %s"), What, Done);
	}
	// Read over every send of it: the plugin's own end of it (the exit's cancel, its deadline, a shut-down) is no word of
	// the service's.
	const FConnectCallEnd End = Call.ReadEnd(false, Error, bAnswered);
	const FString Said = ZizevaOutsideText::OneLine(End.Error.ToString(), 300);
	if (End.Answer == EConnectAnswer::Busy)
	{
		// Not done for now: what it was to withdraw is still there, for a later try.
		return FString::Printf(TEXT("%s not %s (the service was too busy for it: %s)"), What, Done, *Said);
	}
	if (End.Answer == EConnectAnswer::Refusal)
	{
		return FString::Printf(TEXT("%s not %s: %s"), What, Done, *Said);
	}
	if (End.bNeverSent)
	{
		// The plugin ended it before anything of it went.
		return FString::Printf(TEXT("%s not %s (not sent: %s)"), What, Done, *Said);
	}
	if (End.Error.bNeverReachedService)
	{
		// Nothing of it went out: the service may still hold what it was to withdraw (unless no announce of it reached it).
		return FString::Printf(TEXT("%s not %s (could not connect: %s)"), What, Done, *Said);
	}
	return End.bAnswered
		? FString::Printf(TEXT("%s unconfirmed (sent; its answer, %s, does not say whether it was done)"), What, *Said)
		: FString::Printf(TEXT("%s unconfirmed (sent, no answer: %s)"), What, *Said);
}
