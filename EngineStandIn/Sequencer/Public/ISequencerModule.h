// The "Sequencer" module: the registry of track editors every Sequencer makes for itself, and the making of
// Sequencers (the level-sequence editor asks for one when a level sequence is opened).
#pragma once

#include "AnimatedPropertyKey.h"
#include "CoreMinimal.h"
#include "ISequencer.h"
#include "Misc/Attribute.h"
#include "Modules/ModuleInterface.h"

class ISequencerTrackEditor;
class UMovieSceneSequence;

/** Makes a track editor for a Sequencer. */
DECLARE_DELEGATE_RetVal_OneParam(TSharedRef<ISequencerTrackEditor>, FOnCreateTrackEditor, TSharedRef<ISequencer>);
/** Broadcast when a Sequencer was made and initialised. */
DECLARE_MULTICAST_DELEGATE_OneParam(FOnSequencerCreated, TSharedRef<ISequencer>);

struct FSequencerViewParams
{
	FSequencerViewParams(FString InName = FString()) : UniqueName(MoveTemp(InName)) {}

	FString UniqueName;
	/** A read-only Sequencer refuses edits. */
	bool bReadOnly = false;
};

struct FSequencerHostCapabilities
{
	bool bSupportsSaveMovieSceneAsset = false;
	bool bSupportsCurveEditor = false;
	bool bSupportsRecording = false;
	bool bSupportsRenderMovie = false;
};

struct FSequencerInitParams
{
	/** The sequence to edit. */
	UMovieSceneSequence* RootSequence = nullptr;
	FSequencerViewParams ViewParams;
	FSequencerHostCapabilities HostCapabilities;
	/** Edited inside the level editor (the level-sequence editor's Sequencer). */
	bool bEditWithinLevelEditor = false;
	/** The object the sequence plays in (the editor world), read when bound objects are resolved. */
	TAttribute<UObject*> PlaybackContext;
};

class ISequencerModule : public IModuleInterface
{
public:
	/** Makes and initialises a Sequencer: the registered track editors that support the root sequence
	 *  are made, bind their commands and are initialised; then OnSequencerCreated is broadcast. */
	virtual TSharedRef<ISequencer> CreateSequencer(const FSequencerInitParams& InitParams) = 0;

	/** Registers a track-editor maker; Sequencers made from now on make one editor with it. */
	virtual FDelegateHandle RegisterTrackEditor(FOnCreateTrackEditor InOnCreateTrackEditor, TArrayView<FAnimatedPropertyKey> AnimatedPropertyTypes = TArrayView<FAnimatedPropertyKey>()) = 0;
	virtual void UnRegisterTrackEditor(FDelegateHandle InHandle) = 0;

	virtual FDelegateHandle RegisterOnSequencerCreated(FOnSequencerCreated::FDelegate InOnSequencerCreated) = 0;
	virtual void UnregisterOnSequencerCreated(FDelegateHandle InHandle) = 0;
};
