// USceneCaptureComponent2D: a scene capture through a perspective or orthographic camera into a 2D render
// target, with the post-process settings of a camera.
#pragma once

#include "CoreMinimal.h"
#include "Camera/CameraTypes.h"
#include "Components/SceneCaptureComponent.h"
#include "Engine/Scene.h"
#include "SceneCaptureComponent2D.generated.h"

class UTextureRenderTarget2D;

/** A MinimalAPI class, as in the engine: other modules link its type and constructor (a class of another module
 *  derives from it); CaptureScene is a UFUNCTION, which ProcessEvent reaches. */
UCLASS(MinimalAPI)
class USceneCaptureComponent2D : public USceneCaptureComponent
{
	GENERATED_BODY()

public:
	ENGINE_API USceneCaptureComponent2D(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Renders the scene into TextureTarget now (the drawing is queued on the render thread). */
	UFUNCTION(BlueprintCallable, Category = "Rendering|SceneCapture")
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
