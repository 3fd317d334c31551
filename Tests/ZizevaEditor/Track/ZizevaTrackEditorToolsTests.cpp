// The marker tools of the marker track editor: a marker inserted into a span or after a neighbour, at the
// playhead or at a frame; closing gaps; fitting spans to their voiceover; seeding a linked sequence; their
// outcome texts and undo steps (none when nothing changed).
#include "Track/ZizevaTrackEditorTestSupport.h"

#include "ZizevaSceneMirror.h"

using namespace ZizevaMarkerTest;
using namespace ZizevaTrackEditorTest;

namespace
{
	// The fixture supplies the sequence, track, editor and services that the tests drive. The two
	// helpers add a voiceover for one marker and the marker list as text, so that a single
	// comparison checks names, order, starts and ends together.
	class FTrackEditorToolsTest : public FTrackEditorFixture
	{
	protected:
		/** Binds the marker to a mirrored scene whose voiceover lasts Seconds. */
		void GiveVoiceover(UMovieSceneZizevaSection* Section, double Seconds)
		{
			FZizevaProjectsV1Scene Scene;
			// The id is built from the marker's name, so markers that need different voiceovers
			// must have different names; two with the same name would share a scene id.
			Scene.Id = FString::Printf(TEXT("scene_%s"), *Section->Name);
			Scene.bHasVoiceoverResource = true;
			Scene.VoiceoverResource.Duration = Seconds;
			Services->SceneMirror->ApplyScene(Scene);
			Section->SceneId = Scene.Id;
		}

		/** Name and span of every marker, by marker frame. */
		TArray<FString> Markers() const
		{
			TArray<FString> Result;
			for (const UMovieSceneZizevaSection* Section : Track->GetMarkerSections())
			{
				// The end is exclusive, so markers that touch share a number: "[0, 96000)"
				// followed by "[96000, 228000)" has no gap between them.
				Result.Add(FString::Printf(TEXT("%s [%d, %d)"), *Section->Name, Section->GetMarkerFrame().Value, Section->GetSpanEnd().Value));
			}
			return Result;
		}

	};
}

TEST_F(FTrackEditorToolsTest, ANewMarkerReachesTheNextOrGrowsThePrevious)
{
	UMovieSceneZizevaSection* Previous = AddMarker(0, 96000, TEXT("Previous"));
	AddMarker(192000, 288000, TEXT("Next"));
	UMovieSceneZizevaSection* Neighbour = nullptr;
	// Frame 120000 lies in the free time between the two. Previous grows by 24000 ticks to meet it
	// and the new marker runs up to Next, which leaves it 72000 ticks long.
	const UMovieSceneZizevaSection* New = ZizevaTrackEditor::InsertMarkerAt(Track, 120000, &Neighbour);
	ASSERT_NE(New, nullptr);
	EXPECT_EQ(Neighbour, Previous);
	EXPECT_EQ(Markers(), TArray<FString>({TEXT("Previous [0, 120000)"), TEXT("Scene 3 [120000, 192000)"), TEXT("Next [192000, 288000)")}));
	EXPECT_EQ(Track->CountGaps(), 0);

	// With 24000 ticks and 24 frames a second, a display frame is 1000 ticks and 10 s are 240000.
	// Frame 336000 is 14 s after Early's start, and Late lies another 11 s on, so the new marker
	// neither pulls Early along nor reaches Late: it takes 5 s.
	MakeSequence(FFrameRate(24000, 1), FFrameRate(24, 1));
	AddMarker(0, 96000, TEXT("Early"));
	UMovieSceneZizevaSection* Late = AddMarker(600000, 696000, TEXT("Late"));
	// Neighbour still holds the marker from the first insertion, so the null expected below also
	// shows that the call clears it when no marker grew.
	New = ZizevaTrackEditor::InsertMarkerAt(Track, 336000, &Neighbour);
	ASSERT_NE(New, nullptr);
	EXPECT_EQ(Neighbour, nullptr) << "Early would pass 10 s";
	EXPECT_EQ(SpanOf(New), TArray<int32>({336000, 456000}));
	// 700400 snaps to 700000. Late ends 4000 ticks before that and grows to meet the new marker.
	// The same request made again snaps to the frame now taken and returns null.
	New = ZizevaTrackEditor::AddMarkerOnTrack(Track, 700400, false, &Neighbour);
	ASSERT_NE(New, nullptr);
	EXPECT_EQ(New->GetMarkerFrame().Value, 700000);
	EXPECT_EQ(Neighbour, Late);
	EXPECT_EQ(SpanOf(Late), TArray<int32>({600000, 700000}));
	EXPECT_EQ(ZizevaTrackEditor::AddMarkerOnTrack(Track, 700400, false), nullptr) << "a marker starts there already";
}

