#include "UObject/UObjectBase.h"

#include "ObjectConstruction.h"
#include "ObjectTable.h"
#include "StandIn/StandInObjects.h"
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/Package.h"
#include "UObject/StrongObjectPtr.h"
#include "UObject/WeakObjectPtr.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInPropertySnapshot.h"
#include "UObject/UnrealType.h"
#include "Misc/CoreDelegates.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <time.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

DEFINE_LOG_CATEGORY_STATIC(LogUObjectBase, Log, All);

// ---------------------------------------------------------------------------------------------------
// Object table

FStandInObjectTable& FStandInObjectTable::Get()
{
	// Never destroyed: objects may outlive static destruction order.
	static FStandInObjectTable* Table = new FStandInObjectTable();
	return *Table;
}

int32 FStandInObjectTable::GetIndex(const UObjectBase* Object)
{
	return Object ? Object->InternalIndex : INDEX_NONE;
}

FStandInObjectTable::FSlot* FStandInObjectTable::FindSlot(const UObjectBase* Object)
{
	const int32 Index = GetIndex(Object);
	if (Index < 0 || Index >= (int32)Slots.size() || Slots[Index].Object != Object)
	{
		return nullptr;
	}
	return &Slots[Index];
}

const FStandInObjectTable::FSlot* FStandInObjectTable::FindSlot(const UObjectBase* Object) const
{
	return const_cast<FStandInObjectTable*>(this)->FindSlot(Object);
}

void FStandInObjectTable::Register(UObjectBase* Object)
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	if (!Object->NamePrivate.IsNone())
	{
		const FNameKey Key{Object->OuterPrivate, Object->NamePrivate.GetComparisonIndex()};
		auto Existing = NamesByOuter.find(Key);
		checkf(Existing == NamesByOuter.end(), TEXT("An object named %s already exists in its outer"), *Object->NamePrivate.ToString());
		NamesByOuter.emplace(Key, Object);
	}
	int32 Index;
	if (!FreeSlots.empty())
	{
		Index = FreeSlots.back();
		FreeSlots.pop_back();
	}
	else
	{
		Index = (int32)Slots.size();
		Slots.emplace_back();
	}
	FSlot& Slot = Slots[Index];
	Slot = FSlot();
	Slot.Object = Object;
	Slot.SerialNumber = NextSerialNumber++;
	AddToClass(Index, Object->ClassPrivate);
	Object->InternalIndex = Index;
	++NumLive;
}

void FStandInObjectTable::Unregister(UObjectBase* Object)
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	FSlot* Slot = FindSlot(Object);
	if (!Slot)
	{
		return;
	}
	if (!Object->NamePrivate.IsNone())
	{
		const FNameKey Key{Object->OuterPrivate, Object->NamePrivate.GetComparisonIndex()};
		auto Existing = NamesByOuter.find(Key);
		if (Existing != NamesByOuter.end() && Existing->second == Object)
		{
			NamesByOuter.erase(Existing);
		}
	}
	Unfindable.erase(Object);
	RemoveFromClass(Object->InternalIndex);
	*Slot = FSlot();
	FreeSlots.push_back(Object->InternalIndex);
	Object->InternalIndex = INDEX_NONE;
	--NumLive;
}

void FStandInObjectConstruction::SetClass(UObjectBase* Object, UClass* Class)
{
	FStandInObjectTable::Get().SetClass(Object, Class);
}

void FStandInObjectTable::SetClass(UObjectBase* Object, UClass* Class)
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	if (FindSlot(Object))
	{
		RemoveFromClass(Object->InternalIndex);
		AddToClass(Object->InternalIndex, Class);
	}
	Object->SetClassInternal(Class);
}

void FStandInObjectTable::AddToClass(int32 Index, const UClass* Class)
{
	std::vector<int32>& OfClass = SlotsByClass[Class];
	Slots[Index].Class = Class;
	Slots[Index].ClassPosition = (int32)OfClass.size();
	OfClass.push_back(Index);
}

void FStandInObjectTable::RemoveFromClass(int32 Index)
{
	// The class's last slot takes this one's place in its list.
	FSlot& Slot = Slots[Index];
	std::vector<int32>& OfClass = SlotsByClass[Slot.Class];
	const int32 Moved = OfClass.back();
	OfClass[Slot.ClassPosition] = Moved;
	Slots[Moved].ClassPosition = Slot.ClassPosition;
	OfClass.pop_back();
	Slot.Class = nullptr;
	Slot.ClassPosition = INDEX_NONE;
}

UObject* FStandInObjectTable::Resolve(int32 Index, int32 SerialNumber, bool bEvenIfGarbage) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	if (Index < 0 || Index >= (int32)Slots.size())
	{
		return nullptr;
	}
	const FSlot& Slot = Slots[Index];
	if (Slot.Object == nullptr || Slot.SerialNumber != SerialNumber)
	{
		return nullptr;
	}
	if ((Slot.Flags & EInternalObjectFlags::Unreachable) != EInternalObjectFlags::None)
	{
		return nullptr;
	}
	if (!bEvenIfGarbage && (Slot.Flags & EInternalObjectFlags::Garbage) != EInternalObjectFlags::None)
	{
		return nullptr;
	}
	return static_cast<UObject*>(Slot.Object);
}

