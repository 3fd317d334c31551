// What a .uplugin file says about a plugin.
#pragma once

#include "CoreMinimal.h"

struct PROJECTS_API FPluginDescriptor
{
	int32 FileVersion = 3;
	int32 Version = 0;
	FString VersionName;
	FString FriendlyName;
	FString Description;
	FString Category;
	FString CreatedBy;
	FString CreatedByURL;
	FString DocsURL;
	FString MarketplaceURL;
	FString SupportURL;
	FString EngineVersion;
	bool bCanContainContent = false;
	bool bIsBetaVersion = false;
	bool bIsExperimentalVersion = false;
	bool bInstalled = false;
	bool bRequiresBuildPlatform = false;
	bool bIsHidden = false;
	bool bExplicitlyLoaded = false;

	/** Reads a .uplugin file; false (with the reason) when it cannot be read or is not a plugin descriptor. */
	bool Load(const FString& FileName, FText* OutFailReason = nullptr);

	/** Reads a descriptor from its JSON text. */
	bool Read(const FString& Text, FText* OutFailReason = nullptr);
};
