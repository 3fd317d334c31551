#include "Graph/MovieGraphBlueprintLibrary.h"
#include "Graph/MovieGraphConfig.h"
#include "Graph/MovieGraphPipeline.h"
#include "MoviePipelineBlueprintLibrary.h"
#include "MoviePipelineExecutor.h"
#include "MoviePipelineLinearExecutor.h"
#include "MoviePipeline.h"
#include "MoviePipelineAntiAliasingSetting.h"
#include "MoviePipelineConfigBase.h"
#include "MoviePipelineOutputBase.h"
#include "MoviePipelineOutputSetting.h"
#include "MoviePipelinePrimaryConfig.h"
#include "MoviePipelineQueue.h"
#include "MoviePipelineSetting.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInMoviePipeline.h"

UMoviePipelineSetting::UMoviePipelineSetting(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMoviePipelineConfigBase::UMoviePipelineConfigBase(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMoviePipelinePrimaryConfig::UMoviePipelinePrimaryConfig(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMoviePipelineOutputSetting::UMoviePipelineOutputSetting(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMoviePipelineAntiAliasingSetting::UMoviePipelineAntiAliasingSetting(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMoviePipelineOutputBase::UMoviePipelineOutputBase(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMovieGraphConfig::UMovieGraphConfig(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMoviePipelineBase::UMoviePipelineBase(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMoviePipeline::UMoviePipeline(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMovieGraphPipeline::UMovieGraphPipeline(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMoviePipelineExecutorBase::UMoviePipelineExecutorBase(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMoviePipelineLinearExecutorBase::UMoviePipelineLinearExecutorBase(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

namespace
{
	float CompletionOf(const UMoviePipelineBase* Pipeline, int32 Done, int32 Total)
	{
		return Pipeline && Total > 0 ? float(Done) / float(Total) : 0.0f;
	}
}

float UMoviePipelineBlueprintLibrary::GetCompletionPercentage(const UMoviePipeline* InPipeline)
{
	return InPipeline ? CompletionOf(InPipeline, InPipeline->OutputFramesDone, InPipeline->OutputFramesTotal) : 0.0f;
}

float UMovieGraphBlueprintLibrary::GetCompletionPercentage(const UMovieGraphPipeline* InPipeline)
{
	return InPipeline ? CompletionOf(InPipeline, InPipeline->OutputFramesDone, InPipeline->OutputFramesTotal) : 0.0f;
}
UMoviePipelineExecutorJob::UMoviePipelineExecutorJob(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMoviePipelineQueue::UMoviePipelineQueue(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

UMoviePipelineSetting* UMoviePipelineConfigBase::FindSettingOfClass(UClass* InClass, bool bIncludeDisabledSettings) const
{
	return FindSettingByClass(InClass, bIncludeDisabledSettings);
}

UMoviePipelineSetting* UMoviePipelineConfigBase::FindSettingByClass(TSubclassOf<UMoviePipelineSetting> InClass, bool bIncludeDisabledSettings, bool bExactMatch) const
{
	if (!InClass)
	{
		return nullptr;
	}
	for (UMoviePipelineSetting* Setting : Settings)
	{
		if (!Setting || (!bIncludeDisabledSettings && !Setting->IsEnabled()))
		{
			continue;
		}
		if (bExactMatch ? Setting->GetClass() == InClass.Get() : Setting->GetClass()->IsChildOf(InClass.Get()))
		{
			return Setting;
		}
	}
	return nullptr;
}

UMoviePipelineSetting* UMoviePipelineConfigBase::FindOrAddSettingByClass(TSubclassOf<UMoviePipelineSetting> InClass, const bool bIncludeDisabledSettings, const bool bExactMatch)
{
	if (UMoviePipelineSetting* Found = FindSettingByClass(InClass, bIncludeDisabledSettings, bExactMatch))
	{
		return Found;
	}
	if (!InClass)
	{
		return nullptr;
	}
	UMoviePipelineSetting* Setting = NewObject<UMoviePipelineSetting>(this, InClass.Get());
	Settings.Add(Setting);
	return Setting;
}

void UMoviePipelineConfigBase::RemoveSetting(UMoviePipelineSetting* InSetting)
{
	Settings.Remove(InSetting);
}

TArray<UMoviePipelineSetting*> UMoviePipelineConfigBase::GetUserSettings() const
{
	TArray<UMoviePipelineSetting*> Out;
	for (UMoviePipelineSetting* Setting : Settings)
	{
		Out.Add(Setting);
	}
	return Out;
}

void UMoviePipeline::Initialize(UMoviePipelinePrimaryConfig* InPrimaryConfig)
{
	PrimaryConfig = InPrimaryConfig;
	if (PrimaryConfig)
	{
		for (UMoviePipelineSetting* Setting : PrimaryConfig->GetUserSettings())
		{
			Setting->OnMoviePipelineInitialized(this);
		}
	}
}

UMoviePipelineExecutorJob* UMoviePipelineQueue::AllocateNewJob(TSubclassOf<UMoviePipelineExecutorJob> InJobType)
{
	UClass* JobClass = InJobType ? InJobType.Get() : UMoviePipelineExecutorJob::StaticClass();
	UMoviePipelineExecutorJob* Job = NewObject<UMoviePipelineExecutorJob>(this, JobClass);
	Job->Configuration = NewObject<UMoviePipelinePrimaryConfig>(Job);
	Jobs.Add(Job);
	return Job;
}

TArray<UMoviePipelineExecutorJob*> UMoviePipelineQueue::GetJobs() const
{
	TArray<UMoviePipelineExecutorJob*> Out;
	for (UMoviePipelineExecutorJob* Job : Jobs)
	{
		Out.Add(Job);
	}
	return Out;
}

IMPLEMENT_MODULE(FDefaultModuleImpl, MovieRenderPipelineCore)

// Test controls.

TArray<UMoviePipelineExecutorJob*> StandInMoviePipeline::GetJobs(const UMoviePipelineQueue* Queue)
{
	return Queue->GetJobs();
}

UMoviePipelineExecutorJob* StandInMoviePipeline::AllocateNewJob(UMoviePipelineQueue* Queue, TSubclassOf<UMoviePipelineExecutorJob> InJobType)
{
	return Queue->AllocateNewJob(InJobType);
}

TArray<UMoviePipelineSetting*> StandInMoviePipeline::GetUserSettings(const UMoviePipelineConfigBase* Config)
{
	return Config->GetUserSettings();
}

UMoviePipelineSetting* StandInMoviePipeline::FindSettingByClass(const UMoviePipelineConfigBase* Config, TSubclassOf<UMoviePipelineSetting> InClass, bool bIncludeDisabledSettings, bool bExactMatch)
{
	return Config->FindSettingByClass(InClass, bIncludeDisabledSettings, bExactMatch);
}

UMoviePipelineSetting* StandInMoviePipeline::FindOrAddSettingByClass(UMoviePipelineConfigBase* Config, TSubclassOf<UMoviePipelineSetting> InClass, bool bIncludeDisabledSettings, bool bExactMatch)
{
	return Config->FindOrAddSettingByClass(InClass, bIncludeDisabledSettings, bExactMatch);
}
