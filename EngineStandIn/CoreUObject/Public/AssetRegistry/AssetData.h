// FAssetData: what the asset registry knows of an asset without loading it: its package, name, class,
// package flags and tags.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/SoftObjectPath.h"

/** The tags of an asset, by name. */
using FAssetDataTagMap = TMap<FName, FString>;

/** The value of one tag, or none. */
class FAssetTagValueRef
{
public:
	FAssetTagValueRef() = default;
	explicit FAssetTagValueRef(const FString* InValue)
		: Value(InValue)
	{
	}

	bool IsSet() const { return Value != nullptr; }
	/** The value as text (empty when the tag is absent). */
	FString GetValue() const { return Value ? *Value : FString(); }
	FString AsString() const { return GetValue(); }
	FName AsName() const { return FName(*GetValue()); }
	bool Equals(FStringView Str) const { return Value && Value->Equals(FString(Str), ESearchCase::CaseSensitive); }

private:
	const FString* Value = nullptr;
};

/** The tags of an asset, shared between copies of its asset data. */
class COREUOBJECT_API FAssetDataTagMapSharedView
{
public:
	FAssetDataTagMapSharedView() = default;
	explicit FAssetDataTagMapSharedView(FAssetDataTagMap&& InMap);

	FAssetTagValueRef FindTag(FName Tag) const;
	bool Contains(FName Key) const { return FindTag(Key).IsSet(); }
	int32 Num() const { return Map ? Map->Num() : 0; }
	FAssetDataTagMap CopyMap() const { return Map ? *Map : FAssetDataTagMap(); }
	/** Calls Visit for each tag, in the order the tags were added. */
	void ForEach(TFunctionRef<void(const TPair<FName, FString>&)> Visit) const;

private:
	TSharedPtr<const FAssetDataTagMap> Map;
};

struct COREUOBJECT_API FAssetData
{
	/** Whether a class that is not in memory may be loaded to answer a question about the asset's class. */
	enum class EResolveClass : uint8
	{
		No,
		Yes,
	};

	FAssetData() = default;
	/** The data of a loaded asset: its names and class, its package's flags, and the tags its
	 *  GetAssetRegistryTags adds. */
	explicit FAssetData(const UObject* InAsset);
	FAssetData(FName InPackageName, FName InPackagePath, FName InAssetName, FTopLevelAssetPath InAssetClassPathName, FAssetDataTagMap InTags = FAssetDataTagMap(), uint32 InPackageFlags = 0);

	/** "/Game/Cine/Main" */
	FName PackageName;
	/** "/Game/Cine" */
	FName PackagePath;
	/** "Main" */
	FName AssetName;
	/** "/Script/LevelSequence.LevelSequence" */
	FTopLevelAssetPath AssetClassPath;
	uint32 PackageFlags = 0;
	FAssetDataTagMapSharedView TagsAndValues;

	bool IsValid() const { return !PackageName.IsNone() && !AssetName.IsNone(); }
	/** "/Game/Cine/Main.Main" */
	FString GetObjectPathString() const;
	FSoftObjectPath GetSoftObjectPath() const;
	FSoftObjectPath ToSoftObjectPath() const { return GetSoftObjectPath(); }
	/** "LevelSequence /Game/Cine/Main.Main" */
	FString GetFullName() const;

	/** The asset, loaded when it is not in memory (null when it cannot be). */
	UObject* GetAsset(TSet<FName> LoadTags = {}) const;
	/** The asset when it is in memory; loaded first only when asked. */
	UObject* FastGetAsset(bool bLoad = false) const;
	bool IsAssetLoaded() const;
	/** The class of the asset, when it is known. */
	UClass* GetClass() const;
	/** Whether the asset's class is InClass or derives from it (classes are always in memory here, so ResolveClass changes nothing). */
	bool IsInstanceOf(const UClass* BaseClass, EResolveClass ResolveClass = EResolveClass::No) const;
	bool IsRedirector() const;

	/** True (and the value) when the tag is present. */
	bool GetTagValue(FName Tag, FString& OutValue) const;
	FString GetTagValueRef(FName Tag) const { return TagsAndValues.FindTag(Tag).GetValue(); }
	FAssetTagValueRef FindTag(FName Tag) const { return TagsAndValues.FindTag(Tag); }

	bool operator==(const FAssetData& Other) const { return PackageName == Other.PackageName && AssetName == Other.AssetName; }
	bool operator!=(const FAssetData& Other) const { return !(*this == Other); }
};
