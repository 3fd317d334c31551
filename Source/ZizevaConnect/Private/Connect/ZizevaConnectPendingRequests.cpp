#include "Connect/ZizevaConnectPendingRequests.h"

#include "Connect/ZizevaConnectCall.h"
#include "Containers/Ticker.h"
#include "CoreGlobals.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Misc/ScopeLock.h"
#include "HttpManager.h"
#include "HttpModule.h"
#include "Misc/ConfigCacheIni.h"
#include "Modules/ModuleManager.h"

namespace
{
	struct FKeptCall
	{
		TWeakPtr<FConnectCallCore> Call;
		/** Begun while an exit scope lived. */
		bool bExit = false;
	};

	/** What is kept. Requests may start on any thread; the exit's steps run on the game thread. */
	struct FKeptRequests
	{
		FCriticalSection Lock;
		TArray<TWeakPtr<IHttpRequest, ESPMode::ThreadSafe>> Requests;
		TArray<FKeptCall> Calls;
		int32 ExitScopes = 0;
		/** The sizes at which the lists are next cleared of what has ended. */
		int32 RequestsPruneAt = 64;
		int32 CallsPruneAt = 64;
	};

	FKeptRequests& KeptRequests()
	{
		static FKeptRequests Instance;
		return Instance;
	}

	/** The engine's own default for the HTTP module's shut-down: it cancels what is pending after 2 s. */
	constexpr double DefaultExitWaitSeconds = 2.0;

	/** Between two ticks of the HTTP manager while the exit waits. */
	constexpr float ExitWaitStepSeconds = 0.005f;

	/** After this many rounds, calls that listeners keep beginning while calls are cancelled are left as they are. */
	constexpr int32 MaxExitCancelRounds = 16;

	bool IsKeptRequestPending(const TSharedPtr<IHttpRequest, ESPMode::ThreadSafe>& Request)
	{
		return Request.IsValid() && !EHttpRequestStatus::IsFinished(Request->GetStatus());
	}

	/**
	 * Cancels Request so that nothing of the plugin runs for it afterwards. A cancelled request still completes: the
	 * engine runs its completion delegate later, on the game thread, without a response. That delegate is the
	 * plugin's code and holds the plugin's objects, so it is unbound first; the request then goes its way with
	 * nothing bound, as every request does once the HTTP module's own Shutdown has unbound them.
	 */
	void AbandonKeptRequest(const TSharedRef<IHttpRequest, ESPMode::ThreadSafe>& Request)
	{
		Request->OnProcessRequestComplete().Unbind();
		Request->CancelRequest();
	}

	/** The size at which a list is next cleared of what has ended: twice what is left, so that adding stays cheap. */
	int32 NextPruneAt(int32 Num)
	{
		return FMath::Max(64, 2 * Num);
	}

	/** Drops the requests that have completed; Kept.Lock is held. */
	void PruneKeptRequests(FKeptRequests& Kept)
	{
		Kept.Requests.RemoveAll([](const TWeakPtr<IHttpRequest, ESPMode::ThreadSafe>& Weak) { return !IsKeptRequestPending(Weak.Pin()); });
		Kept.RequestsPruneAt = NextPruneAt(Kept.Requests.Num());
	}

	/** Drops the calls that have finished; Kept.Lock is held, on the game thread. */
	void PruneKeptCalls(FKeptRequests& Kept)
	{
		Kept.Calls.RemoveAll([](const FKeptCall& Entry)
			{
				const TSharedPtr<FConnectCallCore> Call = Entry.Call.Pin();
				return !Call.IsValid() || Call->IsFinished();
			});
		Kept.CallsPruneAt = NextPruneAt(Kept.Calls.Num());
	}

	/** The unfinished calls kept: the exit's own, or all others. */
	TArray<TSharedRef<FConnectCallCore>> UnfinishedKeptCalls(bool bExit)
	{
		FKeptRequests& Kept = KeptRequests();
		TArray<TSharedRef<FConnectCallCore>> Calls;
		FScopeLock ScopeLock(&Kept.Lock);
		for (const FKeptCall& Entry : Kept.Calls)
		{
			const TSharedPtr<FConnectCallCore> Call = Entry.Call.Pin();
			if (Call.IsValid() && !Call->IsFinished() && Entry.bExit == bExit)
			{
				Calls.Add(Call.ToSharedRef());
			}
		}
		return Calls;
	}

