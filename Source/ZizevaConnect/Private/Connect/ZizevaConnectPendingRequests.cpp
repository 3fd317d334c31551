#include "Connect/ZizevaConnectPendingRequests.h"

#include "Connect/ZizevaConnectCall.h"
#include "Containers/Ticker.h"
#include "CoreGlobals.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Misc/ScopeLock.h"
#include "Misc/ConfigCacheIni.h"

namespace
{
	struct FKeptCall
	{
		TWeakPtr<FConnectCallCore> Call;
		/** One of the exit's calls: begun while an exit scope lived, or one that such a call waits for. */
		bool bExit = false;
	};

	/**
	 * The answer of a request whose completion the HTTP module runs on its own thread, kept there for the game
	 * thread. The completion bound to the request holds only this, so it is safe on any thread and at any time: it
	 * notes the answer under the lock and touches nothing else of the plugin; once closed it notes nothing.
	 */
	struct FRelayedAnswer
	{
		FCriticalSection Lock;
		bool bArrived = false;
		bool bClosed = false;
		FHttpRequestPtr Request;
		FHttpResponsePtr Response;
		bool bConnected = false;
		/** When the completion noted the answer (FPlatformTime::Seconds). */
		double ArrivedSeconds = 0.0;
	};
	using FRelayedAnswerRef = TSharedRef<FRelayedAnswer, ESPMode::ThreadSafe>;

	/** A request of the exit whose completion is relayed: the plugin's own completion runs on the game thread once
	 *  its answer is in. */
	struct FRelayedRequest
	{
		TWeakPtr<IHttpRequest, ESPMode::ThreadSafe> Request;
		FRelayedAnswerRef Answer;
		FHttpRequestCompleteDelegate Completion;
	};

	/** What is kept. Requests may start on any thread; the exit's steps run on the game thread. */
	struct FKeptRequests
	{
		FCriticalSection Lock;
		TArray<TWeakPtr<IHttpRequest, ESPMode::ThreadSafe>> Requests;
		TArray<FKeptCall> Calls;
		/** Game thread only. */
		TArray<FRelayedRequest> Relayed;
		/** Delivers relayed answers in the frames that may still run before the exit waits; game thread only. */
		FTSTicker::FDelegateHandle RelayTicker;
		int32 ExitScopes = 0;
		/** Relay scopes alive (game thread). */
		int32 RelayScopes = 0;
		/** When the first exit scope since the last CancelAll opened: the exit began (FPlatformTime::Seconds); 0 before.
		 *  Game thread only. */
		double ExitBeganSeconds = 0.0;
		/** While WaitForExitCalls runs (game thread). */
		bool bExitWaiting = false;
		/** Runs in the exit's wait after each delivery of the answers that are in; set by tests only (game thread). */
		TFunction<void()> AfterExitWaitDelivery;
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

	/** Between two looks at the relayed answers while the exit waits. */
	constexpr float ExitWaitStepSeconds = 0.005f;

	/** After this many rounds, calls that listeners keep beginning while calls are cancelled are left as they are. */
	constexpr int32 MaxExitCancelRounds = 16;

	bool IsKeptRequestPending(const TSharedPtr<IHttpRequest, ESPMode::ThreadSafe>& Request)
	{
		return Request.IsValid() && !EHttpRequestStatus::IsFinished(Request->GetStatus());
	}

	/** Closes a relayed answer: a completion that runs from now on notes nothing, and what it noted is let go. */
	void CloseRelayedAnswer(const FRelayedAnswerRef& Answer)
	{
		FScopeLock ScopeLock(&Answer->Lock);
		Answer->bClosed = true;
		Answer->Request.Reset();
		Answer->Response.Reset();
	}

