#include "UObject/UObjectGlobals.h"

#include "UObject/StrongObjectPtr.h"
#include "ObjectConstruction.h"
#include "ObjectTable.h"
#include "Misc/PackageName.h"
#include "StandIn/StandInPackages.h"
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/Package.h"
#include "UObject/UnrealType.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

DEFINE_LOG_CATEGORY_STATIC(LogUObjectGlobals, Log, All);

namespace
{
	std::vector<FObjectInitializer*>& InitializerStack()
	{
		static thread_local std::vector<FObjectInitializer*> Stack;
		return Stack;
	}

	struct FInitializerScope
	{
		explicit FInitializerScope(FObjectInitializer* Initializer) { InitializerStack().push_back(Initializer); }
		~FInitializerScope() { InitializerStack().pop_back(); }
	};
}

namespace UE::StandIn::Private
{
	std::recursive_mutex& GetTypeLock()
	{
		static std::recursive_mutex* Lock = new std::recursive_mutex();
		return *Lock;
	}

	UPackage* FindOrCreatePackage(const TCHAR* PackageName)
	{
		std::lock_guard<std::recursive_mutex> Lock(GetTypeLock());
		const FName Name(PackageName);
		if (UObject* Existing = FStandInObjectTable::Get().FindByName(nullptr, Name))
		{
			return (UPackage*)Existing;
		}
		// The package is registered before its class exists, so that making the class (which lives in
		// "/Script/CoreUObject") finds it.
		UPackage* Package = new UPackage(nullptr, RF_Public | RF_Standalone, Name);
		FStandInObjectConstruction::SetClass(Package, UPackage::StaticClass());
		if (FString(PackageName).StartsWith(TEXT("/Script/")))
		{
			Package->SetPackageFlags(PKG_CompiledIn | PKG_ContainsScript);
		}
		return Package;
	}
}

// ---------------------------------------------------------------------------------------------------
// FObjectInitializer

FObjectInitializer::FObjectInitializer(UObject* InObj, UClass* InClass, UObject* InOuter, FName InName, EObjectFlags InFlags, UObject* InArchetype)
	: Obj(InObj)
	, Class(InClass)
	, Outer(InOuter)
	, Name(InName)
	, Flags(InFlags)
	, ObjectArchetype(InArchetype)
{
}

UClass* FObjectInitializer::GetDefaultSubobjectClass(FName SubobjectName, UClass* DefaultClass) const
{
	for (const TPair<FName, UClass*>& Override : SubobjectClassOverrides)
	{
		if (Override.Key == SubobjectName)
		{
			return Override.Value;
		}
	}
	return DefaultClass;
}

FObjectInitializer& FObjectInitializer::Get()
{
	FObjectInitializer* Top = FStandInObjectConstruction::Top();
	checkf(Top != nullptr, TEXT("FObjectInitializer::Get() is only valid inside the constructor of an object made with NewObject"));
	return *Top;
}

FObjectInitializer* FStandInObjectConstruction::Top()
{
	std::vector<FObjectInitializer*>& Stack = InitializerStack();
	return Stack.empty() ? nullptr : Stack.back();
}

// ---------------------------------------------------------------------------------------------------
// Construction

UObject* FStandInObjectConstruction::Construct(const FStaticConstructObjectParameters& Params, FName Name)
{
	UClass* Class = const_cast<UClass*>(Params.Class);
	const bool bIsDefaultObject = (Params.SetFlags & RF_ClassDefaultObject) != 0;
	UObject* Archetype = Params.Template;
	if (!Archetype && !bIsDefaultObject)
	{
		Archetype = Class->GetDefaultObject();
	}

	const SIZE_T Alignment = (SIZE_T)FMath::Max(Class->GetMinAlignment(), (int32)alignof(UObject));
	const SIZE_T Size = (SIZE_T)Class->GetPropertiesSize();
	// Object memory starts zeroed, as in the engine: members without an initializer read 0.
	void* Memory = ::operator new(Size, std::align_val_t(Alignment));
	std::memset(Memory, 0, Size);
	UObject* Object = (UObject*)Memory;

	if (bIsDefaultObject)
	{
		// Known before the constructor runs, so that code in it finds the default object.
		DefaultObjectOf(Class) = Object;
	}

	// RF_NeedInitialization marks the object as under construction until PostInitProperties has run.
	FObjectInitializer Initializer(Object, Class, Params.Outer, Name, Params.SetFlags | RF_NeedInitialization, Archetype);
	{
		FInitializerScope Scope(&Initializer);
		(*Class->ClassConstructor)(Initializer);
		FStandInObjectTable::Get().SetAllocation(Object, Memory, Alignment);

		if (bIsDefaultObject)
		{
			UECodeGen_Private::LocateClassBitfields(Class, Object);
			// The class default object holds the configured values.
			Object->LoadConfig();
		}
		else if (Params.Template && Params.Template->GetClass() != nullptr && Class->IsChildOf(Params.Template->GetClass()))
		{
			for (FProperty* Property = Params.Template->GetClass()->PropertyLink; Property; Property = Property->PropertyLinkNext)
			{
				if (Params.bCopyTransientsFromClassDefaults || !Property->HasAnyPropertyFlags(CPF_Transient | CPF_DuplicateTransient | CPF_NonPIEDuplicateTransient))
				{
					Property->CopyCompleteValue_InContainer(Object, Params.Template);
				}
			}
		}
		else if (Archetype)
		{
			// A new object starts with the config values its class default object holds.
			for (FProperty* Property = Class->PropertyLink; Property; Property = Property->PropertyLinkNext)
			{
				if (Property->HasAnyPropertyFlags(CPF_Config))
				{
					Property->CopyCompleteValue_InContainer(Object, Archetype);
				}
			}
		}
		Object->PostInitProperties();
	}
	Object->ClearFlags(RF_NeedInitialization);
	if (Params.InternalSetFlags != EInternalObjectFlags::None)
	{
		FStandInObjectTable::Get().SetInternalFlags(Object, Params.InternalSetFlags);
	}
	return Object;
}

