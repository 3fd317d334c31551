// Retries: the backoff, who may retry which code, the retry hook and its answers, and how retries meet the
// deadline and cancel. Calls run over the fake HTTP layer on the virtual clock.
#include "ConnectCallTestSupport.h"
#include "ConnectTestSupport.h"
#include "ZizevaTestPump.h"
#include "zizeva/common/v1/ZizevaCommonV1Pagination.h"

#include <thread>

using namespace ConnectCallTest;
using ZizevaTest::StepVirtual;

namespace
{
	using FReq = FZizevaCommonV1PageRequest;
	using FResp = FZizevaCommonV1PageInfo;
	using FCall = TFakeHttpCall<FReq, FResp>;

	FConnectRetryPolicy NoJitter()
	{
		FConnectRetryPolicy Policy;
		Policy.Jitter = 0.0;
		return Policy;
	}

	class ConnectCallRetry : public ::testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			ConnectTest::RegisterSchemaOnce();
		}

		TSharedRef<FCall> MakeCall(bool bNoSideEffects)
		{
			return MakeCallOn(Transport, bNoSideEffects);
		}

		TSharedRef<FCall> MakeCallOn(const TSharedRef<FConnectTransport>& On, bool bNoSideEffects)
		{
			TSharedRef<FCall> Call = MakeShared<FCall>(On, TEXT("/zizeva.projects.v1.ProjectsService/ListProjects"), FReq(), MakeShared<TMap<FString, FString>>(), bNoSideEffects, MakeShared<FConnectInterceptorList>());
			Call->OnComplete.AddLambda([this](TProtoResult<FResp> Result) { Results.Add(MoveTemp(Result)); });
			return Call;
		}

		ZizevaTest::FScopedVirtualClock Clock;
		TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(TEXT("http://127.0.0.1:9"));
		TArray<TProtoResult<FResp>> Results;
		TSharedRef<std::vector<FSeen>> Log = MakeShared<std::vector<FSeen>>();
	};
}

TEST(ConnectRetryPolicy, DefaultsAndBackoffTable)
{
	const FConnectRetryPolicy Default;
	EXPECT_EQ(Default.MaxAttempts, 3);
	EXPECT_EQ(Default.InitialBackoff.GetTicks(), 1000000);
	EXPECT_EQ(Default.Multiplier, 2.0);
	EXPECT_EQ(Default.MaxBackoff.GetTicks(), 50000000);
	EXPECT_EQ(Default.Jitter, 0.2);
	EXPECT_EQ(Default.RetryableCodes.Num(), 3);
	for (const int32 Code : {0, 14, 2})
	{
		EXPECT_TRUE(Default.RetryableCodes.Contains(Code)) << Code;
	}
	EXPECT_FALSE((bool)Default.RetryHook);

	struct FRow
	{
		int32 RetryIndex;
		double MaxBackoffSeconds;
		double Expected;
	};
	const FRow Rows[] = {
		{0, 5.0, 0.1},
		{1, 5.0, 0.2},
		{2, 5.0, 0.4},
		{5, 5.0, 3.2},
		{6, 5.0, 5.0},
		{40, 5.0, 5.0},
		{-3, 5.0, 0.1},
		{10, 0.0, 102.4},
		{10, -1.0, 102.4},
	};
	for (const FRow& Row : Rows)
	{
		FConnectRetryPolicy Policy = NoJitter();
		Policy.MaxBackoff = FTimespan::FromSeconds(Row.MaxBackoffSeconds);
		FRandomStream Stream(7);
		EXPECT_NEAR(Policy.ComputeBackoff(Row.RetryIndex, &Stream), Row.Expected, 1e-9) << Row.RetryIndex;
		EXPECT_EQ(Stream.GetCurrentSeed(), 7) << "no draw without jitter";
	}
}

TEST(ConnectRetryPolicy, JitterStaysWithinItsSpreadAndFollowsTheStream)
{
	FConnectRetryPolicy Policy;
	FRandomStream A(1234);
	FRandomStream B(1234);
	FRandomStream Reference(1234);
	for (int32 Index = 0; Index < 200; ++Index)
	{
		const int32 RetryIndex = Index % 10;
		const double Base = FMath::Min(0.1 * FMath::Pow(2.0, (double)RetryIndex), 5.0);
		const double Wait = Policy.ComputeBackoff(RetryIndex, &A);
		EXPECT_GE(Wait, Base * 0.8 - 1e-9);
		EXPECT_LE(Wait, Base * 1.2 + 1e-9);
		EXPECT_EQ(Wait, Policy.ComputeBackoff(RetryIndex, &B));
		// Exactly one draw per computation.
		const double Expected = Base * (0.2 * 2.0 * (double)Reference.GetFraction() + 0.8);
		EXPECT_NEAR(Wait, Expected, 1e-9);
	}
	for (int32 Index = 0; Index < 100; ++Index)
	{
		const double Global = Policy.ComputeBackoff(0, nullptr);
		EXPECT_GE(Global, 0.08 - 1e-9);
		EXPECT_LE(Global, 0.12 + 1e-9);
	}

	// A spread wider than the wait itself can go below zero; the wait is then zero.
	FConnectRetryPolicy Wide;
	Wide.Jitter = 1.5;
	FRandomStream Stream(99);
	bool bSawZero = false;
	for (int32 Index = 0; Index < 200; ++Index)
	{
		const double Wait = Wide.ComputeBackoff(0, &Stream);
		EXPECT_GE(Wait, 0.0);
		bSawZero |= Wait == 0.0;
	}
	EXPECT_TRUE(bSawZero);
}

