// Engine functions the editor module calls through reflection. Their classes are MinimalAPI: other modules link
// their type and those members that carry their module's export mark, which the engine's pages do not show. Each of
// these is a UFUNCTION, so UObject::ProcessEvent reaches it whatever its module exports.
//
// A call runs only when the object's function takes exactly the parameters passed here: the same number, each at
// the same offset with the same size and kind of property (the class of an object, the struct of a struct, the
// element of an array), inputs that are not outputs, and the same return value. Otherwise nothing is called and the
// reason is logged under LogZizevaReflectedCalls. Each call answers whether it ran: a void function with a bool, one
// that gives an object with null, one whose own answer may be null, empty or zero with an unset TOptional.
#pragma once

#include "CoreMinimal.h"
#include "Misc/Optional.h"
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
	/** UMoviePipelineConsoleVariableSetting::AddOrUpdateConsoleVariable; false when it did not run or refused. */
	bool AddOrUpdateConsoleVariable(UMoviePipelineConsoleVariableSetting* Setting, const FString& Name, float Value);

	/** UMovieGraphConfig::AddLabeledEdge; false when it did not run or refused the edge. */
	bool AddLabeledEdge(UMovieGraphConfig* Graph, UMovieGraphNode* FromNode, FName FromPinLabel, UMovieGraphNode* ToNode, FName ToPinLabel);
	/** UMovieGraphPin::GetAllConnectedPins. */
	TOptional<TArray<UMovieGraphPin*>> GetAllConnectedPins(const UMovieGraphPin* Pin);
	/** UMovieGraphBlueprintLibrary::GetCompletionPercentage. */
	TOptional<float> GetCompletionPercentage(const UMovieGraphPipeline* Pipeline);

	/** UMovieSceneSubSection::GetSequence (null for a section without one). */
	TOptional<UMovieSceneSequence*> GetSequence(const UMovieSceneSubSection* Section);
	/** UMovieSceneSubSection::SetSequence. */
	bool SetSequence(UMovieSceneSubSection* Section, UMovieSceneSequence* Sequence);
	/** UMovieSceneCinematicShotSection::GetShotDisplayName. */
	TOptional<FString> GetShotDisplayName(const UMovieSceneCinematicShotSection* Section);

	/** USceneCaptureComponent2D::CaptureScene. */
	bool CaptureScene(USceneCaptureComponent2D* Component);
	/** USceneCaptureComponent::GetShowFlagSettings. */
	TOptional<TArray<FEngineShowFlagsSetting>> GetShowFlagSettings(const USceneCaptureComponent* Component);
	/** USceneCaptureComponent::SetShowFlagSettings. */
	bool SetShowFlagSettings(USceneCaptureComponent* Component, const TArray<FEngineShowFlagsSetting>& Settings);
}
