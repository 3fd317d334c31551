// UMoviePipeline: one running render of a job.
#pragma once

#include "CoreMinimal.h"
#include "MoviePipelineBase.h"
#include "MoviePipeline.generated.h"

class UMoviePipelinePrimaryConfig;

UCLASS()
class MOVIERENDERPIPELINECORE_API UMoviePipeline : public UMoviePipelineBase
{
	GENERATED_BODY()

public:
	UMoviePipeline(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Starts rendering with the configuration: every setting learns its pipeline. */
	void Initialize(UMoviePipelinePrimaryConfig* InPrimaryConfig);
	UMoviePipelinePrimaryConfig* GetPipelinePrimaryConfig() const { return PrimaryConfig; }

private:
	UPROPERTY()
	TObjectPtr<UMoviePipelinePrimaryConfig> PrimaryConfig;
};