// After the service's word that it is too busy, a policy's own waits that are shorter than the ride-out's schedule give way
// to it (1 s, 2 s, then 4 s), longer ones stay, and the policy's jitter spreads the wait with one draw.
TEST(ConnectRetryPolicy, TheWaitAfterABusyAnswerIsNoShorterThanTheRideOut)
{
	struct FRow
	{
		const char* Name;
		double InitialSeconds;
		double MaxSeconds;
		int32 RetryIndex;
		double Expected;
	};
	const FRow Rows[] = {
		{"a tenth of a second first", 0.1, 5.0, 0, 1.0},
		{"a tenth of a second, second wait", 0.1, 5.0, 1, 2.0},
		{"a tenth of a second, third wait", 0.1, 5.0, 2, 4.0},
		{"a tenth of a second, capped at 5 s, long after", 0.1, 5.0, 9, 5.0},
		{"longer than the schedule", 30.0, 60.0, 0, 30.0},
		{"the schedule itself", 1.0, 4.0, 3, 4.0},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		FConnectRetryPolicy Policy = NoJitter();
		Policy.InitialBackoff = FTimespan::FromSeconds(Row.InitialSeconds);
		Policy.MaxBackoff = FTimespan::FromSeconds(Row.MaxSeconds);
		FRandomStream Stream(5);
		EXPECT_NEAR(FConnectRideOut::WaitAfterBusy(Policy, Row.RetryIndex, &Stream), Row.Expected, 1e-6);
		EXPECT_EQ(Stream.GetCurrentSeed(), 5) << "no draw without jitter";
	}
	const FConnectRetryPolicy Default;
	FRandomStream Stream(77);
	FRandomStream Reference(77);
	for (int32 Index = 0; Index < 100; ++Index)
	{
		const double Wait = FConnectRideOut::WaitAfterBusy(Default, 0, &Stream);
		EXPECT_NEAR(Wait, 1.0 * (0.2 * 2.0 * (double)Reference.GetFraction() + 0.8), 1e-6);
	}
}

// Whether a failed first attempt is sent again, by where the policy came from, the method's flag, the code
// and whether the policy has a hook (which answers yes at once).
TEST_F(ConnectCallRetry, RetryPermissionTable)
{
	struct FRow
	{
		uint8 Source;
		bool bNoSideEffects;
		bool bHook;
		int32 Code;
		bool bRetried;
	};
	using S = EConnectRetrySource::Type;
	const FRow Rows[] = {
		// No policy chosen: side-effect-free methods retry the transport codes under the default policy
		// (which replaces whatever was put on the call, hook and extra codes included).
		{S::None, true, false, 14, true},
		{S::None, true, false, 0, true},
		{S::None, true, false, 2, true},
		{S::None, true, false, 3, false},
		{S::None, true, true, 16, false},
		{S::None, false, false, 14, false},
		{S::None, false, true, 14, false},
		{S::None, false, true, 16, true},
		{S::None, false, false, 16, false},
		// A policy put on the call governs every method.
		{S::CallPolicy, false, false, 14, true},
		{S::CallPolicy, false, false, 0, true},
		{S::CallPolicy, false, false, 16, true},
		{S::CallPolicy, true, false, 3, false},
		// Retries switched off: the transport codes never, a hooked code still.
		{S::Disabled, true, false, 14, false},
		{S::Disabled, true, true, 2, false},
		{S::Disabled, true, true, 16, true},
		{S::Disabled, false, false, 16, false},
		// The client default: transport codes only on side-effect-free methods, hooked codes everywhere.
		{S::ClientDefault, true, false, 14, true},
		{S::ClientDefault, false, false, 14, false},
		{S::ClientDefault, false, true, 14, false},
		{S::ClientDefault, false, true, 16, true},
		{S::ClientDefault, true, true, 16, true},
		{S::ClientDefault, false, false, 16, false},
		{S::ClientDefault, true, true, 5, false},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(testing::Message() << "source " << (int)Row.Source << (Row.bNoSideEffects ? " side-effect-free" : " with side effects") << (Row.bHook ? " hook" : "") << " code " << Row.Code);
		TSharedRef<FCall> Call = MakeCall(Row.bNoSideEffects);
		Call->RetrySource = Row.Source;
		Call->RetryPolicy.Jitter = 0.0;
		Call->RetryPolicy.RetryableCodes.Add(16);
		if (Row.bHook)
		{
			Call->RetryPolicy.RetryHook = [](EZizevaConnectCode, TFunction<void(EConnectRetryAnswer)> Done) { Done(EConnectRetryAnswer::Retry); };
		}
		Call->Start();
		Call->AnswerError(Row.Code);
		StepVirtual(0.2);
		EXPECT_EQ(Call->Sent.Num(), Row.bRetried ? 2 : 1);
		EXPECT_EQ(Results.Num(), Row.bRetried ? 0 : 1);
		Call->Cancel();
		Results.Reset();
	}
}

