// The call's life over a fake HTTP layer on the virtual clock: one completion, deadline, cancel at every
// stage, the release of the call's hold on itself, header and interceptor snapshots, offline parking, a withdrawal that
// goes only after the announces it takes the place of, and the plugin's exit (its own calls waited for, and the
// announces they go after; the others cancelled).
#include "Connect/ZizevaConnectAnnounceCalls.h"
#include "Connect/ZizevaConnectPendingRequests.h"
#include "ConnectCallTestSupport.h"
#include "ConnectTestSupport.h"
#include "ZizevaTestPump.h"
#include "zizeva/common/v1/ZizevaCommonV1Pagination.h"

using namespace ConnectCallTest;
using ZizevaTest::StepVirtual;

namespace
{
	using FReq = FZizevaCommonV1PageRequest;
	using FResp = FZizevaCommonV1PageInfo;
	using FCall = TFakeHttpCall<FReq, FResp>;

	const TCHAR* const CallPath = TEXT("/zizeva.projects.v1.ProjectsService/ListProjects");

	class ConnectCallLifecycle : public ::testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			ConnectTest::RegisterSchemaOnce();
		}

		TSharedRef<FCall> MakeCall(bool bNoSideEffects = false)
		{
			FReq Request;
			Request.Page = 2;
			return MakeShared<FCall>(Transport, CallPath, Request, ClientHeaders, bNoSideEffects, ClientInterceptors);
		}

		/** Adds a listener that collects every result. */
		static void Collect(const TSharedRef<FCall>& Call, TArray<TProtoResult<FResp>>& Results)
		{
			Call->OnComplete.AddLambda([&Results](TProtoResult<FResp> Result) { Results.Add(MoveTemp(Result)); });
		}

		/** The call ended once, cancelled by its caller. */
		static bool IsCancelled(const TArray<TProtoResult<FResp>>& Results)
		{
			return Results.Num() == 1 && !Results[0].bOk && Results[0].Error().Domain == EZizevaProtoErrorDomain::Local && Results[0].Error().RawCode == 1;
		}

		static void ExpectLocal(const TProtoResult<FResp>& Result, int32 Code, const TCHAR* Message)
		{
			EXPECT_FALSE(Result.bOk);
			EXPECT_EQ(Result.Error().Domain, EZizevaProtoErrorDomain::Local);
			EXPECT_EQ(Result.Error().RawCode, Code);
			EXPECT_EQ(Result.Error().Message, FString(Message));
		}

		ZizevaTest::FScopedVirtualClock Clock;
		TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(TEXT("http://127.0.0.1:9"));
		TSharedRef<TMap<FString, FString>> ClientHeaders = MakeShared<TMap<FString, FString>>();
		TSharedRef<FConnectInterceptorList> ClientInterceptors = MakeShared<FConnectInterceptorList>();
		TSharedRef<std::vector<FSeen>> Log = MakeShared<std::vector<FSeen>>();
	};
}

TEST_F(ConnectCallLifecycle, CompletesOnceWithTheAnswerOfItsOnlyAttempt)
{
	TArray<TProtoResult<FResp>> Results;
	TSharedRef<FCall> Call = MakeCall();
	Collect(Call, Results);
	EXPECT_EQ(&Call.Get(), &Call->Start().Get());
	ASSERT_EQ(Call->Sent.Num(), 1);
	EXPECT_EQ(Call->Sent[0].TimeoutMs, -1);

	// No interceptor anywhere: nothing is built for them.
	EXPECT_FALSE(Call->EffectiveInterceptors.IsValid());
	EXPECT_FALSE(Call->Attributes.IsValid());
	EXPECT_TRUE(Call->Spec.Procedure.IsEmpty());

	FResp Response;
	Response.TotalItems = 7;
	FZizevaConnectMetadata Headers;
	Headers.Add(TEXT("x-a"), TEXT("1"));
	FZizevaConnectMetadata Trailers;
	Trailers.Add(TEXT("x-t"), TEXT("2"));
	Call->Answer(true, Response, FZizevaProtoError(), Headers, Trailers);
	Call->Answer(true, Response);
	Call->AnswerError(14);
	Call->Cancel();
	Call->Start();
	StepVirtual(1.0);

	ASSERT_EQ(Results.Num(), 1);
	EXPECT_TRUE(Results[0].bOk);
	EXPECT_EQ(Results[0].Value().TotalItems, 7);
	EXPECT_EQ(Results[0].Headers.GetFirst(TEXT("X-A")), TEXT("1"));
	EXPECT_EQ(Results[0].Trailers.GetFirst(TEXT("x-t")), TEXT("2"));
	EXPECT_EQ(Call->Sent.Num(), 1);
	EXPECT_FALSE(Call->Sent[0].Request->bCancelled);
}

TEST_F(ConnectCallLifecycle, AFailedAttemptReachesTheListenersWithADefaultResponse)
{
	TArray<TProtoResult<FResp>> Results;
	TSharedRef<FCall> Call = MakeCall();
	Collect(Call, Results);
	Call->Start();
	FResp Ignored;
	Ignored.Page = 9;
	Call->Answer(false, Ignored, MakeError(EZizevaProtoErrorDomain::Rpc, 5, TEXT("no such project")));
	ASSERT_EQ(Results.Num(), 1);
	EXPECT_FALSE(Results[0].bOk);
	EXPECT_EQ(Results[0].Error().RawCode, 5);
	EXPECT_EQ(Results[0].Error().Message, TEXT("no such project"));
}

// Each row drives the call to one stage, cancels it there, and checks that exactly one cancel result
// arrives, that the HTTP request is cancelled only when one is in flight, that nothing is sent afterwards,
// and that the call is released once nobody holds it.
TEST_F(ConnectCallLifecycle, CancelAtEveryStageCompletesOnceAndReleasesTheCall)
{
	enum class EStage { BeforeStart, InRequestChain, InHttpAttempt, WaitingForRetry, WaitingForHook, Parked };
	struct FRow
	{
		const char* Name;
		EStage Stage;
		int32 SentBeforeCancel;
		bool bHttpCancelled;
	};
	const FRow Rows[] = {
		{"before start", EStage::BeforeStart, 0, false},
		{"in the request chain", EStage::InRequestChain, 0, false},
		{"in the HTTP attempt", EStage::InHttpAttempt, 1, true},
		{"waiting for a retry", EStage::WaitingForRetry, 1, false},
		{"waiting for the retry hook", EStage::WaitingForHook, 1, false},
		{"parked offline", EStage::Parked, 0, false},
	};

	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		TSharedRef<FConnectTransport> RowTransport = FConnectTransport::Create(TEXT("http://127.0.0.1:9"));
		TArray<TProtoResult<FResp>> Results;
		TSharedPtr<FCall> Call = MakeShared<FCall>(RowTransport, CallPath, FReq(), ClientHeaders, true, MakeShared<FConnectInterceptorList>());
		Collect(Call.ToSharedRef(), Results);
		TSharedRef<FRecordingInterceptor> Interceptor = MakeShared<FRecordingInterceptor>("i", Log);

		switch (Row.Stage)
		{
		case EStage::BeforeStart:
			break;
		case EStage::InRequestChain:
			Interceptor->bHold = true;
			Call->Interceptors.Add(Interceptor);
			Call->Start();
			break;
		case EStage::InHttpAttempt:
			Call->Start();
			break;
		case EStage::WaitingForRetry:
			Call->Start();
			Call->AnswerError(14);
			break;
		case EStage::WaitingForHook:
			Call->RetrySource = EConnectRetrySource::CallPolicy;
			Call->RetryPolicy.RetryHook = [](EZizevaConnectCode, TFunction<void(EConnectRetryAnswer)> Done) {};
			Call->Start();
			Call->AnswerError(14);
			break;
		case EStage::Parked:
			RowTransport->SetOfflineGate([] { return true; });
			Call->Start();
			EXPECT_EQ(RowTransport->GetOfflineQueue().Num(), 1);
			break;
		}
		ASSERT_EQ(Call->Sent.Num(), Row.SentBeforeCancel);
		ASSERT_TRUE(Results.IsEmpty());

		Call->Cancel();
		ASSERT_EQ(Results.Num(), 1);
		ExpectLocal(Results[0], 1, TEXT("canceled by caller"));
		if (Row.SentBeforeCancel > 0)
		{
			EXPECT_EQ(Call->Sent.Last().Request->bCancelled, Row.bHttpCancelled);
		}

		// A late continuation, a late answer, a flush and a second Start change nothing.
		if (Interceptor->Held)
		{
			Interceptor->Held(TOptional<FZizevaProtoError>());
		}
		Call->AnswerError(14);
		RowTransport->FlushOfflineQueue();
		Call->Start();
		Call->Cancel();
		StepVirtual(10.0, 0.05);
		EXPECT_EQ(Results.Num(), 1);
		EXPECT_EQ(Call->Sent.Num(), Row.SentBeforeCancel);

		TWeakPtr<FCall> Weak = Call;
		Call.Reset();
		StepVirtual(0.05);
		EXPECT_FALSE(Weak.IsValid()) << "the call outlived its completion";
	}
}

