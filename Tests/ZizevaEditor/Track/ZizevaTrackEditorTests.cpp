// The marker track editor in Sequencer: one editor per Sequencer window, the active one that feeds the sync
// service and the services holder, its event wiring, the track types and sequences it takes, the add-track
// entry, and the link housekeeping when Sequencer shows another sequence.
#include "Track/ZizevaTrackEditorTestSupport.h"

#include "Sections/MovieSceneSubSection.h"
#include "StandIn/StandInMenus.h"
#include "Tracks/MovieSceneSubTrack.h"
#include "ZizevaEditorTestTypes.h"
#include "ZizevaLink.h"
#include "ZizevaSequencerMarkerSource.h"

using namespace ZizevaMarkerTest;
using namespace ZizevaTrackEditorTest;

namespace
{
	// Adds a check of the services as a whole to the shared fixture. The marker source of the sync
	// service, the Sequencer held by the services and their four callbacks have to change together
	// when an editor becomes active or is released, so ExpectActive compares them in one place.
	// The tests open their own Sequencers through Open instead of OpenEditor, because the effects
	// of opening are part of what they check.
	class FTrackEditorTest : public FTrackEditorFixture
	{
	protected:
		/** What the services show of the active editor. */
		void ExpectActive(const TSharedPtr<ISequencer>& Expected, const TCHAR* Step)
		{
			SCOPED_TRACE(TCHAR_TO_UTF8(Step));
			const TSharedPtr<IZizevaMarkerSource> Source = FZizevaSyncServiceTestAccess::MarkerSource(*Services->Sync);
			// Pinning the weak pointer gives null when no Sequencer is held, so the same
			// comparison serves a null Expected.
			EXPECT_EQ(Services->Sequencer.Pin(), Expected);
			const bool bCallbacks = Services->PendingMarkerCount && Services->RefreshOrphans && Services->SeedMarkers && Services->AddMarkerAtFrame;
			// Computed apart from bCallbacks, because its plain negation would also accept a state
			// in which only some of the callbacks are set. A partial set makes both flags false
			// and fails in either branch.
			const bool bNoCallbacks = !Services->PendingMarkerCount && !Services->RefreshOrphans && !Services->SeedMarkers && !Services->AddMarkerAtFrame;
			if (Expected.IsValid())
			{
				const TSharedPtr<FZizevaTrackEditor> Editor = EditorOf(Expected.ToSharedRef());
				ASSERT_TRUE(Editor.IsValid());
				// The source must be the very object this editor owns, so the pointers are
				// compared after a cast to the interface.
				EXPECT_EQ(Source, StaticCastSharedPtr<IZizevaMarkerSource>(Editor->GetMarkerSource()));
				EXPECT_TRUE(bCallbacks);
			}
			else
			{
				EXPECT_FALSE(Source.IsValid());
				EXPECT_TRUE(bNoCallbacks);
			}
		}
	};
}

TEST_F(FTrackEditorTest, TheLastInitialisedEditorIsActiveUntilReleased)
{
	// MakeSequence replaces the fixture's Sequence, so each one is kept in a local before the next
	// is made.
	ULevelSequence* First = Sequence;
	MakeSequence(FFrameRate(24000, 1), FFrameRate(24, 1));
	ULevelSequence* Second = Sequence;
	MakeSequence(FFrameRate(24000, 1), FFrameRate(24, 1));
	ULevelSequence* Third = Sequence;
	const TSharedRef<ISequencer> S1 = Open(First);
	const TSharedRef<ISequencer> S2 = Open(Second);
	const TSharedRef<ISequencer> S3 = Open(Third);
	ExpectActive(S3, TEXT("three windows"));
	// The lookup by sequence also finds an editor that is not the active one, and gives null for a
	// null sequence.
	EXPECT_EQ(FZizevaTrackEditor::FindForSequence(Second), EditorOf(S2));
	EXPECT_EQ(FZizevaTrackEditor::FindForSequence(nullptr), nullptr);
	ASSERT_TRUE(EditorOf(S1).IsValid());
	EXPECT_TRUE(EditorOf(S1)->IsInitialized());

	// Releasing an editor that is not active leaves the services alone.
	FStandInSequencer::Close(S1);
	EXPECT_EQ(EditorOf(S1), nullptr);
	ExpectActive(S3, TEXT("the first window closed"));

	// Releasing the active one leaves the sync service without a source and the holder without callbacks.
	int32 Changes = 0;
	Services->OnChanged.AddLambda([&Changes]() { ++Changes; });
	// S2 is still open at this point, yet it does not take over by itself. The services stay empty
	// until MakeActive is called on its editor.
	FStandInSequencer::Close(S3);
	ExpectActive(nullptr, TEXT("the active window closed"));
	EXPECT_GE(Changes, 1);

	// A live editor made active again restores them.
	EditorOf(S2)->MakeActive();
	ExpectActive(S2, TEXT("made active"));
	// The callback must be bound before it is called below. The count is 0 because nothing has
	// been edited.
	ASSERT_TRUE(Services->PendingMarkerCount);
	EXPECT_EQ(Services->PendingMarkerCount(), 0);
}

