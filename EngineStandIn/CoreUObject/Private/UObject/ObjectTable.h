// The table of live objects: slots with serial numbers (for weak pointers), internal flags, strong
// reference counts, and the index of names within each outer.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

#include <functional>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class FStandInObjectTable
{
public:
	static FStandInObjectTable& Get();

	struct FSlot
	{
		UObjectBase* Object = nullptr;
		int32 SerialNumber = 0;
		EInternalObjectFlags Flags = EInternalObjectFlags::None;
		int32 StrongReferences = 0;
		/** Memory to release after the destructor (objects made by NewObject). */
		void* Allocation = nullptr;
		SIZE_T Alignment = 0;
		/** The object's class and where the slot stands in that class's list. */
		const UClass* Class = nullptr;
		int32 ClassPosition = INDEX_NONE;
	};

	/** Gives the object a slot and records its name in its outer; checks the name is free. */
	void Register(UObjectBase* Object);
	void Unregister(UObjectBase* Object);
	/** Sets the class of a registered object (reflection objects made before their class existed). */
	void SetClass(UObjectBase* Object, UClass* Class);

	/** The object in a slot when the serial number matches. */
	UObject* Resolve(int32 Index, int32 SerialNumber, bool bEvenIfGarbage) const;
	int32 GetSerialNumber(int32 Index) const;

	UObject* FindByName(const UObject* Outer, FName Name) const;
	/** Calls Visitor for every live object and its internal flags with the table locked throughout; Visitor
	 *  must neither make nor destroy objects (collect them and act after the pass). */
	void ForEachObjectLocked(TFunctionRef<void(UObject*, EInternalObjectFlags)> Visitor) const;
	/** The same for the objects of Class (and of its subclasses when asked), found through the index by
	 *  class as the engine's hash tables find them, in table order. */
	void ForEachObjectOfClassLocked(const UClass* Class, bool bIncludeDerivedClasses, TFunctionRef<void(UObject*, EInternalObjectFlags)> Visitor) const;
	int32 Num() const;

	/** A live object as the collector reads it. */
	struct FCollectable
	{
		UObject* Object = nullptr;
		EInternalObjectFlags Flags = EInternalObjectFlags::None;
		int32 StrongReferences = 0;
	};
	/** Every slot as the collector reads it, under one lock and indexed as the slots are: free slots and
	 *  unreachable objects have no object. */
	void GatherForCollection(std::vector<FCollectable>& OutSlots) const;
	/** Sets Unreachable on each of the objects, under one lock. */
	void SetUnreachable(const std::vector<UObject*>& Objects);

	// Per-object state
	void SetInternalFlags(const UObjectBase* Object, EInternalObjectFlags FlagsToSet);
	void ClearInternalFlags(const UObjectBase* Object, EInternalObjectFlags FlagsToClear);
	EInternalObjectFlags GetInternalFlags(const UObjectBase* Object) const;
	void AddStrongReference(const UObjectBase* Object);
	void ReleaseStrongReference(const UObjectBase* Object);
	int32 GetStrongReferences(const UObjectBase* Object) const;
	void SetAllocation(const UObjectBase* Object, void* Allocation, SIZE_T Alignment);
	void GetAllocation(const UObjectBase* Object, void*& OutAllocation, SIZE_T& OutAlignment) const;

	static int32 GetIndex(const UObjectBase* Object);

	/** Path lookups skip an object set unfindable (a test control, see FStandInObjects::SetFindable). */
	void SetFindable(const UObjectBase* Object, bool bFindable);
	bool IsFindable(const UObjectBase* Object) const;

private:
	struct FNameKey
	{
		const void* Outer;
		uint32 Name;
		bool operator==(const FNameKey& Other) const { return Outer == Other.Outer && Name == Other.Name; }
	};
	struct FNameKeyHash
	{
		size_t operator()(const FNameKey& Key) const { return std::hash<const void*>()(Key.Outer) ^ (size_t(Key.Name) * 0x9E3779B97F4A7C15ull); }
	};

	FSlot* FindSlot(const UObjectBase* Object);
	const FSlot* FindSlot(const UObjectBase* Object) const;
	/** Lists the slot under the class, or takes it off its class's list. */
	void AddToClass(int32 Index, const UClass* Class);
	void RemoveFromClass(int32 Index);

	mutable std::recursive_mutex Mutex;
	std::vector<FSlot> Slots;
	std::vector<int32> FreeSlots;
	std::unordered_map<FNameKey, UObjectBase*, FNameKeyHash> NamesByOuter;
	std::unordered_set<const UObjectBase*> Unfindable;
	/** The slots of each class's objects (in no order). */
	std::unordered_map<const UClass*, std::vector<int32>> SlotsByClass;
	int32 NextSerialNumber = 1;
	int32 NumLive = 0;
};
