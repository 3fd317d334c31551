// The editor module against the dev service: with ZIZEVA_API_KEY set, the services it composes sign in on the
// first tick, once, with the editor-run's own clients; signed in, the editor announces its host session (whose
// answer may call for an update), keeps its presence on the linked project and withdraws both when it closes, or
// when the user signs out, also after an update that the service held past the clear.
#include "Connect/ZizevaConnectCall.h"
#include "Connect/ZizevaConnectPendingRequests.h"
#include "Dom/JsonObject.h"
#include "HttpModule.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/StandInNotifications.h"
#include "StandIn/StandInSlate.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "ZizevaApi.h"
#include "ZizevaDevServiceTestSupport.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "ZizevaNodePeer.h"
#include "ZizevaProtoModules.h"
#include "ZizevaLink.h"
#include "ZizevaSession.h"
#include "ZizevaSyncService.h"
#include "ZizevaSessionTestSupport.h"
#include "ZizevaTestHttpConfig.h"
#include "ZizevaTestPump.h"

#include <gtest/gtest.h>

namespace
{
	const char* const DevApiKey = "zzv_dev_editor_shell_0123456789";
	const FName EditorModuleName(TEXT("ZizevaEditor"));

	/** The methods the dev service was called with, in order. */
	TArray<FString> CalledMethods(const FString& BaseUrl)
	{
		TSharedRef<IHttpRequest> Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(BaseUrl + TEXT("/__dev/calls"));
		Request->SetVerb(TEXT("GET"));
		TOptional<FString> Body;
		Request->OnProcessRequestComplete().BindLambda([&Body](FHttpRequestPtr, FHttpResponsePtr Response, bool bOk)
			{
				Body = bOk && Response ? Response->GetContentAsString() : FString();
			});
		Request->ProcessRequest();
		EXPECT_TRUE(ZizevaTest::PumpUntil([&Body]() { return Body.IsSet(); }));
		TArray<TSharedPtr<FJsonValue>> Calls;
		TSharedRef<TJsonReader<>> Reader = TJsonReaderFactory<>::Create(Body.Get(FString()));
		EXPECT_TRUE(FJsonSerializer::Deserialize(Reader, Calls));
		TArray<FString> Methods;
		for (const TSharedPtr<FJsonValue>& Call : Calls)
		{
			Methods.Add(Call->AsObject()->GetStringField(TEXT("method")));
		}
		return Methods;
	}

	using ZizevaDevServiceTest::StepUntilAnswered;
}

TEST(ZizevaEditorShellService, AStartUpWithAnApiKeySignsInOnTheFirstTick)
{
	ZizevaTest::FNodePeer Peer;
	ASSERT_TRUE(Peer.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET, "--api-key", DevApiKey})) << Peer.GetError();
	const FString BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), Peer.GetPort());
	ZizevaSessionTest::FScopedStateDir StateDir;
	ZizevaSessionTest::FScopedEnv ApiKey("ZIZEVA_API_KEY", DevApiKey);
	ZizevaSessionTest::FScopedEnvironment Environment(BaseUrl);

	ASSERT_NE(FModuleManager::Get().LoadModule(EditorModuleName), nullptr);
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	ASSERT_TRUE(Services.IsValid());
	EXPECT_TRUE(Services->Session->UsesApiKey());
	EXPECT_FALSE(Services->Session->HasTokens()) << "nothing is sent during start-up";
	EXPECT_TRUE(CalledMethods(BaseUrl).IsEmpty());

	EXPECT_TRUE(ZizevaTest::PumpUntil([&Services]() { return Services->Session->HasTokens(); }, 20.0));
	// The sign-in announces this editor's host session and asks who signed in.
	EXPECT_TRUE(ZizevaTest::PumpUntil([&Services]() { return !Services->UserId.IsEmpty(); }, 20.0));
	// The two calls go out together; the host session's may reach the service after the user's answer is back.
	EXPECT_TRUE(ZizevaTest::PumpUntil([&BaseUrl]() { return CalledMethods(BaseUrl).Num() >= 3; }, 20.0));
	TArray<FString> Methods = CalledMethods(BaseUrl);
	ASSERT_FALSE(Methods.IsEmpty());
	EXPECT_EQ(Methods[0], TEXT("zizeva.auth.v1.AuthService/ExchangeApiKey"));
	Methods.RemoveAt(0);
	Methods.Sort();
	EXPECT_EQ(Methods, TArray<FString>({TEXT("zizeva.hosts.v1.HostCommandService/UpdateHostSession"), TEXT("zizeva.users.v1.UsersService/GetMe")}));
	EXPECT_EQ(Services->UserName, TEXT("Dev User"));
	EXPECT_FALSE(Services->bSignInBusy);

	// The services the module made call the service with that sign-in.
	TOptional<TProtoResult<FZizevaUsersV1GetMeResponse>> Me;
	Services->Api->Users()->GetMe(FZizevaUsersV1GetMeRequest(), [&Me](const TProtoResult<FZizevaUsersV1GetMeResponse>& Result) { Me = Result; });
	ASSERT_TRUE(ZizevaTest::PumpUntil([&Me]() { return Me.IsSet(); }));
	EXPECT_TRUE(Me->bOk) << TCHAR_TO_UTF8(*Me->Error().ToString());

	FModuleManager::Get().UnloadModule(EditorModuleName);
	EXPECT_FALSE(FZizevaEditorModule::GetServices().IsValid());
	Peer.Stop();
}

