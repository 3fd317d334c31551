#include "AssetRegistry/AssetRegistryModule.h"

#include "Misc/PackageName.h"
#include "StandIn/StandInAssetData.h"
#include "StandIn/StandInAssetRegistry.h"
#include "StandIn/StandInPackages.h"
#include "UObject/AssetRegistryTagsContext.h"
#include "UObject/Package.h"
#include "UObject/UObjectHash.h"
#include "UObject/UObjectIterator.h"

#include <mutex>

namespace
{
	/** The registry's data: the assets on disk, in the order they were recorded. */
	class FStandInRegistry final : public IAssetRegistry
	{
	public:
		static FStandInRegistry& Get()
		{
			static FStandInRegistry Registry;
			return Registry;
		}

		FStandInRegistry()
		{
			// A saved package's assets are on disk with the tags they give when saved.
			FStandInPackages::OnPackageSaved().AddLambda([this](UPackage* Package) {
				std::lock_guard<std::recursive_mutex> Lock(Mutex);
				OnDisk.RemoveAll([Package](const FAssetData& Asset) { return Asset.PackageName == Package->GetFName(); });
				ForEachObjectWithOuter(Package, [this](UObject* Object) {
					if (Object->IsAsset())
					{
						OnDisk.Add(FStandInAssetData::Make(Object, EAssetRegistryTagsCaller::SavePackage));
					}
				}, false);
			});
			FStandInPackages::OnReset().AddLambda([this]() { ResetOnDisk(); });
		}

		void AddOnDisk(const FAssetData& AssetData)
		{
			std::lock_guard<std::recursive_mutex> Lock(Mutex);
			RemoveOnDisk(AssetData.GetSoftObjectPath());
			OnDisk.Add(AssetData);
			FStandInPackages::AddOnDiskPackage(AssetData.PackageName);
		}

		void RemoveOnDisk(const FSoftObjectPath& ObjectPath)
		{
			std::lock_guard<std::recursive_mutex> Lock(Mutex);
			OnDisk.RemoveAll([&ObjectPath](const FAssetData& Asset) { return Asset.GetSoftObjectPath() == ObjectPath; });
		}

		TArray<FAssetData> GetOnDisk() const
		{
			std::lock_guard<std::recursive_mutex> Lock(Mutex);
			return OnDisk;
		}

		void ResetOnDisk()
		{
			std::lock_guard<std::recursive_mutex> Lock(Mutex);
			OnDisk.Reset();
		}

		virtual bool GetAssets(const FARFilter& Filter, TArray<FAssetData>& OutAssetData, bool bSkipARFilteredAssets) const override
		{
			TSet<FSoftObjectPath> InMemory;
			if (!Filter.bIncludeOnlyOnDiskAssets)
			{
				for (FObjectIterator It; It; ++It)
				{
					UObject* Object = *It;
					if (!Object->IsAsset())
					{
						continue;
					}
					const FAssetData Asset = FStandInAssetData::Make(Object, EAssetRegistryTagsCaller::AssetRegistryQuery);
					InMemory.Add(Asset.GetSoftObjectPath());
					if (Passes(Asset, Filter, bSkipARFilteredAssets))
					{
						OutAssetData.Add(Asset);
					}
				}
			}
			for (const FAssetData& Asset : GetOnDisk())
			{
				if (!InMemory.Contains(Asset.GetSoftObjectPath()) && Passes(Asset, Filter, bSkipARFilteredAssets))
				{
					OutAssetData.Add(Asset);
				}
			}
			return true;
		}

		virtual bool GetAssetsByPackageName(FName PackageName, TArray<FAssetData>& OutAssetData, bool bIncludeOnlyOnDiskAssets, bool bSkipARFilteredAssets) const override
		{
			FARFilter Filter;
			Filter.PackageNames.Add(PackageName);
			Filter.bIncludeOnlyOnDiskAssets = bIncludeOnlyOnDiskAssets;
			return GetAssets(Filter, OutAssetData, bSkipARFilteredAssets);
		}

		virtual bool GetAssetsByPath(FName PackagePath, TArray<FAssetData>& OutAssetData, bool bRecursive, bool bIncludeOnlyOnDiskAssets) const override
		{
			FARFilter Filter;
			Filter.PackagePaths.Add(PackagePath);
			Filter.bRecursivePaths = bRecursive;
			Filter.bIncludeOnlyOnDiskAssets = bIncludeOnlyOnDiskAssets;
			return GetAssets(Filter, OutAssetData, true);
		}

		virtual bool GetAssetsByClass(FTopLevelAssetPath ClassPathName, TArray<FAssetData>& OutAssetData, bool bSearchSubClasses) const override
		{
			FARFilter Filter;
			Filter.ClassPaths.Add(ClassPathName);
			Filter.bRecursiveClasses = bSearchSubClasses;
			return GetAssets(Filter, OutAssetData, true);
		}

		virtual FAssetData GetAssetByObjectPath(const FSoftObjectPath& ObjectPath, bool bIncludeOnlyOnDiskAssets, bool bSkipARFilteredAssets) const override
		{
			if (!bIncludeOnlyOnDiskAssets)
			{
				UObject* Object = ObjectPath.ResolveObject();
				if (Object && Object->IsAsset())
				{
					const FAssetData Asset = FStandInAssetData::Make(Object, EAssetRegistryTagsCaller::AssetRegistryQuery);
					return !bSkipARFilteredAssets || !IsFilteredOut(Asset) ? Asset : FAssetData();
				}
			}
			for (const FAssetData& Asset : GetOnDisk())
			{
				if (Asset.GetSoftObjectPath() == ObjectPath && (!bSkipARFilteredAssets || !IsFilteredOut(Asset)))
				{
					return Asset;
				}
			}
			return FAssetData();
		}

