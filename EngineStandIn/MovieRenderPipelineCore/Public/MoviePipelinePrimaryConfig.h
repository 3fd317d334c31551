// UMoviePipelinePrimaryConfig: the configuration a queued job renders with.
#pragma once

#include "CoreMinimal.h"
#include "MoviePipelineConfigBase.h"
#include "MoviePipelinePrimaryConfig.generated.h"

UCLASS()
class MOVIERENDERPIPELINECORE_API UMoviePipelinePrimaryConfig : public UMoviePipelineConfigBase
{
	GENERATED_BODY()

public:
	UMoviePipelinePrimaryConfig(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
};
