// Making, finding and naming objects: NewObject, FObjectInitializer, packages and object lookup.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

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
/** Nothing is ever loaded here: finds the object like StaticFindObject. */
COREUOBJECT_API UObject* StaticLoadObject(UClass* Class, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename = nullptr, uint32 LoadFlags = 0);

namespace UE::StandIn::Private
{
	COREUOBJECT_API bool IsObjectOfClass(const UObject* Object, const UClass* Class);
}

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

template <class T>
T* LoadObject(UObject* Outer, const TCHAR* Name, const TCHAR* Filename = nullptr, uint32 LoadFlags = 0)
{
	return (T*)StaticLoadObject(T::StaticClass(), Outer, Name, Filename, LoadFlags);
}
