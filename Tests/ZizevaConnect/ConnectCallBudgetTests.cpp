// The pace of what the calls of one transport send its service: while an answer says the service is too busy, away or
// refusing the sign-in, every send takes a token of one bucket, whoever sends it; first sends go ahead of the sends that
// try again; a front's 401 sends no call to its retry hook. Calls run over the fake HTTP layer on the virtual clock.
#include "ConnectCallTestSupport.h"
#include "ConnectTestSupport.h"
#include "Connect/ZizevaConnectPendingRequests.h"
#include "ZizevaTestPump.h"
#include "zizeva/common/v1/ZizevaCommonV1Pagination.h"

using namespace ConnectCallTest;
using ZizevaTest::StepVirtual;

namespace
{
	using FReq = FZizevaCommonV1PageRequest;
	using FResp = FZizevaCommonV1PageInfo;
	using FCall = TFakeHttpCall<FReq, FResp>;

	constexpr int32 Burst = static_cast<int32>(FConnectServiceBudget::BurstSends);
	constexpr int32 PerSecond = static_cast<int32>(FConnectServiceBudget::SendsPerSecond);

	FZizevaConnectMetadata AnsweredHeaders()
	{
		FZizevaConnectMetadata Headers;
		Headers.Add(TEXT("content-type"), TEXT("application/proto"));
		return Headers;
	}

	class ConnectCallBudget : public ::testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			ConnectTest::RegisterSchemaOnce();
		}

		/** Every call the test made ends with it, so that none reports to the test once it is gone. */
		virtual void TearDown() override
		{
			for (const TSharedRef<FCall>& Call : Made)
			{
				Call->Cancel();
			}
		}

		/** A call of its own page (its own request), side-effect free or not. */
		TSharedRef<FCall> MakeCall(int32 Page, bool bNoSideEffects = false)
		{
			FReq Request;
			Request.Page = Page;
			TSharedRef<FCall> Call = MakeShared<FCall>(Transport, TEXT("/zizeva.projects.v1.ProjectsService/ListProjects"), MoveTemp(Request), MakeShared<TMap<FString, FString>>(),
				bNoSideEffects, MakeShared<FConnectInterceptorList>());
			Call->OnComplete.AddLambda([this](TProtoResult<FResp> Result) { Results.Add(MoveTemp(Result)); });
			Made.Add(Call);
			return Call;
		}

		/** Starts Count calls at once and says how many of them sent their first attempt. */
		int32 StartAtOnce(int32 Count, TArray<TSharedRef<FCall>>& Calls)
		{
			for (int32 Index = 0; Index < Count; ++Index)
			{
				const TSharedRef<FCall> Call = MakeCall(1000 + Calls.Num());
				Call->Start();
				Calls.Add(Call);
			}
			return Sent(Calls);
		}

		static int32 Sent(const TArray<TSharedRef<FCall>>& Calls)
		{
			int32 Count = 0;
			for (const TSharedRef<FCall>& Call : Calls)
			{
				Count += Call->Sent.Num();
			}
			return Count;
		}

		ZizevaTest::FScopedVirtualClock Clock;
		TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(TEXT("http://127.0.0.1:9"));
		TArray<TProtoResult<FResp>> Results;
		TArray<TSharedRef<FCall>> Made;
	};
}

