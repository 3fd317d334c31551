// FARFilter: which assets a query of the asset registry returns. Each component that is not empty must
// match (components combine as AND); inside a component any entry may match (OR).
#pragma once

#include "CoreMinimal.h"
#include "UObject/SoftObjectPath.h"

struct FARFilter
{
	/** Assets in these packages. */
	TArray<FName> PackageNames;
	/** Assets in these folders (and below them with bRecursivePaths). */
	TArray<FName> PackagePaths;
	TArray<FSoftObjectPath> SoftObjectPaths;
	/** Assets of these classes (and derived ones with bRecursiveClasses). */
	TArray<FTopLevelAssetPath> ClassPaths;
	/** Assets with these tags: with an unset value the tag need only be present, else it must have that value. */
	TMultiMap<FName, TOptional<FString>> TagsAndValues;
	/** Classes left out when bRecursiveClasses is set. */
	TSet<FTopLevelAssetPath> RecursiveClassPathsExclusionSet;
	bool bRecursivePaths = false;
	bool bRecursiveClasses = false;
	/** Only what the registry read from disk: loaded assets' in-memory data is not used. */
	bool bIncludeOnlyOnDiskAssets = false;
	uint32 WithoutPackageFlags = 0;
	uint32 WithPackageFlags = 0;

	bool IsEmpty() const
	{
		return PackageNames.Num() == 0 && PackagePaths.Num() == 0 && SoftObjectPaths.Num() == 0 && ClassPaths.Num() == 0 && TagsAndValues.Num() == 0;
	}

	void Clear() { *this = FARFilter(); }
};
