// The session and the API holder against the dev service (a real Connect server on 127.0.0.1): refresh with
// rotation, an Unauthenticated call refreshed and retried once, concurrent failures sharing one refresh,
// API-key sign-in and its re-exchange (a sign-in that finds the service away tried again), and realtime tokens.

#include "ZizevaApi.h"
#include "ZizevaSession.h"
#include "ZizevaSessionTestSupport.h"

#include "Dom/JsonObject.h"
#include "HttpModule.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/StandInLog.h"
#include "ZizevaNodePeer.h"

#include "ZizevaProtoModules.h"

#include <gtest/gtest.h>

using namespace ZizevaSessionTest;


namespace
{
	const char* const DevApiKey = "zzv_dev_0123456789";

	class ZizevaSessionService : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			ASSERT_TRUE(Peer.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET, "--api-key", DevApiKey})) << Peer.GetError();
			BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), Peer.GetPort());
			Environment = MakeUnique<FScopedEnvironment>(BaseUrl);
		}

		void TearDown() override
		{
			Api.Reset();
			Session.Reset();
			Environment.Reset();
			Peer.Stop();
		}

		/** A session with the API holder's transport attached, as the editor wires them. */
		void MakeSession()
		{
			Session = FZizevaSession::Create();
			Api = FZizevaApi::Create(Session.ToSharedRef());
		}

		/** POSTs JSON to the dev service and returns the parsed answer (null on failure). */
		TSharedPtr<FJsonObject> Control(const FString& Verb, const FString& Path, const FString& Body = TEXT("{}"))
		{
			TSharedRef<IHttpRequest> Request = FHttpModule::Get().CreateRequest();
			Request->SetURL(BaseUrl + Path);
			Request->SetVerb(Verb);
			Request->SetHeader(TEXT("Content-Type"), TEXT("application/json"));
			if (Verb == TEXT("POST"))
			{
				Request->SetContentAsString(Body);
			}
			bool bDone = false;
			FString Text;
			Request->OnProcessRequestComplete().BindLambda([&bDone, &Text](FHttpRequestPtr, FHttpResponsePtr Response, bool bOk)
			{
				Text = bOk && Response ? Response->GetContentAsString() : FString();
				bDone = true;
			});
			Request->ProcessRequest();
			EXPECT_TRUE(ZizevaTest::PumpUntil([&bDone]() { return bDone; }));
			TSharedPtr<FJsonObject> Object;
			// /__dev/calls answers an array: wrap it.
			if (Text.StartsWith(TEXT("[")))
			{
				Text = TEXT("{\"items\":") + Text + TEXT("}");
			}
			TSharedRef<TJsonReader<>> Reader = TJsonReaderFactory<>::Create(Text);
			FJsonSerializer::Deserialize(Reader, Object);
			return Object;
		}

		/** A pair as a browser sign-in would have got it. */
		TPair<FString, FString> IssuePair()
		{
			TSharedPtr<FJsonObject> Pair = Control(TEXT("POST"), TEXT("/__auth/pair"));
			EXPECT_TRUE(Pair.IsValid());
			return Pair.IsValid() ? TPair<FString, FString>(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken"))) : TPair<FString, FString>();
		}

		void Revoke(const FString& Token)
		{
			Control(TEXT("POST"), TEXT("/__auth/revoke"), FString::Printf(TEXT("{\"token\":\"%s\"}"), *Token));
		}

		/** How many calls of one method the dev service received. */
		int32 CallsOf(const TCHAR* Method)
		{
			TSharedPtr<FJsonObject> Calls = Control(TEXT("GET"), TEXT("/__dev/calls"));
			int32 Count = 0;
			if (Calls.IsValid())
			{
				for (const TSharedPtr<FJsonValue>& Call : Calls->GetArrayField(TEXT("items")))
				{
					Count += Call->AsObject()->GetStringField(TEXT("method")) == Method ? 1 : 0;
				}
			}
			return Count;
		}

		/** Calls GetMe through the API holder's Users client; the result once it arrived. */
		TOptional<TProtoResult<FZizevaUsersV1GetMeResponse>> GetMe()
		{
			TOptional<TProtoResult<FZizevaUsersV1GetMeResponse>> Result;
			Api->Users()->GetMe(FZizevaUsersV1GetMeRequest(), [&Result](const TProtoResult<FZizevaUsersV1GetMeResponse>& R) { Result = R; });
			EXPECT_TRUE(ZizevaTest::PumpUntil([&Result]() { return Result.IsSet(); }));
			return Result;
		}

		ZizevaTest::FNodePeer Peer;
		FString BaseUrl;
		FScopedEnv NoKey{"ZIZEVA_API_KEY", nullptr};
		FScopedStateDir StateDir;
		TUniquePtr<FScopedEnvironment> Environment;
		TSharedPtr<FZizevaSession> Session;
		TSharedPtr<FZizevaApi> Api;
	};
}

