// The host's call watcher counts calls, not attempts: an attempt that the call sends again itself (after a new sign-in,
// or one it rides out) is not the call's answer, so that a wait reading the watcher sees the call still on its way, and
// the answer that ended it once it ended. That answer is read over every send of the call: one the plugin ended itself
// while it waited to go again (the exit's cancel, its deadline) has the service's last word as its answer, and one of
// whose sends may have been carried out has that send's answer, though the service was too busy for a later one.
#include "ConnectCallTestSupport.h"
#include "Connect/ZizevaConnectPendingRequests.h"
#include "Connect/ZizevaConnectRetryPolicy.h"
#include "HostJob.h"
#include "ZizevaTestPump.h"
#include "zizeva/hosts/v1/ZizevaHostsV1Commands.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	const TCHAR* const Procedure = TEXT("/zizeva.hosts.v1.HostCommandService/ClearHostSession");

	using FCall = ConnectCallTest::TFakeHttpCall<FZizevaHostsV1ClearHostSessionRequest, FZizevaHostsV1ClearHostSessionResponse>;

	/** As the session leaves a refusal for a token it could not renew with the service away: no answer of the service's. */
	class FUnreachableAfterRefusal final : public IConnectInterceptor
	{
	public:
		virtual void OnResponse(FConnectResponseContext& Context) override
		{
			if (!Context.bOk && !Context.bWillRetry && Context.Error && Context.Error->GetConnectCode() == EZizevaConnectCode::Unauthenticated)
			{
				Context.Error->RawCode = static_cast<int32>(EZizevaConnectCode::Unavailable);
				Context.Error->Message = TEXT("Zizeva is unreachable. The session refreshes when it is back.");
				Context.Error->bAnswered = false;
				Context.Headers->Reset();
			}
		}
	};

	/** Clears watched as the host watches the plugin's calls, each answered by hand on the virtual clock. */
	class FWatched
	{
	public:
		FWatched()
		{
			Headers.Add(TEXT("content-type"), TEXT("application/json"));
		}

		~FWatched()
		{
			FConnectPendingRequests::CancelAll();
		}

		/** A clear under the API holder's policy: a refusal for the token goes again once the retry hook (a new sign-in)
		 *  answers, which the test gives with Hook. */
		TSharedRef<FCall> SignedInClear(bool bUnreachableAfterRefusal = false)
		{
			const TSharedRef<FCall> Call = MakeCall();
			Call->RetrySource = EConnectRetrySource::ClientDefault;
			Call->RetryPolicy.RetryableCodes.Add(static_cast<int32>(EZizevaConnectCode::Unauthenticated));
			Call->RetryPolicy.RetryHook = [this](EZizevaConnectCode, TFunction<void(EConnectRetryAnswer)> Done) { Hook = MoveTemp(Done); };
			if (bUnreachableAfterRefusal)
			{
				Call->Interceptors.Add(MakeShared<FUnreachableAfterRefusal>());
			}
			return Call;
		}

		/** A clear that rides out the service away or too busy for it, within 30 s (as a lease's release does). */
		TSharedRef<FCall> RiddenOutClear()
		{
			const TSharedRef<FCall> Call = MakeCall();
			Call->RideOutBusy(20);
			Call->Timeout = FTimespan::FromSeconds(30.0);
			Call->RandomStream = FRandomStream(7);
			return Call;
		}

		void Refuse(FCall& Call) { Call.Answer(false, {}, Error(EZizevaConnectCode::Unauthenticated, TEXT("missing or expired access token")), Headers); }
		void Busy(FCall& Call) { Call.Answer(false, {}, Error(EZizevaConnectCode::ResourceExhausted, TEXT("shedding")), Headers); }
		void NoAnswer(FCall& Call) { Call.Answer(false, {}, Error(EZizevaConnectCode::Unavailable, TEXT("HTTP request failed (no response)"))); }
		void Ok(FCall& Call) { Call.Answer(true, {}, FZizevaProtoError(), Headers); }
		void Gateway503(FCall& Call)
		{
			FZizevaProtoError Page = Error(EZizevaConnectCode::Unavailable, TEXT("HTTP 503"));
			Page.HttpStatus = 503;
			Call.Answer(false, {}, Page, Headers);
		}

		/** Gives the retry hook's answer, and lets the call act on it. */
		void Answer(EConnectRetryAnswer Given)
		{
			ASSERT_TRUE(Hook) << "the retry hook was not asked";
			TFunction<void(EConnectRetryAnswer)> Done = MoveTemp(Hook);
			Hook = nullptr;
			Done(Given);
			// Past the backoff of the send again that follows.
			Step(2.0);
		}

		/** Lets the call go again: past the ride-out's longest wait. */
		void Wait() { Step(FConnectRideOut::LongestWaitSeconds * 1.25); }

		/** Steps the clock until the call's deadline, each send on its way answered too busy at once. */
		void BusyToTheDeadline(FCall& Call)
		{
			for (int32 Step = 0; Step < 700 && !Call.IsFinished(); ++Step)
			{
				if (Call.IsOnItsWay())
				{
					Busy(Call);
				}
				ZizevaTest::StepVirtual(0.05, 0.05);
			}
		}

		static void Step(double Seconds) { ZizevaTest::StepVirtual(Seconds, 0.05); }

		const TSharedRef<FHostCallWatcher> Watcher = MakeShared<FHostCallWatcher>();
		TFunction<void(EConnectRetryAnswer)> Hook;

	private:
		TSharedRef<FCall> MakeCall()
		{
			const TSharedRef<FCall> Call = MakeShared<FCall>(Transport, Procedure, FZizevaHostsV1ClearHostSessionRequest(), MakeShared<TMap<FString, FString>>(), false,
				MakeShared<FConnectInterceptorList>());
			Call->Interceptors.Add(Watcher);
			return Call;
		}

		static FZizevaProtoError Error(EZizevaConnectCode Code, const TCHAR* Message)
		{
			return ConnectCallTest::MakeError(EZizevaProtoErrorDomain::Rpc, static_cast<int32>(Code), Message);
		}

		const ZizevaTest::FScopedVirtualClock Clock;
		const TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(TEXT("http://127.0.0.1:9"));
		FZizevaConnectMetadata Headers;
	};

	std::string Str(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}
}