UObject* StaticConstructObject_Internal(const FStaticConstructObjectParameters& Params)
{
	UE::StandIn::Private::CheckObjectSystemStands(TEXT("A new object"));
	const UClass* Class = Params.Class;
	checkf(Class != nullptr, TEXT("NewObject needs a class"));
	checkf(Class->ClassConstructor != nullptr, TEXT("Objects of class %s cannot be made"), *Class->GetName());
	const bool bIsDefaultObject = (Params.SetFlags & RF_ClassDefaultObject) != 0;
	checkf(bIsDefaultObject || !Class->HasAnyClassFlags(CLASS_Abstract), TEXT("Class %s is abstract: its objects cannot be made"), *Class->GetName());
	checkf(Params.Outer != nullptr, TEXT("NewObject of %s needs an outer (use GetTransientPackage())"), *Class->GetName());

	const FName Name = Params.Name.IsNone() ? MakeUniqueObjectName(Params.Outer, Class) : Params.Name;
	if (UObject* Existing = FStandInObjectTable::Get().FindByName(Params.Outer, Name))
	{
		checkf(false, TEXT("Cannot make %s: an object of that name (%s) already exists in %s"), *Name.ToString(), *Existing->GetFullName(), *Params.Outer->GetPathName());
	}
	return FStandInObjectConstruction::Construct(Params, Name);
}

UObject* UClass::GetDefaultObject(bool bCreateIfNeeded) const
{
	UE::StandIn::Private::CheckObjectSystemStands(TEXT("A class default object"));
	if (ClassDefaultObject || !bCreateIfNeeded || ClassConstructor == nullptr)
	{
		return ClassDefaultObject;
	}
	std::lock_guard<std::recursive_mutex> Lock(UE::StandIn::Private::GetTypeLock());
	if (ClassDefaultObject)
	{
		return ClassDefaultObject;
	}
	// The parents' default objects come first.
	if (UClass* SuperClass = GetSuperClass())
	{
		SuperClass->GetDefaultObject();
	}
	FStaticConstructObjectParameters Params(this);
	Params.Outer = GetOuter();
	Params.Name = FName(*(FString(TEXT("Default__")) + GetName()));
	Params.SetFlags = RF_Public | RF_ClassDefaultObject | RF_ArchetypeObject;
	return FStandInObjectConstruction::Construct(Params, Params.Name);
}

// ---------------------------------------------------------------------------------------------------
// Packages and names

UPackage* GetTransientPackage()
{
	static UPackage* TransientPackage = []() {
		UPackage* Package = UE::StandIn::Private::FindOrCreatePackage(TEXT("/Engine/Transient"));
		Package->SetFlags(RF_Transient);
		Package->AddToRoot();
		return Package;
	}();
	return TransientPackage;
}

UObject* GetTransientPackageAsObject()
{
	return GetTransientPackage();
}

UPackage* CreatePackage(const TCHAR* PackageName)
{
	checkf(PackageName && PackageName[0] == TEXT('/'), TEXT("Package names start with '/'"));
	return UE::StandIn::Private::FindOrCreatePackage(PackageName);
}

UPackage* FindPackage(UObject* InOuter, const TCHAR* PackageName)
{
	UObject* Found = FStandInObjectTable::Get().FindByName(InOuter, FName(PackageName, FNAME_Find));
	return Found && Found->IsA(UPackage::StaticClass()) ? (UPackage*)Found : nullptr;
}

FName MakeUniqueObjectName(UObject* Outer, const UClass* Class, FName BaseName)
{
	static std::mutex Mutex;
	static std::map<std::u16string, int32> NextNumbers;
	const FString Base = BaseName.IsNone() ? (Class ? Class->GetName() : FString(TEXT("None"))) : BaseName.ToString();
	for (;;)
	{
		int32 Number;
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			std::u16string Key(*Base.ToLower(), Base.Len());
			Number = NextNumbers[Key]++;
		}
		const FName Candidate(*FString::Printf(TEXT("%s_%d"), *Base, Number));
		if (!FStandInObjectTable::Get().FindByName(Outer, Candidate))
		{
			return Candidate;
		}
	}
}