TEST_F(ZizevaSessionService, RefreshRotatesThePair)
{
	MakeSession();
	const TPair<FString, FString> Pair = IssuePair();
	Session->SetTokens(Pair.Key, Pair.Value);

	TArray<bool> Answers;
	Session->RefreshTokens([&Answers](bool bOk) { Answers.Add(bOk); });
	Session->RefreshTokens([&Answers](bool bOk) { Answers.Add(bOk); });
	ASSERT_TRUE(ZizevaTest::PumpUntil([&Answers]() { return Answers.Num() == 2; }));
	EXPECT_EQ(Answers, TArray<bool>({true, true}));
	EXPECT_EQ(CallsOf(TEXT("zizeva.auth.v1.AuthService/Refresh")), 1);
	EXPECT_NE(Str(Session->GetRefreshToken()), Str(Pair.Value));
	EXPECT_NE(Str(Session->GetAccessToken()), Str(Pair.Key));

	// The rotated pair works; the old access token does not.
	TOptional<TProtoResult<FZizevaUsersV1GetMeResponse>> Me = GetMe();
	ASSERT_TRUE(Me.IsSet() && Me->bOk);
	EXPECT_EQ(Str(Me->Value().User.Id), "user_dev");
	EXPECT_EQ(CallsOf(TEXT("zizeva.auth.v1.AuthService/Refresh")), 1);
}

TEST_F(ZizevaSessionService, UnauthenticatedCallsRefreshOnceAndRetry)
{
	MakeSession();
	const TPair<FString, FString> Pair = IssuePair();
	Revoke(Pair.Key);
	Session->SetTokens(Pair.Key, Pair.Value);

	// Three calls fail together; one refresh (held back until all three failed) serves them, and each is
	// retried once with the new token.
	Control(TEXT("POST"), TEXT("/__dev/script"), TEXT("{\"method\":\"zizeva.auth.v1.AuthService/Refresh\",\"delayMs\":500}"));
	TArray<TProtoResult<FZizevaUsersV1GetMeResponse>> Results;
	for (int32 Index = 0; Index < 3; ++Index)
	{
		Api->Users()->GetMe(FZizevaUsersV1GetMeRequest(), [&Results](const TProtoResult<FZizevaUsersV1GetMeResponse>& R) { Results.Add(R); });
	}
	ASSERT_TRUE(ZizevaTest::PumpUntil([&Results]() { return Results.Num() == 3; }));
	for (const TProtoResult<FZizevaUsersV1GetMeResponse>& Result : Results)
	{
		ASSERT_TRUE(Result.bOk) << Str(Result.Error().ToString());
		EXPECT_EQ(Str(Result.Value().User.Id), "user_dev");
	}
	EXPECT_EQ(CallsOf(TEXT("zizeva.auth.v1.AuthService/Refresh")), 1);
	EXPECT_EQ(CallsOf(TEXT("zizeva.users.v1.UsersService/GetMe")), 6);
	EXPECT_TRUE(Session->HasTokens());
}

TEST_F(ZizevaSessionService, RefusedRefreshEndsTheCallUnauthenticatedAndSignsOut)
{
	MakeSession();
	const TPair<FString, FString> Pair = IssuePair();
	Revoke(Pair.Key);
	Revoke(Pair.Value);
	Session->SetTokens(Pair.Key, Pair.Value);
	int32 SignedOut = 0;
	Session->OnSignedOut.AddLambda([&SignedOut]() { ++SignedOut; });

	FStandInLog::SetEchoToStderr(false);
	TOptional<TProtoResult<FZizevaUsersV1GetMeResponse>> Me = GetMe();
	FStandInLog::SetEchoToStderr(true);
	ASSERT_TRUE(Me.IsSet());
	ASSERT_FALSE(Me->bOk);
	EXPECT_EQ(Me->Error().RawCode, 16);
	EXPECT_EQ(CallsOf(TEXT("zizeva.users.v1.UsersService/GetMe")), 1) << "no retry without a fresh pair";
	EXPECT_FALSE(Session->HasTokens());
	EXPECT_EQ(SignedOut, 1);
}