// At the plugin's exit a call that nothing waits for is cancelled at once, the exit's own calls (begun in its
// scope) are waited for, and whatever is left is cancelled, a call waiting to retry included: nothing is sent or
// heard afterwards.
TEST_F(ConnectCallLifecycle, AtTheExitOnlyItsOwnCallsAreWaitedForAndTheRestIsCancelled)
{
	FConnectPendingRequests::CancelAll();
	TArray<TProtoResult<FResp>> Other;
	TArray<TProtoResult<FResp>> Answered;
	TArray<TProtoResult<FResp>> Retrying;
	const TSharedRef<FCall> OtherCall = MakeCall();
	const TSharedRef<FCall> AnsweredCall = MakeCall();
	// Side-effect free: an unavailable answer is retried after a backoff.
	const TSharedRef<FCall> RetryingCall = MakeCall(true);
	Collect(OtherCall, Other);
	Collect(AnsweredCall, Answered);
	Collect(RetryingCall, Retrying);
	OtherCall->Start();
	{
		const FConnectPendingRequests::FExitScope ExitCalls;
		AnsweredCall->Start();
		RetryingCall->Start();
	}
	EXPECT_EQ(FConnectPendingRequests::NumPendingCalls(), 3);
	EXPECT_EQ(FConnectPendingRequests::NumPendingExitCalls(), 2);

	FConnectPendingRequests::CancelOthers();
	ASSERT_EQ(Other.Num(), 1);
	ExpectLocal(Other[0], 1, TEXT("canceled by caller"));
	EXPECT_TRUE(OtherCall->Sent.Last().Request->bCancelled);
	EXPECT_TRUE(Answered.IsEmpty());
	EXPECT_TRUE(Retrying.IsEmpty());
	EXPECT_FALSE(AnsweredCall->Sent.Last().Request->bCancelled);
	EXPECT_FALSE(FConnectPendingRequests::WaitForExitCalls(0.02)) << "two exit calls are on their way";

	AnsweredCall->Answer(true, FResp());
	RetryingCall->AnswerError(14);
	ASSERT_EQ(Answered.Num(), 1);
	EXPECT_TRUE(Answered[0].bOk);
	EXPECT_TRUE(Retrying.IsEmpty()) << "it waits to retry";
	EXPECT_EQ(FConnectPendingRequests::NumPendingExitCalls(), 1);
	EXPECT_FALSE(FConnectPendingRequests::WaitForExitCalls(0.02));

	FConnectPendingRequests::CancelAll();
	ASSERT_EQ(Retrying.Num(), 1);
	ExpectLocal(Retrying[0], 1, TEXT("canceled by caller"));
	EXPECT_EQ(FConnectPendingRequests::NumPendingCalls(), 0);
	EXPECT_TRUE(FConnectPendingRequests::WaitForExitCalls(0.02));
	StepVirtual(10.0, 0.05);
	EXPECT_EQ(RetryingCall->Sent.Num(), 1) << "nothing is sent after the exit";
	EXPECT_EQ(Other.Num() + Answered.Num() + Retrying.Num(), 3) << "each call completes once";
}

// At the exit a call that goes when the line is back is one of the exit's own, whenever it began: one waiting on its
// backoff is sent at once and waited for, and so is one on its way whose answer can reach the exit (sent again at once
// when that answer fails it); one on its way whose answer cannot (its requests not relayed) is cancelled with the rest,
// as is a call that waits out its backoff.
TEST_F(ConnectCallLifecycle, AtTheExitACallThatGoesWhenTheLineIsBackIsOneOfItsOwn)
{
	FConnectPendingRequests::CancelAll();
	const auto MakeRetrying = [this](bool bGoesWhenLineBack, bool bAnswerAtExit)
	{
		const TSharedRef<FCall> Call = MakeCall();
		Call->RetrySource = EConnectRetrySource::CallPolicy;
		Call->RetryPolicy.InitialBackoff = FTimespan::FromSeconds(30.0);
		Call->bGoesWhenLineBack = bGoesWhenLineBack;
		Call->bAnswerAtExit = bAnswerAtExit;
		return Call;
	};
	const TSharedRef<FCall> Waiting = MakeRetrying(true, false);
	const TSharedRef<FCall> OnItsWay = MakeRetrying(true, true);
	const TSharedRef<FCall> Unrelayed = MakeRetrying(true, false);
	const TSharedRef<FCall> WaitsItOut = MakeRetrying(false, true);
	TArray<TProtoResult<FResp>> WaitingResults, OnItsWayResults, UnrelayedResults, WaitsItOutResults;
	Collect(Waiting, WaitingResults);
	Collect(OnItsWay, OnItsWayResults);
	Collect(Unrelayed, UnrelayedResults);
	Collect(WaitsItOut, WaitsItOutResults);
	for (const TSharedRef<FCall>& Call : {Waiting, OnItsWay, Unrelayed, WaitsItOut})
	{
		Call->Start();
	}
	Waiting->AnswerError(14);
	WaitsItOut->AnswerError(14);
	ASSERT_TRUE(Waiting->IsWaitingForLine());
	EXPECT_EQ(FConnectPendingRequests::NumPendingExitCalls(), 0);

	FConnectPendingRequests::CancelOthers();
	EXPECT_EQ(Waiting->Sent.Num(), 2) << "the call waiting on its backoff was not sent at once";
	EXPECT_TRUE(WaitingResults.IsEmpty());
	EXPECT_TRUE(OnItsWayResults.IsEmpty());
	EXPECT_FALSE(OnItsWay->Sent.Last().Request->bCancelled);
	EXPECT_TRUE(IsCancelled(UnrelayedResults));
	EXPECT_TRUE(IsCancelled(WaitsItOutResults));
	EXPECT_EQ(WaitsItOut->Sent.Num(), 1);
	EXPECT_EQ(FConnectPendingRequests::NumPendingExitCalls(), 2);

	// The one on its way fails: it goes again from the exit's wait, which waits out no backoff.
	OnItsWay->AnswerError(14);
	EXPECT_FALSE(FConnectPendingRequests::WaitForExitCalls(0.02));
	EXPECT_EQ(OnItsWay->Sent.Num(), 2) << "the exit's call on its way was not sent again at once";
	Waiting->Answer(true, FResp());
	OnItsWay->Answer(true, FResp());
	EXPECT_TRUE(FConnectPendingRequests::WaitForExitCalls(0.02));
	ASSERT_EQ(WaitingResults.Num(), 1);
	EXPECT_TRUE(WaitingResults[0].bOk);
	ASSERT_EQ(OnItsWayResults.Num(), 1);
	EXPECT_TRUE(OnItsWayResults[0].bOk);
	FConnectPendingRequests::CancelAll();
}

// Where the announce stands when the withdrawal is due decides: one whose request is on its way is waited for, whatever
// its answer (one that makes it go again included: it is then cancelled before it does); one that has no request on
// its way (held by a request hook, waiting to retry) is cancelled then, and never sent afterwards; one that has ended
// is passed over.
TEST_F(ConnectCallLifecycle, AWithdrawalGoesOnceNoAnnounceItTakesThePlaceOfCanStillReachTheService)
{
	enum class EAnnounce { OnItsWay, HeldByARequestHook, WaitingToRetry, Ended };
	enum class EAnswer { None, Ok, Refused, Unavailable };
	struct FRow
	{
		const char* Name;
		EAnnounce Announce;
		/** The announce's answer once the withdrawal waits (None: the withdrawal does not wait). */
		EAnswer Answer;
		/** How the announce ended: 0 ok, else its error code (1: cancelled). */
		int32 AnnounceCode;
	};
	const FRow Rows[] = {
		{"on its way, then answered", EAnnounce::OnItsWay, EAnswer::Ok, 0},
		{"on its way, then refused", EAnnounce::OnItsWay, EAnswer::Refused, 5},
		{"on its way, then answered unavailable, to be sent again", EAnnounce::OnItsWay, EAnswer::Unavailable, 1},
		{"held by a request hook", EAnnounce::HeldByARequestHook, EAnswer::None, 1},
		{"waiting to be sent again", EAnnounce::WaitingToRetry, EAnswer::None, 1},
		{"ended", EAnnounce::Ended, EAnswer::None, 0},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		TArray<TProtoResult<FResp>> Announced;
		TArray<TProtoResult<FResp>> Withdrawn;
		const TSharedRef<FCall> Announce = MakeCall(true);
		Collect(Announce, Announced);
		const TSharedRef<FRecordingInterceptor> Hook = MakeShared<FRecordingInterceptor>("hook", Log);
		if (Row.Announce == EAnnounce::HeldByARequestHook)
		{
			Hook->bHold = true;
			Announce->Interceptors.Add(Hook);
		}
		FConnectAnnounceCalls Announces;
		Announces.Announce(TEXT("presence p1"), Announce);
		EXPECT_TRUE(Announce->bAnswerAtExit);
		Announce->Start();
		if (Row.Announce == EAnnounce::WaitingToRetry)
		{
			Announce->AnswerError(14);
		}
		else if (Row.Announce == EAnnounce::Ended)
		{
			Announce->Answer(true, FResp());
		}
		const int32 AnnounceSends = Announce->Sent.Num();

		const TSharedRef<FCall> Withdrawal = MakeCall();
		Collect(Withdrawal, Withdrawn);
		Announces.Withdraw(TEXT("PRESENCE p1"), Withdrawal);
		Withdrawal->Start();
		if (Row.Answer != EAnswer::None)
		{
			EXPECT_EQ(Withdrawal->Sent.Num(), 0) << "the withdrawal went while the announce was on its way";
			EXPECT_TRUE(Announced.IsEmpty());
			StepVirtual(5.0, 0.05);
			EXPECT_EQ(Withdrawal->Sent.Num(), 0) << "the withdrawal went on a timer";
			if (Row.Answer == EAnswer::Ok)
			{
				Announce->Answer(true, FResp());
			}
			else
			{
				Announce->AnswerError(Row.Answer == EAnswer::Refused ? 5 : 14);
			}
		}
		ASSERT_EQ(Withdrawal->Sent.Num(), 1) << "the withdrawal did not go once nothing could overtake it";
		ASSERT_EQ(Announced.Num(), 1);
		EXPECT_EQ(Announced[0].bOk ? 0 : Announced[0].Error().RawCode, Row.AnnounceCode);
		if (Row.AnnounceCode == 1)
		{
			EXPECT_TRUE(IsCancelled(Announced));
		}

		// Nothing of the announce goes afterwards: not a continuation its hook kept, not a retry on its timer.
		if (Hook->Held)
		{
			Hook->Held(TOptional<FZizevaProtoError>());
		}
		StepVirtual(10.0, 0.05);
		EXPECT_EQ(Announce->Sent.Num(), AnnounceSends);
		EXPECT_EQ(Announced.Num(), 1);
		Withdrawal->Answer(true, FResp());
		ASSERT_EQ(Withdrawn.Num(), 1);
		EXPECT_TRUE(Withdrawn[0].bOk);
	}
}

