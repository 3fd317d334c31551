// The marker track as the rest of the editor reads and edits it: the lookups of the marker track in a movie
// scene and the marker snapshot (the plain FZizevaMarker values that the sync service sends), and the
// Sequencer track editor FZizevaTrackEditor with its key operations, marker tools, menus and commands, the
// detection of marker edits and the write-back of sync results.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneTrackEditor.h"
#include "MovieSceneZizevaSection.h"
#include "ZizevaLayoutMath.h"
#include "ZizevaSpanMath.h"
#include "ZizevaSyncTypes.h"

class FMenuBuilder;
class FZizevaTrackEditor;
class FZizevaSequencerMarkerSource;
class ISequencer;
class SNotificationItem;
class UMovieScene;
class UMovieSceneSection;
class UMovieSceneSequence;
class UMovieSceneTrack;
class UMovieSceneZizevaTrack;
class ZizevaLayoutSampler;
class FTransactionObjectEvent;
struct FZizevaCaptureCamera;
struct FZizevaEditorServices;
struct FZizevaSendTarget;
struct FZizevaSendTargets;

/** The markers of a movie scene's marker track and its time base. */
struct ZIZEVAEDITOR_API FZizevaMarkerSnapshot
{
	/** One per marker section (legacy end sections left out), in marker-frame order. */
	TArray<FZizevaMarker> Markers;
	/** The largest exclusive span end of all the track's sections, in ticks; 0 when there are none. */
	int64 EndFrame = 0;
	ZizevaSpanMath::FZizevaRational TickResolution;
	ZizevaSpanMath::FZizevaRational DisplayRate;
};

namespace ZizevaTrackEditor
{
	/** Appends the markers of the movie scene's marker track to the snapshot and sets its end and rates;
	 *  false (snapshot untouched) for a null movie scene or one without a marker track. */
	ZIZEVAEDITOR_API bool SnapshotMarkers(const UMovieScene* MovieScene, FZizevaMarkerSnapshot& OutSnapshot);

	/** The first root track of the movie scene that is a marker track; null when none is. */
	ZIZEVAEDITOR_API UMovieSceneZizevaTrack* FindZizevaTrack(const UMovieScene* MovieScene);

	/** The marker track, added (with its sequence GUID) when missing; null for a null movie scene or when
	 *  the movie scene refuses the track. Opens no transaction. */
	ZIZEVAEDITOR_API UMovieSceneZizevaTrack* FindOrAddZizevaTrack(UMovieScene* MovieScene);

	/** The track is a marker track (of that class or derived from it). */
	ZIZEVAEDITOR_API bool IsZizevaTrack(const UMovieSceneTrack* Track);

	/** The track's marker sections by marker frame; empty for a null track. */
	ZIZEVAEDITOR_API TArray<UMovieSceneZizevaSection*> GetMarkerSections(const UMovieSceneZizevaTrack* Track);

	/** The largest exclusive span end of the track's marker sections, from 0. */
	ZIZEVAEDITOR_API int64 GetTrackEndFrame(const UMovieSceneZizevaTrack* Track);
}

namespace ZizevaTrackEditor
{
	/** Seconds with at most two fractional digits and no digit grouping. */
	ZIZEVAEDITOR_API FText SecondsNumber(double Seconds);
	/** "{0} s" with SecondsNumber. */
	ZIZEVAEDITOR_API FText SecondsText(double Seconds);

	/** What a moved key must capture again: the still for the still key, else that key; asked by the user. */
	ZIZEVAEDITOR_API FZizevaRecapture KeyMoveRecapture(const UMovieSceneZizevaSection* Section, const FGuid& KeyId);

	/** Adds the marker track to the editor's focused sequence in one undo step (an existing one is kept). */
	ZIZEVAEDITOR_API void AddZizevaTrack(FZizevaTrackEditor& Editor);
	/** The sequence GUID of the source's focused marker track (track and GUID made when missing),
	 *  hyphenated; empty without a focused movie scene. */
	ZIZEVAEDITOR_API FString EnsureSequenceGuidText(const FZizevaSequencerMarkerSource& Source);

