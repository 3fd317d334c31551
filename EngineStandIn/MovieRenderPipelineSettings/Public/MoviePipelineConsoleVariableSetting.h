// UMoviePipelineConsoleVariableSetting: console variables a job sets while it renders.
#pragma once

#include "CoreMinimal.h"
#include "MoviePipelineSetting.h"
#include "MoviePipelineConsoleVariableSetting.generated.h"

/** A MinimalAPI class, as in the engine: other modules link its type; AddOrUpdateConsoleVariable is a UFUNCTION,
 *  which ProcessEvent reaches. */
UCLASS(MinimalAPI, BlueprintType)
class UMoviePipelineConsoleVariableSetting : public UMoviePipelineSetting
{
	GENERATED_BODY()

public:
	UMoviePipelineConsoleVariableSetting(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Sets the variable's value for the render, replacing an earlier one of the same name; true. */
	UFUNCTION(BlueprintCallable, Category = "Settings")
	bool AddOrUpdateConsoleVariable(const FString& Name, const float Value);

private:
	friend struct FStandInMovieRenderQueue;

	/** The variables in the order first added, with their values. */
	TMap<FString, float> ConsoleVariables;
};