TEST_F(ConnectCallRetry, NoAttemptBudgetMeansNoRetryEvenWithAHook)
{
	for (const int32 MaxAttempts : {1, 0, -1})
	{
		SCOPED_TRACE(MaxAttempts);
		TSharedRef<FCall> Call = MakeCall(true);
		Call->RetrySource = EConnectRetrySource::CallPolicy;
		Call->RetryPolicy.MaxAttempts = MaxAttempts;
		Call->RetryPolicy.RetryableCodes.Add(16);
		int32 HookAsked = 0;
		Call->RetryPolicy.RetryHook = [&HookAsked](EZizevaConnectCode, TFunction<void(EConnectRetryAnswer)> Done) { ++HookAsked; Done(EConnectRetryAnswer::Retry); };
		Call->Start();
		Call->AnswerError(16);
		StepVirtual(1.0);
		EXPECT_EQ(Call->Sent.Num(), 1);
		EXPECT_EQ(HookAsked, 0);
		ASSERT_EQ(Results.Num(), 1);
		EXPECT_EQ(Results[0].Error().RawCode, 16);
		Results.Reset();
	}
}

TEST_F(ConnectCallRetry, ASideEffectFreeCallTriesThreeTimesWithGrowingWaits)
{
	TSharedRef<FCall> Call = MakeCall(true);
	Call->RandomStream = FRandomStream(42);
	Call->Interceptors.Add(MakeShared<FRecordingInterceptor>("seeing", Log));
	Call->Start();

	// The waits the call will use, drawn from the same seed.
	FConnectRetryPolicy Default;
	FRandomStream Mirror(42);
	const double FirstWait = Default.ComputeBackoff(0, &Mirror);
	const double SecondWait = Default.ComputeBackoff(1, &Mirror);

	Call->AnswerError(14, TEXT("first"));
	StepVirtual(FirstWait - 0.005, 0.001);
	EXPECT_EQ(Call->Sent.Num(), 1);
	StepVirtual(0.01, 0.001);
	ASSERT_EQ(Call->Sent.Num(), 2);

	Call->AnswerError(14, TEXT("second"));
	StepVirtual(SecondWait - 0.005, 0.001);
	EXPECT_EQ(Call->Sent.Num(), 2);
	StepVirtual(0.01, 0.001);
	ASSERT_EQ(Call->Sent.Num(), 3);

	Call->AnswerError(14, TEXT("third"));
	StepVirtual(1.0);
	EXPECT_EQ(Call->Sent.Num(), 3);
	ASSERT_EQ(Results.Num(), 1);
	EXPECT_EQ(Results[0].Error().Message, TEXT("third"));
	EXPECT_EQ(Call->LastError.Message, TEXT("second"));

	std::vector<std::string> Seen;
	for (const FSeen& Step : *Log)
	{
		Seen.push_back((Step.bRequest ? "request " : "response ") + std::to_string(Step.Attempt) + (Step.bWillRetry ? " retry" : ""));
	}
	EXPECT_EQ(Seen, (std::vector<std::string>{"request 1", "response 1 retry", "request 2", "response 2 retry", "request 3", "response 3"}));
}

TEST_F(ConnectCallRetry, TheHookRefreshesThenTheCallIsRetriedOrEndsWithTheSavedError)
{
	for (const bool bRefreshWorks : {true, false})
	{
		SCOPED_TRACE(bRefreshWorks ? "refresh works" : "refresh fails");
		TSharedRef<FCall> Call = MakeCall(false);
		Call->RetrySource = EConnectRetrySource::ClientDefault;
		Call->RetryPolicy.Jitter = 0.0;
		Call->RetryPolicy.RetryableCodes.Add(16);
		TArray<EZizevaConnectCode> Asked;
		TFunction<void(EConnectRetryAnswer)> Pending;
		Call->RetryPolicy.RetryHook = [&Asked, &Pending](EZizevaConnectCode Code, TFunction<void(EConnectRetryAnswer)> Done)
		{
			Asked.Add(Code);
			Pending = MoveTemp(Done);
		};
		TSharedRef<FRecordingInterceptor> Rewriting = MakeShared<FRecordingInterceptor>("rewrite", Log);
		Rewriting->RewriteCode = 7;
		Call->Interceptors.Add(Rewriting);
		Call->Start();
		Call->AnswerError(16, TEXT("token expired"));
		ASSERT_EQ(Asked.Num(), 1);
		EXPECT_EQ(Asked[0], EZizevaConnectCode::Unauthenticated);

		// The answer is acted on at the next tick, and only the first one counts.
		Pending(bRefreshWorks ? EConnectRetryAnswer::Retry : EConnectRetryAnswer::GiveUp);
		Pending(bRefreshWorks ? EConnectRetryAnswer::GiveUp : EConnectRetryAnswer::Retry);
		EXPECT_EQ(Results.Num(), 0);
		StepVirtual(0.5);
		if (bRefreshWorks)
		{
			EXPECT_EQ(Call->Sent.Num(), 2);
			EXPECT_TRUE(Results.IsEmpty());
			Call->Answer(true, FResp());
			ASSERT_EQ(Results.Num(), 1);
			EXPECT_TRUE(Results[0].bOk);
		}
		else
		{
			EXPECT_EQ(Call->Sent.Num(), 1);
			ASSERT_EQ(Results.Num(), 1);
			// The saved code-16 error, as the response interceptors leave it.
			EXPECT_EQ(Results[0].Error().RawCode, 7);
			EXPECT_EQ(Results[0].Error().Message, TEXT("token expired"));
		}
		Results.Reset();
		Log->clear();
	}
}

