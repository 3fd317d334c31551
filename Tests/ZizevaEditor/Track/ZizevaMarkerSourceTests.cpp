// The marker source over a Sequencer: the focused sequence's markers and time base, its path and sequence
// GUID, a closed Sequencer, and the pause reason while an unlinked sub-sequence of a linked root is shown.
#include "Track/ZizevaMarkerTrackTestSupport.h"

#include "Editor/EditorEngine.h"
#include "Engine/World.h"
#include "Sections/MovieSceneSubSection.h"
#include "StandIn/StandInSequencer.h"
#include "Tracks/MovieSceneSubTrack.h"
#include "ZizevaSequencerMarkerSource.h"

using namespace ZizevaMarkerTest;

namespace
{
	class FMarkerSourceTest : public FMarkerTrackFixture
	{
	protected:
		void TearDown() override
		{
			// An ASSERT that fails returns from the test body before its own Close, so Sequencers
			// left open are closed here, while the editor is still running.
			FStandInSequencer::CloseAll();
			FMarkerTrackFixture::TearDown();
		}
	};
}

TEST_F(FMarkerSourceTest, QueriesAnswerForTheShownSequence)
{
	// The later marker is added first, so the name checks below prove time order and not insertion
	// order.
	AddMarker(120000, 240000, TEXT("Second"));
	AddMarker(0, 96000, TEXT("First"));
	TSharedPtr<ISequencer> Sequencer = FStandInSequencer::Open(Sequence);
	FZizevaSequencerMarkerSource Source(Sequencer);

	TArray<FZizevaMarker> Markers;
	// Three stale entries against two markers: an append would give five, and overwriting in place
	// would leave three.
	Markers.AddDefaulted(3);
	ASSERT_TRUE(Source.GetMarkers(Markers));
	ASSERT_EQ(Markers.Num(), 2) << "the previous contents are replaced";
	EXPECT_EQ(Markers[0].Name, TEXT("First"));
	EXPECT_EQ(Markers[1].Name, TEXT("Second"));
	EXPECT_EQ(Source.GetEndFrame(), 240000);
	EXPECT_EQ(Source.GetTickResolution().Numerator, 24000);
	EXPECT_EQ(Source.GetTickResolution().Denominator, 1);
	EXPECT_EQ(Source.GetDisplayRate().Numerator, 24);
	EXPECT_EQ(Source.GetSequencePath(), Sequence->GetPathName());
	EXPECT_EQ(Source.GetSequenceGuid(), Track->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens));
	EXPECT_EQ(Source.GetSequenceGuid().Len(), 36);
	EXPECT_EQ(Source.GetFocusedMovieScene(), MovieScene);
	EXPECT_TRUE(Source.GetUnavailableReason().IsEmpty());
	EXPECT_EQ(Source.GetLevel(), GEditor->GetEditorWorldContext().World()->GetOutermost()->GetName()) << "the editor world's level";

	// A track without sections: true with no markers.
	Edit(TEXT("Delete Zizeva Marker"), Track, [this]() { Track->RemoveAllAnimationData(); });
	// A track with no sections still counts as success; only the lack of a track makes this call
	// return false.
	ASSERT_TRUE(Source.GetMarkers(Markers));
	EXPECT_EQ(Markers.Num(), 0);
	EXPECT_EQ(Source.GetEndFrame(), 0);

	// No marker track: the markers fail and keep the caller's array; the time base still answers.
	Markers.AddDefaulted(1);
	ASSERT_TRUE(MovieScene->RemoveTrack(*Track));
	EXPECT_FALSE(Source.GetMarkers(Markers));
	EXPECT_EQ(Markers.Num(), 1);
	EXPECT_EQ(Source.GetEndFrame(), 0);
	EXPECT_TRUE(Source.GetSequenceGuid().IsEmpty());
	EXPECT_EQ(Source.GetTickResolution().Numerator, 24000);
	EXPECT_EQ(Source.GetDisplayRate().Numerator, 24);

	// Sequencer closed and released: every query gives its empty value.
	ZizevaTrackEditor::FindOrAddZizevaTrack(MovieScene);
	// ToSharedRef needs a valid pointer, so the close comes before Reset drops the test's own
	// reference.
	FStandInSequencer::Close(Sequencer.ToSharedRef());
	Sequencer.Reset();
	// The movie scene has a marker track again by now, so this failure comes from the closed
	// Sequencer.
	EXPECT_FALSE(Source.GetMarkers(Markers));
	EXPECT_EQ(Source.GetEndFrame(), 0);
	EXPECT_EQ(Source.GetTickResolution().Numerator, 0);
	// The empty rate is 0/1, so its denominator never becomes zero.
	EXPECT_EQ(Source.GetTickResolution().Denominator, 1);
	EXPECT_EQ(Source.GetDisplayRate().Numerator, 0);
	EXPECT_TRUE(Source.GetSequencePath().IsEmpty());
	EXPECT_TRUE(Source.GetSequenceGuid().IsEmpty());
	EXPECT_TRUE(Source.GetUnavailableReason().IsEmpty());
	EXPECT_EQ(Source.GetFocusedMovieScene(), nullptr);
}

