// Test controls of the Movie Render Queue stand-in. UMoviePipelineQueue and UMoviePipelineConfigBase are MinimalAPI
// classes, so other modules do not link their functions; the tests and the stand-in's other modules reach these here.
#pragma once

#include "CoreMinimal.h"
#include "Templates/SubclassOf.h"

class UMoviePipelineConfigBase;
class UMoviePipelineExecutorJob;
class UMoviePipelineQueue;
class UMoviePipelineSetting;

namespace StandInMoviePipeline
{
	/** UMoviePipelineQueue::GetJobs and AllocateNewJob. */
	MOVIERENDERPIPELINECORE_API TArray<UMoviePipelineExecutorJob*> GetJobs(const UMoviePipelineQueue* Queue);
	MOVIERENDERPIPELINECORE_API UMoviePipelineExecutorJob* AllocateNewJob(UMoviePipelineQueue* Queue, TSubclassOf<UMoviePipelineExecutorJob> InJobType);
	/** UMoviePipelineConfigBase::GetUserSettings, FindSettingByClass and FindOrAddSettingByClass. */
	MOVIERENDERPIPELINECORE_API TArray<UMoviePipelineSetting*> GetUserSettings(const UMoviePipelineConfigBase* Config);
	MOVIERENDERPIPELINECORE_API UMoviePipelineSetting* FindSettingByClass(const UMoviePipelineConfigBase* Config, TSubclassOf<UMoviePipelineSetting> InClass, bool bIncludeDisabledSettings = false, bool bExactMatch = false);
	MOVIERENDERPIPELINECORE_API UMoviePipelineSetting* FindOrAddSettingByClass(UMoviePipelineConfigBase* Config, TSubclassOf<UMoviePipelineSetting> InClass, bool bIncludeDisabledSettings = false, bool bExactMatch = false);
}
