#include "MoviePipelineDeferredPasses.h"

#include "Modules/ModuleManager.h"

UMoviePipelineDeferredPassBase::UMoviePipelineDeferredPassBase(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMoviePipelineDeferredPass_LightingOnly::UMoviePipelineDeferredPass_LightingOnly(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

IMPLEMENT_MODULE(FDefaultModuleImpl, MovieRenderPipelineRenderPasses)
