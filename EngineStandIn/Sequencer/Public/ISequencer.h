// ISequencer: one open Sequencer: the sequence it edits (the root) and the one it shows (the focused
// sequence, the root or a sub-sequence), the playhead in both, the selection, the command bindings, and
// the events that say what changed. Plugin code reaches it through track editors and ISequencerModule.
#pragma once

#include "CoreMinimal.h"
#include "Evaluation/MovieSceneSequenceTransform.h"
#include "IMovieScenePlayer.h"
#include "Input/Reply.h"
#include "Math/Range.h"
#include "Misc/FrameRate.h"
#include "Misc/QualifiedFrameTime.h"
#include "MovieSceneSequenceID.h"

class FUICommandList;
class SWidget;
class UMovieSceneSection;
class UMovieSceneSequence;
class UMovieSceneSubSection;
class UMovieSceneTrack;

/** Which command list GetCommandBindings returns. */
enum class ESequencerCommandBindings
{
	/** Bindings used by Sequencer's own widgets. */
	Sequencer,
	/** Bindings shared with widgets outside Sequencer. */
	Shared,
	/** Bindings of the curve editor. */
	CurveEditor
};

/** How setting the time may snap. */
enum ESnapTimeMode
{
	STM_None = 0x00000000,
	/** To the focused display rate's frames. */
	STM_Interval = 0x00000001,
	STM_Keys = 0x00000002,
	STM_All = STM_Interval | STM_Keys
};

/** What changed in the movie scene data, as told to OnMovieSceneDataChanged. */
enum class EMovieSceneDataChangeType
{
	/** Data of a track changed (keys, values). */
	TrackValueChanged,
	TrackValueChangedRefreshImmediately,
	/** Folders, bindings, tracks or sections were added. */
	MovieSceneStructureItemAdded,
	/** Folders, bindings, tracks or sections were removed. */
	MovieSceneStructureItemRemoved,
	/** Folders, bindings, tracks or sections were added and removed. */
	MovieSceneStructureItemsChanged,
	/** Another movie scene is shown. */
	ActiveMovieSceneChanged,
	RefreshAllImmediately,
	/** What changed is not known. */
	Unknown,
	RefreshTree
};

