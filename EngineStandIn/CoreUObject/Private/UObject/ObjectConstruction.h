// Internal access to the construction state shared by the object files of CoreUObject.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

#include <mutex>

struct FStandInObjectConstruction
{
	/** The initializer of the innermost object under construction on this thread, or null. */
	static FObjectInitializer* Top();

	static UClass* GetClass(const FObjectInitializer& Initializer) { return Initializer.Class; }
	static UObject* GetOuter(const FObjectInitializer& Initializer) { return Initializer.Outer; }
	static FName GetName(const FObjectInitializer& Initializer) { return Initializer.Name; }
	static EObjectFlags GetFlags(const FObjectInitializer& Initializer) { return Initializer.Flags; }

	/** The class default object slot of a class. */
	static UObject*& DefaultObjectOf(const UClass* Class) { return Class->ClassDefaultObject; }

	/** Sets the class of a reflection object made before its class existed. */
	static void SetClass(UObjectBase* Object, UClass* Class);

	/** Allocates, constructs and initializes an object (see StaticConstructObject_Internal). */
	static UObject* Construct(const FStaticConstructObjectParameters& Params, FName Name);
};

namespace UE::StandIn::Private
{
	/** Constructs every compiled-in type not yet constructed, so that lookups by path find them. */
	void ProcessCompiledInTypes();

	/** The "/Script/<Module>" package (made on first use). */
	UPackage* FindOrCreatePackage(const TCHAR* PackageName);

	/** Guards the construction of types and class default objects. */
	std::recursive_mutex& GetTypeLock();
}

namespace UECodeGen_Private
{
	/** Places the class's own bit-field members, found on its default object right after its constructor ran. */
	void LocateClassBitfields(const UClass* Class, UObject* DefaultObject);
}