TEST_F(ConnectCallRetry, AHookAnswerFromAnotherThreadIsActedOnOnTheGameThread)
{
	TSharedRef<FCall> Call = MakeCall(false);
	Call->RetrySource = EConnectRetrySource::CallPolicy;
	Call->RetryPolicy.Jitter = 0.0;
	std::thread Worker;
	Call->RetryPolicy.RetryHook = [&Worker](EZizevaConnectCode, TFunction<void(EConnectRetryAnswer)> Done)
	{
		Worker = std::thread([Done = MoveTemp(Done)]() { Done(EConnectRetryAnswer::Retry); });
	};
	Call->Start();
	Call->AnswerError(14);
	Worker.join();
	EXPECT_EQ(Call->Sent.Num(), 1);
	StepVirtual(0.2);
	EXPECT_EQ(Call->Sent.Num(), 2);
	Call->Cancel();
}

TEST_F(ConnectCallRetry, AHookThatNeverAnswersStillEndsAtTheDeadline)
{
	TSharedRef<FCall> Call = MakeCall(false);
	Call->RetrySource = EConnectRetrySource::CallPolicy;
	TFunction<void(EConnectRetryAnswer)> Kept;
	Call->RetryPolicy.RetryHook = [&Kept](EZizevaConnectCode, TFunction<void(EConnectRetryAnswer)> Done) { Kept = MoveTemp(Done); };
	Call->Timeout = FTimespan::FromSeconds(3.0);
	Call->Start();
	Call->AnswerError(14);
	StepVirtual(2.9, 0.1);
	EXPECT_TRUE(Results.IsEmpty());
	StepVirtual(0.2, 0.1);
	ASSERT_EQ(Results.Num(), 1);
	EXPECT_EQ(Results[0].Error().Domain, EZizevaProtoErrorDomain::Local);
	EXPECT_EQ(Results[0].Error().RawCode, 4);

	// A very late answer does nothing.
	Kept(EConnectRetryAnswer::Retry);
	StepVirtual(1.0);
	EXPECT_EQ(Call->Sent.Num(), 1);
	EXPECT_EQ(Results.Num(), 1);
}

TEST_F(ConnectCallRetry, CancelOrTheDeadlineDuringABackoffWaitRemovesThePendingRetry)
{
	struct FRow
	{
		const char* Name;
		bool bCancel;
		int32 Code;
	};
	const FRow Rows[] = {{"cancel", true, 1}, {"deadline", false, 4}};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		TSharedRef<FCall> Call = MakeCall(true);
		Call->RetryPolicy = NoJitter();
		Call->RetrySource = EConnectRetrySource::CallPolicy;
		Call->RetryPolicy.InitialBackoff = FTimespan::FromSeconds(1.0);
		if (!Row.bCancel)
		{
			Call->Timeout = FTimespan::FromMilliseconds(500.0);
		}
		Call->Start();
		Call->AnswerError(14);
		EXPECT_TRUE(Call->RetryTicker.IsValid());
		if (Row.bCancel)
		{
			Call->Cancel();
		}
		StepVirtual(2.0, 0.05);
		EXPECT_EQ(Call->Sent.Num(), 1);
		EXPECT_FALSE(Call->RetryTicker.IsValid());
		ASSERT_EQ(Results.Num(), 1);
		EXPECT_EQ(Results[0].Error().RawCode, Row.Code);
		Results.Reset();
	}
}

TEST_F(ConnectCallRetry, ADomainOtherThanRpcIsRetriedByItsRawCode)
{
	// A hook error raised locally with code 14 is retried like a transport failure.
	TSharedRef<FCall> Call = MakeCall(true);
	Call->RetryPolicy = NoJitter();
	Call->RetrySource = EConnectRetrySource::CallPolicy;
	Call->Start();
	Call->Answer(false, FResp(), MakeError(EZizevaProtoErrorDomain::Auth, 14, TEXT("session busy")));
	StepVirtual(0.2);
	EXPECT_EQ(Call->Sent.Num(), 2);
	Call->Cancel();
}

