// The lowest layer of every object: its class, name, outer, flags and its slot in the object table.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

class COREUOBJECT_API UObjectBase
{
	friend class FStandInObjectTable;
	friend struct FStandInObjectConstruction;

protected:
	/** Objects made through NewObject (and class default objects): class, name, outer and flags come
	 *  from the object under construction on this thread. */
	UObjectBase();

	/** Objects the reflection system makes itself (classes, structs, enums, packages). The class may be
	 *  set later with SetClassInternal while the reflection types are being created. */
	UObjectBase(UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);

public:
	UObjectBase(const UObjectBase&) = delete;
	UObjectBase& operator=(const UObjectBase&) = delete;
	virtual ~UObjectBase();

	FORCEINLINE UClass* GetClass() const { return ClassPrivate; }
	FORCEINLINE UObject* GetOuter() const { return OuterPrivate; }
	FORCEINLINE FName GetFName() const { return NamePrivate; }
	FORCEINLINE EObjectFlags GetFlags() const { return ObjectFlags; }
	/** The object's index in the object table. */
	FORCEINLINE uint32 GetUniqueID() const { return (uint32)InternalIndex; }
	bool IsValidLowLevel() const;

	void AtomicallySetFlags(EObjectFlags FlagsToAdd) { ObjectFlags |= FlagsToAdd; }
	void AtomicallyClearFlags(EObjectFlags FlagsToClear) { ObjectFlags &= ~FlagsToClear; }

protected:
	void SetFlagsTo(EObjectFlags NewFlags) { ObjectFlags = NewFlags; }
	void SetClassInternal(UClass* InClass) { ClassPrivate = InClass; }

private:
	EObjectFlags ObjectFlags = RF_NoFlags;
	int32 InternalIndex = INDEX_NONE;
	UClass* ClassPrivate = nullptr;
	FName NamePrivate;
	UObject* OuterPrivate = nullptr;
};

/** Whether the object system is up: true from start-up until the engine's exit shuts it down (the stand-in's
 *  object table lives as long as the process; a test may play that exit through FStandInObjects). */
COREUOBJECT_API bool UObjectInitialized();