	// Marker tools at track level: no transaction, no marking.

	/** Snaps Frame to the marker grid (and to a camera cut when asked), then InsertMarkerAt unless a marker
	 *  starts there already. */
	ZIZEVAEDITOR_API UMovieSceneZizevaSection* AddMarkerOnTrack(UMovieSceneZizevaTrack* Track, int64 Frame, bool bSnapToShots,
		UMovieSceneZizevaSection** OutNeighbour = nullptr);
	/** A new marker at Frame: it cuts the span that holds Frame (taking the keys from Frame on), or starts a
	 *  default span after a neighbour that may grow up to it. OutNeighbour is the section that also changed. */
	ZIZEVAEDITOR_API UMovieSceneZizevaSection* InsertMarkerAt(UMovieSceneZizevaTrack* Track, int64 Frame, UMovieSceneZizevaSection** OutNeighbour = nullptr);
	/** A new marker section [Start, End) with a new id and its still, named Name or "Scene N". */
	ZIZEVAEDITOR_API UMovieSceneZizevaSection* AddMarkerSection(UMovieSceneZizevaTrack* Track, int64 Start, int64 End, const FString& Name);
	/** Plans markers from the camera cuts of the sequence and applies them: grown sections first, then the new
	 *  ones. The plan goes to OutResult when given. */
	ZIZEVAEDITOR_API TArray<UMovieSceneZizevaSection*> ApplyCutMarkers(UMovieSceneSequence* Sequence, TArray<ZizevaLayoutMath::FSample>&& Samples, bool bAutoKeys,
		ZizevaLayoutMath::FLayoutResult* OutResult = nullptr);
	/** Fills every gap between markers: a short one goes to a neighbour within 10 s, one of 3 s or more gets new
	 *  markers. Returns the gaps closed; OutChanged gets each changed section once. */
	ZIZEVAEDITOR_API int32 CloseGapsOnTrack(UMovieSceneZizevaTrack* Track, TArray<UMovieSceneZizevaSection*>& OutChanged);
	/** One marker over the free start of the playback range; null when a marker covers the start. */
	ZIZEVAEDITOR_API UMovieSceneZizevaSection* SeedWholeMarker(UMovieSceneZizevaTrack* Track);
}

/**
 * The Sequencer track editor of the marker track, one per Sequencer window. The editor initialised (or made
 * active) last is the active one: it hands its marker source to the sync service and installs its callbacks in
 * the services holder. Every editor detects the marker edits of its own Sequencer and tells the sync service.
 * Refusals are texts: an empty text means the operation ran. Game thread only.
 */
class ZIZEVAEDITOR_API FZizevaTrackEditor : public FMovieSceneTrackEditor
{
public:
	using FZizevaRational = ZizevaSpanMath::FZizevaRational;

	/** The factory the editor module registers with the Sequencer module. */
	static TSharedRef<ISequencerTrackEditor> CreateTrackEditor(TSharedRef<ISequencer> InSequencer);
	/** The oldest live editor bound to that Sequencer; drops dead registry entries on the way. */
	static TSharedPtr<FZizevaTrackEditor> FindForSequencer(const ISequencer* Sequencer);
	/** The newest initialised editor whose Sequencer shows the sequence as its root. */
	static TSharedPtr<FZizevaTrackEditor> FindForSequence(const UMovieSceneSequence* Sequence);

	explicit FZizevaTrackEditor(TSharedRef<ISequencer> InSequencer);
	virtual ~FZizevaTrackEditor() override;

	/** Makes this editor the active one again, after popping its Sequencer back to the root sequence. */
	void MakeActive();
	void RegisterMarkerSource();
	void UnregisterMarkerSource();
	/** The focused marker track's shot edges from the sequence's camera cuts. */
	void CollectShots();
	/** The sync service's link record follows the link stored in the focused marker track. */
	void AdoptTrackLink();
	/** Forgets a link record of another sequence than the one shown (a linked root's sub-sequence keeps it). */
	void ForgetForeignLink();

	bool IsInitialized() const { return bInitialized; }
	const TSharedPtr<FZizevaEditorServices>& GetServices() const { return Services; }
	const TSharedPtr<FZizevaSequencerMarkerSource>& GetMarkerSource() const { return MarkerSource; }