	/** Forgets the relay of Request, if it has one, closing its answer; game thread. */
	void ForgetRelay(const IHttpRequest& Request)
	{
		FKeptRequests& Kept = KeptRequests();
		TArray<FRelayedRequest> Forgotten;
		{
			FScopeLock ScopeLock(&Kept.Lock);
			for (int32 Index = Kept.Relayed.Num() - 1; Index >= 0; --Index)
			{
				const TSharedPtr<IHttpRequest, ESPMode::ThreadSafe> Relayed = Kept.Relayed[Index].Request.Pin();
				if (!Relayed.IsValid() || Relayed.Get() == &Request)
				{
					Forgotten.Add(MoveTemp(Kept.Relayed[Index]));
					Kept.Relayed.RemoveAt(Index);
				}
			}
		}
		for (const FRelayedRequest& Entry : Forgotten)
		{
			CloseRelayedAnswer(Entry.Answer);
		}
	}

	/**
	 * Cancels Request so that nothing of the plugin runs for it afterwards. A cancelled request still completes: the
	 * engine runs its completion delegate later, without a response. That delegate is the plugin's code and holds the
	 * plugin's objects, so it is unbound first; the request then goes its way with nothing bound, as every request
	 * does once the HTTP module's own Shutdown has unbound them. The engine runs a completion under the delegate's own
	 * lock, so the Unbind waits for a relayed completion that the HTTP thread is running; what that one noted goes
	 * with its relay, whose answer is closed.
	 */
	void AbandonKeptRequest(const TSharedRef<IHttpRequest, ESPMode::ThreadSafe>& Request)
	{
		Request->OnProcessRequestComplete().Unbind();
		ForgetRelay(*Request);
		Request->CancelRequest();
	}

	/**
	 * Runs, on the game thread, the plugin's completion of every relayed request whose answer came by NotedBy
	 * (FPlatformTime::Seconds), as the HTTP manager's tick would have run it; returns how many ran. A later answer
	 * stays where it is. A completion may start requests of its own.
	 */
	int32 DeliverRelayedAnswers(double NotedBy = TNumericLimits<double>::Max())
	{
		check(IsInGameThread());
		struct FReady
		{
			FHttpRequestCompleteDelegate Completion;
			FHttpRequestPtr Request;
			FHttpResponsePtr Response;
			bool bConnected = false;
		};
		TArray<FReady> Ready;
		FKeptRequests& Kept = KeptRequests();
		{
			FScopeLock ScopeLock(&Kept.Lock);
			for (int32 Index = 0; Index < Kept.Relayed.Num();)
			{
				FRelayedRequest& Entry = Kept.Relayed[Index];
				bool bArrived = false;
				{
					FScopeLock AnswerLock(&Entry.Answer->Lock);
					if (Entry.Answer->bArrived && Entry.Answer->ArrivedSeconds <= NotedBy)
					{
						bArrived = true;
						Entry.Answer->bClosed = true;
						Ready.Add(FReady{MoveTemp(Entry.Completion), MoveTemp(Entry.Answer->Request), MoveTemp(Entry.Answer->Response), Entry.Answer->bConnected});
					}
				}
				if (bArrived)
				{
					Kept.Relayed.RemoveAt(Index);
				}
				else
				{
					++Index;
				}
			}
		}
		for (FReady& Each : Ready)
		{
			Each.Completion.ExecuteIfBound(Each.Request, Each.Response, Each.bConnected);
		}
		return Ready.Num();
	}

	/**
	 * Whether a relayed request has finished and its answer is not yet handed on. The request's status says it
	 * finished before the HTTP thread runs its completion, and that completion may note the answer at any moment, so
	 * a finished request's answer counts as on its way whether it has been noted or not, until it is delivered (an
	 * answer noted too late for the exit's wait to take it included).
	 */
	bool IsRelayedAnswerOnItsWay()
	{
		FKeptRequests& Kept = KeptRequests();
		FScopeLock ScopeLock(&Kept.Lock);
		for (const FRelayedRequest& Entry : Kept.Relayed)
		{
			const TSharedPtr<IHttpRequest, ESPMode::ThreadSafe> Request = Entry.Request.Pin();
			const bool bFinished = Request.IsValid() && EHttpRequestStatus::IsFinished(Request->GetStatus());
			FScopeLock AnswerLock(&Entry.Answer->Lock);
			if (!Entry.Answer->bClosed && (Entry.Answer->bArrived || bFinished))
			{
				return true;
			}
		}
		return false;
	}

