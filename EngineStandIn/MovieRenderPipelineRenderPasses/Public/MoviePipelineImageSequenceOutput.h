// Image sequence outputs: every pass of each merged frame written as an image file named from the job's output
// setting ({render_pass}, {frame_number} padded as the setting says), in the job's folder. The stand-in has
// the PNG output only.
#pragma once

#include "CoreMinimal.h"
#include "MoviePipelineOutputBase.h"
#include "MoviePipelineImageSequenceOutput.generated.h"

UCLASS(Abstract)
class MOVIERENDERPIPELINERENDERPASSES_API UMoviePipelineImageSequenceOutputBase : public UMoviePipelineOutputBase
{
	GENERATED_BODY()

public:
	UMoviePipelineImageSequenceOutputBase();

protected:
	virtual void OnReceiveImageDataImpl(FMoviePipelineMergerOutputFrame* InMergedOutputFrame) override;
};

UCLASS()
class MOVIERENDERPIPELINERENDERPASSES_API UMoviePipelineImageSequenceOutput_PNG : public UMoviePipelineImageSequenceOutputBase
{
	GENERATED_BODY()

public:
	UMoviePipelineImageSequenceOutput_PNG();
};