TEST_F(FTrackEditorToolsTest, AFrameInsideASpanCutsItWithItsKeysInOneUndoStep)
{
	UMovieSceneZizevaSection* Span = AddMarker(0, 240000, TEXT("Span"));
	FGuid Early;
	FGuid Late;
	AddKey(Span, 48000, &Early);
	AddKey(Span, 192000, &Late);
	// Gives the later key a synced state to lose. It keeps its id when it moves to the new marker,
	// but its synced frame goes back to 0 and its synced passes are emptied.
	Span->FindKey(Late)->SyncedFrame = FFrameNumber(192000);
	Span->FindKey(Late)->SyncedPasses.Add(TEXT("beauty"), TEXT("res_1"));
	const FGuid SpanId = Span->MarkerId;
	OpenEditor();

	// The cut leaves 5 s on either side. The key at 48000 stays, the one at 192000 moves, and the
	// new marker has a still key at its own start, as Span has at 0.
	const FGuid NewId = Editor->AddMarkerAtFrame(120000, TEXT("Cut"));
	const UMovieSceneZizevaSection* New = Track->GetMarkerSections()[1];
	EXPECT_EQ(New->MarkerId, NewId);
	EXPECT_NE(NewId, SpanId);
	EXPECT_EQ(New->Name, TEXT("Cut"));
	EXPECT_EQ(SpanOf(Span), TArray<int32>({0, 120000}));
	EXPECT_EQ(KeyFrames(Span), TArray<int32>({0, 48000}));
	EXPECT_EQ(StillFrames(Span), TArray<int32>({0}));
	EXPECT_EQ(SpanOf(New), TArray<int32>({120000, 240000}));
	EXPECT_EQ(KeyFrames(New), TArray<int32>({120000, 192000}));
	EXPECT_EQ(StillFrames(New), TArray<int32>({120000}));
	const FZizevaSectionKey* Moved = New->FindKey(Late);
	ASSERT_NE(Moved, nullptr);
	EXPECT_EQ(Moved->SyncedFrame.Value, 0);
	EXPECT_TRUE(Moved->SyncedPasses.IsEmpty());
	EXPECT_TRUE(Dirty().Contains(SpanId) && Dirty().Contains(NewId));
	// This repeat runs before the undo, so it must not open a step of its own; otherwise the first
	// Undo below would take back that step and leave the cut in place.
	EXPECT_EQ(Editor->AddMarkerAtFrame(120000, TEXT("Again")), NewId) << "the marker already there";

	ASSERT_TRUE(FStandInSequencer::Undo());
	EXPECT_EQ(Markers(), TArray<FString>({TEXT("Span [0, 240000)")}));
	EXPECT_EQ(KeyFrames(Span), TArray<int32>({0, 48000, 192000}));
	EXPECT_FALSE(FStandInSequencer::Undo()) << "the cut was one undo step";
}