TEST(ZizevaEditorShellService, TheEditorAnnouncesItselfAndWithdrawsWhenItCloses)
{
	ZizevaTest::FNodePeer Peer;
	ASSERT_TRUE(Peer.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET})) << Peer.GetError();
	const FString BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), Peer.GetPort());
	const auto State = [&BaseUrl]() { return ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/state")).Body); };
	ZizevaSessionTest::FScopedStateDir StateDir;
	ZizevaSessionTest::FScopedEnv NoApiKey("ZIZEVA_API_KEY", nullptr);
	ZizevaSessionTest::FScopedEnvironment Environment(BaseUrl);
	FStandInSlate::Initialize();
	ASSERT_EQ(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/host-update"),
		TEXT("{\"latestPluginVersion\":\"9.9.9\",\"updateRequired\":true,\"updateUrl\":\"https://example.test/zizeva\"}")).Status, 200);

	ASSERT_NE(FModuleManager::Get().LoadModule(EditorModuleName), nullptr);
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	ASSERT_TRUE(Services.IsValid());
	const TSharedRef<FJsonObject> Pair = ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__auth/pair"), TEXT("{}")).Body);
	Services->Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));

	// Signed in: the user is known, the host session announced, and its answer asks for the update once.
	ASSERT_TRUE(ZizevaTest::PumpUntil([&Services]() { return !Services->UserId.IsEmpty(); }));
	EXPECT_EQ(Services->UserName, TEXT("Dev User"));
	const FString SessionKey = FString::Printf(TEXT("user_dev/unreal/%s"), *Services->SessionId);
	// The announcement goes out once the user is known; its call may still be on its way.
	EXPECT_TRUE(ZizevaTest::PumpUntil([&State, &SessionKey]() { return State()->GetObjectField(TEXT("hosts"))->GetObjectField(TEXT("sessions"))->HasField(SessionKey); }));
	ASSERT_TRUE(ZizevaTest::PumpUntil([]() { return FStandInNotifications::GetAllToasts().Num() > 0; }));
	EXPECT_EQ(FStandInNotifications::GetText(FStandInNotifications::GetAllToasts()[0]).ToString(), TEXT("Update Zizeva to 9.9.9 to keep syncing."));

	// Linked: the presence reaches the project, and the project's name is fetched.
	const FString ProjectId = ZizevaDevServiceTest::LinkNewProject(*Services->Api, *Services->Sync, TEXT("Previs"));
	ASSERT_FALSE(ProjectId.IsEmpty());
	const FString PresenceKey = FString::Printf(TEXT("user_dev/%s"), *Services->SessionId);
	const auto HasPresence = [&State, &ProjectId, &PresenceKey]()
	{
		const TSharedPtr<FJsonObject>* Presence = nullptr;
		const TSharedPtr<FJsonObject>* Entries = nullptr;
		return State()->TryGetObjectField(TEXT("presence"), Presence) && (*Presence)->TryGetObjectField(ProjectId, Entries) && (*Entries)->HasField(PresenceKey);
	};
	EXPECT_TRUE(ZizevaTest::PumpUntil(HasPresence, 10.0));
	EXPECT_EQ(FStandInNotifications::GetAllToasts().Num(), 1) << "the update notice shows once in an editor run";

	// Closing the editor withdraws the presence and the host session while the tokens still hold.
	FModuleManager::Get().UnloadModule(EditorModuleName);
	EXPECT_TRUE(ZizevaTest::PumpUntil([&State, &HasPresence, &SessionKey]()
		{
			return !HasPresence() && !State()->GetObjectField(TEXT("hosts"))->GetObjectField(TEXT("sessions"))->HasField(SessionKey);
		}, 10.0));
	FStandInNotifications::Reset();
	FStandInSlate::Shutdown();
	Peer.Stop();
}

