// The run's one word on whether an answer is ridden out, read by the table of answers: the service away (no answer at
// all, no answer within the client's own deadline, a front's 502, 503 and 504), which is the line down, too busy (its own
// unavailable and resource exhausted, a front's 429), or a front's other pages in its place (any other status, a success
// not in the call's content type), which say nothing of the service. Every wait of a run goes on under the retry rule on
// them; any other answer is the call's own, the service's own deadline, unknown and internal errors among them. The sync
// step takes the sync service's own word on an attempt's end instead.
#include "HostJob.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	/** How an attempt ended, as the Connect transport words it. */
	struct FOutcome
	{
		bool bOk;
		EZizevaProtoErrorDomain Domain;
		EZizevaConnectCode Code;
		const TCHAR* Message;
		/** Headers came back. */
		bool bAnswered;
		/** The status the code was read from, for an answer that gave none of the protocol's. */
		int32 HttpStatus;

		FHostCallWatcher::FAttempt ToAttempt() const
		{
			FHostCallWatcher::FAttempt Attempt;
			Attempt.bOk = bOk;
			Attempt.bAnswered = bAnswered;
			Attempt.Error.Domain = Domain;
			Attempt.Error.RawCode = bOk ? 0 : static_cast<int32>(Code);
			Attempt.Error.Message = Message;
			Attempt.Error.HttpStatus = HttpStatus;
			return Attempt;
		}
	};
}

TEST(HostRetryRule, OnlyTheServiceBusyAndNoWordOfItsFromTheLineOrAFrontAreSentAgain)
{
	struct FAnswer
	{
		const char* What;
		FOutcome Outcome;
		/** Sent again. */
		bool bAgain;
		/** The line down. */
		bool bAway = false;
	};
	// Each outcome as the Connect transport words it: a front's status gives the protocol's code of it (unavailable for a
	// 429, 502, 503 and 504). The service's own errors carry their code over HTTP 504 too, in their body.
	const FAnswer Answers[] = {
		{"no answer", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unavailable, TEXT("HTTP request failed (no response)"), false, 0}, true, true},
		{"the client's own deadline", {false, EZizevaProtoErrorDomain::Local, EZizevaConnectCode::DeadlineExceeded, TEXT("client deadline exceeded"), false, 0}, true, true},
		{"a front's 502", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unavailable, TEXT("HTTP 502"), true, 502}, true, true},
		{"a front's 503 with JSON of its own", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unavailable, TEXT(""), true, 503}, true, true},
		{"a front's 504", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unavailable, TEXT("HTTP 504"), true, 504}, true, true},
		{"a front's 504 with JSON of its own", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unavailable, TEXT("Endpoint request timed out"), true, 504}, true, true},
		// The service busy: it answered, so the line is up.
		{"the protocol's unavailable", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unavailable, TEXT("draining"), true, 0}, true},
		{"the protocol's resource_exhausted", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::ResourceExhausted, TEXT("shedding"), true, 0}, true},
		{"too many requests", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unavailable, TEXT("HTTP 429"), true, 429}, true},
		// A front's other pages in the service's place: no word of the service's, and no sign of the line down either.
		{"a front's 408", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unknown, TEXT("HTTP 408"), true, 408}, true},
		{"a front's 500", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unknown, TEXT("HTTP 500"), true, 500}, true},
		{"a front's 400", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Internal, TEXT("HTTP 400"), true, 400}, true},
		{"a front's 401", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unauthenticated, TEXT("HTTP 401"), true, 401}, true},
		{"a front's 403", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::PermissionDenied, TEXT("HTTP 403"), true, 403}, true},
		{"a front's JSON 403 with a code of its own", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::PermissionDenied, TEXT("blocked by policy"), true, 403}, true},
		{"a front's 404", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unimplemented, TEXT("HTTP 404"), true, 404}, true},
		{"a front's page with a success status", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unknown, TEXT("HTTP 200 in text/html, not in the call's application/proto"), true, 200}, true},
		{"a redirect the HTTP module could not follow", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unknown, TEXT("HTTP 307: a redirect"), false, 307}, true},
		// The service's own answers.
		{"the service's deadline_exceeded", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::DeadlineExceeded, TEXT("took too long"), true, 0}, false},
		{"the service's unknown", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unknown, TEXT("boom"), true, 0}, false},
		{"the service's internal", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Internal, TEXT("boom"), true, 0}, false},
		{"the service's refusal", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::PermissionDenied, TEXT("not yours"), true, 0}, false},
		{"cancelled by the caller", {false, EZizevaProtoErrorDomain::Local, EZizevaConnectCode::Canceled, TEXT("canceled by caller"), false, 0}, false},
		{"an answer", {true, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Ok, TEXT(""), true, 0}, false},
	};
	for (const FAnswer& Answer : Answers)
	{
		EXPECT_EQ(FHostJob::IsUnavailable(Answer.Outcome.ToAttempt()), Answer.bAgain) << Answer.What;
		EXPECT_EQ(FHostJob::IsAway(Answer.Outcome.ToAttempt()), Answer.bAway) << Answer.What;
	}
}