TEST_F(FTrackEditorToolsTest, AMarkerAtThePlayheadSnapsToTheGrid)
{
	AddMarker(0, 96000, TEXT("First"));
	OpenEditor();
	// The previous marker grows over the free time up to the new one.
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(130400)));
	// 130400 snaps to 130000. No marker follows, so the new one takes 5 s and ends at 250000.
	Editor->AddMarkerAtPlayhead();
	EXPECT_EQ(Str(FString::Join(Markers(), TEXT("; "))), "First [0, 130000); Scene 2 [130000, 250000)");
	EXPECT_EQ(GEditor->Trans->GetUndoContext().Title.ToString(), TEXT("Add Zizeva Marker"));
	EXPECT_TRUE(Dirty().Contains(Track->GetMarkerSections()[0]->MarkerId) && Dirty().Contains(Track->GetMarkerSections()[1]->MarkerId));
	const int32 Steps = UndoSteps();
	// 130200 snaps to 130000 too, where a marker already starts, so neither the marker count nor
	// the undo count may change.
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(130200)));
	Editor->AddMarkerAtPlayhead();
	EXPECT_EQ(Track->GetMarkerSections().Num(), 2);
	EXPECT_EQ(UndoSteps(), Steps);
}

TEST_F(FTrackEditorToolsTest, CloseGapsSplitsLongGapsAndHandsShortOnesToANeighbour)
{
	AddMarker(0, 96000, TEXT("A"));
	UMovieSceneZizevaSection* B = AddMarker(360000, 432000, TEXT("B"));
	AddMarker(456000, 696000, TEXT("C"));
	UMovieSceneZizevaSection* D = AddMarker(720000, 936000, TEXT("D"));
	AddMarker(960000, 1200000, TEXT("E"));
	OpenEditor();
	EXPECT_EQ(Track->CountGaps(), 4);
	// The first gap is 264000 ticks, over 10 s, and is split into two markers of 132000. B grows
	// over the second. C is already 10 s long, so D starts earlier to close the third, which
	// brings D to 10 s as well; with E also full, the last gap stays.
	Editor->CloseMarkerGaps();
	EXPECT_EQ(Markers(), TArray<FString>({TEXT("A [0, 96000)"), TEXT("Scene 6 [96000, 228000)"), TEXT("Scene 7 [228000, 360000)"),
		TEXT("B [360000, 456000)"), TEXT("C [456000, 696000)"), TEXT("D [696000, 936000)"), TEXT("E [960000, 1200000)")}));
	EXPECT_EQ(ToastTexts(), TArray<FString>({TEXT("Closed 3 gaps. 1 gap needs a manual fix.")}));
	EXPECT_EQ(GEditor->Trans->GetUndoContext().Title.ToString(), TEXT("Close Zizeva Marker Gaps"));
	EXPECT_TRUE(Dirty().Contains(B->MarkerId) && Dirty().Contains(D->MarkerId));

	// The gap left cannot close: another run changes nothing and leaves no undo step.
	const int32 Steps = UndoSteps();
	FStandInNotifications::Reset();
	Editor->CloseMarkerGaps();
	EXPECT_EQ(UndoSteps(), Steps);
	EXPECT_EQ(ToastTexts(), TArray<FString>({TEXT("1 gap needs a manual fix.")}));

	// The changed list names each section once.
	MakeSequence(FFrameRate(24000, 1), FFrameRate(24, 1));
	AddMarker(0, 96000, TEXT("A"));
	AddMarker(360000, 432000, TEXT("B"));
	AddMarker(456000, 696000, TEXT("C"));
	AddMarker(720000, 936000, TEXT("D"));
	AddMarker(960000, 1200000, TEXT("E"));
	TArray<UMovieSceneZizevaSection*> Changed;
	// The result counts gaps and the list holds sections: three gaps close, but four sections
	// change because the first gap took two new markers.
	EXPECT_EQ(ZizevaTrackEditor::CloseGapsOnTrack(Track, Changed), 3);
	TArray<FString> Names;
	for (const UMovieSceneZizevaSection* Section : Changed)
	{
		Names.Add(Section->Name);
	}
	EXPECT_EQ(Names, TArray<FString>({TEXT("Scene 6"), TEXT("Scene 7"), TEXT("B"), TEXT("D")}));
}

