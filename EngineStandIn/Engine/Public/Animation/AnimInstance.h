// UAnimInstance: what animates a skeletal mesh component (its outer). The headless engine's instances play
// one animation at a position they are handed; the component takes the position when it ticks its animation
// and the pose when it refreshes its bones.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "AnimInstance.generated.h"

class UAnimSequenceBase;

UCLASS(transient, Blueprintable, BlueprintType, Within=SkeletalMeshComponent)
class ENGINE_API UAnimInstance : public UObject
{
	GENERATED_BODY()

public:
	UAnimInstance(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

private:
	friend struct FStandInAnimation;
	friend class USkeletalMeshComponent;

	/** What the instance was last asked to play, and where. */
	TObjectPtr<UAnimSequenceBase> RequestedAnimation;
	float RequestedPosition = 0.0f;
	/** What the last tick took from the request: the pose a bone refresh evaluates. */
	TObjectPtr<UAnimSequenceBase> Animation;
	float Position = 0.0f;
};
