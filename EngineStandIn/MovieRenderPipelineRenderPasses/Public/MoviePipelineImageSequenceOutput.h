// UMoviePipelineImageSequenceOutputBase: writes every pass of each merged frame as an image file named from the
// job's output setting ({render_pass}, {frame_number} padded as the setting says), in the job's folder.
#pragma once

#include "CoreMinimal.h"
#include "IImageWrapperModule.h"
#include "MoviePipelineOutputBase.h"
#include "MoviePipelineImageSequenceOutput.generated.h"

UCLASS(Abstract)
class MOVIERENDERPIPELINESETTINGS_API UMoviePipelineImageSequenceOutputBase : public UMoviePipelineOutputBase
{
	GENERATED_BODY()

public:
	UMoviePipelineImageSequenceOutputBase(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

protected:
	virtual void OnReceiveImageDataImpl(FMoviePipelineMergerOutputFrame* InMergedOutputFrame) override;

	/** PNG or JPEG. */
	EImageFormat OutputFormat = EImageFormat::PNG;
};
