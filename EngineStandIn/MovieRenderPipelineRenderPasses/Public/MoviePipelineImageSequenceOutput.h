// Image sequence outputs: every pass of each merged frame written as an image file named from the job's output
// setting ({render_pass}, {frame_number} padded as the setting says), in the job's folder. The stand-in has
// the PNG output only.
#pragma once

#include "CoreMinimal.h"
#include "MoviePipelineOutputBase.h"
#include "MoviePipelineImageSequenceOutput.generated.h"

/** A MinimalAPI class, as in the engine: other modules link its type and the members whose export mark a public
 *  source shows. None is (the classes derived from it are of its own module); the constructor, destructor and the
 *  virtual function the plugin's PNG output derives and calls stay exported here, unsettled (see the module's
 *  API.md). */
UCLASS(MinimalAPI, Blueprintable, Abstract)
class UMoviePipelineImageSequenceOutputBase : public UMoviePipelineOutputBase
{
	GENERATED_BODY()

public:
	MOVIERENDERPIPELINERENDERPASSES_API UMoviePipelineImageSequenceOutputBase();
	MOVIERENDERPIPELINERENDERPASSES_API virtual ~UMoviePipelineImageSequenceOutputBase() override;

protected:
	MOVIERENDERPIPELINERENDERPASSES_API virtual void OnReceiveImageDataImpl(FMoviePipelineMergerOutputFrame* InMergedOutputFrame) override;
};

UCLASS()
class MOVIERENDERPIPELINERENDERPASSES_API UMoviePipelineImageSequenceOutput_PNG : public UMoviePipelineImageSequenceOutputBase
{
	GENERATED_BODY()

public:
	UMoviePipelineImageSequenceOutput_PNG();
};
