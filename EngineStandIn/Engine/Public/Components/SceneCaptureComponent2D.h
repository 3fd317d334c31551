// USceneCaptureComponent2D: a scene capture through a perspective or orthographic camera into a 2D render
// target, with the post-process settings of a camera.
#pragma once

#include "CoreMinimal.h"
#include "Camera/CameraTypes.h"
#include "Components/SceneCaptureComponent.h"
#include "Engine/Scene.h"
#include "SceneCaptureComponent2D.generated.h"

class UTextureRenderTarget2D;

UCLASS()
class ENGINE_API USceneCaptureComponent2D : public USceneCaptureComponent
{
	GENERATED_BODY()

public:
	USceneCaptureComponent2D(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Renders the scene into TextureTarget now (the drawing is queued on the render thread). */
	void CaptureScene();

	ECameraProjectionMode::Type ProjectionType = ECameraProjectionMode::Perspective;
	/** Horizontal field of view, degrees. */
	float FOVAngle = 90.f;
	float OrthoWidth = 512.f;

	UPROPERTY()
	TObjectPtr<UTextureRenderTarget2D> TextureTarget;

	FPostProcessSettings PostProcessSettings;
	float PostProcessBlendWeight = 1.0f;
	/** The next capture starts a fresh temporal history; cleared by the capture. */
	bool bCameraCutThisFrame = false;
};