// The host session goes out as the user signs in, before the editor knows who that is: it is that user's all the same,
// and the user's sign-out clears it after it, while the service still holds it. Sent at once, the clear would find
// nothing, and the held update would then leave the host session on the service.
TEST(ZizevaEditorShellService, TheSignInsFirstAnnounceIsClearedAsTheUsersOnceTheUserIsKnown)
{
	ZizevaTest::FNodePeer Peer;
	ASSERT_TRUE(Peer.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET})) << Peer.GetError();
	const FString BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), Peer.GetPort());
	const auto State = [&BaseUrl]() { return ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/state")).Body); };
	const auto Busy = [&BaseUrl]()
	{
		return ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/busy")).Body)->GetArrayField(TEXT("calls")).Num();
	};
	ZizevaSessionTest::FScopedStateDir StateDir;
	ZizevaSessionTest::FScopedEnv NoApiKey("ZIZEVA_API_KEY", nullptr);
	ZizevaSessionTest::FScopedEnvironment Environment(BaseUrl);
	FStandInSlate::Initialize();
	ASSERT_NE(FModuleManager::Get().LoadModule(EditorModuleName), nullptr);
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	ASSERT_TRUE(Services.IsValid());
	const int32 HeldMs = int32(ZizevaTest::WorkSeconds(2.0) * 1000.0);
	ASSERT_EQ(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/script"),
		FString::Printf(TEXT("{\"method\": \"zizeva.hosts.v1.HostCommandService/UpdateHostSession\", \"holdMs\": %d}"), HeldMs)).Status, 200);

	const TSharedRef<FJsonObject> Pair = ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__auth/pair"), TEXT("{}")).Body);
	Services->Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));
	ASSERT_TRUE(ZizevaTest::PumpUntil([&Services]() { return !Services->UserId.IsEmpty(); }));
	ASSERT_EQ(Busy(), 1) << "the sign-in's host session is no longer held";
	Services->Session->SignOut();

	const FString SessionKey = FString::Printf(TEXT("user_dev/unreal/%s"), *Services->SessionId);
	// Taken by the service, and nothing held any more.
	ASSERT_TRUE(ZizevaTest::PumpUntil([&BaseUrl, &Busy]() { return CalledMethods(BaseUrl).Contains(TEXT("zizeva.hosts.v1.HostCommandService/ClearHostSession")) && Busy() == 0; }, 20.0));
	EXPECT_FALSE(State()->GetObjectField(TEXT("hosts"))->GetObjectField(TEXT("sessions"))->HasField(SessionKey)) << "the clear went before the update it follows";

	FModuleManager::Get().UnloadModule(EditorModuleName);
	FStandInSlate::Shutdown();
	Peer.Stop();
}

