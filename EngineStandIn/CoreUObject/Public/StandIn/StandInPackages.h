// Test and host control of packages: what is "on disk", saving and loading in memory, and the round trip
// that makes an asset go through a save and a fresh load.
//
// Saving a package keeps, per saved object (the objects of the package that are neither transient nor
// inside a transient object, nor marked as garbage), its class, name, flags and reflected non-transient
// values. References are kept as paths: to saved objects of the same package, and to objects of other
// packages that are not transient. References to anything else (objects never saved) load back as null.
// Loading makes fresh objects from that record, then calls PostLoad on each, outers first.
#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"

class UObject;
class UPackage;

struct COREUOBJECT_API FStandInPackages
{
	/** Records the package's saved objects as its on-disk content and clears its dirty flag. */
	static void SavePackage(UPackage* Package);

	/** Destroys the objects inside the package (the package object stays, empty and clean). Objects
	 *  outside that point into it must drop those pointers first, as when the engine unloads an asset. */
	static void UnloadPackage(UPackage* Package);

	/** Makes the package's objects again from its on-disk content; false when it has none. */
	static bool LoadPackage(UPackage* Package);

	/** Save, unload and load: the package as the next editor session would load it. Returns its asset
	 *  (UPackage::FindAssetInPackage), or null when there is none. */
	static UObject* RoundTrip(UPackage* Package);

	/** Records a package as existing on disk without content of its own (it cannot be loaded), for
	 *  FPackageName::DoesPackageExist. */
	static void AddOnDiskPackage(FName PackageName);
	static void RemoveOnDiskPackage(FName PackageName);
	static bool IsOnDisk(FName PackageName);
	static bool HasOnDiskContent(FName PackageName);

	/** A fresh session: destroys the objects of every content package (all but "/Script/..." and the
	 *  transient package), clears their dirty flags and forgets what is on disk. */
	static void Reset();

	/** Broadcast after SavePackage recorded a package (the asset registry updates its on-disk data). */
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnPackageSaved, UPackage*);
	static FOnPackageSaved& OnPackageSaved();

	/** Broadcast before Reset destroys anything. */
	static FSimpleMulticastDelegate& OnReset();
};
