// UMoviePipelineBlueprintLibrary: questions about a running classic Movie Render Queue pipeline.
#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "MoviePipelineBlueprintLibrary.generated.h"

class UMoviePipeline;

UCLASS()
class MOVIERENDERPIPELINECORE_API UMoviePipelineBlueprintLibrary : public UBlueprintFunctionLibrary
{
	GENERATED_BODY()

public:

	/** The share of the output frames rendered so far, 0 to 1; 0 for no pipeline. */
	static float GetCompletionPercentage(const UMoviePipeline* InPipeline);
};
