// Clip renders started from the marker track, headless: the "Render all clips to Zizeva" entry of the Markers menu
// and the section menu's render entry with their tooltips and enabled states, a click through the outliner
// button's menu or a section's menu that starts the editor's clip renderer, and the toasts that end a render asked
// from the track, refusals included. Calls to the service are stopped before they are sent, so every render ends
// at its first upload, once that has gone again for the time the uploads ride out a service without an answer.
#include "Track/ZizevaTrackEditorTestSupport.h"

#include "Engine/World.h"
#include "StandIn/StandInMenus.h"
#include "StandIn/StandInMovieRenderQueue.h"
#include "Widgets/Input/SComboButton.h"
#include "ClipRender/ZizevaClipRender.h"
#include "ClipRender/ZizevaClipRenderTestSupport.h"
#include "ZizevaLink.h"
#include "ZizevaProjectSettings.h"
#include "ZizevaSequenceLease.h"

using namespace ZizevaMarkerTest;
using namespace ZizevaTrackEditorTest;

namespace
{
	class FTrackEditorClipsTest : public FTrackEditorFixture
	{
	protected:
		void SetUp() override
		{
			FTrackEditorFixture::SetUp();

			// A camera cut over the markers, so that stills have a camera to render through.
			UWorld* World = GEditor->GetEditorWorldContext().World();
			FStandInSequencer::SetDefaultPlaybackContext(TAttribute<UObject*>(World));
			ZizevaClipRenderTest::CutToClipCamera(Sequence, World);

			First = AddMarker(0, 48000, TEXT("First"));
			Second = AddMarker(48000, 96000, TEXT("Second"));
			Track->SetLink(TEXT("proj_1"), EZizevaSyncTarget::Scenes);
			Track->EnsureSequenceGuid();
			OpenEditor();
			ASSERT_TRUE(Services->Link->IsLinked());
			Services->Api->GetTransport()->AddInterceptor(Recorder);
		}

		void TearDown() override
		{
			FStandInSequencer::SetDefaultPlaybackContext(TAttribute<UObject*>());
			FTrackEditorFixture::TearDown();
		}

		/** Signed in, with the sequence's lease settled: its claim is tried (and stopped), which blocks nothing. */
		void SignIn() const
		{
			Services->Session->SetTokens(TEXT("access"), TEXT("refresh"));
			FZizevaLeaseTarget Target;
			Target.ProjectId = TEXT("proj_1");
			Target.SequenceGuid = Track->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens);
			Target.SequencePath = Sequence->GetPathName();
			Target.SequenceName = Sequence->GetName();
			Target.bServerPathKnown = true;
			Services->Lease->SetTarget(Target);
			ZizevaTest::StepVirtual(0.5, 0.05);
			EXPECT_TRUE(Services->Lease->CanSend()) << Str(Services->Lease->BlockReason());
		}

		TSharedRef<SWidget> MarkersMenu() const
		{
			return FStandInSequencer::BuildTrackContextMenu(Sequencer.ToSharedRef(), Track);
		}

		/** The section menu of the clicked marker with the selection given. */
		TSharedRef<SWidget> SectionMenu(UMovieSceneZizevaSection* Clicked, std::initializer_list<UMovieSceneZizevaSection*> Selected = {}) const
		{
			Sequencer->EmptySelection();
			for (UMovieSceneZizevaSection* Section : Selected)
			{
				Sequencer->SelectSection(Section);
			}
			return FStandInSequencer::BuildSectionContextMenu(Sequencer.ToSharedRef(), Clicked);
		}

		/** The marker ids the running clip job renders, by marker name. */
		FString JobMarkers() const
		{
			TArray<FString> Names;
			if (const TSharedPtr<FZizevaRenderJob>& Job = Services->ClipRender->GetJob())
			{
				for (const FZizevaClipItem& Item : Job->Items)
				{
					Names.Add(Item.Name);
				}
			}
			return FString::Join(Names, TEXT(","));
		}

		/** Steps the virtual clock in half seconds until the renderer holds no job (its uploads, which the test stops, go
		 *  again until their time is over). */
		bool RenderToTheEnd() const
		{
			return ZizevaTest::StepVirtualUntil([this]() { return !Services->ClipRender->HasJob(); }, 180.0 + FZizevaClipRender::UploadRideOutSeconds, 0.5);
		}

		ZizevaClipRenderTest::FScopedClipSettings ClipSettings;
		TSharedRef<ZizevaShellTest::FCallRecorder> Recorder = MakeShared<ZizevaShellTest::FCallRecorder>();
		UMovieSceneZizevaSection* First = nullptr;
		UMovieSceneZizevaSection* Second = nullptr;
	};

	const TCHAR* const RenderAll = TEXT("Render all clips to Zizeva");
}

