#include "StandIn/StandInPackages.h"

#include "StandIn/StandInObjects.h"
#include "StandIn/StandInPropertySnapshot.h"
#include "UObject/Object.h"
#include "UObject/Package.h"
#include "UObject/UObjectHash.h"
#include "UObject/UObjectIterator.h"
#include "UObject/UnrealType.h"

#include <map>
#include <memory>
#include <vector>

DEFINE_LOG_CATEGORY_STATIC(LogStandInPackages, Log, All);

namespace
{
	/** One saved object: where it goes, what it is, its values, and its references as paths (in the order
	 *  the values are walked; an empty path is a reference that loads as null). */
	struct FSavedObject
	{
		FString RelativePath;
		FString OuterRelativePath;
		FName Name;
		UClass* Class = nullptr;
		EObjectFlags Flags = RF_NoFlags;
		std::shared_ptr<FStandInPropertySnapshot> Values;
		TArray<FString> References;
	};

	struct FPackageRecord
	{
		/** False for packages recorded as existing without content. */
		bool bHasContent = false;
		std::vector<FSavedObject> Objects;
	};

	std::map<uint32, FPackageRecord>& OnDiskPackages()
	{
		static std::map<uint32, FPackageRecord> Records;
		return Records;
	}

	uint32 KeyOf(FName PackageName)
	{
		return PackageName.GetComparisonIndex();
	}

	const EPropertyFlags NotSaved = CPF_Transient;

	bool IsTransientChain(const UObject* Object)
	{
		for (const UObject* Current = Object; Current; Current = Current->GetOuter())
		{
			if (Current->HasAnyFlags(RF_Transient))
			{
				return true;
			}
		}
		return false;
	}

	bool IsSavedIn(const UObject* Object, const UPackage* Package)
	{
		return Object->GetOutermost() == Package && Object != Package && !IsTransientChain(Object) && !Object->HasAnyInternalFlags(EInternalObjectFlags::Garbage);
	}

	/** A reference that survives a save as a path: saved objects of this package, and objects of other
	 *  packages that are neither transient nor inside the transient package. */
	bool IsSavableReference(const UObject* Object, const UPackage* Package)
	{
		if (!Object || Object->HasAnyInternalFlags(EInternalObjectFlags::Garbage))
		{
			return false;
		}
		const UPackage* Outermost = Object->GetOutermost();
		if (Outermost == Package)
		{
			return IsSavedIn(Object, Package);
		}
		return Outermost && Outermost != GetTransientPackage() && !IsTransientChain(Object);
	}

	int32 DepthIn(const UObject* Object)
	{
		int32 Depth = 0;
		for (const UObject* Current = Object->GetOuter(); Current; Current = Current->GetOuter())
		{
			++Depth;
		}
		return Depth;
	}

	TArray<UObject*> ObjectsOf(UPackage* Package)
	{
		TArray<UObject*> Objects;
		GetObjectsWithOuter(Package, Objects, true);
		Objects.StableSort([](const UObject& A, const UObject& B) { return DepthIn(&A) < DepthIn(&B); });
		return Objects;
	}

	bool bResetting = false;
	TArray<UPackage*> LoadingPackages;
}

FStandInPackages::FOnPackageSaved& FStandInPackages::OnPackageSaved()
{
	static FOnPackageSaved Event;
	return Event;
}

FSimpleMulticastDelegate& FStandInPackages::OnReset()
{
	static FSimpleMulticastDelegate Event;
	return Event;
}

void FStandInPackages::SavePackage(UPackage* Package)
{
	check(Package);
	FPackageRecord Record;
	Record.bHasContent = true;
	for (UObject* Object : ObjectsOf(Package))
	{
		if (!IsSavedIn(Object, Package))
		{
			continue;
		}
		FSavedObject& Saved = Record.Objects.emplace_back();
		Saved.RelativePath = Object->GetPathName(Package);
		Saved.OuterRelativePath = Object->GetOuter() == Package ? FString() : Object->GetOuter()->GetPathName(Package);
		Saved.Name = Object->GetFName();
		Saved.Class = Object->GetClass();
		Saved.Flags = Object->GetMaskedFlags(RF_Load);
		Saved.Values = std::make_shared<FStandInPropertySnapshot>(FStandInPropertySnapshot::Take(Object, NotSaved));
		Saved.Values->ForEachObjectReference([&Saved, Package](UObject*& Reference) {
			Saved.References.Add(IsSavableReference(Reference, Package) ? Reference->GetPathName() : FString());
			Reference = nullptr;
		});
	}
	OnDiskPackages()[KeyOf(Package->GetFName())] = MoveTemp(Record);
	Package->SetDirtyFlag(false);
	Package->ClearPackageFlags(PKG_NewlyCreated);
	OnPackageSaved().Broadcast(Package);
}