// Announces of other things, and those of the same thing begun after the withdrawal, are not waited for (an announce
// begun after it waits for the withdrawal instead); of several on their way the withdrawal waits for the last to be
// answered. A withdrawal cancelled while it waits ends once and is never sent.
TEST_F(ConnectCallLifecycle, AWithdrawalWaitsForEveryAnnounceOfTheSameThingAndNoOther)
{
	FConnectAnnounceCalls Announces;
	TArray<TProtoResult<FResp>> Ignored;
	const TSharedRef<FCall> First = MakeCall();
	Collect(First, Ignored);
	const TSharedRef<FCall> Second = MakeCall();
	Collect(Second, Ignored);
	const TSharedRef<FCall> OtherThing = MakeCall();
	Collect(OtherThing, Ignored);
	Announces.Announce(TEXT("presence p1"), First);
	Announces.Announce(TEXT("presence p1"), Second);
	Announces.Announce(TEXT("presence p2"), OtherThing);
	for (const TSharedRef<FCall>& Call : {First, Second, OtherThing})
	{
		Call->Start();
	}
	TArray<TProtoResult<FResp>> Withdrawn;
	const TSharedRef<FCall> Withdrawal = MakeCall();
	Collect(Withdrawal, Withdrawn);
	Announces.Withdraw(TEXT("presence p1"), Withdrawal);
	Withdrawal->Start();
	TArray<TProtoResult<FResp>> LaterResults;
	const TSharedRef<FCall> Later = MakeCall();
	Collect(Later, LaterResults);
	Announces.Announce(TEXT("presence p1"), Later);
	Later->Start();
	EXPECT_EQ(Later->Sent.Num(), 0) << "an announce begun after the withdrawal went before it";

	Second->Answer(true, FResp());
	EXPECT_EQ(Withdrawal->Sent.Num(), 0) << "one announce of the same thing is still on its way";
	First->AnswerError(13);
	EXPECT_EQ(Withdrawal->Sent.Num(), 1);
	EXPECT_TRUE(LaterResults.IsEmpty()) << "the withdrawal cancelled an announce begun after it";
	EXPECT_EQ(Later->Sent.Num(), 0) << "an announce begun after the withdrawal went while it was on its way";
	Withdrawal->Answer(true, FResp());
	EXPECT_EQ(Later->Sent.Num(), 1) << "an announce begun after the withdrawal did not go once it was answered";
	EXPECT_FALSE(OtherThing->IsFinished());

	// Cancelled while it waits: it ends at once, and the announce's answer sends nothing.
	TArray<TProtoResult<FResp>> Cancelled;
	const TSharedRef<FCall> Again = MakeCall();
	Collect(Again, Cancelled);
	Announces.Withdraw(TEXT("presence p2"), Again);
	Again->Start();
	Again->Cancel();
	EXPECT_TRUE(IsCancelled(Cancelled));
	OtherThing->Answer(true, FResp());
	StepVirtual(1.0, 0.05);
	EXPECT_EQ(Again->Sent.Num(), 0);
	EXPECT_EQ(Cancelled.Num(), 1);
	// The calls still open end while what their listeners fill lives.
	FConnectPendingRequests::CancelAll();
}

// An announce (a claim) asked after a withdrawal (a release) of the same thing goes only once the withdrawal has ended,
// wherever the withdrawal stands when the announce is asked: waiting for an announce before it, on its way, waiting to
// be sent again. Sent at once, it could reach the service first and be undone by the withdrawal asked before it. One
// whose withdrawal ends with its request still on its way is cancelled, unsent: the withdrawal may yet land after it.
TEST_F(ConnectCallLifecycle, AnAnnounceAskedAfterAWithdrawalOfTheSameThingGoesOnceTheWithdrawalHasEnded)
{
	enum class EWithdrawal { WaitingForAnAnnounce, OnItsWay, WaitingToRetry, Ended };
	struct FRow
	{
		const char* Name;
		EWithdrawal Withdrawal;
		bool bAnswered;
	};
	const FRow Rows[] = {
		{"the withdrawal waits for an announce before it, then is answered", EWithdrawal::WaitingForAnAnnounce, true},
		{"the withdrawal is on its way, then is answered", EWithdrawal::OnItsWay, true},
		{"the withdrawal is on its way, then is cancelled there", EWithdrawal::OnItsWay, false},
		{"the withdrawal waits to be sent again, then is answered", EWithdrawal::WaitingToRetry, true},
		{"the withdrawal has ended", EWithdrawal::Ended, true},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		FConnectAnnounceCalls Announces;
		TArray<TProtoResult<FResp>> Ignored;
		const TSharedRef<FCall> Earlier = MakeCall();
		Collect(Earlier, Ignored);
		Announces.Announce(TEXT("lease l1"), Earlier);
		Earlier->Start();
		// Side-effect free, so that an unavailable answer sends it again after a backoff.
		const TSharedRef<FCall> Withdrawal = MakeCall(Row.Withdrawal == EWithdrawal::WaitingToRetry);
		Collect(Withdrawal, Ignored);
		Announces.Withdraw(TEXT("lease l1"), Withdrawal);
		Withdrawal->Start();
		if (Row.Withdrawal != EWithdrawal::WaitingForAnAnnounce)
		{
			Earlier->Answer(true, FResp());
			ASSERT_EQ(Withdrawal->Sent.Num(), 1);
		}
		if (Row.Withdrawal == EWithdrawal::WaitingToRetry)
		{
			Withdrawal->AnswerError(14);
		}
		else if (Row.Withdrawal == EWithdrawal::Ended)
		{
			Withdrawal->Answer(true, FResp());
		}

		TArray<TProtoResult<FResp>> LaterResults;
		const TSharedRef<FCall> Later = MakeCall();
		Collect(Later, LaterResults);
		Announces.Announce(TEXT("LEASE l1"), Later);
		Later->Start();
		if (Row.Withdrawal == EWithdrawal::Ended)
		{
			EXPECT_EQ(Later->Sent.Num(), 1) << "an announce after a withdrawal that has ended waited";
			// The calls still open end while what their listeners fill lives.
			FConnectPendingRequests::CancelAll();
			continue;
		}
		EXPECT_EQ(Later->Sent.Num(), 0) << "the announce went before the withdrawal asked first had ended";
		StepVirtual(5.0, 0.05);
		EXPECT_EQ(Later->Sent.Num(), 0) << "the announce went on a timer";
		if (Row.Withdrawal == EWithdrawal::WaitingForAnAnnounce)
		{
			Earlier->Answer(true, FResp());
			ASSERT_EQ(Withdrawal->Sent.Num(), 1);
			EXPECT_EQ(Later->Sent.Num(), 0) << "the announce went with the withdrawal";
		}
		if (Row.Withdrawal == EWithdrawal::WaitingToRetry)
		{
			ASSERT_EQ(Withdrawal->Sent.Num(), 2) << "the withdrawal was not sent again";
		}
		if (Row.bAnswered)
		{
			Withdrawal->Answer(true, FResp());
			EXPECT_EQ(Later->Sent.Num(), 1) << "the announce did not go once the withdrawal was answered";
			EXPECT_TRUE(LaterResults.IsEmpty());
		}
		else
		{
			Withdrawal->Cancel();
			EXPECT_TRUE(IsCancelled(LaterResults)) << "the announce was not cancelled though the withdrawal may land after it";
			StepVirtual(5.0, 0.05);
			EXPECT_EQ(Later->Sent.Num(), 0);
		}
		FConnectPendingRequests::CancelAll();
	}
}

// An announce that says all of its thing anew (a presence) takes the place of an earlier one of the same thing that
// waits for a withdrawal asked before it. That one is cancelled unsent, so that a withdrawal held long does not release a
// burst of updates that each say less than the last. One on its way, one waiting to be sent again (its caller may wait
// for its answer), and one of an announce that does not overtake (a claim) go as they were.
TEST_F(ConnectCallLifecycle, AnAnnounceThatSaysAllAnewOvertakesAnEarlierOneThatHasNotGone)
{
	enum class EEarlier { BehindAWithdrawal, WaitingToRetry, OnItsWay };
	struct FRow
	{
		const char* Name;
		EEarlier Earlier;
		bool bOvertakes;
		bool bCancelled;
	};
	const FRow Rows[] = {
		{"waiting for a withdrawal asked before it", EEarlier::BehindAWithdrawal, true, true},
		{"waiting to be sent again", EEarlier::WaitingToRetry, true, false},
		{"on its way", EEarlier::OnItsWay, true, false},
		{"waiting for a withdrawal, the later one not overtaking", EEarlier::BehindAWithdrawal, false, false},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		FConnectAnnounceCalls Announces;
		TArray<TProtoResult<FResp>> Ignored;
		TSharedPtr<FCall> Withdrawal;
		if (Row.Earlier == EEarlier::BehindAWithdrawal)
		{
			Withdrawal = MakeCall();
			Collect(Withdrawal.ToSharedRef(), Ignored);
			Announces.Withdraw(TEXT("presence p1"), Withdrawal.ToSharedRef());
			Withdrawal->Start();
			ASSERT_EQ(Withdrawal->Sent.Num(), 1);
		}
		EXPECT_FALSE(Announces.IsAnnounced(TEXT("presence p1")));
		TArray<TProtoResult<FResp>> EarlierResults;
		// Side-effect free, so that an unavailable answer sends it again after a backoff.
		const TSharedRef<FCall> Earlier = MakeCall(Row.Earlier == EEarlier::WaitingToRetry);
		Collect(Earlier, EarlierResults);
		Announces.Announce(TEXT("presence p1"), Earlier, true);
		Earlier->Start();
		EXPECT_TRUE(Announces.IsAnnounced(TEXT("PRESENCE p1")));
		if (Row.Earlier == EEarlier::WaitingToRetry)
		{
			ASSERT_EQ(Earlier->Sent.Num(), 1);
			Earlier->AnswerError(14);
			ASSERT_FALSE(Earlier->IsFinished());
		}

		const TSharedRef<FCall> Later = MakeCall();
		Collect(Later, Ignored);
		Announces.Announce(TEXT("presence p1"), Later, Row.bOvertakes);
		Later->Start();
		EXPECT_EQ(IsCancelled(EarlierResults), Row.bCancelled);
		if (Withdrawal.IsValid())
		{
			EXPECT_EQ(Later->Sent.Num(), 0) << "it went before the withdrawal asked first";
			Withdrawal->Answer(true, FResp());
		}
		StepVirtual(5.0, 0.05);
		EXPECT_EQ(Later->Sent.Num(), 1);
		EXPECT_EQ(Earlier->Sent.Num() > 0, Row.Earlier != EEarlier::BehindAWithdrawal || !Row.bCancelled);
		if (Row.bCancelled)
		{
			EXPECT_EQ(Earlier->Sent.Num(), Row.Earlier == EEarlier::WaitingToRetry ? 1 : 0) << "the overtaken announce went";
		}

		// A withdrawal is the last word until the next announce; a rename carries that.
		const TSharedRef<FCall> Clear = MakeCall();
		Collect(Clear, Ignored);
		Announces.Withdraw(TEXT("presence p1"), Clear);
		EXPECT_FALSE(Announces.IsAnnounced(TEXT("presence p1")));
		Announces.Rename(TEXT("presence p1"), TEXT("presence p1 of u1"));
		EXPECT_FALSE(Announces.IsAnnounced(TEXT("presence p1 of u1")));
		FConnectPendingRequests::CancelAll();
	}
}

