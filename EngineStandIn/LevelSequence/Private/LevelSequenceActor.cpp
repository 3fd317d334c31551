#include "LevelSequenceActor.h"

#include "LevelSequence.h"
#include "LevelSequencePlayer.h"
#include "Engine/World.h"

void ALevelSequenceActor::SetSequence(ULevelSequence* InSequence)
{
	LevelSequenceAsset = InSequence;
	SequencePlayer = nullptr;
	if (InSequence)
	{
		SequencePlayer = NewObject<ULevelSequencePlayer>(this);
		SequencePlayer->Initialize(InSequence, GetWorld());
	}
}
