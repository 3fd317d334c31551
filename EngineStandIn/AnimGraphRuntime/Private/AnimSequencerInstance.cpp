#include "AnimSequencerInstance.h"

#include "StandIn/StandInAnimation.h"

UAnimSequencerInstance::UAnimSequencerInstance(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

void UAnimSequencerInstance::UpdateAnimTrack(UAnimSequenceBase* InAnimSequence, int32 SequenceId, float InPosition, float Weight, bool bFireNotifies)
{
	// One track at full weight is all the headless engine plays.
	FStandInAnimation::RequestPose(*this, InAnimSequence, InPosition);
}