class SEQUENCER_API ISequencer : public IMovieScenePlayer, public TSharedFromThis<ISequencer>
{
public:
	DECLARE_MULTICAST_DELEGATE(FOnGlobalTimeChanged);
	DECLARE_MULTICAST_DELEGATE(FOnPlayEvent);
	DECLARE_MULTICAST_DELEGATE(FOnStopEvent);
	DECLARE_MULTICAST_DELEGATE(FOnBeginScrubbingEvent);
	DECLARE_MULTICAST_DELEGATE(FOnEndScrubbingEvent);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnMovieSceneDataChanged, EMovieSceneDataChangeType);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnSelectionChangedSections, TArray<UMovieSceneSection*> /*Sections*/);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnSelectionChangedTracks, TArray<UMovieSceneTrack*> /*Tracks*/);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnSelectionChangedObjectGuids, TArray<FGuid> /*Objects*/);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnCloseEvent, TSharedRef<ISequencer>);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnActivateSequence, FMovieSceneSequenceIDRef);

	virtual ~ISequencer() = default;

	/** Closes Sequencer: track editors are released, then OnCloseEvent is broadcast. */
	virtual void Close() = 0;
	virtual FOnCloseEvent& OnCloseEvent() = 0;

	// Sequences

	virtual UMovieSceneSequence* GetRootMovieSceneSequence() const = 0;
	/** The sequence shown for editing: the root, or the sub-sequence focused last. */
	virtual UMovieSceneSequence* GetFocusedMovieSceneSequence() const = 0;
	/** Maps root time to the focused sequence's time. */
	virtual FMovieSceneSequenceTransform GetFocusedMovieSceneSequenceTransform() const = 0;
	virtual FMovieSceneSequenceIDRef GetRootTemplateID() const = 0;
	virtual FMovieSceneSequenceIDRef GetFocusedTemplateID() const = 0;
	/** The ids from the root to the focused sequence. */
	virtual const TArray<FMovieSceneSequenceID>& GetSubSequenceHierarchy() const = 0;
	/** The sub-section that was focused to reach the sequence with that id, or null. */
	virtual UMovieSceneSubSection* FindSubSection(FMovieSceneSequenceID SequenceID) const = 0;
	/** Shows a new root sequence (the focus goes back to the root). */
	virtual void ResetToNewRootSequence(UMovieSceneSequence& NewSequence) = 0;
	/** Focuses the sub-sequence of a sub-section of the focused sequence; OnActivateSequence follows. */
	virtual void FocusSequenceInstance(UMovieSceneSubSection& Section) = 0;
	/** Pops the focus back to the sequence with that id; OnActivateSequence follows. */
	virtual void PopToSequenceInstance(FMovieSceneSequenceIDRef SequenceID) = 0;

	FFrameRate GetRootTickResolution() const;
	FFrameRate GetRootDisplayRate() const;
	FFrameRate GetFocusedTickResolution() const;
	FFrameRate GetFocusedDisplayRate() const;

	// Time

	/** The playhead in the focused sequence's ticks. */
	virtual FQualifiedFrameTime GetLocalTime() const = 0;
	/** The playhead in the root sequence's ticks. */
	virtual FQualifiedFrameTime GetGlobalTime() const = 0;
	/** Moves the playhead to a time of the focused sequence, snapped as asked. */
	virtual void SetLocalTime(FFrameTime Time, ESnapTimeMode SnapTimeMode = ESnapTimeMode::STM_None, bool bEvaluate = true) = 0;
	virtual void SetLocalTimeDirectly(FFrameTime NewTime, bool bEvaluate = true) = 0;
	/** Moves the playhead to a root time, with no snapping. */
	virtual void SetGlobalTime(FFrameTime Time, bool bEvaluate = true) = 0;
	virtual void RequestEvaluate() = 0;
	virtual void ForceEvaluate() = 0;
	/** The focused sequence's playback range. */
	virtual TRange<FFrameNumber> GetPlaybackRange() const = 0;
	virtual void UpdatePlaybackRange() = 0;
	/** The visible range of the timeline in seconds of the focused sequence. */
	virtual TRange<double> GetViewRange() const = 0;

	// Playback

	/** Starts (or, with bTogglePlay, stops) playing. */
	virtual FReply OnPlay(bool bTogglePlay = true) = 0;
	virtual void Pause() = 0;
	virtual void OnBeginScrubbing() = 0;
	virtual void OnEndScrubbing() = 0;

	// Data

	/** Tells Sequencer the movie scene changed: OnMovieSceneDataChanged is broadcast with the kind, and a
	 *  structural change rebuilds the section interfaces on the next tick. */
	virtual void NotifyMovieSceneDataChanged(EMovieSceneDataChangeType DataChangeType) = 0;
	/** Rebuilds the section interfaces now. */
	virtual void RefreshTree() = 0;
	/** Read-only view, or a read-only focused movie scene. */
	virtual bool IsReadOnly() const = 0;

	// Selection

	virtual void GetSelectedSections(TArray<UMovieSceneSection*>& OutSelectedSections) = 0;
	virtual void GetSelectedTracks(TArray<UMovieSceneTrack*>& OutSelectedTracks) = 0;
	virtual void GetSelectedObjects(TArray<FGuid>& OutSelectedObjects) = 0;
	virtual void SelectSection(UMovieSceneSection* Section) = 0;
	virtual void SelectTrack(UMovieSceneTrack* Track) = 0;
	virtual void SelectObject(FGuid ObjectBinding) = 0;
	virtual void EmptySelection() = 0;

	// Commands

	virtual TSharedPtr<FUICommandList> GetCommandBindings(ESequencerCommandBindings Type = ESequencerCommandBindings::Sequencer) const = 0;

	// Widgets

	/** Sequencer's whole widget (toolbar, outliner and track area), as its editor tab shows it. */
	virtual TSharedRef<SWidget> GetSequencerWidget() const = 0;

	// Events

	virtual FOnGlobalTimeChanged& OnGlobalTimeChanged() = 0;
	virtual FOnPlayEvent& OnPlayEvent() = 0;
	virtual FOnStopEvent& OnStopEvent() = 0;
	virtual FOnBeginScrubbingEvent& OnBeginScrubbingEvent() = 0;
	virtual FOnEndScrubbingEvent& OnEndScrubbingEvent() = 0;
	virtual FOnMovieSceneDataChanged& OnMovieSceneDataChanged() = 0;
	virtual FOnActivateSequence& OnActivateSequence() = 0;
	virtual FOnSelectionChangedSections& GetSelectionChangedSections() = 0;
	virtual FOnSelectionChangedTracks& GetSelectionChangedTracks() = 0;
	virtual FOnSelectionChangedObjectGuids& GetSelectionChangedObjectGuids() = 0;

	/** The objects of a binding of the focused sequence. */
	TArrayView<TWeakObjectPtr<>> FindObjectsInCurrentSequence(const FGuid& InObjectBinding)
	{
		return FindBoundObjects(InObjectBinding, GetFocusedTemplateID());
	}
};
