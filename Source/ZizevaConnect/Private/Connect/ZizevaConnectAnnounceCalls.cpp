#include "Connect/ZizevaConnectAnnounceCalls.h"

#include "Connect/ZizevaConnectCall.h"

namespace
{
	bool IsOver(const TWeakPtr<FConnectCallCore>& Weak)
	{
		const TSharedPtr<FConnectCallCore> Call = Weak.Pin();
		return !Call.IsValid() || Call->IsFinished();
	}
}

void FConnectAnnounceCalls::Announce(const FString& Key, const TSharedRef<FConnectCallCore>& Call)
{
	Calls.RemoveAll([](const TPair<FString, TWeakPtr<FConnectCallCore>>& Entry) { return IsOver(Entry.Value); });
	Call->bAnswerAtExit = true;
	Calls.Emplace(Key, Call);
}

void FConnectAnnounceCalls::Withdraw(const FString& Key, FConnectCallCore& Call)
{
	for (const TPair<FString, TWeakPtr<FConnectCallCore>>& Entry : Calls)
	{
		if (!IsOver(Entry.Value) && Entry.Key.Equals(Key, ESearchCase::IgnoreCase))
		{
			Call.Supersedes.Add(Entry.Value);
		}
	}
}
