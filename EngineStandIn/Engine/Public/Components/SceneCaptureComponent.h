// USceneCaptureComponent: renders the scene from its place into a render target when asked; what it draws is
// set by its show flags, its capture source and its show-only list.
#pragma once

#include "CoreMinimal.h"
#include "Components/SceneComponent.h"
#include "ShowFlags.h"
#include "SceneCaptureComponent.generated.h"

class UPrimitiveComponent;

/** One entry of a scene capture's show-flag list: a flag by name and its state. */
USTRUCT(BlueprintType)
struct FEngineShowFlagsSetting
{
	GENERATED_BODY()

	UPROPERTY()
	FString ShowFlagName;

	UPROPERTY()
	bool Enabled = false;

	bool operator==(const FEngineShowFlagsSetting& Other) const { return ShowFlagName == Other.ShowFlagName && Enabled == Other.Enabled; }
};

/** What a scene capture writes into its target. */
enum ESceneCaptureSource : int
{
	SCS_SceneColorHDR,
	SCS_SceneColorHDRNoAlpha,
	SCS_FinalColorLDR,
	SCS_SceneColorSceneDepth,
	SCS_SceneDepth,
	SCS_DeviceDepth,
	SCS_Normal,
	SCS_BaseColor,
	SCS_FinalColorHDR,
	SCS_FinalToneCurveHDR,
};

enum class ESceneCapturePrimitiveRenderMode : uint8
{
	PRM_LegacySceneCapture,
	PRM_RenderScenePrimitives,
	PRM_UseShowOnlyList,
};

/** A MinimalAPI class, as in the engine: other modules link its type and constructor (classes of other modules
 *  derive from it); the show flag settings are set and read through UFUNCTIONs, which ProcessEvent reaches. */
UCLASS(Abstract, MinimalAPI)
class USceneCaptureComponent : public USceneComponent
{
	GENERATED_BODY()

public:
	ENGINE_API USceneCaptureComponent(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Applies every entry of the list to ShowFlags (from the default flags) and keeps the list. */
	UFUNCTION(BlueprintSetter)
	void SetShowFlagSettings(const TArray<FEngineShowFlagsSetting>& InShowFlagSettings);
	UFUNCTION(BlueprintGetter)
	const TArray<FEngineShowFlagsSetting>& GetShowFlagSettings() const;

	FEngineShowFlags ShowFlags;
	TArray<FEngineShowFlagsSetting> ShowFlagSettings;

	ESceneCapturePrimitiveRenderMode PrimitiveRenderMode = ESceneCapturePrimitiveRenderMode::PRM_RenderScenePrimitives;
	/** With PRM_UseShowOnlyList, only these are drawn. */
	TArray<TWeakObjectPtr<UPrimitiveComponent>> ShowOnlyComponents;

	ESceneCaptureSource CaptureSource = SCS_SceneColorHDR;
	bool bCaptureEveryFrame = true;
	bool bCaptureOnMovement = true;
	/** Keeps the view state (and the temporal history with it) between captures. */
	bool bAlwaysPersistRenderingState = false;
};
