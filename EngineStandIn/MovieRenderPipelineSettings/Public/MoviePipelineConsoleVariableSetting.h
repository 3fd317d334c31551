// UMoviePipelineConsoleVariableSetting: console variables a job sets while it renders.
#pragma once

#include "CoreMinimal.h"
#include "MoviePipelineSetting.h"
#include "MoviePipelineConsoleVariableSetting.generated.h"

UCLASS()
class MOVIERENDERPIPELINECORE_API UMoviePipelineConsoleVariableSetting : public UMoviePipelineSetting
{
	GENERATED_BODY()

public:
	UMoviePipelineConsoleVariableSetting(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Sets the variable's value for the render, replacing an earlier one of the same name; true. */
	bool AddOrUpdateConsoleVariable(const FString& InName, const float InValue);
	/** The variables in the order first added, with their values. */
	TMap<FString, float> GetConsoleVariables() const { return ConsoleVariables; }

private:
	TMap<FString, float> ConsoleVariables;
};
