// The session with replaced AuthService calls: the token pair and its events, the single-flight refresh and
// its silent fallback, the bearer interceptor and retry hook, API-key sign-in with its retry backoff on the
// virtual clock, the realtime token supply, environment changes and sign-out.

#include "ZizevaSessionTestSupport.h"

#include "../ZizevaConnect/ConnectCallTestSupport.h"
#include "Connect/ZizevaConnectAnswers.h"
#include "Connect/ZizevaConnectInterceptor.h"
#include "Connect/ZizevaConnectTransport.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "StandIn/StandInLog.h"
#include "ZizevaAuthFlow.h"
#include "ZizevaErrors.h"
#include "ZizevaFrontPagesTestSupport.h"
#include "zizeva/common/v1/ZizevaCommonV1Pagination.h"

#include <gtest/gtest.h>

using namespace ZizevaSessionTest;

namespace
{
	/** A session with fake calls, a fresh state directory and no API key in the environment. */
	class ZizevaSession : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			Session = FZizevaSession::Create();
			Events.Watch(*Session);
		}

		/** Initializes (creating the real sign-in flow), then puts the fake calls in. */
		void InitializeWithFakes(bool bWithSilentSignIn = true)
		{
			Session->Initialize();
			Session->SetAuthCalls(Fake.Make(bWithSilentSignIn));
		}

		/** A refresh waiter that records its answers. */
		TFunction<void(bool)> Waiter(TArray<bool>& Answers)
		{
			return [&Answers](bool bOk) { Answers.Add(bOk); };
		}

		FScopedEnv NoKey{"ZIZEVA_API_KEY", nullptr};
		FScopedStateDir StateDir;
		TSharedPtr<FZizevaSession> Session;
		FFakeAuth Fake;
		FEventLog Events;
	};

	FConnectResponseContext FinalFailure(FZizevaProtoError& Error, bool bWillRetry = false)
	{
		FConnectResponseContext Context;
		Context.bOk = false;
		Context.Error = &Error;
		Context.bWillRetry = bWillRetry;
		return Context;
	}

	/** A call with the session's retry policy and bearer token over the fake HTTP layer, started again by a caller that
	 *  rides out its ends, as the host's steps do: its latest call, their results, the attempts the test answered, and
	 *  when it is started again (-1: not yet due). */
	struct FSessionCallSlot
	{
		using FCall = ConnectCallTest::TFakeHttpCall<FZizevaCommonV1PageRequest, FZizevaCommonV1PageInfo>;

		TSharedPtr<FCall> Call;
		int32 Answered = 0;
		TArray<TProtoResult<FZizevaCommonV1PageInfo>> Results;
		double StartAt = -1.0;
		int32 Started = 0;

		/** Starts a new call of Path (of its Page) on Transport. */
		void Start(const TSharedRef<FConnectTransport>& Transport, FZizevaSession& Session, const TCHAR* Path, int32 Page = 0)
		{
			FZizevaCommonV1PageRequest Request;
			Request.Page = Page;
			Call = MakeShared<FCall>(Transport, Path, MoveTemp(Request), MakeShared<TMap<FString, FString>>(), false, MakeShared<FConnectInterceptorList>());
			Call->RetrySource = EConnectRetrySource::ClientDefault;
			Call->RetryPolicy = Session.MakeRetryPolicy();
			Call->Interceptors.Add(Session.GetAuthInterceptor());
			Call->OnComplete.AddLambda([this](TProtoResult<FZizevaCommonV1PageInfo> Result) { Results.Add(MoveTemp(Result)); });
			Answered = 0;
			StartAt = -1.0;
			++Started;
			Call->Start();
		}
	};
}

TEST_F(ZizevaSession, FreshSessionIsSignedOutAndInert)
{
	EXPECT_FALSE(Session->HasTokens());
	EXPECT_FALSE(Session->UsesApiKey());
	EXPECT_FALSE(Session->IsBusy());
	EXPECT_FALSE(Session->IsAwaitingBrowser());
	EXPECT_FALSE(Session->IsRefreshTransient());
	EXPECT_TRUE(Session->GetAuthorizationUrl().IsEmpty());
	EXPECT_EQ(Session->SecondsSinceTokensChanged(), TNumericLimits<double>::Max());
	Session->SignInInteractive(false);
	Session->CancelSignIn();
	Session->CancelSilentRetry();
	Session->TrySilentSignIn();
	EXPECT_TRUE(Events.Events.IsEmpty()) << Events.Joined();
}

TEST_F(ZizevaSession, SignedInNeedsAnAccessTokenAndARefreshTokenOrKey)
{
	Session->SetTokens(TEXT("a1"), TEXT("r1"));
	EXPECT_TRUE(Session->HasTokens());
	EXPECT_EQ(Events.Joined(), "tokens(a1,r1)");
	EXPECT_GE(Session->SecondsSinceTokensChanged(), 0.0);
	EXPECT_LT(Session->SecondsSinceTokensChanged(), 60.0);

	Session->SetTokens(TEXT("a2"), TEXT(""));
	EXPECT_FALSE(Session->HasTokens()) << "an access token alone is not a sign-in";
	Session->SetTokens(TEXT(""), TEXT("r2"));
	EXPECT_FALSE(Session->HasTokens());
}

TEST_F(ZizevaSession, ConcurrentCallersShareOneRefresh)
{
	Session->SetAuthCalls(Fake.Make());
	Session->SetTokens(TEXT("a1"), TEXT("r1"));
	TArray<bool> First, Second;
	Session->RefreshTokens(Waiter(First));
	Session->RefreshTokens(Waiter(Second));
	EXPECT_TRUE(Session->IsBusy());
	ASSERT_EQ(Fake.RefreshTokensSent.Num(), 1);
	EXPECT_EQ(Str(Fake.RefreshTokensSent[0]), "r1");
	EXPECT_TRUE(First.IsEmpty() && Second.IsEmpty());

	Fake.AnswerRefresh(RefreshedPair(TEXT("a2"), TEXT("r2")));
	EXPECT_EQ(First, TArray<bool>({true}));
	EXPECT_EQ(Second, TArray<bool>({true}));
	EXPECT_EQ(Str(Session->GetAccessToken()), "a2");
	EXPECT_EQ(Str(Session->GetRefreshToken()), "r2");
	EXPECT_FALSE(Session->IsBusy());
}

TEST_F(ZizevaSession, WaiterThatRefreshesAgainStartsASecondRefresh)
{
	Session->SetAuthCalls(Fake.Make());
	Session->SetTokens(TEXT("a1"), TEXT("r1"));
	TArray<bool> Later;
	Session->RefreshTokens([this, &Later](bool) { Session->RefreshTokens([&Later](bool bOk) { Later.Add(bOk); }); });
	Fake.AnswerRefresh(RefreshedPair(TEXT("a2"), TEXT("r2")));
	EXPECT_TRUE(Later.IsEmpty());
	ASSERT_EQ(Fake.RefreshTokensSent.Num(), 2);
	EXPECT_EQ(Str(Fake.RefreshTokensSent[1]), "r2");
	Fake.AnswerRefresh(RefreshedPair(TEXT("a3"), TEXT("r3")));
	EXPECT_EQ(Later, TArray<bool>({true}));
}

TEST_F(ZizevaSession, RefreshWithoutVerdictKeepsThePairAndMarksItTransient)
{
	ASSERT_EQ(FZizevaSession::ClassifyRefreshError(Failed<int32>(16).Error()), EZizevaRefreshOutcome::Rejected);
	for (int32 Code : {3, 7, 16})
	{
		EXPECT_EQ(FZizevaSession::ClassifyRefreshError(Failed<int32>(Code).Error()), EZizevaRefreshOutcome::Rejected) << Code;
	}
	for (int32 Code : {0, 1, 2, 4, 8, 13, 14})
	{
		EXPECT_EQ(FZizevaSession::ClassifyRefreshError(Failed<int32>(Code).Error()), EZizevaRefreshOutcome::Transient) << Code;
	}
	EXPECT_EQ(FZizevaSession::ClassifyRefreshError(Failed<int32>(16, TEXT(""), EZizevaProtoErrorDomain::Auth).Error()), EZizevaRefreshOutcome::Transient);

	ZizevaTest::FScopedVirtualClock Clock;
	Session->SetAuthCalls(Fake.Make());
	for (int32 Code : {0, 14, 13})
	{
		Session->SetTokens(TEXT("a1"), TEXT("r1"));
		TArray<bool> Answers;
		Session->RefreshTokens(Waiter(Answers));
		Fake.AnswerRefresh(Failed<FZizevaAuthV1RefreshResponse>(Code));
		EXPECT_EQ(Answers, TArray<bool>({false})) << Code;
		EXPECT_TRUE(Session->HasTokens()) << Code;
		EXPECT_TRUE(Session->IsRefreshTransient()) << Code;
		EXPECT_EQ(Fake.SilentSignIns, 0) << Code;
	}
	// An unbound completion still refreshes (once the backoff after one that found the service away is over), and a
	// good refresh clears the mark.
	ZizevaTest::StepVirtual(0.5);
	Session->RefreshTokens(nullptr);
	Fake.AnswerRefresh(RefreshedPair(TEXT("a2"), TEXT("r2")));
	EXPECT_FALSE(Session->IsRefreshTransient());
}

