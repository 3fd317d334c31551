// The host's call watcher counts calls, not attempts: an attempt that the call sends again itself (after a new sign-in,
// or one the transport retries) is not the call's answer, so that a wait reading the watcher sees the call still on its
// way, and the answer that ended it once it ended; a call cancelled while it waited to go again has the service's last
// word as its answer, and one the plugin ended otherwise meanwhile has the plugin's.
#include "Connect/ZizevaConnectCall.h"
#include "HostJob.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	const TCHAR* const Procedure = TEXT("/zizeva.hosts.v1.HostCommandService/ClearHostSession");

	/** One attempt of a call the watcher sees: what it sends, then how it ends. */
	struct FStep
	{
		int32 Attempt = 1;
		/** How the attempt ends: ok, or the error's code, domain and whether an answer with headers came. */
		bool bOk = false;
		EZizevaProtoErrorDomain Domain = EZizevaProtoErrorDomain::Rpc;
		EZizevaConnectCode Code = EZizevaConnectCode::Ok;
		const TCHAR* Message = TEXT("");
		bool bAnswered = true;
		bool bWillRetry = false;
		/** The call ends without a new attempt on the wire (cancelled while it waited to go again). */
		bool bNotSent = false;
	};

	class FWatched
	{
	public:
		FWatched()
		{
			Spec.Procedure = Procedure;
		}

		void Send(int32 Attempt)
		{
			FConnectRequestContext Context;
			Context.Spec = &Spec;
			Context.Attempt = Attempt;
			// A first attempt begins a new call; a later one is the current call's.
			if (Attempt <= 1)
			{
				Current = MakeShared<FConnectCallAttributes>();
			}
			Context.Attributes = Current;
			Watcher.OnRequest(Context, [](TOptional<FZizevaProtoError>) {});
		}

		void End(const FStep& Step)
		{
			FZizevaProtoError Error;
			Error.Domain = Step.Domain;
			Error.RawCode = Step.bOk ? 0 : static_cast<int32>(Step.Code);
			Error.Message = Step.Message;
			FZizevaConnectMetadata Headers;
			if (Step.bAnswered)
			{
				Headers.Add(TEXT("content-type"), Step.bOk ? TEXT("application/proto") : TEXT("application/json"));
			}
			FZizevaConnectMetadata Trailers;
			FConnectResponseContext Context;
			Context.Spec = &Spec;
			Context.bOk = Step.bOk;
			Context.Error = &Error;
			Context.Headers = &Headers;
			Context.Trailers = &Trailers;
			Context.Attempt = Step.Attempt;
			Context.bWillRetry = Step.bWillRetry;
			Context.Attributes = Current;
			Watcher.OnResponse(Context);
		}

		void Run(const FStep& Step)
		{
			if (!Step.bNotSent)
			{
				Send(Step.Attempt);
			}
			End(Step);
		}

		FConnectCallSpec Spec;
		FHostCallWatcher Watcher;
		/** What every context of the current call shares. */
		TSharedRef<FConnectCallAttributes> Current = MakeShared<FConnectCallAttributes>();
	};

	/** An attempt that ends with Code (ok with Ok), said as the transport words it. */
	FStep Ending(int32 Attempt, EZizevaConnectCode Code, const TCHAR* Message = TEXT(""), bool bAnswered = true, EZizevaProtoErrorDomain Domain = EZizevaProtoErrorDomain::Rpc)
	{
		FStep Step;
		Step.Attempt = Attempt;
		Step.bOk = Code == EZizevaConnectCode::Ok;
		Step.Code = Code;
		Step.Message = Message;
		Step.bAnswered = bAnswered;
		Step.Domain = Domain;
		return Step;
	}

	FStep Refused(int32 Attempt, bool bWillRetry)
	{
		FStep Step = Ending(Attempt, EZizevaConnectCode::Unauthenticated, TEXT("missing or expired access token"));
		Step.bWillRetry = bWillRetry;
		return Step;
	}

	FStep Away(int32 Attempt)
	{
		return Ending(Attempt, EZizevaConnectCode::Unavailable, TEXT("HTTP request failed (no response)"), false);
	}

	FStep Ok(int32 Attempt)
	{
		return Ending(Attempt, EZizevaConnectCode::Ok);
	}

	/** Cancelled by the exit; bNotSent: while the call waited to go again, else once its attempt was on its way. */
	FStep Cancelled(int32 Attempt, bool bNotSent)
	{
		FStep Step = Ending(Attempt, EZizevaConnectCode::Canceled, TEXT("canceled by caller"), false, EZizevaProtoErrorDomain::Local);
		Step.bNotSent = bNotSent;
		return Step;
	}

	/** Ended by the plugin while it waited to go again, without a new attempt on the wire: with the refused attempt's
	 *  answer as the plugin's interceptors left it (the session's "away" once its new sign-in found the service away),
	 *  or by the client's deadline. */
	FStep EndedWaiting(EZizevaConnectCode Code, const TCHAR* Message, bool bAnswered, EZizevaProtoErrorDomain Domain)
	{
		FStep Step = Ending(1, Code, Message, bAnswered, Domain);
		Step.bNotSent = true;
		return Step;
	}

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
	Calls.Run(Away(1));
	ASSERT_TRUE(Calls.Watcher.Answered(Procedure));
	Calls.Run(Refused(1, true));
	// The refused attempt is not the second call's answer: it is still on its way, and the first call's answer stands.
	EXPECT_EQ(Calls.Watcher.InFlight(Procedure), 1);
	ASSERT_NE(Calls.Watcher.LastAttempt(Procedure), nullptr);
	EXPECT_TRUE(FHostJob::IsUnavailable(*Calls.Watcher.LastAttempt(Procedure)));
	EXPECT_EQ(Str(Calls.Watcher.LastError(Procedure)), "[rpc:unavailable] HTTP request failed (no response)");
	Calls.Run(Ok(2));
	EXPECT_EQ(Calls.Watcher.InFlight(Procedure), 0);
	EXPECT_TRUE(Calls.Watcher.LastAttempt(Procedure)->bOk);
	EXPECT_TRUE(Calls.Watcher.LastError(Procedure).IsEmpty());
	EXPECT_EQ(Calls.Watcher.Succeeded({Procedure}), 1);
	FString Failed;
	EXPECT_NE(Calls.Watcher.LastFailureSince({Procedure}, 0.0, Failed), nullptr) << "the first call's failure stays the last failure";
	EXPECT_FALSE(FHostJob::IsServiceRefusal(*Calls.Watcher.LastFailureSince({Procedure}, 0.0, Failed)));
}

