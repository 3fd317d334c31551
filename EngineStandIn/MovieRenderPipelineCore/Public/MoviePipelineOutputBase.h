// UMoviePipelineOutputBase: a setting that receives the merged frames of a render and writes them somewhere.
#pragma once

#include "CoreMinimal.h"
#include "MoviePipelineSetting.h"
#include "MoviePipelineOutputBase.generated.h"

struct FMoviePipelineMergerOutputFrame;

UCLASS(Abstract)
class MOVIERENDERPIPELINECORE_API UMoviePipelineOutputBase : public UMoviePipelineSetting
{
	GENERATED_BODY()

public:
	UMoviePipelineOutputBase(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** The pipeline hands each merged frame here, on the game thread. */
	void OnReceiveImageData(FMoviePipelineMergerOutputFrame* InMergedOutputFrame) { OnReceiveImageDataImpl(InMergedOutputFrame); }
	/** The pipeline has handed over its last frame: files that span the render are written now. */
	void BeginFinalize() { BeginFinalizeImpl(); }

protected:
	virtual void OnReceiveImageDataImpl(FMoviePipelineMergerOutputFrame* InMergedOutputFrame) {}
	virtual void BeginFinalizeImpl() {}
};
