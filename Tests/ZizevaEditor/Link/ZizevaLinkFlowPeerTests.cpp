// The link flow's sync actions end to end: the services the editor module composes at start-up, signed in with
// an API key against the dev service, a linked level sequence shown in Sequencer and a test frame capture.
// "Sync now" sends every marker; a recapture reports what failed; a stop shows nothing; a project created from
// the Link menu ends with the sequence linked, its tags written and its page opened once.
#include "Track/ZizevaMarkerTrackTestSupport.h"

#include "Dom/JsonObject.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInMenus.h"
#include "StandIn/StandInPlatform.h"
#include "StandIn/StandInNotifications.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInSlate.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "Widgets/SWindow.h"
#include "ZizevaApi.h"
#include "ZizevaDevServiceTestSupport.h"
#include "ZizevaEditorPeerFixture.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorPreferences.h"
#include "ZizevaEditorServices.h"
#include "Link/ZizevaLinkFlow.h"
#include "ZizevaNodePeer.h"
#include "ZizevaProtoModules.h"
#include "ZizevaSequenceMetaData.h"
#include "ZizevaSequencerMarkerSource.h"
#include "ZizevaSession.h"
#include "ZizevaSessionTestSupport.h"
#include "ZizevaSyncService.h"
#include "ZizevaTestPump.h"

using namespace ZizevaMarkerTest;
using ZizevaTest::PumpUntil;

namespace
{
	/** The toasts shown since the last reset: text, and whether each reports a failure. */
	TArray<TPair<FString, bool>> Toasts()
	{
		TArray<TPair<FString, bool>> Result;
		for (const TSharedRef<SNotificationItem>& Toast : FStandInNotifications::GetAllToasts())
		{
			// Only CS_Fail counts as a failure, so a toast in another completion state reads as
			// false, like a success.
			Result.Add({FStandInNotifications::GetText(Toast).ToString(), Toast->GetCompletionState() == SNotificationItem::CS_Fail});
		}
		return Result;
	}

	// Runs the link flow on a signed-in editor whose pictures come from the test. The capture
	// function answers at once, fails for the markers in FailingMarkers, or parks its callback in
	// Held, so a test decides how an attempt ends.
	class FLinkFlowEndToEndTest : public FSignedInEditorFixture
	{
	protected:
		void SetUp() override
		{
			FSignedInEditorFixture::SetUp();
			// A fatal failure inside a helper leaves only the helper. The macro makes SetUp return
			// too, so the lines below do not use Services after a failed start.
			ASSERT_NO_FATAL_FAILURE(StartSignedInEditor([this]() { Environment->Prefs->bShowToasts = true; }));

			Sequencer = FStandInSequencer::Open(Sequence);
			Services->Sequencer = Sequencer;
			Source = MakeShared<FZizevaSequencerMarkerSource>(Sequencer);
			Services->Sync->SetMarkerSource(Source);
			Services->Sync->SetFrameCapture([this](int64 Frame, int64, TFunction<void(bool, FZizevaCaptureOutput)> Done)
			{
				// Counted before the hold check, so held and failing captures are in the number as
				// well.
				++CaptureCount;
				if (bHoldCaptures)
				{
					Held.Add(MoveTemp(Done));
					return;
				}
				FZizevaCaptureOutput Output;
				// The function gets a frame, not a marker, so a failure is decided by the span:
				// with the marker 96000 to 192000 in the list, frame 100000 fails and frame 50000
				// succeeds.
				const bool bOk = !FailingMarkers.ContainsByPredicate([Frame](const UMovieSceneZizevaSection* Section)
				{
					return Section->ContainsFrame(FFrameNumber(static_cast<int32>(Frame)));
				});
				if (bOk)
				{
					Output.Passes.Add(TEXT("beauty"), ZizevaDevServiceTest::PngHeader());
					// The running count makes a second capture of the same frame differ from the
					// first: frame 0 taken as capture 1 and again as capture 4 gives content-0-1
					// and content-0-4.
					Output.ContentHash = FString::Printf(TEXT("content-%lld-%d"), static_cast<long long>(Frame), CaptureCount);
				}
				Done(bOk, MoveTemp(Output));
			});
			// The cancel is only counted; it does not answer the callbacks in Held.
			Services->Sync->SetFrameCaptureCancel([this]() { ++CaptureCancels; });
		}