TEST_F(FTrackEditorTest, DetectionFollowsTheStructuralDataChangesOnly)
{
	const TSharedRef<ISequencer> Sequencer = Open();
	const TSharedPtr<FZizevaTrackEditor> Editor = EditorOf(Sequencer);
	ASSERT_TRUE(Editor.IsValid());
	// A second initialisation binds nothing more: each detection still runs once per change.
	Editor->OnInitialize();
	int32 Checks = 0;
	// OnChanged stands in for a detection run. The counter is added after both initialisations, so
	// whatever they broadcast is not counted.
	Services->OnChanged.AddLambda([&Checks]() { ++Checks; });
	struct FCase
	{
		EMovieSceneDataChangeType Kind;
		int32 Checks;
	};
	// The table fixes which kinds start a detection. A value change does while its
	// refresh-immediately variant does not, and the three structure kinds do while the plain
	// refreshes, the active scene change and the unknown kind do not. A count of 2 would mean that
	// a handler is bound twice.
	const FCase Cases[] = {
		{EMovieSceneDataChangeType::TrackValueChanged, 1},
		{EMovieSceneDataChangeType::TrackValueChangedRefreshImmediately, 0},
		{EMovieSceneDataChangeType::MovieSceneStructureItemAdded, 1},
		{EMovieSceneDataChangeType::MovieSceneStructureItemRemoved, 1},
		{EMovieSceneDataChangeType::MovieSceneStructureItemsChanged, 1},
		{EMovieSceneDataChangeType::ActiveMovieSceneChanged, 0},
		{EMovieSceneDataChangeType::RefreshAllImmediately, 0},
		{EMovieSceneDataChangeType::Unknown, 0},
		{EMovieSceneDataChangeType::RefreshTree, 0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(static_cast<int32>(Case.Kind));
		// The lambda holds this local by reference, so resetting it here makes each kind count
		// from zero.
		Checks = 0;
		Sequencer->NotifyMovieSceneDataChanged(Case.Kind);
		EXPECT_EQ(Checks, Case.Checks);
	}
}

TEST_F(FTrackEditorTest, TakesTheMarkerTrackInLevelSequencesOnly)
{
	const TSharedRef<ISequencer> Sequencer = Open();
	const TSharedPtr<FZizevaTrackEditor> Editor = EditorOf(Sequencer);
	ASSERT_TRUE(Editor.IsValid());
	// A null class and a null sequence are answered with false, so callers need no check of their
	// own.
	EXPECT_TRUE(Editor->SupportsType(UMovieSceneZizevaTrack::StaticClass()));
	EXPECT_FALSE(Editor->SupportsType(UZizevaTestDerivedTrack::StaticClass()));
	EXPECT_FALSE(Editor->SupportsType(UMovieSceneSubTrack::StaticClass()));
	EXPECT_FALSE(Editor->SupportsType(nullptr));
	EXPECT_TRUE(Editor->SupportsSequence(Sequence));
	EXPECT_FALSE(Editor->SupportsSequence(nullptr));
	EXPECT_FALSE(Editor->SupportsSequence(NewObject<UZizevaTestSequence>()));
	EXPECT_NE(Editor->GetIconBrush(), nullptr);
}

TEST_F(FTrackEditorTest, TheAddTrackEntryNeverMakesASecondTrack)
{
	const TSharedRef<ISequencer> Sequencer = Open();
	const FStandInMenuEntry Entry = FStandInMenus::FindEntry(FStandInSequencer::BuildAddTrackMenu(Sequencer), TEXT("Zizeva markers"));
	EXPECT_EQ(Str(Entry.ToolTip), "Add the Zizeva marker track to this sequence.");
	EXPECT_EQ(Entry.Icon.GetStyleSetName(), FName(TEXT("ZizevaStyle")));
	EXPECT_EQ(Entry.Icon.GetStyleName(), FName(TEXT("Zizeva.Icon.Track")));
	// The fixture's sequence already has its marker track. The entry still runs, but the count
	// stays at 1 and the track found is the original object.
	EXPECT_TRUE(FStandInMenus::RunEntry(FStandInSequencer::BuildAddTrackMenu(Sequencer), TEXT("Zizeva markers")));
	int32 Tracks = 0;
	for (UMovieSceneTrack* Each : MovieScene->GetTracks())
	{
		Tracks += ZizevaTrackEditor::IsZizevaTrack(Each) ? 1 : 0;
	}
	EXPECT_EQ(Tracks, 1);
	EXPECT_EQ(ZizevaTrackEditor::FindZizevaTrack(MovieScene), Track);

	// On a sequence without one it adds the track in one undo step.
	ASSERT_TRUE(MovieScene->RemoveTrack(*Track));
	// The history and the recorded data changes are emptied after the track is removed, so that
	// the checks below see only what the menu entry does.
	GEditor->ResetTransaction(FText::GetEmpty());
	FStandInSequencer::ClearDataChanges(Sequencer);
	EXPECT_TRUE(FStandInMenus::RunEntry(FStandInSequencer::BuildAddTrackMenu(Sequencer), TEXT("Zizeva markers")));
	UMovieSceneZizevaTrack* Added = ZizevaTrackEditor::FindZizevaTrack(MovieScene);
	ASSERT_NE(Added, nullptr);
	// A new track gets its sequence guid on creation. The link record stores that guid for the
	// sequence.
	EXPECT_TRUE(Added->GetSequenceGuid().IsValid());
	EXPECT_TRUE(FStandInSequencer::GetDataChanges(Sequencer).Contains(EMovieSceneDataChangeType::MovieSceneStructureItemAdded));
	EXPECT_EQ(GEditor->Trans->GetUndoContext().Title.ToString(), TEXT("Add Zizeva Track"));
	// One undo removes the track again, so nothing the entry did lies in a second step.
	ASSERT_TRUE(FStandInSequencer::Undo());
	EXPECT_EQ(ZizevaTrackEditor::FindZizevaTrack(MovieScene), nullptr);
}

TEST_F(FTrackEditorTest, TheOutlinerButtonOpensTheMarkersMenu)
{
	const TSharedRef<ISequencer> Sequencer = Open();
	const TSharedPtr<SWidget> Button = FStandInSequencer::BuildOutlinerEditWidget(Sequencer, Track);
	ASSERT_TRUE(Button.IsValid());
	EXPECT_EQ(Str(FStandInSlate::GetToolTipText(Button.ToSharedRef())), "Add a marker or a key, or run a tool over every marker on this track.");
	// The search starts at the button and returns the button itself, so the tag sits on the
	// outermost widget.
	EXPECT_EQ(FStandInSlate::FindWidgetByTag(Button.ToSharedRef(), FName(TEXT("ZizevaTrackAdd")), false), Button);
}

TEST_F(FTrackEditorTest, AFocusedTrackOfAnotherProjectReplacesTheLinkRecord)
{
	// The track's link is written before Sequencer opens, because opening is what adopts it.
	Track->SetLink(TEXT("proj_track"), EZizevaSyncTarget::Scenes);
	Track->SetStoryboardDocumentId(TEXT("doc_7"));
	// The record holds the same sequence path but another project and guid, so a matching path
	// alone must not keep it.
	Services->Link->SetLink(TEXT("proj_other"), Sequence->GetPathName(), TEXT("0000"), EZizevaSyncTarget::Scenes);
	int32 Changes = 0;
	Services->OnChanged.AddLambda([&Changes]() { ++Changes; });
	Open();
	EXPECT_EQ(Services->Link->GetProjectId(), TEXT("proj_track"));
	EXPECT_EQ(Services->Link->GetSequenceGuid(), Track->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens));
	EXPECT_EQ(Services->Link->GetSequencePath(), Sequence->GetPathName());
	EXPECT_EQ(Services->Link->GetStoryboardDocumentId(), TEXT("doc_7"));
	// At least two broadcasts are expected from opening, since the counter was added after the
	// record was set up.
	EXPECT_GE(Changes, 2);

	// The same link again changes nothing.
	const FString Guid = Services->Link->GetSequenceGuid();
	// The result of Open was not kept, so the Sequencer is looked up by its sequence. Adopting a
	// second time must leave the guid as it is.
	EditorOf(FStandInSequencer::FindOpenSequencer(Sequence).ToSharedRef())->AdoptTrackLink();
	EXPECT_EQ(Services->Link->GetSequenceGuid(), Guid);
}

