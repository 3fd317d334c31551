// UMovieGraphPipeline: one running render of a job through a Movie Render Graph.
#pragma once

#include "CoreMinimal.h"
#include "MoviePipelineBase.h"
#include "MovieGraphPipeline.generated.h"

UCLASS()
class MOVIERENDERPIPELINECORE_API UMovieGraphPipeline : public UMoviePipelineBase
{
	GENERATED_BODY()

public:
	UMovieGraphPipeline(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
};