int32 FStandInObjectTable::GetSerialNumber(int32 Index) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	return Index >= 0 && Index < (int32)Slots.size() ? Slots[Index].SerialNumber : 0;
}

UObject* FStandInObjectTable::FindByName(const UObject* Outer, FName Name) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	auto Found = NamesByOuter.find(FNameKey{static_cast<const UObjectBase*>(Outer), Name.GetComparisonIndex()});
	return Found != NamesByOuter.end() ? static_cast<UObject*>(Found->second) : nullptr;
}

void FStandInObjectTable::ForEachObjectLocked(TFunctionRef<void(UObject*, EInternalObjectFlags)> Visitor) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	for (const FSlot& Slot : Slots)
	{
		if (Slot.Object && (Slot.Flags & EInternalObjectFlags::Unreachable) == EInternalObjectFlags::None)
		{
			Visitor(static_cast<UObject*>(Slot.Object), Slot.Flags);
		}
	}
}

void FStandInObjectTable::ForEachObjectOfClassLocked(const UClass* Class, bool bIncludeDerivedClasses, TFunctionRef<void(UObject*, EInternalObjectFlags)> Visitor) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	std::vector<int32> Found;
	for (const auto& [ObjectClass, OfClass] : SlotsByClass)
	{
		if (ObjectClass == Class || (bIncludeDerivedClasses && ObjectClass && ObjectClass->IsChildOf(Class)))
		{
			Found.insert(Found.end(), OfClass.begin(), OfClass.end());
		}
	}
	std::sort(Found.begin(), Found.end());
	for (const int32 Index : Found)
	{
		const FSlot& Slot = Slots[Index];
		if ((Slot.Flags & EInternalObjectFlags::Unreachable) == EInternalObjectFlags::None)
		{
			Visitor(static_cast<UObject*>(Slot.Object), Slot.Flags);
		}
	}
}

int32 FStandInObjectTable::Num() const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	return NumLive;
}

void FStandInObjectTable::GatherForCollection(std::vector<FCollectable>& OutSlots) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	OutSlots.assign(Slots.size(), FCollectable());
	for (size_t Index = 0; Index < Slots.size(); ++Index)
	{
		const FSlot& Slot = Slots[Index];
		if (Slot.Object && (Slot.Flags & EInternalObjectFlags::Unreachable) == EInternalObjectFlags::None)
		{
			OutSlots[Index] = FCollectable{static_cast<UObject*>(Slot.Object), Slot.Flags, Slot.StrongReferences};
		}
	}
}

void FStandInObjectTable::SetUnreachable(const std::vector<UObject*>& Objects)
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	for (const UObject* Object : Objects)
	{
		if (FSlot* Slot = FindSlot(Object))
		{
			Slot->Flags |= EInternalObjectFlags::Unreachable;
		}
	}
}

void FStandInObjectTable::SetFindable(const UObjectBase* Object, bool bFindable)
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	if (bFindable)
	{
		Unfindable.erase(Object);
	}
	else if (FindSlot(Object))
	{
		Unfindable.insert(Object);
	}
}

bool FStandInObjectTable::IsFindable(const UObjectBase* Object) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	return Unfindable.find(Object) == Unfindable.end();
}

void FStandInObjectTable::SetInternalFlags(const UObjectBase* Object, EInternalObjectFlags FlagsToSet)
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	if (FSlot* Slot = FindSlot(Object))
	{
		Slot->Flags |= FlagsToSet;
	}
}

void FStandInObjectTable::ClearInternalFlags(const UObjectBase* Object, EInternalObjectFlags FlagsToClear)
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	if (FSlot* Slot = FindSlot(Object))
	{
		Slot->Flags &= ~FlagsToClear;
	}
}

EInternalObjectFlags FStandInObjectTable::GetInternalFlags(const UObjectBase* Object) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	const FSlot* Slot = FindSlot(Object);
	return Slot ? Slot->Flags : EInternalObjectFlags::None;
}

void FStandInObjectTable::AddStrongReference(const UObjectBase* Object)
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	if (FSlot* Slot = FindSlot(Object))
	{
		++Slot->StrongReferences;
	}
}

void FStandInObjectTable::ReleaseStrongReference(const UObjectBase* Object)
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	if (FSlot* Slot = FindSlot(Object))
	{
		check(Slot->StrongReferences > 0);
		--Slot->StrongReferences;
	}
}

int32 FStandInObjectTable::GetStrongReferences(const UObjectBase* Object) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	const FSlot* Slot = FindSlot(Object);
	return Slot ? Slot->StrongReferences : 0;
}

void FStandInObjectTable::SetAllocation(const UObjectBase* Object, void* Allocation, SIZE_T Alignment)
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	if (FSlot* Slot = FindSlot(Object))
	{
		Slot->Allocation = Allocation;
		Slot->Alignment = Alignment;
	}
}

void FStandInObjectTable::GetAllocation(const UObjectBase* Object, void*& OutAllocation, SIZE_T& OutAlignment) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	const FSlot* Slot = FindSlot(Object);
	OutAllocation = Slot ? Slot->Allocation : nullptr;
	OutAlignment = Slot ? Slot->Alignment : 0;
}

