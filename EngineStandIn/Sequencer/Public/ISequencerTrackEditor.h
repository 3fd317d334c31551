// ISequencerTrackEditor: what a Sequencer asks a track editor: its Add Track menu entries, its commands,
// the outliner widget and menus of its tracks, a section interface per section, and whether it handles a
// track class or a sequence. Each Sequencer makes its own editors (ISequencerModule::RegisterTrackEditor).
#pragma once

#include "CoreMinimal.h"
#include "Framework/Commands/UICommandList.h"
#include "ISequencerSection.h"
#include "Misc/Attribute.h"
#include "MovieSceneTrack.h"
#include "Templates/SubclassOf.h"

class FMenuBuilder;
class SWidget;
class UMovieScene;
class UMovieSceneSequence;
struct FSlateBrush;

/** What the outliner gives a track editor to build the widget of a track's row. */
struct FBuildEditWidgetParams
{
	/** Whether the row is hovered now. */
	TAttribute<bool> NodeIsHovered;
	int32 RowIndex = 0;
	/** The row new sections go to. */
	int32 TrackInsertRowIndex = 0;
};

class ISequencerTrackEditor
{
public:
	virtual ~ISequencerTrackEditor() = default;

	virtual FText GetDisplayName() const = 0;
	virtual UMovieSceneTrack* AddTrack(UMovieScene* FocusedMovieScene, const FGuid& ObjectHandle, TSubclassOf<UMovieSceneTrack> TrackClass, FName UniqueTypeName) = 0;
	/** Maps the editor's commands into the Sequencer's command list. */
	virtual void BindCommands(TSharedRef<FUICommandList> SequencerCommandBindings) = 0;
	virtual void BuildPinnedAddTrackMenu(FMenuBuilder& MenuBuilder) = 0;
	/** Adds the editor's entries to Sequencer's Add Track menu. */
	virtual void BuildAddTrackMenu(FMenuBuilder& MenuBuilder) = 0;
	virtual void BuildObjectBindingTrackMenu(FMenuBuilder& MenuBuilder, const TArray<FGuid>& ObjectBindings, const UClass* ObjectClass) = 0;
	/** The widget in the outliner row of a track of the editor (its add button); null for none. */
	virtual TSharedPtr<SWidget> BuildOutlinerEditWidget(const FGuid& ObjectBinding, UMovieSceneTrack* Track, const FBuildEditWidgetParams& Params) = 0;
	virtual void BuildTrackContextMenu(FMenuBuilder& MenuBuilder, UMovieSceneTrack* Track) = 0;
	virtual void BuildTrackSidebarMenu(FMenuBuilder& MenuBuilder, UMovieSceneTrack* Track) = 0;
	virtual bool HandleAssetAdded(UObject* Asset, const FGuid& TargetObjectGuid) = 0;
	/** The interface Sequencer shows a section of a track of the editor with. */
	virtual TSharedRef<ISequencerSection> MakeSectionInterface(UMovieSceneSection& SectionObject, UMovieSceneTrack& Track, FGuid ObjectBinding) = 0;
	virtual const FSlateBrush* GetIconBrush() const { return nullptr; }
	/** Called once the Sequencer that made the editor is set up. */
	virtual void OnInitialize() = 0;
	/** Called when that Sequencer closes. */
	virtual void OnRelease() = 0;
	/** Whether the editor handles tracks of the class. */
	virtual bool SupportsType(TSubclassOf<UMovieSceneTrack> TrackClass) const = 0;
	/** Whether the editor takes part in a Sequencer of the sequence; one that does not is dropped. */
	virtual bool SupportsSequence(UMovieSceneSequence* InSequence) const = 0;
	virtual void Tick(float DeltaTime) = 0;
	virtual bool IsResizable(UMovieSceneTrack* InTrack) const { return false; }
	virtual void Resize(float NewSize, UMovieSceneTrack* InTrack) {}
	virtual bool GetDefaultExpansionState(UMovieSceneTrack* InTrack) const { return false; }
};