// A call that goes when the line is back waits on its backoff only until it is: it is sent again at once, the clock
// standing still, when another call on its transport sent after its failed attempt ended has an answer of the service's
// that shows it serving (a result, or its refusal of that call), and when the caller asks. An answer that says nothing of
// the line since (to a call sent before the failure, a front's page, none at all, on another transport), or the service's
// own word that it cannot serve now (unavailable, resource exhausted), leaves it to its backoff, and so does every answer
// for a call that does not go when the line is back.
TEST_F(ConnectCallRetry, ACallThatGoesWhenTheLineIsBackIsSentAgainAsSoonAsItIs)
{
	enum class ETrigger
	{
		Result,
		ServiceError,
		ServiceUnavailable,
		ServiceExhausted,
		SentBeforeTheFailure,
		FrontsPage,
		NoAnswer,
		OtherTransport,
		Asked,
	};
	struct FRow
	{
		const char* Name;
		ETrigger Trigger;
		bool bGoesWhenLineBack;
		bool bSentAtOnce;
	};
	const FRow Rows[] = {
		{"another call's result", ETrigger::Result, true, true},
		{"another call's error of the service's own", ETrigger::ServiceError, true, true},
		{"another call's unavailable of the service's own", ETrigger::ServiceUnavailable, true, false},
		{"another call's resource exhausted of the service's own", ETrigger::ServiceExhausted, true, false},
		{"the answer of a call sent before the failure", ETrigger::SentBeforeTheFailure, true, false},
		{"a front's 503 page to another call", ETrigger::FrontsPage, true, false},
		{"another call that has no answer either", ETrigger::NoAnswer, true, false},
		{"a call on another transport answered", ETrigger::OtherTransport, true, false},
		{"the caller asks", ETrigger::Asked, true, true},
		{"another call's result, for a call that waits out its backoff", ETrigger::Result, false, false},
		{"the caller asks, of a call that waits out its backoff", ETrigger::Asked, false, false},
	};
	const TSharedRef<FConnectTransport> OtherTransport = FConnectTransport::Create(TEXT("http://127.0.0.1:9"));
	FZizevaConnectMetadata AnswerHeaders;
	AnswerHeaders.Add(TEXT("content-type"), TEXT("application/proto"));
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		const TSharedRef<FCall> Waiting = MakeCall(false);
		Waiting->RetryPolicy = NoJitter();
		Waiting->RetrySource = EConnectRetrySource::CallPolicy;
		Waiting->RetryPolicy.InitialBackoff = FTimespan::FromSeconds(30.0);
		Waiting->bGoesWhenLineBack = Row.bGoesWhenLineBack;
		const TSharedRef<FCall> Other = MakeCallOn(Row.Trigger == ETrigger::OtherTransport ? OtherTransport : Transport, false);
		Waiting->Start();
		if (Row.Trigger == ETrigger::SentBeforeTheFailure)
		{
			Other->Start();
			StepVirtual(0.1);
		}
		// The line: no answer at all.
		Waiting->AnswerError(14);
		ASSERT_TRUE(Waiting->IsWaitingForLine() == Row.bGoesWhenLineBack);
		StepVirtual(0.1);
		if (Row.Trigger != ETrigger::SentBeforeTheFailure && Row.Trigger != ETrigger::Asked)
		{
			Other->Start();
		}
		switch (Row.Trigger)
		{
		case ETrigger::Result:
		case ETrigger::SentBeforeTheFailure:
		case ETrigger::OtherTransport:
			Other->Answer(true, FResp(), FZizevaProtoError(), AnswerHeaders);
			break;
		case ETrigger::ServiceError:
			Other->Answer(false, FResp(), MakeError(EZizevaProtoErrorDomain::Rpc, 5, TEXT("no such page")), AnswerHeaders);
			break;
		case ETrigger::ServiceUnavailable:
			Other->Answer(false, FResp(), MakeError(EZizevaProtoErrorDomain::Rpc, 14, TEXT("draining")), AnswerHeaders);
			break;
		case ETrigger::ServiceExhausted:
			Other->Answer(false, FResp(), MakeError(EZizevaProtoErrorDomain::Rpc, 8, TEXT("slow down")), AnswerHeaders);
			break;
		case ETrigger::FrontsPage:
		{
			FZizevaProtoError Page = MakeError(EZizevaProtoErrorDomain::Rpc, 14, TEXT("HTTP 503"));
			Page.HttpStatus = 503;
			Other->Answer(false, FResp(), Page, AnswerHeaders);
			break;
		}
		case ETrigger::NoAnswer:
			Other->AnswerError(14);
			break;
		case ETrigger::Asked:
			Transport->SendLineWaitsNow();
			break;
		}
		EXPECT_EQ(Waiting->Sent.Num(), Row.bSentAtOnce ? 2 : 1);
		if (!Row.bSentAtOnce)
		{
			StepVirtual(30.0, 0.5);
			EXPECT_EQ(Waiting->Sent.Num(), 2) << "it goes at its backoff's end";
		}
		// It fails again and waits again: the next call answered after that sends it again (and that call alone).
		Waiting->AnswerError(14);
		StepVirtual(0.1);
		const TSharedRef<FCall> Later = MakeCall(false);
		Later->Start();
		Later->Answer(true, FResp(), FZizevaProtoError(), AnswerHeaders);
		EXPECT_EQ(Waiting->Sent.Num(), Row.bGoesWhenLineBack ? 3 : 2);
		Waiting->Cancel();
		Other->Cancel();
		Results.Reset();
	}
}