	// ISequencerTrackEditor
	virtual void BindCommands(TSharedRef<FUICommandList> SequencerCommandBindings) override;
	virtual void BuildAddTrackMenu(FMenuBuilder& MenuBuilder) override;
	virtual TSharedPtr<SWidget> BuildOutlinerEditWidget(const FGuid& ObjectBinding, UMovieSceneTrack* Track, const FBuildEditWidgetParams& Params) override;
	virtual void BuildTrackContextMenu(FMenuBuilder& MenuBuilder, UMovieSceneTrack* Track) override;
	virtual void BuildTrackSidebarMenu(FMenuBuilder& MenuBuilder, UMovieSceneTrack* Track) override;
	virtual TSharedRef<ISequencerSection> MakeSectionInterface(UMovieSceneSection& SectionObject, UMovieSceneTrack& Track, FGuid ObjectBinding) override;
	virtual const FSlateBrush* GetIconBrush() const override;
	virtual void OnInitialize() override;
	virtual void OnRelease() override;
	virtual bool SupportsType(TSubclassOf<UMovieSceneTrack> TrackClass) const override;
	virtual bool SupportsSequence(UMovieSceneSequence* InSequence) const override;

	// Focused sequence
	/** The movie scene of the Sequencer's focused sequence; null when Sequencer is gone. */
	UMovieScene* FocusedMovieScene() const;
	/** The marker track of that movie scene, or null. */
	UMovieSceneZizevaTrack* FocusedTrack() const;
	bool HasFocusedTrack() const;
	/** The focused track's gaps; 0 without one. */
	int32 FocusedGapCount() const;
	void ReconcileLink();
	void SyncNow();

	// Keys
	/** Adds the marker to PendingMarkers, marks it dirty with the request and tells Sequencer. */
	void MarkMarkerDirty(const UMovieSceneZizevaSection* Section, const FZizevaRecapture& Request);
	/** Adds a key at Frame in its own undo step; does not mark. */
	static FText AddKeyAt(UMovieSceneZizevaSection* Section, FFrameNumber Frame);
	/** The "Add key at playhead" command. */
	void OnAddKeyAtPlayhead();
	/** Why an add at Frame would be refused; empty when it would succeed. */
	static FText KeysNoSpanText(const UMovieSceneZizevaSection* Section, FFrameNumber Frame);
	static FText KeyBlockedReason(EZizevaKeyEdit Code);
	/** Moves a key in its own undo step and marks the marker; nothing happens when the key would stay. */
	FText MoveKey(UMovieSceneZizevaSection* Section, const FGuid& KeyId, FFrameNumber Frame);
	/** MoveKey without marking; OutFrame gets the key's frame before, and after a move its new frame. */
	static FText MoveKeyToFrame(UMovieSceneZizevaSection* Section, const FGuid& KeyId, FFrameNumber Frame, int32* OutFrame = nullptr);
	/** "Remove key" of the key menu: a refusal is shown as a warning. */
	void RemoveKey(TWeakObjectPtr<UMovieSceneZizevaSection> Section, FGuid KeyId);
	/** The key handles' Delete: marks on success, returns the refusal. */
	FText RemoveSelectedKey(UMovieSceneZizevaSection* Section, const FGuid& KeyId);
	/** Removal without marking. */
	static FText RemoveKeyScoped(UMovieSceneZizevaSection* Section, const FGuid& KeyId);
	/** "Set as still" of the key menu. */
	void SetStillOnKey(TWeakObjectPtr<UMovieSceneZizevaSection> Section, FGuid KeyId);
	void SetStill(UMovieSceneZizevaSection* Section, const FGuid& KeyId);
	/** Makes the key the still without marking; true when it changed. */
	static bool SetStillScoped(UMovieSceneZizevaSection* Section, const FGuid& KeyId);
	/** "Key 2 · 1.38 s · frame 33", with " (still)" for the still key. */
	FText StillKeyLabel(const UMovieSceneZizevaSection* Section, const FZizevaSectionKey& Key) const;
	/** The warning naming the keys an edit pushed out of a marker's span. */
	static FText ReportDroppedKeys(const FText& EditName, const FString& MarkerName, const TArray<FZizevaDroppedKey>& DroppedKeys, const FZizevaRational& TickResolution);

