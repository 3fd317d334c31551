// A Movie Render Queue output that writes the beauty of listed frames as PNG files whose names carry the frame
// number, and nothing else. A clip job gets exact stills from it on the side; a still job renders only it.
#pragma once

#include "CoreMinimal.h"
#include "MoviePipelineImageSequenceOutput.h"
#include "ZizevaFramePngOutput.generated.h"

UCLASS()
class UZizevaFramePngOutput : public UMoviePipelineImageSequenceOutput_PNG
{
	GENERATED_BODY()

public:
	UZizevaFramePngOutput();

	/** Display-rate frame numbers of the root sequence. */
	UPROPERTY()
	TArray<int32> Frames;

protected:
	virtual void OnReceiveImageDataImpl(FMoviePipelineMergerOutputFrame* InMergedOutputFrame) override;
};
