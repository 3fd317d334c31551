// Test controls of Sequencer: open and close Sequencer on a sequence, reach its track editors and section
// interfaces, paint a section, build its menus and toolbar, press keys through its command bindings, and
// edit sections the way Sequencer's tools do (each edit in its undo step with Sequencer's title, followed
// by its data-change notification).
#pragma once

#include "CoreMinimal.h"
#include "ISequencer.h"
#include "ISequencerSection.h"
#include "InputCoreTypes.h"
#include "Layout/SlateRect.h"
#include "Misc/Attribute.h"

class FSlateWindowElementList;
class ISequencerTrackEditor;
class SWidget;
class UMovieSceneSection;
class UMovieSceneSequence;
class UMovieSceneTrack;

/** How a section is painted. */
struct FStandInSectionPaintOptions
{
	/** Where the section's geometry starts (window space). */
	FVector2D Position = FVector2D(0.0, 0.0);
	/** The clipping rectangle in window space; the section's own rectangle when unset. */
	TOptional<FSlateRect> ClippingRect;
	int32 LayerId = 0;
	bool bParentEnabled = true;
	bool bSelected = false;
	bool bHighlighted = false;
};

/** One drag in Sequencer's track area, as its tools make it: begin, move the mouse, release. */
class SEQUENCER_API FStandInSectionDrag
{
public:
	/** A drag of the sections' bodies (they are selected first). With bDuplicate (Alt held) copies are
	 *  left where the sections were and the sections themselves move. */
	static TSharedRef<FStandInSectionDrag> BeginMove(const TSharedRef<ISequencer>& Sequencer, const TArray<UMovieSceneSection*>& Sections, bool bDuplicate = false);
	/** A drag of the sections' leading or trailing edges, through their section interfaces' ResizeSection. */
	static TSharedRef<FStandInSectionDrag> BeginResize(const TSharedRef<ISequencer>& Sequencer, const TArray<UMovieSceneSection*>& Sections, ESequencerSectionResizeMode Edge);

	/** Moves the mouse to Delta ticks (of the focused sequence) from where the drag began. */
	void DragTo(FFrameNumber Delta);
	/** Lets go: the tracks hear the final move, the undo step closes. */
	void Release();

	~FStandInSectionDrag();

	struct FImpl;

private:
	TUniquePtr<FImpl> Impl;
};

struct SEQUENCER_API FStandInSequencer
{
	// Opening

	/** Opens Sequencer on the sequence as the sequence editor does (through the "Sequencer" module, which is
	 *  loaded); it stays open until closed. Without a playback context, the default one is used.
	 *  UAssetEditorSubsystem::OpenEditorForAsset on a sequence comes here too. */
	static TSharedRef<ISequencer> Open(UMovieSceneSequence* Sequence, bool bReadOnly = false, TAttribute<UObject*> PlaybackContext = TAttribute<UObject*>());
	/** The playback context Sequencers get when none is given (the editor world, set by the host or test). */
	static void SetDefaultPlaybackContext(TAttribute<UObject*> PlaybackContext);
	/** How long the Sequencer of a sequence that OpenEditorForAsset opens takes to come up and show it: that
	 *  many ticks of the core ticker (0, the default: at once), or never (INDEX_NONE). CloseAll sets it back
	 *  to 0 and drops the opens still waiting. */
	static void SetAssetEditorOpenDelay(int32 Ticks);
	/** Opens the sequence the way its asset editor does, after the delay set above; a sequence that is open or
	 *  on its way stays as it is. */
	static void OpenAsAssetEditor(UMovieSceneSequence* Sequence);
	/** The sequence is open in Sequencer, or its asset editor's Sequencer is on its way. */
	static bool IsOpenOrOpening(const UMovieSceneSequence* Sequence);
	static void Close(const TSharedRef<ISequencer>& Sequencer);
	static void CloseAll();
	static TArray<TSharedRef<ISequencer>> GetOpenSequencers();
	/** The open Sequencer whose root is the sequence, or null. */
	static TSharedPtr<ISequencer> FindOpenSequencer(const UMovieSceneSequence* RootSequence);

	// State

	/** Sequencer's tick: the section interfaces are rebuilt after a structural change; editors tick. */
	static void Tick(const TSharedRef<ISequencer>& Sequencer, float DeltaTime = 0.0f);
	static TArray<TSharedRef<ISequencerTrackEditor>> GetTrackEditors(const TSharedRef<ISequencer>& Sequencer);
	/** The interface of a section of the focused sequence, or null. */
	static TSharedPtr<ISequencerSection> GetSectionInterface(const TSharedRef<ISequencer>& Sequencer, UMovieSceneSection* Section);
	/** Every data-change kind Sequencer was told of, oldest first. */
	static TArray<EMovieSceneDataChangeType> GetDataChanges(const TSharedRef<ISequencer>& Sequencer);
	static void ClearDataChanges(const TSharedRef<ISequencer>& Sequencer);
	/** How many times Sequencer evaluated (time changes that evaluate, RequestEvaluate, ForceEvaluate). */
	static int32 GetEvaluationCount(const TSharedRef<ISequencer>& Sequencer);
	static void SetViewRange(const TSharedRef<ISequencer>& Sequencer, const TRange<double>& ViewRange);
	/** Sequencer's "force whole frames" setting (on by default): drags land on display-rate frames. */
	static void SetForceWholeFrames(const TSharedRef<ISequencer>& Sequencer, bool bForceWholeFrames);

