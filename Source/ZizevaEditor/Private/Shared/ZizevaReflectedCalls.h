// Engine functions the editor module calls through reflection. Their classes are MinimalAPI: other modules link
// their type and those members that carry their module's export mark, which the engine's pages do not show. Each of
// these is a UFUNCTION, so UObject::ProcessEvent reaches it whatever its module exports. Each call is null-safe and
// answers as the function would for nothing done (null, false, empty) when the object or the function is missing.
#pragma once

#include "CoreMinimal.h"
#include "Templates/SubclassOf.h"

class UMovieGraphConfig;
class UMovieGraphNode;
class UMovieGraphPin;
class UMovieGraphPipeline;
class UMoviePipelineConfigBase;
class UMoviePipelineConsoleVariableSetting;
class UMoviePipelineExecutorJob;
class UMoviePipelineQueue;
class UMoviePipelineSetting;
class UMovieSceneCinematicShotSection;
class UMovieSceneSequence;
class UMovieSceneSubSection;
class USceneCaptureComponent;
class USceneCaptureComponent2D;
class UToolMenu;
class UToolMenus;
struct FEngineShowFlagsSetting;

namespace ZizevaReflectedCalls
{
	/** UToolMenus::ExtendMenu. */
	UToolMenu* ExtendMenu(UToolMenus* Menus, FName MenuName);

	/** UMoviePipelineQueue::AllocateNewJob. */
	UMoviePipelineExecutorJob* AllocateNewJob(UMoviePipelineQueue* Queue, TSubclassOf<UMoviePipelineExecutorJob> JobType);
	/** UMoviePipelineConfigBase::FindOrAddSettingByClass. */
	UMoviePipelineSetting* FindOrAddSettingByClass(UMoviePipelineConfigBase* Config, TSubclassOf<UMoviePipelineSetting> SettingClass,
		bool bIncludeDisabledSettings = false, bool bExactMatch = false);
	/** UMoviePipelineConsoleVariableSetting::AddOrUpdateConsoleVariable. */
	bool AddOrUpdateConsoleVariable(UMoviePipelineConsoleVariableSetting* Setting, const FString& Name, float Value);

	/** UMovieGraphConfig::AddLabeledEdge. */
	bool AddLabeledEdge(UMovieGraphConfig* Graph, UMovieGraphNode* FromNode, FName FromPinLabel, UMovieGraphNode* ToNode, FName ToPinLabel);
	/** UMovieGraphPin::GetAllConnectedPins. */
	TArray<UMovieGraphPin*> GetAllConnectedPins(const UMovieGraphPin* Pin);
	/** UMovieGraphBlueprintLibrary::GetCompletionPercentage. */
	float GetCompletionPercentage(const UMovieGraphPipeline* Pipeline);

	/** UMovieSceneSubSection::GetSequence. */
	UMovieSceneSequence* GetSequence(const UMovieSceneSubSection* Section);
	/** UMovieSceneSubSection::SetSequence. */
	void SetSequence(UMovieSceneSubSection* Section, UMovieSceneSequence* Sequence);
	/** UMovieSceneCinematicShotSection::GetShotDisplayName. */
	FString GetShotDisplayName(const UMovieSceneCinematicShotSection* Section);

	/** USceneCaptureComponent2D::CaptureScene. */
	void CaptureScene(USceneCaptureComponent2D* Component);
	/** USceneCaptureComponent::GetShowFlagSettings. */
	TArray<FEngineShowFlagsSetting> GetShowFlagSettings(const USceneCaptureComponent* Component);
	/** USceneCaptureComponent::SetShowFlagSettings. */
	void SetShowFlagSettings(USceneCaptureComponent* Component, const TArray<FEngineShowFlagsSetting>& Settings);
}
