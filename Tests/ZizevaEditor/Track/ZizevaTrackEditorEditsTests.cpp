// Edit detection and write-back of the marker track editor: Sequencer's own edits (edge drags, trims, pastes,
// deletes, undo) mark exactly the markers they changed; sync results, synced keys and orphan flags are
// written into the marker sections.
#include "Track/ZizevaTrackEditorTestSupport.h"

#include "ScopedTransaction.h"
#include "Capture/ZizevaCaptureTypes.h"
#include "ZizevaLink.h"
#include "ZizevaSceneMirror.h"
#include "zizeva/unreal/v1/ZizevaUnrealV1Sync.h"

using namespace ZizevaMarkerTest;
using namespace ZizevaTrackEditorTest;

namespace
{
	// Gives the edit and sync tests a way to bind markers through the link record and a strict
	// check on sets of marker ids. The tests make a change through Sequencer or broadcast a sync
	// event, then compare the sections, the dirty marks and the editor's pending markers.
	class FTrackEditorEditsTest : public FTrackEditorFixture
	{
	protected:
		/** Opens Sequencer on the fixture's sequence with the editor's first check done and nothing dirty. */
		/** Binds the markers to scenes in the link record as a sync answer does. */
		void BindScenes(const TArray<TPair<const UMovieSceneZizevaSection*, FString>>& Bindings)
		{
			// Lists just the markers given. The scene ids go into the link record, so a test can
			// have a marker that knows its scene through the link without setting the section's
			// own SceneId.
			FZizevaUnrealV1SyncMarkersResponse Response;
			for (const TPair<const UMovieSceneZizevaSection*, FString>& Binding : Bindings)
			{
				FZizevaUnrealV1MarkerResult& Result = Response.Markers.AddDefaulted_GetRef();
				Result.MarkerId = Binding.Key->MarkerId.ToString(EGuidFormats::DigitsWithHyphens);
				Result.SceneId = Binding.Value;
			}
			Services->Link->ApplySyncResponse(Response);
		}

		// Checks the count as well as the id, because Contains alone would still pass if other
		// markers had been marked along with the expected one.
		static bool HoldsOnly(const TSet<FGuid>& Ids, const FGuid& Id)
		{
			return Ids.Num() == 1 && Ids.Contains(Id);
		}

	};
}

TEST_F(FTrackEditorEditsTest, AnEdgeDragMarksExactlyTheDraggedMarker)
{
	UMovieSceneZizevaSection* First = AddMarker(0, 96000, TEXT("First"));
	// Leaves a gap from 96000 to 192000, so First can grow to 120000 without touching Second,
	// which must stay unmarked.
	UMovieSceneZizevaSection* Second = AddMarker(192000, 288000, TEXT("Second"));
	OpenEditor();
	EXPECT_TRUE(Dirty().IsEmpty()) << "the first check records the spans only";
	EXPECT_TRUE(Editor->GetPendingMarkers().IsEmpty());

	// The last argument is a distance, not a position: the end moves from 96000 by 24000 to
	// 120000.
	FStandInSequencer::ResizeSections(Sequencer.ToSharedRef(), {First}, SSRM_TrailingEdge, FFrameNumber(24000));
	EXPECT_EQ(SpanOf(First), TArray<int32>({0, 120000}));
	EXPECT_TRUE(HoldsOnly(Dirty(), First->MarkerId));
	EXPECT_TRUE(HoldsOnly(Editor->GetPendingMarkers(), First->MarkerId));

	// With the marks cleared, a second check must find nothing, because the first one already took
	// the new span as the state to compare with.
	ClearDirty();
	Editor->CheckEditedMarkers();
	EXPECT_TRUE(Dirty().IsEmpty());

	// One undo puts the span back and marks the marker again.
	ASSERT_TRUE(FStandInSequencer::Undo());
	EXPECT_EQ(SpanOf(First), TArray<int32>({0, 96000}));
	EXPECT_TRUE(HoldsOnly(Dirty(), First->MarkerId));
	// The undo also must not draw in the neighbour, whose span did not change.
	EXPECT_FALSE(Editor->GetPendingMarkers().Contains(Second->MarkerId));
}

