// Edit detection of the marker track editor: after Sequencer's edits, undo and engine transactions it compares
// every marker's span with the spans of the last check, marks the changed, new, re-identified and key-dropping
// markers dirty and reports dropped keys. The other way round it writes sync results, synced keys and orphan
// flags into the marker sections.
#include "Editor.h"
#include "Editor/Transactor.h"
#include "Misc/ITransaction.h"
#include "MovieScene.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "Templates/UnrealTemplate.h"
#include "Capture/ZizevaCaptureTypes.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLink.h"
#include "ZizevaNotifications.h"
#include "ZizevaSceneMirror.h"
#include "ZizevaSyncService.h"
#include "ZizevaTrackEditor.h"
#include "Track/ZizevaTrackTime.h"

namespace
{
	/** The title of the undo step being recorded, else of the step the next undo would revert. */
	FText CurrentEditName()
	{
		FText Name = GUndo ? GUndo->GetContext().Title : FText::GetEmpty();
		if (Name.IsEmpty() && GEditor && GEditor->Trans)
		{
			Name = GEditor->Trans->GetUndoContext(false).Title;
		}
		return Name;
	}
}

void FZizevaTrackEditor::CheckEditedMarkers()
{
	if (bCheckingEdits)
	{
		return;
	}
	TGuardValue<bool> Guard(bCheckingEdits, true);
	// Edits can give sections other ids without changing how many there are.
	IndexedTrack.Reset();

	UMovieSceneZizevaTrack* Track = FocusedTrack();
	if (!Track)
	{
		SpanBaseline.Empty();
		return;
	}
	if (Track->GetSequenceGuid() != LastSequenceGuid)
	{
		SpanBaseline.Empty();
		SceneIdsByMarker.Empty();
		LastSequenceGuid = Track->GetSequenceGuid();
	}

	for (const UMovieSceneZizevaSection* Renewed : Track->ReidDuplicates())
	{
		PendingMarkers.Add(Renewed->MarkerId);
		MarkDirty(Renewed->MarkerId);
	}

	const TArray<UMovieSceneZizevaSection*> Sections = Track->GetMarkerSections();
	TSet<FGuid> LiveIds;
	for (const UMovieSceneZizevaSection* Section : Sections)
	{
		LiveIds.Add(Section->MarkerId);
	}

	if (bHasBaseline)
	{
		for (const UMovieSceneZizevaSection* Section : Sections)
		{
			const TPair<int64, int64>* Seen = SpanBaseline.Find(Section->MarkerId);
			if (!Seen || Seen->Key != Section->GetMarkerFrame().Value || Seen->Value != Section->GetSpanEnd().Value)
			{
				PendingMarkers.Add(Section->MarkerId);
				MarkDirty(Section->MarkerId);
			}
		}
	}

	for (const UMovieSceneZizevaSection* Section : Sections)
	{
		SpanBaseline.Add(Section->MarkerId, TPair<int64, int64>(Section->GetMarkerFrame().Value, Section->GetSpanEnd().Value));
		if (!Section->SceneId.IsEmpty())
		{
			SceneIdsByMarker.Add(Section->MarkerId, Section->SceneId);
		}
	}
	bHasBaseline = true;

	// After the baseline: a span the normalisation changes counts as changed at the next check.
	Track->NormalizeSpans();

	TArray<FGuid> Deleted;
	for (const TPair<FGuid, TPair<int64, int64>>& Entry : SpanBaseline)
	{
		if (!LiveIds.Contains(Entry.Key))
		{
			Deleted.Add(Entry.Key);
		}
	}
	for (const FGuid& MarkerId : Deleted)
	{
		SpanBaseline.Remove(MarkerId);
		PendingMarkers.Remove(MarkerId);
		const FString SceneId = SceneIdsByMarker.FindRef(MarkerId);
		OnMarkerDeleted(MarkerId, SceneId);
		SceneIdsByMarker.Remove(MarkerId);
	}

	const FText EditName = CurrentEditName();
	const UMovieScene* MovieScene = FocusedMovieScene();
	const FZizevaRational TickResolution = MovieScene ? ZizevaTrack::ToRational(MovieScene->GetTickResolution()) : FZizevaRational();
	for (UMovieSceneZizevaSection* Section : Sections)
	{
		if (Section->DroppedKeys.IsEmpty())
		{
			continue;
		}
		ZizevaNotifications::ShowWarning(ReportDroppedKeys(EditName, Section->Name, Section->DroppedKeys, TickResolution));
		Section->DroppedKeys.Empty();
		PendingMarkers.Add(Section->MarkerId);
		MarkDirty(Section->MarkerId);
	}

	if (Services.IsValid())
	{
		Services->OnChanged.Broadcast();
	}
}

void FZizevaTrackEditor::HandleSectionUndo(UMovieSceneZizevaSection* Section)
{
	if (Section && Services.IsValid() && Services->Sync.IsValid())
	{
		MarkDirty(Section->MarkerId);
	}
	CheckEditedMarkers();
}