// Whether a call that rode out a busy service may have been carried out is read from every one of its sends, not from how
// it ended: the service's refusal and a word that it is too busy (its own, or a front's 429) leave nothing carried out,
// whatever ends the call after them (its deadline as it waits to go again); a send answered without the service's word on
// what it did (its unknown, a gateway's page, no answer at all) or out of time on its way may have been. Only those that
// had no answer of the service's own may land later.
TEST_F(ConnectCallLifecycle, WhetherACallMayHaveBeenCarriedOutIsReadFromEverySend)
{
	struct FAnswer
	{
		int32 Code;
		/** A front's page of that status; 0 for the service's own answer or none. */
		int32 HttpStatus;
		bool bAnswered;
		bool bNeverReached;
	};
	struct FRow
	{
		const char* Name;
		TArray<FAnswer> Answers;
		/** The call's deadline comes with its next send on its way, rather than while it waits to send it. */
		bool bOutOfTimeOnItsWay;
		bool bCarriedOut;
		bool bLate;
	};
	const FAnswer Busy{8, 0, true, false};
	const FAnswer Unavailable{14, 0, true, false};
	const FRow Rows[] = {
		{"the service too busy, then its time runs out", {Busy, Unavailable}, false, false, false},
		{"a front's 429, then its time runs out", {{8, 429, true, false}}, false, false, false},
		{"the service's refusal", {Busy, {5, 0, true, false}}, false, false, false},
		{"no connection made, then its time runs out", {{14, 0, false, true}}, false, false, false},
		{"the service's unknown, then too busy", {{2, 0, true, false}, Busy}, false, true, false},
		{"a gateway's 503 page, then too busy", {{14, 503, true, false}, Busy}, false, true, true},
		{"no answer at all, then too busy", {{14, 0, false, false}, Busy}, false, true, true},
		{"too busy, then out of time on its way", {Busy}, true, true, true},
	};
	FZizevaConnectMetadata Headers;
	Headers.Add(TEXT("content-type"), TEXT("application/json"));
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		TArray<TProtoResult<FResp>> Results;
		const TSharedRef<FCall> Call = MakeCall();
		Collect(Call, Results);
		Call->RideOutBusy(20);
		Call->Timeout = FTimespan::FromSeconds(30.0);
		// Waits drawn the same in every run, none of them ending on the deadline.
		Call->RandomStream = FRandomStream(7);
		Call->Start();
		for (const FAnswer& Answer : Row.Answers)
		{
			ASSERT_FALSE(Call->IsFinished());
			ASSERT_EQ(Call->Sent.Num(), (&Answer - Row.Answers.GetData()) + 1);
			FZizevaProtoError Error = MakeError(EZizevaProtoErrorDomain::Rpc, Answer.Code, TEXT("scripted"));
			Error.HttpStatus = Answer.HttpStatus;
			Error.bNeverReachedService = Answer.bNeverReached;
			Call->Answer(false, FResp(), Error, Answer.bAnswered ? Headers : FZizevaConnectMetadata());
			// Its next send goes within the ride-out's longest wait.
			StepVirtual(FConnectRideOut::LongestWaitSeconds * 1.25, 0.05);
		}
		// Then its time runs out: as it waits to go again, every later send answered too busy at once; or with the next one
		// on its way, unanswered.
		for (int32 Step = 0; Step < 620 && !Call->IsFinished(); ++Step)
		{
			if (!Row.bOutOfTimeOnItsWay && Call->IsOnItsWay())
			{
				Call->Answer(false, FResp(), MakeError(EZizevaProtoErrorDomain::Rpc, 8, TEXT("scripted")), Headers);
			}
			StepVirtual(0.05, 0.05);
		}
		ASSERT_EQ(Results.Num(), 1);
		EXPECT_EQ(Call->MayHaveBeenCarriedOut(), Row.bCarriedOut);
		EXPECT_EQ(Call->MayLandLate(), Row.bLate);
		FConnectPendingRequests::CancelAll();
		// The next row's call of the same request goes at once only once the ride-out's shortest wait after this one's last
		// busy answer is over.
		StepVirtual(FConnectRideOut::FirstWaitSeconds, 0.05);
	}
}

// A withdrawal that rides out a busy service (a lease's release) and that the plugin ends itself (the exit's cancel as it
// waits to go again, or its time running out while every later send is answered too busy) says what the service last
// said of it: busy when its last answer was busy, whichever code said so; unconfirmed, naming that send's answer, when one
// of its sends may have been carried out, though the service was too busy for a later one; could not connect when none of
// its sends reached the service; not sent when none went. A send on its way when the call is cancelled may have landed;
// the service's own refusal, after a busy answer, stands.
TEST_F(ConnectCallLifecycle, AWithdrawalThePluginEndsSaysWhatTheServiceLastSaidOfIt)
{
	enum class ESend { Busy, Unavailable, NoAnswer, Gateway503, CouldNotConnect, Refused };
	enum class EEnd { CancelWaiting, CancelOnItsWay, BusyToItsDeadline, CancelUnsent, Answered };
	struct FRow
	{
		const char* Name;
		TArray<ESend> Sends;
		EEnd End;
		EConnectAnswer Answer;
		const TCHAR* Said;
	};
	const FRow Rows[] = {
		{"too busy, cancelled as it waited to go again", {ESend::Busy}, EEnd::CancelWaiting, EConnectAnswer::Busy,
			TEXT("lease not released (the service was too busy for it: [rpc:resource_exhausted] shedding)")},
		{"its own unavailable, then too busy to its deadline", {ESend::Unavailable}, EEnd::BusyToItsDeadline, EConnectAnswer::Busy,
			TEXT("lease not released (the service was too busy for it: [rpc:resource_exhausted] shedding)")},
		{"its own unavailable, cancelled as it waited to go again", {ESend::Unavailable}, EEnd::CancelWaiting, EConnectAnswer::Busy,
			TEXT("lease not released (the service was too busy for it: [rpc:unavailable] draining)")},
		{"too busy, cancelled with its next send on its way", {ESend::Busy}, EEnd::CancelOnItsWay, EConnectAnswer::NoWord,
			TEXT("lease unconfirmed (sent, no answer: [local:canceled] canceled by caller)")},
		{"no answer, then too busy, cancelled as it waited", {ESend::NoAnswer, ESend::Busy}, EEnd::CancelWaiting, EConnectAnswer::NoWord,
			TEXT("lease unconfirmed (sent, no answer: [rpc:unavailable] HTTP request failed (no response))")},
		{"a gateway's 503, then too busy to its deadline", {ESend::Gateway503}, EEnd::BusyToItsDeadline, EConnectAnswer::NoWord,
			TEXT("lease unconfirmed (sent; its answer, [rpc:unavailable] HTTP 503, does not say whether it was done)")},
		{"could not connect, cancelled as it waited", {ESend::CouldNotConnect}, EEnd::CancelWaiting, EConnectAnswer::NoWord,
			TEXT("lease not released (could not connect: [rpc:unavailable] HTTP request failed (no response))")},
		{"a gateway's 503, then could not connect, cancelled as it waited", {ESend::Gateway503, ESend::CouldNotConnect}, EEnd::CancelWaiting, EConnectAnswer::NoWord,
			TEXT("lease unconfirmed (sent; its answer, [rpc:unavailable] HTTP 503, does not say whether it was done)")},
		{"cancelled before its first send", {}, EEnd::CancelUnsent, EConnectAnswer::NoWord, TEXT("lease not released (not sent: [local:canceled] canceled by caller)")},
		{"too busy, then refused", {ESend::Busy, ESend::Refused}, EEnd::Answered, EConnectAnswer::Refusal,
			TEXT("lease not released: [rpc:failed_precondition] not the holder")},
	};
	FZizevaConnectMetadata Headers;
	Headers.Add(TEXT("content-type"), TEXT("application/json"));
	const auto Send = [&Headers](FCall& Call, ESend Answer)
	{
		FZizevaProtoError Error = MakeError(EZizevaProtoErrorDomain::Rpc, 14, TEXT("HTTP request failed (no response)"));
		FZizevaConnectMetadata With = Headers;
		switch (Answer)
		{
		case ESend::Busy:
			Error = MakeError(EZizevaProtoErrorDomain::Rpc, 8, TEXT("shedding"));
			break;
		case ESend::Unavailable:
			Error = MakeError(EZizevaProtoErrorDomain::Rpc, 14, TEXT("draining"));
			break;
		case ESend::Gateway503:
			Error = MakeError(EZizevaProtoErrorDomain::Rpc, 14, TEXT("HTTP 503"));
			Error.HttpStatus = 503;
			break;
		case ESend::Refused:
			Error = MakeError(EZizevaProtoErrorDomain::Rpc, 9, TEXT("not the holder"));
			break;
		case ESend::CouldNotConnect:
			Error.bNeverReachedService = true;
			With = FZizevaConnectMetadata();
			break;
		case ESend::NoAnswer:
			With = FZizevaConnectMetadata();
			break;
		}
		Call.Answer(false, FResp(), Error, With);
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		FConnectAnnounceCalls Announces;
		const TSharedRef<FCall> Claim = MakeCall();
		Announces.Announce(TEXT("lease p1"), Claim);
		Claim->Start();
		Claim->Answer(true, FResp(), FZizevaProtoError(), Headers);

		TArray<TProtoResult<FResp>> Released;
		const TSharedRef<FCall> Release = MakeCall();
		Collect(Release, Released);
		Release->RideOutBusy(20);
		Release->Timeout = FTimespan::FromSeconds(30.0);
		// Waits drawn the same in every run.
		Release->RandomStream = FRandomStream(7);
		const TSharedRef<FRecordingInterceptor> Hook = MakeShared<FRecordingInterceptor>("hook", Log);
		Hook->bHold = Row.End == EEnd::CancelUnsent;
		Release->Interceptors.Add(Hook);
		Announces.Withdraw(TEXT("lease p1"), Release);
		Release->Start();
		for (int32 Index = 0; Index < Row.Sends.Num(); ++Index)
		{
			ASSERT_FALSE(Release->IsFinished());
			ASSERT_TRUE(Release->IsOnItsWay());
			Send(*Release, Row.Sends[Index]);
			if (Index + 1 < Row.Sends.Num())
			{
				// Its next send goes within the ride-out's longest wait.
				StepVirtual(FConnectRideOut::LongestWaitSeconds * 1.25, 0.05);
			}
		}
		switch (Row.End)
		{
		case EEnd::CancelWaiting:
			ASSERT_FALSE(Release->IsOnItsWay());
			Release->Cancel();
			break;
		case EEnd::CancelOnItsWay:
			StepVirtual(FConnectRideOut::LongestWaitSeconds * 1.25, 0.05);
			ASSERT_TRUE(Release->IsOnItsWay());
			Release->Cancel();
			break;
		case EEnd::BusyToItsDeadline:
			for (int32 Step = 0; Step < 700 && !Release->IsFinished(); ++Step)
			{
				if (Release->IsOnItsWay())
				{
					Send(*Release, ESend::Busy);
				}
				StepVirtual(0.05, 0.05);
			}
			break;
		case EEnd::CancelUnsent:
			ASSERT_TRUE(Release->Sent.IsEmpty());
			Release->Cancel();
			break;
		case EEnd::Answered:
			break;
		}
		ASSERT_EQ(Released.Num(), 1);
		ASSERT_FALSE(Released[0].bOk);
		EXPECT_EQ(Release->ReadEnd(false, Released[0].Error(), Released[0].Headers.Entries.Num() > 0).Answer, Row.Answer);
		const FString Said = Announces.DescribeWithdrawal(TEXT("lease p1"), *Release, false, Released[0].Error(), Released[0].Headers.Entries.Num() > 0, TEXT("lease"),
			TEXT("release"), TEXT("released"), TEXT("a claim"));
		EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Said)), std::string(TCHAR_TO_UTF8(Row.Said)));
		// The hook calls on the request it held back, as every interceptor does once: late, after the cancel, it sends
		// nothing. Until then its continuation holds the chain, and the chain the hook.
		if (Hook->Held)
		{
			Hook->Held(TOptional<FZizevaProtoError>());
			StepVirtual(0.1, 0.05);
			EXPECT_TRUE(Release->Sent.IsEmpty());
		}
		FConnectPendingRequests::CancelAll();
		// The next row's claim of the same request goes at once only once the ride-out's shortest wait after this row's
		// last busy answer is over.
		StepVirtual(FConnectRideOut::FirstWaitSeconds, 0.05);
	}
}

