// ALevelSequenceActor: a level sequence placed in a world, played by its own player there.
#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "LevelSequenceActor.generated.h"

class ULevelSequence;
class ULevelSequencePlayer;

UCLASS()
class LEVELSEQUENCE_API ALevelSequenceActor : public AActor
{
	GENERATED_BODY()

public:
	/** Plays the sequence in this actor's world (a new player; null clears it). */
	void SetSequence(ULevelSequence* InSequence);
	ULevelSequence* GetSequence() const { return LevelSequenceAsset; }
	ULevelSequencePlayer* GetSequencePlayer() const { return SequencePlayer; }

private:
	UPROPERTY()
	TObjectPtr<ULevelSequence> LevelSequenceAsset;

	UPROPERTY(Transient)
	TObjectPtr<ULevelSequencePlayer> SequencePlayer;
};