TEST_F(FTrackEditorToolsTest, FitToVoiceoverClampsToTheSpanRule)
{
	UMovieSceneZizevaSection* Long = AddMarker(0, 120000, TEXT("Long"));
	UMovieSceneZizevaSection* Short = AddMarker(480000, 600000, TEXT("Short"));
	UMovieSceneZizevaSection* Silent = AddMarker(960000, 1080000, TEXT("Silent"));
	OpenEditor();
	GiveVoiceover(Long, 12.0);
	GiveVoiceover(Short, 2.0);
	EXPECT_DOUBLE_EQ(Editor->GetVoiceoverSeconds(Long), 12.0);
	EXPECT_DOUBLE_EQ(Editor->GetVoiceoverSeconds(Silent), 0.0);

	// 12 s is cut to the 10 s limit, 240000 ticks, and 2 s is raised to 3 s, 72000 ticks. With
	// false the later markers stay put: Short still starts at 480000 although Long grew by 120000.
	EXPECT_EQ(Editor->FitToVoiceover({Long, Short}, false), Track);
	EXPECT_EQ(SpanOf(Long), TArray<int32>({0, 240000}));
	EXPECT_EQ(SpanOf(Short), TArray<int32>({480000, 552000}));
	EXPECT_EQ(GEditor->Trans->GetUndoContext().Title.ToString(), TEXT("Fit Zizeva Markers To Voiceover"));
	EXPECT_TRUE(Dirty().Contains(Long->MarkerId) && Dirty().Contains(Short->MarkerId));

	// A marker without a voiceover changes nothing and leaves no undo step.
	const int32 Steps = UndoSteps();
	Editor->FitToVoiceover({Silent}, false);
	EXPECT_EQ(SpanOf(Silent), TArray<int32>({960000, 1080000}));
	EXPECT_EQ(UndoSteps(), Steps);
}

TEST_F(FTrackEditorToolsTest, FitToVoiceoverWithShiftMovesEveryLaterMarker)
{
	UMovieSceneZizevaSection* A = AddMarker(0, 120000, TEXT("A"));
	UMovieSceneZizevaSection* B = AddMarker(120000, 216000, TEXT("B"));
	UMovieSceneZizevaSection* C = AddMarker(300000, 396000, TEXT("C"));
	OpenEditor();
	GiveVoiceover(A, 12.0);
	// The playhead picks the marker to fit: 24000 lies inside A.
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(24000)));
	// The shift choice is read from the modifier keys and not passed in, so they must be down
	// during the call and are released right after it.
	FStandInSlate::SetModifierKeys(true, false, false);
	Editor->FitToVoiceoverAtPlayhead();
	FStandInSlate::SetModifierKeys(false, false, false);
	// A grows by 120000 ticks, and B and C move by the same amount. The free time between them
	// therefore keeps its 84000 ticks, from 336000 to 420000.
	EXPECT_EQ(SpanOf(A), TArray<int32>({0, 240000}));
	EXPECT_EQ(SpanOf(B), TArray<int32>({240000, 336000}));
	EXPECT_EQ(SpanOf(C), TArray<int32>({420000, 516000}));
	EXPECT_EQ(GEditor->Trans->GetUndoContext().Title.ToString(), TEXT("Fit Zizeva Marker To Voiceover"));
	EXPECT_TRUE(Dirty().Contains(B->MarkerId) && Dirty().Contains(C->MarkerId));
}

