// UAnimationAsset: the base of animation assets.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "AnimationAsset.generated.h"

UCLASS(abstract)
class ENGINE_API UAnimationAsset : public UObject
{
	GENERATED_BODY()

public:
	UAnimationAsset(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
};
