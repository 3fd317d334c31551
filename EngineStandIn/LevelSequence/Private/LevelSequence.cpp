#include "LevelSequence.h"

#include "IMovieSceneMetaData.h"
#include "MovieScene.h"
#include "UObject/AssetRegistryTagsContext.h"

ULevelSequence::ULevelSequence(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

void ULevelSequence::Initialize()
{
	MovieScene = NewObject<UMovieScene>(this, NAME_None, RF_Transactional);
	const FFrameRate TickResolution(24000, 1);
	MovieScene->SetTickResolutionDirectly(TickResolution);
	MovieScene->SetDisplayRate(FFrameRate(30, 1));
	MovieScene->SetPlaybackRange(FFrameNumber(0), TickResolution.AsFrameNumber(5.0).Value, false);
}

void ULevelSequence::BindPossessableObject(const FGuid& ObjectId, UObject& PossessedObject, UObject* Context)
{
	BindingReferences.AddBinding(ObjectId, &PossessedObject, Context);
}

bool ULevelSequence::CanPossessObject(UObject& Object, UObject* InPlaybackContext) const
{
	return !InPlaybackContext || Object.IsInOuter(InPlaybackContext) || Object.GetWorld() == InPlaybackContext->GetWorld();
}

void ULevelSequence::LocateBoundObjects(const FGuid& ObjectId, UObject* Context, TArray<UObject*, TInlineAllocator<1>>& OutObjects) const
{
	BindingReferences.ResolveBinding(ObjectId, Context, OutObjects);
}

void ULevelSequence::UnbindPossessableObjects(const FGuid& ObjectId)
{
	BindingReferences.RemoveBinding(ObjectId);
}

UObject* ULevelSequence::FindMetaDataByClass(TSubclassOf<UObject> InClass) const
{
	UClass* Class = InClass.Get();
	for (UObject* Object : MetaDataObjects)
	{
		if (Object && Object->GetClass() == Class)
		{
			return Object;
		}
	}
	return nullptr;
}

UObject* ULevelSequence::FindOrAddMetaDataByClass(TSubclassOf<UObject> InClass)
{
	UObject* Found = FindMetaDataByClass(InClass);
	if (!Found && InClass.Get())
	{
		Found = NewObject<UObject>(this, InClass.Get());
		MetaDataObjects.Add(Found);
	}
	return Found;
}

UObject* ULevelSequence::CopyMetaData(UObject* InMetaData)
{
	if (!InMetaData)
	{
		return nullptr;
	}
	RemoveMetaDataByClass(InMetaData->GetClass());
	UObject* Copy = DuplicateObject<UObject>(InMetaData, this);
	MetaDataObjects.Add(Copy);
	return Copy;
}

void ULevelSequence::RemoveMetaDataByClass(TSubclassOf<UObject> InClass)
{
	UClass* Class = InClass.Get();
	MetaDataObjects.RemoveAll([Class](const TObjectPtr<UObject>& Object) { return Object && Object->GetClass() == Class; });
}

UObject* ULevelSequence::FindMetaDataOfClass(UClass* InClass) const
{
	return FindMetaDataByClass(InClass);
}

UObject* ULevelSequence::FindOrAddMetaDataOfClass(UClass* InClass)
{
	return FindOrAddMetaDataByClass(InClass);
}

void ULevelSequence::RemoveMetaDataOfClass(UClass* InClass)
{
	RemoveMetaDataByClass(InClass);
}

void ULevelSequence::GetAssetRegistryTags(FAssetRegistryTagsContext Context) const
{
	for (UObject* Object : MetaDataObjects)
	{
		if (const IMovieSceneMetaDataInterface* MetaData = Cast<IMovieSceneMetaDataInterface>(Object))
		{
			MetaData->ExtendAssetRegistryTags(Context);
		}
	}
	Super::GetAssetRegistryTags(Context);
}

// ---------------------------------------------------------------------------------------------------

FLevelSequenceBindingReference::FLevelSequenceBindingReference(UObject* InObject, UObject* InContext)
{
	check(InObject);
	bRelativeToContext = InContext && InObject->IsInOuter(InContext);
	ObjectPath = bRelativeToContext ? InObject->GetPathName(InContext) : InObject->GetPathName();
}

UObject* FLevelSequenceBindingReference::Resolve(UObject* InContext) const
{
	if (ObjectPath.IsEmpty() || (bRelativeToContext && !InContext))
	{
		return nullptr;
	}
	UObject* Found = bRelativeToContext ? StaticFindObject(nullptr, InContext, *ObjectPath) : StaticFindObject(nullptr, nullptr, *ObjectPath);
	return IsValid(Found) ? Found : nullptr;
}

void FLevelSequenceBindingReferences::AddBinding(const FGuid& ObjectId, UObject* InObject, UObject* InContext)
{
	FLevelSequenceBindingReference Reference(InObject, InContext);
	TArray<FLevelSequenceBindingReference>& References = BindingIdToReferences.FindOrAdd(ObjectId).References;
	const bool bAlreadyBound = References.ContainsByPredicate([&Reference](const FLevelSequenceBindingReference& Existing) {
		return Existing.bRelativeToContext == Reference.bRelativeToContext && Existing.ObjectPath.Equals(Reference.ObjectPath, ESearchCase::IgnoreCase);
	});
	if (!bAlreadyBound)
	{
		References.Add(MoveTemp(Reference));
	}
}

void FLevelSequenceBindingReferences::ResolveBinding(const FGuid& ObjectId, UObject* InContext, TArray<UObject*, TInlineAllocator<1>>& OutObjects) const
{
	if (const FLevelSequenceBindingReferenceArray* Array = BindingIdToReferences.Find(ObjectId))
	{
		for (const FLevelSequenceBindingReference& Reference : Array->References)
		{
			if (UObject* Object = Reference.Resolve(InContext))
			{
				OutObjects.Add(Object);
			}
		}
	}
}
