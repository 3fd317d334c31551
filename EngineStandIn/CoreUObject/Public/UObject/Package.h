// UPackage: the outermost object of a path ("/Script/Module", "/Game/Maps/Map", "/Engine/Transient").
#pragma once

#include "UObject/Object.h"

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
	bool MarkPackageDirty() { bDirty = true; return true; }

private:
	bool bDirty = false;
};