TEST_F(FTrackEditorEditsTest, APastedCopyGetsANewIdentityAndIsMarked)
{
	UMovieSceneZizevaSection* Original = AddMarker(0, 96000, TEXT("Original"));
	OpenEditor();
	Sequencer->SelectTrack(Track);
	FStandInSequencer::CopySections({Original});
	// The playhead is put past the original's end at 96000, so the copy lands after it and is the
	// second of the marker sections.
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(240000)));
	ASSERT_TRUE(FStandInSequencer::PasteSections(Sequencer.ToSharedRef()));
	const TArray<UMovieSceneZizevaSection*> Sections = Track->GetMarkerSections();
	ASSERT_EQ(Sections.Num(), 2);
	UMovieSceneZizevaSection* Copy = Sections[1];
	// A copy that kept the id would share its sync answers with the original, since an answer
	// reaches each section that holds its id.
	EXPECT_NE(Copy->MarkerId, Original->MarkerId);
	EXPECT_TRUE(HoldsOnly(Dirty(), Copy->MarkerId));
	EXPECT_TRUE(HoldsOnly(Editor->GetPendingMarkers(), Copy->MarkerId));

	// Deleting the copy takes it out of the pending markers.
	FStandInSequencer::DeleteSections(Sequencer.ToSharedRef(), {Copy});
	EXPECT_TRUE(Editor->GetPendingMarkers().IsEmpty());
	EXPECT_EQ(Track->GetMarkerSections().Num(), 1);
}

TEST_F(FTrackEditorEditsTest, DroppedKeysWarnWithTheEditsTitle)
{
	UMovieSceneZizevaSection* Marker = AddMarker(24000, 240000, TEXT("Scene 3"));
	// The marker's own key is Key 1, so this one is Key 2 in the toast.
	AddKey(Marker, 225000);
	OpenEditor();
	Sequencer->SelectSection(Marker);
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(168000)));
	// The trim works on the selected section at the playhead and here removes the part after it.
	// The span ends at 168000, which leaves the key at 225000 outside.
	FStandInSequencer::TrimSections(Sequencer.ToSharedRef(), false);
	EXPECT_EQ(SpanOf(Marker), TArray<int32>({24000, 168000}));
	// The time is counted from the marker's start: 225000 less 24000 is 201000, and at 24000 ticks
	// a second that is 8.375 s, shown as 8.38.
	EXPECT_EQ(ToastTexts(), TArray<FString>({TEXT("Trim Section removed Key 2 (8.38 s) from Scene 3. Undo to restore.")}));
	// The list is empty again once the toast has named the key, so the same loss is not left
	// waiting to be reported.
	EXPECT_TRUE(Marker->DroppedKeys.IsEmpty());
	EXPECT_TRUE(Dirty().Contains(Marker->MarkerId));
	EXPECT_TRUE(Editor->GetPendingMarkers().Contains(Marker->MarkerId));
}

TEST_F(FTrackEditorEditsTest, SyncResultsAreWrittenIntoTheSections)
{
	UMovieSceneZizevaSection* Marker = AddMarker(0, 96000, TEXT("Marker"));
	FGuid KeyId;
	AddKey(Marker, 48000, &KeyId);
	OpenEditor();
	Services->Link->SetLink(TEXT("proj_1"), Sequence->GetPathName(), Track->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens), EZizevaSyncTarget::Storyboard);
	// The document id is set on the link here and is expected on the track once a marker status
	// arrives.
	Services->Link->SetStoryboardDocumentId(TEXT("doc_9"));
	// Makes the marker pending and then orphaned, so the status below has both states to clear.
	// The undo count is taken after this setup.
	Editor->MarkMarkerDirty(Marker, FZizevaRecapture());
	Marker->bOrphaned = true;
	const int32 Steps = UndoSteps();

	FZizevaMarkerStatus Status;
	Status.SceneId = TEXT("scene_1");
	Status.SpanStatus = TEXT("ok");
	Status.DirtyReasons = {TEXT("still_changed")};
	Services->Sync->OnMarkerStatus.Broadcast(Marker->MarkerId, Status);
	// The answer takes the marker off the pending list even though it brings a dirty reason; such
	// reasons are stored on the section instead.
	EXPECT_FALSE(Editor->GetPendingMarkers().Contains(Marker->MarkerId));
	EXPECT_EQ(Marker->SceneId, TEXT("scene_1"));
	EXPECT_EQ(Marker->SpanStatus, TEXT("ok"));
	EXPECT_EQ(Marker->DirtyReasons, TArray<FString>({TEXT("still_changed")}));
	EXPECT_FALSE(Marker->bOrphaned);
	// The time of the sync is not known in advance, so the test just checks that one was written.
	EXPECT_GT(Marker->LastSyncedAt.GetTicks(), 0);
	EXPECT_EQ(Track->GetStoryboardDocumentId(), TEXT("doc_9"));
	EXPECT_EQ(UndoSteps(), Steps) << "sync results stay outside undo";

	// A key capture lands only on a key that still sits on the captured frame.
	FZizevaSyncedKey Synced;
	Synced.MarkerId = Marker->MarkerId;
	Synced.KeyId = KeyId;
	// The key sits on 48000, so a capture of 47000 is one taken before the key moved. Its passes
	// would show the wrong frame, so neither the frame nor the passes are stored.
	Synced.Frame = 47000;
	Synced.Passes.Add(TEXT("beauty"), TEXT("res_1"));
	Services->Sync->OnKeySynced.Broadcast(Synced);
	EXPECT_EQ(Marker->FindKey(KeyId)->SyncedFrame.Value, 0);
	EXPECT_TRUE(Marker->FindKey(KeyId)->SyncedPasses.IsEmpty());
	// The same result with the matching frame is accepted, so the frame alone decided the refusal
	// above.
	Synced.Frame = 48000;
	Services->Sync->OnKeySynced.Broadcast(Synced);
	EXPECT_EQ(Marker->FindKey(KeyId)->SyncedFrame.Value, 48000);
	EXPECT_EQ(Marker->FindKey(KeyId)->SyncedPasses.FindRef(TEXT("beauty")), TEXT("res_1"));
	EXPECT_EQ(UndoSteps(), Steps);
}

