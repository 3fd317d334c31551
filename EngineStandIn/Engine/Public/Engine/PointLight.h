// APointLight: a light that shines in every direction from its location.
#pragma once

#include "CoreMinimal.h"
#include "Engine/Light.h"
#include "PointLight.generated.h"

UCLASS()
class ENGINE_API APointLight : public ALight
{
	GENERATED_BODY()

public:
	APointLight(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
};
