// Test and host helper that places cine cameras.
#pragma once

#include "CoreMinimal.h"

class ACineCameraActor;
class UWorld;

struct CINEMATICCAMERA_API FStandInCineCameras
{
	/** A cine camera actor labelled Label at Location looking along Rotation, with that focal length. */
	static ACineCameraActor* Spawn(UWorld* World, const FString& Label, const FVector& Location, const FRotator& Rotation, float FocalLength = 35.f);
};
