// FAssetRegistryTagsContext: what UObject::GetAssetRegistryTags adds its tags to. Passed by value; every
// copy adds to the same tag list.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

/** Why the tags are gathered. */
enum class EAssetRegistryTagsCaller : uint8
{
	Uncategorized,
	/** For the asset data of a loaded object. */
	AssetRegistryQuery,
	/** When the package is saved (the on-disk data). */
	SavePackage,
};

/** The tags gathered for one object, in the order they were added. */
class COREUOBJECT_API FAssetRegistryTagsContextData
{
public:
	explicit FAssetRegistryTagsContextData(const UObject* InObject, EAssetRegistryTagsCaller InCaller = EAssetRegistryTagsCaller::Uncategorized)
		: Object(InObject)
		, Caller(InCaller)
	{
	}

	const UObject* Object;
	EAssetRegistryTagsCaller Caller;
	TArray<UObject::FAssetRegistryTag> Tags;
};

class COREUOBJECT_API FAssetRegistryTagsContext
{
public:
	FAssetRegistryTagsContext(FAssetRegistryTagsContextData& InData)
		: Data(&InData)
	{
	}

	const UObject* GetObject() const { return Data->Object; }
	EAssetRegistryTagsCaller GetCaller() const { return Data->Caller; }
	bool IsSaving() const { return Data->Caller == EAssetRegistryTagsCaller::SavePackage; }
	bool IsFullUpdate() const { return true; }

	/** Adds a tag; a tag of the same name added before is replaced (it keeps its place). */
	void AddTag(UObject::FAssetRegistryTag TagToAdd);
	const UObject::FAssetRegistryTag* FindTag(FName TagName) const;
	bool ContainsTag(FName TagName) const { return FindTag(TagName) != nullptr; }
	int32 GetNumTags() const { return Data->Tags.Num(); }
	void EnumerateTags(TFunctionRef<void(const UObject::FAssetRegistryTag&)> Visitor) const;

private:
	FAssetRegistryTagsContextData* Data;
};
