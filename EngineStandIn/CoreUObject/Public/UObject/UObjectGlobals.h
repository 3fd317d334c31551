// Making, finding and naming objects: NewObject, FObjectInitializer, packages and object lookup.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ObjectPtr.h"

/** Construction state of one object: handed to its constructor, finished after the constructor returns. */
class COREUOBJECT_API FObjectInitializer
{
public:
	/** The initializer of the object under construction on this thread (checks that there is one). */
	static FObjectInitializer& Get();

	FObjectInitializer(const FObjectInitializer&) = delete;
	FObjectInitializer& operator=(const FObjectInitializer&) = delete;

	FORCEINLINE UObject* GetObj() const { return Obj; }
	FORCEINLINE UClass* GetClass() const { return Class; }
	/** The object whose config values a new object starts from: its class default object. */
	UObject* GetArchetype() const { return ObjectArchetype; }

	/** Makes the default sub-object of that name (made by a base class's constructor) of class T instead. */
	template <class T>
	const FObjectInitializer& SetDefaultSubobjectClass(FName SubobjectName) const
	{
		SubobjectClassOverrides.Add(TPair<FName, UClass*>(SubobjectName, T::StaticClass()));
		return *this;
	}
	/** The class to make the default sub-object of that name with. */
	UClass* GetDefaultSubobjectClass(FName SubobjectName, UClass* DefaultClass) const;

private:
	friend class UObjectBase;
	friend struct FStandInObjectConstruction;

	FObjectInitializer(UObject* InObj, UClass* InClass, UObject* InOuter, FName InName, EObjectFlags InFlags, UObject* InArchetype);

	UObject* Obj;
	UClass* Class;
	UObject* Outer;
	FName Name;
	EObjectFlags Flags;
	UObject* ObjectArchetype;
	mutable TArray<TPair<FName, UClass*>> SubobjectClassOverrides;
};

struct FStaticConstructObjectParameters
{
	explicit FStaticConstructObjectParameters(const UClass* InClass)
		: Class(InClass)
	{
	}

	const UClass* Class;
	UObject* Outer = nullptr;
	FName Name;
	EObjectFlags SetFlags = RF_NoFlags;
	EInternalObjectFlags InternalSetFlags = EInternalObjectFlags::None;
	UObject* Template = nullptr;
	bool bCopyTransientsFromClassDefaults = false;
};

/** Makes an object of Params.Class (not abstract) in Params.Outer; checks that the name is free. */
COREUOBJECT_API UObject* StaticConstructObject_Internal(const FStaticConstructObjectParameters& Params);

/** The package that objects without a better place live in, "/Engine/Transient". */
COREUOBJECT_API UPackage* GetTransientPackage();
COREUOBJECT_API UObject* GetTransientPackageAsObject();

/** Finds or makes the package of that name. */
COREUOBJECT_API UPackage* CreatePackage(const TCHAR* PackageName);
COREUOBJECT_API UPackage* FindPackage(UObject* InOuter, const TCHAR* PackageName);

/** A name not yet used in Outer: "<BaseName or class name>_<n>". */
COREUOBJECT_API FName MakeUniqueObjectName(UObject* Outer, const UClass* Class, FName BaseName = NAME_None);

/** Finds an object by name in InOuter, or by its full path ("/Package/Path.Object:Sub") when InOuter is
 *  null. With a class, only objects of that class (or derived, unless ExactClass) match. */
COREUOBJECT_API UObject* StaticFindObject(UClass* Class, UObject* InOuter, const TCHAR* Name, bool ExactClass = false);
COREUOBJECT_API UObject* StaticFindObjectFast(UClass* Class, UObject* InOuter, FName InName, bool ExactClass = false);
enum ELoadFlags : uint32
{
	LOAD_None = 0x00000000,
	LOAD_NoWarn = 0x00000010,
	LOAD_Quiet = 0x00002000,
};

/** Finds the object like StaticFindObject; an object of a package whose content is on disk (saved in
 *  this session, see StandIn/StandInPackages.h) is loaded first. */
COREUOBJECT_API UObject* StaticLoadObject(UClass* Class, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename = nullptr, uint32 LoadFlags = 0);

namespace UE::StandIn::Private
{
	COREUOBJECT_API bool IsObjectOfClass(const UObject* Object, const UClass* Class);
}

/** Copies SourceObject and every object inside it (except those flagged RF_DuplicateTransient) into
 *  DestOuter: the copies take the reflected non-transient values of their originals, references between
 *  the originals point to the copies, then PostDuplicate runs on each copy. DestName None makes a unique
 *  name. Returns the copy of SourceObject. */
COREUOBJECT_API UObject* StaticDuplicateObject(const UObject* SourceObject, UObject* DestOuter, const FName DestName = NAME_None, EObjectFlags FlagMask = RF_AllFlags, UClass* DestClass = nullptr);

