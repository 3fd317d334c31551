// What a camera sees: FMinimalViewInfo, and the projection modes.
#pragma once

#include "CoreMinimal.h"
#include "Engine/Scene.h"
#include "CameraTypes.generated.h"

UENUM()
namespace ECameraProjectionMode
{
	enum Type : int
	{
		Perspective,
		Orthographic,
	};
}

USTRUCT()
struct FMinimalViewInfo
{
	GENERATED_BODY()

	UPROPERTY()
	FVector Location = FVector::ZeroVector;

	UPROPERTY()
	FRotator Rotation = FRotator::ZeroRotator;

	/** Horizontal field of view in degrees (perspective). */
	UPROPERTY()
	float FOV = 90.f;

	/** Width of the view in world units (orthographic). */
	UPROPERTY()
	float OrthoWidth = 512.f;

	/** Width over height. */
	UPROPERTY()
	float AspectRatio = 1.33333333f;

	/** Black bars keep the aspect ratio. */
	UPROPERTY()
	bool bConstrainAspectRatio = false;

	UPROPERTY()
	ECameraProjectionMode::Type ProjectionMode = ECameraProjectionMode::Perspective;

	/** How much PostProcessSettings count, 0..1. */
	float PostProcessBlendWeight = 0.0f;
	FPostProcessSettings PostProcessSettings;
};
