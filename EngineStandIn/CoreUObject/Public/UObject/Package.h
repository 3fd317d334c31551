// UPackage: the outermost object of a path ("/Script/Module", "/Game/Maps/Map", "/Engine/Transient").
#pragma once

#include "UObject/Object.h"

enum EPackageFlags : uint32
{
	PKG_None = 0x00000000,
	PKG_NewlyCreated = 0x00000001,
	PKG_ContainsMapData = 0x00004000,
	PKG_CompiledIn = 0x00010000,
	PKG_ContainsMap = 0x00020000,
	PKG_PlayInEditor = 0x00100000,
	PKG_ContainsScript = 0x00200000,
};
UE_STANDIN_ENUM_FLAGS(EPackageFlags, uint32)

class COREUOBJECT_API UPackage : public UObject
{
public:
	typedef UPackage ThisClass;
	typedef UObject Super;

	static UClass* StaticClass();
	static const TCHAR* StaticPackage() { return TEXT("/Script/CoreUObject"); }

	UPackage(UClass* InClass, EObjectFlags InFlags, FName InName)
		: UObject(InClass, InFlags, nullptr, InName)
	{
	}

	void SetDirtyFlag(bool bInIsDirty) { bDirty = bInIsDirty; }
	bool IsDirty() const { return bDirty; }

	void SetPackageFlags(EPackageFlags NewFlags) { PackageFlags |= NewFlags; }
	void ClearPackageFlags(EPackageFlags FlagsToClear) { PackageFlags &= ~FlagsToClear; }
	bool HasAnyPackageFlags(EPackageFlags FlagsToCheck) const { return (PackageFlags & FlagsToCheck) != 0; }
	bool HasAllPackageFlags(EPackageFlags FlagsToCheck) const { return (PackageFlags & FlagsToCheck) == FlagsToCheck; }
	EPackageFlags GetPackageFlags() const { return PackageFlags; }

	/** The asset of the package: its public top-level object named like the package's short name, or its
	 *  only top-level asset. */
	UObject* FindAssetInPackage() const;

private:
	bool bDirty = false;
	EPackageFlags PackageFlags = PKG_None;
};