TEST_F(FTrackEditorClipsTest, TheRenderEntriesExplainWhatBlocksARender)
{
	struct FCase
	{
		const char* Name;
		TFunction<void()> Arrange;
		bool bEnabled;
		const char* AllTip;
		const char* OneTip;
		const char* ManyTip;
	};
	const FCase Cases[] = {
		{"signed out", [] {}, false, "Sign in to Zizeva first.", "Sign in to Zizeva first.", "Sign in to Zizeva first."},
		{"not linked", [this] { SignIn(); Services->Link->Clear(); }, false, "Link this sequence to a Zizeva project first.",
			"Link this sequence to a Zizeva project first.", "Link this sequence to a Zizeva project first."},
		{"free to render", [this] { Services->Link->SetLink(TEXT("proj_1"), Sequence->GetPathName(), Track->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens), EZizevaSyncTarget::Scenes); },
			true, "Render every marker span through Movie Render Queue and make the mp4s the scenes' clips.",
			"Render this span through Movie Render Queue and make the mp4 the scene's clip.",
			"Render the selected spans through Movie Render Queue and make the mp4s the scenes' clips."},
		{"a clip render runs", [this] { FStandInMovieRenderQueue::HangInJob(TEXT("First")); Services->ClipRender->StartClipRender({}, nullptr); }, false,
			"A clip render is running.", "A clip render is running.", "A clip render is running."},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Case.Arrange();
		const FStandInMenuEntry All = FStandInMenus::FindEntry(MarkersMenu(), RenderAll);
		EXPECT_EQ(All.bEnabled, Case.bEnabled);
		EXPECT_EQ(Str(All.ToolTip), Case.AllTip);
		EXPECT_EQ(All.Icon.GetStyleName(), FName(TEXT("Zizeva.Icon.RenderClip")));
		const FStandInMenuEntry One = FStandInMenus::FindEntry(SectionMenu(Second), TEXT("Render clip to Zizeva"));
		EXPECT_EQ(One.bEnabled, Case.bEnabled);
		EXPECT_EQ(Str(One.ToolTip), Case.OneTip);
		EXPECT_EQ(One.Icon.GetStyleName(), FName(TEXT("Zizeva.Icon.RenderClip")));
		const FStandInMenuEntry Many = FStandInMenus::FindEntry(SectionMenu(Second, {Second, First}), TEXT("Render 2 clips to Zizeva"));
		EXPECT_EQ(Many.bEnabled, Case.bEnabled);
		EXPECT_EQ(Str(Many.ToolTip), Case.ManyTip);
	}
	Services->ClipRender->Cancel();
	ASSERT_TRUE(RenderToTheEnd());

	// A menu keeps the tooltip it was built with; whether it may run is asked again.
	const TSharedRef<SWidget> Menu = MarkersMenu();
	Services->Session->SignOut();
	EXPECT_FALSE(FStandInMenus::FindEntry(Menu, RenderAll).bEnabled);
	EXPECT_EQ(Str(FStandInMenus::FindEntry(Menu, RenderAll).ToolTip), "Render every marker span through Movie Render Queue and make the mp4s the scenes' clips.");
	EXPECT_FALSE(FStandInMenus::RunEntry(Menu, RenderAll));
	EXPECT_FALSE(Services->ClipRender->HasJob());
}

TEST_F(FTrackEditorClipsTest, AClickInTheMarkersOrTheSectionMenuStartsTheRenderAndItsEndIsAToast)
{
	SignIn();

	// The outliner's "Zizeva" button opens the Markers menu; its entry renders every marker.
	const TSharedPtr<SWidget> Button = FStandInSequencer::BuildOutlinerEditWidget(Sequencer.ToSharedRef(), Track);
	ASSERT_TRUE(Button.IsValid());
	const TSharedPtr<SComboButton> Combo = StaticCastSharedPtr<SComboButton>(FStandInSlate::FindWidgetByType(Button.ToSharedRef(), FName(TEXT("SComboButton")), false));
	ASSERT_TRUE(Combo.IsValid());
	ASSERT_TRUE(FStandInSlate::Click(Combo->GetButton().ToSharedRef()));
	const TSharedPtr<IMenu> Opened = Combo->GetOpenMenu();
	ASSERT_TRUE(Opened.IsValid());
	EXPECT_TRUE(FStandInMenus::RunEntry(Opened->GetContent().ToSharedRef(), RenderAll));
	ASSERT_TRUE(Services->ClipRender->HasJob());
	EXPECT_EQ(Str(JobMarkers()), "First,Second");
	ASSERT_TRUE(RenderToTheEnd());
	EXPECT_EQ(FStandInMovieRenderQueue::GetStartedJobs(), (TArray<FString>{TEXT("First"), TEXT("First clay"), TEXT("Second"), TEXT("Second clay")}));
	EXPECT_EQ(ToastTexts().Last(), TEXT("Clip render failed: ") + ZizevaClipRenderTest::UnsentClip(TEXT("First")));

	// The section menu renders its targets only.
	FStandInNotifications::Reset();
	EXPECT_TRUE(FStandInMenus::RunEntry(SectionMenu(Second), TEXT("Render clip to Zizeva")));
	EXPECT_EQ(Str(JobMarkers()), "Second");
	ASSERT_TRUE(RenderToTheEnd());
	EXPECT_EQ(ToastTexts().Last(), TEXT("Clip render failed: ") + ZizevaClipRenderTest::UnsentClip(TEXT("Second")));
}

