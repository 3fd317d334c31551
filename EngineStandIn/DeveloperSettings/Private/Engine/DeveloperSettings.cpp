#include "Engine/DeveloperSettings.h"

UDeveloperSettings::~UDeveloperSettings() = default;

UDeveloperSettings::UDeveloperSettings(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
	CategoryName = FName(TEXT("Game"));
	SectionName = GetClass()->GetFName();
}

FName UDeveloperSettings::GetContainerName() const
{
	static const FName ProjectName(TEXT("Project"));
	static const FName EditorName(TEXT("Editor"));
	static const FName EditorSettingsName(TEXT("EditorSettings"));
	static const FName EditorPerProjectUserSettingsName(TEXT("EditorPerProjectUserSettings"));
	const FName ConfigName = GetClass()->ClassConfigName;
	if (ConfigName == EditorSettingsName || ConfigName == EditorPerProjectUserSettingsName)
	{
		return EditorName;
	}
	return ProjectName;
}

FName UDeveloperSettings::GetCategoryName() const
{
	return CategoryName;
}

FName UDeveloperSettings::GetSectionName() const
{
	return SectionName;
}

#if WITH_EDITOR
FText UDeveloperSettings::GetSectionText() const
{
	return GetClass()->GetDisplayNameText();
}

FText UDeveloperSettings::GetSectionDescription() const
{
	return GetClass()->GetToolTipText();
}

void UDeveloperSettings::PostEditChangeProperty(FPropertyChangedEvent& PropertyChangedEvent)
{
	Super::PostEditChangeProperty(PropertyChangedEvent);
	SettingsChangedDelegate.Broadcast(this, PropertyChangedEvent);
}
#endif