	// Marker tools
	/** The "Add marker at playhead" command. */
	void AddMarkerAtPlayhead();
	/** A marker at exactly Frame, or the one starting there already; a zero id when none could be added. */
	FGuid AddMarkerAtFrame(int64 Frame, const FString& Name);
	/** "Markers from camera cuts". */
	void OnMarkersFromCameraCuts();
	/** The planning input of the sequence's playback range; false without a closed, non-empty range. */
	static bool PlanMarkersFromCuts(UMovieSceneSequence* Sequence, ZizevaLayoutMath::FLayoutInput& OutInput);
	/** Starts the frame analysis of markers from camera cuts; true when it started. */
	bool AnalyseCutFrames(const TArray<int64>& Frames);
	/** Ends a running frame analysis: quietly with the samples taken so far, or with the cancelled notice. */
	void StopCutAnalysis(bool bQuiet, bool bCancelFlag);
	/** Applies the camera-cut plan in one undo step and reports the outcome. */
	void AddMarkersFromCameraCuts(TArray<ZizevaLayoutMath::FSample>&& Samples, bool bAutoKeys);
	static FText CutMarkersResultText(int32 Added, int32 Gaps);
	/** "Close gaps". */
	void CloseMarkerGaps();
	static FText CloseGapsResultText(int32 Closed, int32 Left);
	/** Fits each section's end to its voiceover in one undo step; the focused track, or null without one. */
	UMovieSceneZizevaTrack* FitToVoiceover(const TArray<UMovieSceneZizevaSection*>& Sections, bool bMoveEveryLaterMarker);
	bool FitMarkerToVoiceover(UMovieSceneZizevaTrack* Track, UMovieSceneZizevaSection* Section, bool bMoveEveryLaterMarker);
	/** "Fit to voiceover" for the marker at the playhead; Shift moves every later marker. */
	void FitToVoiceoverAtPlayhead();
	/** Seeds the markers of a newly linked sequence: "cuts" or "whole". */
	void SeedMarkers(const FString& Mode);
	/** The voiceover length of the marker's mirrored scene in seconds; 0 when unknown. */
	double GetVoiceoverSeconds(const UMovieSceneZizevaSection* Section) const;