// Whether an announce's attempt may still land decides what its withdrawal can say: the service's own answer (a success
// or its own error, with its headers) is the service's last word on it, and an attempt that could not connect never
// reached it; a front's page (a gateway's 504, a code only its status gave), no answer at all, and an end with the
// request on its way leave the announce free to land after the withdrawal. The withdrawal then says so (its response
// context too), whether it was asked while the announce was on its way or after it had ended; the next withdrawal of
// the same thing no longer does. An announce that never reached the service set nothing there: its withdrawal has nothing
// to clear, whatever its own answer. A withdrawal asked while the announce was on its way goes once the announce has run
// its course, out of time included; only a cancel of the announce gives it up unsent.
TEST_F(ConnectCallLifecycle, AnAnnounceThatMayStillLandLeavesItsWithdrawalUnconfirmed)
{
	enum class EEnd { ServiceOk, ServiceError, CouldNotConnect, GatewayPage, NoAnswer, OutOfTime, CancelledOnItsWay };
	struct FRow
	{
		const char* Name;
		EEnd End;
		bool bLate;
	};
	const FRow Rows[] = {
		{"the service's answer", EEnd::ServiceOk, false},
		{"the service's own error", EEnd::ServiceError, false},
		{"no connection made", EEnd::CouldNotConnect, false},
		{"a gateway's 504 page", EEnd::GatewayPage, true},
		{"no answer at all", EEnd::NoAnswer, true},
		{"out of time with its request on its way", EEnd::OutOfTime, true},
		{"cancelled with its request on its way", EEnd::CancelledOnItsWay, true},
	};
	struct FContextSeen final : IConnectInterceptor
	{
		TArray<bool> MayBeUndone;
		TArray<bool> HeldBehindEarlier;
		virtual void OnResponse(FConnectResponseContext& Context) override
		{
			MayBeUndone.Add(Context.bMayBeUndone);
			HeldBehindEarlier.Add(Context.bHeldBehindEarlier);
		}
	};
	// What the record says while the announce's answer is read (a watcher's response hook, as the host's), before the
	// announce's end is noted.
	struct FRecordRead final : IConnectInterceptor
	{
		const FConnectAnnounceCalls* Announces = nullptr;
		TArray<bool> MayHaveSet;
		virtual void OnResponse(FConnectResponseContext& Context) override
		{
			MayHaveSet.Add(Announces->MayHaveSet(TEXT("presence p1")));
		}
	};
	FZizevaConnectMetadata Headers;
	Headers.Add(TEXT("content-type"), TEXT("application/json"));
	for (const FRow& Row : Rows)
	{
		for (const bool bWithdrawFirst : {true, false})
		{
			SCOPED_TRACE(std::string(Row.Name) + (bWithdrawFirst ? ", withdrawn while it was on its way" : ", withdrawn after it ended"));
			FConnectAnnounceCalls Announces;
			TArray<TProtoResult<FResp>> Ignored;
			TArray<TProtoResult<FResp>> Withdrawn;
			const TSharedRef<FCall> Announce = MakeCall();
			Collect(Announce, Ignored);
			const TSharedRef<FRecordRead> Read = MakeShared<FRecordRead>();
			Read->Announces = &Announces;
			Announce->Interceptors.Add(Read);
			Announces.Announce(TEXT("presence p1"), Announce);
			if (Row.End == EEnd::OutOfTime)
			{
				Announce->Timeout = FTimespan::FromSeconds(1.0);
			}
			Announce->Start();
			const double AnnouncedAt = FPlatformTime::Seconds();
			const TSharedRef<FCall> Withdrawal = MakeCall();
			const TSharedRef<FContextSeen> Seen = MakeShared<FContextSeen>();
			Withdrawal->Interceptors.Add(Seen);
			Collect(Withdrawal, Withdrawn);
			const auto Withdraw = [&]()
			{
				Announces.Withdraw(TEXT("presence p1"), Withdrawal);
				Withdrawal->Start();
			};
			if (bWithdrawFirst)
			{
				Withdraw();
				EXPECT_EQ(Withdrawal->Sent.Num(), 0);
			}
			switch (Row.End)
			{
			case EEnd::ServiceOk:
				Announce->Answer(true, FResp(), FZizevaProtoError(), Headers);
				break;
			case EEnd::ServiceError:
				Announce->Answer(false, FResp(), MakeError(EZizevaProtoErrorDomain::Rpc, 13, TEXT("boom")), Headers);
				break;
			case EEnd::GatewayPage:
			{
				FZizevaProtoError Page = MakeError(EZizevaProtoErrorDomain::Rpc, 14, TEXT("HTTP 504"));
				Page.HttpStatus = 504;
				Announce->Answer(false, FResp(), Page, Headers);
				break;
			}
			case EEnd::CouldNotConnect:
			{
				FZizevaProtoError Refused = MakeError(EZizevaProtoErrorDomain::Rpc, 14, TEXT("HTTP request failed (no response)"));
				Refused.bNeverReachedService = true;
				Announce->Answer(false, FResp(), Refused);
				break;
			}
			case EEnd::NoAnswer:
				Announce->AnswerError(14, TEXT("HTTP request failed (no response)"));
				break;
			case EEnd::OutOfTime:
				StepVirtual(1.5, 0.05);
				ASSERT_TRUE(Announce->IsFinished());
				break;
			case EEnd::CancelledOnItsWay:
				Announce->Cancel();
				break;
			}
			EXPECT_EQ(Announce->MayLandLate(), Row.bLate);
			EXPECT_EQ(Read->MayHaveSet, TArray<bool>{Row.End != EEnd::CouldNotConnect}) << "the record, read as the announce's answer was";
			// Let the ended announce go: only what was noted of it is left.
			StepVirtual(0.1, 0.05);
			if (!bWithdrawFirst)
			{
				Withdraw();
			}
			if (Row.End == EEnd::CancelledOnItsWay && bWithdrawFirst)
			{
				// It could not wait for an answer that will not come: it ends unsent, and says why.
				ASSERT_EQ(Withdrawn.Num(), 1);
				EXPECT_EQ(Withdrawal->Sent.Num(), 0);
				EXPECT_TRUE(Withdrawal->EndedHeldBehindEarlier());
				EXPECT_EQ(Seen->HeldBehindEarlier, TArray<bool>{true});
				EXPECT_EQ(Announces.DescribeWithdrawal(TEXT("presence p1"), *Withdrawal, false, Withdrawn[0].Error(), false, TEXT("presence"), TEXT("clear"), TEXT("cleared"), TEXT("an update")),
					TEXT("presence unconfirmed (not sent: it waited for the answer of an update of it sent before, which may still land)"));
				FConnectPendingRequests::CancelAll();
				continue;
			}
			ASSERT_EQ(Withdrawal->Sent.Num(), 1);
			Withdrawal->Answer(true, FResp(), FZizevaProtoError(), Headers);
			ASSERT_EQ(Withdrawn.Num(), 1);
			EXPECT_EQ(Withdrawal->bMayBeUndone, Row.bLate);
			// Undone, if at all, until the service can no longer carry out the announce.
			EXPECT_DOUBLE_EQ(Withdrawal->MayBeUndoneUntilSeconds, Row.bLate ? AnnouncedAt + FConnectCallCore::MayLandWithinSeconds : 0.0);
			EXPECT_TRUE(Announces.IsLastWord(TEXT("Presence P1"), *Withdrawal));
			EXPECT_EQ(Seen->MayBeUndone, TArray<bool>{Row.bLate});
			EXPECT_EQ(Seen->HeldBehindEarlier, TArray<bool>{false});
			EXPECT_EQ(Announces.MayHaveSet(TEXT("Presence P1")), Row.End != EEnd::CouldNotConnect);
			EXPECT_EQ(Announces.DescribeWithdrawal(TEXT("presence p1"), *Withdrawal, true, FZizevaProtoError(), true, TEXT("presence"), TEXT("clear"), TEXT("cleared"), TEXT("an update")),
				Row.bLate ? TEXT("presence unconfirmed (cleared, but an update of it sent before had no answer of the service's and may still land after that)")
				: Row.End == EEnd::CouldNotConnect ? TEXT("presence: nothing to clear (no update of it reached the service)")
												   : TEXT("presence cleared"));

			// The next withdrawal of the same thing has nothing before it that may land.
			const TSharedRef<FCall> Next = MakeCall();
			Announces.Withdraw(TEXT("presence p1"), Next);
			Next->Start();
			ASSERT_EQ(Next->Sent.Num(), 1);
			Next->Answer(true, FResp(), FZizevaProtoError(), Headers);
			EXPECT_FALSE(Next->bMayBeUndone);
			EXPECT_FALSE(Announces.IsLastWord(TEXT("presence p1"), *Withdrawal)) << "a later withdrawal is the last word";
			const TSharedRef<FCall> Again = MakeCall();
			Announces.Announce(TEXT("presence p1"), Again);
			EXPECT_FALSE(Announces.IsLastWord(TEXT("presence p1"), *Next)) << "so is a later announce";
			FConnectPendingRequests::CancelAll();
		}
	}
	FConnectPendingRequests::CancelAll();
}