	// Views

	/** Paints the section at the size through its interface, with a painter over the section's range;
	 *  returns the last layer used. */
	static int32 PaintSection(const TSharedRef<ISequencer>& Sequencer, UMovieSceneSection* Section, const FVector2D& Size, FSlateWindowElementList& OutElements,
		const FStandInSectionPaintOptions& Options = FStandInSectionPaintOptions());
	/** The widget the section interface made for the section's view (made once per section). */
	static TSharedRef<SWidget> GetSectionWidget(const TSharedRef<ISequencer>& Sequencer, UMovieSceneSection* Section);
	/** A left double click at the local point of a section of the size: the interface's two-argument form,
	 *  then, when unhandled, the form with the object binding. */
	static FReply DoubleClickSection(const TSharedRef<ISequencer>& Sequencer, UMovieSceneSection* Section, const FVector2D& Size, const FVector2D& LocalPosition);

	// Menus

	static TSharedRef<SWidget> BuildAddTrackMenu(const TSharedRef<ISequencer>& Sequencer);
	static TSharedRef<SWidget> BuildTrackContextMenu(const TSharedRef<ISequencer>& Sequencer, UMovieSceneTrack* Track);
	static TSharedRef<SWidget> BuildTrackSidebarMenu(const TSharedRef<ISequencer>& Sequencer, UMovieSceneTrack* Track);
	static TSharedRef<SWidget> BuildSectionContextMenu(const TSharedRef<ISequencer>& Sequencer, UMovieSceneSection* Section);
	static TSharedRef<SWidget> BuildSectionSidebarMenu(const TSharedRef<ISequencer>& Sequencer, UMovieSceneSection* Section);
	/** The widget of the track's outliner row from its track editor (null when it makes none). */
	static TSharedPtr<SWidget> BuildOutlinerEditWidget(const TSharedRef<ISequencer>& Sequencer, UMovieSceneTrack* Track, TAttribute<bool> NodeIsHovered = false);
	/** Sequencer's main toolbar: the ToolMenus menu "Sequencer.MainToolBar" generated with a
	 *  USequencerToolMenuContext of this Sequencer and its command bindings. */
	static TSharedRef<SWidget> GenerateMainToolBar(const TSharedRef<ISequencer>& Sequencer);

	// Input

	/** A key press in Sequencer: runs the command of its command bindings whose chord matches. */
	static bool PressKey(const TSharedRef<ISequencer>& Sequencer, const FKey& Key, uint32 ModifierKeys = 0, bool bRepeat = false);

	// Edits

	/** A body drag of the sections by the delta, released ("Move Keys or Sections"). */
	static void MoveSections(const TSharedRef<ISequencer>& Sequencer, const TArray<UMovieSceneSection*>& Sections, FFrameNumber Delta);
	/** An Alt body drag ("Duplicate Keys or Sections"): copies stay, the sections move. */
	static void DuplicateSections(const TSharedRef<ISequencer>& Sequencer, const TArray<UMovieSceneSection*>& Sections, FFrameNumber Delta);
	/** An edge drag by the delta, released ("Resize section"). */
	static void ResizeSections(const TSharedRef<ISequencer>& Sequencer, const TArray<UMovieSceneSection*>& Sections, ESequencerSectionResizeMode Edge, FFrameNumber Delta);
	/** Trims the selected sections at the playhead ("Trim Section"), then TrackValueChanged. */
	static void TrimSections(const TSharedRef<ISequencer>& Sequencer, bool bTrimLeft);
	/** Splits the selected sections at the playhead's frame ("Split Section"), then
	 *  MovieSceneStructureItemAdded. */
	static void SplitSections(const TSharedRef<ISequencer>& Sequencer);
	/** Deletes the sections that are not locked ("Delete Section"), then MovieSceneStructureItemRemoved
	 *  when any went; the section selection is emptied. */
	static void DeleteSections(const TSharedRef<ISequencer>& Sequencer, const TArray<UMovieSceneSection*>& Sections);
	/** Copies the sections to Sequencer's clipboard. */
	static void CopySections(const TArray<UMovieSceneSection*>& Sections);
	/** Pastes the clipboard into the selected tracks that support the sections' classes, the earliest at the
	 *  playhead ("Paste clipboard contents"), then MovieSceneStructureItemAdded; the pasted sections are
	 *  selected. False, with no undo step, when nothing could be pasted. */
	static bool PasteSections(const TSharedRef<ISequencer>& Sequencer);
	/** Undo and redo as the editor's Undo and Redo (Sequencer then hears Unknown). */
	static bool Undo();
	static bool Redo();
};