// What the host's realtime connection gets for an answer to RealtimeToken: a token is handed on; an answer that found
// the service away or busy, or a front's page in its place, hands on nothing and is asked again; any other answer without
// a token hands on nothing either (the realtime service would refuse an empty token for good) and is the call's own, in
// the words that end the step waiting on the connection.
TEST(HostRetryRule, ARealtimeTokenIsHandedOnAndAnAnswerOfTheCallsOwnWithoutOneEndsTheWait)
{
	struct FAnswer
	{
		const char* What;
		FOutcome Outcome;
		const TCHAR* Token;
		/** The words that end the wait; empty: a token is handed on (with one) or asked again (without). */
		const char* Refusal;
	};
	const FAnswer Answers[] = {
		{"a token", {true, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Ok, TEXT(""), true, 0}, TEXT("eyJ.token"), ""},
		{"a success without a token", {true, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Ok, TEXT(""), true, 0}, TEXT(""), "RealtimeToken answered no token"},
		{"no answer", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unavailable, TEXT("HTTP request failed (no response)"), false, 0}, TEXT(""), ""},
		{"the client's own deadline", {false, EZizevaProtoErrorDomain::Local, EZizevaConnectCode::DeadlineExceeded, TEXT("client deadline exceeded"), false, 0}, TEXT(""), ""},
		{"a front's 504", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unavailable, TEXT("HTTP 504"), true, 504}, TEXT(""), ""},
		{"the service's internal", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Internal, TEXT("boom"), true, 0}, TEXT(""), "RealtimeToken failed: [rpc:internal] boom"},
		{"a front's 500", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unknown, TEXT("HTTP 500"), true, 500}, TEXT(""), ""},
		{"a front's 403", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::PermissionDenied, TEXT("HTTP 403"), true, 403}, TEXT(""), ""},
		{"a front's 429", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unavailable, TEXT("HTTP 429"), true, 429}, TEXT(""), ""},
		{"the service's resource_exhausted", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::ResourceExhausted, TEXT("shedding"), true, 0}, TEXT(""), ""},
		{"the service's deadline_exceeded", {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::DeadlineExceeded, TEXT("took too long"), true, 0}, TEXT(""),
			"RealtimeToken failed: [rpc:deadline_exceeded] took too long"},
	};
	for (const FAnswer& Answer : Answers)
	{
		EXPECT_EQ(std::string(TCHAR_TO_UTF8(*FHostJob::RealtimeTokenRefusal(Answer.Outcome.ToAttempt(), Answer.Token))), Answer.Refusal) << Answer.What;
	}
}

