#include "UObject/UObjectIterator.h"

#include "ObjectTable.h"
#include "UObject/UObjectHash.h"

namespace
{
	bool IsExcluded(const UObject* Object, EObjectFlags ExclusionFlags, EInternalObjectFlags InternalExclusionFlags)
	{
		// Objects under construction and unreachable objects are never yielded.
		if (Object->HasAnyFlags(ExclusionFlags | RF_NeedInitialization))
		{
			return true;
		}
		return (FStandInObjectTable::Get().GetInternalFlags(Object) & (InternalExclusionFlags | EInternalObjectFlags::Unreachable)) != EInternalObjectFlags::None;
	}
}

FObjectIterator::FObjectIterator(UClass* InClass, bool bOnlyGCedObjects, EObjectFlags AdditionalExclusionFlags, EInternalObjectFlags InternalExclusionFlags, bool bIncludeDerivedClasses)
{
	FStandInObjectTable::Get().ForEachObject([&](UObject* Object) {
		// The class first: it rules out most objects without the table's lock that the internal flags take.
		if (InClass && (bIncludeDerivedClasses ? !Object->IsA(InClass) : Object->GetClass() != InClass))
		{
			return;
		}
		if (IsExcluded(Object, AdditionalExclusionFlags, InternalExclusionFlags))
		{
			return;
		}
		Objects.Add(FWeakObjectPtr(Object));
	});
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
	Table.ForEachObject([&](UObject* Object) {
		if (Object->HasAnyFlags(ExclusionFlags) || (Table.GetInternalFlags(Object) & ExclusionInternalFlags) != EInternalObjectFlags::None)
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
