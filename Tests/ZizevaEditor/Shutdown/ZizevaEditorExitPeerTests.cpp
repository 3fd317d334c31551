// The editor closing, as the engine exits, while it holds the lease of its linked sequence, is announced on the
// project (presence and host session) and renders clips with its progress toast showing. The engine's exit goes in
// its order: Slate shuts down, the object system ends (the preferences, the render executor and the sequence purged
// with every other object and class), and only then do the modules shut down. The stand-in's checks stop the program
// if the plugin touches any of that on its way out; the exit's calls still go signed in and are answered.
#include "ClipRender/ZizevaClipRender.h"
#include "ClipRender/ZizevaClipRenderTestSupport.h"
#include "Dom/JsonObject.h"
#include "Editor.h"
#include "Engine/World.h"
#include "HttpModule.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/StandInEngine.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInLog.h"
#include "StandIn/StandInMovieRenderQueue.h"
#include "StandIn/StandInNotifications.h"
#include "StandIn/StandInRendering.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInWorlds.h"
#include "ZizevaTrackEditor.h"
#include "ZizevaApi.h"
#include "ZizevaEditorPeerFixture.h"
#include "ZizevaLink.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "ZizevaSequenceLease.h"
#include "ZizevaSyncTestSupport.h"
#include "ZizevaUploader.h"

#include <string>

namespace
{
	using namespace ZizevaMarkerTest;

	std::string Str(const FString& Value)
	{
		return std::string(TCHAR_TO_UTF8(*Value));
	}


	/**
	 * A linked sequence open in Sequencer with two markers synced, the editor signed in with an API key, announced,
	 * holding the sequence's lease. The engine exits once per program, so each test is a program of its own (as ctest
	 * runs them), and nothing of the engine is torn down after it.
	 */
	class FEditorExitTest : public FSignedInEditorFixture
	{
	protected:
		static void SetUpTestSuite()
		{
			// The engine's modules start before the plugin's, and so shut down after them; the plugin's start in the
			// order of their dependencies.
			FHttpModule::Get();
			for (const TCHAR* Name : {TEXT("ZizevaProtobuf"), TEXT("ZizevaConnect"), TEXT("ZizevaCentrifuge"), TEXT("ZizevaProto"), TEXT("Zizeva")})
			{
				ASSERT_NE(FModuleManager::Get().LoadModule(FName(Name)), nullptr) << Str(Name);
			}
		}

		void SetUp() override
		{
			if (FStandInEngine::HasExited())
			{
				GTEST_SKIP() << "the engine has exited in this program: each test runs in a program of its own";
			}
			FSignedInEditorFixture::SetUp();
			UWorld* World = GEditor->GetEditorWorldContext().World();
			FStandInSequencer::SetDefaultPlaybackContext(TAttribute<UObject*>(World));
			Sequence->GetMovieScene()->SetPlaybackRange(TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(240000)));
			ZizevaClipRenderTest::CutToClipCamera(Sequence, World);
			FStandInLevelSequences::BindPossessable(*Sequence, *FStandInWorlds::SpawnBox(World, TEXT("Hero"), FVector::ZeroVector, FVector(50.0)), World);
			AddMarker(48000, 72000, TEXT("First"));
			AddMarker(72000, 108000, TEXT("Second"));

			ASSERT_NO_FATAL_FAILURE(StartSignedInEditor());
			if (!bRealStills)
			{
				Services->Sync->SetFrameCapture(ZizevaDevServiceTest::PngHeaderCapture());
			}
			Sequencer = FStandInSequencer::Open(Sequence);
			const TSharedPtr<FZizevaTrackEditor> Editor = FZizevaTrackEditor::FindForSequencer(&Sequencer->Get());
			ASSERT_TRUE(Editor.IsValid());
			ASSERT_FALSE(LinkToNewProject(*Editor, TEXT("Exit")).IsEmpty());
			TOptional<bool> Synced;
			Services->Sync->MarkAllDirty(true, true);
			Services->Sync->RunOnce([&Synced](bool bOk, const FString&, const TArray<FGuid>&, const TArray<FGuid>&) { Synced = bOk; });
			ASSERT_TRUE(ZizevaTest::PumpUntil([&Synced]() { return Synced.IsSet(); }, 20.0));
			ASSERT_TRUE(Synced.GetValue()) << Str(Services->Sync->GetLastError());
			ASSERT_TRUE(ZizevaTest::PumpUntil([this]() { return !Services->Sync->IsRunning(); }, 20.0));