TEST_F(ZizevaSession, RefusedRefreshWithoutSilentSignInDropsThePairAtOnce)
{
	Session->SetAuthCalls(Fake.Make(false));
	Session->SetTokens(TEXT("a1"), TEXT("r1"));
	Events.Events.Reset();
	FStandInLogCapture Log;
	TArray<bool> Answers;
	Session->RefreshTokens(Waiter(Answers));
	Fake.AnswerRefresh(Failed<FZizevaAuthV1RefreshResponse>(16, TEXT("expired")));
	EXPECT_EQ(Answers, TArray<bool>({false}));
	EXPECT_FALSE(Session->HasTokens());
	EXPECT_EQ(Events.Joined(), "tokens(,) | signed-out");
	EXPECT_EQ(Log.GetLines(FName(TEXT("LogZizevaSession")), ELogVerbosity::Warning).Num(), 2) << "the failure and the dropped pair";
	EXPECT_TRUE(Log.Contains(TEXT("The Zizeva session expired; the token pair is dropped.")));

	// A second drop of an empty pair says nothing.
	Log.Clear();
	Events.Events.Reset();
	Session->RefreshTokens(Waiter(Answers));
	EXPECT_EQ(Answers.Last(), false);
	EXPECT_TRUE(Events.Events.IsEmpty());
	EXPECT_EQ(Log.GetLines().Num(), 0);
	EXPECT_EQ(Fake.RefreshTokensSent.Num(), 1) << "no refresh without a refresh token";
}

TEST_F(ZizevaSession, AnswerForAReplacedPairIsNotStored)
{
	Session->SetAuthCalls(Fake.Make());
	Session->SetTokens(TEXT("a1"), TEXT("r1"));
	TArray<bool> Answers;
	Session->RefreshTokens(Waiter(Answers));
	Session->SetTokens(TEXT("browser-a"), TEXT("browser-r"));
	Fake.AnswerRefresh(RefreshedPair(TEXT("late-a"), TEXT("late-r")));
	EXPECT_EQ(Answers, TArray<bool>({true}));
	EXPECT_EQ(Str(Session->GetAccessToken()), "browser-a");
}

TEST_F(ZizevaSession, DestroyedSessionAnswersItsWaitersWithFalse)
{
	Session->SetAuthCalls(Fake.Make());
	Session->SetTokens(TEXT("a1"), TEXT("r1"));
	TArray<bool> Answers;
	Session->RefreshTokens(Waiter(Answers));
	Session.Reset();
	EXPECT_EQ(Answers, TArray<bool>({false}));
	Fake.AnswerRefresh(RefreshedPair(TEXT("a2"), TEXT("r2")));
	EXPECT_EQ(Answers.Num(), 1);
}

TEST_F(ZizevaSession, RefusedRefreshWaitsForTheSilentSignIn)
{
	struct FCase
	{
		const char* Name;
		TFunction<void(FZizevaAuthFlow&)> End;
		bool bExpected;
		bool bSignedIn;
		bool bTransient;
		int32 SignedOutEvents;
	};
	const FCase Cases[] = {
		{"pair delivered", [](FZizevaAuthFlow& Flow) { Flow.OnLocalTokens.Broadcast(TEXT("new-a"), TEXT("new-r")); }, true, true, false, 0},
		{"final failure", [](FZizevaAuthFlow& Flow) { Flow.OnStatus.Broadcast(true, false, TEXT("Session expired \u2014 sign in again")); }, false, false, false, 1},
		{"silent retry", [](FZizevaAuthFlow& Flow) { Flow.OnSilentRetry.Broadcast(); }, false, true, true, 0},
	};
	for (const FCase& Case : Cases)
	{
		Session = FZizevaSession::Create();
		FEventLog CaseEvents;
		CaseEvents.Watch(*Session);
		Fake = FFakeAuth();
		InitializeWithFakes();
		Session->SetTokens(TEXT("a1"), TEXT("r1"));
		TArray<bool> First, Second;
		Session->RefreshTokens(Waiter(First));
		Session->RefreshTokens(Waiter(Second));
		Fake.AnswerRefresh(Failed<FZizevaAuthV1RefreshResponse>(16));
		EXPECT_EQ(Fake.SilentSignIns, 1) << Case.Name;
		EXPECT_TRUE(First.IsEmpty()) << Case.Name;
		EXPECT_TRUE(Session->IsBusy()) << Case.Name;

		// Progress changes nothing.
		Session->GetAuthFlow()->OnStatus.Broadcast(false, false, TEXT("Refreshing session..."));
		EXPECT_TRUE(First.IsEmpty()) << Case.Name;

		Case.End(*Session->GetAuthFlow());
		EXPECT_EQ(First, TArray<bool>({Case.bExpected})) << Case.Name;
		EXPECT_EQ(Second, TArray<bool>({Case.bExpected})) << Case.Name;
		EXPECT_EQ(Session->HasTokens(), Case.bSignedIn) << Case.Name;
		EXPECT_EQ(Session->IsRefreshTransient(), Case.bTransient) << Case.Name;
		EXPECT_FALSE(Session->IsBusy()) << Case.Name;
		EXPECT_EQ(CaseEvents.Count(TEXT("signed-out")), Case.SignedOutEvents) << Case.Name << ": " << CaseEvents.Joined();
	}
}

TEST_F(ZizevaSession, FallbackFailureForwardsTheFlowStatusFirst)
{
	InitializeWithFakes();
	Session->SetTokens(TEXT("a1"), TEXT("r1"));
	Events.Events.Reset();
	Session->RefreshTokens(nullptr);
	Fake.AnswerRefresh(Failed<FZizevaAuthV1RefreshResponse>(16));
	Session->GetAuthFlow()->OnStatus.Broadcast(true, false, TEXT("Not signed in"));
	EXPECT_EQ(Events.Joined(), "status(final,fail,Not signed in) | tokens(,) | signed-out");
}

TEST_F(ZizevaSession, SilentRetryThenALaterSignInClearsTheTransientMark)
{
	InitializeWithFakes();
	Session->SetTokens(TEXT("a1"), TEXT("r1"));
	Session->RefreshTokens(nullptr);
	Fake.AnswerRefresh(Failed<FZizevaAuthV1RefreshResponse>(16));
	Session->GetAuthFlow()->OnSilentRetry.Broadcast();
	EXPECT_TRUE(Session->IsRefreshTransient());
	Session->GetAuthFlow()->OnLocalTokens.Broadcast(TEXT("a9"), TEXT("r9"));
	EXPECT_FALSE(Session->IsRefreshTransient());
	EXPECT_EQ(Str(Session->GetAccessToken()), "a9");
	// Outside a fallback a silent retry changes nothing.
	Session->GetAuthFlow()->OnSilentRetry.Broadcast();
	EXPECT_FALSE(Session->IsRefreshTransient());
}

TEST_F(ZizevaSession, SignOutDuringTheFallbackFailsTheWaiterOnce)
{
	InitializeWithFakes();
	Session->SetTokens(TEXT("a1"), TEXT("r1"));
	TArray<bool> Answers;
	Session->RefreshTokens(Waiter(Answers));
	Fake.AnswerRefresh(Failed<FZizevaAuthV1RefreshResponse>(16));
	Events.Events.Reset();
	Session->SignOut();
	EXPECT_EQ(Answers, TArray<bool>({false}));
	EXPECT_EQ(Events.Count(TEXT("signed-out")), 1) << Events.Joined();
	Session->GetAuthFlow()->OnStatus.Broadcast(true, false, TEXT("Signed out"));
	EXPECT_EQ(Events.Count(TEXT("signed-out")), 1) << Events.Joined();
	EXPECT_FALSE(Session->IsBusy());
}

TEST_F(ZizevaSession, SignOutOrderAndStateFile)
{
	InitializeWithFakes();
	Session->SetTokens(TEXT("a1"), TEXT("r1"));
	FString SeenInSigningOut;
	Session->OnSigningOut.AddLambda([this, &SeenInSigningOut]() { SeenInSigningOut = Session->GetAccessToken(); });
	Events.Events.Reset();
	Session->SignOut();
	EXPECT_EQ(Events.Joined(), "signing-out | status(final,fail,Signed out) | tokens(,) | signed-out");
	EXPECT_EQ(Str(SeenInSigningOut), "a1");
	EXPECT_FALSE(Session->HasTokens());
	EXPECT_FALSE(Session->UsesApiKey());
	FString State;
	ASSERT_TRUE(FFileHelper::LoadFileToString(State, *StateDir.File(TEXT("plugin-state.json"))));
	EXPECT_EQ(Str(State), "{\r\n\t\"version\": 1\r\n}");

	// Signing out again: no "signing out", the rest once each.
	Events.Events.Reset();
	Session->SignOut();
	EXPECT_EQ(Events.Count(TEXT("signing-out")), 0);
	EXPECT_EQ(Events.Count(TEXT("tokens(,)")), 1);
	EXPECT_EQ(Events.Count(TEXT("signed-out")), 1);
}