// A thing whose full name is learnt after its first announces (whose sign-in they went as): once renamed, they are the
// thing's as if asked under its name. A withdrawal of it waits for one still on its way, says it may be undone by one
// that ended without the service's word, counts what they may have set, and an earlier withdrawal under the name is no
// longer the last word. The name they were asked under keeps nothing.
TEST_F(ConnectCallLifecycle, AnnouncesRenamedToTheNameTheirThingTurnedOutToHaveAreItsOwn)
{
	const TCHAR* const Unnamed = TEXT("host session of ");
	const TCHAR* const Named = TEXT("host session of u1");
	for (const bool bOnItsWay : {true, false})
	{
		SCOPED_TRACE(bOnItsWay ? "the announce is on its way at the rename" : "the announce ended without an answer before the rename");
		FConnectAnnounceCalls Announces;
		TArray<TProtoResult<FResp>> Ignored;
		// An earlier sign-in's withdrawal under the name, answered.
		const TSharedRef<FCall> Earlier = MakeCall();
		Collect(Earlier, Ignored);
		Announces.Withdraw(Named, Earlier);
		Earlier->Start();
		ASSERT_EQ(Earlier->Sent.Num(), 1);
		Earlier->Answer(true, FResp());

		const TSharedRef<FCall> Announce = MakeCall();
		Collect(Announce, Ignored);
		Announces.Announce(Unnamed, Announce);
		Announce->Start();
		const double AnnouncedAt = FPlatformTime::Seconds();
		if (!bOnItsWay)
		{
			Announce->AnswerError(14, TEXT("HTTP request failed (no response)"));
			StepVirtual(0.1, 0.05);
		}
		Announces.Rename(Unnamed, Named);
		EXPECT_FALSE(Announces.IsLastWord(Named, *Earlier)) << "the renamed announce came after it";
		EXPECT_TRUE(Announces.MayHaveSet(Named));
		EXPECT_FALSE(Announces.MayHaveSet(Unnamed));

		const TSharedRef<FCall> Withdrawal = MakeCall();
		Collect(Withdrawal, Ignored);
		Announces.Withdraw(Named, Withdrawal);
		Withdrawal->Start();
		if (bOnItsWay)
		{
			EXPECT_EQ(Withdrawal->Sent.Num(), 0) << "it went before the announce on its way";
			Announce->AnswerError(14, TEXT("HTTP request failed (no response)"));
		}
		ASSERT_EQ(Withdrawal->Sent.Num(), 1);
		Withdrawal->Answer(true, FResp());
		EXPECT_TRUE(Withdrawal->bMayBeUndone);
		EXPECT_DOUBLE_EQ(Withdrawal->MayBeUndoneUntilSeconds, AnnouncedAt + FConnectCallCore::MayLandWithinSeconds);
		EXPECT_TRUE(Announces.IsLastWord(Named, *Withdrawal));

		// Nothing is left under the name they were asked under: a withdrawal there waits for nothing, and nothing undoes it.
		const TSharedRef<FCall> Elsewhere = MakeCall();
		Collect(Elsewhere, Ignored);
		Announces.Withdraw(Unnamed, Elsewhere);
		Elsewhere->Start();
		ASSERT_EQ(Elsewhere->Sent.Num(), 1);
		Elsewhere->Answer(true, FResp());
		EXPECT_FALSE(Elsewhere->bMayBeUndone);
		FConnectPendingRequests::CancelAll();
	}
}

// At the exit, an announce begun before it that a withdrawal of the exit waits for is one of the exit's calls: it is
// not cancelled with the rest, the exit waits for its answer, and the withdrawal goes once it is in. When the exit's
// time is up first, both end cancelled and the withdrawal was never sent.
TEST_F(ConnectCallLifecycle, AtTheExitTheAnnounceAWithdrawalWaitsForIsWaitedForToo)
{
	for (const bool bAnswered : {true, false})
	{
		SCOPED_TRACE(bAnswered ? "the announce answered in the exit's time" : "the announce unanswered");
		FConnectPendingRequests::CancelAll();
		FConnectAnnounceCalls Announces;
		TArray<TProtoResult<FResp>> Announced;
		TArray<TProtoResult<FResp>> Withdrawn;
		TArray<TProtoResult<FResp>> Other;
		const TSharedRef<FCall> Announce = MakeCall();
		Collect(Announce, Announced);
		const TSharedRef<FCall> OtherCall = MakeCall();
		Collect(OtherCall, Other);
		Announces.Announce(TEXT("host session"), Announce);
		Announce->Start();
		OtherCall->Start();
		const TSharedRef<FCall> Withdrawal = MakeCall();
		Collect(Withdrawal, Withdrawn);
		{
			const FConnectPendingRequests::FExitScope ExitCalls;
			Announces.Withdraw(TEXT("host session"), Withdrawal);
			Withdrawal->Start();
		}
		EXPECT_EQ(FConnectPendingRequests::NumPendingExitCalls(), 2);

		FConnectPendingRequests::CancelOthers();
		EXPECT_TRUE(IsCancelled(Other));
		EXPECT_TRUE(Announced.IsEmpty()) << "the exit cancelled the announce its withdrawal waits for";
		EXPECT_FALSE(Announce->Sent.Last().Request->bCancelled);
		EXPECT_FALSE(FConnectPendingRequests::WaitForExitCalls(0.02));
		EXPECT_EQ(Withdrawal->Sent.Num(), 0);

		if (bAnswered)
		{
			Announce->Answer(true, FResp());
			ASSERT_EQ(Withdrawal->Sent.Num(), 1);
			Withdrawal->Answer(true, FResp());
			EXPECT_TRUE(FConnectPendingRequests::WaitForExitCalls(0.02));
			ASSERT_EQ(Withdrawn.Num(), 1);
			EXPECT_TRUE(Withdrawn[0].bOk);
		}
		FConnectPendingRequests::CancelAll();
		EXPECT_EQ(Announced.Num(), 1);
		EXPECT_EQ(Withdrawn.Num(), 1);
		if (!bAnswered)
		{
			EXPECT_TRUE(IsCancelled(Announced));
			EXPECT_TRUE(IsCancelled(Withdrawn));
			EXPECT_EQ(Withdrawal->Sent.Num(), 0) << "the withdrawal went while its announce had no answer";
		}
		EXPECT_EQ(FConnectPendingRequests::NumPendingCalls(), 0);
	}
}

TEST_F(ConnectCallLifecycle, AContinuationKeptByAnInterceptorPinsNothingOnceTheChainHasRun)
{
	for (const bool bCancelledFirst : {false, true})
	{
		SCOPED_TRACE(bCancelledFirst ? "continued after a cancel" : "continued, then answered");
		TArray<TProtoResult<FResp>> Results;
		TSharedPtr<FCall> Call = MakeCall();
		Collect(Call.ToSharedRef(), Results);
		TSharedPtr<FRecordingInterceptor> Holder = MakeShared<FRecordingInterceptor>("holder", Log);
		Holder->bHold = true;
		Call->Interceptors.Add(Holder.ToSharedRef());
		Call->Start();
		ASSERT_TRUE(Holder->Held);
		if (bCancelledFirst)
		{
			Call->Cancel();
		}
		FConnectInterceptorContinue Kept = Holder->Held;
		Holder->Held(TOptional<FZizevaProtoError>());
		if (!bCancelledFirst)
		{
			ASSERT_EQ(Call->Sent.Num(), 1);
			Call->Answer(true, FResp());
		}
		ASSERT_EQ(Results.Num(), 1);

		// The interceptor still holds its continuation, and so does the test; neither keeps the call's
		// interceptors or the call alive.
		const TWeakPtr<FRecordingInterceptor> WeakHolder = Holder;
		const TWeakPtr<FCall> WeakCall = Call;
		Holder.Reset();
		Call.Reset();
		StepVirtual(0.05);
		EXPECT_FALSE(WeakHolder.IsValid()) << "the interceptor is pinned by its own continuation";
		EXPECT_FALSE(WeakCall.IsValid());
		Kept(TOptional<FZizevaProtoError>());
		StepVirtual(0.05);
		EXPECT_EQ(Results.Num(), 1);
	}
}

