// UAnimSequence: an animation of a skeleton's bones over time. The headless engine animates one bone, the root,
// by its location: its keys are set through FStandInAnimation (StandIn/StandInAnimation.h).
#pragma once

#include "CoreMinimal.h"
#include "Animation/AnimSequenceBase.h"
#include "AnimSequence.generated.h"

UCLASS()
class ENGINE_API UAnimSequence : public UAnimSequenceBase
{
	GENERATED_BODY()

public:
	UAnimSequence(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

private:
	friend struct FStandInAnimation;

	/** The root bone's location at evenly spaced times from 0 s on. */
	TArray<FVector> RootKeys;
	double KeysPerSecond = 30.0;
};
