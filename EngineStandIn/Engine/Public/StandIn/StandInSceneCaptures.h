// Test controls of the synthetic renderer: every CaptureScene of a scene capture component is recorded with
// what it rendered with (source, target, view, show flags, post-process materials, the renderer's console
// variables and the view extensions' overrides), and the manager counters the warm-up reads are reachable.
//
// The renderer draws each visible primitive as the screen rectangle of its world bounds (as seen through the
// capture's projection) at the depth of its nearest corner, in a flat colour of its first material (or of its
// owner's label), over a sky of (R 110, G 160, B 220). Scene depth is in centimetres, 16777216 where nothing
// is drawn. Custom depth and stencil come from primitives that render custom depth; stencil values need
// "r.CustomDepth" 3. A post-process material that replaces the tonemapper is evaluated as data per pixel.
// With the TemporalAA show flag on, each capture renders with a sub-pixel jitter and blends into the
// component's history by "r.TemporalAACurrentFrameWeight" (a camera cut starts a fresh history).
#pragma once

#include "Camera/CameraTypes.h"
#include "Components/SceneCaptureComponent.h"
#include "CoreMinimal.h"
#include "Math/Vector4.h"
#include "ShowFlags.h"

class UObject;
class USceneCaptureComponent2D;
class UTextureRenderTarget2D;

struct FStandInSceneCaptureRecord
{
	TWeakObjectPtr<USceneCaptureComponent2D> Component;
	ESceneCaptureSource CaptureSource = SCS_SceneColorHDR;
	TWeakObjectPtr<UTextureRenderTarget2D> Target;
	FIntPoint TargetSize = FIntPoint(0, 0);
	FEngineShowFlags ShowFlags;
	TArray<FEngineShowFlagsSetting> ShowFlagSettings;
	FVector Location = FVector::ZeroVector;
	FRotator Rotation = FRotator::ZeroRotator;
	ECameraProjectionMode::Type ProjectionType = ECameraProjectionMode::Perspective;
	float FOVAngle = 0.0f;
	float OrthoWidth = 0.0f;
	float PostProcessBlendWeight = 0.0f;
	/** The post-process materials with a positive weight. */
	TArray<TWeakObjectPtr<UObject>> Blendables;
	bool bCameraCut = false;
	/** Text values of the renderer's console variables at the capture. */
	FString AntiAliasingMethod;
	FString TemporalAACurrentFrameWeight;
	FString SubsurfaceScattering;
	FString CustomDepth;
	/** The view extensions set a diffuse override (its rgb). */
	bool bDiffuseOverride = false;
	FVector4f DiffuseOverride;
	FVector4f SpecularOverride;
	/** The primitives drawn, by path name. */
	TArray<FString> Primitives;
};

struct ENGINE_API FStandInSceneCaptures
{
	/** USceneCaptureComponent::SetShowFlagSettings and GetShowFlagSettings, and USceneCaptureComponent2D::CaptureScene
	 *  (the classes are MinimalAPI: other modules do not link them). */
	static void SetShowFlagSettings(USceneCaptureComponent* Component, const TArray<FEngineShowFlagsSetting>& InShowFlagSettings);
	static TArray<FEngineShowFlagsSetting> GetShowFlagSettings(const USceneCaptureComponent* Component);
	static void CaptureScene(USceneCaptureComponent2D* Component);
	static TArray<FStandInSceneCaptureRecord> GetCaptures();
	static void Reset();

	/** The flat colour the renderer gives a primitive (sRGB bytes, alpha 255). */
	static FColor ColorOf(const class UPrimitiveComponent* Primitive);
	/** The scene depth of pixels where nothing is drawn. */
	static constexpr float BackgroundDepth = 16777216.0f;
	/** The colour of pixels where nothing is drawn. */
	static FColor SkyColor() { return FColor(110, 160, 220, 255); }

	/** The shader jobs GShaderCompilingManager reports as unfinished. */
	static void SetShaderJobs(int32 NumJobs);
	/** The assets FAssetCompilingManager reports as still compiling. */
	static void SetCompilingAssets(int32 NumAssets);
	/** The views handed to IStreamingManager::AddViewInformation so far. */
	static int32 GetNumStreamingViews();
};