TEST_F(ZizevaSessionService, UnreachableRefreshReportsUnavailable)
{
	MakeSession();
	const TPair<FString, FString> Pair = IssuePair();
	Revoke(Pair.Key);
	Session->SetTokens(Pair.Key, Pair.Value);
	Control(TEXT("POST"), TEXT("/__dev/script"), TEXT("{\"method\":\"zizeva.auth.v1.AuthService/Refresh\",\"fail\":{\"code\":\"unavailable\"},\"times\":5}"));

	FStandInLog::SetEchoToStderr(false);
	TOptional<TProtoResult<FZizevaUsersV1GetMeResponse>> Me = GetMe();
	FStandInLog::SetEchoToStderr(true);
	ASSERT_TRUE(Me.IsSet());
	ASSERT_FALSE(Me->bOk);
	EXPECT_EQ(Me->Error().RawCode, 14);
	EXPECT_EQ(Str(Me->Error().Message), "Zizeva is unreachable. The session refreshes when it is back.");
	EXPECT_TRUE(Session->HasTokens());
	EXPECT_TRUE(Session->IsRefreshTransient());
}

TEST_F(ZizevaSessionService, ApiKeySignInAndReExchangeOnUnauthenticated)
{
	FScopedEnv Key("ZIZEVA_API_KEY", DevApiKey);
	MakeSession();
	Session->Initialize();
	TArray<FString> Statuses;
	Session->OnAuthStatus.AddLambda([&Statuses](bool, bool, const FString& Message) { Statuses.Add(Message); });
	Session->TrySilentSignIn();
	ASSERT_TRUE(ZizevaTest::PumpUntil([this]() { return Session->HasTokens(); }));
	EXPECT_TRUE(Session->GetRefreshToken().IsEmpty());
	EXPECT_EQ(Statuses, TArray<FString>({TEXT("Signed in with an API key")}));

	// The access token stops working: the call is answered 16, the key is exchanged again, the call retried.
	Revoke(Session->GetAccessToken());
	TOptional<TProtoResult<FZizevaUsersV1GetMeResponse>> Me = GetMe();
	ASSERT_TRUE(Me.IsSet() && Me->bOk);
	EXPECT_EQ(CallsOf(TEXT("zizeva.auth.v1.AuthService/ExchangeApiKey")), 2);
	EXPECT_EQ(CallsOf(TEXT("zizeva.auth.v1.AuthService/Refresh")), 0);
	EXPECT_EQ(Statuses.Num(), 1);

	FString Token = TEXT("unset");
	Session->MakeRealtimeTokenSupplier()([&Token](const FString& T) { Token = T; });
	EXPECT_TRUE(Token.IsEmpty());
	EXPECT_EQ(CallsOf(TEXT("zizeva.auth.v1.AuthService/RealtimeToken")), 0);
}

// The service forgets the tokens it gave (a restart) and answers the new sign-in unavailable a while longer: the call
// refused for its token tries the sign-in again after its backoff (made once the session's is over too) and goes again
// once it got through, and while the
// sign-in finds the service away for good its answer is the service away. A side-effect-free call whose first two
// attempts found the service away goes again after the new sign-in that its third attempt's refusal needed.
TEST_F(ZizevaSessionService, ACallRefusedForAForgottenTokenRidesOutASignInThatFindsTheServiceAway)
{
	FScopedEnv Key("ZIZEVA_API_KEY", DevApiKey);
	struct FCase
	{
		const char* Name;
		/** The scripts set once the session signed in and the service forgot its tokens. */
		const TCHAR* Script;
		bool bOk;
		/** The new sign-ins made (at least, at most), and the GetMe calls the service took. */
		int32 SignIns;
		int32 MaxSignIns;
		int32 Calls;
	};
	// The call asks for a new sign-in at most five times (0.1 s, then 0.2, 0.4 and 0.8 s apart); one goes only once the
	// session's backoff after the last that found the service away (0.25 s, then 0.5 and 1 s, each within a fifth) is
	// over, so that five asks make three or four while the sign-in is away.
	const FCase Cases[] = {
		{"the sign-in away once", TEXT("{\"method\":\"zizeva.auth.v1.AuthService/ExchangeApiKey\",\"fail\":{\"code\":\"unavailable\"},\"times\":1}"), true, 2, 2, 2},
		{"the sign-in away twice", TEXT("{\"method\":\"zizeva.auth.v1.AuthService/ExchangeApiKey\",\"fail\":{\"code\":\"unavailable\"},\"times\":2}"), true, 3, 3, 2},
		{"the sign-in away for good", TEXT("{\"method\":\"zizeva.auth.v1.AuthService/ExchangeApiKey\",\"fail\":{\"code\":\"unavailable\"},\"times\":1000}"), false, 3, 4, 1},
		{"the call's third attempt refused", TEXT("{\"method\":\"zizeva.users.v1.UsersService/GetMe\",\"fail\":{\"code\":\"unavailable\"},\"times\":2}"), true, 1, 1, 4},
	};
	FStandInLog::SetEchoToStderr(false);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Control(TEXT("POST"), TEXT("/__dev/reset"));
		MakeSession();
		Session->Initialize();
		Session->TrySilentSignIn();
		ASSERT_TRUE(ZizevaTest::PumpUntil([this]() { return Session->HasTokens(); }));
		Control(TEXT("POST"), TEXT("/__auth/forget"));
		Control(TEXT("POST"), TEXT("/__dev/script"), Case.Script);

		TOptional<TProtoResult<FZizevaUsersV1GetMeResponse>> Me = GetMe();
		ASSERT_TRUE(Me.IsSet());
		if (Case.bOk)
		{
			EXPECT_TRUE(Me->bOk) << Str(Me->Error().ToString());
		}
		else
		{
			ASSERT_FALSE(Me->bOk);
			EXPECT_EQ(Me->Error().RawCode, 14);
			EXPECT_EQ(Str(Me->Error().Message), "Zizeva is unreachable. The session refreshes when it is back.");
			EXPECT_TRUE(Session->IsRefreshTransient());
		}
		const int32 SignIns = CallsOf(TEXT("zizeva.auth.v1.AuthService/ExchangeApiKey")) - 1;
		EXPECT_GE(SignIns, Case.SignIns);
		EXPECT_LE(SignIns, Case.MaxSignIns);
		EXPECT_EQ(CallsOf(TEXT("zizeva.users.v1.UsersService/GetMe")), Case.Calls);
		Api.Reset();
		Session.Reset();
	}
	FStandInLog::SetEchoToStderr(true);
}

