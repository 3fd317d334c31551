// The link flow's gates and sync actions on a services holder made by hand: the focused marker track, the
// sign-in, link, lease and sync gates, the recapture functions and the texts they show.
#include "ZizevaMarkerTrackTestSupport.h"

#include "Sections/MovieSceneSubSection.h"
#include "StandIn/StandInSequencer.h"
#include "Tracks/MovieSceneSubTrack.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLinkFlow.h"

using namespace ZizevaMarkerTest;

namespace
{
	class FLinkFlowTrackTest : public FMarkerTrackFixture
	{
	protected:
		void TearDown() override
		{
			FStandInSequencer::CloseAll();
			FMarkerTrackFixture::TearDown();
		}

		TSharedPtr<FZizevaEditorServices> Services = MakeShared<FZizevaEditorServices>();
	};
}

TEST_F(FLinkFlowTrackTest, TheFocusedTrackIsTheMarkerTrackOfTheSequenceSequencerShowsAndNothingIsAdded)
{
	ULevelSequence* Root = Sequence;
	UMovieSceneZizevaTrack* RootTrack = Track;
	MakeSequence(FFrameRate(24000, 1), FFrameRate(24, 1));
	ULevelSequence* Child = Sequence;
	ASSERT_TRUE(Child->GetMovieScene()->RemoveTrack(*Track));
	UMovieSceneSubSection* SubSection = Root->GetMovieScene()->AddTrack<UMovieSceneSubTrack>()->AddSequence(Child, FFrameNumber(0), 240000);

	EXPECT_EQ(ZizevaLinkFlow::GetFocusedZizevaTrack(nullptr), nullptr);
	EXPECT_EQ(ZizevaLinkFlow::GetFocusedZizevaTrack(Services), nullptr) << "no Sequencer";

	TSharedPtr<ISequencer> Sequencer = FStandInSequencer::Open(Root);
	Services->Sequencer = Sequencer;
	EXPECT_EQ(ZizevaLinkFlow::GetFocusedZizevaTrack(Services), RootTrack);

	// A sub-sequence without a marker track: none, and none is added.
	Sequencer->FocusSequenceInstance(*SubSection);
	EXPECT_EQ(ZizevaLinkFlow::GetFocusedZizevaTrack(Services), nullptr);
	EXPECT_EQ(ZizevaTrackEditor::FindZizevaTrack(Child->GetMovieScene()), nullptr);
	EXPECT_EQ(Child->GetMovieScene()->GetTracks().Num(), 0);

	Sequencer->PopToSequenceInstance(MovieSceneSequenceID::Root);
	EXPECT_EQ(ZizevaLinkFlow::GetFocusedZizevaTrack(Services), RootTrack);

	FStandInSequencer::Close(Sequencer.ToSharedRef());
	Sequencer.Reset();
	EXPECT_EQ(ZizevaLinkFlow::GetFocusedZizevaTrack(Services), nullptr) << "Sequencer gone";
}
