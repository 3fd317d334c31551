#include "SequencerTestFixture.h"

#include "Editor/EditorEngine.h"

namespace
{
	FString Ranges(const USequencerTestTrack* Track)
	{
		TArray<FString> Parts;
		for (const UMovieSceneSection* Section : Track->GetAllSections())
		{
			Parts.Add(FString::Printf(TEXT("%s[%d,%d)"), *Cast<USequencerTestSection>(Section)->Title, Section->GetInclusiveStartFrame().Value,
				Section->GetExclusiveEndFrame().Value));
		}
		return FString::Join(Parts, TEXT(" "));
	}

	using EKind = EMovieSceneDataChangeType;
}

TEST_F(FSequencerTest, SequencerEditsRunInTheirUndoStepAndTellTheirDataChange)
{
	struct FCase
	{
		const char* Name;
		TFunction<void(const TSharedRef<ISequencer>&, USequencerTestTrack*)> Edit;
		FString Title;
		FString After;
		TArray<EKind> Changes;
		TArray<FString> MoveLog;
	};
	// A: [0, 24000), B: [48000, 72000); the playhead at 12000; a display frame is 800 ticks.
	auto Sections = [](USequencerTestTrack* InTrack, int32 Index) { return TArray<UMovieSceneSection*>{InTrack->GetAllSections()[Index]}; };
	const FCase Cases[] = {
		{"body drag", [&](const TSharedRef<ISequencer>& S, USequencerTestTrack* T) { FStandInSequencer::MoveSections(S, Sections(T, 0), FFrameNumber(8000)); },
			TEXT("Move Keys or Sections"), TEXT("A[8000,32000) B[48000,72000)"), {EKind::TrackValueChanged, EKind::TrackValueChanged}, {TEXT("Interactive A"), TEXT("ValueSet A")}},
		{"body drag stops at the next section", [&](const TSharedRef<ISequencer>& S, USequencerTestTrack* T) { FStandInSequencer::MoveSections(S, Sections(T, 0), FFrameNumber(40000)); },
			TEXT("Move Keys or Sections"), TEXT("A[24000,48000) B[48000,72000)"), {EKind::TrackValueChanged, EKind::TrackValueChanged}, {TEXT("Interactive A"), TEXT("ValueSet A")}},
		{"body drag lands on a display frame", [&](const TSharedRef<ISequencer>& S, USequencerTestTrack* T) { FStandInSequencer::MoveSections(S, Sections(T, 0), FFrameNumber(1300)); },
			TEXT("Move Keys or Sections"), TEXT("A[1600,25600) B[48000,72000)"), {EKind::TrackValueChanged, EKind::TrackValueChanged}, {TEXT("Interactive A"), TEXT("ValueSet A")}},
		{"Alt drag leaves a copy", [&](const TSharedRef<ISequencer>& S, USequencerTestTrack* T) { FStandInSequencer::DuplicateSections(S, Sections(T, 0), FFrameNumber(8000)); },
			TEXT("Duplicate Keys or Sections"), TEXT("A[8000,32000) B[48000,72000) A[0,24000)"), {EKind::TrackValueChanged, EKind::TrackValueChanged, EKind::TrackValueChanged},
			{TEXT("Interactive A"), TEXT("ValueSet A")}},
		{"trailing edge drag", [&](const TSharedRef<ISequencer>& S, USequencerTestTrack* T) { FStandInSequencer::ResizeSections(S, Sections(T, 0), SSRM_TrailingEdge, FFrameNumber(8000)); },
			TEXT("Resize section"), TEXT("A[0,32000) B[48000,72000)"), {EKind::TrackValueChanged, EKind::TrackValueChanged}, {TEXT("Interactive A"), TEXT("ValueSet A")}},
		{"trailing edge stops at the next section", [&](const TSharedRef<ISequencer>& S, USequencerTestTrack* T) { FStandInSequencer::ResizeSections(S, Sections(T, 0), SSRM_TrailingEdge, FFrameNumber(90000)); },
			TEXT("Resize section"), TEXT("A[0,48000) B[48000,72000)"), {EKind::TrackValueChanged, EKind::TrackValueChanged}, {TEXT("Interactive A"), TEXT("ValueSet A")}},
		{"leading edge keeps a display frame before the end", [&](const TSharedRef<ISequencer>& S, USequencerTestTrack* T) { FStandInSequencer::ResizeSections(S, Sections(T, 1), SSRM_LeadingEdge, FFrameNumber(30000)); },
			TEXT("Resize section"), TEXT("A[0,24000) B[71199,72000)"), {EKind::TrackValueChanged, EKind::TrackValueChanged}, {TEXT("Interactive B"), TEXT("ValueSet B")}},
		{"trim left at the playhead", [&](const TSharedRef<ISequencer>& S, USequencerTestTrack* T) { S->SelectSection(T->GetAllSections()[0]); FStandInSequencer::TrimSections(S, true); },
			TEXT("Trim Section"), TEXT("A[12000,24000) B[48000,72000)"), {EKind::TrackValueChanged}, {}},
		{"trim right at the playhead", [&](const TSharedRef<ISequencer>& S, USequencerTestTrack* T) { S->SelectSection(T->GetAllSections()[0]); FStandInSequencer::TrimSections(S, false); },
			TEXT("Trim Section"), TEXT("A[0,12000) B[48000,72000)"), {EKind::TrackValueChanged}, {}},
		{"split at the playhead", [&](const TSharedRef<ISequencer>& S, USequencerTestTrack* T) { S->SelectSection(T->GetAllSections()[0]); FStandInSequencer::SplitSections(S); },
			TEXT("Split Section"), TEXT("A[0,12000) B[48000,72000) A[12000,24000)"), {EKind::MovieSceneStructureItemAdded}, {}},
		{"delete", [&](const TSharedRef<ISequencer>& S, USequencerTestTrack* T) { FStandInSequencer::DeleteSections(S, Sections(T, 1)); },
			TEXT("Delete Section"), TEXT("A[0,24000)"), {EKind::MovieSceneStructureItemRemoved}, {}},
		{"copy and paste at the playhead", [&](const TSharedRef<ISequencer>& S, USequencerTestTrack* T) {
			FStandInSequencer::CopySections(Sections(T, 1));
			S->SetLocalTime(FFrameTime(FFrameNumber(80000)));
			S->SelectTrack(T);
			EXPECT_TRUE(FStandInSequencer::PasteSections(S));
		}, TEXT("Paste clipboard contents"), TEXT("A[0,24000) B[48000,72000) B[80000,104000)"), {EKind::MovieSceneStructureItemAdded}, {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Track->RemoveAllAnimationData();
		Track->MoveLog.Reset();
		Track->AddTestSection(0, 24000, TEXT("A"));
		Track->AddTestSection(48000, 72000, TEXT("B"));
		const FString Before = Ranges(Track);
		TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence);
		Sequencer->SetLocalTime(FFrameTime(FFrameNumber(12000)));
		FStandInSequencer::ClearDataChanges(Sequencer);

		Case.Edit(Sequencer, Track);
		EXPECT_EQ(Ranges(Track), Case.After);
		EXPECT_EQ(FStandInEditor::GetUndoTitles()[0], Case.Title);
		EXPECT_EQ(FStandInSequencer::GetDataChanges(Sequencer), Case.Changes);
		EXPECT_EQ(Track->MoveLog, Case.MoveLog);

		FStandInSequencer::ClearDataChanges(Sequencer);
		EXPECT_TRUE(FStandInSequencer::Undo());
		EXPECT_EQ(Ranges(Track), Before);
		EXPECT_EQ(FStandInSequencer::GetDataChanges(Sequencer), TArray<EKind>{EKind::Unknown});
		FStandInSequencer::Close(Sequencer);
		GEditor->ResetTransaction(FText::FromString(TEXT("Next case")));
	}
}

TEST_F(FSequencerTest, AnInteractiveDragTellsTheTrackEveryMoveAndOneStructuralChangeWhenItAsks)
{
	USequencerTestSection* A = Track->AddTestSection(0, 24000, TEXT("A"));
	Track->bAnswerSectionsChanged = true;
	TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence);
	FStandInSequencer::SetForceWholeFrames(Sequencer, false);
	FStandInSequencer::ClearDataChanges(Sequencer);
	const TSharedRef<FStandInSectionDrag> Drag = FStandInSectionDrag::BeginMove(Sequencer, {A});
	Drag->DragTo(FFrameNumber(1000));
	Drag->DragTo(FFrameNumber(1234));
	Drag->Release();
	EXPECT_EQ(A->GetInclusiveStartFrame(), FFrameNumber(1234));
	EXPECT_EQ(Track->MoveLog, (TArray<FString>{TEXT("Interactive A"), TEXT("Interactive A"), TEXT("ValueSet A")}));
	EXPECT_EQ(FStandInSequencer::GetDataChanges(Sequencer), (TArray<EKind>{EKind::MovieSceneStructureItemsChanged, EKind::MovieSceneStructureItemsChanged, EKind::TrackValueChanged}));
	TArray<UMovieSceneSection*> Selected;
	Sequencer->GetSelectedSections(Selected);
	EXPECT_EQ(Selected, TArray<UMovieSceneSection*>{A});
	EXPECT_EQ(FStandInEditor::GetUndoTitles().Num(), 1);
}