			// The sequence is the one the user edits: its lease is claimed, and the heartbeat announces the editor on
			// the project.
			Services->Sequencer = Sequencer.GetValue();
			FModuleManager::GetModuleChecked<FZizevaEditorModule>(EditorModuleName()).SendHeartbeat();
			ASSERT_TRUE(ZizevaTest::PumpUntil([this]() { return Services->Lease->GetState() == EZizevaLeaseState::Holder; }, 20.0))
				<< static_cast<int32>(Services->Lease->GetState());
			ASSERT_TRUE(ZizevaTest::PumpUntil([this]() { return LeftOnService() == "lease, presence, host session"; }, 20.0)) << LeftOnService();
		}

		void TearDown() override
		{
			if (!FStandInEngine::HasExited())
			{
				FStandInSequencer::CloseAll();
				StopSignedInEditor([] { FStandInNotifications::Reset(); });
				FStandInSequencer::SetDefaultPlaybackContext(TAttribute<UObject*>());
				FSignedInEditorFixture::TearDown();
				return;
			}
			// Nothing of the engine can be stopped after its exit: only the service goes.
			DevService.Stop();
		}

		/** What the dev service holds of this editor's: "lease", "presence", "host session"; empty when nothing. */
		std::string LeftOnService() const
		{
			const TSharedRef<FJsonObject> State = ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::DevAfterExit(DevService.GetPort(), "/__dev/state"));
			TArray<FString> Left;
			const TSharedPtr<FJsonObject>* Lease = nullptr;
			const TSharedPtr<FJsonObject>* Leases = nullptr;
			if (State->TryGetObjectField(TEXT("lease"), Lease) && (*Lease)->TryGetObjectField(TEXT("leases"), Leases) && (*Leases)->Values.Num() > 0)
			{
				Left.Add(TEXT("lease"));
			}
			const TSharedPtr<FJsonObject>* Presence = nullptr;
			if (State->TryGetObjectField(TEXT("presence"), Presence))
			{
				for (const TPair<FString, TSharedPtr<FJsonValue>>& Project : (*Presence)->Values)
				{
					const TSharedPtr<FJsonObject> Sessions = Project.Value->AsObject();
					if (Sessions.IsValid() && Sessions->Values.Num() > 0)
					{
						Left.Add(TEXT("presence"));
						break;
					}
				}
			}
			const TSharedPtr<FJsonObject>* Hosts = nullptr;
			const TSharedPtr<FJsonObject>* Sessions = nullptr;
			if (State->TryGetObjectField(TEXT("hosts"), Hosts) && (*Hosts)->TryGetObjectField(TEXT("sessions"), Sessions) && (*Sessions)->Values.Num() > 0)
			{
				Left.Add(TEXT("host session"));
			}
			return Str(FString::Join(Left, TEXT(", ")));
		}

		/** How many resources the dev service holds whose status passes Test. */
		int32 ResourcesThat(TFunctionRef<bool(const FString& Status)> Test) const
		{
			int32 Count = 0;
			const TSharedRef<FJsonObject> State = ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::DevAfterExit(DevService.GetPort(), "/__dev/state"));
			const TSharedPtr<FJsonObject>* Resources = nullptr;
			if (State->TryGetObjectField(TEXT("resources"), Resources))
			{
				for (const TPair<FString, TSharedPtr<FJsonValue>>& Resource : (*Resources)->Values)
				{
					Count += Test(Resource.Value->AsObject()->GetStringField(TEXT("status"))) ? 1 : 0;
				}
			}
			return Count;
		}

		/** The sync's stills come from the editor's own capture of the viewport, as in an editor. */
		bool bRealStills = false;
		ZizevaClipRenderTest::FScopedClipSettings ClipSettings;
		TOptional<TSharedRef<ISequencer>> Sequencer;
	};

	class FEditorExitWithStillsTest : public FEditorExitTest
	{
	protected:
		FEditorExitWithStillsTest() { bRealStills = true; }
	};
}

