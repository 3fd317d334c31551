// Test and host helpers for the object table. There is no garbage collector: objects live until they
// are destroyed here.
#pragma once

#include "CoreTypes.h"

class UObject;

struct COREUOBJECT_API FStandInObjects
{
	/** Destroys the object and the objects inside it (BeginDestroy, FinishDestroy, destructor); weak
	 *  pointers to them read null afterwards. Class default objects, reflection objects and objects
	 *  held by a TStrongObjectPtr are refused (checked). */
	static void DestroyObject(UObject* Object);

	/** Destroys every object marked as garbage that is neither rooted nor strongly held; returns how
	 *  many were destroyed. */
	static int32 CollectGarbage();

	/** Live objects in the table (reflection objects and class default objects included). */
	static int32 GetObjectCount();

	/** What UObjectInitialized answers (true until set otherwise): false plays the late engine exit, after the
	 *  object system went down. The objects themselves stay. */
	static void SetObjectSystemUp(bool bUp);

	/** Whether lookups by path (StaticFindObject and the loads built on it) find the object; a class set
	 *  unfindable stands for one whose plugin is not enabled. Destroying the object forgets the setting. */
	static void SetFindable(const UObject* Object, bool bFindable);
};