TEST_F(ZizevaSession, SignOutReportsAStateFileThatCannotBeWritten)
{
	InitializeWithFakes();
	Session->SetTokens(TEXT("a1"), TEXT("r1"));
	// A directory where the state file belongs: the write fails.
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*(StateDir.File(TEXT("plugin-state.json")) + TEXT("/x")), true));
	FStandInLog::SetEchoToStderr(false);
	FStandInLogCapture Log;
	Events.Events.Reset();
	Session->SignOut();
	FStandInLog::SetEchoToStderr(true);
	EXPECT_FALSE(Session->HasTokens()) << "the sign-out itself still happens";
	EXPECT_EQ(Events.Count(TEXT("status(final,fail,Signed out, but")), 1) << Events.Joined();
	EXPECT_EQ(Events.Count(TEXT("signed-out")), 1);
	const TArray<FStandInLogLine> Errors = Log.GetLines(FName(TEXT("LogZizevaSession")), ELogVerbosity::Error);
	ASSERT_EQ(Errors.Num(), 1);
	EXPECT_TRUE(Errors[0].Text.StartsWith(TEXT("Cannot write the Zizeva session state ") + StateDir.File(TEXT("plugin-state.json")) + TEXT(": cannot rename the temporary file ")))
		<< TCHAR_TO_UTF8(*Errors[0].Text);
	EXPECT_TRUE(Errors[0].Text.EndsWith(TEXT(" over it: Is a directory (errno 21)."))) << "with its reason, once";
	EXPECT_FALSE(Session->GetAuthFlow()->HasPersistedSession());
}

TEST_F(ZizevaSession, AStateFileThatCannotBeReplacedKeepsItsOldText)
{
	InitializeWithFakes();
	Session->SetTokens(TEXT("a1"), TEXT("r1"));
	const FString Path = StateDir.File(TEXT("plugin-state.json"));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("{\"version\": 1, \"kept\": true}"), *Path));
	FStandInLog::SetEchoToStderr(false);
	FStandInLogCapture Log;
	{
		// The new text does not fit on the disk.
		ZizevaTest::FScopedFileSizeLimit Limit(4);
		ASSERT_TRUE(Limit.IsSet());
		Session->SignOut();
	}
	FStandInLog::SetEchoToStderr(true);
	EXPECT_EQ(Log.GetLines(FName(TEXT("LogZizevaSession")), ELogVerbosity::Error).Num(), 1);
	FString Text;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, *Path));
	EXPECT_EQ(Str(Text), "{\"version\": 1, \"kept\": true}");
	TArray<FString> Files;
	IFileManager::Get().FindFiles(Files, *StateDir.File(TEXT("*.tmp")), true, false);
	EXPECT_EQ(Files.Num(), 0) << "no temporary file is left behind";
}

TEST_F(ZizevaSession, InitializeTwiceMakesOneFlowAndKeepsTheKey)
{
	FScopedEnv Key("ZIZEVA_API_KEY", "zzv_a_secret");
	Session->Initialize();
	const TSharedPtr<FZizevaAuthFlow> Flow = Session->GetAuthFlow();
	ASSERT_TRUE(Flow.IsValid());
	EXPECT_TRUE(Session->UsesApiKey());
	{
		FScopedEnv Other("ZIZEVA_API_KEY", "zzv_b_other");
		Session->Initialize();
	}
	EXPECT_EQ(Session->GetAuthFlow(), Flow);
	Session->SetAuthCalls(Fake.Make());
	Session->TrySilentSignIn();
	ASSERT_EQ(Fake.KeysSent.Num(), 1);
	EXPECT_EQ(Str(Fake.KeysSent[0]), "zzv_a_secret");
	Flow->OnStatus.Broadcast(false, false, TEXT("x"));
	EXPECT_EQ(Events.Count(TEXT("status(progress,fail,x)")), 1) << "each flow event reaches the session once";
}

TEST_F(ZizevaSession, BearerInterceptorAddsTheAccessToken)
{
	TSharedRef<IConnectInterceptor> Interceptor = Session->GetAuthInterceptor();
	EXPECT_EQ(&Interceptor.Get(), &Session->GetAuthInterceptor().Get());

	TMap<FString, FString> Headers;
	FConnectRequestContext Request;
	Request.Headers = &Headers;
	int32 Continued = 0;
	auto Continue = [&Continued](TOptional<FZizevaProtoError> Error) { Continued += Error.IsSet() ? 100 : 1; };
	Session->SetTokens(TEXT("tok"), TEXT("r"));
	Headers.Add(TEXT("authorization"), TEXT("Bearer stale"));
	Interceptor->OnRequest(Request, Continue);
	ASSERT_EQ(Headers.Num(), 1);
	EXPECT_EQ(Str(Headers.FindRef(TEXT("Authorization"))), "Bearer tok");
	EXPECT_EQ(Continued, 1);
}

