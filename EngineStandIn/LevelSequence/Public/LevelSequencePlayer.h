// ULevelSequencePlayer: the player of a level sequence actor.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneSequencePlayer.h"
#include "LevelSequencePlayer.generated.h"

UCLASS()
class LEVELSEQUENCE_API ULevelSequencePlayer : public UMovieSceneSequencePlayer
{
	GENERATED_BODY()
};
