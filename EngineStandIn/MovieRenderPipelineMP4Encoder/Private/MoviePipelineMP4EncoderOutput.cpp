#include "MoviePipelineMP4EncoderOutput.h"

#include "Modules/ModuleManager.h"

UMoviePipelineMP4EncoderOutput::UMoviePipelineMP4EncoderOutput(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

IMPLEMENT_MODULE(FDefaultModuleImpl, MovieRenderPipelineMP4Encoder)
