// UDeveloperSettings: the base of settings objects that the editor lists in its settings window. The
// class default object holds the live values, loaded from the class's config file.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/UnrealType.h"
#include "DeveloperSettings.generated.h"

UCLASS(Abstract)
class DEVELOPERSETTINGS_API UDeveloperSettings : public UObject
{
	GENERATED_BODY()

public:
	UDeveloperSettings(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** "Editor" for per-user editor settings (EditorSettings, EditorPerProjectUserSettings), else "Project". */
	virtual FName GetContainerName() const;
	/** The category in the settings window; "Game" unless the class says otherwise. */
	virtual FName GetCategoryName() const;
	/** The section in the settings window; the class name unless the class says otherwise. */
	virtual FName GetSectionName() const;

#if WITH_EDITOR
	/** The class's display name. */
	virtual FText GetSectionText() const;
	/** The class's tooltip. */
	virtual FText GetSectionDescription() const;
	virtual bool SupportsAutoRegistration() const { return true; }

	DECLARE_MULTICAST_DELEGATE_TwoParams(FOnSettingsChanged, UObject*, struct FPropertyChangedEvent&);

	/** Broadcast after a property was changed in the editor (or by code calling PostEditChangeProperty). */
	FOnSettingsChanged& OnSettingChanged() { return SettingsChangedDelegate; }

	virtual void PostEditChangeProperty(FPropertyChangedEvent& PropertyChangedEvent) override;

protected:
	FOnSettingsChanged SettingsChangedDelegate;
#endif

protected:
	FName CategoryName;
	FName SectionName;
};
