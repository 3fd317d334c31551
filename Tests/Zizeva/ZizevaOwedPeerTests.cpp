// The record of what the editor owes the service, against the dev service: a word goes as its user through a busy
// service, a sign-out and another user's sign-in, waits for its user's sign-in when it has no token to go with, and what
// the exit could not send is written down with no secret and goes at the next start once its user signs in there. Judged
// by what the service holds and by its record of calls.
#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "ZizevaApi.h"
#include "ZizevaDevServiceTestSupport.h"
#include "ZizevaNodePeer.h"
#include "ZizevaOwed.h"
#include "ZizevaSession.h"
#include "ZizevaSessionTestSupport.h"
#include "ZizevaTestPump.h"

#include "ZizevaProtoModules.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	using ZizevaDevServiceTest::Dev;
	using ZizevaDevServiceTest::ParseObject;

	std::string Str(const FString& Text)
	{
		return TCHAR_TO_UTF8(*Text);
	}

	class FZizevaOwedPeerTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			ASSERT_TRUE(Peer.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET})) << Peer.GetError();
			BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), Peer.GetPort());
			Environment = MakeUnique<ZizevaSessionTest::FScopedEnvironment>(BaseUrl);
			Start();
		}

		void TearDown() override
		{
			Stop();
			Environment.Reset();
			Peer.Stop();
		}

		/** An editor's session and API holder, as a start composes them. */
		void Start()
		{
			Session = FZizevaSession::Create();
			Api = FZizevaApi::Create(Session.ToSharedRef());
		}

		void Stop()
		{
			if (Api.IsValid())
			{
				Api->Shutdown();
			}
			Api.Reset();
			Session.Reset();
		}

		/** Signs the session in as the user, and names the user to the record as the editor does once it knows it. */
		FString SignIn(const TCHAR* UserId)
		{
			const TSharedRef<FJsonObject> Pair = ParseObject(Dev(BaseUrl, TEXT("POST"), TEXT("/__auth/pair"), FString::Printf(TEXT("{\"userId\": \"%s\"}"), UserId)).Body);
			Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));
			Api->GetOwed()->NameUser(UserId);
			return Pair->GetStringField(TEXT("refreshToken"));
		}

		/** Announces the host session SessionId as the signed-in user, and waits for the service to hold it. */
		void Announce(const FString& SessionId)
		{
			FZizevaHostsV1UpdateHostSessionRequest Request;
			Request.Host = TEXT("unreal");
			Request.SessionId = SessionId;
			TOptional<bool> bOk;
			Api->Hosts()->UpdateHostSession(Request, [&bOk](const TProtoResult<FZizevaHostsV1UpdateHostSessionResponse>& Result) { bOk = Result.bOk; });
			ASSERT_TRUE(ZizevaTest::PumpUntil([&bOk]() { return bOk.IsSet(); }));
			ASSERT_TRUE(*bOk);
		}

		/** The word that clears the host session SessionId of user_dev. */
		static FZizevaOwedWord Clear(const FString& SessionId)
		{
			FZizevaHostsV1ClearHostSessionRequest Request;
			Request.Host = TEXT("unreal");
			Request.SessionId = SessionId;
			FZizevaOwedWord Word;
			Word.Call = EZizevaOwedCall::ClearHostSession;
			Word.Thing = TEXT("host session of user_dev ") + SessionId;
			Word.UserId = TEXT("user_dev");
			Word.Request = Request.ToJson();
			Word.What = TEXT("host session");
			return Word;
		}

		/** Scripts the service's answers to ClearHostSession (a JSON member list). */
		void Script(const FString& Members)
		{
			ASSERT_EQ(Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/script"), FString::Printf(TEXT("{\"method\": \"zizeva.hosts.v1.HostCommandService/ClearHostSession\", %s}"), *Members)).Status, 200);
		}

		/** The service holds the host session SessionId of user_dev. */
		bool Holds(const FString& SessionId)
		{
			const TSharedRef<FJsonObject> State = ParseObject(Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/state")).Body);
			const TSharedPtr<FJsonObject>* Hosts = nullptr;
			const TSharedPtr<FJsonObject>* Sessions = nullptr;
			return State->TryGetObjectField(TEXT("hosts"), Hosts) && (*Hosts)->TryGetObjectField(TEXT("sessions"), Sessions)
				&& (*Sessions)->HasField(TEXT("user_dev/unreal/") + SessionId);
		}

		/** Who sent each ClearHostSession of SessionId the service received, in order ("" for no sign-in). */
		TArray<FString> ClearedBy(const FString& SessionId)
		{
			TArray<TSharedPtr<FJsonValue>> Calls;
			FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/calls")).Body), Calls);
			TArray<FString> Users;
			for (const TSharedPtr<FJsonValue>& Call : Calls)
			{
				const TSharedPtr<FJsonObject> Entry = Call->AsObject();
				const TSharedPtr<FJsonObject>* Request = nullptr;
				FString Sent;
				if (Entry->GetStringField(TEXT("method")).EndsWith(TEXT("/ClearHostSession")) && Entry->TryGetObjectField(TEXT("request"), Request)
					&& (*Request)->TryGetStringField(TEXT("sessionId"), Sent) && Sent == SessionId)
				{
					FString UserId;
					Entry->TryGetStringField(TEXT("userId"), UserId);
					Users.Add(UserId);
				}
			}
			return Users;
		}

		ZizevaTest::FNodePeer Peer;
		FString BaseUrl;
		TUniquePtr<ZizevaSessionTest::FScopedEnvironment> Environment;
		TSharedPtr<FZizevaSession> Session;
		TSharedPtr<FZizevaApi> Api;
	};
}