TEST_F(FEditorExitTest, TheEditorClosingDuringAClipRenderReleasesAndClearsEverythingAndTouchesNothingTheEngineTore)
{
	// A clip render under way, slowly enough that the exit finds it with its toast showing.
	FStandInMovieRenderQueue::SetFramesPerTick(1);
	TOptional<bool> RenderEnded;
	Services->ClipRender->StartClipRender({}, [&RenderEnded](bool bOk, const FString&, const TArray<FGuid>&) { RenderEnded = bOk; });
	ASSERT_TRUE(ZizevaTest::PumpUntil([this]() { return Services->ClipRender->IsRunning() && FStandInNotifications::GetLiveToasts().Num() > 0; }, 20.0));
	const TSharedRef<SNotificationItem> Toast = FStandInNotifications::GetLiveToasts().Last();
	ASSERT_EQ(Toast->GetCompletionState(), SNotificationItem::CS_Pending);

	// As an editor closes: every asset editor first, then the engine's exit.
	FStandInSequencer::CloseAll();
	Sequencer.Reset();
	FStandInLogCapture Log;
	TSharedPtr<FZizevaEditorServices> Kept = MoveTemp(Services);
	int32 SignOuts = 0;
	Kept->Session->OnSignedOut.AddLambda([&SignOuts]() { ++SignOuts; });
	Kept.Reset();
	FStandInEngine::Exit();
	Log.Stop();

	EXPECT_EQ(LeftOnService(), "") << "the lease is released, the presence and the host session cleared";
	EXPECT_EQ(SignOuts, 0) << "the exit's calls went signed in";
	EXPECT_FALSE(RenderEnded.IsSet()) << "the render was dropped at the exit: nothing of it runs afterwards";
	// The toast was let go as it stood: its window closed with Slate, and nothing animated it afterwards.
	EXPECT_EQ(Toast->GetCompletionState(), SNotificationItem::CS_Pending);
	for (const FStandInLogLine& Line : Log.GetLines())
	{
		EXPECT_FALSE(Line.Verbosity <= ELogVerbosity::Error && Line.Category.ToString().StartsWith(TEXT("LogZizeva"))) << Str(Line.Text);
	}
}

// A sync's still is still being captured when the editor closes: the capture ends with the engine's pre-exit (at the
// clean-up of the editor's world that comes first), while its objects stand and without a callback, as the exit ends
// it, and the sync it was for goes with the modules' shut-down without reaching for any of them.
TEST_F(FEditorExitWithStillsTest, AStillUnderWayAtTheExitEndsWhileItsObjectsStand)
{
	FStandInRendering::ClearCommandsRun();
	TOptional<bool> Synced;
	Services->Sync->MarkAllDirty(true, true);
	Services->Sync->RunOnce([&Synced](bool bOk, const FString&, const TArray<FGuid>&, const TArray<FGuid>&) { Synced = bOk; });
	// The still's readback is on its way: its pictures reach the game thread frames later.
	ASSERT_TRUE(ZizevaTest::PumpUntil([]() { return FStandInRendering::CommandsRun().Contains(TEXT("ZizevaCaptureEnqueueReadback")); }, 20.0));
	ASSERT_TRUE(Services->Sync->IsRunning());
	ASSERT_FALSE(Synced.IsSet());

	FStandInSequencer::CloseAll();
	Sequencer.Reset();
	Services.Reset();
	FStandInEngine::Exit();

	EXPECT_FALSE(Synced.IsSet()) << "nothing of the sync runs after the exit";
	EXPECT_EQ(LeftOnService(), "");
}