TEST_F(ZizevaSession, BearerInterceptorSendsNothingWithoutASignIn)
{
	// Signed out (or with the session gone) an attempt goes only with a sign-in the call carries itself; any other ends
	// at once, unsent, with the plugin's own end that says so.
	struct FCase
	{
		const char* Name;
		const TCHAR* Access;
		const TCHAR* CallsOwn;
		bool bSessionGone;
		bool bGoes;
		const char* Bearer;
	};
	const FCase Cases[] = {
		{"signed in", TEXT("tok"), nullptr, false, true, "Bearer tok"},
		{"signed in, over the call's own", TEXT("tok"), TEXT("Bearer other"), false, true, "Bearer tok"},
		{"never signed in", nullptr, nullptr, false, false, ""},
		{"signed out", TEXT("-"), nullptr, false, false, ""},
		{"signed out, the call's own sign-in", TEXT("-"), TEXT("Bearer first"), false, true, "Bearer first"},
		{"signed out, an empty Authorization", TEXT("-"), TEXT(""), false, false, ""},
		{"the session gone", TEXT("tok"), nullptr, true, false, ""},
		{"the session gone, the call's own sign-in", TEXT("tok"), TEXT("Bearer first"), true, true, "Bearer first"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TSharedPtr<FZizevaSession> Own = FZizevaSession::Create();
		if (Case.Access != nullptr)
		{
			const bool bSignOut = FString(Case.Access) == TEXT("-");
			Own->SetTokens(bSignOut ? TEXT("a1") : Case.Access, TEXT("r1"));
			if (bSignOut)
			{
				Own->SignOut();
			}
		}
		const TSharedRef<IConnectInterceptor> Interceptor = Own->GetAuthInterceptor();
		if (Case.bSessionGone)
		{
			Own.Reset();
		}
		TMap<FString, FString> Headers;
		if (Case.CallsOwn != nullptr)
		{
			Headers.Add(TEXT("Authorization"), Case.CallsOwn);
		}
		FConnectRequestContext Request;
		Request.Headers = &Headers;
		TArray<TOptional<FZizevaProtoError>> Ends;
		Interceptor->OnRequest(Request, [&Ends](TOptional<FZizevaProtoError> Error) { Ends.Add(MoveTemp(Error)); });
		ASSERT_EQ(Ends.Num(), 1);
		ASSERT_EQ(!Ends[0].IsSet(), Case.bGoes);
		if (Case.bGoes)
		{
			EXPECT_EQ(Str(Headers.FindRef(TEXT("Authorization"))), Case.Bearer);
			continue;
		}
		const FZizevaProtoError& Error = Ends[0].GetValue();
		EXPECT_TRUE(FZizevaSession::IsNotSignedIn(Error)) << Str(Error.ToString());
		EXPECT_EQ(Error.Domain, EZizevaProtoErrorDomain::Local);
		EXPECT_EQ(Error.GetConnectCode(), EZizevaConnectCode::Unauthenticated);
		EXPECT_TRUE(Error.bNeverReachedService);
		EXPECT_FALSE(Error.bAnswered);
		EXPECT_EQ(FConnectAnswers::Read(false, Error), EConnectAnswer::NoWord) << "not the service's word";
	}
}

TEST_F(ZizevaSession, ACallDueWhileSignedOutEndsUnsent)
{
	// Whole calls with the session's interceptor and retry policy: nothing reaches the HTTP layer without a sign-in, and
	// a call whose next attempt falls due after the sign-out ends there, with the earlier attempt's may-have-landed kept.
	using FCall = ConnectCallTest::TFakeHttpCall<FZizevaCommonV1PageRequest, FZizevaCommonV1PageInfo>;
	ZizevaTest::FScopedVirtualClock Clock;
	Session->SetAuthCalls(Fake.Make());
	const TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(TEXT("http://127.0.0.1:9"));
	const auto Make = [this, &Transport](TArray<TProtoResult<FZizevaCommonV1PageInfo>>& Results)
	{
		const TSharedRef<FCall> Call = MakeShared<FCall>(Transport, TEXT("/zizeva.projects.v1.ProjectsService/ListProjects"), FZizevaCommonV1PageRequest(),
			MakeShared<TMap<FString, FString>>(), true, MakeShared<FConnectInterceptorList>());
		Call->RetrySource = EConnectRetrySource::ClientDefault;
		Call->RetryPolicy = Session->MakeRetryPolicy();
		Call->Interceptors.Add(Session->GetAuthInterceptor());
		Call->OnComplete.AddLambda([&Results](TProtoResult<FZizevaCommonV1PageInfo> Result) { Results.Add(MoveTemp(Result)); });
		return Call;
	};

	TArray<TProtoResult<FZizevaCommonV1PageInfo>> Unsent;
	const TSharedRef<FCall> Never = Make(Unsent);
	Never->Start();
	ZizevaTest::StepVirtual(0.1, 0.01);
	EXPECT_EQ(Never->Sent.Num(), 0);
	ASSERT_EQ(Unsent.Num(), 1);
	EXPECT_TRUE(FZizevaSession::IsNotSignedIn(Unsent[0].Error())) << Str(Unsent[0].Error().ToString());
	EXPECT_TRUE(Unsent[0].Error().bNeverReachedService);
	EXPECT_EQ(Str(Unsent[0].Error().Message), "Not sent: not signed in to Zizeva.");

	Session->SetTokens(TEXT("a1"), TEXT("r1"));
	TArray<TProtoResult<FZizevaCommonV1PageInfo>> Cut;
	const TSharedRef<FCall> Going = Make(Cut);
	Going->Start();
	ZizevaTest::StepVirtual(0.1, 0.01);
	ASSERT_EQ(Going->Sent.Num(), 1);
	EXPECT_EQ(Str(Going->Sent[0].Headers.FindRef(TEXT("Authorization"))), "Bearer a1");
	Going->AnswerError(2, TEXT("lost"));
	Session->SignOut();
	ZizevaTest::StepVirtual(5.0, 0.05);
	EXPECT_EQ(Going->Sent.Num(), 1) << "the attempt due after the sign-out did not go";
	ASSERT_EQ(Cut.Num(), 1);
	EXPECT_TRUE(FZizevaSession::IsNotSignedIn(Cut[0].Error())) << Str(Cut[0].Error().ToString());
	EXPECT_FALSE(Cut[0].Error().bNeverReachedService) << "its first attempt may have landed";
	EXPECT_EQ(FConnectAnswers::Read(Cut[0]), EConnectAnswer::NoWord);
	EXPECT_TRUE(Fake.RefreshTokensSent.IsEmpty()) << "no sign-in is made for it";
}

TEST_F(ZizevaSession, FinalUnauthenticatedIsUnavailableWhileTheRefreshIsTransient)
{
	ZizevaTest::FScopedVirtualClock Clock;
	Session->SetAuthCalls(Fake.Make());
	Session->SetTokens(TEXT("a1"), TEXT("r1"));
	TSharedRef<IConnectInterceptor> Interceptor = Session->GetAuthInterceptor();
	auto Run = [&Interceptor](int32 Code, bool bWillRetry, EZizevaProtoErrorDomain Domain = EZizevaProtoErrorDomain::Rpc)
	{
		FZizevaProtoError Error = Failed<int32>(Code, TEXT("orig"), Domain).Error();
		FConnectResponseContext Context = FinalFailure(Error, bWillRetry);
		Interceptor->OnResponse(Context);
		return Error;
	};
	EXPECT_EQ(Run(16, false).RawCode, 16);
	EXPECT_TRUE(ZizevaErrors::IsPermanent(Run(16, false)));

	Session->RefreshTokens(nullptr);
	Fake.AnswerRefresh(Failed<FZizevaAuthV1RefreshResponse>(14));
	ASSERT_TRUE(Session->IsRefreshTransient());
	const FZizevaProtoError Rewritten = Run(16, false);
	EXPECT_EQ(Rewritten.RawCode, 14);
	EXPECT_EQ(Str(Rewritten.Message), "Zizeva is unreachable. The session refreshes when it is back.");
	EXPECT_FALSE(ZizevaErrors::IsPermanent(Rewritten));
	EXPECT_EQ(Run(16, true).RawCode, 16) << "an attempt about to be retried passes unchanged";
	EXPECT_EQ(Run(7, false).RawCode, 7);
	EXPECT_EQ(Run(16, false, EZizevaProtoErrorDomain::Local).RawCode, 14);
	EXPECT_EQ(Run(16, false, EZizevaProtoErrorDomain::Realtime).RawCode, 16);

	ZizevaTest::StepVirtual(0.5);
	Session->RefreshTokens(nullptr);
	Fake.AnswerRefresh(RefreshedPair(TEXT("a2"), TEXT("r2")));
	EXPECT_EQ(Run(16, false).RawCode, 16);
}

TEST_F(ZizevaSession, RetryPolicyRefreshesBeforeRetryingUnauthenticated)
{
	ZizevaTest::FScopedVirtualClock Clock;
	Session->SetAuthCalls(Fake.Make());
	Session->SetTokens(TEXT("a1"), TEXT("r1"));
	const FConnectRetryPolicy Policy = Session->MakeRetryPolicy();
	EXPECT_EQ(Policy.MaxAttempts, 3);
	EXPECT_TRUE(Policy.RetryableCodes.Contains(16));
	EXPECT_TRUE(Policy.RetryableCodes.Contains(0) && Policy.RetryableCodes.Contains(2) && Policy.RetryableCodes.Contains(14));
	ASSERT_TRUE(!!Policy.RetryHook);

	using EAnswer = EConnectRetryAnswer;
	TArray<EAnswer> Answers;
	const auto Note = [&Answers](EAnswer Answer) { Answers.Add(Answer); };
	Policy.RetryHook(EZizevaConnectCode::Unavailable, Note);
	EXPECT_EQ(Answers, TArray<EAnswer>({EAnswer::Retry}));
	EXPECT_EQ(Fake.RefreshTokensSent.Num(), 0);

	Policy.RetryHook(EZizevaConnectCode::Unauthenticated, Note);
	Policy.RetryHook(EZizevaConnectCode::Unauthenticated, Note);
	EXPECT_EQ(Fake.RefreshTokensSent.Num(), 1) << "concurrent Unauthenticated failures share one refresh";
	Fake.AnswerRefresh(RefreshedPair(TEXT("a2"), TEXT("r2")));
	EXPECT_EQ(Answers, TArray<EAnswer>({EAnswer::Retry, EAnswer::Retry, EAnswer::Retry}));

	// A refresh that found the service away is for the call to try again (the next refresh goes on the session's
	// backoff); a refused one ends it.
	Answers.Reset();
	Policy.RetryHook(EZizevaConnectCode::Unauthenticated, Note);
	Fake.AnswerRefresh(Failed<FZizevaAuthV1RefreshResponse>(14));
	const int32 Refreshes = Fake.RefreshTokensSent.Num();
	Policy.RetryHook(EZizevaConnectCode::Unauthenticated, Note);
	EXPECT_EQ(Fake.RefreshTokensSent.Num(), Refreshes) << "within the backoff: the service away, without a refresh";
	ZizevaTest::StepVirtual(0.5);
	Policy.RetryHook(EZizevaConnectCode::Unauthenticated, Note);
	Fake.AnswerRefresh(Failed<FZizevaAuthV1RefreshResponse>(0, TEXT("no response")));
	Session->SetAuthCalls(Fake.Make(false));
	ZizevaTest::StepVirtual(1.0);
	Policy.RetryHook(EZizevaConnectCode::Unauthenticated, Note);
	Fake.AnswerRefresh(Failed<FZizevaAuthV1RefreshResponse>(16, TEXT("expired")));
	EXPECT_EQ(Answers, TArray<EAnswer>({EAnswer::Away, EAnswer::Away, EAnswer::Away, EAnswer::GiveUp}));

	Session.Reset();
	Policy.RetryHook(EZizevaConnectCode::Unauthenticated, Note);
	EXPECT_EQ(Answers.Last(), EAnswer::GiveUp);
}

TEST_F(ZizevaSession, CallsRefusedForTheirTokenShareOneNewSignInOnTheSessionsBackoff)
{
	// Several calls refused for a token the service forgot, and the new sign-in away for 12 s: the calls that end on
	// the service away are sent again 1 s later, as the host's steps send theirs. The session signs in on its one
	// backoff for all of them, and each goes again with the new pair once a sign-in gets through.
	struct FCase
	{
		const char* Name;
		bool bApiKey;
	};
	const FCase Cases[] = {{"an API key (the host)", true}, {"a token pair (the editor)", false}};
	constexpr int32 Calls = 4;
	constexpr double AwaySeconds = 12.0;
	FStandInLog::SetEchoToStderr(false);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ZizevaTest::FScopedVirtualClock Clock;
		FScopedEnv Key("ZIZEVA_API_KEY", Case.bApiKey ? "zzv_p_secret" : nullptr);
		TSharedRef<FZizevaSession> Signed = FZizevaSession::Create();
		FFakeAuth Auth;
		Signed->Initialize();
		Signed->SetAuthCalls(Auth.Make(false));
		const auto SignIns = [&Auth]() { return Auth.KeysSent.Num() + Auth.RefreshTokensSent.Num(); };
		if (Case.bApiKey)
		{
			Signed->RefreshTokens(nullptr);
			Auth.AnswerExchange(KeyAccess(TEXT("old")));
		}
		else
		{
			Signed->SetTokens(TEXT("old"), TEXT("r-old"));
		}
		ASSERT_TRUE(Signed->HasTokens());
		const int32 SignInsBefore = SignIns();

		const TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(TEXT("http://127.0.0.1:9"));
		using FSlot = FSessionCallSlot;
		TArray<FSlot> Slots;
		Slots.SetNum(Calls);
		const auto Start = [&](FSlot& Slot) { Slot.Start(Transport, *Signed, TEXT("/zizeva.projects.v1.ProjectsService/ListProjects")); };
		for (FSlot& Slot : Slots)
		{
			Start(Slot);
		}

		// The service forgets every token it gave; its sign-in answers unavailable until AwaySeconds have passed.
		const double T0 = FPlatformTime::Seconds();
		int32 SignInsAway = 0;
		double BackAt = -1.0;
		for (double Now = 0.0; Now < AwaySeconds + 4.0; Now = FPlatformTime::Seconds() - T0)
		{
			while (!Auth.Exchanges.IsEmpty() || !Auth.Refreshes.IsEmpty())
			{
				const bool bAway = Now < AwaySeconds;
				SignInsAway += bAway ? 1 : 0;
				if (!Auth.Exchanges.IsEmpty())
				{
					Auth.AnswerExchange(bAway ? Failed<FZizevaAuthV1ExchangeApiKeyResponse>(14, TEXT("down")) : KeyAccess(TEXT("new")));
				}
				else
				{
					Auth.AnswerRefresh(bAway ? Failed<FZizevaAuthV1RefreshResponse>(14, TEXT("down")) : RefreshedPair(TEXT("new"), TEXT("r-new")));
				}
				BackAt = !bAway && BackAt < 0.0 ? Now : BackAt;
			}
			for (FSlot& Slot : Slots)
			{
				if (Slot.Call.IsValid() && Slot.Call->Sent.Num() > Slot.Answered && Slot.Results.Num() < Slot.Started)
				{
					Slot.Answered = Slot.Call->Sent.Num();
					if (Slot.Call->Sent.Last().Headers.FindRef(TEXT("Authorization")) == TEXT("Bearer new"))
					{
						Slot.Call->Answer(true, FZizevaCommonV1PageInfo());
					}
					else
					{
						Slot.Call->AnswerError(16, TEXT("unknown token"));
					}
				}
				if (Slot.Results.Num() == Slot.Started && !Slot.Results.Last().bOk)
				{
					// Ended on the service away: sent again 1 s later.
					EXPECT_EQ(Slot.Results.Last().Error().RawCode, 14) << Str(Slot.Results.Last().Error().ToString());
					if (Slot.StartAt < 0.0)
					{
						Slot.StartAt = Now + 1.0;
					}
					else if (Now >= Slot.StartAt)
					{
						Start(Slot);
					}
				}
			}
			ZizevaTest::StepVirtual(0.01, 0.01);
		}

		// The backoff (0.25 s, doubled up to 2 s, each within a fifth of itself) allows at most 10 new sign-ins in 12 s,
		// and while calls wait it goes on trying: at least 7.
		EXPECT_LE(SignInsAway, 10);
		EXPECT_GE(SignInsAway, 7);
		EXPECT_EQ(SignIns() - SignInsBefore, SignInsAway + 1) << "one new sign-in gets through, and no call makes one more after it";
		ASSERT_GE(BackAt, AwaySeconds);
		EXPECT_LE(BackAt, AwaySeconds + 2.4 + 0.96 + 0.1) << "a sign-in goes within the backoff's cap (2.4 s at most) and a call's next ask (0.96 s at most) after the service is back";
		for (const FSlot& Slot : Slots)
		{
			ASSERT_EQ(Slot.Results.Num(), Slot.Started);
			EXPECT_TRUE(Slot.Results.Last().bOk) << "each call goes again once the sign-in got through";
			EXPECT_EQ(Slot.Call->Sent.Last().Headers.FindRef(TEXT("Authorization")), TEXT("Bearer new"));
		}
		EXPECT_EQ(Str(Signed->GetAccessToken()), "new");
	}
	FStandInLog::SetEchoToStderr(true);
}