	/** The relay ticker: delivers what arrived, and goes once nothing is relayed any more. */
	bool TickRelay(float)
	{
		DeliverRelayedAnswers();
		FKeptRequests& Kept = KeptRequests();
		FScopeLock ScopeLock(&Kept.Lock);
		if (Kept.Relayed.IsEmpty())
		{
			Kept.RelayTicker.Reset();
			return false;
		}
		return true;
	}

	/**
	 * Lets the HTTP module run Request's completion on its own thread, and relays the answer to the plugin's own
	 * completion, which runs on the game thread: in the exit's wait, or in a frame before it. The module's
	 * EHttpRequestDelegateThreadPolicy::CompleteOnHttpThread ("the thread to trigger delegates could be any thread
	 * ... user code should make the delegate thread-safe") is what lets the exit receive its own answers without
	 * ticking the HTTP manager, whose tick runs every finished request's completion, other modules' too.
	 */
	void RelayCompletion(const FHttpRequestRef& Request)
	{
		check(IsInGameThread());
		FKeptRequests& Kept = KeptRequests();
		FRelayedRequest Entry{Request, MakeShared<FRelayedAnswer, ESPMode::ThreadSafe>(), Request->OnProcessRequestComplete()};
		const FRelayedAnswerRef Answer = Entry.Answer;
		Request->OnProcessRequestComplete().BindLambda([Answer](FHttpRequestPtr Completed, FHttpResponsePtr Response, bool bConnected)
			{
				FScopeLock ScopeLock(&Answer->Lock);
				if (!Answer->bClosed && !Answer->bArrived)
				{
					Answer->bArrived = true;
					Answer->Request = MoveTemp(Completed);
					Answer->Response = MoveTemp(Response);
					Answer->bConnected = bConnected;
					Answer->ArrivedSeconds = FPlatformTime::Seconds();
				}
			});
		Request->SetDelegateThreadPolicy(EHttpRequestDelegateThreadPolicy::CompleteOnHttpThread);
		FScopeLock ScopeLock(&Kept.Lock);
		Kept.Relayed.Add(MoveTemp(Entry));
		if (!Kept.RelayTicker.IsValid())
		{
			Kept.RelayTicker = FTSTicker::GetCoreTicker().AddTicker(TEXT("ConnectExitRelay"), 0.0f, &TickRelay);
		}
	}