// ---------------------------------------------------------------------------------------------------
// UObjectBase

UObjectBase::UObjectBase()
{
	FObjectInitializer* Initializer = FStandInObjectConstruction::Top();
	checkf(Initializer != nullptr && (const void*)Initializer->GetObj() == (const void*)this,
		TEXT("Objects are made with NewObject (or by the reflection system), not with new"));
	ObjectFlags = FStandInObjectConstruction::GetFlags(*Initializer);
	ClassPrivate = FStandInObjectConstruction::GetClass(*Initializer);
	NamePrivate = FStandInObjectConstruction::GetName(*Initializer);
	OuterPrivate = FStandInObjectConstruction::GetOuter(*Initializer);
	FStandInObjectTable::Get().Register(this);
}

UObjectBase::UObjectBase(UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
	: ObjectFlags(InFlags)
	, ClassPrivate(InClass)
	, NamePrivate(InName)
	, OuterPrivate(InOuter)
{
	FStandInObjectTable::Get().Register(this);
}

UObjectBase::~UObjectBase()
{
	FStandInObjectTable::Get().Unregister(this);
}

bool UObjectBase::IsValidLowLevel() const
{
	return InternalIndex != INDEX_NONE && FStandInObjectTable::Get().Resolve(InternalIndex, FStandInObjectTable::Get().GetSerialNumber(InternalIndex), true) == (const UObject*)this;
}

// ---------------------------------------------------------------------------------------------------
// UObjectBaseUtility

bool UObjectBaseUtility::IsTemplate(EObjectFlags TemplateTypes) const
{
	for (const UObjectBaseUtility* Object = this; Object; Object = Object->GetOuter())
	{
		if (Object->HasAnyFlags(TemplateTypes))
		{
			return true;
		}
	}
	return false;
}

void UObjectBaseUtility::MarkAsGarbage()
{
	checkf(!IsRooted(), TEXT("%s is in the root set and cannot be marked as garbage"), *GetFullName());
	FStandInObjectTable::Get().SetInternalFlags(this, EInternalObjectFlags::Garbage);
	SetFlags(RF_MirroredGarbage);
}

void UObjectBaseUtility::ClearGarbage()
{
	FStandInObjectTable::Get().ClearInternalFlags(this, EInternalObjectFlags::Garbage);
	ClearFlags(RF_MirroredGarbage);
}

void UObjectBaseUtility::AddToRoot()
{
	FStandInObjectTable::Get().SetInternalFlags(this, EInternalObjectFlags::RootSet);
}

void UObjectBaseUtility::RemoveFromRoot()
{
	FStandInObjectTable::Get().ClearInternalFlags(this, EInternalObjectFlags::RootSet);
}

bool UObjectBaseUtility::IsRooted() const
{
	return HasAnyInternalFlags(EInternalObjectFlags::RootSet);
}

bool UObjectBaseUtility::IsUnreachable() const
{
	return HasAnyInternalFlags(EInternalObjectFlags::Unreachable);
}

bool UObjectBaseUtility::HasAnyInternalFlags(EInternalObjectFlags FlagsToCheck) const
{
	return (FStandInObjectTable::Get().GetInternalFlags(this) & FlagsToCheck) != EInternalObjectFlags::None;
}

void UObjectBaseUtility::GetPathName(const UObject* StopOuter, FString& ResultString) const
{
	if ((const void*)this == (const void*)StopOuter)
	{
		ResultString += TEXT("None");
		return;
	}
	UObject* ObjOuter = GetOuter();
	if (ObjOuter && ObjOuter != StopOuter)
	{
		ObjOuter->GetPathName(StopOuter, ResultString);
		// An object directly inside a top-level object of a package is a subobject: "Package.Object:Sub".
		const UClass* PackageClass = UPackage::StaticClass();
		const UObject* OuterOuter = ObjOuter->GetOuter();
		if (ObjOuter->GetClass() != PackageClass && OuterOuter && OuterOuter->GetClass() == PackageClass)
		{
			ResultString += TEXT(":");
		}
		else
		{
			ResultString += TEXT(".");
		}
	}
	GetFName().AppendString(ResultString);
}

FString UObjectBaseUtility::GetPathName(const UObject* StopOuter) const
{
	FString Result;
	GetPathName(StopOuter, Result);
	return Result;
}

FString UObjectBaseUtility::GetFullName(const UObject* StopOuter) const
{
	FString Result = GetClass() ? GetClass()->GetName() : FString(TEXT("None"));
	Result += TEXT(" ");
	GetPathName(StopOuter, Result);
	return Result;
}

FString UObjectBaseUtility::GetFullGroupName(bool bStartWithOuter) const
{
	const UObjectBaseUtility* Object = bStartWithOuter ? GetOuter() : this;
	if (!Object || (const void*)Object == (const void*)GetOutermost())
	{
		return FString();
	}
	return Object->GetPathName((const UObject*)GetOutermost());
}

UObject* UObjectBaseUtility::GetOutermostObject() const
{
	const UObjectBaseUtility* Top = this;
	while (Top->GetOuter())
	{
		Top = Top->GetOuter();
	}
	return (UObject*)Top;
}

UPackage* UObjectBaseUtility::GetOutermost() const
{
	UObject* Top = GetOutermostObject();
	return Top && Top->GetClass() == UPackage::StaticClass() ? (UPackage*)Top : nullptr;
}

bool UObjectBaseUtility::IsIn(const UObject* SomeOuter) const
{
	return IsInOuter(SomeOuter);
}

bool UObjectBaseUtility::IsInOuter(const UObject* SomeOuter) const
{
	for (UObject* Outer = GetOuter(); Outer; Outer = Outer->GetOuter())
	{
		if (Outer == SomeOuter)
		{
			return true;
		}
	}
	return SomeOuter == nullptr;
}

UObject* UObjectBaseUtility::GetTypedOuter(UClass* Target) const
{
	for (UObject* Outer = GetOuter(); Outer; Outer = Outer->GetOuter())
	{
		if (Outer->IsA(Target))
		{
			return Outer;
		}
	}
	return nullptr;
}

bool UObjectBaseUtility::IsA(const UClass* SomeBase) const
{
	const UClass* ThisClass = GetClass();
	return SomeBase && ThisClass && ThisClass->IsChildOf(SomeBase);
}

bool IsValid(const UObject* Test)
{
	return Test != nullptr && !Test->HasAnyInternalFlags(EInternalObjectFlags::Garbage | EInternalObjectFlags::Unreachable);
}

namespace UE::StandIn::Private
{
	bool IsObjectOfClass(const UObject* Object, const UClass* Class)
	{
		return Object && Object->IsA(Class);
	}

	void AddStrongReference(const UObject* Object)
	{
		CheckObjectSystemStands(TEXT("An object held by a TStrongObjectPtr"));
		FStandInObjectTable::Get().AddStrongReference(Object);
	}

	void ReleaseStrongReference(const UObject* Object)
	{
		// Once the object system has ended, the object is gone and its holder has nothing left to release.
		if (!HasObjectSystemEnded())
		{
			FStandInObjectTable::Get().ReleaseStrongReference(Object);
		}
	}

	void CheckStrongObjectAsked(const UObject* Object)
	{
		if (Object)
		{
			CheckObjectSystemStands(TEXT("An object read through a TStrongObjectPtr"));
		}
	}
}

// ---------------------------------------------------------------------------------------------------
// FWeakObjectPtr

void FWeakObjectPtr::operator=(const UObject* Object)
{
	if (Object)
	{
		ObjectIndex = FStandInObjectTable::GetIndex(Object);
		ObjectSerialNumber = FStandInObjectTable::Get().GetSerialNumber(ObjectIndex);
	}
	else
	{
		Reset();
	}
}

UObject* FWeakObjectPtr::Get() const
{
	return Get(false);
}

UObject* FWeakObjectPtr::Get(bool bEvenIfGarbage) const
{
	if (ObjectIndex == INDEX_NONE)
	{
		return nullptr;
	}
	UE::StandIn::Private::CheckObjectSystemStands(TEXT("An object read through a weak pointer"));
	return FStandInObjectTable::Get().Resolve(ObjectIndex, ObjectSerialNumber, bEvenIfGarbage);
}

UObject* FWeakObjectPtr::GetEvenIfUnreachable() const
{
	return Get(true);
}

bool FWeakObjectPtr::IsValid(bool bEvenIfGarbage, bool bThreadsafeTest) const
{
	return Get(bEvenIfGarbage) != nullptr;
}

bool FWeakObjectPtr::IsValid() const
{
	return Get(false) != nullptr;
}

bool FWeakObjectPtr::IsStale(bool bIncludingGarbage, bool bThreadsafeTest) const
{
	return ObjectIndex != INDEX_NONE && Get(!bIncludingGarbage) == nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Explicit release

namespace
{
	bool IsReflectionOrPackage(const UObject* Object)
	{
		return Object->IsA(UField::StaticClass()) || Object->IsA(UPackage::StaticClass());
	}

	/** Runs the destructor and gives the memory back; the object's destroy steps have run. */
	void FreeObject(UObject* Object)
	{
		void* Allocation = nullptr;
		SIZE_T Alignment = 0;
		FStandInObjectTable::Get().GetAllocation(Object, Allocation, Alignment);
		Object->~UObject();
		if (Allocation)
		{
			::operator delete(Allocation, std::align_val_t(Alignment));
			return;
		}
		// Reflection objects and packages are made outside NewObject and are only ended by the object system's end.
		// Their type slots still name them, so their memory stays reserved, never reused, for a late StaticClass
		// after its failed check to read a dead object rather than another's memory.
		static std::vector<UObject*>* Ended = new std::vector<UObject*>();
		Ended->push_back(Object);
	}

	void DestroyObjectInternal(UObject* Object)
	{
		FStandInObjectTable& Table = FStandInObjectTable::Get();
		checkf(!Object->HasAnyFlags(RF_ClassDefaultObject), TEXT("Class default objects are not destroyed (%s)"), *Object->GetFullName());
		checkf(!IsReflectionOrPackage(Object), TEXT("Reflection objects and packages are not destroyed (%s)"), *Object->GetFullName());
		checkf(Table.GetStrongReferences(Object) == 0, TEXT("%s is held by a TStrongObjectPtr"), *Object->GetFullName());

		// The objects inside it go first.
		TArray<UObject*> Inners;
		Table.ForEachObjectLocked([Object, &Inners](UObject* Candidate, EInternalObjectFlags) {
			if (Candidate->GetOuter() == Object)
			{
				Inners.Add(Candidate);
			}
		});
		for (UObject* Inner : Inners)
		{
			DestroyObjectInternal(Inner);
		}

		Table.SetInternalFlags(Object, EInternalObjectFlags::Unreachable);
		Object->ConditionalBeginDestroy();
		Object->ConditionalFinishDestroy();
		FreeObject(Object);
	}
}

void FStandInObjects::DestroyObject(UObject* Object)
{
	if (Object)
	{
		DestroyObjectInternal(Object);
	}
}

namespace
{
	/**
	 * The slot of each live object by its address, so that a reference is checked against the table without reading
	 * the object it names (an object destroyed explicitly may still be named by another's property). Open addressing
	 * over one array of slot numbers, the addresses read from the slots: a collection looks up every reference it
	 * follows, and the array stays small enough to stay in the cache.
	 */
	class FSlotsByAddress
	{
	public:
		explicit FSlotsByAddress(const std::vector<FStandInObjectTable::FCollectable>& InSlots)
			: Slots(InSlots)
		{
			size_t Capacity = 16;
			Shift = 60;
			while (Capacity < Slots.size() * 2)
			{
				Capacity *= 2;
				--Shift;
			}
			Mask = Capacity - 1;
			Buckets.assign(Capacity, INDEX_NONE);
			for (size_t Index = 0; Index < Slots.size(); ++Index)
			{
				if (const UObject* Object = Slots[Index].Object)
				{
					size_t Bucket = Hash(Object);
					while (Buckets[Bucket] != INDEX_NONE)
					{
						Bucket = (Bucket + 1) & Mask;
					}
					Buckets[Bucket] = (int32)Index;
				}
			}
		}

		/** The slot of a live object; INDEX_NONE for anything else. */
		int32 Find(const UObject* Object) const
		{
			if (!Object)
			{
				return INDEX_NONE;
			}
			for (size_t Bucket = Hash(Object);; Bucket = (Bucket + 1) & Mask)
			{
				const int32 Slot = Buckets[Bucket];
				if (Slot == INDEX_NONE || Slots[Slot].Object == Object)
				{
					return Slot;
				}
			}
		}

	private:
		/** The bucket of an address: the top bits of its product with 2^64 / phi, which spread addresses of any
		 *  stride over the buckets (the low bits of aligned addresses are all alike). */
		size_t Hash(const UObject* Object) const
		{
			return (size_t)(((uint64)(UPTRINT)Object * 0x9E3779B97F4A7C15ull) >> Shift);
		}

		const std::vector<FStandInObjectTable::FCollectable>& Slots;
		std::vector<int32> Buckets;
		size_t Mask = 0;
		int32 Shift = 60;
	};

	/**
	 * The objects a reachable object holds through hard references: its outer, and every object property of its
	 * class, inside structs, static arrays, arrays, sets and maps (keys and values). Weak and soft references do
	 * not hold. Everything it knows of an object is kept by slot, read from the table once at the start, so the
	 * work is linear in the live objects and the references they hold.
	 */
	struct FReachability
	{
		/** What the collection needs of a class, worked out once per collection; objects of one class mostly come in
		 *  runs, so the last class asked is kept at hand. */
		struct FClassInfo
		{
			bool bReflectionOrPackage = false;
			const std::vector<const FProperty*>* ReferenceProperties = nullptr;
		};

		const std::vector<FStandInObjectTable::FCollectable>& Slots;
		FSlotsByAddress SlotsByAddress;
		std::vector<uint8> Reachable;
		/** Per slot: unknown, or whether the object or one of its outers is a template. */
		std::vector<int8> Template;
		std::vector<UObject*> Pending;
		/** Reachable objects that point at a garbage object, each once; their references to it are cleared. */
		std::vector<UObject*> PointingAtGarbage;
		std::vector<uint8> IsPointingAtGarbage;
		int32 CurrentSlot = INDEX_NONE;
		/** Above zero while the walk is inside a set element or a map key. A reference there cannot be cleared: the
		 *  container found the element by its hash, and a null in its place would leave the element in the wrong
		 *  bucket, so a garbage object it names is kept instead, for as long as the element is there. */
		int32 HashedDepth = 0;
		/** The slots IsTemplate walks, kept between its calls. */
		std::vector<int32> OuterChain;
		std::unordered_map<const UStruct*, std::vector<const FProperty*>> ReferencePropertiesByStruct;
		std::unordered_set<const UStruct*> StructsInProgress;
		std::unordered_map<const UClass*, FClassInfo> ClassInfos;
		const UClass* LastClass = nullptr;
		const FClassInfo* LastClassInfo = nullptr;

		explicit FReachability(const std::vector<FStandInObjectTable::FCollectable>& InSlots)
			: Slots(InSlots)
			, SlotsByAddress(InSlots)
			, Reachable(InSlots.size(), 0)
			, Template(InSlots.size(), -1)
			, IsPointingAtGarbage(InSlots.size(), 0)
		{
		}

		/** UObjectBaseUtility::IsTemplate of the object in the slot, each outer's answer worked out once. */
		bool IsTemplate(int32 Slot)
		{
			std::vector<int32>& Chain = OuterChain;
			Chain.clear();
			int8 Answer = 0;
			for (int32 At = Slot; At != INDEX_NONE;)
			{
				if (Template[At] >= 0)
				{
					Answer = Template[At];
					break;
				}
				Chain.push_back(At);
				const UObject* Object = Slots[At].Object;
				if (Object->HasAnyFlags((EObjectFlags)(RF_ArchetypeObject | RF_ClassDefaultObject)))
				{
					Answer = 1;
					break;
				}
				const UObject* Outer = Object->GetOuter();
				if (!Outer)
				{
					break;
				}
				At = SlotsByAddress.Find(Outer);
				if (At == INDEX_NONE)
				{
					Answer = Outer->IsTemplate() ? 1 : 0;
				}
			}
			for (const int32 At : Chain)
			{
				Template[At] = Answer;
			}
			return Answer != 0;
		}

		/** What the engine never collects here: the root set, strongly held objects, standalone objects (the editor
		 *  keeps them), class default objects and what they hold as templates, reflection objects and packages. */
		bool IsRootForCollection(int32 Slot)
		{
			const FStandInObjectTable::FCollectable& Entry = Slots[Slot];
			const bool bGarbage = (Entry.Flags & EInternalObjectFlags::Garbage) != EInternalObjectFlags::None;
			return (Entry.Flags & EInternalObjectFlags::RootSet) != EInternalObjectFlags::None
				|| Entry.StrongReferences > 0
				|| (!bGarbage && Entry.Object->HasAnyFlags(RF_Standalone))
				|| IsTemplate(Slot)
				|| ClassInfo(Entry.Object->GetClass()).bReflectionOrPackage;
		}

		const FClassInfo& ClassInfo(const UClass* Class)
		{
			if (Class == LastClass && LastClassInfo)
			{
				return *LastClassInfo;
			}
			auto Found = ClassInfos.find(Class);
			if (Found == ClassInfos.end())
			{
				FClassInfo Info;
				Info.bReflectionOrPackage = Class && (Class->IsChildOf(UField::StaticClass()) || Class->IsChildOf(UPackage::StaticClass()));
				Info.ReferenceProperties = &ReferenceProperties(Class);
				Found = ClassInfos.emplace(Class, Info).first;
			}
			LastClass = Class;
			LastClassInfo = &Found->second;
			return Found->second;
		}

		void MarkSlot(int32 Slot)
		{
			if (!Reachable[Slot])
			{
				Reachable[Slot] = 1;
				Pending.push_back(Slots[Slot].Object);
			}
		}

		void Mark(UObject* Object)
		{
			const int32 Slot = SlotsByAddress.Find(Object);
			if (Slot == INDEX_NONE)
			{
				return;
			}
			const EInternalObjectFlags Flags = Slots[Slot].Flags;
			if ((Flags & EInternalObjectFlags::Garbage) != EInternalObjectFlags::None && (Flags & EInternalObjectFlags::RootSet) == EInternalObjectFlags::None
				&& HashedDepth == 0)
			{
				// A reference does not keep a garbage object; the collection clears it. (One in a set element or a map
				// key does keep it: see HashedDepth.)
				if (CurrentSlot != INDEX_NONE && !IsPointingAtGarbage[CurrentSlot])
				{
					IsPointingAtGarbage[CurrentSlot] = 1;
					PointingAtGarbage.push_back(Slots[CurrentSlot].Object);
				}
				return;
			}
			MarkSlot(Slot);
		}

		void VisitValue(const FProperty* Property, const void* Value)
		{
			for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
			{
				VisitSingle(Property, (const uint8*)Value + (SIZE_T)Index * Property->ElementSize);
			}
		}

		void VisitSingle(const FProperty* Property, const void* Value)
		{
			if (const FObjectProperty* ObjectProperty = CastField<FObjectProperty>(Property))
			{
				Mark(ObjectProperty->GetObjectPropertyValue(Value));
			}
			else if (const FStructProperty* StructProperty = CastField<FStructProperty>(Property))
			{
				VisitStruct(StructProperty->Struct, Value);
			}
			else if (const FArrayProperty* ArrayProperty = CastField<FArrayProperty>(Property))
			{
				FScriptArrayHelper Helper(ArrayProperty, Value);
				for (int32 Index = 0; Index < Helper.Num(); ++Index)
				{
					VisitSingle(ArrayProperty->Inner, Helper.GetRawPtr(Index));
				}
			}
			else if (const FSetProperty* SetProperty = CastField<FSetProperty>(Property))
			{
				struct FContext
				{
					FReachability* Self;
					const FProperty* Element;
				} Context{this, SetProperty->ElementProp};
				++HashedDepth;
				SetProperty->SetOps->ForEach(Value, [](void* RawContext, const void* Element) {
					FContext* Typed = (FContext*)RawContext;
					Typed->Self->VisitSingle(Typed->Element, Element);
				}, &Context);
				--HashedDepth;
			}
			else if (const FMapProperty* MapProperty = CastField<FMapProperty>(Property))
			{
				struct FContext
				{
					FReachability* Self;
					const FProperty* Key;
					const FProperty* Value;
				} Context{this, MapProperty->KeyProp, MapProperty->ValueProp};
				MapProperty->MapOps->ForEach(Value, [](void* RawContext, const void* Key, const void* MapValue) {
					FContext* Typed = (FContext*)RawContext;
					++Typed->Self->HashedDepth;
					Typed->Self->VisitSingle(Typed->Key, Key);
					--Typed->Self->HashedDepth;
					Typed->Self->VisitSingle(Typed->Value, MapValue);
				}, &Context);
			}
		}

		void VisitStruct(const UStruct* Struct, const void* Container)
		{
			for (const FProperty* Property : ReferenceProperties(Struct))
			{
				VisitValue(Property, Property->ContainerPtrToValuePtr<void>(Container));
			}
		}

		/** Whether a value of the property can hold an object reference the collection follows. */
		bool MayHoldReferences(const FProperty* Property)
		{
			if (CastField<FObjectProperty>(Property))
			{
				return true;
			}
			if (const FStructProperty* StructProperty = CastField<FStructProperty>(Property))
			{
				// A struct that holds values of its own type is walked whole: its answer is still being worked out.
				return StructsInProgress.count(StructProperty->Struct) > 0 || !ReferenceProperties(StructProperty->Struct).empty();
			}
			if (const FArrayProperty* ArrayProperty = CastField<FArrayProperty>(Property))
			{
				return MayHoldReferences(ArrayProperty->Inner);
			}
			if (const FSetProperty* SetProperty = CastField<FSetProperty>(Property))
			{
				return MayHoldReferences(SetProperty->ElementProp);
			}
			if (const FMapProperty* MapProperty = CastField<FMapProperty>(Property))
			{
				return MayHoldReferences(MapProperty->KeyProp) || MayHoldReferences(MapProperty->ValueProp);
			}
			return false;
		}

		/**
		 * The properties of a class or struct that can hold references, worked out once per collection: a value of
		 * plain data (numbers, names, strings, arrays of them, the structs holding only those) is not walked at all.
		 */
		const std::vector<const FProperty*>& ReferenceProperties(const UStruct* Struct)
		{
			auto Found = ReferencePropertiesByStruct.find(Struct);
			if (Found != ReferencePropertiesByStruct.end())
			{
				return Found->second;
			}
			StructsInProgress.insert(Struct);
			std::vector<const FProperty*> Holding;
			for (const FProperty* Property = Struct ? Struct->PropertyLink : nullptr; Property; Property = Property->PropertyLinkNext)
			{
				if (MayHoldReferences(Property))
				{
					Holding.push_back(Property);
				}
			}
			StructsInProgress.erase(Struct);
			return ReferencePropertiesByStruct.emplace(Struct, MoveTemp(Holding)).first->second;
		}

		void MarkRoots()
		{
			for (int32 Slot = 0; Slot < (int32)Slots.size(); ++Slot)
			{
				if (Slots[Slot].Object && IsRootForCollection(Slot))
				{
					MarkSlot(Slot);
				}
			}
		}

		void Propagate()
		{
			while (!Pending.empty())
			{
				UObject* Object = Pending.back();
				Pending.pop_back();
				CurrentSlot = FStandInObjectTable::GetIndex(Object);
				// An object holds its outer even when the outer is garbage: an outer never goes before what is
				// inside it, so no object is left with an outer that was freed.
				if (const int32 OuterSlot = SlotsByAddress.Find(Object->GetOuter()); OuterSlot != INDEX_NONE)
				{
					MarkSlot(OuterSlot);
				}
				const FClassInfo& Info = ClassInfo(Object->GetClass());
				if (!Info.bReflectionOrPackage)
				{
					for (const FProperty* Property : *Info.ReferenceProperties)
					{
						VisitValue(Property, Property->ContainerPtrToValuePtr<void>(Object));
					}
				}
				CurrentSlot = INDEX_NONE;
			}
		}

		/** Whether a reference names an object this collection destroys. */
		bool IsGoing(const UObject* Object) const
		{
			const int32 Slot = SlotsByAddress.Find(Object);
			return Slot != INDEX_NONE && !Reachable[Slot];
		}
	};

	bool GCollecting = false;
	FStandInObjects::FCollectionStats GCollectionStats;

	double ThreadCpuSeconds()
	{
		timespec Now{};
		clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
		return (double)Now.tv_sec + (double)Now.tv_nsec * 1e-9;
	}

	/** The engine loop collects with this between frames (see FStandInGameThread). */
	const bool GCollectorInstalled = (FStandInGameThread::SetGarbageCollector(+[] { FStandInObjects::CollectGarbage(); }), true);
}

int32 FStandInObjects::CollectGarbage()
{
	checkf(IsInGameThread(), TEXT("Garbage is collected on the game thread"));
	if (GCollecting)
	{
		return 0;
	}
	TGuardValue<bool> Guard(GCollecting, true);
	const double StartedAt = ThreadCpuSeconds();
	FStandInObjectTable& Table = FStandInObjectTable::Get();

	std::vector<FStandInObjectTable::FCollectable> Slots;
	Table.GatherForCollection(Slots);
	FReachability Reachability(Slots);
	Reachability.MarkRoots();
	Reachability.Propagate();

	// Everything else goes: first all of it reads as gone, then each is told, then the memory is freed.
	std::vector<UObject*> Unreachable;
	for (size_t Slot = 0; Slot < Slots.size(); ++Slot)
	{
		if (Slots[Slot].Object && !Reachability.Reachable[Slot])
		{
			Unreachable.push_back(Slots[Slot].Object);
		}
	}
	Table.SetUnreachable(Unreachable);
	// The references to what goes are cleared in place: object members, array elements and map values, in structs
	// too. Set elements and map keys are left as they are, and none of them names an object that goes.
	for (UObject* Survivor : Reachability.PointingAtGarbage)
	{
		UE::StandIn::ForEachObjectReference(Survivor->GetClass(), Survivor, [&Reachability](UObject*& Reference) {
			if (Reachability.IsGoing(Reference))
			{
				Reference = nullptr;
			}
		});
	}
	for (UObject* Object : Unreachable)
	{
		Object->ConditionalBeginDestroy();
	}
	for (UObject* Object : Unreachable)
	{
		Object->ConditionalFinishDestroy();
	}
	for (UObject* Object : Unreachable)
	{
		FreeObject(Object);
	}
	++GCollectionStats.Collections;
	GCollectionStats.CpuSeconds += ThreadCpuSeconds() - StartedAt;
	GCollectionStats.LiveObjects += (int64)std::count_if(Slots.begin(), Slots.end(), [](const FStandInObjectTable::FCollectable& Slot) { return Slot.Object != nullptr; });
	UE_LOG(LogUObjectBase, Verbose, TEXT("Collected %d unreachable objects"), (int32)Unreachable.size());
	return (int32)Unreachable.size();
}

FStandInObjects::FCollectionStats FStandInObjects::GetCollectionStats()
{
	return GCollectionStats;
}

int32 FStandInObjects::GetObjectCount()
{
	return FStandInObjectTable::Get().Num();
}

namespace
{
	std::atomic<bool> GObjectSystemUp{true};
	/** Set once the engine's exit has purged every object and shut the object system down. */
	std::atomic<bool> GObjectSystemEnded{false};
	/** Set while the purge frees the objects: a holder released then may name one freed already. */
	std::atomic<bool> GObjectsFreeing{false};

	/**
	 * The object system's end (the engine's StaticExit, bound to FCoreDelegates::OnExit as InitUObject binds it):
	 * every object goes, whoever holds it (root set, TStrongObjectPtr, class default objects), and the classes,
	 * structs, enums and packages after them. Every object first reads as gone, then each is told (BeginDestroy, then
	 * FinishDestroy), then the memory is freed: the objects first, the reflection objects last. From then on a
	 * class, a default object or any object asked for is a failed check.
	 */
	void StaticExit()
	{
		check(IsInGameThread());
		if (GObjectSystemEnded.load())
		{
			return;
		}
		FStandInObjectTable& Table = FStandInObjectTable::Get();
		std::vector<FStandInObjectTable::FCollectable> Slots;
		Table.GatherForCollection(Slots);
		std::vector<UObject*> Objects;
		std::vector<UObject*> Reflection;
		for (const FStandInObjectTable::FCollectable& Slot : Slots)
		{
			if (Slot.Object)
			{
				(IsReflectionOrPackage(Slot.Object) ? Reflection : Objects).push_back(Slot.Object);
			}
		}
		std::vector<UObject*> All = Objects;
		All.insert(All.end(), Reflection.begin(), Reflection.end());
		Table.SetUnreachable(All);
		for (UObject* Object : All)
		{
			Object->ConditionalBeginDestroy();
		}
		for (UObject* Object : All)
		{
			Object->ConditionalFinishDestroy();
		}
		UE_LOG(LogUObjectBase, Log, TEXT("The object system ends: %d objects and %d reflection objects purged"), (int32)Objects.size(), (int32)Reflection.size());
		GObjectSystemUp.store(false);
		GObjectsFreeing.store(true);
		// The objects' destructors may still read their classes, which go last.
		for (UObject* Object : Objects)
		{
			FreeObject(Object);
		}
		GObjectSystemEnded.store(true);
		for (UObject* Object : Reflection)
		{
			FreeObject(Object);
		}
	}

	const bool GStaticExitBound = (FCoreDelegates::OnExit.AddStatic(&StaticExit), true);
}

namespace UE::StandIn::Private
{
	bool HasObjectSystemEnded()
	{
		return GObjectsFreeing.load() || GObjectSystemEnded.load();
	}

	void CheckObjectSystemStands(const TCHAR* What)
	{
		checkf(!GObjectSystemEnded.load(), TEXT("%s after the object system's end (the engine's exit purged every object and class)"), What);
	}
}

bool UObjectInitialized()
{
	return GObjectSystemUp.load();
}

void FStandInObjects::SetObjectSystemUp(bool bUp)
{
	GObjectSystemUp.store(bUp);
}

void FStandInObjects::SetFindable(const UObject* Object, bool bFindable)
{
	FStandInObjectTable::Get().SetFindable(Object, bFindable);
}
