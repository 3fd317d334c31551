#include "UObject/UObjectIterator.h"

#include "ObjectTable.h"
#include "UObject/UObjectHash.h"

FObjectIterator::FObjectIterator(UClass* InClass, bool bOnlyGCedObjects, EObjectFlags AdditionalExclusionFlags, EInternalObjectFlags InternalExclusionFlags, bool bIncludeDerivedClasses)
{
	// One locked pass over the class's objects, or over the whole table without a class; the objects are only
	// collected here, so none is made or destroyed meanwhile.
	const auto Collect = [&](UObject* Object, EInternalObjectFlags Flags) {
		// Objects under construction and unreachable objects are never yielded.
		if (Object->HasAnyFlags(AdditionalExclusionFlags | RF_NeedInitialization) || (Flags & InternalExclusionFlags) != EInternalObjectFlags::None)
		{
			return;
		}
		Objects.Add(FWeakObjectPtr(Object));
	};
	if (InClass)
	{
		FStandInObjectTable::Get().ForEachObjectOfClassLocked(InClass, bIncludeDerivedClasses, Collect);
	}
	else
	{
		FStandInObjectTable::Get().ForEachObjectLocked(Collect);
	}
	SkipStale();
}

FObjectIterator& FObjectIterator::operator++()
{
	++Index;
	SkipStale();
	return *this;
}

void FObjectIterator::SkipStale()
{
	Current = nullptr;
	while (Index < Objects.Num())
	{
		// Garbage stays visible; only destroyed objects drop out.
		Current = Objects[Index].Get(true);
		if (Current)
		{
			return;
		}
		++Index;
	}
}

void ForEachObjectWithOuter(const UObject* Outer, TFunctionRef<void(UObject*)> Operation, bool bIncludeNestedObjects, EObjectFlags ExclusionFlags, EInternalObjectFlags ExclusionInternalFlags)
{
	TArray<UObject*> Results;
	GetObjectsWithOuter(Outer, Results, bIncludeNestedObjects, ExclusionFlags, ExclusionInternalFlags);
	for (UObject* Object : Results)
	{
		Operation(Object);
	}
}

void GetObjectsWithOuter(const UObject* Outer, TArray<UObject*>& Results, bool bIncludeNestedObjects, EObjectFlags ExclusionFlags, EInternalObjectFlags ExclusionInternalFlags)
{
	if (!Outer)
	{
		return;
	}
	FStandInObjectTable& Table = FStandInObjectTable::Get();
	Table.ForEachObjectLocked([&](UObject* Object, EInternalObjectFlags Flags) {
		if (Object->HasAnyFlags(ExclusionFlags) || (Flags & ExclusionInternalFlags) != EInternalObjectFlags::None)
		{
			return;
		}
		if (bIncludeNestedObjects ? Object->IsInOuter(Outer) : Object->GetOuter() == Outer)
		{
			Results.Add(Object);
		}
	});
}

void GetObjectsOfClass(const UClass* ClassToLookFor, TArray<UObject*>& Results, bool bIncludeDerivedClasses, EObjectFlags ExcludeFlags, EInternalObjectFlags ExclusionInternalFlags)
{
	for (FObjectIterator It(const_cast<UClass*>(ClassToLookFor), false, ExcludeFlags, ExclusionInternalFlags, bIncludeDerivedClasses); It; ++It)
	{
		Results.Add(*It);
	}
}
