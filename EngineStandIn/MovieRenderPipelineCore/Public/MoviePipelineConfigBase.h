// UMoviePipelineConfigBase: an ordered list of settings, found or added by class.
#pragma once

#include "CoreMinimal.h"
#include "MoviePipelineSetting.h"
#include "Templates/SubclassOf.h"
#include "UObject/Object.h"
#include "MoviePipelineConfigBase.generated.h"

/** A MinimalAPI class, as in the engine: other modules link its type; the settings are found and added through
 *  UFUNCTIONs, which ProcessEvent reaches, and the inline template FindSetting. */
UCLASS(MinimalAPI, BlueprintType, Abstract)
class UMoviePipelineConfigBase : public UObject
{
	GENERATED_BODY()

public:
	UMoviePipelineConfigBase(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** The first setting of the class (exactly it, or also a subclass), switched-off ones only when asked. */
	UFUNCTION(BlueprintPure, Category = "Movie Render Pipeline")
	UMoviePipelineSetting* FindSettingByClass(TSubclassOf<UMoviePipelineSetting> InClass, bool bIncludeDisabledSettings = false, bool bExactMatch = false) const;
	/** That setting, or a new one of exactly the class appended (its outer is this configuration). */
	UFUNCTION(BlueprintCallable, Category = "Movie Render Pipeline")
	UMoviePipelineSetting* FindOrAddSettingByClass(TSubclassOf<UMoviePipelineSetting> InClass, const bool bIncludeDisabledSettings = false, const bool bExactMatch = false);
	UFUNCTION(BlueprintCallable, Category = "Movie Render Pipeline")
	void RemoveSetting(UMoviePipelineSetting* InSetting);
	/** Every setting in the order added. */
	TArray<UMoviePipelineSetting*> GetUserSettings() const;

	template <typename SettingType>
	SettingType* FindSetting(bool bIncludeDisabledSettings = false) const
	{
		return Cast<SettingType>(FindSettingOfClass(SettingType::StaticClass(), bIncludeDisabledSettings));
	}

private:
	// The inline template above calls this, which other modules link (the engine's inline body is its own).
	MOVIERENDERPIPELINECORE_API UMoviePipelineSetting* FindSettingOfClass(UClass* InClass, bool bIncludeDisabledSettings) const;

	UPROPERTY()
	TArray<TObjectPtr<UMoviePipelineSetting>> Settings;
};