// The sync step goes by the sync service's own word on an attempt's end, and reads the sync's calls only to name the
// answer: an attempt after which the sync service goes again is ridden out, whatever ended it (the service away, a resend
// refused as a version conflict, which the sync service mends itself, an error answered as the line came back), while
// the ends that answers of the service's own made one after another have not lasted the step's limit; an end after which
// the sync stops, or the refusals that last the limit, stop the step in the sync service's words and, when the last call
// to fail had an answer of its own, in that answer's.
TEST(HostRetryRule, TheSyncStepGoesByTheSyncServicesWordOnTheEndAndNamesTheLastAnswerOfACallsOwn)
{
	const FOutcome Conflict = {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Aborted, TEXT("base version 2 is not 3"), true, 0};
	const FOutcome NoAnswer = {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unavailable, TEXT("HTTP request failed (no response)"), false, 0};
	const FOutcome Denied = {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::PermissionDenied, TEXT("boom"), true, 0};
	const FOutcome Internal = {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Internal, TEXT("boom"), true, 0};
	const FOutcome Missing = {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::NotFound, TEXT("project p1 not found"), true, 0};
	const FOutcome FrontsPage = {false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::PermissionDenied, TEXT("HTTP 403"), true, 403};
	constexpr double Limit = 24.0;
	struct FEnd
	{
		const char* What;
		bool bAway;
		bool bGoesAgain;
		/** How long the ends ridden out before it were made by answers of the service's own, one after another. */
		double RefusedSeconds;
		const TCHAR* SyncWords;
		/** The last of the sync's calls to fail since the attempt began; none without Procedure. */
		const TCHAR* Procedure;
		FOutcome LastFailure;
		/** The words that stop the step; null: it rides the attempt out. */
		const char* Refusal;
	};
	const FEnd Ends[] = {
		{"uploads the break took, after a conflict the sync mended", true, true, 0.0, TEXT("6 pictures did not upload: HTTP request failed (no response)"),
			HostJobCalls::SyncMarkers, Conflict, nullptr},
		{"the service away to the end", true, true, 0.0, TEXT("1 picture did not upload: HTTP request failed (no response)"), HostJobCalls::CreateUploads, NoAnswer,
			nullptr},
		{"the service away, long after refusals", true, true, 2.0 * Limit, TEXT("1 picture did not upload: Upload PUT failed (504)"), nullptr, {}, nullptr},
		{"a conflict again after the sync mended one", false, true, 0.0, TEXT("The project changed while syncing."), HostJobCalls::SyncMarkers, Conflict, nullptr},
		{"an internal answered as the line came back", false, true, 0.0, TEXT("boom"), HostJobCalls::SyncMarkers, Internal, nullptr},
		{"internal answers for a while", false, true, Limit - 1.0, TEXT("boom"), HostJobCalls::SyncMarkers, Internal, nullptr},
		{"internal answers for the step's limit", false, true, Limit, TEXT("boom"), HostJobCalls::SyncMarkers, Internal,
			"boom; SyncMarkers failed: [rpc:internal] boom"},
		{"the reconcile's read refused", false, true, 0.0, TEXT("boom"), HostJobCalls::GetLinkState, Internal, nullptr},
		// A front's page is ridden out as the service's other answers are, and named once the step's limit is over: nothing
		// else says what it was.
		{"a front's page to the sends for a while", false, true, Limit - 1.0, TEXT("HTTP 403"), HostJobCalls::SyncMarkers, FrontsPage, nullptr},
		{"a front's page to the sends for the step's limit", false, true, Limit, TEXT("HTTP 403"), HostJobCalls::SyncMarkers, FrontsPage,
			"HTTP 403; SyncMarkers failed: [rpc:permission_denied] HTTP 403"},
		{"a capture that failed, no call", false, true, 0.0, TEXT("The frame capture gave no answer."), nullptr, {}, nullptr},
		{"a refusal that halted the sync, late", false, false, 0.0, TEXT("boom"), HostJobCalls::SyncMarkers, Denied, "boom; SyncMarkers failed: [rpc:permission_denied] boom"},
		{"a project a restart emptied the service of", false, false, 0.0, TEXT("project p1 not found"), HostJobCalls::SyncMarkers, Missing,
			"project p1 not found; SyncMarkers failed: [rpc:not_found] project p1 not found"},
		{"uploads refused for good among those the break took", false, false, 0.0, TEXT("2 pictures did not upload: HTTP request failed (no response)"),
			HostJobCalls::CreateUploads, NoAnswer, "2 pictures did not upload: HTTP request failed (no response)"},
		{"the service away, and the sync stopped", true, false, 0.0, TEXT("You stopped the sync."), HostJobCalls::CreateUploads, NoAnswer, "You stopped the sync."},
	};
	for (const FEnd& End : Ends)
	{
		const FHostCallWatcher::FAttempt Failure = End.LastFailure.ToAttempt();
		const TOptional<FString> Refusal = FHostJob::SyncEndRefusal(End.bAway, End.bGoesAgain, End.RefusedSeconds, Limit, End.SyncWords,
			End.Procedure ? &Failure : nullptr, End.Procedure ? End.Procedure : TEXT(""));
		ASSERT_EQ(Refusal.IsSet(), End.Refusal != nullptr) << End.What;
		if (End.Refusal)
		{
			EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Refusal.GetValue())), End.Refusal) << End.What;
		}
	}
}