// The service holds the last heartbeat's updates past the HTTP module's activity timeout, and the user signs out
// meanwhile: the clears go once the updates ended without the service's answer and are answered, then the held updates
// land and set both again. Each clear goes once more, with the sign-in it first went with, once the update it followed
// can no longer land; unless the same user signed in again meanwhile, whose presence and host session stay. Another
// user's sign-in is no word on the first user's: the service keeps one of each per user.
TEST(ZizevaEditorShellService, ASignOutsClearThatAHeldUpdateUndidGoesAgainOnceTheUpdateCanNoLongerLand)
{
	ZizevaTest::FNodePeer Peer;
	ASSERT_TRUE(Peer.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET})) << Peer.GetError();
	const FString BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), Peer.GetPort());
	const auto State = [&BaseUrl]() { return ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/state")).Body); };
	const auto Count = [&BaseUrl](const TCHAR* Method)
	{
		return CalledMethods(BaseUrl).FilterByPredicate([Method](const FString& Each) { return Each.EndsWith(FString(TEXT("/")) + Method); }).Num();
	};
	const auto Hold = [&BaseUrl](const TCHAR* Method, int32 HoldMs)
	{
		ASSERT_EQ(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/script"), FString::Printf(TEXT("{\"method\": \"%s\", \"holdMs\": %d}"), Method, HoldMs)).Status, 200);
	};
	ZizevaSessionTest::FScopedStateDir StateDir;
	ZizevaSessionTest::FScopedEnv NoApiKey("ZIZEVA_API_KEY", nullptr);
	ZizevaSessionTest::FScopedEnvironment Environment(BaseUrl);
	// A held request ends within moments, as one whose line went quiet, rather than after the engine's 30 s.
	const double QuietSeconds = ZizevaTest::WorkSeconds(2.0);
	const ZizevaTest::FScopedHttpConfig Quiet({{TEXT("HttpActivityTimeout"), QuietSeconds}});
	FStandInSlate::Initialize();

	FZizevaEditorModule* const Module = static_cast<FZizevaEditorModule*>(FModuleManager::Get().LoadModule(EditorModuleName));
	ASSERT_NE(Module, nullptr);
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	ASSERT_TRUE(Services.IsValid());
	const auto SignIn = [&BaseUrl, &Services](const TCHAR* UserId)
	{
		const TSharedRef<FJsonObject> Pair = ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__auth/pair"),
			FString::Printf(TEXT("{\"userId\": \"%s\"}"), UserId)).Body);
		Services->Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));
	};
	// A sign-in goes in real time, the editor's clock standing still: its user is known, and what it announces is answered.
	const auto SignedIn = [&Services](const TCHAR* UserId)
	{
		return ZizevaTest::PumpUntil([&Services, UserId]() { return Services->UserId == UserId && FConnectPendingRequests::NumPendingRequests() == 0; }, 20.0);
	};
	// What the editor sent while its clock ran has reached the service, and is answered.
	const auto Reached = []() { return ZizevaTest::PumpUntil([]() { return FConnectPendingRequests::NumPendingRequests() == 0; }, 20.0); };
	const TCHAR* const First = TEXT("user_dev");
	SignIn(First);
	ASSERT_TRUE(ZizevaTest::PumpUntil([&Services]() { return !Services->UserId.IsEmpty(); }));
	const FString ProjectId = ZizevaDevServiceTest::LinkNewProject(*Services->Api, *Services->Sync, TEXT("Previs"));
	ASSERT_FALSE(ProjectId.IsEmpty());
	// What the service holds of the user in this editor session: "presence", "host session", both or neither.
	const auto Left = [&State, &ProjectId, &Services](const TCHAR* UserId)
	{
		const TSharedRef<FJsonObject> Now = State();
		const TSharedPtr<FJsonObject>* Presence = nullptr;
		const TSharedPtr<FJsonObject>* Entries = nullptr;
		std::string Text = Now->TryGetObjectField(TEXT("presence"), Presence) && (*Presence)->TryGetObjectField(ProjectId, Entries)
			&& (*Entries)->HasField(FString::Printf(TEXT("%s/%s"), UserId, *Services->SessionId)) ? "presence" : "";
		if (Now->GetObjectField(TEXT("hosts"))->GetObjectField(TEXT("sessions"))->HasField(FString::Printf(TEXT("%s/unreal/%s"), UserId, *Services->SessionId)))
		{
			Text += Text.empty() ? "host session" : ", host session";
		}
		return Text;
	};
	ASSERT_TRUE(ZizevaTest::PumpUntil([&Left, First]() { return Left(First) == "presence, host session"; }, 10.0));

	const ZizevaTest::FScopedVirtualClock Clock;
	struct FCase
	{
		const char* Name;
		/** Who signs in before the second clears could go; null for nobody. */
		const TCHAR* Then;
	};
	// Another user's sign-in last: the cases before start from the first user signed in.
	const FCase Cases[] = {{"signed out", nullptr}, {"signed in again before the second clear", First}, {"another user signed in before the second clear", TEXT("user_other")}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The heartbeat's updates, held by the service well past the activity timeout; the sign-out a moment later.
		const int32 ClearsBefore = Count(TEXT("ClearPresence"));
		const int32 HostClearsBefore = Count(TEXT("ClearHostSession"));
		const int32 UpdatesBefore = Count(TEXT("UpdatePresence"));
		const int32 HeldMs = int32(QuietSeconds * 1000.0) + int32(ZizevaTest::WorkSeconds(3.0) * 1000.0);
		Hold(TEXT("zizeva.projects.v1.PresenceService/UpdatePresence"), HeldMs);
		Hold(TEXT("zizeva.hosts.v1.HostCommandService/UpdateHostSession"), HeldMs);
		Module->SendHeartbeat();
		ASSERT_TRUE(ZizevaTest::PumpUntil([&Count, UpdatesBefore]() { return Count(TEXT("UpdatePresence")) > UpdatesBefore; }, 10.0));
		Services->Session->SignOut();

		// The clears are answered, and the held updates land after them.
		ASSERT_TRUE(ZizevaTest::PumpUntil([&Count, ClearsBefore, HostClearsBefore]()
			{
				return Count(TEXT("ClearPresence")) > ClearsBefore && Count(TEXT("ClearHostSession")) > HostClearsBefore;
			}, 20.0));
		ASSERT_TRUE(ZizevaTest::PumpUntil([&Left, First]() { return Left(First) == "presence, host session"; }, 20.0)) << "the held updates never landed";

		if (Case.Then == First)
		{
			// Announced again by the new sign-in: the second clears would withdraw what this editor says now.
			SignIn(First);
			ASSERT_TRUE(SignedIn(First));
			ZizevaTest::StepVirtual(FConnectCallCore::MayLandWithinSeconds + 10.0, 0.5);
			ASSERT_TRUE(Reached());
			EXPECT_EQ(Count(TEXT("ClearPresence")), ClearsBefore + 1);
			EXPECT_EQ(Count(TEXT("ClearHostSession")), HostClearsBefore + 1);
			EXPECT_EQ(Left(First), "presence, host session");
			continue;
		}
		if (Case.Then != nullptr)
		{
			SignIn(Case.Then);
			ASSERT_TRUE(SignedIn(Case.Then));
		}
		// Not before the updates could no longer land: a clear then could be undone again.
		ZizevaTest::StepVirtual(FConnectCallCore::MayLandWithinSeconds - 20.0, 0.5);
		ASSERT_TRUE(Reached());
		EXPECT_EQ(Count(TEXT("ClearPresence")), ClearsBefore + 1);
		// The second clears carry the sign-in the first went with: the service knows whose they are, and clears them.
		EXPECT_TRUE(StepUntilAnswered([&Left, First]() { return Left(First).empty(); }, 30.0, 0.5)) << Left(First);
		EXPECT_EQ(Count(TEXT("ClearPresence")), ClearsBefore + 2);
		EXPECT_EQ(Count(TEXT("ClearHostSession")), HostClearsBefore + 2);
		if (Case.Then != nullptr)
		{
			// The other user's own stay.
			EXPECT_TRUE(StepUntilAnswered([&Left, &Case]() { return Left(Case.Then) == "presence, host session"; }, 30.0, 0.5)) << Left(Case.Then);
			continue;
		}
		SignIn(First);
		ASSERT_TRUE(StepUntilAnswered([&Left, First]() { return Left(First) == "presence, host session"; }, 30.0, 0.5));
	}

	FModuleManager::Get().UnloadModule(EditorModuleName);
	FStandInSlate::Shutdown();
	Peer.Stop();
}