TEST_F(ConnectCallLifecycle, TheDeadlineFailsTheCallAndCancelsTheAttemptInFlight)
{
	TArray<TProtoResult<FResp>> Results;
	TSharedRef<FCall> Call = MakeCall();
	Collect(Call, Results);
	Call->Timeout = FTimespan::FromSeconds(2.0);
	Call->Start();
	ASSERT_EQ(Call->Sent.Num(), 1);
	EXPECT_EQ(Call->Sent[0].TimeoutMs, 2000);

	StepVirtual(1.9);
	EXPECT_TRUE(Results.IsEmpty());
	StepVirtual(0.2);
	ASSERT_EQ(Results.Num(), 1);
	ExpectLocal(Results[0], 4, TEXT("client deadline exceeded"));
	EXPECT_TRUE(Call->Sent[0].Request->bCancelled);

	Call->Answer(true, FResp());
	EXPECT_EQ(Results.Num(), 1);
}

TEST_F(ConnectCallLifecycle, TheDeadlineSpansInterceptorWaitsAndOfflineParking)
{
	for (const bool bParked : {false, true})
	{
		SCOPED_TRACE(bParked ? "parked" : "interceptor holds the attempt");
		TSharedRef<FConnectTransport> RowTransport = FConnectTransport::Create(TEXT("http://127.0.0.1:9"));
		TSharedRef<FCall> Call = MakeShared<FCall>(RowTransport, CallPath, FReq(), ClientHeaders, true, ClientInterceptors);
		TArray<TProtoResult<FResp>> Results;
		Collect(Call, Results);
		TSharedRef<FRecordingInterceptor> Holder = MakeShared<FRecordingInterceptor>("holder", Log);
		Holder->bHold = true;
		if (bParked)
		{
			RowTransport->SetOfflineGate([] { return true; });
		}
		else
		{
			Call->Interceptors.Add(Holder);
		}
		Call->Timeout = FTimespan::FromMilliseconds(500.0);
		Call->Start();
		StepVirtual(0.6);
		ASSERT_EQ(Results.Num(), 1);
		ExpectLocal(Results[0], 4, TEXT("client deadline exceeded"));

		RowTransport->FlushOfflineQueue();
		if (Holder->Held)
		{
			Holder->Held(TOptional<FZizevaProtoError>());
		}
		StepVirtual(0.1);
		EXPECT_EQ(Call->Sent.Num(), 0);
		EXPECT_EQ(Results.Num(), 1);
	}
}

TEST_F(ConnectCallLifecycle, TimeoutInWholeMillisecondsNeverRoundsAPositiveTimeoutToZero)
{
	struct FRow
	{
		int64 Ticks;
		int64 ExpectedMs;
	};
	const FRow Rows[] = {
		{0, -1},
		{-10000000, -1},
		{15000, 1},
		{5000, 1},
		{1, 1},
		{19999, 1},
		{20000, 2},
		{15000000, 1500},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Ticks);
		TSharedRef<FCall> Call = MakeCall();
		Call->Timeout = FTimespan(Row.Ticks);
		Call->Start();
		ASSERT_EQ(Call->Sent.Num(), 1);
		EXPECT_EQ(Call->Sent[0].TimeoutMs, Row.ExpectedMs);
		EXPECT_EQ(Call->DeadlineTicker.IsValid(), Row.Ticks > 0);
		Call->Cancel();
	}
}

TEST_F(ConnectCallLifecycle, TheCallerMayDropTheCallItIsReleasedOnTheTickAfterCompletion)
{
	TArray<TProtoResult<FResp>> Results;
	TSharedPtr<FCall> Call = MakeCall();
	Collect(Call.ToSharedRef(), Results);
	bool bFinishedRan = false;
	Call->OnFinished.BindLambda([&bFinishedRan, &Results] { bFinishedRan = Results.Num() == 1; });
	Call->Start();
	FCall* Raw = Call.Get();
	TWeakPtr<FCall> Weak = Call;
	Call.Reset();

	StepVirtual(1.0);
	ASSERT_TRUE(Weak.IsValid()) << "a running call must hold itself";
	Raw->Answer(true, FResp());
	EXPECT_EQ(Results.Num(), 1);
	EXPECT_TRUE(bFinishedRan);
	EXPECT_TRUE(Weak.IsValid()) << "released before the next tick";
	StepVirtual(0.01);
	EXPECT_FALSE(Weak.IsValid());
}

TEST_F(ConnectCallLifecycle, AnUnstartedCallThatIsDroppedSendsNothing)
{
	TWeakPtr<FCall> Weak;
	{
		TSharedRef<FCall> Call = MakeCall();
		Weak = Call;
	}
	EXPECT_FALSE(Weak.IsValid());
}

TEST_F(ConnectCallLifecycle, HeadersAreTakenAnewAtEachAttemptAndTheCallsOwnWinIgnoringCase)
{
	ClientHeaders->Add(TEXT("X-Client"), TEXT("one"));
	ClientHeaders->Add(TEXT("x-shared"), TEXT("client"));
	TSharedRef<FCall> Call = MakeCall(true);
	Call->Headers.Add(TEXT("X-SHARED"), TEXT("call"));
	Call->RandomStream = FRandomStream(1);
	Call->Start();

	ClientHeaders->Add(TEXT("X-Client"), TEXT("two"));
	ClientHeaders->Add(TEXT("x-late"), TEXT("yes"));
	Call->AnswerError(14);
	StepVirtual(0.2);
	ASSERT_EQ(Call->Sent.Num(), 2);

	const TMap<FString, FString>& First = Call->Sent[0].Headers;
	EXPECT_EQ(First.Num(), 2);
	EXPECT_EQ(First.FindRef(TEXT("x-client")), TEXT("one"));
	EXPECT_EQ(First.FindRef(TEXT("x-shared")), TEXT("call"));
	bool bCallSpelling = false;
	for (const TPair<FString, FString>& Header : First)
	{
		bCallSpelling |= Header.Key.Equals(TEXT("X-SHARED"), ESearchCase::CaseSensitive);
	}
	EXPECT_TRUE(bCallSpelling);

	const TMap<FString, FString>& Second = Call->Sent[1].Headers;
	EXPECT_EQ(Second.FindRef(TEXT("x-client")), TEXT("two"));
	EXPECT_EQ(Second.FindRef(TEXT("x-shared")), TEXT("call"));
	EXPECT_EQ(Second.FindRef(TEXT("x-late")), TEXT("yes"));
	Call->Cancel();
}

TEST_F(ConnectCallLifecycle, InterceptorsAreSnapshotTransportThenClientThenCallWhenTheCallBegins)
{
	Transport->AddInterceptor(MakeShared<FRecordingInterceptor>("transport", Log));
	ClientInterceptors->Add(MakeShared<FRecordingInterceptor>("client", Log));
	TSharedRef<FCall> Call = MakeCall();
	TSharedRef<FRecordingInterceptor> Own = MakeShared<FRecordingInterceptor>("call", Log);
	Own->SetHeaders.Add(TEXT("x-from-interceptor"), TEXT("1"));
	Call->Interceptors.Add(Own);
	Call->Start();

	// Added after the call began: never seen by it.
	ClientInterceptors->Add(MakeShared<FRecordingInterceptor>("late client", Log));
	Transport->AddInterceptor(MakeShared<FRecordingInterceptor>("late transport", Log));
	Call->Interceptors.Add(MakeShared<FRecordingInterceptor>("late call", Log));

	ASSERT_EQ(Call->Sent.Num(), 1);
	EXPECT_EQ(Call->Sent[0].Headers.FindRef(TEXT("x-from-interceptor")), TEXT("1"));
	EXPECT_EQ(Call->Spec.Procedure, CallPath);
	EXPECT_EQ(Call->Spec.Service, TEXT("zizeva.projects.v1.ProjectsService"));
	EXPECT_EQ(Call->Spec.RequestType, TEXT("zizeva.common.v1.PageRequest"));
	EXPECT_EQ(Call->Spec.ResponseType, TEXT("zizeva.common.v1.PageInfo"));
	EXPECT_FALSE(Call->Spec.bNoSideEffects);
	EXPECT_FALSE(Call->Spec.bStreaming);

	Call->Answer(true, FResp());
	std::vector<std::string> Order;
	for (const FSeen& Seen : *Log)
	{
		Order.push_back(std::string(Seen.bRequest ? "request " : "response ") + Seen.Name);
	}
	EXPECT_EQ(Order, (std::vector<std::string>{"request transport", "request client", "request call", "response call", "response client", "response transport"}));

	// A later call sees the late transport and client ones.
	Log->clear();
	TSharedRef<FCall> Later = MakeCall();
	Later->Start();
	EXPECT_EQ(Log->size(), 4u);
	Later->Cancel();
}

TEST_F(ConnectCallLifecycle, TheRequestContextShowsTheCallsOwnRequestAndItsEditsAreSent)
{
	struct FEditing final : IConnectInterceptor
	{
		FString Json;
		virtual void OnRequest(FConnectRequestContext& Context, FConnectInterceptorContinue Continue) override
		{
			EXPECT_EQ(Context.Message.Struct, FReq::StaticStruct());
			Json = Context.Message.ToJson();
			static_cast<FReq*>(Context.Message.Data)->PerPage = 50;
			Continue(TOptional<FZizevaProtoError>());
		}
	};
	TSharedRef<FEditing> Editing = MakeShared<FEditing>();
	TSharedRef<FCall> Call = MakeCall();
	Call->Interceptors.Add(Editing);
	Call->Start();
	EXPECT_EQ(Editing->Json, TEXT("{\"page\":2}"));
	EXPECT_EQ(Call->Request.PerPage, 50);
	Call->Cancel();
}

