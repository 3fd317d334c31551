#include "Shared/ZizevaReflectedCalls.h"

#include "Components/SceneCaptureComponent2D.h"
#include "Graph/MovieGraphBlueprintLibrary.h"
#include "Graph/MovieGraphConfig.h"
#include "Graph/MovieGraphPin.h"
#include "MoviePipelineConfigBase.h"
#include "MoviePipelineConsoleVariableSetting.h"
#include "MoviePipelineQueue.h"
#include "Sections/MovieSceneCinematicShotSection.h"
#include "Sections/MovieSceneSubSection.h"
#include "ToolMenus.h"
#include "UObject/Class.h"

DEFINE_LOG_CATEGORY_STATIC(LogZizevaReflectedCalls, Log, All);

namespace
{
	/**
	 * Calls the UFUNCTION of that name on the object with the parameter block, laid out as the engine's header tool
	 * lays out that function's parameters (their values in declaration order, then ReturnValue). False, with the
	 * reason logged, when the object has no such function or the function takes more than the block holds.
	 */
	template <typename ParmsType>
	bool CallFunction(const UObject* Target, const TCHAR* FunctionName, ParmsType& Parms)
	{
		if (Target == nullptr)
		{
			return false;
		}
		UObject* Object = const_cast<UObject*>(Target);
		UFunction* Function = Object->FindFunction(FName(FunctionName));
		if (Function == nullptr || Function->ParmsSize > sizeof(ParmsType))
		{
			UE_LOG(LogZizevaReflectedCalls, Error, TEXT("%s has no function %s taking the parameters this plugin passes"), *Object->GetClass()->GetName(), FunctionName);
			return false;
		}
		Object->ProcessEvent(Function, &Parms);
		return true;
	}
}

namespace ZizevaReflectedCalls
{
	UToolMenu* ExtendMenu(UToolMenus* Menus, FName MenuName)
	{
		struct
		{
			FName Name;
			UToolMenu* ReturnValue = nullptr;
		} Parms{MenuName};
		CallFunction(Menus, TEXT("ExtendMenu"), Parms);
		return Parms.ReturnValue;
	}

	UMoviePipelineExecutorJob* AllocateNewJob(UMoviePipelineQueue* Queue, TSubclassOf<UMoviePipelineExecutorJob> JobType)
	{
		struct
		{
			TSubclassOf<UMoviePipelineExecutorJob> InJobType;
			UMoviePipelineExecutorJob* ReturnValue = nullptr;
		} Parms{JobType};
		CallFunction(Queue, TEXT("AllocateNewJob"), Parms);
		return Parms.ReturnValue;
	}

	UMoviePipelineSetting* FindOrAddSettingByClass(UMoviePipelineConfigBase* Config, TSubclassOf<UMoviePipelineSetting> SettingClass,
		bool bIncludeDisabledSettings, bool bExactMatch)
	{
		struct
		{
			TSubclassOf<UMoviePipelineSetting> InClass;
			bool bIncludeDisabledSettings;
			bool bExactMatch;
			UMoviePipelineSetting* ReturnValue = nullptr;
		} Parms{SettingClass, bIncludeDisabledSettings, bExactMatch};
		CallFunction(Config, TEXT("FindOrAddSettingByClass"), Parms);
		return Parms.ReturnValue;
	}

	bool AddOrUpdateConsoleVariable(UMoviePipelineConsoleVariableSetting* Setting, const FString& Name, float Value)
	{
		struct
		{
			FString Name;
			float Value;
			bool ReturnValue = false;
		} Parms{Name, Value};
		CallFunction(Setting, TEXT("AddOrUpdateConsoleVariable"), Parms);
		return Parms.ReturnValue;
	}

	bool AddLabeledEdge(UMovieGraphConfig* Graph, UMovieGraphNode* FromNode, FName FromPinLabel, UMovieGraphNode* ToNode, FName ToPinLabel)
	{
		struct
		{
			UMovieGraphNode* FromNode;
			FName FromPinLabel;
			UMovieGraphNode* ToNode;
			FName ToPinLabel;
			bool ReturnValue = false;
		} Parms{FromNode, FromPinLabel, ToNode, ToPinLabel};
		CallFunction(Graph, TEXT("AddLabeledEdge"), Parms);
		return Parms.ReturnValue;
	}

	TArray<UMovieGraphPin*> GetAllConnectedPins(const UMovieGraphPin* Pin)
	{
		struct
		{
			TArray<UMovieGraphPin*> ReturnValue;
		} Parms;
		CallFunction(Pin, TEXT("GetAllConnectedPins"), Parms);
		return MoveTemp(Parms.ReturnValue);
	}

	float GetCompletionPercentage(const UMovieGraphPipeline* Pipeline)
	{
		struct
		{
			const UMovieGraphPipeline* InPipeline;
			float ReturnValue = 0.0f;
		} Parms{Pipeline};
		// A static function: it runs on the class default object.
		CallFunction(GetDefault<UMovieGraphBlueprintLibrary>(), TEXT("GetCompletionPercentage"), Parms);
		return Parms.ReturnValue;
	}

	UMovieSceneSequence* GetSequence(const UMovieSceneSubSection* Section)
	{
		struct
		{
			UMovieSceneSequence* ReturnValue = nullptr;
		} Parms;
		CallFunction(Section, TEXT("GetSequence"), Parms);
		return Parms.ReturnValue;
	}

	void SetSequence(UMovieSceneSubSection* Section, UMovieSceneSequence* Sequence)
	{
		struct
		{
			UMovieSceneSequence* Sequence;
		} Parms{Sequence};
		CallFunction(Section, TEXT("SetSequence"), Parms);
	}

	FString GetShotDisplayName(const UMovieSceneCinematicShotSection* Section)
	{
		struct
		{
			FString ReturnValue;
		} Parms;
		CallFunction(Section, TEXT("GetShotDisplayName"), Parms);
		return MoveTemp(Parms.ReturnValue);
	}

	void CaptureScene(USceneCaptureComponent2D* Component)
	{
		struct
		{
		} Parms;
		CallFunction(Component, TEXT("CaptureScene"), Parms);
	}

	TArray<FEngineShowFlagsSetting> GetShowFlagSettings(const USceneCaptureComponent* Component)
	{
		struct
		{
			TArray<FEngineShowFlagsSetting> ReturnValue;
		} Parms;
		CallFunction(Component, TEXT("GetShowFlagSettings"), Parms);
		return MoveTemp(Parms.ReturnValue);
	}

	void SetShowFlagSettings(USceneCaptureComponent* Component, const TArray<FEngineShowFlagsSetting>& Settings)
	{
		struct
		{
			TArray<FEngineShowFlagsSetting> InShowFlagSettings;
		} Parms{Settings};
		CallFunction(Component, TEXT("SetShowFlagSettings"), Parms);
	}
}
