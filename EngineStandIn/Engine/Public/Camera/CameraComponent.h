// UCameraComponent: a camera: field of view, aspect ratio and projection, and the view it gives.
#pragma once

#include "CoreMinimal.h"
#include "Camera/CameraTypes.h"
#include "Components/SceneComponent.h"
#include "CameraComponent.generated.h"

UCLASS()
class ENGINE_API UCameraComponent : public USceneComponent
{
	GENERATED_BODY()

public:
	UCameraComponent(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Horizontal field of view in degrees. */
	UPROPERTY()
	float FieldOfView = 90.f;

	UPROPERTY()
	float OrthoWidth = 512.f;

	/** Width over height. */
	UPROPERTY()
	float AspectRatio = 1.777778f;

	UPROPERTY()
	bool bConstrainAspectRatio = false;

	UPROPERTY()
	ECameraProjectionMode::Type ProjectionMode = ECameraProjectionMode::Perspective;

	/** The camera's post-process values and how much they count. */
	FPostProcessSettings PostProcessSettings;
	float PostProcessBlendWeight = 1.0f;

	virtual void SetFieldOfView(float InFieldOfView) { FieldOfView = InFieldOfView; }
	void SetAspectRatio(float InAspectRatio) { AspectRatio = InAspectRatio; }
	void SetConstraintAspectRatio(bool bInConstrainAspectRatio) { bConstrainAspectRatio = bInConstrainAspectRatio; }
	void SetProjectionMode(ECameraProjectionMode::Type InProjectionMode) { ProjectionMode = InProjectionMode; }
	void SetOrthoWidth(float InOrthoWidth) { OrthoWidth = InOrthoWidth; }

	/** The view from the component: its world location and rotation, and its lens values. */
	virtual void GetCameraView(float DeltaTime, FMinimalViewInfo& DesiredView);
};
