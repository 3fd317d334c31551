// Test and host helpers for the object table: explicit destruction and the garbage collector. The engine
// loop collects between frames when FStandInGameThread::SetCollectGarbageEveryFrame is on (as the test
// programs have it), so an object nothing holds goes at the next frame's end, or on the interval
// FStandInGameThread::SetCollectGarbageInterval sets (as the host has it).
#pragma once

#include "CoreTypes.h"

class UObject;

struct COREUOBJECT_API FStandInObjects
{
	/** Destroys the object and the objects inside it (BeginDestroy, FinishDestroy, destructor); weak
	 *  pointers to them read null afterwards. Class default objects, reflection objects and objects
	 *  held by a TStrongObjectPtr are refused (checked). */
	static void DestroyObject(UObject* Object);

	/**
	 * A full collection, on the game thread: destroys every object that is not reachable from the root set
	 * (rooted objects, objects held by a TStrongObjectPtr, standalone objects that are not garbage, class
	 * default objects and their sub-objects, reflection objects and packages) through hard references: an
	 * object's outer and its object properties, inside structs, arrays, sets and maps. Weak and soft
	 * pointers and plain members do not keep an object. An object marked as garbage is kept only by the
	 * root set or a strong pointer; the object properties that pointed at it read null afterwards.
	 * Returns how many objects were destroyed.
	 */
	static int32 CollectGarbage();

	/** Live objects in the table (reflection objects and class default objects included). */
	static int32 GetObjectCount();

	/** The collections this process ran, the CPU time of the game thread they took and the live objects they went
	 *  through (summed over the collections). */
	struct FCollectionStats
	{
		int32 Collections = 0;
		double CpuSeconds = 0.0;
		int64 LiveObjects = 0;
	};
	static FCollectionStats GetCollectionStats();

	/** What UObjectInitialized answers (true until set otherwise): false plays the late engine exit, after the
	 *  object system went down. The objects themselves stay. */
	static void SetObjectSystemUp(bool bUp);

	/** Whether lookups by path (StaticFindObject and the loads built on it) find the object; a class set
	 *  unfindable stands for one whose plugin is not enabled. Destroying the object forgets the setting. */
	static void SetFindable(const UObject* Object, bool bFindable);
};
