#include "MoviePipelineConsoleVariableSetting.h"

#include "Modules/ModuleManager.h"

UMoviePipelineConsoleVariableSetting::UMoviePipelineConsoleVariableSetting(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

bool UMoviePipelineConsoleVariableSetting::AddOrUpdateConsoleVariable(const FString& Name, const float Value)
{
	ConsoleVariables.Add(Name, Value);
	return true;
}

IMPLEMENT_MODULE(FDefaultModuleImpl, MovieRenderPipelineSettings)
