// UMovieSceneSequencePlayer: plays a sequence in a world and resolves its bindings there.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneObjectBindingID.h"
#include "UObject/Object.h"
#include "MovieSceneSequencePlayer.generated.h"

class UMovieSceneSequence;

UCLASS()
class MOVIESCENE_API UMovieSceneSequencePlayer : public UObject
{
	GENERATED_BODY()

public:
	/** Plays Sequence with its bindings found through PlaybackContext (the world). */
	void Initialize(UMovieSceneSequence* InSequence, UObject* InPlaybackContext);
	UMovieSceneSequence* GetSequence() const { return Sequence; }

	/** The objects of the binding; its sequence id resolved from the root sequence. */
	TArray<UObject*> GetBoundObjects(FMovieSceneObjectBindingID ObjectBinding);

private:
	UPROPERTY()
	TObjectPtr<UMovieSceneSequence> Sequence;

	TWeakObjectPtr<UObject> PlaybackContext;
};