// A call answered that the service is too busy for it (its own unavailable or resource exhausted, or a front's 429) goes
// again on the ride-out's schedule, not on its policy's tenth of a second: 1 s, then 2 s later, then 4 s. Another call's
// answer that shows the line serving does not send it early (the line was never down); after no word of the service's (a
// front's 503) the policy's own waits stay, and the line back sends it at once.
TEST_F(ConnectCallRetry, ABusyAnswerIsRiddenOutWhoeverWouldSendItSooner)
{
	struct FRow
	{
		const char* Name;
		int32 Code;
		int32 HttpStatus;
		bool bBusy;
	};
	const FRow Rows[] = {
		{"the service's own unavailable", 14, 0, true},
		{"the service's own resource exhausted", 8, 0, true},
		{"a front's 429", 14, 429, true},
		{"a front's 503", 14, 503, false},
	};
	FZizevaConnectMetadata AnswerHeaders;
	AnswerHeaders.Add(TEXT("content-type"), TEXT("application/proto"));
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		FZizevaProtoError Busy = MakeError(EZizevaProtoErrorDomain::Rpc, Row.Code, TEXT("too busy"));
		Busy.HttpStatus = Row.HttpStatus;
		for (const bool bLineBack : {false, true})
		{
			SCOPED_TRACE(bLineBack ? "another call answered meanwhile" : "nothing else");
			const TSharedRef<FCall> Call = MakeCall(false);
			Call->RetryPolicy = NoJitter();
			Call->RetrySource = EConnectRetrySource::CallPolicy;
			Call->RetryPolicy.MaxAttempts = 4;
			Call->RetryPolicy.RetryableCodes.Add(8);
			Call->bGoesWhenLineBack = true;
			Call->Start();
			const double Waits[] = {1.0, 2.0, 4.0};
			const double OwnWaits[] = {0.1, 0.2, 0.4};
			for (int32 Retry = 0; Retry < 3; ++Retry)
			{
				Call->Answer(false, FResp(), Busy, AnswerHeaders);
				const double Wait = Row.bBusy ? Waits[Retry] : OwnWaits[Retry];
				if (bLineBack)
				{
					StepVirtual(Wait * 0.5, 0.01);
					const TSharedRef<FCall> Other = MakeCall(false);
					Other->Start();
					Other->Answer(true, FResp(), FZizevaProtoError(), AnswerHeaders);
					ASSERT_EQ(Call->Sent.Num(), Row.bBusy ? Retry + 1 : Retry + 2) << "another call's answer sent it again at once";
					if (!Row.bBusy)
					{
						continue;
					}
				}
				StepVirtual(Wait * (bLineBack ? 0.5 : 1.0) - 0.03, 0.01);
				EXPECT_EQ(Call->Sent.Num(), Retry + 1) << "it went again before its ride-out's wait";
				StepVirtual(0.06, 0.01);
				ASSERT_EQ(Call->Sent.Num(), Retry + 2) << "it did not go again at its wait's end";
			}
			Call->Cancel();
			Results.Reset();
		}
	}
}

