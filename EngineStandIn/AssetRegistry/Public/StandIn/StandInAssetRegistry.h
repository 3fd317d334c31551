// Test and host control of the asset registry's on-disk data. A saved package (FStandInPackages::SavePackage)
// records its assets with the tags they gave at saving; tests may also write records of assets that exist
// only on disk.
#pragma once

#include "CoreMinimal.h"
#include "AssetRegistry/AssetData.h"

struct ASSETREGISTRY_API FStandInAssetRegistry
{
	/** Records (or replaces) the on-disk data of the asset; its package is then on disk. */
	static void AddOnDiskAsset(const FAssetData& AssetData);
	static void RemoveOnDiskAsset(const FSoftObjectPath& ObjectPath);
	/** The on-disk records, in the order they were written. */
	static TArray<FAssetData> GetOnDiskAssets();
	/** Forgets every on-disk record. */
	static void Reset();
};
