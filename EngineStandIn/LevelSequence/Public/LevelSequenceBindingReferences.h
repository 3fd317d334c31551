// Where the possessables of a level sequence find their objects: per binding, the paths of the bound
// objects relative to the playback context (the world).
#pragma once

#include "CoreMinimal.h"
#include "LevelSequenceBindingReferences.generated.h"

/** One bound object: its path inside the context ("PersistentLevel.Actor"), or its full path when it was
 *  bound without a context. */
USTRUCT()
struct LEVELSEQUENCE_API FLevelSequenceBindingReference
{
	GENERATED_BODY()

	FLevelSequenceBindingReference() = default;
	FLevelSequenceBindingReference(UObject* InObject, UObject* InContext);

	/** The object in Context, or null when it does not exist (or is marked as garbage). */
	UObject* Resolve(UObject* InContext) const;

	UPROPERTY()
	FString ObjectPath;

	/** The path is relative to the context. */
	UPROPERTY()
	bool bRelativeToContext = false;
};

USTRUCT()
struct FLevelSequenceBindingReferenceArray
{
	GENERATED_BODY()

	UPROPERTY()
	TArray<FLevelSequenceBindingReference> References;
};

USTRUCT()
struct LEVELSEQUENCE_API FLevelSequenceBindingReferences
{
	GENERATED_BODY()

	bool HasBinding(const FGuid& ObjectId) const { return BindingIdToReferences.Contains(ObjectId); }
	/** Adds an object to the binding (an object already in it is not added twice). */
	void AddBinding(const FGuid& ObjectId, UObject* InObject, UObject* InContext);
	void RemoveBinding(const FGuid& ObjectId) { BindingIdToReferences.Remove(ObjectId); }
	/** The binding's objects that exist in Context, in the order they were bound. */
	void ResolveBinding(const FGuid& ObjectId, UObject* InContext, TArray<UObject*, TInlineAllocator<1>>& OutObjects) const;
	const TMap<FGuid, FLevelSequenceBindingReferenceArray>& GetAllReferences() const { return BindingIdToReferences; }

private:
	UPROPERTY()
	TMap<FGuid, FLevelSequenceBindingReferenceArray> BindingIdToReferences;
};