// A service that refuses the token of each new sign-in in its turn (a service whose clock stands behind the issuer's
// refuses a token just made), while several calls are refused for theirs and the calls that end are sent again 1 s later,
// as the host's steps send theirs: the session signs in again at once after the first refusal, then on its backoff
// (0.25 s, doubled up to 2 s), at most five times in all however many calls wait; meanwhile a call whose asks run out
// ends as the service away, which its caller rides out; then it says that the service refuses the sign-in, and the calls
// end with the service's own answer, with no sign-in more. A new token the service takes forgets the count. A front's 401
// page in the service's place asks for no sign-in at all.
TEST_F(ZizevaSession, ARefusedFreshTokenIsRiddenOutOnTheBackoffAFewTimesThenTheSignInIsRefused)
{
	struct FCase
	{
		const char* Name;
		/** How many of the new sign-ins' tokens the service refuses (-1: every one). */
		int32 TokensRefused;
		bool bFrontsPage;
	};
	const FCase Cases[] = {
		{"the token of every new sign-in refused", -1, false},
		{"the token of the fourth new sign-in taken", 3, false},
		{"a front's 401 page to every call", -1, true},
	};
	constexpr int32 Calls = 4;
	constexpr double RunSeconds = 14.0;
	FStandInLog::SetEchoToStderr(false);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ZizevaTest::FScopedVirtualClock Clock;
		FScopedEnv Key("ZIZEVA_API_KEY", "zzv_p_secret");
		TSharedRef<FZizevaSession> Signed = FZizevaSession::Create();
		FEventLog SignedEvents;
		SignedEvents.Watch(*Signed);
		FFakeAuth Auth;
		Signed->Initialize();
		Signed->SetAuthCalls(Auth.Make(false));
		Signed->RefreshTokens(nullptr);
		Auth.AnswerExchange(KeyAccess(TEXT("t0")));
		ASSERT_TRUE(Signed->HasTokens());

		const TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(TEXT("http://127.0.0.1:9"));
		using FSlot = FSessionCallSlot;
		TArray<FSlot> Slots;
		Slots.SetNum(Calls);
		const auto Start = [&](FSlot& Slot, int32 Page) { Slot.Start(Transport, *Signed, TEXT("/zizeva.users.v1.UsersService/GetMe"), Page); };
		for (int32 Index = 0; Index < Calls; ++Index)
		{
			Start(Slots[Index], Index);
		}

		const double T0 = FPlatformTime::Seconds();
		TArray<double> SignInsAt;
		int32 Tokens = 0;
		TArray<FString> Ends;
		for (double Now = 0.0; Now < RunSeconds; Now = FPlatformTime::Seconds() - T0)
		{
			while (!Auth.Exchanges.IsEmpty())
			{
				SignInsAt.Add(Now);
				Auth.AnswerExchange(KeyAccess(*FString::Printf(TEXT("t%d"), ++Tokens)));
			}
			for (int32 Index = 0; Index < Calls; ++Index)
			{
				FSlot& Slot = Slots[Index];
				if (Slot.Call->Sent.Num() > Slot.Answered && Slot.Results.Num() < Slot.Started)
				{
					Slot.Answered = Slot.Call->Sent.Num();
					const FString Sent = Slot.Call->Sent.Last().Headers.FindRef(TEXT("Authorization"));
					const bool bTaken = Case.TokensRefused >= 0 && Sent == FString::Printf(TEXT("Bearer t%d"), Case.TokensRefused + 1);
					FZizevaConnectMetadata Headers;
					Headers.Add(TEXT("content-type"), TEXT("application/json"));
					if (bTaken)
					{
						Slot.Call->Answer(true, FZizevaCommonV1PageInfo(), FZizevaProtoError(), Headers);
					}
					else
					{
						FZizevaProtoError Refused;
						Refused.Domain = EZizevaProtoErrorDomain::Rpc;
						Refused.RawCode = 16;
						Refused.Message = TEXT("token not valid yet");
						Refused.HttpStatus = Case.bFrontsPage ? 401 : 0;
						Slot.Call->Answer(false, FZizevaCommonV1PageInfo(), Refused, Headers);
					}
				}
				if (Slot.Results.Num() == Slot.Started && !Slot.Results.Last().bOk)
				{
					if (Slot.StartAt < 0.0)
					{
						Ends.Add(FString::Printf(TEXT("%s%s"), Signed->GetSignInRefusal().IsEmpty() ? TEXT("riding: ") : TEXT("refused: "), *Slot.Results.Last().Error().ToString()));
						Slot.StartAt = Now + 1.0;
					}
					else if (Now >= Slot.StartAt)
					{
						Start(Slot, Index);
					}
				}
			}
			ZizevaTest::StepVirtual(0.01, 0.01);
		}

		if (Case.bFrontsPage)
		{
			EXPECT_TRUE(SignInsAt.IsEmpty()) << "no new sign-in for a front's page";
			EXPECT_TRUE(Signed->GetSignInRefusal().IsEmpty());
			continue;
		}
		if (Case.TokensRefused >= 0)
		{
			EXPECT_EQ(SignInsAt.Num(), Case.TokensRefused + 1) << "signed in again until a token was taken";
			EXPECT_TRUE(Signed->GetSignInRefusal().IsEmpty());
			for (const FSlot& Slot : Slots)
			{
				EXPECT_TRUE(Slot.Results.Last().bOk) << "each call went again with the token taken";
			}
			// The count starts over: the next refusal of a token taken is signed in again at once.
			Signed->RefreshTokens(nullptr);
			EXPECT_FALSE(Signed->IsSignInHeldBack());
			continue;
		}
		ASSERT_EQ(SignInsAt.Num(), FZizevaSession::MaxSignInsAgain) << "signed in again at most five times, not once for each call";
		EXPECT_LT(SignInsAt[0], 0.1) << "the first refusal is signed in again at once";
		for (int32 Index = 1; Index < SignInsAt.Num(); ++Index)
		{
			const double Backoff = FMath::Min(0.25 * FMath::Pow(2.0, Index - 1.0), 2.0);
			EXPECT_GE(SignInsAt[Index] - SignInsAt[Index - 1], Backoff * 0.8 - 0.02) << "sign-in " << Index;
		}
		EXPECT_TRUE(Signed->GetSignInRefusal().StartsWith(TEXT("Zizeva refuses the sign-in: it refused the token of each of 5 new sign-ins in turn (the last: GetMe answered [rpc:unauthenticated] token not valid yet)")))
			<< Str(Signed->GetSignInRefusal());
		EXPECT_EQ(SignedEvents.Count(TEXT("status(final,fail,Zizeva refuses the sign-in: ")), 1) << SignedEvents.Joined();
		bool bRode = false;
		bool bRefused = false;
		for (const FString& End : Ends)
		{
			if (End.StartsWith(TEXT("riding: ")))
			{
				EXPECT_FALSE(bRefused) << "no call is ridden out after the refusal";
				EXPECT_EQ(End, TEXT("riding: [rpc:unavailable] Zizeva refused the token of a new sign-in; the session signs in again shortly."));
				bRode = true;
			}
			else
			{
				EXPECT_EQ(End, TEXT("refused: [rpc:unauthenticated] token not valid yet")) << "the service's own answer";
				bRefused = true;
			}
		}
		EXPECT_TRUE(bRode);
		EXPECT_TRUE(bRefused);
		// A sign-in asked for anew starts over.
		Signed->TrySilentSignIn();
		EXPECT_TRUE(Signed->GetSignInRefusal().IsEmpty());
		Auth.AnswerExchange(KeyAccess(TEXT("again")));
		for (FSlot& Slot : Slots)
		{
			Slot.Call->Cancel();
		}
	}
	FStandInLog::SetEchoToStderr(true);
}

