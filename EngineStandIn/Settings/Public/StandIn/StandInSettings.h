// Test controls of the settings viewer: what it was asked to show.
#pragma once

#include "CoreMinimal.h"

struct FStandInSettingsView
{
	FName ContainerName;
	FName CategoryName;
	FName SectionName;
};

struct SETTINGS_API FStandInSettings
{
	/** Every ShowViewer call of the loaded "Settings" module, oldest first. */
	static TArray<FStandInSettingsView> GetShownViewers();
	static void Reset();
};