TEST(HostCallWatcher, AnAttemptTheCallSendsAgainIsNotItsAnswer)
{
	// A call that found the service away, then the call sent again once the line is back: refused for a token the
	// restarted service no longer knows, and sent again by the call after a new sign-in.
	FWatched Calls;
	const TSharedRef<FCall> First = Calls.SignedInClear();
	First->Start();
	Calls.NoAnswer(*First);
	ASSERT_TRUE(Calls.Watcher->Answered(Procedure));
	const TSharedRef<FCall> Second = Calls.SignedInClear();
	Second->Start();
	Calls.Refuse(*Second);
	// The refused attempt is not the second call's answer: it is still on its way, and the first call's answer stands.
	EXPECT_EQ(Calls.Watcher->InFlight(Procedure), 1);
	ASSERT_NE(Calls.Watcher->LastAttempt(Procedure), nullptr);
	EXPECT_TRUE(FHostJob::IsUnavailable(*Calls.Watcher->LastAttempt(Procedure)));
	EXPECT_EQ(Str(Calls.Watcher->LastError(Procedure)), "[rpc:unavailable] HTTP request failed (no response)");
	Calls.Answer(EConnectRetryAnswer::Retry);
	ASSERT_EQ(Second->Sent.Num(), 2);
	Calls.Ok(*Second);
	EXPECT_EQ(Calls.Watcher->InFlight(Procedure), 0);
	EXPECT_TRUE(Calls.Watcher->LastAttempt(Procedure)->bOk);
	EXPECT_TRUE(Calls.Watcher->LastError(Procedure).IsEmpty());
	EXPECT_EQ(Calls.Watcher->Succeeded({Procedure}), 1);
	FString Failed;
	EXPECT_NE(Calls.Watcher->LastFailureSince({Procedure}, 0.0, Failed), nullptr) << "the first call's failure stays the last failure";
	EXPECT_FALSE(FHostJob::IsServiceRefusal(*Calls.Watcher->LastFailureSince({Procedure}, 0.0, Failed)));
}