TEST_F(FTrackEditorClipsTest, ARenderTheRendererRefusesEndsInAToastAndQueuesNothingTwice)
{
	SignIn();
	const FString SecondId = Second->MarkerId.ToString(EGuidFormats::DigitsWithHyphens);

	// A marker deleted after its menu opened has no span any more; the other target does not render alone.
	const TSharedRef<SWidget> Menu = SectionMenu(First, {First, Second});
	Track->RemoveSection(*Second);
	EXPECT_TRUE(FStandInMenus::RunEntry(Menu, TEXT("Render 2 clips to Zizeva")));
	EXPECT_FALSE(Services->ClipRender->HasJob());
	EXPECT_EQ(ToastTexts().Last(), FString::Printf(TEXT("Clip render failed: Marker '%s' has no span to render."), *SecondId));

	// Without a linked sequence.
	Services->Link->Clear();
	Editor->RenderClips({});
	EXPECT_EQ(ToastTexts().Last(), TEXT("Clip render failed: This sequence is not linked to a Zizeva project."));
	EXPECT_FALSE(Services->ClipRender->HasJob());
	Services->Link->SetLink(TEXT("proj_1"), Sequence->GetPathName(), Track->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens), EZizevaSyncTarget::Scenes);

	// While a clip render runs.
	FStandInMovieRenderQueue::HangInJob(TEXT("First"));
	Editor->RenderClips({});
	ASSERT_TRUE(Services->ClipRender->HasJob());
	FStandInNotifications::Reset();
	Editor->RenderClips({First->MarkerId});
	EXPECT_EQ(ToastTexts(), TArray<FString>({TEXT("Clip render failed: A clip render is already running.")}));
	Services->ClipRender->Cancel();
	ASSERT_TRUE(RenderToTheEnd());
	EXPECT_EQ(ToastTexts().Last(), TEXT("Clip render failed: Clip render cancelled."));

	// Behind a still render one request waits; a second is refused and the first is answered once.
	GetMutableDefault<UZizevaProjectSettings>()->StillRenderer = EZizevaStillRenderer::MovieRenderQueue;
	FStandInMovieRenderQueue::HangInJob(TEXT("Zizeva stills 1"));
	FZizevaDeliveredStill Still;
	Still.MarkerId = First->MarkerId;
	Still.Frame = 0;
	Still.ContentHash = TEXT("fast");
	Services->Sync->OnStillsDelivered.Broadcast(Track->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens), {Still});
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([this]() { return Services->ClipRender->HasJob(); }, 5.0, 0.05));
	ASSERT_TRUE(Services->ClipRender->GetJob()->bStills);
	FStandInNotifications::Reset();
	Editor->RenderClips({});
	EXPECT_TRUE(Services->ClipRender->HasQueuedClips());
	EXPECT_FALSE(Services->ClipRender->GetJob().IsValid() && !Services->ClipRender->GetJob()->bStills);
	Editor->RenderClips({First->MarkerId});
	Services->ClipRender->Cancel();
	ASSERT_TRUE(RenderToTheEnd());
	EXPECT_EQ(ToastTexts(), TArray<FString>({TEXT("Clip render failed: A clip render is already running."), TEXT("Clip render failed: Clip render cancelled.")}));
	EXPECT_FALSE(Services->ClipRender->HasQueuedClips());
}

TEST_F(FTrackEditorClipsTest, TheEndOfARenderFromTheTrackIsOneToast)
{
	const FGuid A = FGuid::NewGuid();
	const FGuid B = FGuid::NewGuid();
	const FGuid C = FGuid::NewGuid();
	FZizevaTrackEditor::OnClipsRendered(true, FString(), {A, B, C});
	FZizevaTrackEditor::OnClipsRendered(false, TEXT("Movie Render Queue did not finish clip 'First'."), {});
	EXPECT_EQ(ToastTexts(), TArray<FString>({TEXT("Rendered 3 clip(s) to Zizeva."), TEXT("Clip render failed: Movie Render Queue did not finish clip 'First'.")}));
}
