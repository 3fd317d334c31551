// The "Settings" module: the editor's settings viewer (Project Settings, Editor Preferences).
#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"

class ISettingsModule : public IModuleInterface
{
public:
	/** Opens the settings viewer of the container ("Project", "Editor") at the category and section. */
	virtual void ShowViewer(const FName& ContainerName, const FName& CategoryName, const FName& SectionName) = 0;
};
