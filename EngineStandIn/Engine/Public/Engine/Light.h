// ALight: an actor that lights the level through its light component.
#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "Light.generated.h"

class ULightComponent;

UCLASS(abstract)
class ENGINE_API ALight : public AActor
{
	GENERATED_BODY()

public:
	ALight(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	ULightComponent* GetLightComponent() const { return LightComponent; }

private:
	UPROPERTY()
	TObjectPtr<ULightComponent> LightComponent;
};
