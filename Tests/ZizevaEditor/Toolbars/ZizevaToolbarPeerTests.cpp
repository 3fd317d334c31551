// The toolbars against the dev service: the editor module started and signed in with an API key, a linked
// level sequence open in Sequencer. The Sequencer status chip starts, shows and stops a sync and names a failed
// one; the level toolbar's send options list the user's projects and create one to send to.
#include "ZizevaEditorPeerFixture.h"

#include "CoreGlobals.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "HAL/FileManager.h"
#include "Misc/App.h"
#include "Misc/ConfigCacheIni.h"
#include "Modules/ModuleManager.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/StandInEngine.h"
#include "StandIn/StandInMenus.h"
#include "StandIn/StandInNotifications.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInSlate.h"
#include "StandIn/StandInToolMenus.h"
#include "ToolMenus.h"
#include "ZizevaApi.h"
#include "ZizevaDevServiceTestSupport.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorPreferences.h"
#include "ZizevaEditorServices.h"
#include "Toolbars/ZizevaLevelToolbar.h"
#include "ZizevaLink.h"
#include "ZizevaNodePeer.h"
#include "Send/ZizevaSend.h"
#include "ZizevaSequenceLease.h"
#include "ZizevaSequencerMarkerSource.h"
#include "Toolbars/ZizevaSequencerToolbar.h"
#include "ZizevaSession.h"
#include "ZizevaSessionTestSupport.h"
#include "ZizevaSyncService.h"
#include "ZizevaTestPump.h"
#include "Widgets/Notifications/SNotificationList.h"

using namespace ZizevaMarkerTest;
using ZizevaTest::PumpUntil;

namespace
{