TEST_F(ZizevaSession, ACallThatAsksAgainAfterAnotherNewSignInGotThroughGoesAgainWithoutOneOfItsOwn)
{
	ZizevaTest::FScopedVirtualClock Clock;
	Session->SetAuthCalls(Fake.Make());
	Session->SetTokens(TEXT("a1"), TEXT("r1"));
	using EAnswer = EConnectRetryAnswer;
	TArray<EAnswer> Answers;
	const auto Note = [&Answers](EAnswer Answer) { Answers.Add(Answer); };
	// One call's copy of the policy: its new sign-in finds the service away.
	const FConnectRetryPolicy Call = Session->MakeRetryPolicy();
	Call.RetryHook(EZizevaConnectCode::Unauthenticated, Note);
	Fake.AnswerRefresh(Failed<FZizevaAuthV1RefreshResponse>(14));
	ASSERT_EQ(Answers, TArray<EAnswer>({EAnswer::Away}));

	// While it waits out its backoff, a sign-in of another caller gets through.
	ZizevaTest::StepVirtual(0.5);
	Session->RefreshTokens(nullptr);
	Fake.AnswerRefresh(RefreshedPair(TEXT("a2"), TEXT("r2")));
	ASSERT_EQ(Fake.RefreshTokensSent.Num(), 2);
	Call.RetryHook(EZizevaConnectCode::Unauthenticated, Note);
	EXPECT_EQ(Answers, TArray<EAnswer>({EAnswer::Away, EAnswer::Retry}));
	EXPECT_EQ(Fake.RefreshTokensSent.Num(), 2) << "it goes again with the new pair, without a sign-in of its own";

	// Refused with the new pair too: that takes a new sign-in.
	Call.RetryHook(EZizevaConnectCode::Unauthenticated, Note);
	EXPECT_EQ(Fake.RefreshTokensSent.Num(), 3);
	Fake.AnswerRefresh(RefreshedPair(TEXT("a3"), TEXT("r3")));
	EXPECT_EQ(Answers, TArray<EAnswer>({EAnswer::Away, EAnswer::Retry, EAnswer::Retry}));

	// An attempt that went out with a pair before another caller's sign-in got through, and was refused after it: its
	// call's first ask goes again with the new pair (the bearer interceptor tells the hook which pair the attempt carried).
	TSharedRef<IConnectInterceptor> Interceptor = Session->GetAuthInterceptor();
	TMap<FString, FString> Headers;
	FConnectRequestContext Request;
	Request.Headers = &Headers;
	Interceptor->OnRequest(Request, [](TOptional<FZizevaProtoError>) {});
	ASSERT_EQ(Str(Headers.FindRef(TEXT("Authorization"))), "Bearer a3");
	Session->RefreshTokens(nullptr);
	Fake.AnswerRefresh(RefreshedPair(TEXT("a4"), TEXT("r4")));
	ASSERT_EQ(Fake.RefreshTokensSent.Num(), 4);
	FZizevaProtoError Refused;
	Refused.Domain = EZizevaProtoErrorDomain::Rpc;
	Refused.RawCode = 16;
	FConnectResponseContext Response = FinalFailure(Refused, true);
	Response.Attributes = Request.Attributes;
	Interceptor->OnResponse(Response);
	const FConnectRetryPolicy Late = Session->MakeRetryPolicy();
	Late.RetryHook(EZizevaConnectCode::Unauthenticated, Note);
	EXPECT_EQ(Answers.Last(), EAnswer::Retry);
	EXPECT_EQ(Fake.RefreshTokensSent.Num(), 4) << "no sign-in of its own";
}

TEST_F(ZizevaSession, ApiKeySources)
{
	ZizevaTest::FTempDir Dir;
	// A path with spaces, quoted on the command line as the README's example writes it, with more arguments after it.
	const FString KeyFile = Dir.File(TEXT("render node key.txt"));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(TEXT("zzv_file_secret\n")), *KeyFile));
	const FString WithFile = FString::Printf(TEXT("-ZizevaApiKeyFile=\"%s\" -log"), *KeyFile);
	const FString MissingFile = FString::Printf(TEXT("-ZizevaApiKeyFile=\"%s\""), *Dir.File(TEXT("missing.txt")));
	struct FCase
	{
		const char* Name;
		const char* Env;
		FString CommandLine;
		const char* Expected;
		int32 ErrorLines;
	};
	const FCase Cases[] = {
		{"variable, trimmed", " zzv_env_secret\n", TEXT(""), "zzv_env_secret", 0},
		{"variable wins over the file", "zzv_env_secret", WithFile, "zzv_env_secret", 0},
		{"blank variable: no key, no file", "   ", WithFile, "", 0},
		{"file without its newline", nullptr, WithFile, "zzv_file_secret", 0},
		{"missing file", nullptr, MissingFile, "", 1},
		{"capital prefix", "ZZV_Upper_secret", TEXT(""), "ZZV_Upper_secret", 0},
		{"no prefix", "sk_live_123", TEXT(""), "", 1},
		{"nothing", nullptr, TEXT(""), "", 0},
	};
	FStandInLog::SetEchoToStderr(false);
	for (const FCase& Case : Cases)
	{
		FScopedEnv Env("ZIZEVA_API_KEY", Case.Env);
		const FString Saved = FCommandLine::Get();
		FCommandLine::Set(*Case.CommandLine);
		FStandInLogCapture Log;
		EXPECT_EQ(Str(FZizevaSession::ReadApiKey()), Case.Expected) << Case.Name;
		EXPECT_EQ(Log.GetLines(FName(TEXT("LogZizevaSession")), ELogVerbosity::Error).Num(), Case.ErrorLines) << Case.Name;
		EXPECT_FALSE(Log.Contains(TEXT("secret"))) << Case.Name << ": the key is never logged";
		FCommandLine::Set(*Saved);
	}
	FStandInLog::SetEchoToStderr(true);
}

TEST_F(ZizevaSession, ApiKeySignInAndRenewal)
{
	FScopedEnv Key("ZIZEVA_API_KEY", "zzv_p_secret");
	FStandInLogCapture Log;
	InitializeWithFakes();
	EXPECT_EQ(Log.GetLines(FName(TEXT("LogZizevaSession"))).Num(), 1);
	EXPECT_TRUE(Log.Contains(TEXT("Zizeva signs in with an API key.")));

	Session->TrySilentSignIn();
	EXPECT_EQ(Fake.SilentSignIns, 0);
	ASSERT_EQ(Fake.KeysSent.Num(), 1);
	EXPECT_EQ(Str(Fake.KeysSent[0]), "zzv_p_secret");
	EXPECT_TRUE(Session->IsBusy());
	Fake.AnswerExchange(KeyAccess(TEXT("key-a1")));
	EXPECT_TRUE(Session->HasTokens());
	EXPECT_TRUE(Session->GetRefreshToken().IsEmpty());
	EXPECT_EQ(Events.Count(TEXT("status(final,ok,Signed in with an API key)")), 1);

	TArray<bool> Answers;
	Session->RefreshTokens(Waiter(Answers));
	Session->RefreshTokens(Waiter(Answers));
	EXPECT_EQ(Fake.KeysSent.Num(), 2) << "two refreshes during one exchange make one exchange";
	Fake.AnswerExchange(KeyAccess(TEXT("key-a2")));
	EXPECT_EQ(Answers, TArray<bool>({true, true}));
	EXPECT_EQ(Str(Session->GetAccessToken()), "key-a2");
	EXPECT_EQ(Events.Count(TEXT("status(")), 1) << "a renewal broadcasts no status";
	EXPECT_EQ(Fake.RefreshTokensSent.Num(), 0);

	FString Token = TEXT("unset");
	Session->MakeRealtimeTokenSupplier()([&Token](const FString& T) { Token = T; });
	EXPECT_TRUE(Token.IsEmpty());
	EXPECT_EQ(Fake.RealtimeAccessSent.Num(), 0);
	EXPECT_FALSE(Log.Contains(TEXT("zzv_p_secret")));
}