// Within the ride-out's shortest wait (1 s less a fifth) after the service's word that it is too busy for a call, the same
// call goes from no one: not from a caller that will not wait out the backoff (a sign-off, the exit), whose ask sends it as
// that wait ends, nor as a second call of the same request. One of another request goes at once, and once the service
// answered the same request otherwise, the next goes at once too; so does one whose caller keeps its own schedule.
TEST_F(ConnectCallRetry, NoOneSendsACallAnsweredBusySoonerThanTheRideOutsShortestWait)
{
	FZizevaConnectMetadata AnswerHeaders;
	AnswerHeaders.Add(TEXT("content-type"), TEXT("application/proto"));
	const FZizevaProtoError Exhausted = MakeError(EZizevaProtoErrorDomain::Rpc, 8, TEXT("slow down"));
	const auto MakeWaiting = [this]()
	{
		const TSharedRef<FCall> Call = MakeCall(false);
		Call->RetryPolicy = NoJitter();
		Call->RetrySource = EConnectRetrySource::CallPolicy;
		Call->RetryPolicy.InitialBackoff = FTimespan::FromSeconds(30.0);
		Call->RetryPolicy.RetryableCodes.Add(8);
		Call->bGoesWhenLineBack = true;
		return Call;
	};
	{
		SCOPED_TRACE("the caller asks");
		const TSharedRef<FCall> Call = MakeWaiting();
		Call->Start();
		Call->Answer(false, FResp(), Exhausted, AnswerHeaders);
		StepVirtual(0.3, 0.05);
		Transport->SendLineWaitsNow();
		EXPECT_EQ(Call->Sent.Num(), 1) << "the caller's ask sent it 0.3 s after the service said it is too busy";
		StepVirtual(0.45, 0.05);
		EXPECT_EQ(Call->Sent.Num(), 1);
		StepVirtual(0.1, 0.05);
		EXPECT_EQ(Call->Sent.Num(), 2) << "the caller's ask did not send it as the wait ended";
		Call->Cancel();
		Results.Reset();
	}
	{
		SCOPED_TRACE("a second call of the same request, and one of another");
		const TSharedRef<FCall> First = MakeCall(false);
		First->Start();
		First->Answer(false, FResp(), Exhausted, AnswerHeaders);
		ASSERT_TRUE(First->IsFinished());
		StepVirtual(0.3, 0.05);
		const TSharedRef<FCall> Second = MakeCall(false);
		Second->Start();
		const TSharedRef<FCall> Other = MakeCall(false);
		Other->Request.Page = 2;
		Other->Start();
		EXPECT_EQ(Other->Sent.Num(), 1) << "a call of another request was held";
		EXPECT_EQ(Second->Sent.Num(), 0) << "the same call went 0.3 s after the service said it is too busy";
		StepVirtual(0.45, 0.05);
		EXPECT_EQ(Second->Sent.Num(), 0);
		StepVirtual(0.1, 0.05);
		ASSERT_EQ(Second->Sent.Num(), 1) << "the same call did not go as the wait ended";
		Second->Answer(true, FResp(), FZizevaProtoError(), AnswerHeaders);
		const TSharedRef<FCall> Third = MakeCall(false);
		Third->Start();
		EXPECT_EQ(Third->Sent.Num(), 1) << "the service's result for it did not end the wait";
		Third->Cancel();
		Other->Cancel();
		Results.Reset();
	}
	{
		SCOPED_TRACE("calls whose caller keeps a schedule of its own after a busy answer (a new sign-in)");
		const TSharedRef<FCall> First = MakeCall(false);
		First->bOwnScheduleAfterBusy = true;
		First->Start();
		First->Answer(false, FResp(), Exhausted, AnswerHeaders);
		StepVirtual(0.25, 0.05);
		const TSharedRef<FCall> Second = MakeCall(false);
		Second->bOwnScheduleAfterBusy = true;
		Second->Start();
		EXPECT_EQ(Second->Sent.Num(), 1) << "the transport held a call its caller times itself";
		Second->Cancel();
		Results.Reset();
	}
}

