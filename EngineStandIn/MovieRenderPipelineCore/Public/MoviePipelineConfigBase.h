// UMoviePipelineConfigBase: an ordered list of settings, found or added by class.
#pragma once

#include "CoreMinimal.h"
#include "MoviePipelineSetting.h"
#include "Templates/SubclassOf.h"
#include "UObject/Object.h"
#include "MoviePipelineConfigBase.generated.h"

UCLASS(Abstract)
class MOVIERENDERPIPELINECORE_API UMoviePipelineConfigBase : public UObject
{
	GENERATED_BODY()

public:
	UMoviePipelineConfigBase(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** The first setting of the class (exactly it, or also a subclass), switched-off ones only when asked. */
	UMoviePipelineSetting* FindSettingByClass(TSubclassOf<UMoviePipelineSetting> InClass, bool bIncludeDisabledSettings = false, bool bExactMatch = false) const;
	/** That setting, or a new one of exactly the class appended (its outer is this configuration). */
	UMoviePipelineSetting* FindOrAddSettingByClass(TSubclassOf<UMoviePipelineSetting> InClass, bool bIncludeDisabledSettings = false, bool bExactMatch = false);
	void RemoveSetting(UMoviePipelineSetting* InSetting);
	/** Every setting in the order added. */
	TArray<UMoviePipelineSetting*> GetUserSettings() const;

	template <typename SettingType>
	SettingType* FindSetting(bool bIncludeDisabledSettings = false) const
	{
		return Cast<SettingType>(FindSettingByClass(SettingType::StaticClass(), bIncludeDisabledSettings));
	}

private:
	UPROPERTY()
	TArray<TObjectPtr<UMoviePipelineSetting>> Settings;
};