// The presence on a project ends when the link leaves it: a link to another project clears it at once, while the user
// stays signed in; an unlink followed at once by the sign-out or the editor's close (before the presence ticker ran)
// leaves it to the sign-out's and the exit's clears, which end every presence the user still has, not only the one on
// the project linked as they go.
TEST(ZizevaEditorShellService, ThePresenceOnAProjectTheLinkLeftIsClearedAsTheLinkMovesAtTheSignOutAndAtTheExit)
{
	ZizevaTest::FNodePeer Peer;
	ASSERT_TRUE(Peer.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET})) << Peer.GetError();
	const FString BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), Peer.GetPort());
	const auto State = [&BaseUrl]() { return ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/state")).Body); };
	ZizevaSessionTest::FScopedStateDir StateDir;
	ZizevaSessionTest::FScopedEnv NoApiKey("ZIZEVA_API_KEY", nullptr);
	ZizevaSessionTest::FScopedEnvironment Environment(BaseUrl);
	FStandInSlate::Initialize();

	enum class EThen { LinkAnother, UnlinkAndSignOut, UnlinkAndClose };
	struct FCase
	{
		const char* Name;
		EThen Then;
	};
	const FCase Cases[] = {
		{"a link to another project", EThen::LinkAnother},
		{"an unlink, then the sign-out at once", EThen::UnlinkAndSignOut},
		{"an unlink, then the editor closes at once", EThen::UnlinkAndClose},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ASSERT_NE(FModuleManager::Get().LoadModule(EditorModuleName), nullptr);
		const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
		ASSERT_TRUE(Services.IsValid());
		const TSharedRef<FJsonObject> Pair = ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__auth/pair"), TEXT("{}")).Body);
		Services->Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));
		ASSERT_TRUE(ZizevaTest::PumpUntil([&Services]() { return !Services->UserId.IsEmpty(); }));
		const FString PresenceKey = FString::Printf(TEXT("user_dev/%s"), *Services->SessionId);
		const auto HasPresence = [&State, &PresenceKey](const FString& ProjectId)
		{
			const TSharedPtr<FJsonObject>* Presence = nullptr;
			const TSharedPtr<FJsonObject>* Entries = nullptr;
			return State()->TryGetObjectField(TEXT("presence"), Presence) && (*Presence)->TryGetObjectField(ProjectId, Entries) && (*Entries)->HasField(PresenceKey);
		};
		const FString First = ZizevaDevServiceTest::LinkNewProject(*Services->Api, *Services->Sync, TEXT("Previs"));
		ASSERT_FALSE(First.IsEmpty());
		ASSERT_TRUE(ZizevaTest::PumpUntil([&HasPresence, &First]() { return HasPresence(First); }, 10.0));

		// From here the presence ticker runs only as the test steps the clock.
		TOptional<ZizevaTest::FScopedVirtualClock> Clock;
		Clock.Emplace();
		if (Case.Then == EThen::LinkAnother)
		{
			// The service takes a second to carry out the clear, as a loaded one may: "at once" is the editor's time.
			const auto PaceClears = [&BaseUrl](int32 HoldMs)
			{
				return ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/pace"),
					FString::Printf(TEXT("{\"method\": \"zizeva.projects.v1.PresenceService/ClearPresence\", \"holdMs\": %d}"), HoldMs)).Status;
			};
			ASSERT_EQ(PaceClears(1000), 200);
			const FString Second = ZizevaDevServiceTest::LinkNewProject(*Services->Api, *Services->Sync, TEXT("Layout"));
			ASSERT_FALSE(Second.IsEmpty());
			EXPECT_TRUE(StepUntilAnswered([&HasPresence, &First]() { return !HasPresence(First); }, 5.0, 0.25)) << "the presence on the project the link left stays";
			ASSERT_EQ(PaceClears(0), 200);
			// The heartbeat announces it on the project linked now.
			EXPECT_TRUE(StepUntilAnswered([&HasPresence, &Second]() { return HasPresence(Second); }, 25.0, 0.25));
			Clock.Reset();
			FModuleManager::Get().UnloadModule(EditorModuleName);
			EXPECT_TRUE(ZizevaTest::PumpUntil([&HasPresence, &Second]() { return !HasPresence(Second); }, 10.0));
			continue;
		}
		TOptional<bool> Unlinked;
		Services->Sync->UnlinkProject([&Unlinked](bool bOk, FString) { Unlinked = bOk; });
		ASSERT_TRUE(ZizevaTest::PumpUntil([&Unlinked]() { return Unlinked.IsSet(); }));
		ASSERT_TRUE(Unlinked.Get(false));
		if (Case.Then == EThen::UnlinkAndSignOut)
		{
			Services->Session->SignOut();
			Clock.Reset();
			EXPECT_TRUE(ZizevaTest::PumpUntil([&HasPresence, &First]() { return !HasPresence(First); }, 10.0)) << "the sign-out left the presence";
			FModuleManager::Get().UnloadModule(EditorModuleName);
			continue;
		}
		Clock.Reset();
		FModuleManager::Get().UnloadModule(EditorModuleName);
		EXPECT_TRUE(ZizevaTest::PumpUntil([&HasPresence, &First]() { return !HasPresence(First); }, 10.0)) << "the exit left the presence";
	}
	FStandInSlate::Shutdown();
	Peer.Stop();
}

