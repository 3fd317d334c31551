// FSequencer: the Sequencer model behind ISequencer. It keeps the focus stack, the playhead, the
// selection, the command lists, the track editors it made and a section interface per section of the
// focused movie scene (rebuilt on the tick after a structural data change).
#pragma once

#include "Containers/Ticker.h"
#include "CoreMinimal.h"
#include "EditorUndoClient.h"
#include "ISequencer.h"
#include "ISequencerModule.h"

class ISequencerSection;
class ISequencerTrackEditor;
class SSequencer;
class SWidget;
class UMovieScene;

class FSequencer final : public ISequencer, public FEditorUndoClient
{
public:
	FSequencer();
	virtual ~FSequencer() override;

	/** Makes the track editors that support the root sequence, binds their commands, initialises them and
	 *  builds the section interfaces. */
	void InitSequencer(const FSequencerInitParams& InitParams, const TArray<FOnCreateTrackEditor>& TrackEditorMakers);

	// ISequencer
	virtual void Close() override;
	virtual FOnCloseEvent& OnCloseEvent() override { return CloseEvent; }
	virtual UMovieSceneSequence* GetRootMovieSceneSequence() const override;
	virtual UMovieSceneSequence* GetFocusedMovieSceneSequence() const override;
	virtual FMovieSceneSequenceTransform GetFocusedMovieSceneSequenceTransform() const override;
	virtual FMovieSceneSequenceIDRef GetRootTemplateID() const override { return MovieSceneSequenceID::Root; }
	virtual FMovieSceneSequenceIDRef GetFocusedTemplateID() const override { return ActiveTemplateIDs.Last(); }
	virtual const TArray<FMovieSceneSequenceID>& GetSubSequenceHierarchy() const override { return ActiveTemplateIDs; }
	virtual UMovieSceneSubSection* FindSubSection(FMovieSceneSequenceID SequenceID) const override;
	virtual void ResetToNewRootSequence(UMovieSceneSequence& NewSequence) override;
	virtual void FocusSequenceInstance(UMovieSceneSubSection& Section) override;
	virtual void PopToSequenceInstance(FMovieSceneSequenceIDRef SequenceID) override;
	virtual FQualifiedFrameTime GetLocalTime() const override;
	virtual FQualifiedFrameTime GetGlobalTime() const override;
	virtual void SetLocalTime(FFrameTime Time, ESnapTimeMode SnapTimeMode = ESnapTimeMode::STM_None, bool bEvaluate = true) override;
	virtual void SetLocalTimeDirectly(FFrameTime NewTime, bool bEvaluate = true) override;
	virtual void SetGlobalTime(FFrameTime Time, bool bEvaluate = true) override;
	virtual void RequestEvaluate() override { Evaluate(); }
	virtual void ForceEvaluate() override { Evaluate(); }
	virtual TRange<FFrameNumber> GetPlaybackRange() const override;
	virtual void UpdatePlaybackRange() override {}
	virtual TRange<double> GetViewRange() const override;
	virtual FReply OnPlay(bool bTogglePlay = true) override;
	virtual void Pause() override;
	virtual void OnBeginScrubbing() override;
	virtual void OnEndScrubbing() override;
	virtual void NotifyMovieSceneDataChanged(EMovieSceneDataChangeType DataChangeType) override;
	virtual void RefreshTree() override;
	virtual bool IsReadOnly() const override;
	virtual void GetSelectedSections(TArray<UMovieSceneSection*>& OutSelectedSections) override;
	virtual void GetSelectedTracks(TArray<UMovieSceneTrack*>& OutSelectedTracks) override;
	virtual void GetSelectedObjects(TArray<FGuid>& OutSelectedObjects) override { OutSelectedObjects = SelectedObjects; }
	virtual void SelectSection(UMovieSceneSection* Section) override;
	virtual void SelectTrack(UMovieSceneTrack* Track) override;
	virtual void SelectObject(FGuid ObjectBinding) override;
	virtual void EmptySelection() override;
	virtual TSharedPtr<FUICommandList> GetCommandBindings(ESequencerCommandBindings Type = ESequencerCommandBindings::Sequencer) const override;
	virtual TSharedRef<SWidget> GetSequencerWidget() const override;
	virtual FOnGlobalTimeChanged& OnGlobalTimeChanged() override { return GlobalTimeChangedEvent; }
	virtual FOnPlayEvent& OnPlayEvent() override { return PlayEvent; }
	virtual FOnStopEvent& OnStopEvent() override { return StopEvent; }
	virtual FOnBeginScrubbingEvent& OnBeginScrubbingEvent() override { return BeginScrubbingEvent; }
	virtual FOnEndScrubbingEvent& OnEndScrubbingEvent() override { return EndScrubbingEvent; }
	virtual FOnMovieSceneDataChanged& OnMovieSceneDataChanged() override { return MovieSceneDataChangedEvent; }
	virtual FOnActivateSequence& OnActivateSequence() override { return ActivateSequenceEvent; }
	virtual FOnSelectionChangedSections& GetSelectionChangedSections() override { return SelectionChangedSectionsEvent; }
	virtual FOnSelectionChangedTracks& GetSelectionChangedTracks() override { return SelectionChangedTracksEvent; }
	virtual FOnSelectionChangedObjectGuids& GetSelectionChangedObjectGuids() override { return SelectionChangedObjectsEvent; }

