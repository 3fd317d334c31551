// The editor module and its send component: the component is made at start-up and shut down with the module,
// the signed-in user's own browser steers its targets, the link and the share preference start and stop the
// viewport peek, a new send project resets it, and the presence names the viewport's camera. Every call to
// the service is stopped before it is sent.
#include "Module/ZizevaEditorShellTestSupport.h"

#include "Editor.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "LevelEditorViewport.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInWorlds.h"
#include "ZizevaApi.h"
#include "ZizevaLink.h"
#include "ZizevaRealtime.h"
#include "Send/ZizevaSend.h"
#include "ZizevaSession.h"
#include "ZizevaSyncService.h"

using namespace ZizevaShellTest;

namespace
{
	class FShellSendTest : public FEditorShellTest
	{
	protected:
		virtual void SetUp() override
		{
			FEditorShellTest::SetUp();
			SavedShare = Environment.Prefs->bShareViewportPeek;
			SavedSendProjectId = Environment.Prefs->SendProjectId;
			Environment.Prefs->SendProjectId.Reset();
			Module = StartModule();
			Services = FZizevaEditorModule::GetServices();
			ASSERT_TRUE(Services.IsValid());
			ASSERT_TRUE(Services->Send.IsValid());
			Services->Api->GetTransport()->AddInterceptor(Recorder);
			Services->OnChanged.AddLambda([this]() { ++Changes; });
			ZizevaTest::StepVirtual(0.05);
			Recorder->Reset();
		}

		virtual void TearDown() override
		{
			Services.Reset();
			FEditorShellTest::TearDown();
			Environment.Prefs->bShareViewportPeek = SavedShare;
			Environment.Prefs->SendProjectId = SavedSendProjectId;
		}

		void SignInAs(const TCHAR* UserId)
		{
			Services->Session->SetTokens(TEXT("access-1"), TEXT("refresh-1"));
			Services->UserId = UserId;
		}

		void Link()
		{
			Services->Link->SetLink(TEXT("proj_1"), TEXT("/Game/Cine/Main.Main"), TEXT("0EEAC46C-BFF6-5546-9E10-2A3DE21F1D2B"), EZizevaSyncTarget::Scenes);
		}

		void ChangePreferences()
		{
			FPropertyChangedEvent Event(nullptr);
			GetMutableDefault<UZizevaEditorPreferences>()->OnSettingChanged().Broadcast(Environment.Prefs, Event);
		}

		FZizevaEditorModule* Module = nullptr;
		TSharedPtr<FZizevaEditorServices> Services;
		TSharedRef<FCallRecorder> Recorder = MakeShared<FCallRecorder>();
		int32 Changes = 0;
		bool SavedShare = false;
		FString SavedSendProjectId;
	};
}

TEST_F(FShellSendTest, OnlyTheSignedInUsersOwnBrowserSteersTheSendTargets)
{
	SignInAs(TEXT("user_1"));
	struct FCase
	{
		const char* Name;
		const TCHAR* Type;
		const TCHAR* UserId;
		const TCHAR* Surface;
		bool bAway;
		const char* Label;
		int32 Changes;
	};
	const FCase Cases[] = {
		{"the user's browser on the gallery", TEXT("presence:updated"), TEXT("user_1"), TEXT("gallery"), false, "Gallery", 1},
		{"another user's browser", TEXT("presence:updated"), TEXT("user_2"), TEXT("script"), false, "Gallery", 0},
		{"the user's id in another case", TEXT("presence:updated"), TEXT("USER_1"), TEXT("canvas"), true, "Scenes (away)", 1},
		{"the user's browser with no page", TEXT("presence:updated"), TEXT("user_1"), TEXT(""), false, "", 1},
		{"the user's browser back on the script", TEXT("presence:updated"), TEXT("user_1"), TEXT("script"), false, "Script", 1},
		{"the user's browser left", TEXT("PRESENCE:LEFT"), TEXT("user_1"), TEXT("gallery"), false, "", 1},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Changes = 0;
		FZizevaPresenceEvent Event;
		Event.Type = Case.Type;
		Event.UserId = Case.UserId;
		Event.Surface = Case.Surface;
		Event.bAway = Case.bAway;
		Services->Realtime->OnPresenceEvent.Broadcast(Event);
		EXPECT_EQ(Str(Services->Send->TargetLabel()), Case.Label);
		EXPECT_EQ(Changes, Case.Changes);
	}

	// The browser on a whiteboard that is not listed yet lists the send project's documents.
	Link();
	Services->OnChanged.Broadcast();
	Recorder->Reset();
	FZizevaPresenceEvent Event;
	Event.Type = TEXT("presence:updated");
	Event.UserId = TEXT("user_1");
	Event.Surface = TEXT("doc:doc-wb");
	Event.bHasView = true;
	Event.View = FVector2D(10.0, 20.0);
	Services->Realtime->OnPresenceEvent.Broadcast(Event);
	EXPECT_EQ(Recorder->Count(TEXT("ListDocuments")), 1);
	EXPECT_EQ(Str(Services->Send->TargetLabel()), "Document");

	// Signed out of the web app's user, nothing counts.
	Services->UserId.Reset();
	Event.Surface = TEXT("gallery");
	Changes = 0;
	Services->Realtime->OnPresenceEvent.Broadcast(Event);
	EXPECT_EQ(Str(Services->Send->TargetLabel()), "Document");
	EXPECT_EQ(Changes, 0);
}