TEST_F(FTrackEditorEditsTest, SyncResultsReachTheSectionsThatHoldTheIdWhenTheyArrive)
{
	UMovieSceneZizevaSection* First = AddMarker(0, 96000, TEXT("First"));
	UMovieSceneZizevaSection* Second = AddMarker(192000, 288000, TEXT("Second"));
	OpenEditor();
	// Sends an answer with just a scene id straight to the editor. No edit check runs in between,
	// so the sections must be found by the ids they hold at that moment.
	auto Answer = [this](const FGuid& MarkerId, const TCHAR* SceneId)
	{
		FZizevaMarkerStatus Status;
		Status.SceneId = SceneId;
		Services->Sync->OnMarkerStatus.Broadcast(MarkerId, Status);
	};
	Answer(First->MarkerId, TEXT("scene_a"));
	Answer(Second->MarkerId, TEXT("scene_b"));
	EXPECT_EQ(First->SceneId, TEXT("scene_a"));
	EXPECT_EQ(Second->SceneId, TEXT("scene_b"));

	// Changes made to the track between answers, with no edit check in between.
	// A section added with an id already in use: both sections hear the answer.
	UMovieSceneZizevaSection* Twin = ZizevaCaptureTest::AddMarkerSection(Track, 384000, 480000, TEXT("Twin"));
	// Sets the id directly, without the paste that would have given the section a new one, so
	// First and Twin now share it.
	Twin->MarkerId = First->MarkerId;
	Answer(First->MarkerId, TEXT("scene_a2"));
	EXPECT_EQ(First->SceneId, TEXT("scene_a2"));
	EXPECT_EQ(Twin->SceneId, TEXT("scene_a2"));

	// A section given another id: the answer for its new id reaches it, one for its old id no longer does.
	const FGuid NewId = FGuid::NewGuid();
	// A lookup remembered from the last answer would fail twice here: scene_t would miss Twin, and
	// scene_a3 would overwrite it.
	Twin->MarkerId = NewId;
	Answer(NewId, TEXT("scene_t"));
	Answer(First->MarkerId, TEXT("scene_a3"));
	EXPECT_EQ(Twin->SceneId, TEXT("scene_t"));
	EXPECT_EQ(First->SceneId, TEXT("scene_a3"));

	// A removed section hears nothing; the others still do.
	Track->RemoveSection(*Second);
	Answer(Second->MarkerId, TEXT("scene_gone"));
	Answer(NewId, TEXT("scene_t2"));
	// Second keeps scene_b, the value of the last answer it got while it was on the track.
	EXPECT_EQ(Second->SceneId, TEXT("scene_b"));
	EXPECT_EQ(Twin->SceneId, TEXT("scene_t2"));

	// An id no section holds changes nothing.
	Answer(FGuid::NewGuid(), TEXT("scene_none"));
	EXPECT_EQ(First->SceneId, TEXT("scene_a3"));
	EXPECT_EQ(Twin->SceneId, TEXT("scene_t2"));
}

TEST_F(FTrackEditorEditsTest, PendingCountAddsMarkersTheServiceCallsOutOfDate)
{
	UMovieSceneZizevaSection* A = AddMarker(0, 96000, TEXT("A"));
	UMovieSceneZizevaSection* B = AddMarker(96000, 192000, TEXT("B"));
	UMovieSceneZizevaSection* C = AddMarker(192000, 288000, TEXT("C"));
	OpenEditor();
	Editor->MarkMarkerDirty(A, FZizevaRecapture());
	Editor->MarkMarkerDirty(B, FZizevaRecapture());
	// C was not edited and has just a reason from the service, while A and B are pending from
	// edits. The count joins both groups: A and B, plus C, make 3.
	C->DirtyReasons = {TEXT("content_changed")};
	EXPECT_EQ(Editor->GetPendingMarkerCount(), 3);
	// The services reach the count through a function object, which has to be set before it can be
	// called.
	ASSERT_TRUE(Services->PendingMarkerCount);
	EXPECT_EQ(Services->PendingMarkerCount(), 3);
	// B is now in both groups. Adding the two group sizes would give 4, so the count has to go by
	// marker.
	B->DirtyReasons = {TEXT("still_changed")};
	EXPECT_EQ(Editor->GetPendingMarkerCount(), 3) << "a pending marker with reasons counts once";
}