TEST_F(FSequencerTest, EdgeDragsGoThroughTheSectionInterface)
{
	USequencerTestSection* A = Track->AddTestSection(0, 24000, TEXT("A"));
	TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence);
	const TSharedRef<FStandInSectionDrag> Drag = FStandInSectionDrag::BeginResize(Sequencer, {A}, SSRM_TrailingEdge);
	Drag->DragTo(FFrameNumber(800));
	Drag->DragTo(FFrameNumber(1600));
	Drag->Release();
	EXPECT_EQ(FSequencerTestSection::GetResizeLog(), (TArray<FString>{TEXT("Trailing 24800"), TEXT("Trailing 25600")}));
	EXPECT_EQ(A->GetExclusiveEndFrame(), FFrameNumber(25600));
}

TEST_F(FSequencerTest, LockedSectionsStayOnDeleteAndPasteNeedsAMatchingTrack)
{
	USequencerTestSection* A = Track->AddTestSection(0, 24000, TEXT("A"));
	A->SetIsLocked(true);
	TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence);
	FStandInSequencer::ClearDataChanges(Sequencer);
	FStandInSequencer::DeleteSections(Sequencer, {A});
	EXPECT_EQ(Track->GetAllSections().Num(), 1);
	EXPECT_TRUE(FStandInSequencer::GetDataChanges(Sequencer).IsEmpty());

	FStandInSequencer::CopySections({A});
	EXPECT_FALSE(FStandInSequencer::PasteSections(Sequencer));
	EXPECT_FALSE(FStandInEditor::GetUndoTitles().Contains(TEXT("Paste clipboard contents")));
}
