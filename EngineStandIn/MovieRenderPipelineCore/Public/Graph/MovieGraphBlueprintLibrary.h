// UMovieGraphBlueprintLibrary: questions about a running Movie Render Graph pipeline.
#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "MovieGraphBlueprintLibrary.generated.h"

class UMovieGraphPipeline;

/** A MinimalAPI class, as in the engine: other modules link its type; its functions are UFUNCTIONs, which
 *  ProcessEvent reaches on the class default object. */
UCLASS(MinimalAPI, Meta = (ScriptName = "MovieGraphLibrary"))
class UMovieGraphBlueprintLibrary : public UBlueprintFunctionLibrary
{
	GENERATED_BODY()

public:

	/** The share of the output frames rendered so far, 0 to 1; 0 for no pipeline. */
	UFUNCTION(BlueprintPure, Category = "Movie Graph")
	static float GetCompletionPercentage(const UMovieGraphPipeline* InPipeline);
};