namespace
{
	/** What the dev service holds of UserId in the editor session SessionId: "presence on <project>" for each project, and
	 *  "host session", joined by ", "; empty when nothing. */
	std::string HeldOf(const FString& BaseUrl, const TCHAR* UserId, const FString& SessionId)
	{
		const TSharedRef<FJsonObject> State = ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/state")).Body);
		TArray<FString> Held;
		const TSharedPtr<FJsonObject>* Presence = nullptr;
		if (State->TryGetObjectField(TEXT("presence"), Presence))
		{
			for (const TPair<FString, TSharedPtr<FJsonValue>>& Project : (*Presence)->Values)
			{
				if (Project.Value->AsObject()->HasField(FString::Printf(TEXT("%s/%s"), UserId, *SessionId)))
				{
					Held.Add(TEXT("presence on ") + Project.Key);
				}
			}
		}
		const TSharedPtr<FJsonObject>* Hosts = nullptr;
		const TSharedPtr<FJsonObject>* Sessions = nullptr;
		if (State->TryGetObjectField(TEXT("hosts"), Hosts) && (*Hosts)->TryGetObjectField(TEXT("sessions"), Sessions)
			&& (*Sessions)->HasField(FString::Printf(TEXT("%s/unreal/%s"), UserId, *SessionId)))
		{
			Held.Add(TEXT("host session"));
		}
		return TCHAR_TO_UTF8(*FString::Join(Held, TEXT(", ")));
	}

	/** Who sent each ClearPresence and ClearHostSession of the editor session SessionId the dev service received, in
	 *  order ("" for no sign-in). */
	TArray<FString> ClearedBy(const FString& BaseUrl, const FString& SessionId)
	{
		TArray<TSharedPtr<FJsonValue>> Calls;
		FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/calls")).Body), Calls);
		TArray<FString> Users;
		for (const TSharedPtr<FJsonValue>& Call : Calls)
		{
			const FString Method = Call->AsObject()->GetStringField(TEXT("method"));
			const TSharedPtr<FJsonObject>* Request = nullptr;
			FString Of;
			if ((Method.EndsWith(TEXT("/ClearPresence")) || Method.EndsWith(TEXT("/ClearHostSession"))) && Call->AsObject()->TryGetObjectField(TEXT("request"), Request)
				&& (*Request)->TryGetStringField(TEXT("sessionId"), Of) && Of == SessionId)
			{
				FString UserId;
				Call->AsObject()->TryGetStringField(TEXT("userId"), UserId);
				Users.Add(UserId);
			}
		}
		return Users;
	}
}

// A clear the service is too busy for, at the sign-out or as the link moves to another project, is not given up: it goes
// again, past one call's time, as the user it clears, until the service has taken it.
TEST(ZizevaEditorShellService, AClearTheServiceIsTooBusyForGoesAgainAsItsUserUntilTheServiceTakesIt)
{
	ZizevaTest::FNodePeer Peer;
	ASSERT_TRUE(Peer.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET})) << Peer.GetError();
	const FString BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), Peer.GetPort());
	const auto Busy = [&BaseUrl](const TCHAR* Method, int32 Times)
	{
		ASSERT_EQ(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/script"),
			FString::Printf(TEXT("{\"method\": \"%s\", \"fail\": {\"code\": \"resource_exhausted\"}, \"times\": %d}"), Method, Times)).Status, 200);
	};
	ZizevaSessionTest::FScopedStateDir StateDir;
	ZizevaSessionTest::FScopedEnv NoApiKey("ZIZEVA_API_KEY", nullptr);
	ZizevaSessionTest::FScopedEnvironment Environment(BaseUrl);
	FStandInSlate::Initialize();

	struct FCase
	{
		const char* Name;
		/** The sign-out, each clear answered busy once; else the link moves while the presence's clear stays busy past
		 *  one call's time. */
		bool bSignOut;
	};
	const FCase Cases[] = {{"the sign-out", true}, {"a link to another project", false}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ASSERT_NE(FModuleManager::Get().LoadModule(EditorModuleName), nullptr);
		const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
		ASSERT_TRUE(Services.IsValid());
		const TSharedRef<FJsonObject> Pair = ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__auth/pair"), TEXT("{}")).Body);
		Services->Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));
		ASSERT_TRUE(ZizevaTest::PumpUntil([&Services]() { return !Services->UserId.IsEmpty(); }));
		const FString SessionId = Services->SessionId;
		const FString First = ZizevaDevServiceTest::LinkNewProject(*Services->Api, *Services->Sync, TEXT("Previs"));
		ASSERT_FALSE(First.IsEmpty());
		const std::string Announced = "presence on " + std::string(TCHAR_TO_UTF8(*First)) + ", host session";
		ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return HeldOf(BaseUrl, TEXT("user_dev"), SessionId) == Announced; }, 10.0));
		const int32 ClearsBefore = ClearedBy(BaseUrl, SessionId).Num();

		TOptional<ZizevaTest::FScopedVirtualClock> Clock;
		Clock.Emplace();
		if (Case.bSignOut)
		{
			Busy(TEXT("zizeva.projects.v1.PresenceService/ClearPresence"), 1);
			Busy(TEXT("zizeva.hosts.v1.HostCommandService/ClearHostSession"), 1);
			Services->Session->SignOut();
			EXPECT_TRUE(ZizevaTest::StepVirtualUntil([&]() { return HeldOf(BaseUrl, TEXT("user_dev"), SessionId).empty(); }, 30.0, 0.25))
				<< HeldOf(BaseUrl, TEXT("user_dev"), SessionId);
		}
		else
		{
			Busy(TEXT("zizeva.projects.v1.PresenceService/ClearPresence"), 22);
			const FString Second = ZizevaDevServiceTest::LinkNewProject(*Services->Api, *Services->Sync, TEXT("Layout"));
			ASSERT_FALSE(Second.IsEmpty());
			EXPECT_TRUE(ZizevaTest::StepVirtualUntil([&]() { return HeldOf(BaseUrl, TEXT("user_dev"), SessionId).find(TCHAR_TO_UTF8(*First)) == std::string::npos; }, 120.0, 0.25))
				<< "the presence on the project the link left stays: " << HeldOf(BaseUrl, TEXT("user_dev"), SessionId);
		}
		const TArray<FString> Users = ClearedBy(BaseUrl, SessionId);
		EXPECT_GT(Users.Num() - ClearsBefore, Case.bSignOut ? 3 : 22);
		for (int32 Index = ClearsBefore; Index < Users.Num(); ++Index)
		{
			EXPECT_EQ(Users[Index], TEXT("user_dev")) << "a clear went as someone else, or with no sign-in";
		}
		Clock.Reset();
		FModuleManager::Get().UnloadModule(EditorModuleName);
	}
	FStandInSlate::Shutdown();
	Peer.Stop();
}