TEST_F(ZizevaSession, RefusedApiKeyDropsThePairAndKeepsTheKey)
{
	FScopedEnv Key("ZIZEVA_API_KEY", "zzv_p_secret");
	InitializeWithFakes();
	Session->TrySilentSignIn();
	Fake.AnswerExchange(KeyAccess(TEXT("key-a1")));

	FStandInLog::SetEchoToStderr(false);
	FStandInLogCapture Log;
	TArray<bool> Answers;
	Session->RefreshTokens(Waiter(Answers));
	Fake.AnswerExchange(Failed<FZizevaAuthV1ExchangeApiKeyResponse>(16, TEXT("revoked")));
	EXPECT_EQ(Answers, TArray<bool>({false}));
	EXPECT_FALSE(Session->HasTokens());
	EXPECT_TRUE(Session->UsesApiKey());
	EXPECT_EQ(Events.Count(TEXT("signed-out")), 1);
	EXPECT_EQ(Events.Count(TEXT("status(final,fail,Zizeva refused the API key)")), 1);
	EXPECT_EQ(Log.GetLines(FName(TEXT("LogZizevaSession")), ELogVerbosity::Error).Num(), 1);
	EXPECT_TRUE(Log.Contains(TEXT("Zizeva refused the API key")));

	// An answer without a token counts as refused.
	Log.Clear();
	Session->RefreshTokens(Waiter(Answers));
	Fake.AnswerExchange(KeyAccess(TEXT("")));
	EXPECT_EQ(Answers.Last(), false);
	const TArray<FStandInLogLine> Errors = Log.GetLines(FName(TEXT("LogZizevaSession")), ELogVerbosity::Error);
	ASSERT_EQ(Errors.Num(), 1);
	EXPECT_TRUE(Errors[0].Text.EndsWith(TEXT("no token in response")));
	FStandInLog::SetEchoToStderr(true);

	// The same key is sent again later, and a grant signs in again.
	Session->TrySilentSignIn();
	EXPECT_EQ(Str(Fake.KeysSent.Last()), "zzv_p_secret");
	Fake.AnswerExchange(KeyAccess(TEXT("key-a3")));
	EXPECT_EQ(Events.Count(TEXT("status(final,ok,Signed in with an API key)")), 2);
	EXPECT_EQ(Fake.Exchanges.Num(), 0);
}

// A front's page in the service's place (a gateway's 401 or 403, plain or as JSON that looks like the protocol's error)
// is no refusal of the token or the key: the refresh and the key's exchange keep the sign-in and try again, as after no
// answer, where the service's own refusal signs the user out.
TEST_F(ZizevaSession, AFrontsPageToARefreshOrAKeyExchangeKeepsTheSignIn)
{
	ZizevaTest::FScopedVirtualClock Clock;
	FStandInLog::SetEchoToStderr(false);
	Session->SetAuthCalls(Fake.Make());
	for (const ZizevaFrontPages::FPage& Page : ZizevaFrontPages::All())
	{
		SCOPED_TRACE(Page.Name());
		Session->SetTokens(TEXT("a1"), TEXT("r1"));
		Events.Events.Reset();
		TArray<bool> Answers;
		Session->RefreshTokens(Waiter(Answers));
		Fake.AnswerRefresh(TProtoResult<FZizevaAuthV1RefreshResponse>::MakeError(ZizevaFrontPages::ErrorOf(Page)));
		EXPECT_EQ(Answers, TArray<bool>({false}));
		EXPECT_TRUE(Session->HasTokens());
		EXPECT_TRUE(Session->IsRefreshTransient());
		EXPECT_EQ(Fake.SilentSignIns, 0) << "no new sign-in for a pair the service did not refuse";
		EXPECT_EQ(Events.Count(TEXT("signed-out")), 0);
		// The session's backoff after a refresh without the service's word.
		ZizevaTest::StepVirtual(2.5, 0.25);
	}

	FScopedEnv Key("ZIZEVA_API_KEY", "zzv_p_secret");
	InitializeWithFakes();
	Session->TrySilentSignIn();
	Fake.AnswerExchange(KeyAccess(TEXT("key-a1")));
	for (const ZizevaFrontPages::FPage& Page : ZizevaFrontPages::All())
	{
		SCOPED_TRACE(Page.Name());
		Events.Events.Reset();
		Session->RefreshTokens(nullptr);
		const int32 Sent = Fake.KeysSent.Num();
		Fake.AnswerExchange(TProtoResult<FZizevaAuthV1ExchangeApiKeyResponse>::MakeError(ZizevaFrontPages::ErrorOf(Page)));
		EXPECT_TRUE(Session->HasTokens());
		EXPECT_EQ(Events.Count(TEXT("signed-out")), 0);
		EXPECT_EQ(Events.Count(TEXT("status(final,fail,Zizeva refused the API key)")), 0);
		ZizevaTest::StepVirtual(5.5, 0.25);
		EXPECT_EQ(Fake.KeysSent.Num(), Sent + 1) << "the key goes again on its backoff";
		Fake.AnswerExchange(KeyAccess(TEXT("key-a2")));
		ZizevaTest::StepVirtual(2.5, 0.25);
	}
	FStandInLog::SetEchoToStderr(true);
}

TEST_F(ZizevaSession, UnansweredApiKeyExchangeRetriesWithBackoff)
{
	ZizevaTest::FScopedVirtualClock Clock;
	FScopedEnv Key("ZIZEVA_API_KEY", "zzv_p_secret");
	InitializeWithFakes();
	FStandInLog::SetEchoToStderr(false);
	TArray<bool> Answers;
	Session->RefreshTokens(Waiter(Answers));
	const float Expected[] = {5, 10, 20, 40, 80, 120, 120};
	for (float Delay : Expected)
	{
		const int32 Sent = Fake.KeysSent.Num();
		Fake.AnswerExchange(Failed<FZizevaAuthV1ExchangeApiKeyResponse>(14, TEXT("down")));
		EXPECT_TRUE(Session->IsRefreshTransient());
		EXPECT_EQ(Str(Events.Events.Last()), Str(TEXT("status(progress,fail,Zizeva unreachable \u2014 retrying)")));
		ZizevaTest::StepVirtual(Delay - 0.5, 0.25);
		EXPECT_EQ(Fake.KeysSent.Num(), Sent) << "not before " << Delay << " s";
		ZizevaTest::StepVirtual(1.0, 0.25);
		EXPECT_EQ(Fake.KeysSent.Num(), Sent + 1) << "after " << Delay << " s";
	}
	EXPECT_EQ(Answers, TArray<bool>({false}));

	// A grant resets the backoff to 5 s.
	Fake.AnswerExchange(KeyAccess(TEXT("key-a1")));
	Session->RefreshTokens(nullptr);
	Fake.AnswerExchange(Failed<FZizevaAuthV1ExchangeApiKeyResponse>(0, TEXT("no response")));
	const int32 Sent = Fake.KeysSent.Num();
	EXPECT_TRUE(Session->HasTokens()) << "the pair is kept while the service is unreachable";
	ZizevaTest::StepVirtual(5.5, 0.25);
	EXPECT_EQ(Fake.KeysSent.Num(), Sent + 1);

	// A refresh while a retry is pending exchanges at once once the session's backoff for its callers (under a second
	// here) is over, not within it after the exchange that found the service away; the pending retry never fires.
	Fake.AnswerExchange(Failed<FZizevaAuthV1ExchangeApiKeyResponse>(14));
	Session->RefreshTokens(nullptr);
	EXPECT_EQ(Fake.KeysSent.Num(), Sent + 1);
	ZizevaTest::StepVirtual(1.0, 0.05);
	Session->RefreshTokens(nullptr);
	EXPECT_EQ(Fake.KeysSent.Num(), Sent + 2);
	Fake.AnswerExchange(KeyAccess(TEXT("key-a2")));
	ZizevaTest::StepVirtual(30.0, 1.0);
	EXPECT_EQ(Fake.KeysSent.Num(), Sent + 2);

	// Sign-out while a retry is pending: it never fires, and the next silent sign-in uses the flow.
	Session->RefreshTokens(nullptr);
	Fake.AnswerExchange(Failed<FZizevaAuthV1ExchangeApiKeyResponse>(14));
	Session->SignOut();
	ZizevaTest::StepVirtual(30.0, 1.0);
	EXPECT_EQ(Fake.KeysSent.Num(), Sent + 3);
	EXPECT_FALSE(Session->UsesApiKey());
	FStandInLog::SetEchoToStderr(true);
}

TEST_F(ZizevaSession, ApiKeyAnswersThatArriveTooLate)
{
	FScopedEnv Key("ZIZEVA_API_KEY", "zzv_p_secret");
	InitializeWithFakes();

	// Sign-out while an exchange is in flight: nothing is stored and the waiters get false.
	TArray<bool> Answers;
	Session->RefreshTokens(Waiter(Answers));
	Session->SignOut();
	Fake.AnswerExchange(KeyAccess(TEXT("late")));
	EXPECT_EQ(Answers, TArray<bool>({false}));
	EXPECT_FALSE(Session->HasTokens());

	// A browser pair stored while an exchange is in flight wins; the waiters get true.
	Session = FZizevaSession::Create();
	Fake = FFakeAuth();
	InitializeWithFakes();
	Answers.Reset();
	Session->RefreshTokens(Waiter(Answers));
	Session->GetAuthFlow()->OnLocalTokens.Broadcast(TEXT("browser-a"), TEXT("browser-r"));
	Fake.AnswerExchange(KeyAccess(TEXT("late")));
	EXPECT_EQ(Answers, TArray<bool>({true}));
	EXPECT_EQ(Str(Session->GetAccessToken()), "browser-a");
}

TEST_F(ZizevaSession, ApiKeyBeforeATransportFailsAtOnce)
{
	FScopedEnv Key("ZIZEVA_API_KEY", "zzv_p_secret");
	ZizevaTest::FScopedVirtualClock Clock;
	Session->Initialize();
	TArray<bool> Answers;
	Session->RefreshTokens(Waiter(Answers));
	EXPECT_EQ(Answers, TArray<bool>({false}));
	EXPECT_TRUE(Session->IsRefreshTransient());
	EXPECT_EQ(Events.Count(TEXT("status(")), 0);
	ZizevaTest::StepVirtual(10.0, 1.0);
	EXPECT_FALSE(Session->IsBusy());
}

