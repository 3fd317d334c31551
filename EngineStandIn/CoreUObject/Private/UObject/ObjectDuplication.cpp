// StaticDuplicateObject: deep copies of an object and the objects inside it.

#include "StandIn/StandInPropertySnapshot.h"
#include "UObject/Object.h"
#include "UObject/UObjectHash.h"
#include "UObject/UnrealType.h"

namespace
{
	int32 OuterDepth(const UObject* Object, const UObject* Root)
	{
		int32 Depth = 0;
		for (const UObject* Current = Object; Current && Current != Root; Current = Current->GetOuter())
		{
			++Depth;
		}
		return Depth;
	}

	/** The object of that name and class in Outer when the outer's constructor made it already (a default
	 *  sub-object), else a new one. */
	UObject* FindOrConstruct(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags)
	{
		if (UObject* Existing = StaticFindObjectFast(nullptr, Outer, Name))
		{
			checkf(Existing->GetClass() == Class, TEXT("Cannot copy %s into %s: an object of another class has its name"), *Name.ToString(), *Outer->GetPathName());
			Existing->SetFlags(Flags);
			return Existing;
		}
		FStaticConstructObjectParameters Params(Class);
		Params.Outer = Outer;
		Params.Name = Name;
		Params.SetFlags = Flags;
		return StaticConstructObject_Internal(Params);
	}
}

UObject* StaticDuplicateObject(const UObject* SourceObject, UObject* DestOuter, const FName DestName, EObjectFlags FlagMask, UClass* DestClass)
{
	if (!SourceObject)
	{
		return nullptr;
	}
	checkf(DestOuter != nullptr, TEXT("StaticDuplicateObject needs an outer"));
	UClass* RootClass = DestClass ? DestClass : SourceObject->GetClass();
	checkf(RootClass->IsChildOf(SourceObject->GetClass()) || SourceObject->GetClass()->IsChildOf(RootClass), TEXT("StaticDuplicateObject: unrelated class"));

	// The source and everything inside it, outers before the objects they hold.
	TArray<UObject*> Sources;
	Sources.Add(const_cast<UObject*>(SourceObject));
	GetObjectsWithOuter(SourceObject, Sources, true, RF_DuplicateTransient);
	Sources.StableSort([SourceObject](const UObject& A, const UObject& B) { return OuterDepth(&A, SourceObject) < OuterDepth(&B, SourceObject); });

	const EObjectFlags KeptFlags = RF_Public | RF_Standalone | RF_Transactional | RF_Transient | RF_TextExportTransient | RF_DuplicateTransient | RF_DefaultSubObject;
	TMap<UObject*, UObject*> Copies;
	TArray<UObject*> Order;
	for (UObject* Source : Sources)
	{
		const EObjectFlags Flags = Source->GetMaskedFlags(FlagMask) & KeptFlags;
		UObject* Copy;
		if (Source == SourceObject)
		{
			const FName Name = DestName.IsNone() ? MakeUniqueObjectName(DestOuter, RootClass) : DestName;
			FStaticConstructObjectParameters Params(RootClass);
			Params.Outer = DestOuter;
			Params.Name = Name;
			Params.SetFlags = Flags;
			Copy = StaticConstructObject_Internal(Params);
		}
		else
		{
			UObject** CopiedOuter = Copies.Find(Source->GetOuter());
			check(CopiedOuter != nullptr);
			Copy = FindOrConstruct(Source->GetClass(), *CopiedOuter, Source->GetFName(), Flags);
		}
		Copies.Add(Source, Copy);
		Order.Add(Source);
	}

	// Values, then references between the sources redirected to the copies.
	const EPropertyFlags Skipped = CPF_Transient | CPF_DuplicateTransient;
	for (UObject* Source : Order)
	{
		UObject* Copy = Copies[Source];
		FStandInPropertySnapshot::Take(Source, Skipped).Restore(Copy);
		UE::StandIn::ForEachObjectReference(Copy->GetClass(), Copy, [&Copies](UObject*& Reference) {
			if (UObject** Redirected = Copies.Find(Reference))
			{
				Reference = *Redirected;
			}
		}, Skipped);
	}
	for (UObject* Source : Order)
	{
		Copies[Source]->PostDuplicate(false);
	}
	return Copies[const_cast<UObject*>(SourceObject)];
}