TEST_F(FShellSendTest, ThePeekRunsWhileLinkedAndSharedAndTheLinkStateListsTheDocuments)
{
	SignInAs(TEXT("user_1"));
	Environment.Prefs->bShareViewportPeek = true;
	Environment.Prefs->bViewportPeekOfferAnswered = true;
	const FZizevaSend& Send = *Services->Send;

	// Not linked: a link state leaves the peek off and forgets the user's browser.
	Services->Realtime->OnPresenceEvent.Broadcast([] { FZizevaPresenceEvent Event; Event.UserId = TEXT("user_1"); Event.Surface = TEXT("gallery"); return Event; }());
	ASSERT_FALSE(Send.TargetLabel().IsEmpty());
	Services->Sync->OnLinkState.Broadcast(FZizevaUnrealV1GetLinkStateResponse());
	EXPECT_FALSE(Send.IsPeekRunning());
	EXPECT_TRUE(Send.TargetLabel().IsEmpty());

	// Linked and shared: the link state starts the peek and lists the documents.
	Link();
	Services->OnChanged.Broadcast();
	Recorder->Reset();
	Services->Sync->OnLinkState.Broadcast(FZizevaUnrealV1GetLinkStateResponse());
	EXPECT_TRUE(Send.IsPeekRunning());
	EXPECT_EQ(Recorder->Count(TEXT("ListDocuments")), 1);

	// The preference turned off stops it; an unrelated preference change leaves it as it is.
	Environment.Prefs->bShareViewportPeek = false;
	ChangePreferences();
	EXPECT_FALSE(Send.IsPeekRunning());
	ChangePreferences();
	EXPECT_FALSE(Send.IsPeekRunning());
	Environment.Prefs->bShareViewportPeek = true;
	ChangePreferences();
	EXPECT_TRUE(Send.IsPeekRunning());

	// Unlinked, the next link state stops it.
	Services->Link->Clear();
	Services->Sync->OnLinkState.Broadcast(FZizevaUnrealV1GetLinkStateResponse());
	EXPECT_FALSE(Send.IsPeekRunning());
}

TEST_F(FShellSendTest, ANewSendProjectForgetsTheLastSendAndListsItsDocuments)
{
	Services->Send->ReportSendResult(true, FString(), Services->Send->MakeOrder(ZizevaSend::MakeGalleryTarget()));
	ASSERT_EQ(Services->Send->GetLastTarget().Kind, EZizevaSendTargetKind::Gallery);
	Recorder->Reset();

	// The picked project, once signed in.
	Environment.Prefs->SendProjectId = TEXT("proj_picked");
	SignInAs(TEXT("user_1"));
	Services->OnChanged.Broadcast();
	EXPECT_EQ(Services->Send->GetLastTarget().Kind, EZizevaSendTargetKind::None);
	EXPECT_EQ(Recorder->Count(TEXT("ListDocuments")), 1);

	// The same project again changes nothing; the linked project wins over the picked one.
	Services->Send->ReportSendResult(true, FString(), Services->Send->MakeOrder(ZizevaSend::MakeGalleryTarget()));
	Services->OnChanged.Broadcast();
	EXPECT_EQ(Services->Send->GetLastTarget().Kind, EZizevaSendTargetKind::Gallery);
	Link();
	Services->OnChanged.Broadcast();
	EXPECT_EQ(Services->Send->GetLastTarget().Kind, EZizevaSendTargetKind::None);
	EXPECT_EQ(Str(Services->Send->ResolveProjectId()), "proj_1");
}

TEST_F(FShellSendTest, ThePresenceNamesTheActorTheViewportLooksThrough)
{
	FStandInEditor::Start();
	UWorld* World = FStandInWorlds::CreateMap(TEXT("/Game/Maps/ShellSend"));
	FStandInEditor::OpenMap(World);
	FLevelEditorViewportClient* Client = FStandInEditor::AddLevelViewport(LVT_Perspective);
	EXPECT_TRUE(Module->CollectPresenceState().Camera.IsEmpty());
	Client->SetActorLock(FStandInWorlds::SpawnBox(World, TEXT("Crane Cam"), FVector(0.0), FVector(10.0)));
	const FZizevaPresenceState State = Module->CollectPresenceState();
	EXPECT_EQ(Str(State.Camera), "Crane Cam");
	EXPECT_TRUE(State.PeekUrl.IsEmpty());

	SignInAs(TEXT("user_1"));
	Link();
	Recorder->Reset();
	ZizevaTest::StepVirtual(1.1, 0.25);
	ASSERT_FALSE(Recorder->Presences.IsEmpty());
	EXPECT_EQ(Str(Recorder->Presences.Last().Camera), "Crane Cam");
	FStandInEditor::Stop();
}

TEST_F(FShellSendTest, TheSendComponentIsShutDownWithTheModule)
{
	SignInAs(TEXT("user_1"));
	Link();
	Environment.Prefs->bShareViewportPeek = true;
	ChangePreferences();
	const TSharedPtr<FZizevaSend> Send = Services->Send;
	ASSERT_TRUE(Send->IsPeekRunning());
	StopModule();
	EXPECT_FALSE(Services->Send.IsValid());
	EXPECT_FALSE(Send->IsPeekRunning());
	// Let go of the services: nothing it could still reach.
	EXPECT_EQ(Str(Send->SceneTargetName(TEXT("scene_1"))), "Scene");
	EXPECT_TRUE(Send->ResolveProjectId().IsEmpty());
}
