#include "AssetRegistry/AssetData.h"

#include "Misc/PackageName.h"
#include "StandIn/StandInAssetData.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

FAssetData FStandInAssetData::Make(const UObject* Asset, EAssetRegistryTagsCaller Caller)
{
	FAssetRegistryTagsContextData Data(Asset, Caller);
	Asset->GetAssetRegistryTags(FAssetRegistryTagsContext(Data));
	FAssetDataTagMap Tags;
	for (const UObject::FAssetRegistryTag& Tag : Data.Tags)
	{
		Tags.Add(Tag.Name, Tag.Value);
	}
	const UPackage* Package = Asset->GetPackage();
	const FString PackageName = Package->GetName();
	return FAssetData(Package->GetFName(), FName(*FPackageName::GetLongPackagePath(PackageName)), Asset->GetFName(), Asset->GetClass()->GetClassPathName(),
		MoveTemp(Tags), (uint32)Package->GetPackageFlags());
}

FAssetDataTagMapSharedView::FAssetDataTagMapSharedView(FAssetDataTagMap&& InMap)
	: Map(MakeShared<const FAssetDataTagMap>(MoveTemp(InMap)))
{
}

FAssetTagValueRef FAssetDataTagMapSharedView::FindTag(FName Tag) const
{
	return FAssetTagValueRef(Map ? Map->Find(Tag) : nullptr);
}

void FAssetDataTagMapSharedView::ForEach(TFunctionRef<void(const TPair<FName, FString>&)> Visit) const
{
	if (Map)
	{
		for (const TPair<FName, FString>& Pair : *Map)
		{
			Visit(Pair);
		}
	}
}

FAssetData::FAssetData(const UObject* InAsset)
{
	if (InAsset)
	{
		*this = FStandInAssetData::Make(InAsset, EAssetRegistryTagsCaller::AssetRegistryQuery);
	}
}

FAssetData::FAssetData(FName InPackageName, FName InPackagePath, FName InAssetName, FTopLevelAssetPath InAssetClassPathName, FAssetDataTagMap InTags, uint32 InPackageFlags)
	: PackageName(InPackageName)
	, PackagePath(InPackagePath)
	, AssetName(InAssetName)
	, AssetClassPath(InAssetClassPathName)
	, PackageFlags(InPackageFlags)
	, TagsAndValues(MoveTemp(InTags))
{
}

FString FAssetData::GetObjectPathString() const
{
	return IsValid() ? PackageName.ToString() + TEXT(".") + AssetName.ToString() : FString();
}

FSoftObjectPath FAssetData::GetSoftObjectPath() const
{
	return IsValid() ? FSoftObjectPath(FTopLevelAssetPath(PackageName, AssetName)) : FSoftObjectPath();
}

FString FAssetData::GetFullName() const
{
	return AssetClassPath.GetAssetName().ToString() + TEXT(" ") + GetObjectPathString();
}

UObject* FAssetData::GetAsset(TSet<FName> LoadTags) const
{
	return IsValid() ? GetSoftObjectPath().TryLoad() : nullptr;
}

UObject* FAssetData::FastGetAsset(bool bLoad) const
{
	return bLoad ? GetAsset() : GetSoftObjectPath().ResolveObject();
}

bool FAssetData::IsAssetLoaded() const
{
	return GetSoftObjectPath().ResolveObject() != nullptr;
}

UClass* FAssetData::GetClass() const
{
	return AssetClassPath.IsValid() ? FindObject<UClass>(nullptr, *AssetClassPath.ToString()) : nullptr;
}

bool FAssetData::IsInstanceOf(const UClass* BaseClass, EResolveClass ResolveClass) const
{
	const UClass* Class = GetClass();
	return Class && BaseClass && Class->IsChildOf(BaseClass);
}

bool FAssetData::IsRedirector() const
{
	return AssetClassPath == FTopLevelAssetPath(TEXT("/Script/CoreUObject"), TEXT("ObjectRedirector"));
}

bool FAssetData::GetTagValue(FName Tag, FString& OutValue) const
{
	const FAssetTagValueRef Value = TagsAndValues.FindTag(Tag);
	if (Value.IsSet())
	{
		OutValue = Value.GetValue();
		return true;
	}
	return false;
}

