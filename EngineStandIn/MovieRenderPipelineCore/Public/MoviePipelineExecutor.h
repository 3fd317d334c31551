// UMoviePipelineExecutorBase: runs the jobs of a Movie Render Queue queue and reports each finished job and the
// end of the whole queue through its two native events.
#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "MovieRenderPipelineDataTypes.h"
#include "UObject/Object.h"
#include "MoviePipelineExecutor.generated.h"

class UMoviePipelineExecutorBase;
class UMoviePipelineQueue;

/** The executor, and whether every job of the queue succeeded. */
DECLARE_MULTICAST_DELEGATE_TwoParams(FOnMoviePipelineExecutorFinishedNative, UMoviePipelineExecutorBase*, bool);

UCLASS(Abstract)
class MOVIERENDERPIPELINECORE_API UMoviePipelineExecutorBase : public UObject
{
	GENERATED_BODY()

public:
	UMoviePipelineExecutorBase(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Starts rendering the queue's jobs in order. */
	virtual void Execute(UMoviePipelineQueue* InPipelineQueue) {}
	/** Whether a queue is being rendered. */
	virtual bool IsRendering() const { return false; }
	/** Stops the job being rendered and skips the rest; the executor then finishes without success. */
	virtual void CancelAllJobs() {}

	FOnMoviePipelineExecutorFinishedNative& OnExecutorFinished() { return OnExecutorFinishedDelegateNative; }

protected:
	FOnMoviePipelineExecutorFinishedNative OnExecutorFinishedDelegateNative;
};