	/** Cancels the unfinished calls (the exit's own too when asked), again for those their listeners began meanwhile. */
	void CancelKeptCalls(bool bWithExitCalls)
	{
		for (int32 Round = 0; Round < MaxExitCancelRounds; ++Round)
		{
			TArray<TSharedRef<FConnectCallCore>> Calls = UnfinishedKeptCalls(false);
			if (bWithExitCalls)
			{
				Calls.Append(UnfinishedKeptCalls(true));
			}
			if (Calls.IsEmpty())
			{
				return;
			}
			for (const TSharedRef<FConnectCallCore>& Call : Calls)
			{
				// Finishes the call now: its deadline and retry timers go, its listeners run (cancelled) while the
				// plugin's modules still stand, and its request is cancelled.
				Call->Cancel();
			}
		}
	}

	/** Abandons every pending request kept, but those in Spared. */
	void AbandonKeptRequests(const TArray<const IHttpRequest*>& Spared)
	{
		FKeptRequests& Kept = KeptRequests();
		TArray<TSharedRef<IHttpRequest, ESPMode::ThreadSafe>> Pending;
		{
			FScopeLock ScopeLock(&Kept.Lock);
			for (const TWeakPtr<IHttpRequest, ESPMode::ThreadSafe>& Weak : Kept.Requests)
			{
				const TSharedPtr<IHttpRequest, ESPMode::ThreadSafe> Request = Weak.Pin();
				if (IsKeptRequestPending(Request) && !Spared.Contains(Request.Get()))
				{
					Pending.Add(Request.ToSharedRef());
				}
			}
		}
		for (const TSharedRef<IHttpRequest, ESPMode::ThreadSafe>& Request : Pending)
		{
			AbandonKeptRequest(Request);
		}
	}
}

bool FConnectPendingRequests::Process(const FHttpRequestRef& Request)
{
	FKeptRequests& Kept = KeptRequests();
	{
		FScopeLock ScopeLock(&Kept.Lock);
		if (Kept.Requests.Num() >= Kept.RequestsPruneAt)
		{
			PruneKeptRequests(Kept);
		}
		Kept.Requests.Add(Request);
	}
	return Request->ProcessRequest();
}

void FConnectPendingRequests::AddCall(const TSharedRef<FConnectCallCore>& Call)
{
	FKeptRequests& Kept = KeptRequests();
	FScopeLock ScopeLock(&Kept.Lock);
	if (Kept.Calls.Num() >= Kept.CallsPruneAt)
	{
		PruneKeptCalls(Kept);
	}
	Kept.Calls.Add(FKeptCall{Call, Kept.ExitScopes > 0});
}

FConnectPendingRequests::FExitScope::FExitScope()
{
	check(IsInGameThread());
	++KeptRequests().ExitScopes;
}

FConnectPendingRequests::FExitScope::~FExitScope()
{
	--KeptRequests().ExitScopes;
}

double FConnectPendingRequests::GetExitWaitSeconds()
{
	// The HTTP module waits that long for what is pending when it shuts down, then cancels it (its soft limit), and
	// gives up on it at its hard limit; a studio's engine configuration may set either. The plugin's own wait stays
	// within both, so it never holds the editor's exit longer than the engine itself would.
	double Seconds = DefaultExitWaitSeconds;
	if (GConfig)
	{
		for (const TCHAR* Key : {TEXT("FlushSoftTimeLimitShutdown"), TEXT("FlushHardTimeLimitShutdown")})
		{
			double Limit = -1.0;
			if (GConfig->GetDouble(TEXT("HTTP"), Key, Limit, GEngineIni) && Limit >= 0.0)
			{
				Seconds = FMath::Min(Seconds, Limit);
			}
		}
	}
	return Seconds;
}

