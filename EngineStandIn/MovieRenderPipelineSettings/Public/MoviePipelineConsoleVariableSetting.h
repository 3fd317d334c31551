// UMoviePipelineConsoleVariableSetting: console variables a job sets while it renders.
#pragma once

#include "CoreMinimal.h"
#include "MoviePipelineSetting.h"
#include "MoviePipelineConsoleVariableSetting.generated.h"

UCLASS()
class MOVIERENDERPIPELINESETTINGS_API UMoviePipelineConsoleVariableSetting : public UMoviePipelineSetting
{
	GENERATED_BODY()

public:
	UMoviePipelineConsoleVariableSetting(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Sets the variable's value for the render, replacing an earlier one of the same name; true. */
	bool AddOrUpdateConsoleVariable(const FString& Name, const float Value);

private:
	friend struct FStandInMovieRenderQueue;

	/** The variables in the order first added, with their values. */
	TMap<FString, float> ConsoleVariables;
};