	std::string Str(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	std::string Str(const FText& Text)
	{
		return Str(Text.ToString());
	}

	class FZizevaToolbarPeerTest : public FSignedInEditorFixture
	{
	protected:
		void SetUp() override
		{
			FSignedInEditorFixture::SetUp();
			ASSERT_NO_FATAL_FAILURE(StartSignedInEditor());
			// Stills are held until the test lets them through, so a running sync can be watched.
			Services->Sync->SetFrameCapture([this](int64 Frame, int64, TFunction<void(bool, FZizevaCaptureOutput)> Done)
			{
				FZizevaCaptureOutput Output;
				Output.Passes.Add(TEXT("beauty"), ZizevaDevServiceTest::PngHeader());
				Output.ContentHash = FString::Printf(TEXT("content-%lld-%d"), static_cast<long long>(Frame), ++Captures);
				if (bHoldCaptures)
				{
					Held.Add([Done, Output]() mutable { Done(true, MoveTemp(Output)); });
					return;
				}
				Done(true, MoveTemp(Output));
			});
		}

		void TearDown() override
		{
			Held.Empty();
			FStandInSequencer::CloseAll();
			FStandInToolMenus::Reset();
			StopSignedInEditor([] { FStandInNotifications::Reset(); });
			FSignedInEditorFixture::TearDown();
		}

		/** Opens the fixture's sequence and links it to a new project as the link flow does. */
		void OpenLinked()
		{
			Sequencer = FStandInSequencer::Open(Sequence);
			Editor = FZizevaTrackEditor::FindForSequencer(Sequencer.Get());
			ASSERT_TRUE(Editor.IsValid());
			ProjectId = LinkToNewProject(*Editor, TEXT("Previs"));
			ASSERT_FALSE(ProjectId.IsEmpty());
			Toolbar = Editor;
		}

		/** Two markers, synced. */
		void AddSyncedMarkers()
		{
			AddMarker(0, 24000, TEXT("One"));
			AddMarker(24000, 48000, TEXT("Two"));
			ASSERT_TRUE(PumpUntil([this]() { return Editor->GetPendingMarkers().IsEmpty() && !Services->Sync->IsRunning(); }, 20.0))
				<< TCHAR_TO_UTF8(*Services->Sync->GetLastError());
		}

		int32 Count(const TCHAR* Method) { return ZizevaDevServiceTest::CountCalls(BaseUrl, Method); }

		void ReleaseHeld()
		{
			TArray<TFunction<void()>> Release = MoveTemp(Held);
			for (TFunction<void()>& Each : Release)
			{
				Each();
			}
		}

		TSharedPtr<ISequencer> Sequencer;
		TSharedPtr<FZizevaTrackEditor> Editor;
		ZizevaSequencerToolbar::FToolbarRef Toolbar;
		FString ProjectId;
		bool bHoldCaptures = false;
		int32 Captures = 0;
		TArray<TFunction<void()>> Held;
	};

	class FZizevaSequencerToolbarPeerTest : public FZizevaToolbarPeerTest
	{
	};

	class FZizevaLevelToolbarPeerTest : public FZizevaToolbarPeerTest
	{
	};
}

TEST_F(FZizevaSequencerToolbarPeerTest, AChipClickRunsOneSyncShowsItsProgressAndASecondClickStopsIt)
{
	OpenLinked();
	AddSyncedMarkers();
	const TSharedRef<SWidget> ToolBar = FStandInSequencer::GenerateMainToolBar(Sequencer.ToSharedRef());
	auto Chip = [this]() { return Str(ZizevaSequencerToolbar::ChipText(Toolbar)); };
	EXPECT_EQ(Chip(), "Synced");

	// A recapture makes both markers wait; the click syncs them, and the chip follows the run.
	bHoldCaptures = true;
	Services->Sync->MarkAllDirty(true, true);
	const int32 SyncsBefore = Count(TEXT("SyncMarkers"));
	EXPECT_TRUE(ZizevaSequencerToolbar::OnStatusChipClicked(Toolbar, MakeShared<TWeakPtr<SWidget>>()).IsEventHandled());
	ASSERT_TRUE(PumpUntil([this]() { return !Held.IsEmpty(); }, 20.0)) << TCHAR_TO_UTF8(*Services->Sync->GetLastError());
	EXPECT_TRUE(Services->Sync->IsRunning());
	EXPECT_TRUE(Chip().rfind("Capturing ", 0) == 0 || Chip() == "Syncing") << Chip();
	EXPECT_EQ(ZizevaSequencerToolbar::GetChipState(Toolbar), EZizevaChipState::Running);
	EXPECT_EQ(Str(ZizevaSequencerToolbar::StatusChipTooltip(Toolbar)), "A sync is running.\nClick to stop the sync.");
	ASSERT_TRUE(PumpUntil([this]() { ReleaseHeld(); return !Services->Sync->IsRunning(); }, 20.0)) << TCHAR_TO_UTF8(*Services->Sync->GetLastError());
	EXPECT_GT(Count(TEXT("SyncMarkers")), SyncsBefore);
	EXPECT_EQ(Chip(), "Synced");

	// A second run stopped by a click on the running chip.
	Services->Sync->MarkAllDirty(true, true);
	ZizevaSequencerToolbar::OnStatusChipClicked(Toolbar, MakeShared<TWeakPtr<SWidget>>());
	ASSERT_TRUE(PumpUntil([this]() { return !Held.IsEmpty(); }, 20.0));
	EXPECT_EQ(ZizevaSequencerToolbar::GetChipState(Toolbar), EZizevaChipState::Running);
	ZizevaSequencerToolbar::OnStatusChipClicked(Toolbar, MakeShared<TWeakPtr<SWidget>>());
	EXPECT_TRUE(PumpUntil([this]() { return !Services->Sync->IsRunning(); }, 20.0));
	Held.Empty();
	EXPECT_NE(ZizevaSequencerToolbar::GetChipState(Toolbar), EZizevaChipState::Running);
}

TEST_F(FZizevaSequencerToolbarPeerTest, AFailedSyncReadsSyncFailedWithItsErrorAndCode)
{
	OpenLinked();
	AddSyncedMarkers();
	FStandInNotifications::Reset();
	ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/script"),
		TEXT("{\"method\": \"zizeva.unreal.v1.SequencerSyncService/SyncMarkers\", \"times\": 10, \"fail\": {\"code\": \"failed_precondition\", \"message\": \"scripted stale link\", \"reason\": \"LINK_STALE\"}}"));
	Services->Sync->MarkAllDirty(false, false);
	ZizevaSequencerToolbar::OnStatusChipClicked(Toolbar, MakeShared<TWeakPtr<SWidget>>());
	ASSERT_TRUE(PumpUntil([this]() { return Services->Sync->GetState() == EZizevaSyncState::Error; }, 20.0));
	ASSERT_TRUE(PumpUntil([this]() { return !Services->Sync->IsRunning(); }, 20.0));
	EXPECT_EQ(Str(ZizevaSequencerToolbar::ChipText(Toolbar)), "Sync failed");
	const std::string Tip = Str(ZizevaSequencerToolbar::StatusChipTooltip(Toolbar));
	EXPECT_NE(Tip.find(TCHAR_TO_UTF8(*Services->Sync->GetLastError())), std::string::npos) << Tip;
	EXPECT_NE(Tip.find("\nError code LINK_STALE\n"), std::string::npos) << Tip;
}

