// UDeveloperSettings: the base of settings objects that the editor lists in its settings window. The
// class default object holds the live values, loaded from the class's config file. A MinimalAPI class, as in the
// engine: other modules link its type, its constructor, destructor and virtual functions (classes of other modules
// derive from it).
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/UnrealType.h"
#include "DeveloperSettings.generated.h"

UCLASS(Abstract, MinimalAPI)
class UDeveloperSettings : public UObject
{
	GENERATED_BODY()

public:
	DEVELOPERSETTINGS_API UDeveloperSettings(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
	DEVELOPERSETTINGS_API virtual ~UDeveloperSettings() override;

	/** "Editor" for per-user editor settings (EditorSettings, EditorPerProjectUserSettings), else "Project". */
	DEVELOPERSETTINGS_API virtual FName GetContainerName() const;
	/** The category in the settings window; "Game" unless the class says otherwise. */
	DEVELOPERSETTINGS_API virtual FName GetCategoryName() const;
	/** The section in the settings window; the class name unless the class says otherwise. */
	DEVELOPERSETTINGS_API virtual FName GetSectionName() const;

#if WITH_EDITOR
	/** The class's display name. */
	DEVELOPERSETTINGS_API virtual FText GetSectionText() const;
	/** The class's tooltip. */
	DEVELOPERSETTINGS_API virtual FText GetSectionDescription() const;
	virtual bool SupportsAutoRegistration() const { return true; }

	DECLARE_MULTICAST_DELEGATE_TwoParams(FOnSettingsChanged, UObject*, struct FPropertyChangedEvent&);

	/** Broadcast after a property was changed in the editor (or by code calling PostEditChangeProperty). */
	FOnSettingsChanged& OnSettingChanged() { return SettingsChangedDelegate; }

	DEVELOPERSETTINGS_API virtual void PostEditChangeProperty(FPropertyChangedEvent& PropertyChangedEvent) override;

protected:
	FOnSettingsChanged SettingsChangedDelegate;
#endif

protected:
	FName CategoryName;
	FName SectionName;
};