// What the exit cannot clear (the service too busy for it through the exit's wait) is written down in the state folder for
// the user it is of, with no secret; the next start clears it once that user is signed in there, and never as another user.
TEST(ZizevaEditorShellService, WhatTheExitCouldNotClearIsClearedAtTheNextStartOnceItsUserSignsIn)
{
	ZizevaTest::FNodePeer Peer;
	ASSERT_TRUE(Peer.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET})) << Peer.GetError();
	const FString BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), Peer.GetPort());
	const auto Script = [&BaseUrl](const TCHAR* Method, const TCHAR* Members)
	{
		ASSERT_EQ(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/script"), FString::Printf(TEXT("{\"method\": \"%s\", %s}"), Method, Members)).Status, 200);
	};
	ZizevaSessionTest::FScopedStateDir StateDir;
	ZizevaSessionTest::FScopedEnv NoApiKey("ZIZEVA_API_KEY", nullptr);
	ZizevaSessionTest::FScopedEnvironment Environment(BaseUrl);
	FStandInSlate::Initialize();
	const auto SignIn = [&BaseUrl](const TCHAR* UserId)
	{
		const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
		const TSharedRef<FJsonObject> Pair = ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__auth/pair"),
			FString::Printf(TEXT("{\"userId\": \"%s\"}"), UserId)).Body);
		Services->Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));
		EXPECT_TRUE(ZizevaTest::PumpUntil([&Services, UserId]() { return Services->UserId == UserId; }));
		return Pair;
	};

	ASSERT_NE(FModuleManager::Get().LoadModule(EditorModuleName), nullptr);
	TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	const TSharedRef<FJsonObject> Pair = SignIn(TEXT("user_dev"));
	const FString SessionId = Services->SessionId;
	const FString ProjectId = ZizevaDevServiceTest::LinkNewProject(*Services->Api, *Services->Sync, TEXT("Previs"));
	ASSERT_FALSE(ProjectId.IsEmpty());
	const std::string Announced = "presence on " + std::string(TCHAR_TO_UTF8(*ProjectId)) + ", host session";
	ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return HeldOf(BaseUrl, TEXT("user_dev"), SessionId) == Announced; }, 10.0));
	const TCHAR* const Clears[] = {TEXT("zizeva.projects.v1.PresenceService/ClearPresence"), TEXT("zizeva.hosts.v1.HostCommandService/ClearHostSession")};
	for (const TCHAR* Method : Clears)
	{
		Script(Method, TEXT("\"fail\": {\"code\": \"resource_exhausted\"}, \"times\": 1000"));
	}
	Services.Reset();
	FModuleManager::Get().UnloadModule(EditorModuleName);

	EXPECT_EQ(HeldOf(BaseUrl, TEXT("user_dev"), SessionId), Announced);
	FString Written;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Written, *StateDir.File(TEXT("owed.json")))) << "nothing written down";
	const std::string Text = TCHAR_TO_UTF8(*Written);
	EXPECT_NE(Text.find("\"ClearPresence\""), std::string::npos) << Text;
	EXPECT_NE(Text.find("\"ClearHostSession\""), std::string::npos) << Text;
	EXPECT_NE(Text.find("\"user_dev\""), std::string::npos) << Text;
	for (const TCHAR* Secret : {TEXT("accessToken"), TEXT("refreshToken")})
	{
		EXPECT_EQ(Text.find(TCHAR_TO_UTF8(*Pair->GetStringField(Secret))), std::string::npos) << "a token is written down";
	}
	for (const TCHAR* Method : Clears)
	{
		Script(Method, TEXT("\"times\": 0"));
	}

	// The next start: another user's sign-in clears nothing of the first user's; the first user's clears it all.
	ASSERT_NE(FModuleManager::Get().LoadModule(EditorModuleName), nullptr);
	const int32 ClearsBefore = ClearedBy(BaseUrl, SessionId).Num();
	SignIn(TEXT("user_other"));
	ZizevaTest::PumpFor(ZizevaTest::WorkSeconds(1.0));
	EXPECT_EQ(HeldOf(BaseUrl, TEXT("user_dev"), SessionId), Announced);
	SignIn(TEXT("user_dev"));
	EXPECT_TRUE(ZizevaTest::PumpUntil([&]() { return HeldOf(BaseUrl, TEXT("user_dev"), SessionId).empty(); }, 10.0))
		<< "the next start left " << HeldOf(BaseUrl, TEXT("user_dev"), SessionId);
	const TArray<FString> Users = ClearedBy(BaseUrl, SessionId);
	EXPECT_EQ(Users.Num() - ClearsBefore, 2);
	for (int32 Index = ClearsBefore; Index < Users.Num(); ++Index)
	{
		EXPECT_EQ(Users[Index], TEXT("user_dev")) << "a clear of the first user's went as someone else";
	}
	EXPECT_TRUE(ZizevaTest::PumpUntil([&StateDir]() { return !FPaths::FileExists(StateDir.File(TEXT("owed.json"))); }, 5.0)) << "the record keeps what the service took";
	FModuleManager::Get().UnloadModule(EditorModuleName);
	FStandInSlate::Shutdown();
	Peer.Stop();
}