// A marker's still is on its way to the upload store when the editor closes: the exit releases what the upload made among
// its own calls, and the service holds nothing of it still uploading.
TEST_F(FEditorExitTest, AnUploadUnderWayAtTheExitLeavesNothingUploading)
{
	const FString HeldPuts = TEXT("{\"status\": 200, \"times\": 100, \"delayMs\": 5000}");
	ASSERT_EQ(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/upload-sink/script"), HeldPuts).Status, 200);
	TOptional<bool> Synced;
	Services->Sync->MarkAllDirty(true, true);
	Services->Sync->RunOnce([&Synced](bool bOk, const FString&, const TArray<FGuid>&, const TArray<FGuid>&) { Synced = bOk; });
	const auto Uploading = [this]() { return ResourcesThat([](const FString& Status) { return Status == TEXT("uploading"); }); };
	// Its PUTs are at the store, which holds them.
	ASSERT_TRUE(ZizevaTest::PumpUntil([this]() { return FZizevaSyncServiceTestAccess::UploadsAtTheStore(*Services->Sync); }, 20.0));
	ASSERT_GT(Uploading(), 0);

	FStandInSequencer::CloseAll();
	Sequencer.Reset();
	Services.Reset();
	FStandInEngine::Exit();

	EXPECT_FALSE(Synced.IsSet()) << "nothing of the sync runs after the exit";
	EXPECT_EQ(Uploading(), 0) << "what the upload made is released";
	EXPECT_EQ(LeftOnService(), "");
}

// The release of what a failed upload made waits on its backoff when the editor closes: the service answered it
// unavailable three times, and it waits four seconds more. The exit sends it at once among its own calls, rather than
// cancelling it with what nothing waits for, and the service holds nothing of the upload.
TEST_F(FEditorExitTest, AReleaseWaitingOnItsBackoffAtTheExitGoesAtOnce)
{
	const FString Unavailable = TEXT("{\"method\": \"zizeva.resources.v1.ResourcesService/DeleteResource\", \"times\": 3, \"fail\": {\"code\": \"unavailable\"}}");
	ASSERT_EQ(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/script"), Unavailable).Status, 200);
	ASSERT_EQ(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/upload-sink/script"), TEXT("{\"status\": 500}")).Status, 200);
	const auto Deletes = [this]()
	{
		TArray<TSharedPtr<FJsonValue>> Calls;
		FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(ZizevaDevServiceTest::DevAfterExit(DevService.GetPort(), "/__dev/calls")), Calls);
		return Calls.FilterByPredicate([](const TSharedPtr<FJsonValue>& Call)
			{
				return Call->AsObject()->GetStringField(TEXT("method")) == TEXT("zizeva.resources.v1.ResourcesService/DeleteResource");
			}).Num();
	};
	const auto Unfinished = [this]() { return ResourcesThat([](const FString& Status) { return Status != TEXT("ready"); }); };
	TSharedPtr<FZizevaUploader> Uploader = FZizevaUploader::Create(Services->Api.ToSharedRef());
	TOptional<FZizevaUploadResult> Uploaded;
	Uploader->Upload(Services->Link->GetProjectId(), TEXT("still.png"), TEXT("image/png"), TArray<uint8>{1, 2, 3, 4}, FString(), nullptr,
		[&Uploaded](const FZizevaUploadResult& Result) { Uploaded = Result; });
	ASSERT_TRUE(ZizevaTest::PumpUntil([&Uploaded, &Deletes]() { return Uploaded.IsSet() && Deletes() == 3; }, 20.0)) << Deletes();
	EXPECT_FALSE(Uploaded->bOk);
	ASSERT_EQ(Unfinished(), 1);

	Uploader.Reset();
	FStandInSequencer::CloseAll();
	Sequencer.Reset();
	Services.Reset();
	FStandInEngine::Exit();

	EXPECT_EQ(Deletes(), 4) << "the release was not sent at the exit";
	EXPECT_EQ(Unfinished(), 0) << "what the upload made is still on the service";
	EXPECT_EQ(LeftOnService(), "");
}