TEST_F(ConnectCallLifecycle, AnInterceptorThatAbortsInsideStartCompletesBeforeStartReturns)
{
	TSharedRef<FRecordingInterceptor> Aborting = MakeShared<FRecordingInterceptor>("abort", Log);
	Aborting->AbortWith = MakeError(EZizevaProtoErrorDomain::Auth, 42, TEXT("no session"));
	TSharedRef<FCall> Call = MakeCall();
	Call->Interceptors.Add(Aborting);
	TArray<TProtoResult<FResp>> Before;
	TArray<TProtoResult<FResp>> After;
	Collect(Call, Before);
	Call->Start();
	Collect(Call, After);
	ASSERT_EQ(Before.Num(), 1);
	EXPECT_EQ(Before[0].Error().Domain, EZizevaProtoErrorDomain::Auth);
	EXPECT_EQ(Before[0].Error().RawCode, 42);
	EXPECT_EQ(Call->Sent.Num(), 0);
	StepVirtual(0.1);
	EXPECT_TRUE(After.IsEmpty());
}

TEST_F(ConnectCallLifecycle, AResponseInterceptorsRewriteReachesTheListeners)
{
	TSharedRef<FRecordingInterceptor> Rewriting = MakeShared<FRecordingInterceptor>("rewrite", Log);
	Rewriting->RewriteCode = 7;
	TSharedRef<FCall> Call = MakeCall();
	Call->Interceptors.Add(Rewriting);
	TArray<TProtoResult<FResp>> Results;
	Collect(Call, Results);
	Call->Start();
	Call->AnswerError(5);
	ASSERT_EQ(Results.Num(), 1);
	EXPECT_EQ(Results[0].Error().RawCode, 7);
}

TEST_F(ConnectCallLifecycle, ListenersRunMostRecentFirstEachWithItsOwnCopy)
{
	TSharedRef<FCall> Call = MakeCall();
	std::vector<int> Order;
	Call->OnComplete.AddLambda([&Order](TProtoResult<FResp> Result) { Order.push_back(1); Result.Value().TotalItems = 99; });
	Call->OnComplete.AddLambda([&Order](TProtoResult<FResp> Result) { Order.push_back(2); EXPECT_EQ(Result.Value().TotalItems, 3); });
	Call->Start();
	FResp Response;
	Response.TotalItems = 3;
	Call->Answer(true, Response);
	EXPECT_EQ(Order, (std::vector<int>{2, 1}));
}

TEST_F(ConnectCallLifecycle, TheCallTrackerSeesEachBeginningCallAndMayCancelIt)
{
	TArray<TSharedRef<IConnectActiveCall>> Tracked;
	Transport->SetCallTracker([&Tracked](TSharedRef<IConnectActiveCall> Call) { Tracked.Add(Call); });
	TSharedRef<FCall> Call = MakeCall();
	Call->Start();
	ASSERT_EQ(Tracked.Num(), 1);
	EXPECT_EQ(static_cast<IConnectActiveCall*>(&Call.Get()), &Tracked[0].Get());
	Tracked[0]->Cancel();
	EXPECT_TRUE(Tracked[0]->IsFinished());
	Tracked.Reset();

	Transport->SetCallTracker([](TSharedRef<IConnectActiveCall> Call) { Call->Cancel(); });
	TSharedRef<FCall> Cancelled = MakeCall(true);
	TArray<TProtoResult<FResp>> Results;
	Collect(Cancelled, Results);
	Transport->SetOfflineGate([] { return true; });
	Cancelled->Start();
	ASSERT_EQ(Results.Num(), 1);
	EXPECT_EQ(Results[0].Error().RawCode, 1);
	EXPECT_EQ(Cancelled->Sent.Num(), 0);
	EXPECT_EQ(Transport->GetOfflineQueue().Num(), 0);
	EXPECT_FALSE(Cancelled->DeadlineTicker.IsValid());
}

TEST_F(ConnectCallLifecycle, ServiceFromPath)
{
	const TPair<const TCHAR*, const TCHAR*> Rows[] = {
		{TEXT("/zizeva.auth.v1.ApiKeysService/CreateApiKey"), TEXT("zizeva.auth.v1.ApiKeysService")},
		{TEXT("//CreateApiKey"), TEXT("")},
		{TEXT("/zizeva.auth.v1.ApiKeysService"), TEXT("")},
		{TEXT("/"), TEXT("")},
		{TEXT(""), TEXT("")},
		{TEXT("zizeva.auth.v1.ApiKeysService/CreateApiKey"), TEXT("")},
		{TEXT("/a/b/c"), TEXT("a")},
	};
	for (const auto& Row : Rows)
	{
		EXPECT_EQ(FConnectCallCore::ServiceFromPath(Row.Key), FString(Row.Value)) << TCHAR_TO_UTF8(Row.Key);
	}
}

// Parking: who parks, what a flush and a drop do.
TEST_F(ConnectCallLifecycle, OnlyCallsAllowedToWaitAreParkedAndTheGateIsAskedOnlyForThem)
{
	struct FRow
	{
		const char* Name;
		bool bNoSideEffects;
		TOptional<bool> Park;
		bool bParked;
		int32 GateAsked;
	};
	const FRow Rows[] = {
		{"side-effect-free", true, TOptional<bool>(), true, 1},
		{"with side effects", false, TOptional<bool>(), false, 0},
		{"with side effects, park asked for", false, TOptional<bool>(true), true, 1},
		{"side-effect-free, park refused", true, TOptional<bool>(false), false, 0},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		TSharedRef<FConnectTransport> RowTransport = FConnectTransport::Create(TEXT("http://127.0.0.1:9"));
		int32 GateAsked = 0;
		RowTransport->SetOfflineGate([&GateAsked] { ++GateAsked; return true; });
		TSharedRef<FCall> Call = MakeShared<FCall>(RowTransport, CallPath, FReq(), ClientHeaders, Row.bNoSideEffects, ClientInterceptors);
		Call->ParkWhenOffline = Row.Park;
		Call->Start();
		EXPECT_EQ(GateAsked, Row.GateAsked);
		EXPECT_EQ(RowTransport->GetOfflineQueue().Num(), Row.bParked ? 1 : 0);
		EXPECT_EQ(Call->Sent.Num(), Row.bParked ? 0 : 1);
		EXPECT_EQ(Call->Attempt, Row.bParked ? 0 : 1);
		Call->Cancel();
	}
}

TEST_F(ConnectCallLifecycle, AFlushReplaysTheParkedCallAsAnOrdinaryCall)
{
	Transport->SetOfflineGate([] { return true; });
	TSharedRef<FRecordingInterceptor> Seeing = MakeShared<FRecordingInterceptor>("seeing", Log);
	TSharedRef<FCall> Call = MakeCall(true);
	Call->Interceptors.Add(Seeing);
	Call->RandomStream = FRandomStream(3);
	TArray<TProtoResult<FResp>> Results;
	Collect(Call, Results);
	Call->Start();
	EXPECT_TRUE(Log->empty());

	Transport->FlushOfflineQueue();
	ASSERT_EQ(Call->Sent.Num(), 1);
	ASSERT_EQ(Log->size(), 1u);
	EXPECT_EQ((*Log)[0].Attempt, 1);

	// Still "offline": the retry goes out anyway.
	Call->AnswerError(14);
	StepVirtual(0.2);
	EXPECT_EQ(Call->Sent.Num(), 2);
	Call->Answer(true, FResp());
	ASSERT_EQ(Results.Num(), 1);
	EXPECT_TRUE(Results[0].bOk);
}

TEST_F(ConnectCallLifecycle, DroppedParkedCallsCompleteWithTheQueueError)
{
	struct FRow
	{
		const char* Name;
		EZizevaOfflineDropPolicy Policy;
		bool bDropAll;
		bool bFirstDropped;
		bool bSecondDropped;
	};
	const FRow Rows[] = {
		{"drop oldest", EZizevaOfflineDropPolicy::DropOldest, false, true, false},
		{"drop newest", EZizevaOfflineDropPolicy::DropNewest, false, false, true},
		{"drop all", EZizevaOfflineDropPolicy::DropOldest, true, true, true},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		TSharedRef<FConnectTransport> RowTransport = FConnectTransport::Create(TEXT("http://127.0.0.1:9"));
		RowTransport->SetOfflineGate([] { return true; });
		RowTransport->GetOfflineQueue().SetMaxSize(Row.bDropAll ? 8 : 1);
		RowTransport->GetOfflineQueue().SetDropPolicy(Row.Policy);
		TArray<TProtoResult<FResp>> First;
		TArray<TProtoResult<FResp>> Second;
		TSharedRef<FCall> A = MakeShared<FCall>(RowTransport, CallPath, FReq(), ClientHeaders, true, ClientInterceptors);
		TSharedRef<FCall> B = MakeShared<FCall>(RowTransport, CallPath, FReq(), ClientHeaders, true, ClientInterceptors);
		Collect(A, First);
		Collect(B, Second);
		A->Start();
		B->Start();
		if (Row.bDropAll)
		{
			RowTransport->GetOfflineQueue().DropAll();
		}
		ASSERT_EQ(First.Num(), Row.bFirstDropped ? 1 : 0);
		ASSERT_EQ(Second.Num(), Row.bSecondDropped ? 1 : 0);
		for (const TArray<TProtoResult<FResp>>* Results : {&First, &Second})
		{
			if (!Results->IsEmpty())
			{
				ExpectLocal((*Results)[0], 14, TEXT("offline queue full; request dropped"));
			}
		}
		RowTransport->FlushOfflineQueue();
		EXPECT_EQ(A->Sent.Num(), Row.bFirstDropped ? 0 : 1);
		EXPECT_EQ(B->Sent.Num(), Row.bSecondDropped ? 0 : 1);
		A->Cancel();
		B->Cancel();
	}
}