TEST_F(ZizevaSession, RealtimeTokenSupply)
{
	Session->SetAuthCalls(Fake.Make());
	FZizevaSession::FRealtimeTokenSupplier Supplier = Session->MakeRealtimeTokenSupplier();
	TArray<FString> Tokens;
	auto Consumer = [&Tokens](const FString& Token) { Tokens.Add(Token); };

	// Signed out: an empty token and no call.
	Supplier(Consumer);
	EXPECT_EQ(Tokens, TArray<FString>({TEXT("")}));
	EXPECT_EQ(Fake.RealtimeAccessSent.Num() + Fake.RefreshTokensSent.Num(), 0);

	// Refused access token, refresh token present: one refresh, then one more call with the new token.
	Tokens.Reset();
	Session->SetTokens(TEXT("a1"), TEXT("r1"));
	Supplier(Consumer);
	Supplier(Consumer);
	Fake.AnswerRealtime(Failed<FZizevaAuthV1RealtimeTokenResponse>(16));
	Fake.AnswerRealtime(Failed<FZizevaAuthV1RealtimeTokenResponse>(16));
	EXPECT_EQ(Fake.RefreshTokensSent.Num(), 1) << "two suppliers share one refresh";
	EXPECT_TRUE(Tokens.IsEmpty());
	Fake.AnswerRefresh(RefreshedPair(TEXT("a2"), TEXT("r2")));
	ASSERT_EQ(Fake.RealtimeAccessSent.Num(), 4);
	EXPECT_EQ(Str(Fake.RealtimeAccessSent[2]), "a2");
	EXPECT_EQ(Str(Fake.RealtimeAccessSent[3]), "a2");
	Fake.AnswerRealtime(RealtimeGranted(TEXT("ok:u:60")));
	Fake.AnswerRealtime(RealtimeGranted(TEXT("ok:u:61")));
	EXPECT_EQ(Tokens, TArray<FString>({TEXT("ok:u:60"), TEXT("ok:u:61")}));

	// Refused again after the refresh: one empty token, two calls and one refresh in all.
	Tokens.Reset();
	Supplier(Consumer);
	Fake.AnswerRealtime(Failed<FZizevaAuthV1RealtimeTokenResponse>(16));
	Fake.AnswerRefresh(RefreshedPair(TEXT("a3"), TEXT("r3")));
	Fake.AnswerRealtime(Failed<FZizevaAuthV1RealtimeTokenResponse>(16));
	EXPECT_EQ(Tokens, TArray<FString>({TEXT("")}));
	EXPECT_EQ(Fake.RefreshTokensSent.Num(), 2);
	EXPECT_EQ(Fake.RealtimeCalls.Num(), 0);

	// Unavailable: empty, no refresh.
	Tokens.Reset();
	Supplier(Consumer);
	Fake.AnswerRealtime(Failed<FZizevaAuthV1RealtimeTokenResponse>(14));
	EXPECT_EQ(Tokens, TArray<FString>({TEXT("")}));
	EXPECT_EQ(Fake.RefreshTokensSent.Num(), 2);

	// A front's 401 page in the service's place says nothing of the token: empty, no refresh.
	Tokens.Reset();
	Supplier(Consumer);
	TProtoResult<FZizevaAuthV1RealtimeTokenResponse> FrontsPage = Failed<FZizevaAuthV1RealtimeTokenResponse>(16, TEXT("HTTP 401"));
	FrontsPage.Error().HttpStatus = 401;
	Fake.AnswerRealtime(FrontsPage);
	EXPECT_EQ(Tokens, TArray<FString>({TEXT("")}));
	EXPECT_EQ(Fake.RefreshTokensSent.Num(), 2);

	// Pair replaced while the call was in flight: one retry with the new token, no refresh.
	Tokens.Reset();
	Supplier(Consumer);
	Session->SetTokens(TEXT("b1"), TEXT("s1"));
	Fake.AnswerRealtime(Failed<FZizevaAuthV1RealtimeTokenResponse>(16));
	EXPECT_EQ(Str(Fake.RealtimeAccessSent.Last()), "b1");
	Fake.AnswerRealtime(RealtimeGranted(TEXT("ok:b:1")));
	EXPECT_EQ(Tokens, TArray<FString>({TEXT("ok:b:1")}));
	EXPECT_EQ(Fake.RefreshTokensSent.Num(), 2);

	// No access token: the refresh comes first; a failed refresh gives an empty token.
	Tokens.Reset();
	Session->SetTokens(TEXT(""), TEXT("s1"));
	const int32 CallsBefore = Fake.RealtimeAccessSent.Num();
	Supplier(Consumer);
	EXPECT_EQ(Fake.RealtimeAccessSent.Num(), CallsBefore);
	Fake.AnswerRefresh(RefreshedPair(TEXT("c1"), TEXT("t1")));
	EXPECT_EQ(Str(Fake.RealtimeAccessSent.Last()), "c1");
	Fake.AnswerRealtime(RealtimeGranted(TEXT("")));
	EXPECT_EQ(Tokens, TArray<FString>({TEXT("")})) << "an empty token arrives as sent";

	Tokens.Reset();
	Session->SetTokens(TEXT(""), TEXT("t1"));
	Supplier(Consumer);
	Fake.AnswerRefresh(Failed<FZizevaAuthV1RefreshResponse>(14));
	EXPECT_EQ(Tokens, TArray<FString>({TEXT("")}));

	// The session gone: a success in flight still arrives, a later call gets an empty token.
	Tokens.Reset();
	Session->SetTokens(TEXT("d1"), TEXT("u1"));
	Supplier(Consumer);
	Session.Reset();
	Fake.AnswerRealtime(RealtimeGranted(TEXT("ok:d:1")));
	Supplier(Consumer);
	EXPECT_EQ(Tokens, TArray<FString>({TEXT("ok:d:1"), TEXT("")}));
}

TEST_F(ZizevaSession, RealtimeTokenBeforeATransportIsEmpty)
{
	Session->SetTokens(TEXT("a1"), TEXT("r1"));
	FString Token = TEXT("unset");
	Session->MakeRealtimeTokenSupplier()([&Token](const FString& T) { Token = T; });
	EXPECT_TRUE(Token.IsEmpty());
}

TEST_F(ZizevaSession, PairIsDroppedWhenTheEnvironmentChanges)
{
	FScopedEnvironment Environment(TEXT("https://api.one.test"), TEXT("https://issuer.one.test"));
	Session->SetAuthCalls(Fake.Make());
	Session->SetTokens(TEXT("a1"), TEXT("r1"));
	EXPECT_FALSE(Session->CheckEnvironment());

	// Same deployment spelled differently: kept.
	Environment.Set(TEXT("HTTPS://API.ONE.TEST/"), TEXT("https://issuer.one.test"));
	EXPECT_FALSE(Session->CheckEnvironment());
	EXPECT_TRUE(Session->HasTokens());

	// Another API, or another issuer: the pair never reaches it.
	for (const TPair<const TCHAR*, const TCHAR*>& Other : {TPair<const TCHAR*, const TCHAR*>(TEXT("https://api.two.test"), TEXT("https://issuer.one.test")),
			 TPair<const TCHAR*, const TCHAR*>(TEXT("https://api.one.test"), TEXT("https://issuer.two.test"))})
	{
		Environment.Set(TEXT("https://api.one.test"), TEXT("https://issuer.one.test"));
		Session->SetTokens(TEXT("a1"), TEXT("r1"));
		Events.Events.Reset();
		Environment.Set(Other.Key, Other.Value);

		TMap<FString, FString> Headers;
		FConnectRequestContext Request;
		Request.Headers = &Headers;
		Session->GetAuthInterceptor()->OnRequest(Request, [](TOptional<FZizevaProtoError>) {});
		EXPECT_FALSE(Headers.Contains(TEXT("Authorization")));
		EXPECT_FALSE(Session->HasTokens());
		EXPECT_EQ(Events.Joined(), "tokens(,) | signed-out");
	}

	// A refresh after the change does not send the old refresh token.
	Environment.Set(TEXT("https://api.one.test"), TEXT("https://issuer.one.test"));
	Session->SetTokens(TEXT("a1"), TEXT("r1"));
	Environment.Set(TEXT("https://api.three.test"), TEXT("https://issuer.three.test"));
	TArray<bool> Answers;
	Session->RefreshTokens(Waiter(Answers));
	EXPECT_EQ(Answers, TArray<bool>({false}));
	EXPECT_EQ(Fake.RefreshTokensSent.Num(), 0);
}

TEST_F(ZizevaSession, EnvironmentChangeAlsoEndsTheIssuerSession)
{
	FScopedEnvironment Environment(TEXT("https://api.one.test"), TEXT("https://issuer.one.test"));
	InitializeWithFakes();
	Session->SetTokens(TEXT("a1"), TEXT("r1"));
	Events.Events.Reset();
	Environment.Set(TEXT("https://api.two.test"), TEXT("https://issuer.two.test"));
	EXPECT_TRUE(Session->CheckEnvironment());
	EXPECT_EQ(Events.Joined(), "tokens(,) | signed-out | status(final,fail,Signed out)");
	EXPECT_FALSE(Session->GetAuthFlow()->HasPersistedSession());
	EXPECT_FALSE(Session->IsBusy());
	EXPECT_FALSE(Session->CheckEnvironment()) << "once dropped, nothing more happens";
}