// ---------------------------------------------------------------------------------------------------
// Lookup

namespace
{
	bool ClassMatches(const UObject* Object, const UClass* Class, bool bExactClass)
	{
		if (!Class)
		{
			return true;
		}
		return bExactClass ? Object->GetClass() == Class : Object->IsA(Class);
	}

	/** Walks "Name.Inner:Sub" from Outer, one segment at a time. */
	UObject* FindByRelativePath(UObject* Outer, const FString& Path)
	{
		UObject* Current = Outer;
		int32 Start = 0;
		const int32 Len = Path.Len();
		while (Start <= Len)
		{
			int32 End = Start;
			while (End < Len && Path[End] != TEXT('.') && Path[End] != TEXT(':'))
			{
				++End;
			}
			if (End == Start)
			{
				return nullptr;
			}
			const FName Segment(*Path.Mid(Start, End - Start), FNAME_Find);
			if (Segment.IsNone())
			{
				return nullptr;
			}
			Current = FStandInObjectTable::Get().FindByName(Current, Segment);
			if (!Current)
			{
				return nullptr;
			}
			Start = End + 1;
			if (End == Len)
			{
				break;
			}
		}
		return Current;
	}
}

UObject* StaticFindObjectFast(UClass* Class, UObject* InOuter, FName InName, bool ExactClass)
{
	UE::StandIn::Private::CheckObjectSystemStands(TEXT("An object looked up by name"));
	UObject* Found = FStandInObjectTable::Get().FindByName(InOuter, InName);
	return Found && ClassMatches(Found, Class, ExactClass) ? Found : nullptr;
}

UObject* StaticFindObject(UClass* Class, UObject* InOuter, const TCHAR* Name, bool ExactClass)
{
	UE::StandIn::Private::CheckObjectSystemStands(TEXT("An object looked up by path"));
	if (Name == nullptr || Name[0] == 0)
	{
		return nullptr;
	}
	UE::StandIn::Private::ProcessCompiledInTypes();
	FString Path(Name);
	Path.TrimStartAndEndInline();
	UObject* Found = nullptr;
	if (InOuter)
	{
		Found = FindByRelativePath(InOuter, Path);
	}
	else
	{
		// A full path: the package name runs to the first '.' or ':'.
		int32 PackageEnd = 0;
		while (PackageEnd < Path.Len() && Path[PackageEnd] != TEXT('.') && Path[PackageEnd] != TEXT(':'))
		{
			++PackageEnd;
		}
		UObject* Package = FStandInObjectTable::Get().FindByName(nullptr, FName(*Path.Left(PackageEnd), FNAME_Find));
		if (Package && PackageEnd < Path.Len())
		{
			Found = FindByRelativePath(Package, Path.Mid(PackageEnd + 1));
		}
		else
		{
			Found = Package;
		}
	}
	return Found && ClassMatches(Found, Class, ExactClass) && FStandInObjectTable::Get().IsFindable(Found) ? Found : nullptr;
}

UClass* StaticLoadClass(UClass* BaseClass, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename, uint32 LoadFlags)
{
	UClass* Class = Cast<UClass>(StaticLoadObject(UClass::StaticClass(), InOuter, Name, Filename, LoadFlags));
	return Class && (!BaseClass || Class->IsChildOf(BaseClass)) ? Class : nullptr;
}

UObject* StaticLoadObject(UClass* Class, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename, uint32 LoadFlags)
{
	UObject* Found = StaticFindObject(Class, InOuter, Name);
	if (!Found && !InOuter && Name && Name[0] == TEXT('/'))
	{
		const FString PackageName = FPackageName::ObjectPathToPackageName(FString(Name).TrimStartAndEnd());
		if (FStandInPackages::HasOnDiskContent(FName(*PackageName, FNAME_Find)) && LoadPackage(nullptr, *PackageName, LoadFlags))
		{
			Found = StaticFindObject(Class, InOuter, Name);
		}
	}
	if (!Found && (LoadFlags & (LOAD_NoWarn | LOAD_Quiet)) == 0)
	{
		UE_LOG(LogUObjectGlobals, Warning, TEXT("Failed to find object '%s'"), Name ? Name : TEXT(""));
	}
	return Found;
}

UPackage* LoadPackage(UPackage* InOuter, const TCHAR* InLongPackageName, uint32 LoadFlags)
{
	if (!InLongPackageName || InLongPackageName[0] != TEXT('/'))
	{
		return nullptr;
	}
	const FName Name(InLongPackageName, FNAME_Find);
	UPackage* Package = Name.IsNone() ? nullptr : FindPackage(nullptr, InLongPackageName);
	if (FStandInPackages::HasOnDiskContent(Name))
	{
		Package = Package ? Package : CreatePackage(InLongPackageName);
		if (!Package->FindAssetInPackage())
		{
			FStandInPackages::LoadPackage(Package);
		}
	}
	return Package;
}