TEST(HostCallWatcher, ACallEndsWithTheAnswerThatEndedIt)
{
	struct FCase
	{
		const char* Name;
		/** Makes the clear, starts it and takes it to its end. */
		TFunction<void(FWatched&)> Run;
		/** The sign-off's word on the clear the call was. */
		const char* Part;
		/** The answer is the service away or too busy: the host's waits ride it out. */
		bool bAway = false;
	};
	const FCase Cases[] = {
		{"sent again and answered",
			[](FWatched& Calls)
			{
				const TSharedRef<FCall> Clear = Calls.SignedInClear();
				Clear->Start();
				Calls.Refuse(*Clear);
				Calls.Answer(EConnectRetryAnswer::Retry);
				Calls.Ok(*Clear);
			},
			"host session cleared"},
		// The call gave up after the new sign-in: the service's own refusal.
		{"refused again after the new sign-in",
			[](FWatched& Calls)
			{
				const TSharedRef<FCall> Clear = Calls.SignedInClear();
				Clear->Start();
				Calls.Refuse(*Clear);
				Calls.Answer(EConnectRetryAnswer::Retry);
				Calls.Refuse(*Clear);
				Calls.Answer(EConnectRetryAnswer::GiveUp);
			},
			"host session not cleared: [rpc:unauthenticated] missing or expired access token"},
		// Cancelled by the exit while it waited to go again: the service had refused it, and it was not sent again.
		{"cancelled before it went again",
			[](FWatched& Calls)
			{
				const TSharedRef<FCall> Clear = Calls.SignedInClear();
				Clear->Start();
				Calls.Refuse(*Clear);
				Clear->Cancel();
			},
			"host session not cleared: [rpc:unauthenticated] missing or expired access token"},
		// Its deadline as it waited to go again is the plugin's end too: the refusal is the service's last word.
		{"the client's deadline as it waited to go again",
			[](FWatched& Calls)
			{
				const TSharedRef<FCall> Clear = Calls.SignedInClear();
				Clear->Timeout = FTimespan::FromSeconds(1.0);
				Clear->Start();
				Calls.Refuse(*Clear);
				FWatched::Step(1.5);
				ASSERT_TRUE(Clear->IsFinished());
			},
			"host session not cleared: [rpc:unauthenticated] missing or expired access token"},
		// Cancelled once it had gone again: the service may have done it.
		{"cancelled on its way again",
			[](FWatched& Calls)
			{
				const TSharedRef<FCall> Clear = Calls.SignedInClear();
				Clear->Start();
				Calls.Refuse(*Clear);
				Calls.Answer(EConnectRetryAnswer::Retry);
				Clear->Cancel();
			},
			"host session unconfirmed (sent, no answer within 0 ms)"},
		// Ended by the plugin's own reading once the new sign-in found the service away: no answer of the service's.
		{"given up as the new sign-in found the service away",
			[](FWatched& Calls)
			{
				const TSharedRef<FCall> Clear = Calls.SignedInClear(true);
				Clear->Start();
				Calls.Refuse(*Clear);
				Calls.Answer(EConnectRetryAnswer::GiveUp);
			},
			"host session unconfirmed (sent, no answer: [rpc:unavailable] Zizeva is unreachable. The session refreshes when it is back.)", true},
		// A clear the service was too busy for at every send, ended by the exit's cancel or by its own deadline: not done.
		{"too busy, cancelled as it waited to go again",
			[](FWatched& Calls)
			{
				const TSharedRef<FCall> Clear = Calls.RiddenOutClear();
				Clear->Start();
				Calls.Busy(*Clear);
				Calls.Wait();
				Calls.Busy(*Clear);
				Clear->Cancel();
			},
			"host session not cleared (the service was too busy for it: [rpc:resource_exhausted] shedding)", true},
		{"too busy to its deadline",
			[](FWatched& Calls)
			{
				const TSharedRef<FCall> Clear = Calls.RiddenOutClear();
				Clear->Start();
				Calls.BusyToTheDeadline(*Clear);
			},
			"host session not cleared (the service was too busy for it: [rpc:resource_exhausted] shedding)", true},
		// A send without the service's word may have been carried out, whatever the service said of a later one.
		{"no answer, then too busy, cancelled as it waited",
			[](FWatched& Calls)
			{
				const TSharedRef<FCall> Clear = Calls.RiddenOutClear();
				Clear->Start();
				Calls.NoAnswer(*Clear);
				Calls.Wait();
				Calls.Busy(*Clear);
				Clear->Cancel();
			},
			"host session unconfirmed (sent, no answer: [rpc:unavailable] HTTP request failed (no response))", true},
		{"a gateway's 503, then too busy to its deadline",
			[](FWatched& Calls)
			{
				const TSharedRef<FCall> Clear = Calls.RiddenOutClear();
				Clear->Start();
				Calls.Gateway503(*Clear);
				Calls.Wait();
				Calls.BusyToTheDeadline(*Clear);
			},
			"host session unconfirmed (sent; its answer, [rpc:unavailable] HTTP 503, does not say whether it was done)", true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FWatched Calls;
		Case.Run(Calls);
		EXPECT_EQ(Calls.Watcher->InFlight(Procedure), 0);
		EXPECT_TRUE(Calls.Watcher->Answered(Procedure));
		const FHostCallWatcher::FAttempt* Last = Calls.Watcher->LastAttempt(Procedure);
		ASSERT_NE(Last, nullptr);
		EXPECT_FALSE(Last->bSentAgain);
		EXPECT_EQ(FHostJob::IsUnavailable(*Last), Case.bAway);
		bool bClean = false;
		const FHostSignOffPart Part = FHostJob::ClearPart(TEXT("host session"), *Last);
		// The figure of an unanswered clear is how long it waited, which this test does not set.
		FHostSignOffPart Shown = Part;
		Shown.SentSeconds = Shown.EndedSeconds = 0.0;
		EXPECT_EQ(Str(FHostSignOffNote::Describe({Shown}, false, 0.0, bClean)), Case.Part);
	}
}

TEST(HostCallWatcher, EachCallOfAProcedureKeepsItsOwnAnswer)
{
	// Two calls of one procedure on their way at once (a heartbeat's announce beside one sent when what it says changed):
	// the first is refused for its token and cancelled while it waits to go again; the second is sent and answered
	// meanwhile. The first's answer is its refusal.
	FWatched Calls;
	const TSharedRef<FCall> First = Calls.SignedInClear();
	First->Start();
	Calls.Refuse(*First);
	const TSharedRef<FCall> Second = Calls.SignedInClear();
	Second->Start();
	Calls.Ok(*Second);
	EXPECT_EQ(Calls.Watcher->InFlight(Procedure), 1);
	First->Cancel();
	EXPECT_EQ(Calls.Watcher->InFlight(Procedure), 0);
	EXPECT_EQ(Str(Calls.Watcher->LastError(Procedure)), "[rpc:unauthenticated] missing or expired access token");
}
