// UAnimSequenceBase: the base of animations that play over time (sequences).
#pragma once

#include "CoreMinimal.h"
#include "Animation/AnimationAsset.h"
#include "AnimSequenceBase.generated.h"

UCLASS(abstract)
class ENGINE_API UAnimSequenceBase : public UAnimationAsset
{
	GENERATED_BODY()

public:
	UAnimSequenceBase(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
};