		void TearDown() override
		{
			// Held callbacks are dropped unanswered, before the editor stops.
			Held.Reset();
			FStandInSequencer::CloseAll();
			Sequencer.Reset();
			Source.Reset();
			StopSignedInEditor([]() { FStandInNotifications::Reset(); });
			FSignedInEditorFixture::TearDown();
		}

		/** Links the sequence to a new project as the link flow does: the service first, then the track. */
		void LinkSequence()
		{
			ProjectId = ZizevaDevServiceTest::CreateProject(*Services->Api, TEXT("Previs"));
			ASSERT_FALSE(ProjectId.IsEmpty());
			// Unset means no answer yet, false means refused. The pump waits for either, and the
			// assertion after it tells them apart.
			TOptional<bool> Linked;
			Services->Sync->LinkProject(ProjectId, Source->GetSequencePath(), Source->GetSequenceGuid(), TEXT("24/1"), FString(),
				[&Linked](bool bOk, FString) { Linked = bOk; });
			ASSERT_TRUE(PumpUntil([&Linked]() { return Linked.IsSet(); }));
			ASSERT_TRUE(Linked.GetValue());
			Track->SetLink(ProjectId, EZizevaSyncTarget::Scenes);
			// The editor claims the edit lease of the sequence it now follows; sends wait for the claim's answer.
			ASSERT_TRUE(PumpUntil([this]() { return ZizevaLinkFlow::SyncBlockedReason(Services).IsEmpty(); }))
				<< TCHAR_TO_UTF8(*ZizevaLinkFlow::SyncBlockedReason(Services).ToString());
		}

		/** The marker ids of the scenes the dev service holds for the project's link. */
		TArray<FString> ServiceMarkerIds()
		{
			const ZizevaDevServiceTest::FDevAnswer Answer = ZizevaDevServiceTest::Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/state"));
			const TSharedPtr<FJsonObject> Scenes = ZizevaDevServiceTest::ParseObject(Answer.Body)->GetObjectField(TEXT("sync"))->GetObjectField(TEXT("scenes"));
			TArray<FString> Ids;
			for (const TPair<FString, TSharedPtr<FJsonValue>>& Scene : Scenes->Values)
			{
				const TSharedPtr<FJsonObject> Binding = Scene.Value->AsObject()->GetObjectField(TEXT("binding"));
				// Scenes without a binding belong to no marker and are left out.
				if (Binding.IsValid())
				{
					Ids.Add(Binding->GetStringField(TEXT("markerId")));
				}
			}
			// Sorted because the order of the fields in the JSON object says nothing about the
			// order of the markers. The expected ids are sorted the same way.
			Ids.Sort();
			return Ids;
		}

		// The ids are compared as text, so this has to be the hyphenated form the service's
		// bindings carry.
		static FString IdText(const UMovieSceneZizevaSection* Section) { return Section->MarkerId.ToString(EGuidFormats::DigitsWithHyphens); }

		TSharedPtr<ISequencer> Sequencer;
		TSharedPtr<FZizevaSequencerMarkerSource> Source;
		FString ProjectId;
		/** Captures in these markers' spans fail. */
		TArray<const UMovieSceneZizevaSection*> FailingMarkers;
		/** Captures wait in Held until the test answers them. */
		bool bHoldCaptures = false;
		TArray<TFunction<void(bool, FZizevaCaptureOutput)>> Held;
		int32 CaptureCount = 0;
		int32 CaptureCancels = 0;
	};
}