// Another user's editor holds the linked sequence, and an edit waits for the lease, when the editor closes: the end of
// the lease lifts the sync's send block once the sync has ended, and that reaches for nothing the engine tore down (the
// project settings' default object among them) nor arms anything of the sync to run afterwards.
TEST_F(FEditorExitTest, ALeaseHeldElsewhereWithAnEditWaitingEndsWithoutReachingForWhatTheEngineTore)
{
	FZizevaLeaseTarget Target = FModuleManager::GetModuleChecked<FZizevaEditorModule>(EditorModuleName()).BuildLeaseTarget();
	ASSERT_TRUE(Target.IsSet());
	Target.bServerPathKnown = true;
	const TSharedRef<FJsonObject> Pair = ZizevaDevServiceTest::ParseObject(
		ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__auth/pair"), TEXT("{\"userId\": \"grace\"}")).Body);
	const TSharedRef<FZizevaSession> OtherSession = FZizevaSession::Create();
	OtherSession->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));
	const TSharedRef<FZizevaApi> OtherApi = FZizevaApi::Create(OtherSession);
	OtherApi->Rebase(BaseUrl);
	TSharedPtr<FZizevaSequenceLease> OtherLease = FZizevaSequenceLease::Create(OtherApi, FZizevaSyncService::CreateForTest(OtherApi, MakeShared<FZizevaLink>(), false));
	OtherLease->SetSessionId(TEXT("sess-grace"));
	OtherLease->SetUserId(TEXT("grace"));
	OtherLease->BindSession(OtherSession);
	OtherLease->SetTarget(Target);
	ASSERT_TRUE(ZizevaTest::PumpUntil([&OtherLease]() { return OtherLease->GetState() == EZizevaLeaseState::Held; }, 20.0));
	Services->Lease->Release();
	ZizevaTest::PumpFor(0.2);
	OtherLease->ClaimNow();
	ASSERT_TRUE(ZizevaTest::PumpUntil([&OtherLease]() { return OtherLease->GetState() == EZizevaLeaseState::Holder; }, 20.0));
	Services->Lease->ClaimNow();
	ASSERT_TRUE(ZizevaTest::PumpUntil([this]() { return Services->Lease->GetState() == EZizevaLeaseState::Held; }, 20.0))
		<< static_cast<int32>(Services->Lease->GetState());
	ASSERT_TRUE(Services->Sync->IsSendBlocked(Services->Link->GetSequenceGuid()));

	// An edit the lease keeps back.
	Services->Sync->MarkAllDirty(false, true);
	ZizevaTest::PumpFor(0.5);
	ASSERT_GT(Services->Sync->GetUnsyncedCount(), 0);
	ASSERT_FALSE(Services->Sync->IsRunning());

	// The other editor lets go as this one closes; nothing pumps its release before the exit.
	OtherLease->Shutdown();
	OtherLease.Reset();
	FStandInSequencer::CloseAll();
	Sequencer.Reset();
	FStandInLogCapture Log;
	Services.Reset();
	FStandInEngine::Exit();
	Log.Stop();

	for (const FStandInLogLine& Line : Log.GetLines())
	{
		EXPECT_FALSE(Line.Verbosity <= ELogVerbosity::Error && Line.Category.ToString().StartsWith(TEXT("LogZizeva"))) << Str(Line.Text);
	}
}
