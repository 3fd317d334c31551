// ACineCameraActor: a camera actor whose camera is a cine camera component.
#pragma once

#include "CoreMinimal.h"
#include "Camera/CameraActor.h"
#include "CineCameraActor.generated.h"

class UCineCameraComponent;

UCLASS()
class CINEMATICCAMERA_API ACineCameraActor : public ACameraActor
{
	GENERATED_BODY()

public:
	ACineCameraActor(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	UCineCameraComponent* GetCineCameraComponent() const;
};