		virtual bool IsLoadingAssets() const override { return false; }

	private:
		static bool IsFilteredOut(const FAssetData& Asset)
		{
			return (Asset.PackageFlags & PKG_PlayInEditor) != 0;
		}

		static bool Passes(const FAssetData& Asset, const FARFilter& Filter, bool bSkipARFilteredAssets)
		{
			if (bSkipARFilteredAssets && IsFilteredOut(Asset))
			{
				return false;
			}
			if (Filter.PackageNames.Num() > 0 && !Filter.PackageNames.Contains(Asset.PackageName))
			{
				return false;
			}
			if (Filter.PackagePaths.Num() > 0)
			{
				const FString Path = Asset.PackagePath.ToString();
				const bool bInPath = Filter.PackagePaths.ContainsByPredicate([&](const FName& Wanted) {
					const FString WantedPath = Wanted.ToString();
					return Path.Equals(WantedPath, ESearchCase::IgnoreCase) || (Filter.bRecursivePaths && Path.StartsWith(WantedPath + TEXT("/"), ESearchCase::IgnoreCase));
				});
				if (!bInPath)
				{
					return false;
				}
			}
			if (Filter.SoftObjectPaths.Num() > 0 && !Filter.SoftObjectPaths.Contains(Asset.GetSoftObjectPath()))
			{
				return false;
			}
			if (Filter.ClassPaths.Num() > 0 && !PassesClasses(Asset, Filter))
			{
				return false;
			}
			if (Filter.TagsAndValues.Num() > 0)
			{
				bool bAnyTag = false;
				for (const TPair<FName, TOptional<FString>>& Wanted : Filter.TagsAndValues)
				{
					const FAssetTagValueRef Value = Asset.TagsAndValues.FindTag(Wanted.Key);
					bAnyTag = bAnyTag || (Value.IsSet() && (!Wanted.Value.IsSet() || Value.GetValue() == Wanted.Value.GetValue()));
				}
				if (!bAnyTag)
				{
					return false;
				}
			}
			if ((Asset.PackageFlags & Filter.WithoutPackageFlags) != 0 || (Asset.PackageFlags & Filter.WithPackageFlags) != Filter.WithPackageFlags)
			{
				return false;
			}
			return true;
		}

		static bool PassesClasses(const FAssetData& Asset, const FARFilter& Filter)
		{
			if (Filter.ClassPaths.Contains(Asset.AssetClassPath))
			{
				return true;
			}
			if (!Filter.bRecursiveClasses || Filter.RecursiveClassPathsExclusionSet.Contains(Asset.AssetClassPath))
			{
				return false;
			}
			const UClass* AssetClass = Asset.GetClass();
			for (const FTopLevelAssetPath& ClassPath : Filter.ClassPaths)
			{
				const UClass* Wanted = FindObject<UClass>(nullptr, *ClassPath.ToString());
				if (AssetClass && Wanted && AssetClass->IsChildOf(Wanted))
				{
					return true;
				}
			}
			return false;
		}

		mutable std::recursive_mutex Mutex;
		TArray<FAssetData> OnDisk;
	};

	/** The registry listens for saved packages from the moment the library is loaded. */
	struct FRegistryAtLoad
	{
		FRegistryAtLoad() { FStandInRegistry::Get(); }
	} RegistryAtLoad;
}

// ---------------------------------------------------------------------------------------------------

IAssetRegistry* IAssetRegistry::Get()
{
	return FModuleManager::Get().IsModuleLoaded(TEXT("AssetRegistry")) ? &FStandInRegistry::Get() : nullptr;
}

IAssetRegistry& IAssetRegistry::GetChecked()
{
	IAssetRegistry* Registry = Get();
	checkf(Registry != nullptr, TEXT("The AssetRegistry module is not loaded"));
	return *Registry;
}

void FAssetRegistryModule::StartupModule()
{
}

void FAssetRegistryModule::ShutdownModule()
{
}

IAssetRegistry& FAssetRegistryModule::Get() const
{
	return FStandInRegistry::Get();
}

void FAssetRegistryModule::AssetCreated(UObject* NewAsset)
{
}

void FAssetRegistryModule::AssetDeleted(UObject* DeletedAsset)
{
}

void FStandInAssetRegistry::AddOnDiskAsset(const FAssetData& AssetData)
{
	FStandInRegistry::Get().AddOnDisk(AssetData);
}

void FStandInAssetRegistry::RemoveOnDiskAsset(const FSoftObjectPath& ObjectPath)
{
	FStandInRegistry::Get().RemoveOnDisk(ObjectPath);
}

TArray<FAssetData> FStandInAssetRegistry::GetOnDiskAssets()
{
	return FStandInRegistry::Get().GetOnDisk();
}

void FStandInAssetRegistry::Reset()
{
	FStandInRegistry::Get().ResetOnDisk();
}

IMPLEMENT_MODULE(FAssetRegistryModule, AssetRegistry)