	// IMovieScenePlayer
	virtual TArrayView<TWeakObjectPtr<>> FindBoundObjects(const FGuid& ObjectBindingID, FMovieSceneSequenceIDRef SequenceID) override;
	virtual UObject* GetPlaybackContext() const override { return PlaybackContext.Get(nullptr); }
	virtual EMovieScenePlayerStatus::Type GetPlaybackStatus() const override { return PlaybackStatus; }
	virtual void SetPlaybackStatus(EMovieScenePlayerStatus::Type InPlaybackStatus) override { PlaybackStatus = InPlaybackStatus; }

	// FEditorUndoClient
	virtual void PostUndo(bool bSuccess) override;
	virtual void PostRedo(bool bSuccess) override;

	// For the test controls

	/** The section interface of a section of the focused movie scene (the tree is refreshed first when it
	 *  needs to be), or null. */
	TSharedPtr<ISequencerSection> FindSectionInterface(UMovieSceneSection* Section);
	/** The widget the section interface made for the section's view (made once). */
	TSharedRef<SWidget> GetSectionWidget(UMovieSceneSection* Section);
	/** The track editor that handles the track (the first that supports its class), or null. */
	TSharedPtr<ISequencerTrackEditor> FindTrackEditor(UMovieSceneTrack* Track) const;
	/** The object binding a track of the focused movie scene belongs to (zero for a root track). */
	FGuid FindObjectBinding(const UMovieSceneTrack* Track) const;
	/** The tracks of the focused movie scene: root tracks, the camera-cut track, then binding tracks. */
	TArray<UMovieSceneTrack*> GetFocusedTracks() const;
	bool IsClosed() const { return bClosed; }
	void Tick(float DeltaTime);
	void SetSelectedSections(const TArray<UMovieSceneSection*>& Sections);

	TArray<TSharedPtr<ISequencerTrackEditor>> TrackEditors;
	TArray<EMovieSceneDataChangeType> DataChanges;
	int32 EvaluationCount = 0;
	TOptional<TRange<double>> ViewRangeOverride;
	/** Sequencer's "force whole frames": drags land on frames of the focused display rate. */
	bool bForceWholeFrames = true;

private:
	struct FSectionView
	{
		TWeakObjectPtr<UMovieSceneSection> Section;
		TSharedPtr<ISequencerSection> Interface;
		TSharedPtr<SWidget> Widget;
	};

	UMovieScene* GetFocusedMovieScene() const;
	/** Counts the evaluation and applies the root movie scene's animated tracks at the playhead. */
	void Evaluate();
	FMovieSceneSequenceTransform ComputeRootToLocal() const;
	void BroadcastSectionSelection();
	UMovieSceneSequence* FindSequenceInHierarchy(UMovieSceneSequence* Sequence, FMovieSceneSequenceID ParentID, FMovieSceneSequenceID Wanted, int32 Depth) const;

	TWeakObjectPtr<UMovieSceneSequence> RootSequence;
	TArray<FMovieSceneSequenceID> ActiveTemplateIDs;
	/** The sub-section focused to reach each entry of ActiveTemplateIDs (null for the root). */
	TArray<TWeakObjectPtr<UMovieSceneSubSection>> ActiveSubSections;
	FFrameTime GlobalTime;
	EMovieScenePlayerStatus::Type PlaybackStatus = EMovieScenePlayerStatus::Stopped;
	TAttribute<UObject*> PlaybackContext;
	bool bReadOnly = false;
	bool bNeedTreeRefresh = false;
	bool bClosed = false;

	TArray<TWeakObjectPtr<UMovieSceneSection>> SelectedSections;
	TArray<TWeakObjectPtr<UMovieSceneTrack>> SelectedTracks;
	TArray<FGuid> SelectedObjects;

	TSharedRef<FUICommandList> SequencerCommandBindings;
	TSharedRef<FUICommandList> SequencerSharedBindings;
	TSharedRef<FUICommandList> CurveEditorSharedBindings;

	TArray<FSectionView> SectionViews;
	/** Made on first use; rebuilt with the tree. */
	mutable TSharedPtr<SSequencer> SequencerWidget;
	TArray<TWeakObjectPtr<>> BoundObjectsCache;
	FTSTicker::FDelegateHandle TickerHandle;

	FOnCloseEvent CloseEvent;
	FOnGlobalTimeChanged GlobalTimeChangedEvent;
	FOnPlayEvent PlayEvent;
	FOnStopEvent StopEvent;
	FOnBeginScrubbingEvent BeginScrubbingEvent;
	FOnEndScrubbingEvent EndScrubbingEvent;
	FOnMovieSceneDataChanged MovieSceneDataChangedEvent;
	FOnActivateSequence ActivateSequenceEvent;
	FOnSelectionChangedSections SelectionChangedSectionsEvent;
	FOnSelectionChangedTracks SelectionChangedTracksEvent;
	FOnSelectionChangedObjectGuids SelectionChangedObjectsEvent;
};