// The service too busy for the word, past one call's time and across the user's sign-out or another user's sign-in: the
// word goes on as its user until the service takes it.
TEST_F(FZizevaOwedPeerTest, AWordGoesAsItsUserThroughABusyServiceASignOutAndAnotherUsersSignIn)
{
	const ZizevaTest::FScopedVirtualClock Clock;
	enum class EThen : uint8
	{
		Nothing,
		SignOut,
		OtherUser,
	};
	struct FCase
	{
		const char* Name;
		/** How many sends the service answers that it is too busy. */
		int32 Busy;
		EThen Then;
	};
	const FCase Cases[] = {
		{"busy past one call's time", 25, EThen::Nothing},
		{"busy, and its user signs out", 3, EThen::SignOut},
		{"busy, and another user signs in", 3, EThen::OtherUser},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FString SessionId = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens);
		SignIn(TEXT("user_dev"));
		Announce(SessionId);
		Script(FString::Printf(TEXT("\"fail\": {\"code\": \"resource_exhausted\"}, \"times\": %d"), Case.Busy));
		Api->GetOwed()->Owe(Clear(SessionId), Api->GetOwed()->CurrentSignIn());
		if (Case.Then != EThen::Nothing)
		{
			Session->SignOut();
		}
		if (Case.Then == EThen::OtherUser)
		{
			SignIn(TEXT("user_other"));
		}
		EXPECT_TRUE(ZizevaDevServiceTest::StepUntilAnswered([&]() { return !Holds(SessionId); }, 180.0, 0.5)) << "the host session is still there";
		// The service's answer reaches the editor a moment after the service holds nothing more.
		EXPECT_TRUE(ZizevaTest::PumpUntil([&]() { return Api->GetOwed()->GetWords().IsEmpty(); })) << "still owed once the service took it";
		const TArray<FString> Users = ClearedBy(SessionId);
		EXPECT_EQ(Users.Num(), Case.Busy + 1);
		for (const FString& UserId : Users)
		{
			EXPECT_EQ(Str(UserId), "user_dev") << "a send went as someone else, or with no sign-in";
		}
		Script(TEXT("\"times\": 0"));
	}
}