	// Menus and commands
	/** The "Markers" section; the command entries and the playhead fit only with bWithCommands. */
	void BuildMarkersMenu(FMenuBuilder& MenuBuilder, bool bWithCommands);
	/** Why no key can be added at the playhead; empty when one can. */
	FText AddKeyBlockedReasonAtPlayhead() const;
	FText AddKeyTooltip() const;
	bool CanAddKeyAtPlayhead() const;
	/** The focused playhead in ticks; 0 when Sequencer is gone. */
	int32 GetPlayheadFrame() const;
	/** The first marker section, by marker frame, whose span holds Frame. */
	UMovieSceneZizevaSection* MarkerSectionAt(int32 Frame) const;
	UMovieSceneZizevaSection* MarkerSectionAtPlayhead() const;
	TArray<UMovieSceneSection*> GetSelectedSections() const;
	/** The selected marker sections (legacy end sections left out) by marker frame. */
	static TArray<UMovieSceneZizevaSection*> SelectedMarkerSections(TArrayView<UMovieSceneSection* const> Sections);
	static TArray<UMovieSceneZizevaSection*> DropOrphans(const TArray<UMovieSceneZizevaSection*>& Sections);
	static TArray<FGuid> MarkerIdsOf(TArrayView<UMovieSceneZizevaSection* const> Sections);
	bool IsMarkerRefined(const FGuid& MarkerId) const;
	TOptional<FGuid> FirstRefinedMarker(const TArray<FGuid>& MarkerIds) const;
	/** The selected markers without orphans, or without a selection the marker at the playhead. */
	static TArray<UMovieSceneZizevaSection*> CommandTargets(TArrayView<UMovieSceneSection* const> Selected, UMovieSceneZizevaSection* AtPlayhead);
	TArray<FGuid> CommandMarkerIds() const;
	void RecaptureMarker();
	bool CanRecaptureMarker() const;
	/** Sends the frame under the playhead to SendTargetAtPlayhead with every pass; nothing while CanSendFrame fails. */
	void SendFrame();
	/** Signed in, with a send component and a project to send to (the linked one or the one picked for sending). */
	bool CanSendFrame() const;
	/** Where a frame sent now goes: for the marker under the playhead its scene's default, else the general one;
	 *  an empty target without a send component. */
	FZizevaSendTargets SendTargetAtPlayhead() const;
	/** Sends the section's still frame (the playhead frame without a section) to the target, after making this
	 *  editor's Sequencer the one the services follow. Nothing without Sequencer or a send component. */
	void SendFrameTo(const UMovieSceneZizevaSection* Section, const FZizevaSendTarget& Target, bool bAllPasses);
	/** Sends the marker's still frame (or the playhead frame without a marker) through the project render graph. */
	void SendFrameWithGraph(const UMovieSceneZizevaSection* Section);
	static FText RecaptureRefinedTip(const FText& Tip, bool bRefined);
	static FText HoldText(bool bRefined, bool bHeld);
	/** No reason blocks a clip render now. */
	bool CanRenderClips() const;
	/** Starts a clip render of the markers (every marker when empty) that ends in OnClipsRendered; nothing
	 *  without a clip renderer. */
	void RenderClips(const TArray<FGuid>& MarkerIds);
	/** The toast after a clip render started from the track: how many clips reached Zizeva, or why it failed. */
	static void OnClipsRendered(bool bOk, const FString& Error, const TArray<FGuid>& MarkerIds);

	// Marker section menu
	/** The right-click menu of a marker section; nothing for null. */
	void BuildSectionMenu(FMenuBuilder& MenuBuilder, UMovieSceneZizevaSection* Clicked);
	/** BuildSectionMenu as a menu widget that closes after a selection. */
	TSharedRef<SWidget> MakeSectionMenuWidget(UMovieSceneZizevaSection* Section);
	/** What the menu's recapture and render entries act on: the selected markers (orphans left out) when the
	 *  clicked one is among several selected ones, else the clicked marker unless it is an orphan. */
	static TArray<UMovieSceneZizevaSection*> MenuTargets(UMovieSceneZizevaSection* Clicked, TArrayView<UMovieSceneSection* const> Selected, bool& bOutPlural);
	/** The orphans "Recreate scene" acts on, by the same rule. */
	static TArray<UMovieSceneZizevaSection*> RecreateTargets(UMovieSceneZizevaSection* Clicked, TArrayView<UMovieSceneSection* const> Selected);
	/** One submenu per key of the marker. */
	void BuildKeysMenu(FMenuBuilder& MenuBuilder, UMovieSceneZizevaSection* Section);
	/** The actions of one key; empty when the key is gone. */
	void BuildKeyMenu(FMenuBuilder& MenuBuilder, UMovieSceneZizevaSection* Section, FGuid KeyId);
	/** BuildKeyMenu as a menu widget (the key handles' right-click). */
	TSharedRef<SWidget> MakeKeyMenuWidget(UMovieSceneZizevaSection* Section, const FGuid& KeyId);
	/** Shows the marker's scene in the user's open Zizeva page, else opens the scene page; nothing once the API
	 *  holder was shut down (the editor module went while this Sequencer stayed open). */
	void OpenMarkerScene(UMovieSceneZizevaSection* Section);
	/** Unbinds the markers from their gone scenes in one undo step, so the next sync makes new ones. */
	void RecreateScenes(const TArray<UMovieSceneZizevaSection*>& Sections);