template <class T>
T* DuplicateObject(const T* SourceObject, UObject* Outer, const FName Name = NAME_None)
{
	if (SourceObject == nullptr)
	{
		return nullptr;
	}
	return (T*)StaticDuplicateObject(SourceObject, Outer ? Outer : GetTransientPackageAsObject(), Name);
}

template <class T>
T* DuplicateObject(const TObjectPtr<T>& SourceObject, UObject* Outer, const FName Name = NAME_None)
{
	return DuplicateObject<T>(SourceObject.Get(), Outer, Name);
}

class FTransactionObjectEvent;

/** Engine-wide object events. */
struct COREUOBJECT_API FCoreUObjectDelegates
{
	DECLARE_MULTICAST_DELEGATE_TwoParams(FOnObjectTransacted, UObject*, const FTransactionObjectEvent&);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnObjectModified, UObject*);

	/** An undo step was finalised with the object in it, or undo or redo restored the object. */
	static FOnObjectTransacted OnObjectTransacted;
	/** UObject::Modify was called on the object. */
	static FOnObjectModified OnObjectModified;

	static void BroadcastOnObjectModified(UObject* Object) { OnObjectModified.Broadcast(Object); }
};

template <class T>
T* NewObject(UObject* Outer = GetTransientPackageAsObject())
{
	FStaticConstructObjectParameters Params(T::StaticClass());
	Params.Outer = Outer;
	return static_cast<T*>(StaticConstructObject_Internal(Params));
}

template <class T>
T* NewObject(UObject* Outer, FName Name, EObjectFlags Flags = RF_NoFlags, UObject* Template = nullptr, bool bCopyTransientsFromClassDefaults = false)
{
	FStaticConstructObjectParameters Params(T::StaticClass());
	Params.Outer = Outer;
	Params.Name = Name;
	Params.SetFlags = Flags;
	Params.Template = Template;
	Params.bCopyTransientsFromClassDefaults = bCopyTransientsFromClassDefaults;
	return static_cast<T*>(StaticConstructObject_Internal(Params));
}

/** Makes an object of Class, which must be T or derived from it. */
template <class T>
T* NewObject(UObject* Outer, const UClass* Class, FName Name = NAME_None, EObjectFlags Flags = RF_NoFlags, UObject* Template = nullptr, bool bCopyTransientsFromClassDefaults = false)
{
	FStaticConstructObjectParameters Params(Class);
	Params.Outer = Outer;
	Params.Name = Name;
	Params.SetFlags = Flags;
	Params.Template = Template;
	Params.bCopyTransientsFromClassDefaults = bCopyTransientsFromClassDefaults;
	UObject* Result = StaticConstructObject_Internal(Params);
	checkf(Result == nullptr || UE::StandIn::Private::IsObjectOfClass(Result, T::StaticClass()), TEXT("NewObject: the class is not derived from the requested type"));
	return static_cast<T*>(Result);
}

template <class T>
T* FindObject(UObject* Outer, const TCHAR* Name, bool ExactClass = false)
{
	return (T*)StaticFindObject(T::StaticClass(), Outer, Name, ExactClass);
}

template <class T>
T* FindObject(UObject* Outer, const FString& Name, bool ExactClass = false)
{
	return FindObject<T>(Outer, *Name, ExactClass);
}

template <class T>
T* FindObjectFast(UObject* Outer, FName Name, bool ExactClass = false)
{
	return (T*)StaticFindObjectFast(T::StaticClass(), Outer, Name, ExactClass);
}

template <class T>
T* FindObjectChecked(UObject* Outer, const TCHAR* Name, bool ExactClass = false)
{
	T* Result = FindObject<T>(Outer, Name, ExactClass);
	checkf(Result != nullptr, TEXT("Failed to find object '%s'"), Name);
	return Result;
}

/** The package, loaded from its on-disk content when it has some; null when it is neither in memory nor
 *  loadable. */
COREUOBJECT_API UPackage* LoadPackage(UPackage* InOuter, const TCHAR* InLongPackageName, uint32 LoadFlags = LOAD_None);

template <class T>
T* LoadObject(UObject* Outer, const TCHAR* Name, const TCHAR* Filename = nullptr, uint32 LoadFlags = 0)
{
	return (T*)StaticLoadObject(T::StaticClass(), Outer, Name, Filename, LoadFlags);
}

/** The class at the path (loaded like an object) when it is BaseClass or derives from it; null otherwise. */
COREUOBJECT_API UClass* StaticLoadClass(UClass* BaseClass, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename = nullptr, uint32 LoadFlags = 0);

template <class T>
UClass* LoadClass(UObject* Outer, const TCHAR* Name, const TCHAR* Filename = nullptr, uint32 LoadFlags = 0)
{
	return StaticLoadClass(T::StaticClass(), Outer, Name, Filename, LoadFlags);
}