// A call that goes when the line is back and that the service itself answered "unavailable" was not cut off from it: the
// answers of other calls do not send it early, and it goes on its own backoff (1 s, 2 s, 4 s), unless the caller asks
// (then once the ride-out's shortest wait after that answer is over).
// Early sends after failures of the line keep its schedule and count against none of its attempts: a call of three
// attempts sent early five times still has its three, at the times its backoff gives, and a service answer of its own to
// an early send leaves the schedule where it was.
TEST_F(ConnectCallRetry, EarlySendsKeepTheCallsScheduleAndItsAttempts)
{
	FZizevaConnectMetadata AnswerHeaders;
	AnswerHeaders.Add(TEXT("content-type"), TEXT("application/proto"));
	const auto AnswerAnother = [this, &AnswerHeaders]()
	{
		const TSharedRef<FCall> Other = MakeCall(false);
		Other->Start();
		Other->Answer(true, FResp(), FZizevaProtoError(), AnswerHeaders);
	};
	const auto MakeWaiting = [this]()
	{
		const TSharedRef<FCall> Call = MakeCall(false);
		Call->RetryPolicy = NoJitter();
		Call->RetrySource = EConnectRetrySource::CallPolicy;
		Call->RetryPolicy.MaxAttempts = 3;
		Call->RetryPolicy.InitialBackoff = FTimespan::FromSeconds(1.0);
		Call->RetryPolicy.MaxBackoff = FTimespan::FromSeconds(4.0);
		Call->bGoesWhenLineBack = true;
		return Call;
	};
	const FZizevaProtoError Unavailable = MakeError(EZizevaProtoErrorDomain::Rpc, 14, TEXT("draining"));

	{
		SCOPED_TRACE("the service's own unavailable");
		const TSharedRef<FCall> Call = MakeWaiting();
		Call->Start();
		Call->Answer(false, FResp(), Unavailable, AnswerHeaders);
		StepVirtual(0.1);
		AnswerAnother();
		EXPECT_EQ(Call->Sent.Num(), 1) << "another call's answer sent it early";
		StepVirtual(1.0, 0.05);
		ASSERT_EQ(Call->Sent.Num(), 2) << "it goes at its backoff's end";
		Call->Answer(false, FResp(), Unavailable, AnswerHeaders);
		Transport->SendLineWaitsNow();
		EXPECT_EQ(Call->Sent.Num(), 2) << "the caller's ask sent it within the ride-out's shortest wait";
		StepVirtual(0.85, 0.05);
		EXPECT_EQ(Call->Sent.Num(), 3) << "the caller asks";
		Call->Answer(false, FResp(), Unavailable, AnswerHeaders);
		EXPECT_FALSE(Call->IsFinished()) << "the asked send spent an attempt";
		StepVirtual(1.25, 0.05);
		ASSERT_EQ(Call->Sent.Num(), 4) << "its third attempt is not 2 s after its second";
		Call->Answer(false, FResp(), Unavailable, AnswerHeaders);
		EXPECT_TRUE(Call->IsFinished());
		Results.Reset();
		// A call of the same request goes at once only once the ride-out's shortest wait after that answer is over.
		StepVirtual(FConnectRideOut::FirstWaitSeconds, 0.05);
	}
	{
		SCOPED_TRACE("early sends after failures of the line");
		const TSharedRef<FCall> Call = MakeWaiting();
		Call->Start();
		Call->AnswerError(14);
		// Due again at 1 s. Five early sends that meet the line still cut, 0.1 s apart.
		for (int32 Early = 0; Early < 5; ++Early)
		{
			StepVirtual(0.1);
			AnswerAnother();
			ASSERT_EQ(Call->Sent.Num(), 2 + Early);
			Call->AnswerError(14);
		}
		EXPECT_FALSE(Call->IsFinished()) << "an early send spent an attempt";
		// The schedule goes on where it was: its second attempt at 1 s, then 2 s later its third, the last.
		StepVirtual(0.45, 0.05);
		EXPECT_EQ(Call->Sent.Num(), 6);
		StepVirtual(0.1, 0.05);
		ASSERT_EQ(Call->Sent.Num(), 7) << "the schedule's second attempt is not at 1 s";
		Call->AnswerError(14);
		StepVirtual(1.9, 0.05);
		EXPECT_EQ(Call->Sent.Num(), 7);
		StepVirtual(0.2, 0.05);
		ASSERT_EQ(Call->Sent.Num(), 8) << "the schedule's third attempt is not 2 s after its second";
		Call->AnswerError(14);
		EXPECT_TRUE(Call->IsFinished()) << "the call did not end after its three attempts";
		Results.Reset();
	}
}

// The line back, a transport sends at most MaxEarlySendsAtOnce of the calls waiting for it at a time; each that ends makes
// room for the next, so all of them go, each once, and none is met by the rest at once.
TEST_F(ConnectCallRetry, TheLineBackSendsTheWaitingCallsAFewAtATime)
{
	constexpr int32 Count = 3 * FConnectTransport::MaxEarlySendsAtOnce + 2;
	FZizevaConnectMetadata AnswerHeaders;
	AnswerHeaders.Add(TEXT("content-type"), TEXT("application/proto"));
	TArray<TSharedRef<FCall>> Waiting;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		const TSharedRef<FCall> Call = MakeCall(false);
		Call->RetryPolicy = NoJitter();
		Call->RetrySource = EConnectRetrySource::CallPolicy;
		Call->RetryPolicy.InitialBackoff = FTimespan::FromSeconds(30.0);
		Call->bGoesWhenLineBack = true;
		Call->Start();
		Call->AnswerError(14);
		Waiting.Add(Call);
	}
	// Long enough for the service's budget, which the first sends in trouble drew on, to fill again (the backoff is longer).
	StepVirtual(FConnectServiceBudget::BurstSends / FConnectServiceBudget::SendsPerSecond);
	const auto OnTheirWay = [&Waiting]()
	{
		return Waiting.FilterByPredicate([](const TSharedRef<FCall>& Call) { return Call->IsOnItsWay(); }).Num();
	};
	const TSharedRef<FCall> Other = MakeCall(false);
	Other->Start();
	Other->Answer(true, FResp(), FZizevaProtoError(), AnswerHeaders);
	ASSERT_EQ(OnTheirWay(), FConnectTransport::MaxEarlySendsAtOnce);
	// Answered one by one: each answer sends the next, and never more than the budget are on their way.
	int32 Answered = 0;
	while (Answered < Count)
	{
		TSharedRef<FCall>* Next = Waiting.FindByPredicate([](const TSharedRef<FCall>& Call) { return Call->IsOnItsWay(); });
		ASSERT_NE(Next, nullptr) << Answered << " answered, and no call on its way";
		(*Next)->Answer(true, FResp(), FZizevaProtoError(), AnswerHeaders);
		++Answered;
		EXPECT_LE(OnTheirWay(), FConnectTransport::MaxEarlySendsAtOnce);
	}
	for (const TSharedRef<FCall>& Call : Waiting)
	{
		EXPECT_EQ(Call->Sent.Num(), 2);
		EXPECT_TRUE(Call->IsFinished());
	}
}
