#include "Connect/ZizevaConnectServiceBudget.h"

#include "Connect/ZizevaConnectCall.h"
#include "Connect/ZizevaConnectPendingRequests.h"
#include "HAL/PlatformTime.h"

TSharedRef<FConnectServiceBudget> FConnectServiceBudget::Create()
{
	return MakeShareable(new FConnectServiceBudget());
}

FConnectServiceBudget::~FConnectServiceBudget()
{
	if (Ticker.IsValid())
	{
		FTSTicker::RemoveTicker(Ticker);
	}
}

void FConnectServiceBudget::NoteTrouble(double Seconds)
{
	TroubleUntilSeconds = FMath::Max(TroubleUntilSeconds, Seconds + TroubleSeconds);
}

bool FConnectServiceBudget::IsInTrouble(double Seconds) const
{
	return Seconds < TroubleUntilSeconds;
}

void FConnectServiceBudget::Refill(double Seconds)
{
	if (CountedAtSeconds > 0.0 && Seconds > CountedAtSeconds)
	{
		Tokens = FMath::Min(MostTokens, Tokens + (Seconds - CountedAtSeconds) * SendsPerSecond);
	}
	CountedAtSeconds = Seconds;
}

int32 FConnectServiceBudget::NumWaiting() const
{
	int32 Count = 0;
	for (const TArray<TWeakPtr<FConnectCallCore>>* Queue : {&FirstSends, &TriesAgain})
	{
		for (const TWeakPtr<FConnectCallCore>& Weak : *Queue)
		{
			const TSharedPtr<FConnectCallCore> Call = Weak.Pin();
			Count += Call.IsValid() && Call->IsWaitingForBudget() ? 1 : 0;
		}
	}
	return Count;
}

bool FConnectServiceBudget::Ask(const TSharedRef<FConnectCallCore>& Call, bool bTriesAgain)
{
	// The exit runs no frame in which a send could wait: what it sends goes, as the HTTP module's shut-down gives it.
	if (FConnectPendingRequests::IsExitUnderWay())
	{
		return true;
	}
	const double Now = FPlatformTime::Seconds();
	Refill(Now);
	// Those that asked before go first: a first send waits behind the first sends waiting, a send that tries again behind
	// every waiting send.
	FirstSends.RemoveAll([](const TWeakPtr<FConnectCallCore>& Weak) { const TSharedPtr<FConnectCallCore> Waiting = Weak.Pin(); return !Waiting.IsValid() || !Waiting->IsWaitingForBudget(); });
	TriesAgain.RemoveAll([](const TWeakPtr<FConnectCallCore>& Weak) { const TSharedPtr<FConnectCallCore> Waiting = Weak.Pin(); return !Waiting.IsValid() || !Waiting->IsWaitingForBudget(); });
	const bool bAhead = !FirstSends.IsEmpty() || (bTriesAgain && !TriesAgain.IsEmpty());
	if (!bAhead && !IsInTrouble(Now))
	{
		return true;
	}
	if (!bAhead && Tokens >= 1.0)
	{
		Tokens -= 1.0;
		return true;
	}
	(bTriesAgain ? TriesAgain : FirstSends).Add(Call);
	ArmTicker();
	return false;
}

void FConnectServiceBudget::ArmTicker()
{
	if (Ticker.IsValid() || (FirstSends.IsEmpty() && TriesAgain.IsEmpty()))
	{
		return;
	}
	const double Wait = FMath::Max((1.0 - Tokens) / SendsPerSecond, 0.0);
	Ticker = FTSTicker::GetCoreTicker().AddTicker(TEXT("ConnectServiceBudget"), (float)Wait,
		[Weak = TWeakPtr<FConnectServiceBudget>(AsShared())](float)
		{
			if (const TSharedPtr<FConnectServiceBudget> Budget = Weak.Pin())
			{
				Budget->Ticker.Reset();
				Budget->SendWaiting();
			}
			return false;
		});
}

void FConnectServiceBudget::SendWaiting()
{
	if (bSending)
	{
		return;
	}
	TGuardValue<bool> Sending(bSending, true);
	Refill(FPlatformTime::Seconds());
	// A send that waited takes a token whether or not the trouble is over, so that what waited meets the service at the
	// budget's pace.
	while (Tokens >= 1.0 && !(FirstSends.IsEmpty() && TriesAgain.IsEmpty()))
	{
		TArray<TWeakPtr<FConnectCallCore>>& Queue = FirstSends.IsEmpty() ? TriesAgain : FirstSends;
		const TSharedPtr<FConnectCallCore> Call = Queue[0].Pin();
		Queue.RemoveAt(0);
		// One that finished meanwhile (cancelled, out of time), or that went otherwise (at the exit), takes none.
		if (Call.IsValid() && Call->IsWaitingForBudget())
		{
			Tokens -= 1.0;
			Call->SendBudgeted();
		}
	}
	ArmTicker();
}
