// The Sequencer animation support interface: an anim instance that Sequencer's skeletal animation tracks can
// drive, handed an animation and the position to play it at whenever the sequence is evaluated.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Interface.h"
#include "SequencerAnimationSupport.generated.h"

class UAnimSequenceBase;

UINTERFACE()
class ANIMGRAPHRUNTIME_API USequencerAnimationSupport : public UInterface
{
	GENERATED_BODY()
};

class ANIMGRAPHRUNTIME_API ISequencerAnimationSupport
{
	GENERATED_BODY()

public:
	/** Plays InAnimSequence at InPosition (seconds) with that weight from the instance's next update on. */
	virtual void UpdateAnimTrack(UAnimSequenceBase* InAnimSequence, int32 SequenceId, float InPosition, float Weight, bool bFireNotifies) = 0;
};
