// The deferred render passes of Movie Render Queue: the full beauty pass with extra post-process material
// passes, and the lighting-only pass built on it.
#pragma once

#include "CoreMinimal.h"
#include "MoviePipelineSetting.h"
#include "UObject/SoftObjectPtr.h"
#include "MoviePipelineDeferredPasses.generated.h"

class UMaterialInterface;

/** One extra picture rendered through a post-process material; its pass is named after the beauty plus Name. */
struct FMoviePipelinePostProcessPass
{
	bool bEnabled = true;
	/** Rendered at 32 bits per channel instead of 8. */
	bool bHighPrecisionOutput = false;
	TSoftObjectPtr<UMaterialInterface> Material;
	FString Name;
};

UCLASS()
class MOVIERENDERPIPELINERENDERPASSES_API UMoviePipelineDeferredPassBase : public UMoviePipelineSetting
{
	GENERATED_BODY()

public:
	UMoviePipelineDeferredPassBase(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	TArray<FMoviePipelinePostProcessPass> AdditionalPostProcessMaterials;
};

UCLASS()
class MOVIERENDERPIPELINERENDERPASSES_API UMoviePipelineDeferredPass_LightingOnly : public UMoviePipelineDeferredPassBase
{
	GENERATED_BODY()

public:
	UMoviePipelineDeferredPass_LightingOnly(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
};