TEST_F(FZizevaLevelToolbarPeerTest, TheSendOptionsListTheUsersProjectsAndCreateOneToSendTo)
{
	UZizevaEditorPreferences* Preferences = GetMutableDefault<UZizevaEditorPreferences>();
	const FString SavedId = Preferences->SendProjectId;
	const FString SavedName = Preferences->SendProjectName;
	Preferences->SendProjectId.Reset();
	Preferences->SendProjectName.Reset();
	ASSERT_TRUE(Services->Send.IsValid());
	ZizevaDevServiceTest::CreateProject(*Services->Api, TEXT("Older"));
	ZizevaDevServiceTest::CreateProject(*Services->Api, TEXT("Newer"));
	auto Opened = []()
	{
		FMenuBuilder MenuBuilder(true, nullptr);
		ZizevaLevelToolbar::BuildSendOptionsMenu(MenuBuilder);
		return MenuBuilder.MakeWidget();
	};

	// The first opening asks for the projects; the next one lists them, newest first.
	Opened();
	ASSERT_TRUE(PumpUntil([this]() { return Services->Send->GetProjects().Num() == 2; }, 20.0));
	TSharedRef<SWidget> Menu = Opened();
	const TArray<FString> Labels = FStandInMenus::Describe(Menu);
	ASSERT_GE(Labels.Num(), 4);
	EXPECT_EQ(Labels[0], TEXT("[Project]"));
	EXPECT_EQ(Labels[1], TEXT("Newer"));
	EXPECT_EQ(Labels[2], TEXT("Older"));
	EXPECT_EQ(Labels[3], TEXT("New project"));
	EXPECT_GE(Count(TEXT("ListProjects")), 1);

	// A failed creation says so.
	FStandInNotifications::Reset();
	ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/script"),
		TEXT("{\"method\": \"zizeva.projects.v1.ProjectsService/CreateProject\", \"fail\": {\"code\": \"unavailable\", \"message\": \"scripted outage\"}}"));
	EXPECT_TRUE(FStandInMenus::RunEntry(Menu, TEXT("New project")));
	ASSERT_TRUE(PumpUntil([]() { return !FStandInNotifications::GetAllToasts().IsEmpty(); }, 20.0));
	const FString Toast = FStandInNotifications::GetText(FStandInNotifications::GetAllToasts()[0]).ToString();
	EXPECT_TRUE(Toast.StartsWith(TEXT("Could not create the project: "))) << TCHAR_TO_UTF8(*Toast);
	EXPECT_TRUE(Preferences->SendProjectId.IsEmpty());

	// A created project, named after the Unreal project, becomes the one to send to and shows checked.
	const FString SavedProjectName = FApp::GetProjectName();
	FApp::SetProjectName(TEXT("Skyline"));
	EXPECT_TRUE(FStandInMenus::RunEntry(Menu, TEXT("New project")));
	ASSERT_TRUE(PumpUntil([Preferences]() { return !Preferences->SendProjectId.IsEmpty(); }, 20.0));
	ASSERT_TRUE(PumpUntil([this]() { return Services->Send->GetProjects().Num() == 3; }, 20.0));
	Menu = Opened();
	bool bPickedChecked = false;
	for (const FStandInMenuEntry& Entry : FStandInMenus::Read(Menu))
	{
		bPickedChecked |= Entry.CheckState == ECheckBoxState::Checked && Entry.SectionName == FName(TEXT("ZizevaSendProject"));
	}
	EXPECT_TRUE(bPickedChecked);
	EXPECT_TRUE(ZizevaLevelToolbar::CanSendViewport());
	EXPECT_EQ(Preferences->SendProjectName, TEXT("Skyline"));
	FApp::SetProjectName(*SavedProjectName);

	Preferences->SendProjectId = SavedId;
	Preferences->SendProjectName = SavedName;
	GConfig->UnloadFile(GEditorPerProjectIni);
	IFileManager::Get().Delete(*GEditorPerProjectIni, false, true, true);
}

