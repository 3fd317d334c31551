// Asset data as the stand-in's asset registry records it: an asset's names, class, package flags and the
// tags its GetAssetRegistryTags gives for one caller (a save records what a save sees).
#pragma once

#include "AssetRegistry/AssetData.h"
#include "UObject/AssetRegistryTagsContext.h"

struct COREUOBJECT_API FStandInAssetData
{
	static FAssetData Make(const UObject* Asset, EAssetRegistryTagsCaller Caller);
};
