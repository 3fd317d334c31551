// UMovieGraphBlueprintLibrary: questions about a running Movie Render Graph pipeline.
#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "MovieGraphBlueprintLibrary.generated.h"

class UMovieGraphPipeline;

UCLASS()
class MOVIERENDERPIPELINECORE_API UMovieGraphBlueprintLibrary : public UBlueprintFunctionLibrary
{
	GENERATED_BODY()

public:

	/** The share of the output frames rendered so far, 0 to 1; 0 for no pipeline. */
	static float GetCompletionPercentage(const UMovieGraphPipeline* InPipeline);
};
