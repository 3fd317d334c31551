// UMoviePipelineLinearExecutorBase: an executor that renders the jobs of its queue one after another.
#pragma once

#include "CoreMinimal.h"
#include "MoviePipelineExecutor.h"
#include "MoviePipelineLinearExecutor.generated.h"

UCLASS(Abstract)
class MOVIERENDERPIPELINECORE_API UMoviePipelineLinearExecutorBase : public UMoviePipelineExecutorBase
{
	GENERATED_BODY()

public:
	UMoviePipelineLinearExecutorBase(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
};
