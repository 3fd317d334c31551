// Telling the plugin manager where plugins are. Without a registration, a plugin named X is looked for at
// <ProjectPluginsDir>/X/X.uplugin.
#pragma once

#include "CoreMinimal.h"

struct PROJECTS_API FStandInPlugins
{
	/**
	 * Registers the plugin described by a .uplugin file: its name is the file's base name and its base folder
	 * the file's folder. Replaces an earlier plugin of the same name. False when the file cannot be read or parsed.
	 */
	static bool AddPlugin(const FString& DescriptorFile);

	/** Forgets every plugin. */
	static void RemoveAll();
};