TEST(HostCallWatcher, ACallEndsWithTheAnswerThatEndedIt)
{
	struct FCase
	{
		const char* Name;
		TArray<FStep> Steps;
		/** The sign-off's word on the clear the call was. */
		const char* Part;
		/** The answer is the service away: the host's waits ride it out. */
		bool bAway = false;
	};
	const FCase Cases[] = {
		{"sent again and answered", {Refused(1, true), Ok(2)}, "host session cleared"},
		// The call gave up after the new sign-in failed: the service's own refusal.
		{"refused again after the new sign-in", {Refused(1, true), Refused(2, false)}, "host session not cleared: [rpc:unauthenticated] missing or expired access token"},
		// Cancelled by the exit while it waited to go again: the service had refused it, and it was not sent again.
		{"cancelled before it went again", {Refused(1, true), Cancelled(1, true)},
			"host session not cleared: [rpc:unauthenticated] missing or expired access token"},
		// Cancelled once it had gone again: the service may have done it.
		{"cancelled on its way again", {Refused(1, true), Cancelled(2, false)},
			"host session unconfirmed (sent, no answer within 0 ms)"},
		// Ended by the plugin before it went again: its answer is the plugin's, not the refusal the call held.
		{"given up as the new sign-in found the service away",
			{Refused(1, true), EndedWaiting(EZizevaConnectCode::Unavailable, TEXT("Zizeva is unreachable. The session refreshes when it is back."), false, EZizevaProtoErrorDomain::Rpc)},
			"host session unconfirmed (sent, no answer: [rpc:unavailable] Zizeva is unreachable. The session refreshes when it is back.)", true},
		{"the client's deadline as it waited to go again",
			{Refused(1, true), EndedWaiting(EZizevaConnectCode::DeadlineExceeded, TEXT("client deadline exceeded"), false, EZizevaProtoErrorDomain::Local)},
			"host session unconfirmed (sent, no answer: [local:deadline_exceeded] client deadline exceeded)", true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FWatched Calls;
		for (const FStep& Step : Case.Steps)
		{
			Calls.Run(Step);
		}
		EXPECT_EQ(Calls.Watcher.InFlight(Procedure), 0);
		EXPECT_TRUE(Calls.Watcher.Answered(Procedure));
		const FHostCallWatcher::FAttempt* Last = Calls.Watcher.LastAttempt(Procedure);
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
	Calls.Send(1);
	const TSharedRef<FConnectCallAttributes> First = Calls.Current;
	Calls.End(Refused(1, true));
	Calls.Send(1);
	Calls.End(Ok(1));
	EXPECT_EQ(Calls.Watcher.InFlight(Procedure), 1);
	Calls.Current = First;
	Calls.End(Cancelled(1, true));
	EXPECT_EQ(Calls.Watcher.InFlight(Procedure), 0);
	EXPECT_EQ(Str(Calls.Watcher.LastError(Procedure)), "[rpc:unauthenticated] missing or expired access token");
}