// What an answer says of the service decides whether the sends after it keep to the budget: its word that it is too busy
// (its own, or a front's 429), no answer at all, a front's page, the client's deadline and its refusal of the sign-in put
// every send of the transport on the bucket (a burst, then so many a second, whoever sends); its result, its other
// refusals and its own error that leaves the outcome open do not, and then nothing waits. The trouble is over once no such
// answer came for its time.
TEST_F(ConnectCallBudget, AnAnswerThatSaysTheServiceIsInTroublePutsEverySendOnTheBudget)
{
	struct FRow
	{
		const char* Name;
		int32 RawCode;
		int32 HttpStatus;
		bool bAnswered;
		EZizevaProtoErrorDomain Domain;
		bool bTrouble;
	};
	const FRow Rows[] = {
		{"the service's resource exhausted", 8, 0, true, EZizevaProtoErrorDomain::Rpc, true},
		{"the service's unavailable", 14, 0, true, EZizevaProtoErrorDomain::Rpc, true},
		{"a front's 429", 14, 429, true, EZizevaProtoErrorDomain::Rpc, true},
		{"a front's 503", 14, 503, true, EZizevaProtoErrorDomain::Rpc, true},
		{"a front's 401", 16, 401, true, EZizevaProtoErrorDomain::Rpc, true},
		{"no answer at all", 14, 0, false, EZizevaProtoErrorDomain::Rpc, true},
		{"the client's deadline", 4, 0, false, EZizevaProtoErrorDomain::Local, true},
		{"the service refuses the sign-in", 16, 0, true, EZizevaProtoErrorDomain::Rpc, true},
		{"the service's internal error", 13, 0, true, EZizevaProtoErrorDomain::Rpc, false},
		{"the service's not found", 5, 0, true, EZizevaProtoErrorDomain::Rpc, false},
		{"a cancel of the plugin's", 1, 0, false, EZizevaProtoErrorDomain::Local, false},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		Transport = FConnectTransport::Create(TEXT("http://127.0.0.1:9"));
		const TSharedRef<FCall> First = MakeCall(1);
		First->Start();
		FZizevaProtoError Error = MakeError(Row.Domain, Row.RawCode, TEXT("answer"));
		Error.HttpStatus = Row.HttpStatus;
		First->Answer(false, FResp(), Error, Row.bAnswered ? AnsweredHeaders() : FZizevaConnectMetadata());

		TArray<TSharedRef<FCall>> Calls;
		const int32 AtOnce = StartAtOnce(3 * Burst, Calls);
		if (!Row.bTrouble)
		{
			EXPECT_EQ(AtOnce, 3 * Burst) << "nothing waits";
			EXPECT_FALSE(Transport->GetBudget().IsInTrouble(FPlatformTime::Seconds()));
			continue;
		}
		EXPECT_EQ(AtOnce, Burst) << "a burst of the bucket";
		EXPECT_EQ(Transport->GetBudget().NumWaiting(), 2 * Burst);
		StepVirtual(1.0);
		EXPECT_NEAR(Sent(Calls), Burst + PerSecond, 1) << "then so many a second";
		StepVirtual(2.0);
		EXPECT_NEAR(Sent(Calls), Burst + 3 * PerSecond, 1);

		// Once every waiting send has gone and no answer has said so for the trouble's time, nothing waits.
		StepVirtual(FConnectServiceBudget::TroubleSeconds);
		EXPECT_EQ(Sent(Calls), 3 * Burst);
		TArray<TSharedRef<FCall>> Later;
		EXPECT_EQ(StartAtOnce(3 * Burst, Later), 3 * Burst) << "the trouble is over";
	}
}

// One bucket for every sender: the retries of calls (on their own schedule), their sends as the line comes back, and new
// calls all draw on it while the service is in trouble, so that however many calls ride it out, the transport sends no
// more than the bucket allows; and a call's first send goes ahead of the sends that try again.
TEST_F(ConnectCallBudget, RetriesAndFirstSendsShareOneBucketFirstSendsFirst)
{
	constexpr int32 Riding = 4 * Burst;
	TArray<TSharedRef<FCall>> Retrying;
	for (int32 Index = 0; Index < Riding; ++Index)
	{
		const TSharedRef<FCall> Call = MakeCall(Index, true);
		Call->RideOutBusy(1000);
		Call->RetryPolicy.Jitter = 0.0;
		Retrying.Add(Call);
	}
	// Sent before any answer came: each of them goes.
	for (const TSharedRef<FCall>& Call : Retrying)
	{
		Call->Start();
	}
	EXPECT_EQ(Sent(Retrying), Riding);
	for (const TSharedRef<FCall>& Call : Retrying)
	{
		Call->AnswerError(8, TEXT("shedding"));
	}
	// Their retries, due 1 s later all together, go a burst, then so many a second.
	StepVirtual(1.05);
	const int32 AfterFirstWait = Sent(Retrying) - Riding;
	EXPECT_NEAR(AfterFirstWait, Burst, 1);
	// A call a user asks for meanwhile waits only for the next token, ahead of the retries that wait.
	const TSharedRef<FCall> Asked = MakeCall(5000);
	Asked->Start();
	EXPECT_TRUE(Asked->Sent.IsEmpty()) << "the bucket is empty";
	EXPECT_TRUE(Asked->IsWaitingForBudget());
	StepVirtual(1.0 / PerSecond + 0.01);
	EXPECT_EQ(Asked->Sent.Num(), 1) << "the first send took the first token";
	EXPECT_NEAR(Sent(Retrying) - Riding, AfterFirstWait, 1) << "no retry went before it";
	// Over five seconds more, the transport's sends stay within the bucket, however many calls wait.
	StepVirtual(5.0);
	EXPECT_LE(Sent(Retrying) - Riding, Burst + 6 * PerSecond);
	EXPECT_GE(Sent(Retrying) - Riding, Burst + 5 * PerSecond - 2);
}