// A word whose user's sign-in ended with no token left, or whose token the service refused, has nothing to go with: it
// waits, never going as another user, and goes with that user's next sign-in.
TEST_F(FZizevaOwedPeerTest, AWordWithNothingToGoWithWaitsForItsUsersNextSignIn)
{
	const ZizevaTest::FScopedVirtualClock Clock;
	struct FCase
	{
		const char* Name;
		/** The sign-in ends with no token left (it expired), rather than with its token at a sign-out. */
		bool bNoTokenLeft;
		/** The service refuses the token the word carries. */
		bool bTokenRefused;
	};
	const FCase Cases[] = {
		{"its sign-in ended with no token left", true, false},
		{"the service refused the token its sign-in ended with", false, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FString SessionId = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens);
		SignIn(TEXT("user_dev"));
		Announce(SessionId);
		if (Case.bTokenRefused)
		{
			Script(TEXT("\"fail\": {\"code\": \"unauthenticated\", \"message\": \"token unknown\"}, \"times\": 1"));
		}
		if (Case.bNoTokenLeft)
		{
			Api->GetOwed()->EndSignIn(FString());
		}
		Session->SignOut();
		const int32 RefreshesBefore = ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("Refresh"));
		Api->GetOwed()->Owe(Clear(SessionId), Api->GetOwed()->CurrentSignIn());
		SignIn(TEXT("user_other"));
		ZizevaDevServiceTest::StepAnswered(120.0, 0.5);
		EXPECT_TRUE(Holds(SessionId)) << "cleared with another user's sign-in";
		EXPECT_EQ(ClearedBy(SessionId).Num(), Case.bTokenRefused ? 1 : 0);
		EXPECT_EQ(Api->GetOwed()->GetWords().Num(), 1) << "no longer owed";
		EXPECT_EQ(ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("Refresh")), RefreshesBefore) << "a new sign-in for a token of an ended sign-in";

		SignIn(TEXT("user_dev"));
		EXPECT_TRUE(ZizevaDevServiceTest::StepUntilAnswered([&]() { return !Holds(SessionId); }, 30.0, 0.5)) << "the host session is still there";
		for (const FString& UserId : ClearedBy(SessionId))
		{
			EXPECT_EQ(Str(UserId), "user_dev");
		}
		EXPECT_TRUE(ZizevaTest::PumpUntil([&]() { return Api->GetOwed()->GetWords().IsEmpty(); })) << "still owed once the service took it";
	}
}

// What the exit could not send is written down in the state folder, naming the service, the user and what to send, and
// no secret; the next start reads it back, and the word goes once its user signs in there (not as another user), and
// leaves the record.
TEST_F(FZizevaOwedPeerTest, WhatTheExitCouldNotSendGoesAtTheNextStartOnceItsUserSignsIn)
{
	ZizevaSessionTest::FScopedStateDir StateDir;
	const FString Path = StateDir.File(FZizevaOwed::FileName);
	const FString SessionId = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens);
	Api->GetOwed()->KeepIn(Path);
	const FString RefreshToken = SignIn(TEXT("user_dev"));
	const FString AccessToken = Session->GetAccessToken();
	Announce(SessionId);
	Script(TEXT("\"fail\": {\"code\": \"resource_exhausted\"}, \"times\": 1000"));
	Api->GetOwed()->Owe(Clear(SessionId), Api->GetOwed()->CurrentSignIn());
	ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return ClearedBy(SessionId).Num() > 0; }));
	// The exit: it sends what it can, and writes down what is left.
	Api->GetOwed()->SendAtExit();
	ZizevaTest::PumpFor(0.5);
	Api->GetOwed()->WriteDown();
	FString Written;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Written, *Path)) << "nothing written down";
	EXPECT_NE(Str(Written).find("user_dev"), std::string::npos) << Str(Written);
	EXPECT_NE(Str(Written).find(Str(SessionId)), std::string::npos) << Str(Written);
	EXPECT_NE(Str(Written).find(Str(Api->GetBaseUrl())), std::string::npos) << Str(Written);
	EXPECT_EQ(Str(Written).find(Str(AccessToken)), std::string::npos) << "the access token is written down";
	EXPECT_EQ(Str(Written).find(Str(RefreshToken)), std::string::npos) << "the refresh token is written down";
	Stop();
	Script(TEXT("\"times\": 0"));
	EXPECT_TRUE(Holds(SessionId));

	// The next start.
	const ZizevaTest::FScopedVirtualClock Clock;
	Start();
	Api->GetOwed()->KeepIn(Path);
	ASSERT_EQ(Api->GetOwed()->GetWords().Num(), 1);
	const int32 ClearsBefore = ClearedBy(SessionId).Num();
	SignIn(TEXT("user_other"));
	ZizevaDevServiceTest::StepAnswered(30.0, 0.5);
	EXPECT_EQ(ClearedBy(SessionId).Num(), ClearsBefore) << "it went as another user";
	EXPECT_TRUE(Holds(SessionId));
	SignIn(TEXT("user_dev"));
	EXPECT_TRUE(ZizevaDevServiceTest::StepUntilAnswered([&]() { return !Holds(SessionId); }, 30.0, 0.5)) << "the next start did not clear it";
	EXPECT_EQ(Str(ClearedBy(SessionId).Last()), "user_dev");
	EXPECT_TRUE(ZizevaTest::PumpUntil([&]() { return Api->GetOwed()->GetWords().IsEmpty(); })) << "still owed once the service took it";
	EXPECT_FALSE(FPaths::FileExists(Path)) << "the record keeps a word the service took";
}