	// Edit detection and write-back
	/** Marks the markers whose span changed, came or went since the last check, and reports dropped keys. */
	void CheckEditedMarkers();
	void HandleSectionUndo(UMovieSceneZizevaSection* Section);
	void HandleMarkerSynced(const FGuid& MarkerId, const FZizevaMarkerStatus& Status);
	void HandleKeySynced(const FZizevaSyncedKey& Key);
	/** Markers waiting for a sync: the pending ones and those the service reports out of date. */
	int32 GetPendingMarkerCount() const;
	/** Stores the capture's camera in the markers whose still sits on StillFrame. */
	void ApplyCameraHint(int64 StillFrame, const FZizevaCaptureCamera& Camera);
	/** Flags the markers bound to the scene as orphaned while the mirror lacks the scene. */
	void RefreshOrphans(const FString& SceneId);
	/** A marker of the baseline is gone. */
	void OnMarkerDeleted(const FGuid& MarkerId, const FString& SceneId);

	const TSet<FGuid>& GetPendingMarkers() const { return PendingMarkers; }

private:
	TWeakPtr<FZizevaTrackEditor> WeakThisEditor();
	TSharedRef<SWidget> MakeMarkersMenuContent();
	/** Marks the marker dirty (no recapture forced) when a sync service is there. */
	void MarkDirty(const FGuid& MarkerId) const;
	void NotifyDataChanged(EMovieSceneDataChangeType Kind) const;

	/** The focused track's sections with the marker id (every one, should an id repeat). Sync results come one
	 *  marker at a time for every marker of the sequence, so this answers from an index of the track's sections.
	 *  The index is rebuilt after an edit check, when the track or its section count changed, and when an indexed
	 *  section no longer holds its id or the id is not indexed. */
	using FMarkerSections = TArray<UMovieSceneZizevaSection*, TInlineAllocator<1>>;
	FMarkerSections SectionsOfMarker(const UMovieSceneZizevaTrack* Track, const FGuid& MarkerId);

	void HandleMovieSceneDataChanged(EMovieSceneDataChangeType ChangeType);
	void HandleBeginScrubbing();
	void HandlePlay();
	void HandleActivateSequence(FMovieSceneSequenceIDRef SequenceId);
	void HandleObjectTransacted(UObject* Object, const FTransactionObjectEvent& Event);
	static void HandleAdoptReconciled(const TWeakPtr<FZizevaEditorServices>& WeakServices, const TWeakObjectPtr<UMovieSceneZizevaTrack>& WeakTrack,
		const FString& GuidText, bool bSuccess, const FString& Message);

	TSharedPtr<FZizevaEditorServices> Services;
	TSharedPtr<FZizevaSequencerMarkerSource> MarkerSource;
	/** Marker frame and exclusive end of each marker at the last check. */
	TMap<FGuid, TPair<int64, int64>> SpanBaseline;
	/** The last non-empty scene id seen for each marker. */
	TMap<FGuid, FString> SceneIdsByMarker;
	FGuid LastSequenceGuid;
	/** Markers this editor marked dirty and has not seen synced. */
	TSet<FGuid> PendingMarkers;
	/** SectionsOfMarker's index and the track and section count it was built from. */
	TMap<FGuid, TArray<TWeakObjectPtr<UMovieSceneZizevaSection>, TInlineAllocator<1>>> SectionIndex;
	TWeakObjectPtr<const UMovieSceneZizevaTrack> IndexedTrack;
	int32 IndexedSectionCount = -1;
	TSharedPtr<ZizevaLayoutSampler> CutAnalysis;
	TSharedPtr<SNotificationItem> CutAnalysisNotice;
	bool bCheckingEdits = false;
	bool bHasBaseline = false;
	bool bInitialized = false;
	FDelegateHandle DataChangedHandle;
	FDelegateHandle BeginScrubbingHandle;
	FDelegateHandle PlayHandle;
	FDelegateHandle ActivateSequenceHandle;
	FDelegateHandle ObjectTransactedHandle;
	FDelegateHandle SectionUndoHandle;
	FDelegateHandle MarkerSyncedHandle;
	FDelegateHandle KeySyncedHandle;

	/** The editor that registered its marker source last; only compared, never dereferenced. */
	static FZizevaTrackEditor* ActiveEditor;
	/** Every editor ever made, in creation order. */
	static TArray<TWeakPtr<FZizevaTrackEditor>> LiveEditors;
};
