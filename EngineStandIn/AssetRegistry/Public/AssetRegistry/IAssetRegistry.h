// IAssetRegistry: finds assets by package, path, class and tags, loaded or only on disk, without loading them.
#pragma once

#include "CoreMinimal.h"
#include "AssetRegistry/ARFilter.h"
#include "AssetRegistry/AssetData.h"

class ASSETREGISTRY_API IAssetRegistry
{
public:
	virtual ~IAssetRegistry() = default;

	/** The registry of the "AssetRegistry" module (null before it loaded). */
	static IAssetRegistry* Get();
	static IAssetRegistry& GetChecked();

	/** The assets that pass the filter: loaded assets from their in-memory data (unless the filter asks for
	 *  on-disk data only), and assets on disk that are not loaded. Assets the registry filters out (Play In
	 *  Editor packages) are skipped when asked. */
	virtual bool GetAssets(const FARFilter& Filter, TArray<FAssetData>& OutAssetData, bool bSkipARFilteredAssets = true) const = 0;
	virtual bool GetAssetsByPackageName(FName PackageName, TArray<FAssetData>& OutAssetData, bool bIncludeOnlyOnDiskAssets = false, bool bSkipARFilteredAssets = true) const = 0;
	virtual bool GetAssetsByPath(FName PackagePath, TArray<FAssetData>& OutAssetData, bool bRecursive = false, bool bIncludeOnlyOnDiskAssets = false) const = 0;
	virtual bool GetAssetsByClass(FTopLevelAssetPath ClassPathName, TArray<FAssetData>& OutAssetData, bool bSearchSubClasses = false) const = 0;
	/** The asset at the object path: a loaded asset's in-memory data unless bIncludeOnlyOnDiskAssets, else
	 *  its on-disk data; an invalid FAssetData when there is none. */
	virtual FAssetData GetAssetByObjectPath(const FSoftObjectPath& ObjectPath, bool bIncludeOnlyOnDiskAssets = false, bool bSkipARFilteredAssets = true) const = 0;
	/** The registry finished its first scan of the disk (always, here). */
	virtual bool IsLoadingAssets() const = 0;
};
