// Test and host helpers that build level sequences as the editor's asset tools would.
#pragma once

#include "CoreMinimal.h"
#include "Misc/FrameRate.h"

class ULevelSequence;
class UMovieSceneTrack;
class UObject;

struct LEVELSEQUENCE_API FStandInLevelSequences
{
	/** A new level-sequence asset in a new package (PackageName "/Game/Cine/Shot" makes the object
	 *  "/Game/Cine/Shot.Shot"), public, standalone and transactional, with its movie scene initialised and
	 *  the given time base. */
	static ULevelSequence* Create(const FString& PackageName, FFrameRate TickResolution = FFrameRate(24000, 1), FFrameRate DisplayRate = FFrameRate(24, 1));

	/** A possessable of the sequence bound to Object, found through Context (the world); returns its GUID. */
	static FGuid BindPossessable(ULevelSequence& Sequence, UObject& Object, UObject* Context);
};