// The phases build on each other: a first sync leaves nothing pending, two failing rounds leave
// one and then three markers pending, and the last recapture has to clear them all.
TEST_F(FLinkFlowEndToEndTest, SyncNowSendsEveryMarkerAndAFailedCaptureIsNeverReportedAsDone)
{
	UMovieSceneZizevaSection* First = AddMarker(0, 96000, TEXT("Opening"));
	UMovieSceneZizevaSection* Second = AddMarker(96000, 192000, TEXT("Chase"));
	UMovieSceneZizevaSection* Third = AddMarker(192000, 288000, TEXT("Reveal"));
	LinkSequence();
	FStandInNotifications::Reset();

	EXPECT_EQ(ZizevaLinkFlow::SyncNow(Services), 3);
	// An idle service alone proves little, since it is also idle before the attempt has started.
	// The pending count shows that the work was done.
	ASSERT_TRUE(PumpUntil([this]() { return !Services->Sync->IsRunning() && Services->Sync->GetUnsyncedCount() == 0; }, 20.0))
		<< TCHAR_TO_UTF8(*Services->Sync->GetLastError());
	TArray<FString> Expected = {IdText(First), IdText(Second), IdText(Third)};
	Expected.Sort();
	EXPECT_EQ(ServiceMarkerIds(), Expected);
	// No keys were added, so each marker costs one capture, that of its still.
	EXPECT_EQ(CaptureCount, 3);
	EXPECT_TRUE(Toasts().IsEmpty()) << "a plain sync reports nothing";

	// Recapture everything while the capture of one marker fails, then of every marker: the report names the
	// failures.
	struct FRound
	{
		TArray<const UMovieSceneZizevaSection*> Failing;
		const TCHAR* Toast;
	};
	const FRound Rounds[] = {
		{{Second}, TEXT("Recapture failed for 1 marker. Their pictures stay as they were.")},
		{{First, Second, Third}, TEXT("Recapture failed for 3 markers. Their pictures stay as they were.")},
	};
	for (const FRound& Round : Rounds)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Round.Toast));
		FStandInNotifications::Reset();
		FailingMarkers = Round.Failing;
		ZizevaLinkFlow::RecaptureAll(Services);
		ASSERT_TRUE(PumpUntil([]() { return !FStandInNotifications::GetAllToasts().IsEmpty(); }, 20.0));
		// The pump above ends at the first toast. The extra time lets a second one arrive, which
		// the exact comparison below would then catch.
		ZizevaTest::PumpFor(0.2);
		EXPECT_EQ(Toasts(), (TArray<TPair<FString, bool>>{{Round.Toast, true}}));
		EXPECT_EQ(Services->Sync->GetUnsyncedCount(), Round.Failing.Num()) << "the failed markers stay pending";
	}

	// A recapture of one marker once its capture works again is done.
	FailingMarkers.Reset();
	FStandInNotifications::Reset();
	// Only Second is asked for, although the last round left all three markers pending.
	ZizevaLinkFlow::RecaptureMarkers(Services, {Second->MarkerId}, FZizevaRecapture::Everything());
	ASSERT_TRUE(PumpUntil([]() { return !FStandInNotifications::GetAllToasts().IsEmpty(); }, 20.0));
	EXPECT_EQ(Toasts(), (TArray<TPair<FString, bool>>{{TEXT("Recaptured 1 marker."), false}}));
	// The attempt also sent the pending First and Third, so nothing is left, while the toast
	// counts just the one marker that was asked for.
	EXPECT_EQ(Services->Sync->GetUnsyncedCount(), 0);
}

TEST_F(FLinkFlowEndToEndTest, AStopDuringARecaptureShowsNoToast)
{
	AddMarker(0, 96000, TEXT("Opening"));
	AddMarker(96000, 192000, TEXT("Chase"));
	LinkSequence();
	FStandInNotifications::Reset();

	// Set before the recapture starts, or its captures would be answered at once and there would
	// be no run left to stop.
	bHoldCaptures = true;
	ZizevaLinkFlow::RecaptureAll(Services);
	// Waiting for a held callback as well as a running service makes sure the stop lands in the
	// middle of a capture.
	ASSERT_TRUE(PumpUntil([this]() { return Services->Sync->IsRunning() && !Held.IsEmpty(); }, 20.0));
	EXPECT_EQ(ZizevaLinkFlow::SyncBlockedReason(Services).ToString(), TEXT("A sync is running."));

	// The held callback stays unanswered, so the run has to end through the stop alone.
	ZizevaLinkFlow::StopSync(Services);
	ASSERT_TRUE(PumpUntil([this]() { return !Services->Sync->IsRunning(); }, 20.0));
	ZizevaTest::PumpFor(0.5);
	EXPECT_TRUE(Toasts().IsEmpty()) << TCHAR_TO_UTF8(*(Toasts().IsEmpty() ? FString() : Toasts()[0].Key));
	// One cancel for the whole stop, although two markers were waiting to be captured.
	EXPECT_EQ(CaptureCancels, 1) << "the capture in progress is cancelled";
	EXPECT_EQ(Services->Sync->GetUnsyncedCount(), 2) << "the markers stay pending";
}