TEST_F(FMarkerSourceTest, AZeroSequenceGuidIsFilledOnce)
{
	// A track made by AddTrack alone has a zero GUID, which the assert confirms before the source
	// reads it.
	ASSERT_TRUE(MovieScene->RemoveTrack(*Track));
	Track = MovieScene->AddTrack<UMovieSceneZizevaTrack>();
	ASSERT_FALSE(Track->GetSequenceGuid().IsValid());
	const TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence);
	FZizevaSequencerMarkerSource Source(Sequencer);
	const FString Guid = Source.GetSequenceGuid();
	EXPECT_EQ(Guid.Len(), 36);
	// The query writes to the track: the GUID it returns is now stored there, so the second read
	// gives the same one.
	EXPECT_EQ(Guid, Track->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens));
	EXPECT_EQ(Source.GetSequenceGuid(), Guid);
}

TEST_F(FMarkerSourceTest, AnUnlinkedSubSequenceOfALinkedRootPausesTheSync)
{
	struct FCase
	{
		const char* Name;
		bool bRootLinked;
		bool bChildHasTrack;
		bool bChildLinked;
		bool bFocusChild;
		bool bPaused;
	};
	// A pause needs a linked root and a shown child that isn't linked. A child without a track
	// counts as not linked, and an unlinked root never pauses.
	const FCase Cases[] = {
		{"the root shown", true, true, false, false, false},
		{"an unlinked sub-sequence of a linked root", true, true, false, true, true},
		{"a sub-sequence without a marker track", true, false, false, true, true},
		{"a linked sub-sequence", true, true, true, true, false},
		{"a sub-sequence of an unlinked root", false, true, false, true, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		MakeSequence(FFrameRate(24000, 1), FFrameRate(24, 1));
		// Root is kept here because the second MakeSequence points Sequence and Track at the
		// child.
		ULevelSequence* Root = Sequence;
		AddMarker(0, 96000, TEXT("Root marker"));
		if (Case.bRootLinked)
		{
			Track->SetLink(TEXT("proj_1"), EZizevaSyncTarget::Scenes);
		}
		// The child runs at 30 fps and the root at 24, so the display rate tells which sequence
		// answered.
		MakeSequence(FFrameRate(24000, 1), FFrameRate(30, 1));
		ULevelSequence* Child = Sequence;
		AddMarker(24000, 120000, TEXT("Child marker"));
		if (Case.bChildLinked)
		{
			Track->SetLink(TEXT("proj_2"), EZizevaSyncTarget::Scenes);
		}
		if (!Case.bChildHasTrack)
		{
			ASSERT_TRUE(Child->GetMovieScene()->RemoveTrack(*Track));
		}
		UMovieSceneSubTrack* SubTrack = Root->GetMovieScene()->AddTrack<UMovieSceneSubTrack>();
		UMovieSceneSubSection* SubSection = SubTrack->AddSequence(Child, FFrameNumber(0), 240000);

		const TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Root);
		FZizevaSequencerMarkerSource Source(Sequencer);
		if (Case.bFocusChild)
		{
			// The focus changes after the source was built, so the source can't rely on what was
			// shown at that time.
			Sequencer->FocusSequenceInstance(*SubSection);
		}
		const ULevelSequence* Shown = Case.bFocusChild ? Child : Root;
		EXPECT_EQ(Source.GetSequencePath(), Shown->GetPathName());
		EXPECT_EQ(Source.GetDisplayRate().Numerator, Case.bFocusChild ? 30 : 24);
		const FString Expected = Case.bPaused ? FString::Printf(TEXT("Return to %s to sync."), *Root->GetDisplayName().ToString()) : FString();
		EXPECT_EQ(Source.GetUnavailableReason(), Expected);

		TArray<FZizevaMarker> Markers;
		// A pause doesn't block reading: the unlinked child's markers still come back, and only
		// the child without a track fails.
		EXPECT_EQ(Source.GetMarkers(Markers), !Case.bFocusChild || Case.bChildHasTrack);
		if (Markers.Num() > 0)
		{
			EXPECT_EQ(Markers[0].Name, Case.bFocusChild ? TEXT("Child marker") : TEXT("Root marker"));
		}

		// Back at the root nothing pauses.
		Sequencer->PopToSequenceInstance(MovieSceneSequenceID::Root);
		EXPECT_TRUE(Source.GetUnavailableReason().IsEmpty());
		FStandInSequencer::Close(Sequencer);
	}
}
