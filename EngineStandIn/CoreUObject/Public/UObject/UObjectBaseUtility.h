// Flags, names, paths and class checks of an object.
#pragma once

#include "UObject/UObjectBase.h"

class COREUOBJECT_API UObjectBaseUtility : public UObjectBase
{
protected:
	UObjectBaseUtility() = default;
	UObjectBaseUtility(UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
		: UObjectBase(InClass, InFlags, InOuter, InName)
	{
	}

public:
	// Flags
	FORCEINLINE void SetFlags(EObjectFlags NewFlags) { AtomicallySetFlags(NewFlags); }
	FORCEINLINE void ClearFlags(EObjectFlags FlagsToClear) { AtomicallyClearFlags(FlagsToClear); }
	FORCEINLINE bool HasAnyFlags(EObjectFlags FlagsToCheck) const { return (GetFlags() & FlagsToCheck) != 0; }
	FORCEINLINE bool HasAllFlags(EObjectFlags FlagsToCheck) const { return (GetFlags() & FlagsToCheck) == FlagsToCheck; }
	FORCEINLINE EObjectFlags GetMaskedFlags(EObjectFlags Mask = RF_AllFlags) const { return GetFlags() & Mask; }

	/** A class default object or an archetype. */
	bool IsTemplate(EObjectFlags TemplateTypes = (EObjectFlags)(RF_ArchetypeObject | RF_ClassDefaultObject)) const;

	// Internal flags: garbage, root set, unreachable
	void MarkAsGarbage();
	void ClearGarbage();
	void AddToRoot();
	void RemoveFromRoot();
	bool IsRooted() const;
	bool IsUnreachable() const;
	bool HasAnyInternalFlags(EInternalObjectFlags FlagsToCheck) const;

	/** Whether the editor has the object selected (GSelectedObjectAnnotation). */
	bool IsSelected() const { return IsSelectedInEditor(); }
	bool IsSelectedInEditor() const;

	// Names and paths
	FString GetName() const { return GetFName().ToString(); }
	void GetName(FString& ResultString) const { ResultString = GetName(); }
	/** The outer chain down to this object: "/Package/Path.Object:Subobject.Inner". */
	FString GetPathName(const UObject* StopOuter = nullptr) const;
	void GetPathName(const UObject* StopOuter, FString& ResultString) const;
	/** "ClassName /Path/To.Object". */
	FString GetFullName(const UObject* StopOuter = nullptr) const;
	/** The path below the package: "Object:Subobject". */
	FString GetFullGroupName(bool bStartWithOuter) const;
	UPackage* GetOutermost() const;
	UPackage* GetPackage() const { return GetOutermost(); }
	/** Marks the object's package as changed since it was saved. Refused (false) for the transient package,
	 *  transient and script packages. */
	bool MarkPackageDirty() const;
	UObject* GetOutermostObject() const;
	bool IsIn(const UObject* SomeOuter) const;
	bool IsInOuter(const UObject* SomeOuter) const;

	UObject* GetTypedOuter(UClass* Target) const;
	template <typename T>
	T* GetTypedOuter() const
	{
		return (T*)GetTypedOuter(T::StaticClass());
	}

	// Class checks
	bool IsA(const UClass* SomeBase) const;
	template <typename OtherClassType>
	bool IsA(OtherClassType SomeBase) const
	{
		const UClass* SomeBaseClass = SomeBase;
		return IsA(SomeBaseClass);
	}
	template <class T>
	bool IsA() const
	{
		return IsA(T::StaticClass());
	}
};

/** True when the object exists and is neither garbage nor unreachable. */
COREUOBJECT_API bool IsValid(const UObject* Test);
