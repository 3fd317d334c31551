// FMovieSceneTrackEditor: the base of track editors, bound weakly to the Sequencer that made it. Every
// operation does nothing by default; sections get the plain FSequencerSection.
#pragma once

#include "CoreMinimal.h"
#include "ISequencer.h"
#include "ISequencerTrackEditor.h"
#include "MovieScene.h"
#include "MovieSceneSequence.h"
#include "MovieSceneTrack.h"
#include "ScopedTransaction.h"

class SEQUENCER_API FMovieSceneTrackEditor : public TSharedFromThis<FMovieSceneTrackEditor>, public ISequencerTrackEditor
{
public:
	FMovieSceneTrackEditor(TSharedRef<ISequencer> InSequencer);
	virtual ~FMovieSceneTrackEditor();

	/** The Sequencer's focused sequence. */
	UMovieSceneSequence* GetMovieSceneSequence() const;
	/** The frame a key goes to: the focused playhead's frame, or 0 without a Sequencer. */
	FFrameNumber GetTimeForKey();
	void UpdatePlaybackRange();
	/** The Sequencer, or null once it is gone. */
	TSharedPtr<ISequencer> GetSequencer() const;

	// ISequencerTrackEditor
	virtual FText GetDisplayName() const override;
	virtual UMovieSceneTrack* AddTrack(UMovieScene* FocusedMovieScene, const FGuid& ObjectHandle, TSubclassOf<UMovieSceneTrack> TrackClass, FName UniqueTypeName) override;
	virtual TSharedRef<ISequencerSection> MakeSectionInterface(UMovieSceneSection& SectionObject, UMovieSceneTrack& Track, FGuid ObjectBinding) override;
	virtual void BindCommands(TSharedRef<FUICommandList> SequencerCommandBindings) override;
	virtual void BuildPinnedAddTrackMenu(FMenuBuilder& MenuBuilder) override;
	virtual void BuildAddTrackMenu(FMenuBuilder& MenuBuilder) override;
	virtual void BuildObjectBindingTrackMenu(FMenuBuilder& MenuBuilder, const TArray<FGuid>& ObjectBindings, const UClass* ObjectClass) override;
	virtual TSharedPtr<SWidget> BuildOutlinerEditWidget(const FGuid& ObjectBinding, UMovieSceneTrack* Track, const FBuildEditWidgetParams& Params) override;
	virtual void BuildTrackContextMenu(FMenuBuilder& MenuBuilder, UMovieSceneTrack* Track) override;
	/** The context menu by default. */
	virtual void BuildTrackSidebarMenu(FMenuBuilder& MenuBuilder, UMovieSceneTrack* Track) override;
	virtual bool HandleAssetAdded(UObject* Asset, const FGuid& TargetObjectGuid) override;
	virtual void OnInitialize() override;
	virtual void OnRelease() override;
	virtual bool SupportsType(TSubclassOf<UMovieSceneTrack> TrackClass) const override = 0;
	virtual bool SupportsSequence(UMovieSceneSequence* InSequence) const override { return true; }
	virtual void Tick(float DeltaTime) override;

protected:
	/** The Sequencer's focused movie scene. */
	UMovieScene* GetFocusedMovieScene() const;

private:
	TWeakPtr<ISequencer> WeakSequencerPtr;
};
