// ACameraActor: a camera placed in a level.
#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "CameraActor.generated.h"

class UCameraComponent;

UCLASS()
class ENGINE_API ACameraActor : public AActor
{
	GENERATED_BODY()

public:
	ACameraActor(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	UCameraComponent* GetCameraComponent() const { return CameraComponent; }

private:
	UPROPERTY()
	TObjectPtr<UCameraComponent> CameraComponent;

	UPROPERTY()
	TObjectPtr<USceneComponent> SceneComponent;
};
