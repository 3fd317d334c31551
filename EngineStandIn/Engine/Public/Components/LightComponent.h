// ULightComponent: the light of a light actor.
#pragma once

#include "CoreMinimal.h"
#include "Components/SceneComponent.h"
#include "LightComponent.generated.h"

UCLASS()
class ENGINE_API ULightComponent : public USceneComponent
{
	GENERATED_BODY()

public:
	ULightComponent(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	UPROPERTY()
	float Intensity = 5000.f;

	/** The colour of the light, sRGB. */
	UPROPERTY()
	FColor LightColor = FColor::White;

	/** LightColor in linear space. */
	FLinearColor GetLightColor() const { return FLinearColor(LightColor); }
};