TEST_F(FLinkFlowEndToEndTest, CreatingAProjectFromTheLinkMenuLinksTheSequenceWritesItsTagsAndOpensThePageOnce)
{
	TArray<FString> LaunchedUrls;
	FStandInPlatform::SetLaunchURLHandler([&LaunchedUrls](const FString& Url, const FString&)
		{
			LaunchedUrls.Add(Url);
			return FString();
		});
	// The handlers refer to locals of this test, so they must not outlive it. A destructor clears
	// them even when an ASSERT returns early, and it runs before LaunchedUrls is destroyed because
	// it is declared later.
	struct FResetHooks
	{
		~FResetHooks()
		{
			FStandInPlatform::SetLaunchURLHandler(nullptr);
			FStandInSlate::SetModalWindowHandler(nullptr);
		}
	} ResetHooks;
	FMenuBuilder Menu(true, nullptr);
	ZizevaLinkFlow::BuildLinkMenu(Menu, Services, nullptr);
	const TSharedRef<SWidget> LinkMenu = Menu.MakeWidget();

	// The dialog opens on the sequence's name; the user accepts it.
	FString ShownName;
	// Set before the menu entry runs, because the click that closes the dialog happens inside this
	// handler. An ASSERT in here returns from the handler only, not from the test.
	FStandInSlate::SetModalWindowHandler([&ShownName](const TSharedRef<SWindow>& Window)
	{
		const TSharedRef<SWidget> Dialog = Window->GetContent();
		FStandInSlate::LayOut(Dialog, FVector2D(600.0, 400.0));
		ShownName = FStandInSlate::GetWidgetText(FStandInSlate::FindWidgetByType(Dialog, FName(TEXT("SEditableTextBox"))).ToSharedRef()).ToString();
		// The search by text finds the label, so the click goes to the button around it.
		const TSharedPtr<SWidget> Create = FStandInSlate::FindWidgetByText(Dialog, TEXT("Create and link"));
		ASSERT_TRUE(Create.IsValid());
		EXPECT_TRUE(FStandInSlate::Click(FStandInSlate::FindAncestorOfType(Create.ToSharedRef(), FName(TEXT("SButton"))).ToSharedRef()));
	});
	ASSERT_TRUE(FStandInMenus::RunEntry(LinkMenu, TEXT("Create project\u2026")));
	// The handler has already run when RunEntry returns. Had no dialog opened, ShownName would
	// still be empty and this would fail.
	EXPECT_EQ(ShownName, Sequence->GetName());

	// The project is created and linked over later ticks, so the test waits until the track
	// carries the project id.
	ASSERT_TRUE(PumpUntil([this]() { return !Track->GetProjectId().IsEmpty(); }, 20.0));
	const FString Linked = Track->GetProjectId();
	const ZizevaDevServiceTest::FDevAnswer Answer = ZizevaDevServiceTest::Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/state"));
	const TSharedPtr<FJsonObject> ServiceLink =
		ZizevaDevServiceTest::ParseObject(Answer.Body)->GetObjectField(TEXT("sync"))->GetObjectField(TEXT("links"))->GetObjectField(Linked);
	ASSERT_TRUE(ServiceLink.IsValid());
	EXPECT_EQ(ServiceLink->GetStringField(TEXT("sequenceGuid")), Track->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens));

	const UZizevaSequenceMetaData* Tags = Sequence->FindMetaData<UZizevaSequenceMetaData>();
	ASSERT_NE(Tags, nullptr);
	EXPECT_EQ(Tags->ProjectId, Linked);
	// The dialog's suggestion was accepted unchanged, so the project has the sequence's name. The
	// toast text below therefore shows that name twice.
	EXPECT_EQ(Tags->ProjectName, Sequence->GetName());
	EXPECT_TRUE(Services->Link->IsLinked());
	// Comparing the whole array checks the address and also that it was opened exactly once.
	EXPECT_EQ(LaunchedUrls, TArray<FString>({Environment->Prefs->WebBaseUrl + TEXT("/editor/") + Linked}));
	const FString LinkedText = FString::Printf(TEXT("Linked %s to %s."), *Sequence->GetName(), *Sequence->GetName());
	// Contains, not equality, because this test does not limit which other toasts appear.
	EXPECT_TRUE(Toasts().Contains(TPair<FString, bool>(LinkedText, false)));
}
