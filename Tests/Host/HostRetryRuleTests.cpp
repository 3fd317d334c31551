// The run's one word on whether the service is away: no answer at all, no answer within the client's own deadline, the
// protocol's unavailable, and a front's 502, 503 and 504. Every wait of a run goes on under the retry rule on it; any
// other answer is the call's own, the service's own deadline error and a front's other failures among them.
#include "HostJob.h"

#include <gtest/gtest.h>

TEST(HostRetryRule, OnlyAnAnswerThatSaysTheServiceIsAwayIsSentAgain)
{
	struct FAnswer
	{
		const char* What;
		bool bOk;
		EZizevaProtoErrorDomain Domain;
		EZizevaConnectCode Code;
		const TCHAR* Message;
		/** Headers came back. */
		bool bAnswered;
		/** The status the code was read from, for an answer that gave none of the protocol's. */
		int32 HttpStatus;
		bool bAway;
	};
	// Each outcome as the Connect transport words it. The service's own errors carry their code over HTTP 504 too, in
	// their body.
	const FAnswer Answers[] = {
		{"no answer", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unavailable, TEXT("HTTP request failed (no response)"), false, 0, true},
		{"the client's own deadline", false, EZizevaProtoErrorDomain::Local, EZizevaConnectCode::DeadlineExceeded, TEXT("client deadline exceeded"), false, 0, true},
		{"a front's 502", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unavailable, TEXT("HTTP 502"), true, 502, true},
		{"a front's 503 with JSON of its own", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unavailable, TEXT(""), true, 503, true},
		{"a front's 504", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::DeadlineExceeded, TEXT("HTTP 504"), true, 504, true},
		{"a front's 504 with JSON of its own", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::DeadlineExceeded, TEXT("Endpoint request timed out"), true, 504, true},
		{"the protocol's unavailable", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unavailable, TEXT("draining"), true, 0, true},
		// The service's own answers, and a front's that are no sign of it being away.
		{"the service's deadline_exceeded", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::DeadlineExceeded, TEXT("took too long"), true, 0, false},
		{"a front's 408", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::DeadlineExceeded, TEXT("HTTP 408"), true, 408, false},
		{"a front's 500", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Internal, TEXT("HTTP 500"), true, 500, false},
		{"too many requests", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::ResourceExhausted, TEXT("HTTP 429"), true, 429, false},
		{"the service's refusal", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::PermissionDenied, TEXT("not yours"), true, 0, false},
		{"cancelled by the caller", false, EZizevaProtoErrorDomain::Local, EZizevaConnectCode::Canceled, TEXT("canceled by caller"), false, 0, false},
		{"an answer", true, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Ok, TEXT(""), true, 0, false},
	};
	for (const FAnswer& Answer : Answers)
	{
		FHostCallWatcher::FAttempt Attempt;
		Attempt.bOk = Answer.bOk;
		Attempt.bAnswered = Answer.bAnswered;
		Attempt.Error.Domain = Answer.Domain;
		Attempt.Error.RawCode = Answer.bOk ? 0 : static_cast<int32>(Answer.Code);
		Attempt.Error.Message = Answer.Message;
		Attempt.Error.HttpStatus = Answer.HttpStatus;
		EXPECT_EQ(FHostJob::IsUnavailable(Attempt), Answer.bAway) << Answer.What;
	}
}