void FZizevaTrackEditor::HandleMarkerSynced(const FGuid& MarkerId, const FZizevaMarkerStatus& Status)
{
	PendingMarkers.Remove(MarkerId);
	UMovieSceneZizevaTrack* Track = FocusedTrack();
	if (Track && Services.IsValid() && Services->Link.IsValid() && Services->Link->IsStoryboard())
	{
		Track->SetStoryboardDocumentId(Services->Link->GetStoryboardDocumentId());
	}
	const FMarkerSections Sections = SectionsOfMarker(Track, MarkerId);
	for (UMovieSceneZizevaSection* Section : Sections)
	{
		// Sync results stay outside undo; the asset saves them with its next save.
		Section->SceneId = Status.SceneId;
		Section->SpanStatus = Status.SpanStatus;
		Section->DirtyReasons = Status.DirtyReasons;
		Section->LastSyncedAt = FDateTime::UtcNow();
		Section->bOrphaned = false;
	}
	if (!Sections.IsEmpty())
	{
		SceneIdsByMarker.FindOrAdd(MarkerId) = Status.SceneId;
	}
	if (Services.IsValid())
	{
		Services->OnChanged.Broadcast();
	}
}

void FZizevaTrackEditor::HandleKeySynced(const FZizevaSyncedKey& Synced)
{
	for (UMovieSceneZizevaSection* Section : SectionsOfMarker(FocusedTrack(), Synced.MarkerId))
	{
		for (FZizevaSectionKey& Key : Section->Keys)
		{
			// A key that moved since its capture keeps the synced data it had.
			if (Key.Id == Synced.KeyId && int64(Key.Frame.Value) == Synced.Frame)
			{
				Key.SyncedFrame = ZizevaTrack::ToFrame(Synced.Frame);
				Key.SyncedPasses = Synced.Passes;
				Section->MarkPackageDirty();
			}
		}
	}
}

FZizevaTrackEditor::FMarkerSections FZizevaTrackEditor::SectionsOfMarker(const UMovieSceneZizevaTrack* Track, const FGuid& MarkerId)
{
	FMarkerSections Found;
	if (!Track)
	{
		return Found;
	}
	const TArray<UMovieSceneSection*>& All = Track->GetAllSections();
	const auto LookUp = [this, &MarkerId, &Found]()
	{
		Found.Reset();
		const auto* Indexed = SectionIndex.Find(MarkerId);
		if (!Indexed)
		{
			return false;
		}
		for (const TWeakObjectPtr<UMovieSceneZizevaSection>& Weak : *Indexed)
		{
			UMovieSceneZizevaSection* Section = Weak.Get();
			if (!Section || Section->MarkerId != MarkerId)
			{
				return false;
			}
			Found.Add(Section);
		}
		return true;
	};
	if (IndexedTrack.Get() == Track && IndexedSectionCount == All.Num() && LookUp())
	{
		return Found;
	}

	// In the track's own order, as the sections were before the index.
	SectionIndex.Reset();
	for (UMovieSceneSection* Entry : All)
	{
		if (UMovieSceneZizevaSection* Section = Cast<UMovieSceneZizevaSection>(Entry))
		{
			SectionIndex.FindOrAdd(Section->MarkerId).Add(Section);
		}
	}
	IndexedTrack = Track;
	IndexedSectionCount = All.Num();
	LookUp();
	return Found;
}

int32 FZizevaTrackEditor::GetPendingMarkerCount() const
{
	int32 Count = PendingMarkers.Num();
	for (const UMovieSceneZizevaSection* Section : ZizevaTrackEditor::GetMarkerSections(FocusedTrack()))
	{
		if (!Section->DirtyReasons.IsEmpty() && !PendingMarkers.Contains(Section->MarkerId))
		{
			++Count;
		}
	}
	return Count;
}

void FZizevaTrackEditor::ApplyCameraHint(int64 StillFrame, const FZizevaCaptureCamera& Camera)
{
	for (UMovieSceneZizevaSection* Section : ZizevaTrackEditor::GetMarkerSections(FocusedTrack()))
	{
		if (Section->GetStillFrame().Value != StillFrame)
		{
			continue;
		}
		const bool bSame = Section->bHasCameraHint && Section->CameraLocation == Camera.Location && Section->CameraRotation == Camera.Rotation
			&& Section->CameraFocalLengthMM == Camera.FocalLength && Section->CameraSensorWidthMM == Camera.SensorWidth
			&& Section->bHasCameraEnd == Camera.bHasEndCamera && Section->CameraEndLocation == Camera.EndLocation
			&& Section->CameraEndRotation == Camera.EndRotation;
		if (bSame)
		{
			continue;
		}
		Section->Modify();
		Section->CameraLocation = Camera.Location;
		Section->CameraRotation = Camera.Rotation;
		Section->CameraFocalLengthMM = Camera.FocalLength;
		Section->CameraSensorWidthMM = Camera.SensorWidth;
		Section->bHasCameraHint = true;
		Section->CameraEndLocation = Camera.EndLocation;
		Section->CameraEndRotation = Camera.EndRotation;
		Section->bHasCameraEnd = Camera.bHasEndCamera;
	}
}

void FZizevaTrackEditor::RefreshOrphans(const FString& SceneId)
{
	if (SceneId.IsEmpty() || !Services.IsValid() || !Services->SceneMirror.IsValid())
	{
		return;
	}
	const bool bExists = Services->SceneMirror->FindScene(SceneId) != nullptr;
	for (UMovieSceneZizevaSection* Section : ZizevaTrackEditor::GetMarkerSections(FocusedTrack()))
	{
		FString Bound = Section->SceneId;
		if (Bound.IsEmpty() && Services->Link.IsValid())
		{
			Bound = Services->Link->SceneIdForMarker(Section->MarkerId);
		}
		if (Bound.Equals(SceneId, ESearchCase::IgnoreCase))
		{
			Section->bOrphaned = !bExists;
		}
	}
}