// A call that waits for its token is not on its way: its deadline and a cancel end it unsent, it takes no token then, and
// at the plugin's exit, which runs no frame to wait in, a call of the exit's that waits for its token goes at once.
TEST_F(ConnectCallBudget, AWaitingSendEndsUnsentAndGoesAtOnceAtTheExit)
{
	FConnectPendingRequests::CancelAll();
	const TSharedRef<FCall> First = MakeCall(1);
	First->Start();
	First->AnswerError(8, TEXT("shedding"));
	TArray<TSharedRef<FCall>> Burning;
	StartAtOnce(Burst, Burning);
	ASSERT_EQ(Sent(Burning), Burst);

	const TSharedRef<FCall> OutOfTime = MakeCall(2);
	OutOfTime->Timeout = FTimespan::FromSeconds(0.05);
	OutOfTime->Start();
	const TSharedRef<FCall> Cancelled = MakeCall(3);
	Cancelled->Start();
	ASSERT_TRUE(OutOfTime->IsWaitingForBudget());
	ASSERT_TRUE(Cancelled->IsWaitingForBudget());
	Cancelled->Cancel();
	StepVirtual(0.06, 0.01);
	EXPECT_TRUE(OutOfTime->IsFinished());
	EXPECT_TRUE(Cancelled->IsFinished());
	EXPECT_TRUE(OutOfTime->Sent.IsEmpty());
	EXPECT_TRUE(Cancelled->Sent.IsEmpty());
	EXPECT_FALSE(OutOfTime->IsWaitingForBudget());

	// The ended ones took no token: the next waiting call goes with the first token to come.
	const TSharedRef<FCall> Next = MakeCall(4);
	Next->Start();
	StepVirtual(1.0 / PerSecond);
	EXPECT_EQ(Next->Sent.Num(), 1);

	// At the exit.
	TSharedPtr<FCall> ExitCall;
	{
		const FConnectPendingRequests::FExitScope ExitScope;
		ExitCall = MakeCall(5);
		ExitCall->Start();
	}
	EXPECT_EQ(ExitCall->Sent.Num(), 1) << "the exit's own calls go at once";
	ExitCall->Answer(true, FResp(), FZizevaProtoError(), AnsweredHeaders());
	FConnectPendingRequests::CancelAll();

	const TSharedRef<FCall> Waiting = MakeCall(6);
	Waiting->bGoesWhenLineBack = true;
	for (int32 Index = 0; Index < Burst; ++Index)
	{
		MakeCall(100 + Index)->Start();
	}
	Waiting->Start();
	ASSERT_TRUE(Waiting->IsWaitingForBudget());
	{
		const FConnectPendingRequests::FExitScope ExitScope;
		FConnectPendingRequests::CancelOthers();
		EXPECT_FALSE(FConnectPendingRequests::WaitForExitCalls(0.02));
	}
	EXPECT_EQ(Waiting->Sent.Num(), 1) << "sent from the exit's wait";
	FConnectPendingRequests::CancelAll();
}

// A front's 401 page in the service's place says nothing of the call's token: the call's retry hook (the session's new
// sign-in) is not asked, and the call is retried as after a failure of the line, within its attempts; the service's own
// unauthenticated goes to the hook.
TEST_F(ConnectCallBudget, AFrontsUnauthenticatedPageGoesToNoRetryHook)
{
	for (const bool bFront : {true, false})
	{
		SCOPED_TRACE(bFront ? "a front's 401 page" : "the service's own unauthenticated");
		const TSharedRef<FCall> Call = MakeCall(1, true);
		Call->RetrySource = EConnectRetrySource::ClientDefault;
		Call->RetryPolicy.Jitter = 0.0;
		Call->RetryPolicy.RetryableCodes.Add(16);
		int32 Asked = 0;
		Call->RetryPolicy.RetryHook = [&Asked](EZizevaConnectCode, TFunction<void(EConnectRetryAnswer)> Done)
		{
			++Asked;
			Done(EConnectRetryAnswer::Retry);
		};
		Call->Start();
		FZizevaProtoError Error = MakeError(EZizevaProtoErrorDomain::Rpc, 16, TEXT("unauthenticated"));
		Error.HttpStatus = bFront ? 401 : 0;
		for (int32 Answer = 0; Answer < 5 && !Call->IsFinished(); ++Answer)
		{
			Call->Answer(false, FResp(), Error, AnsweredHeaders());
			StepVirtual(2.0);
		}
		if (bFront)
		{
			EXPECT_EQ(Asked, 0);
			EXPECT_EQ(Call->Sent.Num(), Call->RetryPolicy.MaxAttempts) << "the line's attempts";
			EXPECT_TRUE(Call->IsFinished());
		}
		else
		{
			EXPECT_EQ(Asked, 5);
		}
		Call->Cancel();
		Results.Reset();
	}
}