TEST_F(FTrackEditorToolsTest, WholeSeedingCoversTheFreeStartOfThePlaybackRange)
{
	MovieScene->SetPlaybackRange(TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(480000)));
	OpenEditor();
	ASSERT_TRUE(Services->SeedMarkers);
	Services->SeedMarkers(TEXT("WHOLE"));
	// The seeded marker is 20 s long: the 10 s limit on fitted and grown markers does not cut it.
	EXPECT_EQ(Markers(), TArray<FString>({TEXT("Scene 1 [0, 480000)")}));
	EXPECT_EQ(GEditor->Trans->GetUndoContext().Title.ToString(), TEXT("Seed Zizeva Markers"));
	Services->SeedMarkers(TEXT("whole"));
	EXPECT_EQ(Track->GetMarkerSections().Num(), 1);

	MakeSequence(FFrameRate(24000, 1), FFrameRate(24, 1));
	MovieScene->SetPlaybackRange(TRange<FFrameNumber>(FFrameNumber(24000), FFrameNumber(480000)));
	AddMarker(360000, 456000, TEXT("Later"));
	// The seed starts at the range start, 24000, and stops where Later begins instead of running
	// on to the range end.
	const UMovieSceneZizevaSection* Seeded = ZizevaTrackEditor::SeedWholeMarker(Track);
	ASSERT_NE(Seeded, nullptr);
	EXPECT_EQ(SpanOf(Seeded), TArray<int32>({24000, 360000}));

	// An empty range seeds nothing.
	MakeSequence(FFrameRate(24000, 1), FFrameRate(24, 1));
	MovieScene->SetPlaybackRange(TRange<FFrameNumber>(FFrameNumber(24000), FFrameNumber(24000)));
	EXPECT_EQ(ZizevaTrackEditor::SeedWholeMarker(Track), nullptr);
}

TEST(FTrackEditorTextsTest, ToolOutcomeTexts)
{
	// The first number is the markers added or gaps closed, the second the gaps left over. The
	// rows cover one against several, where both the noun and the pronoun change.
	struct FCase
	{
		int32 A;
		int32 B;
		const char* Text;
	};
	const FCase Cut[] = {
		{3, 0, "Added 3 markers. Ctrl+Z undoes them."},
		{1, 0, "Added 1 marker. Ctrl+Z undoes it."},
		{2, 1, "Added 2 markers. Ctrl+Z undoes them. 1 gap needs a manual fix."},
		{0, 0, "No new markers: markers already cover the playback range."},
	};
	for (const FCase& Case : Cut)
	{
		EXPECT_EQ(Str(FZizevaTrackEditor::CutMarkersResultText(Case.A, Case.B)), Case.Text);
	}
	// With nothing closed the first sentence drops out and the text starts with the gaps that are
	// left.
	const FCase Gaps[] = {
		{2, 0, "Closed 2 gaps."},
		{3, 1, "Closed 3 gaps. 1 gap needs a manual fix."},
		{0, 2, "2 gaps need a manual fix."},
	};
	for (const FCase& Case : Gaps)
	{
		EXPECT_EQ(Str(FZizevaTrackEditor::CloseGapsResultText(Case.A, Case.B)), Case.Text);
	}
}

TEST_F(FTrackEditorToolsTest, MarkersFromCameraCutsReportWhatTheyCouldNotFill)
{
	// A tail too short for a marker beside a marker that cannot grow: nothing added, one gap, no undo step.
	MovieScene->SetPlaybackRange(TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(264000)));
	// Full is already 10 s long and the tail up to 264000 is 1 s, under the 3 s a marker needs.
	AddMarker(0, 240000, TEXT("Full"));
	OpenEditor();
	Editor->OnMarkersFromCameraCuts();
	EXPECT_EQ(Markers(), TArray<FString>({TEXT("Full [0, 240000)")}));
	EXPECT_EQ(ToastTexts(), TArray<FString>({TEXT("No new markers: markers already cover the playback range. 1 gap needs a manual fix.")}));
	EXPECT_EQ(UndoSteps(), 0);

	// Without a playback range there is nothing to fill.
	FStandInNotifications::Reset();
	// A range that ends where it starts counts as no playback range, and the toast asks for one
	// instead of reporting gaps.
	MovieScene->SetPlaybackRange(TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(0)));
	Editor->OnMarkersFromCameraCuts();
	EXPECT_EQ(ToastTexts(), TArray<FString>({TEXT("Set a playback range first. Markers from camera cuts fill the time inside it.")}));
}