TEST_F(FTrackEditorTest, ASubSequenceKeepsTheLinkAndAnUnrelatedSequenceForgetsIt)
{
	ULevelSequence* Root = Sequence;
	// Track belongs to the root sequence only until the next MakeSequence, so the link has to be
	// set here. The child and the unrelated sequence stay without one.
	Track->SetLink(TEXT("proj_root"), EZizevaSyncTarget::Scenes);
	MakeSequence(FFrameRate(24000, 1), FFrameRate(24, 1));
	ULevelSequence* Child = Sequence;
	UMovieSceneSubTrack* SubTrack = Root->GetMovieScene()->AddTrack<UMovieSceneSubTrack>();
	// The sub-section starts at 0 and lasts 240000 ticks, which is 10 s.
	UMovieSceneSubSection* SubSection = SubTrack->AddSequence(Child, FFrameNumber(0), 240000);
	MakeSequence(FFrameRate(24000, 1), FFrameRate(24, 1));
	ULevelSequence* Unrelated = Sequence;

	const TSharedRef<ISequencer> Sequencer = Open(Root);
	ASSERT_EQ(Services->Link->GetProjectId(), TEXT("proj_root"));
	// The name and its project id are filled in by hand, so that the later checks can show them
	// being cleared along with the link.
	Services->ProjectName = TEXT("Root project");
	Services->ProjectNameId = TEXT("proj_root");

	// Showing the unlinked sub-sequence keeps the link; the sync pauses instead.
	Sequencer->FocusSequenceInstance(*SubSection);
	EXPECT_EQ(Services->Link->GetProjectId(), TEXT("proj_root"));
	EXPECT_FALSE(Services->Sync->GetPausedReason().IsEmpty());

	// Making the editor active again shows the root sequence.
	EditorOf(Sequencer)->MakeActive();
	// Focus was on the sub-sequence, so equal template ids show that MakeActive went back up to
	// the root.
	EXPECT_EQ(Sequencer->GetFocusedTemplateID(), Sequencer->GetRootTemplateID());
	EXPECT_EQ(Services->Link->GetProjectId(), TEXT("proj_root"));

	// Another sequence in the same Sequencer forgets it.
	Sequencer->ResetToNewRootSequence(*Unrelated);
	// Unlike the child, this sequence is not reached through the linked root, so the link goes.
	// The project name and its id go too, as they would otherwise describe a project that is no
	// longer linked.
	EXPECT_FALSE(Services->Link->IsLinked());
	EXPECT_TRUE(Services->ProjectName.IsEmpty());
	EXPECT_TRUE(Services->ProjectNameId.IsEmpty());

	// A sequence whose marker track names a project brings its own link.
	MakeSequence(FFrameRate(24000, 1), FFrameRate(24, 1));
	// The link has to be on the track before the switch, because the switch reads it. The record
	// is empty by now, so proj_own can only come from the track.
	Track->SetLink(TEXT("proj_own"), EZizevaSyncTarget::Scenes);
	Sequencer->ResetToNewRootSequence(*Sequence);
	EXPECT_EQ(Services->Link->GetProjectId(), TEXT("proj_own"));
	EXPECT_EQ(Services->Link->GetSequencePath(), Sequence->GetPathName());
}

TEST_F(FTrackEditorTest, TheModuleRegistersTheEditorWithSequencerUntilShutDown)
{
	EXPECT_TRUE(EditorOf(Open()).IsValid());
	// Windows are closed and the test's own reference to the services is dropped before the
	// unload, the same order TearDown follows. TearDown checks both the services and the module
	// first, so it copes with their being gone already.
	FStandInSequencer::CloseAll();
	Services->OnChanged.Clear();
	Services.Reset();
	FModuleManager::Get().UnloadModule(FName(TEXT("ZizevaEditor")));
	const TSharedRef<ISequencer> Sequencer = Open();
	EXPECT_FALSE(EditorOf(Sequencer).IsValid());
	// Finding no editor could also mean that the lookup had lost track of it, so the editors this
	// Sequencer did make are asked as well, and none may take the marker track.
	for (const TSharedRef<ISequencerTrackEditor>& Each : FStandInSequencer::GetTrackEditors(Sequencer))
	{
		EXPECT_FALSE(Each->SupportsType(UMovieSceneZizevaTrack::StaticClass()));
	}
}