void FConnectPendingRequests::CancelOthers()
{
	check(IsInGameThread());
	CancelKeptCalls(false);
	// The exit calls' current attempts go on; every other request is abandoned, those of the calls just cancelled
	// among them, whose late completion would otherwise still run the transport's code.
	TArray<const IHttpRequest*> Spared;
	for (const TSharedRef<FConnectCallCore>& Call : UnfinishedKeptCalls(true))
	{
		if (Call->HttpRequest.IsValid())
		{
			Spared.Add(Call->HttpRequest.Get());
		}
	}
	AbandonKeptRequests(Spared);
	FKeptRequests& Kept = KeptRequests();
	FScopeLock ScopeLock(&Kept.Lock);
	PruneKeptRequests(Kept);
	PruneKeptCalls(Kept);
}

bool FConnectPendingRequests::WaitForExitCalls(double Seconds)
{
	check(IsInGameThread());
	// Flush cannot serve here. With the Shutdown reason the engine refuses it (a check) while any pending request has
	// a bound completion, and the exit calls' completions are bound; the module's Shutdown, which unbinds them first,
	// is the engine's own to call. With another reason it would wait for, and after its soft limit cancel, the
	// requests of every other module too. The HTTP manager is a ticker object of the core ticker (FTSTickerObjectBase)
	// instead, and its Tick, which the engine loop runs every frame, is where the completions of finished requests
	// run on the game thread. No frame runs while modules shut down, so the wait ticks the manager itself, and only
	// it: no other module's ticker runs, and no other module's request is waited for or cancelled. A call waiting to
	// retry needs the core ticker, so it waits here until the limit.
	FHttpModule* const Http = FModuleManager::GetModulePtr<FHttpModule>(TEXT("HTTP"));
	const double StartSeconds = FPlatformTime::Seconds();
	// Counted in steps as well, so that the wait is bounded whatever the clock does.
	const int32 MaxSteps = int32(Seconds / ExitWaitStepSeconds) + 1;
	double LastTick = StartSeconds;
	for (int32 Step = 0;; ++Step)
	{
		if (Http)
		{
			const double Now = FPlatformTime::Seconds();
			static_cast<FTSTickerObjectBase&>(Http->GetHttpManager()).Tick(float(Now - LastTick));
			LastTick = Now;
		}
		if (NumPendingExitCalls() == 0)
		{
			return true;
		}
		if (!Http || Step >= MaxSteps || FPlatformTime::Seconds() - StartSeconds >= Seconds)
		{
			return false;
		}
		FPlatformProcess::SleepNoStats(ExitWaitStepSeconds);
	}
}

void FConnectPendingRequests::CancelAll()
{
	check(IsInGameThread());
	// Twice: a listener of a call cancelled in the first round may have begun another.
	for (int32 Round = 0; Round < 2; ++Round)
	{
		CancelKeptCalls(true);
		AbandonKeptRequests(TArray<const IHttpRequest*>());
	}
	FKeptRequests& Kept = KeptRequests();
	FScopeLock ScopeLock(&Kept.Lock);
	Kept.Requests.Reset();
	Kept.Calls.Reset();
	Kept.RequestsPruneAt = NextPruneAt(0);
	Kept.CallsPruneAt = NextPruneAt(0);
}

int32 FConnectPendingRequests::NumPendingRequests()
{
	FKeptRequests& Kept = KeptRequests();
	FScopeLock ScopeLock(&Kept.Lock);
	int32 Count = 0;
	for (const TWeakPtr<IHttpRequest, ESPMode::ThreadSafe>& Weak : Kept.Requests)
	{
		Count += IsKeptRequestPending(Weak.Pin()) ? 1 : 0;
	}
	return Count;
}

int32 FConnectPendingRequests::NumPendingCalls()
{
	return UnfinishedKeptCalls(false).Num() + UnfinishedKeptCalls(true).Num();
}

int32 FConnectPendingRequests::NumPendingExitCalls()
{
	return UnfinishedKeptCalls(true).Num();
}