// A token the service refuses is followed by one new sign-in (a refresh, or the key exchanged again) and the refused call
// sent again with it; the editor, signed in as before, announces nothing again: no host session, lease claim, link state
// or presence for every refused call.
TEST(ZizevaEditorShellService, ANewTokenOfTheSameSignInAnnouncesNothingAgain)
{
	ZizevaTest::FNodePeer Peer;
	ASSERT_TRUE(Peer.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET, "--api-key", DevApiKey})) << Peer.GetError();
	const FString BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), Peer.GetPort());
	ZizevaSessionTest::FScopedStateDir StateDir;
	ZizevaSessionTest::FScopedEnvironment Environment(BaseUrl);
	FStandInSlate::Initialize();

	struct FCase
	{
		const char* Name;
		/** Signed in with the API key (its token exchanged again), else with a token pair (refreshed). */
		bool bApiKey;
		const TCHAR* SignInMethod;
	};
	const FCase Cases[] = {
		{"a refreshed token pair", false, TEXT("zizeva.auth.v1.AuthService/Refresh")},
		{"the API key exchanged again", true, TEXT("zizeva.auth.v1.AuthService/ExchangeApiKey")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ZizevaSessionTest::FScopedEnv ApiKey("ZIZEVA_API_KEY", Case.bApiKey ? DevApiKey : nullptr);
		ASSERT_NE(FModuleManager::Get().LoadModule(EditorModuleName), nullptr);
		const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
		ASSERT_TRUE(Services.IsValid());
		if (!Case.bApiKey)
		{
			const TSharedRef<FJsonObject> Pair = ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__auth/pair"), TEXT("{}")).Body);
			Services->Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));
		}
		ASSERT_TRUE(ZizevaTest::PumpUntil([&Services]() { return !Services->UserId.IsEmpty(); }, 20.0));
		const FString ProjectId = ZizevaDevServiceTest::LinkNewProject(*Services->Api, *Services->Sync, TEXT("Previs"));
		ASSERT_FALSE(ProjectId.IsEmpty());
		ASSERT_TRUE(ZizevaTest::PumpUntil([]() { return FConnectPendingRequests::NumPendingRequests() == 0; }, 20.0));
		const FString TokenBefore = Services->Session->GetAccessToken();
		const int32 CallsBefore = CalledMethods(BaseUrl).Num();

		ASSERT_EQ(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/script"),
			TEXT("{\"method\": \"zizeva.users.v1.UsersService/GetMe\", \"fail\": {\"code\": \"unauthenticated\"}, \"times\": 1}")).Status, 200);
		TOptional<TProtoResult<FZizevaUsersV1GetMeResponse>> Me;
		Services->Api->Users()->GetMe(FZizevaUsersV1GetMeRequest(), [&Me](const TProtoResult<FZizevaUsersV1GetMeResponse>& Result) { Me = Result; });
		ASSERT_TRUE(ZizevaTest::PumpUntil([&Me]() { return Me.IsSet(); }, 20.0));
		EXPECT_TRUE(Me->bOk) << TCHAR_TO_UTF8(*Me->Error().ToString());
		EXPECT_NE(Services->Session->GetAccessToken(), TokenBefore) << "no new sign-in";
		ASSERT_TRUE(ZizevaTest::PumpUntil([]() { return FConnectPendingRequests::NumPendingRequests() == 0; }, 20.0));

		// What follows the new sign-in is the refused call again, and nothing else.
		TArray<FString> After = CalledMethods(BaseUrl);
		After.RemoveAt(0, CallsBefore);
		const int32 SignedIn = After.Find(Case.SignInMethod);
		ASSERT_NE(SignedIn, INDEX_NONE) << TCHAR_TO_UTF8(*FString::Join(After, TEXT(", ")));
		After.RemoveAt(0, SignedIn + 1);
		EXPECT_EQ(After, TArray<FString>({TEXT("zizeva.users.v1.UsersService/GetMe")})) << TCHAR_TO_UTF8(*FString::Join(After, TEXT(", ")));
		FModuleManager::Get().UnloadModule(EditorModuleName);
		ASSERT_TRUE(ZizevaTest::PumpUntil([]() { return FConnectPendingRequests::NumPendingRequests() == 0; }, 20.0));
	}
	FStandInSlate::Shutdown();
	Peer.Stop();
}