TEST_F(FZizevaSequencerToolbarPeerTest, ALeaseHeldByAnotherUserShowsTheLockAndRequestEditAsksForIt)
{
	// The menus come up, and with them the Sequencer toolbar's section.
	FStandInToolMenus::Get();
	FStandInEngine::PostEngineInit();
	OpenLinked();
	Services->Sequencer = Sequencer;
	FZizevaLeaseTarget Target = FModuleManager::GetModuleChecked<FZizevaEditorModule>(EditorModuleName()).BuildLeaseTarget();
	ASSERT_FALSE(Target.ProjectId.IsEmpty());
	// The link was just made by this editor, so its path on the service is known.
	Target.bServerPathKnown = true;

	// Another user's editor holds the sequence first.
	const TSharedRef<FJsonObject> Pair = ZizevaDevServiceTest::ParseObject(
		ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__auth/pair"), TEXT("{\"userId\": \"grace\"}")).Body);
	const TSharedRef<FZizevaSession> OtherSession = FZizevaSession::Create();
	OtherSession->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));
	const TSharedRef<FZizevaApi> OtherApi = FZizevaApi::Create(OtherSession);
	OtherApi->Rebase(BaseUrl);
	const TSharedRef<FZizevaSyncService> OtherSync = FZizevaSyncService::CreateForTest(OtherApi, MakeShared<FZizevaLink>(), false);
	const TSharedRef<FZizevaSequenceLease> OtherLease = FZizevaSequenceLease::Create(OtherApi, OtherSync);
	OtherLease->SetSessionId(TEXT("sess-grace"));
	OtherLease->SetUserId(TEXT("grace"));
	OtherLease->BindSession(OtherSession);
	OtherLease->SetTarget(Target);
	// This editor claimed the sequence it linked; it lets go, and the other user's editor takes it.
	ASSERT_TRUE(PumpUntil([this]() { return Services->Lease->GetState() == EZizevaLeaseState::Holder; }, 20.0));
	ASSERT_TRUE(PumpUntil([&OtherLease]() { return OtherLease->GetState() == EZizevaLeaseState::Held; }, 20.0));
	Services->Lease->Release();
	ZizevaTest::PumpFor(0.2);
	OtherLease->ClaimNow();
	ASSERT_TRUE(PumpUntil([&OtherLease]() { return OtherLease->GetState() == EZizevaLeaseState::Holder; }, 20.0));

	// This editor finds it held: the chip shows the lock and the lease line, and offers to request it.
	Services->Lease->SetTarget(Target);
	Services->Lease->ClaimNow();
	ASSERT_TRUE(PumpUntil([this]() { return Services->Lease->GetState() == EZizevaLeaseState::Held; }, 20.0)) << static_cast<int32>(Services->Lease->GetState());
	const TSharedRef<SWidget> ToolBar = FStandInSequencer::GenerateMainToolBar(Sequencer.ToSharedRef());
	TSharedPtr<SWidget> Chip;
	for (const FStandInMenuEntry& Entry : FStandInMenus::Read(ToolBar))
	{
		Chip = Entry.Name == FName(TEXT("ZizevaDirty")) ? Entry.Widget : Chip;
	}
	ASSERT_TRUE(Chip.IsValid());
	const FText Line = ZizevaSequencerToolbar::LeaseLine(Toolbar);
	EXPECT_FALSE(Line.IsEmpty());
	EXPECT_EQ(ZizevaSequencerToolbar::GetChipState(Toolbar), EZizevaChipState::Lease);
	EXPECT_EQ(Str(ZizevaSequencerToolbar::ChipText(Toolbar)), Str(Line));
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Chip.ToSharedRef(), Line.ToString()).IsValid());
	const TSharedPtr<SWidget> RequestButton = FStandInSlate::FindWidgetByText(Chip.ToSharedRef(), TEXT("Request edit"));
	ASSERT_TRUE(RequestButton.IsValid());
	const int32 Before = Count(TEXT("RequestSequence"));
	EXPECT_TRUE(FStandInSlate::Click(FStandInSlate::FindAncestorOfType(RequestButton.ToSharedRef(), FName(TEXT("SButton"))).ToSharedRef()));
	EXPECT_TRUE(PumpUntil([this, Before]() { return Count(TEXT("RequestSequence")) == Before + 1; }, 20.0));
	EXPECT_TRUE(PumpUntil([this]() { return Services->Lease->GetState() == EZizevaLeaseState::Requested; }, 20.0));

	OtherLease->Shutdown();
	OtherSync->Shutdown();
	OtherApi->Shutdown();
}