	/** Removes the relay ticker; game thread. */
	void RemoveRelayTicker()
	{
		FKeptRequests& Kept = KeptRequests();
		FTSTicker::FDelegateHandle Handle;
		{
			FScopeLock ScopeLock(&Kept.Lock);
			Handle = MoveTemp(Kept.RelayTicker);
			Kept.RelayTicker.Reset();
		}
		if (Handle.IsValid())
		{
			FTSTicker::RemoveTicker(Handle);
		}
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
	bool bForExit = false;
	{
		FScopeLock ScopeLock(&Kept.Lock);
		if (Kept.Requests.Num() >= Kept.RequestsPruneAt)
		{
			PruneKeptRequests(Kept);
		}
		Kept.Requests.Add(Request);
		bForExit = IsInGameThread() && (Kept.ExitScopes > 0 || Kept.bExitWaiting || Kept.RelayScopes > 0);
	}
	if (bForExit)
	{
		// The exit's own calls and what they lead to (a token refresh, a retry the wait sees through), and those that an
		// exit call may have to wait for.
		RelayCompletion(Request);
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
	// A call begun in the exit's wait follows from an answer of one of the exit's own calls (nothing else runs there): it is
	// one of them too (a release's deletion after its lookup).
	Kept.Calls.Add(FKeptCall{Call, Kept.ExitScopes > 0 || Kept.bExitWaiting});
}

FConnectPendingRequests::FExitScope::FExitScope()
{
	check(IsInGameThread());
	FKeptRequests& Kept = KeptRequests();
	++Kept.ExitScopes;
	if (Kept.ExitBeganSeconds <= 0.0)
	{
		Kept.ExitBeganSeconds = FPlatformTime::Seconds();
	}
}

FConnectPendingRequests::FExitScope::~FExitScope()
{
	--KeptRequests().ExitScopes;
}

FConnectPendingRequests::FRelayScope::FRelayScope(bool bInRelay)
	: bRelay(bInRelay)
{
	if (bRelay)
	{
		check(IsInGameThread());
		FKeptRequests& Kept = KeptRequests();
		FScopeLock ScopeLock(&Kept.Lock);
		++Kept.RelayScopes;
	}
}

FConnectPendingRequests::FRelayScope::~FRelayScope()
{
	if (bRelay)
	{
		FKeptRequests& Kept = KeptRequests();
		FScopeLock ScopeLock(&Kept.Lock);
		--Kept.RelayScopes;
	}
}

void FConnectPendingRequests::KeepForExitWith(const FConnectCallCore& Call, const TSharedRef<FConnectCallCore>& Earlier)
{
	FKeptRequests& Kept = KeptRequests();
	FScopeLock ScopeLock(&Kept.Lock);
	const FKeptCall* const Waiting = Kept.Calls.FindByPredicate([&Call](const FKeptCall& Entry) { return Entry.Call.Pin().Get() == &Call; });
	if (Waiting == nullptr || !Waiting->bExit)
	{
		return;
	}
	for (FKeptCall& Entry : Kept.Calls)
	{
		if (Entry.Call.Pin().Get() == &Earlier.Get())
		{
			Entry.bExit = true;
		}
	}
}

void FConnectPendingRequests::KeepForExit(const FConnectCallCore& Call)
{
	FKeptRequests& Kept = KeptRequests();
	FScopeLock ScopeLock(&Kept.Lock);
	if (Kept.ExitScopes == 0 || !Call.bAnswerAtExit || Call.IsFinished())
	{
		return;
	}
	for (FKeptCall& Entry : Kept.Calls)
	{
		if (Entry.Call.Pin().Get() == &Call)
		{
			Entry.bExit = true;
		}
	}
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
	// A call that goes when the line is back (the release of what an upload made) is the exit's own from here, begun when
	// it may have been: one waiting on its backoff goes now, its answer relayed to the exit's wait, and one on its way is
	// waited for when its answer can reach the exit.
	FKeptRequests& Kept = KeptRequests();
	TArray<TSharedRef<FConnectCallCore>> LineWaits;
	{
		FScopeLock ScopeLock(&Kept.Lock);
		for (FKeptCall& Entry : Kept.Calls)
		{
			const TSharedPtr<FConnectCallCore> Call = Entry.Call.Pin();
			if (!Entry.bExit && Call.IsValid() && !Call->IsFinished() && Call->bGoesWhenLineBack && (Call->bAnswerAtExit || !Call->IsOnItsWay()))
			{
				Entry.bExit = true;
				LineWaits.Add(Call.ToSharedRef());
			}
		}
	}
	{
		const FRelayScope Relay(true);
		for (const TSharedRef<FConnectCallCore>& Call : LineWaits)
		{
			Call->SendLineWaitNow();
		}
	}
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
	FScopeLock ScopeLock(&Kept.Lock);
	PruneKeptRequests(Kept);
	PruneKeptCalls(Kept);
}

bool FConnectPendingRequests::WaitForExitCalls(double Seconds)
{
	check(IsInGameThread());
	// No frame runs while modules shut down, and nothing here runs one: neither the HTTP manager's tick, which runs
	// every finished request's completion whichever module made it (a module that shut down before this one
	// included), nor the core ticker. The exit's requests complete on the HTTP module's thread instead (their
	// completions are relayed, see RelayCompletion), and their answers are handed to the plugin's own completions
	// here, on the game thread. Flush cannot serve either: with the Shutdown reason the engine refuses it (a check)
	// while any pending request has a bound completion, and with another it would wait for, and after its soft limit
	// cancel, the requests of every other module too. A call of the exit waiting to retry is sent again from here once
	// its retry hook has answered and its backoff has passed (RunDueRetry).
	// The exit's calls get Seconds from when the exit began, when they were sent, not from here: what the shut-down did
	// in between counts. An answer that came after that is not taken, however late this thread comes to look (a busy
	// machine may hold it past the limit between two looks): the exit's calls get at most Seconds, and a clear
	// answered later is one the exit did not wait for.
	FKeptRequests& Kept = KeptRequests();
	const auto SetWaiting = [&Kept](bool bWaiting)
	{
		FScopeLock ScopeLock(&Kept.Lock);
		Kept.bExitWaiting = bWaiting;
	};
	SetWaiting(true);
	const double StartSeconds = FPlatformTime::Seconds();
	const double EndSeconds = (Kept.ExitBeganSeconds > 0.0 ? FMath::Min(Kept.ExitBeganSeconds, StartSeconds) : StartSeconds) + Seconds;
	// Counted in steps as well, so that the wait is bounded whatever the clock does.
	const int32 MaxSteps = int32(FMath::Max(EndSeconds - StartSeconds, 0.0) / ExitWaitStepSeconds) + 1;
	bool bAnswered = false;
	for (int32 Step = 0;; ++Step)
	{
		// Whether this look is the last is settled before the answers are handed on, so that the last delivery comes
		// once the time is up: an answer noted by then is handed on, however long this thread is held between the
		// delivery and the look (the HTTP thread may note one meanwhile), and one noted later is not taken.
		const bool bLastLook = Step >= MaxSteps || FPlatformTime::Seconds() > EndSeconds;
		DeliverRelayedAnswers(EndSeconds);
		// A call of the exit that its answer sends again (after a new sign-in, say) waits for its retry hook and its
		// backoff, which the core ticker would go on with in a frame; none runs here.
		for (const TSharedRef<FConnectCallCore>& Call : UnfinishedKeptCalls(true))
		{
			Call->RunDueRetry();
		}
		if (Kept.AfterExitWaitDelivery)
		{
			Kept.AfterExitWaitDelivery();
		}
		// A request that finished has its answer handed on too, once its completion noted it.
		bAnswered = NumPendingExitCalls() == 0 && !IsRelayedAnswerOnItsWay();
		if (bAnswered || bLastLook)
		{
			break;
		}
		FPlatformProcess::SleepNoStats(ExitWaitStepSeconds);
	}
	SetWaiting(false);
	return bAnswered;
}

bool FConnectPendingRequests::IsExitUnderWay()
{
	FKeptRequests& Kept = KeptRequests();
	FScopeLock ScopeLock(&Kept.Lock);
	return Kept.ExitScopes > 0 || Kept.bExitWaiting || Kept.ExitBeganSeconds > 0.0;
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
	RemoveRelayTicker();
	FKeptRequests& Kept = KeptRequests();
	TArray<FRelayedRequest> Relayed;
	{
		FScopeLock ScopeLock(&Kept.Lock);
		Relayed = MoveTemp(Kept.Relayed);
		Kept.Relayed.Reset();
		Kept.Requests.Reset();
		Kept.Calls.Reset();
		Kept.ExitBeganSeconds = 0.0;
		Kept.RequestsPruneAt = NextPruneAt(0);
		Kept.CallsPruneAt = NextPruneAt(0);
	}
	// Answers that came and were not delivered are dropped with their completions: nothing of the plugin runs for
	// them any more.
	for (const FRelayedRequest& Entry : Relayed)
	{
		CloseRelayedAnswer(Entry.Answer);
	}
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

void FConnectPendingRequests::SetAfterExitWaitDelivery(TFunction<void()> Hook)
{
	check(IsInGameThread());
	KeptRequests().AfterExitWaitDelivery = MoveTemp(Hook);
}
