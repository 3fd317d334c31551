// UMoviePipelinePIEExecutor: renders a Movie Render Queue queue in a Play In Editor session, one job after
// another, on the engine's core ticks.
//
// Here each job plays its sequence's playback range frame by frame (a few frames per core tick) with the
// synthetic renderer: every enabled deferred pass of the job's configuration draws its picture at the output
// resolution ("FinalImage"; "FinalImage" followed by the name of each enabled extra post-process material;
// "LightingOnly"), the merged frame goes to every enabled output setting, and the outputs finalize when the
// job's last frame is out. The per-job event reports the job's success; a classic job's output data carries
// no file list. A job with a graph preset renders through its graph instead and reports the files it wrote. The finished event reports whether every job succeeded. Test controls live in
// StandIn/StandInMovieRenderQueue.h.
#pragma once

#include "Containers/Ticker.h"
#include "CoreMinimal.h"
#include "MoviePipelineBase.h"
#include "MoviePipelineLinearExecutor.h"
#include "MoviePipelinePIEExecutor.generated.h"

class FMoviePipelineGraphRender;
class UMoviePipeline;
class UMoviePipelineExecutorJob;
class UMoviePipelineQueue;

UCLASS()
class MOVIERENDERPIPELINEEDITOR_API UMoviePipelinePIEExecutor : public UMoviePipelineLinearExecutorBase
{
	GENERATED_BODY()

public:
	UMoviePipelinePIEExecutor(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
	virtual ~UMoviePipelinePIEExecutor() override;

	virtual void Execute(UMoviePipelineQueue* InPipelineQueue) override;
	virtual bool IsRendering() const override { return bRendering; }
	virtual void CancelAllJobs() override;

	/** Each finished job's outcome. */
	FMoviePipelineWorkFinishedNative& OnIndividualJobWorkFinished() { return IndividualJobWorkFinishedDelegateNative; }

private:
	bool Tick(float DeltaTime);
	/** Sets up the next job's pipeline; false when the job cannot render. */
	bool StartJob();
	void FinishJob(bool bSuccess);
	void FinishExecutor(bool bSuccess);
	void RenderFrame(int32 SourceFrame, int32 OutputFrame);

	UPROPERTY()
	TObjectPtr<UMoviePipelineQueue> Queue;

	UPROPERTY()
	TObjectPtr<UMoviePipeline> Pipeline;

	/** The graph render of the current job, when it has a graph preset. */
	TSharedPtr<FMoviePipelineGraphRender> GraphRender;
	TArray<UMoviePipelineExecutorJob*> Jobs;
	int32 JobIndex = 0;
	/** Display-rate frames of the current job's sequence, and the next one to render. */
	TArray<int32> Frames;
	int32 NextFrame = 0;
	bool bRendering = false;
	bool bCancelRequested = false;
	bool bAnyJobFailed = false;
	bool bStartedPlaySession = false;
	FTSTicker::FDelegateHandle TickHandle;
	FMoviePipelineWorkFinishedNative IndividualJobWorkFinishedDelegateNative;
};
