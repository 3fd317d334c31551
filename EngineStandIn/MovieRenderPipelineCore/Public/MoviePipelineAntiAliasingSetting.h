// UMoviePipelineAntiAliasingSetting: samples per frame and warm-up frames of a job.
#pragma once

#include "CoreMinimal.h"
#include "MoviePipelineSetting.h"
#include "MoviePipelineAntiAliasingSetting.generated.h"

UCLASS()
class MOVIERENDERPIPELINECORE_API UMoviePipelineAntiAliasingSetting : public UMoviePipelineSetting
{
	GENERATED_BODY()

public:
	UMoviePipelineAntiAliasingSetting(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	int32 SpatialSampleCount = 1;
	int32 TemporalSampleCount = 1;
	bool bOverrideAntiAliasing = false;
	/** Frames rendered and thrown away before the first kept frame. */
	int32 RenderWarmUpCount = 32;
	/** Warm up over the camera cut's lead-in instead of at its first frame. */
	bool bUseCameraCutForWarmUp = true;
	int32 EngineWarmUpCount = 0;
};
