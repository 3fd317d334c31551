// UMoviePipelineBase: what every running Movie Render Queue render shares, the classic pipeline and the render
// graph's: its state and how far its output frames have come.
#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "MovieRenderPipelineDataTypes.h"
#include "UObject/Object.h"
#include "MoviePipelineBase.generated.h"

/** The outcome of one finished job. */
DECLARE_MULTICAST_DELEGATE_OneParam(FMoviePipelineWorkFinishedNative, FMoviePipelineOutputData);

UCLASS(Abstract)
class MOVIERENDERPIPELINECORE_API UMoviePipelineBase : public UObject
{
	GENERATED_BODY()

public:
	UMoviePipelineBase(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	EMovieRenderPipelineState GetPipelineState() const { return PipelineState; }

protected:
	friend class UMoviePipelineBlueprintLibrary;
	friend class UMovieGraphBlueprintLibrary;
	friend struct FStandInMovieRenderQueue;
	friend class UMoviePipelinePIEExecutor;

	EMovieRenderPipelineState PipelineState = EMovieRenderPipelineState::Uninitialized;
	/** Output frames handed to the outputs so far, and in all. */
	int32 OutputFramesDone = 0;
	int32 OutputFramesTotal = 0;
};
