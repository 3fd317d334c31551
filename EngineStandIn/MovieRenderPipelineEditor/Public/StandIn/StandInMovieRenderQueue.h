// Test controls of the Movie Render Queue executor: how many frames it renders per core tick, scripted faults
// per job (by job name), the jobs it started, and the state and progress of a pipeline.
#pragma once

#include "CoreMinimal.h"

class UMoviePipelineBase;
class UMoviePipelineConsoleVariableSetting;
enum class EMovieRenderPipelineState : uint8;

struct MOVIERENDERPIPELINEEDITOR_API FStandInMovieRenderQueue
{
	/** Frames rendered per core tick (4 until set; at least 1). */
	static void SetFramesPerTick(int32 Frames);
	static int32 GetFramesPerTick();

	/** The job renders all its frames and then reports failure; the executor goes on and finishes without success. */
	static void FailJob(const FString& JobName);
	/** The executor ends without success while the job renders, without a per-job event for it. */
	static void AbortInJob(const FString& JobName);
	/** While the job renders, another thread writes Line to the log under Category with Error verbosity. */
	static void LogErrorInJob(const FString& JobName, const FString& Category, const FString& Line);
	/** The job stops after its first frame and never finishes unless cancelled. */
	static void HangInJob(const FString& JobName);

	/** Names of the jobs the executors started, in order. */
	static const TArray<FString>& GetStartedJobs();

	/** Sets a pipeline's state and output frame counts, as a running render would. */
	static void SetPipelineProgress(UMoviePipelineBase* Pipeline, EMovieRenderPipelineState State, int32 FramesDone, int32 FramesTotal);

	/** The console variables a job's setting holds, in the order first added, with their values. */
	static TMap<FString, float> GetConsoleVariables(const UMoviePipelineConsoleVariableSetting& Setting);

	/** Forgets every scripted fault and started job, and sets 4 frames per tick. */
	static void Reset();
};
