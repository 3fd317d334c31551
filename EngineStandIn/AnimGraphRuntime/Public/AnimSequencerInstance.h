// UAnimSequencerInstance: the anim instance Sequencer puts on a skeletal mesh component that a skeletal
// animation track animates.
#pragma once

#include "CoreMinimal.h"
#include "Animation/AnimInstance.h"
#include "SequencerAnimationSupport.h"
#include "AnimSequencerInstance.generated.h"

UCLASS(Transient, NotBlueprintable, MinimalAPI)
class UAnimSequencerInstance : public UAnimInstance, public ISequencerAnimationSupport
{
	GENERATED_BODY()

public:
	ANIMGRAPHRUNTIME_API UAnimSequencerInstance(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	ANIMGRAPHRUNTIME_API virtual void UpdateAnimTrack(UAnimSequenceBase* InAnimSequence, int32 SequenceId, float InPosition, float Weight, bool bFireNotifies) override;
};