TEST_F(FTrackEditorEditsTest, OrphanFlagsFollowTheMirror)
{
	UMovieSceneZizevaSection* Own = AddMarker(0, 96000, TEXT("Own scene id"));
	UMovieSceneZizevaSection* Linked = AddMarker(96000, 192000, TEXT("Through the link"));
	UMovieSceneZizevaSection* Other = AddMarker(192000, 288000, TEXT("Other scene"));
	OpenEditor();
	// Differs from scene_1 in case alone, so the match must ignore case. Linked gets its scene id
	// through the link record instead.
	Own->SceneId = TEXT("SCENE_1");
	Other->SceneId = TEXT("scene_2");
	BindScenes({{Linked, TEXT("scene_1")}});

	// The mirror does not hold scene_1 yet, so the scene counts as gone. Other is left alone
	// because the refresh was asked for scene_1 and not for scene_2.
	Services->RefreshOrphans(TEXT("scene_1"));
	EXPECT_TRUE(Own->bOrphaned);
	EXPECT_TRUE(Linked->bOrphaned);
	EXPECT_FALSE(Other->bOrphaned);

	FZizevaProjectsV1Scene Scene;
	Scene.Id = TEXT("scene_1");
	Services->SceneMirror->ApplyScene(Scene);
	// The refresh also works the other way: once the mirror holds the scene, both flags are
	// cleared.
	Services->RefreshOrphans(TEXT("scene_1"));
	EXPECT_FALSE(Own->bOrphaned);
	EXPECT_FALSE(Linked->bOrphaned);
}

TEST_F(FTrackEditorEditsTest, ACameraHintLandsInTheMarkersOfItsStillOnlyWhenItDiffers)
{
	UMovieSceneZizevaSection* Marker = AddMarker(0, 96000, TEXT("Marker"));
	UMovieSceneZizevaSection* Other = AddMarker(96000, 192000, TEXT("Other"));
	OpenEditor();
	FZizevaCaptureCamera Camera;
	Camera.Location = FVector(100.0, 200.0, 300.0);
	Camera.Rotation = FRotator(0.0, 90.0, 0.0);
	Camera.FocalLength = 35.0f;
	Camera.SensorWidth = 36.0f;
	Camera.bHasEndCamera = true;
	Camera.EndLocation = FVector(150.0, 200.0, 300.0);
	Camera.EndRotation = FRotator(0.0, 80.0, 0.0);
	ASSERT_TRUE(Services->ApplyCameraHint);
	// The first argument is the frame of the still. Marker has its still at 0 and Other at 96000,
	// so just Marker takes the camera.
	Services->ApplyCameraHint(0, Camera);
	EXPECT_TRUE(Marker->bHasCameraHint);
	EXPECT_EQ(Marker->CameraLocation, Camera.Location);
	EXPECT_EQ(Marker->CameraRotation, Camera.Rotation);
	EXPECT_EQ(Marker->CameraFocalLengthMM, 35.0f);
	EXPECT_EQ(Marker->CameraSensorWidthMM, 36.0f);
	EXPECT_TRUE(Marker->bHasCameraEnd);
	EXPECT_EQ(Marker->CameraEndLocation, Camera.EndLocation);
	EXPECT_EQ(Marker->CameraEndRotation, Camera.EndRotation);
	EXPECT_FALSE(Other->bHasCameraHint);

	// The camera it already holds changes nothing, so a surrounding undo step stays empty.
	const int32 Steps = UndoSteps();
	{
		// The transaction closes at the end of the block and is dropped if no object was recorded
		// in it. The camera must therefore be compared before the section is marked as modified.
		const FScopedTransaction Transaction(FText::FromString(TEXT("Capture")));
		Services->ApplyCameraHint(0, Camera);
	}
	EXPECT_EQ(UndoSteps(), Steps);
	// One changed value, the end camera's X from 150 to 160, is enough to make the hint differ, so
	// the comparison has to include the end camera.
	Camera.EndLocation = FVector(160.0, 200.0, 300.0);
	{
		const FScopedTransaction Transaction(FText::FromString(TEXT("Capture")));
		Services->ApplyCameraHint(0, Camera);
	}
	EXPECT_EQ(UndoSteps(), Steps + 1);
	EXPECT_EQ(Marker->CameraEndLocation, Camera.EndLocation);
}
