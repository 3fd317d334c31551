/*
 * Registers Sequencer as the asset editor for movie scene sequences and creates the Sequencer
 * instances themselves. Other modules hand in track editor delegates and creation listeners, which
 * are held here until CreateSequencer runs. It passes the delegates to the new FSequencer and then
 * announces the instance to the listeners. A delegate registered later therefore takes part only
 * in Sequencers created after it.
 */
#include "ISequencerModule.h"
#include "Modules/ModuleManager.h"
#include "MovieSceneSequence.h"
#include "Sequencer.h"
#include "UObject/UObjectBase.h"
#include "StandIn/StandInAssetEditors.h"
#include "StandIn/StandInSequencer.h"

class FSequencerModule : public ISequencerModule
{
public:
	/** Sequences open in Sequencer (the sequence editor does this in the engine): an open sequence's
	 *  Sequencer stays and is brought to front. */
	virtual void StartupModule() override
	{
		// The track modules Sequencer evaluates with.
		FModuleManager::Get().LoadModule(TEXT("MovieSceneTracks"));
		FStandInAssetEditors::RegisterEditor(UMovieSceneSequence::StaticClass(),
			[](UObject* Asset) {
				UMovieSceneSequence* Sequence = Cast<UMovieSceneSequence>(Asset);
				FStandInSequencer::OpenAsAssetEditor(Sequence);
				// Reports whether the asset was a sequence, not whether opening it succeeded.
				return Sequence != nullptr;
			},
			[](UObject* Asset) { return FStandInSequencer::IsOpenOrOpening(Cast<UMovieSceneSequence>(Asset)); },
			[](UObject* Asset) {
				if (const TSharedPtr<ISequencer> Sequencer = FStandInSequencer::FindOpenSequencer(Cast<UMovieSceneSequence>(Asset)))
				{
					FStandInSequencer::Close(Sequencer.ToSharedRef());
				}
			});
	}

	virtual void ShutdownModule() override
	{
		// Late in the engine's exit the classes are gone, and the asset editors' records with the editor's subsystems.
		if (UObjectInitialized())
		{
			FStandInAssetEditors::UnregisterEditor(UMovieSceneSequence::StaticClass());
		}
		// These lists are plain members that need no live UObject system, so they are emptied even
		// on a late exit.
		TrackEditorMakers.Reset();
		SequencerCreated.Clear();
	}

	virtual TSharedRef<ISequencer> CreateSequencer(const FSequencerInitParams& InitParams) override
	{
		TSharedRef<FSequencer> Sequencer = MakeShared<FSequencer>();
		// InitSequencer takes bare delegates, so they are copied out in registration order. The
		// local copy also stays unchanged if a maker registers or unregisters during
		// initialisation.
		TArray<FOnCreateTrackEditor> Makers;
		for (const FTrackEditorMaker& Maker : TrackEditorMakers)
		{
			Makers.Add(Maker.Delegate);
		}
		Sequencer->InitSequencer(InitParams, Makers);
		// Broadcast only after InitSequencer, so listeners receive an instance whose track editors
		// already exist.
		SequencerCreated.Broadcast(Sequencer);
		return Sequencer;
	}

	virtual FDelegateHandle RegisterTrackEditor(FOnCreateTrackEditor InOnCreateTrackEditor, TArrayView<FAnimatedPropertyKey> AnimatedPropertyTypes) override
	{
		FTrackEditorMaker Maker;
		Maker.Delegate = InOnCreateTrackEditor;
		// A fresh handle per registration lets the same delegate be registered twice and each
		// entry be removed on its own.
		Maker.Handle = FDelegateHandle(FDelegateHandle::GenerateNewHandle);
		for (const FAnimatedPropertyKey& Key : AnimatedPropertyTypes)
		{
			Maker.AnimatedPropertyTypes.Add(Key);
		}
		TrackEditorMakers.Add(Maker);
		return Maker.Handle;
	}

	virtual void UnRegisterTrackEditor(FDelegateHandle InHandle) override
	{
		// An unknown handle matches no entry and changes nothing.
		TrackEditorMakers.RemoveAll([InHandle](const FTrackEditorMaker& Maker) { return Maker.Handle == InHandle; });
	}

	virtual FDelegateHandle RegisterOnSequencerCreated(FOnSequencerCreated::FDelegate InOnSequencerCreated) override
	{
		return SequencerCreated.Add(InOnSequencerCreated);
	}

	virtual void UnregisterOnSequencerCreated(FDelegateHandle InHandle) override
	{
		SequencerCreated.Remove(InHandle);
	}

private:
	struct FTrackEditorMaker
	{
		FOnCreateTrackEditor Delegate;
		FDelegateHandle Handle;
		TArray<FAnimatedPropertyKey> AnimatedPropertyTypes;
	};

	TArray<FTrackEditorMaker> TrackEditorMakers;
	FOnSequencerCreated SequencerCreated;
};

IMPLEMENT_MODULE(FSequencerModule, Sequencer)