TEST_F(ZizevaSessionService, WrongApiKeyIsRefused)
{
	FScopedEnv Key("ZIZEVA_API_KEY", "zzv_wrong_key");
	MakeSession();
	Session->Initialize();
	TArray<FString> Statuses;
	Session->OnAuthStatus.AddLambda([&Statuses](bool, bool, const FString& Message) { Statuses.Add(Message); });
	FStandInLog::SetEchoToStderr(false);
	Session->TrySilentSignIn();
	ASSERT_TRUE(ZizevaTest::PumpUntil([&Statuses]() { return Statuses.Num() > 0; }));
	FStandInLog::SetEchoToStderr(true);
	EXPECT_EQ(Str(Statuses[0]), "Zizeva refused the API key");
	EXPECT_FALSE(Session->HasTokens());
	EXPECT_TRUE(Session->UsesApiKey());
}

TEST_F(ZizevaSessionService, RealtimeTokenAfterARefresh)
{
	MakeSession();
	const TPair<FString, FString> Pair = IssuePair();
	Revoke(Pair.Key);
	Session->SetTokens(Pair.Key, Pair.Value);

	FZizevaSession::FRealtimeTokenSupplier Supplier = Session->MakeRealtimeTokenSupplier();
	TArray<FString> Tokens;
	Supplier([&Tokens](const FString& Token) { Tokens.Add(Token); });
	ASSERT_TRUE(ZizevaTest::PumpUntil([&Tokens]() { return Tokens.Num() == 1; }));
	EXPECT_EQ(Str(Tokens[0]), "ok:user_dev:600");
	EXPECT_EQ(CallsOf(TEXT("zizeva.auth.v1.AuthService/RealtimeToken")), 2);
	EXPECT_EQ(CallsOf(TEXT("zizeva.auth.v1.AuthService/Refresh")), 1);

	// Both tokens refused: an empty token, and no retry of the realtime call.
	Revoke(Session->GetAccessToken());
	Revoke(Session->GetRefreshToken());
	FStandInLog::SetEchoToStderr(false);
	Supplier([&Tokens](const FString& Token) { Tokens.Add(Token); });
	ASSERT_TRUE(ZizevaTest::PumpUntil([&Tokens]() { return Tokens.Num() == 2; }));
	FStandInLog::SetEchoToStderr(true);
	EXPECT_TRUE(Tokens[1].IsEmpty());
	EXPECT_EQ(CallsOf(TEXT("zizeva.auth.v1.AuthService/RealtimeToken")), 3);
}

TEST_F(ZizevaSessionService, RebaseHandsTheSessionTheNewTransport)
{
	// Created while the preferences point nowhere: refreshes fail until the holder moves to the service.
	Environment->Set(TEXT("http://127.0.0.1:9"), TEXT("http://127.0.0.1:9/issuer"));
	MakeSession();
	Environment->Set(BaseUrl, TEXT("http://127.0.0.1:9/issuer"));
	Api->Rebase(BaseUrl);
	const TPair<FString, FString> Pair = IssuePair();
	Session->SetTokens(Pair.Key, Pair.Value);
	TOptional<bool> Refreshed;
	Session->RefreshTokens([&Refreshed](bool bOk) { Refreshed = bOk; });
	ASSERT_TRUE(ZizevaTest::PumpUntil([&Refreshed]() { return Refreshed.IsSet(); }));
	EXPECT_TRUE(*Refreshed);
}
