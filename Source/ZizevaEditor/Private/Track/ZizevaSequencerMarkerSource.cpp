#include "ZizevaSequencerMarkerSource.h"

#include "ISequencer.h"
#include "MovieScene.h"
#include "MovieSceneSequence.h"
#include "MovieSceneZizevaTrack.h"
#include "Send/ZizevaSend.h"
#include "ZizevaTrackEditor.h"
#include "Track/ZizevaTrackTime.h"

#define LOCTEXT_NAMESPACE "ZizevaTrackEditor"

FZizevaSequencerMarkerSource::FZizevaSequencerMarkerSource(TWeakPtr<ISequencer> InSequencer)
	: WeakSequencer(MoveTemp(InSequencer))
{
}

FZizevaSequencerMarkerSource::~FZizevaSequencerMarkerSource() = default;

UMovieScene* FZizevaSequencerMarkerSource::GetFocusedMovieScene() const
{
	const TSharedPtr<ISequencer> Sequencer = WeakSequencer.Pin();
	const UMovieSceneSequence* Focused = Sequencer.IsValid() ? Sequencer->GetFocusedMovieSceneSequence() : nullptr;
	return Focused ? Focused->GetMovieScene() : nullptr;
}

bool FZizevaSequencerMarkerSource::GetMarkers(TArray<FZizevaMarker>& OutMarkers)
{
	FZizevaMarkerSnapshot Snapshot;
	if (!ZizevaTrackEditor::SnapshotMarkers(GetFocusedMovieScene(), Snapshot))
	{
		return false;
	}
	OutMarkers = MoveTemp(Snapshot.Markers);
	return true;
}

int64 FZizevaSequencerMarkerSource::GetEndFrame()
{
	FZizevaMarkerSnapshot Snapshot;
	return ZizevaTrackEditor::SnapshotMarkers(GetFocusedMovieScene(), Snapshot) ? Snapshot.EndFrame : 0;
}

ZizevaSpanMath::FZizevaRational FZizevaSequencerMarkerSource::GetTickResolution()
{
	const UMovieScene* MovieScene = GetFocusedMovieScene();
	return MovieScene ? ZizevaTrack::ToRational(MovieScene->GetTickResolution()) : ZizevaSpanMath::FZizevaRational();
}

ZizevaSpanMath::FZizevaRational FZizevaSequencerMarkerSource::GetDisplayRate()
{
	const UMovieScene* MovieScene = GetFocusedMovieScene();
	return MovieScene ? ZizevaTrack::ToRational(MovieScene->GetDisplayRate()) : ZizevaSpanMath::FZizevaRational();
}

FString FZizevaSequencerMarkerSource::GetSequencePath()
{
	const TSharedPtr<ISequencer> Sequencer = WeakSequencer.Pin();
	const UMovieSceneSequence* Focused = Sequencer.IsValid() ? Sequencer->GetFocusedMovieSceneSequence() : nullptr;
	return Focused ? Focused->GetPathName() : FString();
}

FString FZizevaSequencerMarkerSource::GetSequenceGuid()
{
	UMovieSceneZizevaTrack* Track = ZizevaTrackEditor::FindZizevaTrack(GetFocusedMovieScene());
	return Track ? Track->EnsureSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens) : FString();
}

FString FZizevaSequencerMarkerSource::GetLevel() const
{
	return ZizevaSend::GetLevelName();
}

FString FZizevaSequencerMarkerSource::GetUnavailableReason() const
{
	const TSharedPtr<ISequencer> Sequencer = WeakSequencer.Pin();
	if (!Sequencer.IsValid() || Sequencer->GetFocusedTemplateID() == Sequencer->GetRootTemplateID())
	{
		return FString();
	}
	// A sub-sequence is shown: it syncs on its own when it is itself linked.
	const UMovieSceneZizevaTrack* FocusedTrack = ZizevaTrackEditor::FindZizevaTrack(GetFocusedMovieScene());
	if (FocusedTrack && FocusedTrack->IsLinked())
	{
		return FString();
	}
	const UMovieSceneSequence* Root = Sequencer->GetRootMovieSceneSequence();
	const UMovieSceneZizevaTrack* RootTrack = ZizevaTrackEditor::FindZizevaTrack(Root ? Root->GetMovieScene() : nullptr);
	if (!RootTrack || !RootTrack->IsLinked())
	{
		return FString();
	}
	return FText::Format(LOCTEXT("ReturnToRoot", "Return to {0} to sync."), Root->GetDisplayName()).ToString();
}

#undef LOCTEXT_NAMESPACE