void FStandInPackages::UnloadPackage(UPackage* Package)
{
	check(Package);
	TArray<UObject*> TopLevel;
	GetObjectsWithOuter(Package, TopLevel, false);
	for (UObject* Object : TopLevel)
	{
		if (Object->IsRooted())
		{
			Object->RemoveFromRoot();
		}
		FStandInObjects::DestroyObject(Object);
	}
	Package->SetDirtyFlag(false);
}

bool FStandInPackages::LoadPackage(UPackage* Package)
{
	check(Package);
	auto Found = OnDiskPackages().find(KeyOf(Package->GetFName()));
	if (Found == OnDiskPackages().end() || !Found->second.bHasContent)
	{
		return false;
	}
	if (LoadingPackages.Contains(Package))
	{
		return true;
	}
	LoadingPackages.Add(Package);
	const FPackageRecord& Record = Found->second;

	// Objects, outers first (the record keeps that order); a default sub-object made by its outer's
	// constructor is taken over.
	TArray<UObject*> Loaded;
	for (const FSavedObject& Saved : Record.Objects)
	{
		UObject* Outer = Saved.OuterRelativePath.IsEmpty() ? (UObject*)Package : StaticFindObject(nullptr, Package, *Saved.OuterRelativePath);
		check(Outer != nullptr);
		const EObjectFlags Flags = Saved.Flags | RF_WasLoaded | RF_LoadCompleted | RF_NeedPostLoad;
		UObject* Object = StaticFindObjectFast(nullptr, Outer, Saved.Name);
		if (Object)
		{
			Object->SetFlags(Flags);
		}
		else
		{
			FStaticConstructObjectParameters Params(Saved.Class);
			Params.Outer = Outer;
			Params.Name = Saved.Name;
			Params.SetFlags = Flags;
			Object = StaticConstructObject_Internal(Params);
		}
		Loaded.Add(Object);
	}

	// Values, then the references resolved from their paths (objects of other packages on disk are loaded).
	for (int32 Index = 0; Index < Loaded.Num(); ++Index)
	{
		const FSavedObject& Saved = Record.Objects[Index];
		UObject* Object = Loaded[Index];
		Saved.Values->Restore(Object);
		int32 ReferenceIndex = 0;
		UE::StandIn::ForEachObjectReference(Object->GetClass(), Object, [&Saved, &ReferenceIndex](UObject*& Reference) {
			const FString& Path = Saved.References.IsValidIndex(ReferenceIndex) ? Saved.References[ReferenceIndex] : FString();
			++ReferenceIndex;
			Reference = Path.IsEmpty() ? nullptr : StaticLoadObject(nullptr, nullptr, *Path);
		}, NotSaved);
	}
	Package->SetDirtyFlag(false);
	for (UObject* Object : Loaded)
	{
		Object->ConditionalPostLoad();
	}
	LoadingPackages.Remove(Package);
	return true;
}

UObject* FStandInPackages::RoundTrip(UPackage* Package)
{
	SavePackage(Package);
	UnloadPackage(Package);
	LoadPackage(Package);
	return Package->FindAssetInPackage();
}

void FStandInPackages::AddOnDiskPackage(FName PackageName)
{
	OnDiskPackages().try_emplace(KeyOf(PackageName));
}

void FStandInPackages::RemoveOnDiskPackage(FName PackageName)
{
	OnDiskPackages().erase(KeyOf(PackageName));
}

bool FStandInPackages::IsOnDisk(FName PackageName)
{
	return !PackageName.IsNone() && OnDiskPackages().count(KeyOf(PackageName)) > 0;
}

bool FStandInPackages::HasOnDiskContent(FName PackageName)
{
	auto Found = OnDiskPackages().find(KeyOf(PackageName));
	return Found != OnDiskPackages().end() && Found->second.bHasContent;
}

void FStandInPackages::Reset()
{
	if (bResetting)
	{
		return;
	}
	bResetting = true;
	OnReset().Broadcast();
	TArray<UPackage*> Packages;
	for (TObjectIterator<UPackage> It; It; ++It)
	{
		UPackage* Package = *It;
		if (Package != GetTransientPackage() && !Package->HasAnyPackageFlags(PKG_CompiledIn | PKG_ContainsScript))
		{
			Packages.Add(Package);
		}
	}
	for (UPackage* Package : Packages)
	{
		UnloadPackage(Package);
	}
	OnDiskPackages().clear();
	bResetting = false;
}
