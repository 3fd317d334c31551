// TSet: the engine's hashed set. Elements live in a sparse array (a removed element leaves a hole that the
// next addition fills, most recently freed first) with a hash index over it; iteration walks the sparse
// array in index order, so it follows insertion order until something is removed.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/ContainersFwd.h"
#include "Templates/Less.h"
#include "Templates/TypeHash.h"

#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

/** Identifies an element of a set (its index in the sparse array). */
class FSetElementId
{
public:
	constexpr FSetElementId() = default;

	[[nodiscard]] constexpr bool IsValidId() const { return Index != INDEX_NONE; }
	[[nodiscard]] constexpr int32 AsInteger() const { return Index; }
	[[nodiscard]] static constexpr FSetElementId FromInteger(int32 Integer)
	{
		FSetElementId Id;
		Id.Index = Integer;
		return Id;
	}
	[[nodiscard]] constexpr bool operator==(const FSetElementId& Other) const { return Index == Other.Index; }

private:
	int32 Index = INDEX_NONE;
};

/**
 * How a set finds its keys: GetSetKey gives an element's key, Matches compares two keys and GetKeyHash
 * hashes one. Derive from BaseKeyFuncs to write your own (for example case-sensitive string keys).
 */
template <typename ElementType, typename InKeyType, bool bInAllowDuplicateKeys = false>
struct BaseKeyFuncs
{
	using KeyType = InKeyType;
	using KeyInitType = const InKeyType&;
	using ElementInitType = const ElementType&;

	static constexpr bool bAllowDuplicateKeys = bInAllowDuplicateKeys;
};

template <typename ElementType, bool bInAllowDuplicateKeys>
struct DefaultKeyFuncs : BaseKeyFuncs<ElementType, ElementType, bInAllowDuplicateKeys>
{
	using KeyInitType = const ElementType&;
	using ElementInitType = const ElementType&;

	[[nodiscard]] static KeyInitType GetSetKey(ElementInitType Element) { return Element; }
	[[nodiscard]] static bool Matches(KeyInitType A, KeyInitType B) { return A == B; }
	[[nodiscard]] static uint32 GetKeyHash(KeyInitType Key) { return GetTypeHash(Key); }
};

template <typename InElementType, typename KeyFuncs, typename Allocator>
class TSet
{
	template <typename, typename, typename, typename>
	friend class TMapBase;

public:
	using ElementType = InElementType;
	using KeyFuncsType = KeyFuncs;
	using KeyInitType = typename KeyFuncs::KeyInitType;
	using ElementInitType = typename KeyFuncs::ElementInitType;
	using SizeType = int32;

private:
	struct FSlot
	{
		alignas(ElementType) unsigned char Storage[sizeof(ElementType)];
		uint32 KeyHash = 0;
		int32 HashNext = INDEX_NONE; // next element in the same bucket, or the next free slot when free
		bool bAllocated = false;

		FSlot() = default;
		FSlot(const FSlot&) = delete;
		FSlot& operator=(const FSlot&) = delete;
		FSlot(FSlot&& Other) noexcept
			: KeyHash(Other.KeyHash)
			, HashNext(Other.HashNext)
			, bAllocated(Other.bAllocated)
		{
			if (bAllocated)
			{
				new (Storage) ElementType(std::move(Other.Get()));
			}
		}
		FSlot& operator=(FSlot&&) = delete;
		~FSlot()
		{
			if (bAllocated)
			{
				Get().~ElementType();
			}
		}

		ElementType& Get() { return *std::launder(reinterpret_cast<ElementType*>(Storage)); }
		const ElementType& Get() const { return *std::launder(reinterpret_cast<const ElementType*>(Storage)); }
	};

public:
	/** Iterates the elements in sparse-array order; RemoveCurrent may be called while iterating. */
	template <bool bConst>
	class TBaseIterator
	{
		using SetType = std::conditional_t<bConst, const TSet, TSet>;
		using ItElementType = std::conditional_t<bConst, const ElementType, ElementType>;

	public:
		explicit TBaseIterator(SetType& InSet, int32 StartIndex = 0)
			: Set(&InSet)
			, Index(StartIndex)
		{
			SkipFree();
		}

		TBaseIterator& operator++()
		{
			++Index;
			SkipFree();
			return *this;
		}

		[[nodiscard]] explicit operator bool() const { return Index < Set->Slots.Num(); }
		[[nodiscard]] bool operator!() const { return !static_cast<bool>(*this); }
		[[nodiscard]] ItElementType& operator*() const { return Set->Slots[Index].Get(); }
		[[nodiscard]] ItElementType* operator->() const { return &Set->Slots[Index].Get(); }
		[[nodiscard]] FSetElementId GetId() const { return FSetElementId::FromInteger(Index); }
		[[nodiscard]] bool operator==(const TBaseIterator& Other) const { return Set == Other.Set && Index == Other.Index; }

		/** Removes the current element; the iterator stays valid and ++ moves on to the next one. */
		void RemoveCurrent()
			requires(!bConst)
		{
			Set->RemoveSlot(Index);
		}

	private:
		void SkipFree()
		{
			while (Index < Set->Slots.Num() && !Set->Slots[Index].bAllocated)
			{
				++Index;
			}
		}

		SetType* Set;
		int32 Index;
	};

	using TIterator = TBaseIterator<false>;
	using TConstIterator = TBaseIterator<true>;

	TSet() = default;
	TSet(const TSet& Other) { CopyHashedFrom(Other); }
	TSet(TSet&& Other) noexcept { MoveFrom(std::move(Other)); }

	TSet(std::initializer_list<ElementType> InitList)
	{
		Reserve(static_cast<int32>(InitList.size()));
		for (const ElementType& Element : InitList)
		{
			Add(Element);
		}
	}

	template <typename OtherAllocatorType>
	explicit TSet(const TArray<ElementType, OtherAllocatorType>& Array)
	{
		Append(Array);
	}

	template <typename OtherAllocatorType>
	explicit TSet(TArray<ElementType, OtherAllocatorType>&& Array)
	{
		Append(std::move(Array));
	}

	TSet& operator=(const TSet& Other)
	{
		if (this != &Other)
		{
			Empty();
			CopyHashedFrom(Other);
		}
		return *this;
	}

	TSet& operator=(TSet&& Other) noexcept
	{
		if (this != &Other)
		{
			MoveFrom(std::move(Other));
		}
		return *this;
	}

	TSet& operator=(std::initializer_list<ElementType> InitList)
	{
		Empty(static_cast<int32>(InitList.size()));
		for (const ElementType& Element : InitList)
		{
			Add(Element);
		}
		return *this;
	}

	// Size

	[[nodiscard]] int32 Num() const { return NumElements; }
	[[nodiscard]] bool IsEmpty() const { return NumElements == 0; }
	[[nodiscard]] std::size_t GetAllocatedSize() const { return Slots.GetAllocatedSize() + Buckets.GetAllocatedSize(); }
	[[nodiscard]] int32 GetMaxIndex() const { return Slots.Num(); }

	[[nodiscard]] bool IsValidId(FSetElementId Id) const
	{
		const int32 Index = Id.AsInteger();
		return Index >= 0 && Index < Slots.Num() && Slots[Index].bAllocated;
	}

	/** Removes every element; keeps room for ExpectedNumElements. */
	void Empty(int32 ExpectedNumElements = 0)
	{
		Slots.Empty(ExpectedNumElements);
		Buckets.Empty();
		NumElements = 0;
		FirstFree = INDEX_NONE;
		NumFree = 0;
		if (ExpectedNumElements > 0)
		{
			Rehash(BucketCountFor(ExpectedNumElements));
		}
	}

	/** Removes every element, keeping the allocations. */
	void Reset()
	{
		Slots.Reset();
		for (int32& Bucket : Buckets)
		{
			Bucket = INDEX_NONE;
		}
		NumElements = 0;
		FirstFree = INDEX_NONE;
		NumFree = 0;
	}

	void Reserve(int32 Number)
	{
		if (Number > Slots.Num())
		{
			Slots.Reserve(Number);
		}
		const int32 WantedBuckets = BucketCountFor(Number);
		if (WantedBuckets > Buckets.Num())
		{
			Rehash(WantedBuckets);
		}
	}

	void Shrink()
	{
		CompactStable();
		Slots.Shrink();
	}

	/** Fills the holes left by removals, keeping the order of the elements. */
	void CompactStable()
	{
		if (NumFree == 0)
		{
			return;
		}
		TArray<FSlot> OldSlots = std::move(Slots);
		Slots.Reset();
		Slots.Reserve(NumElements);
		for (FSlot& Slot : OldSlots)
		{
			if (Slot.bAllocated)
			{
				Slots.Emplace(std::move(Slot));
			}
		}
		FirstFree = INDEX_NONE;
		NumFree = 0;
		Rehash(Buckets.Num());
	}

	void Compact() { CompactStable(); }

	// Adding

	/**
	 * Adds the element. When an equal key is present (and duplicates are not allowed), the existing element
	 * is replaced in place by the new one.
	 */
	FSetElementId Add(const ElementType& Element, bool* bIsAlreadyInSetPtr = nullptr) { return Emplace(Element, bIsAlreadyInSetPtr); }
	FSetElementId Add(ElementType&& Element, bool* bIsAlreadyInSetPtr = nullptr) { return Emplace(std::move(Element), bIsAlreadyInSetPtr); }

	template <typename ArgType>
	FSetElementId Emplace(ArgType&& Arg, bool* bIsAlreadyInSetPtr = nullptr)
	{
		ElementType Element(std::forward<ArgType>(Arg));
		return EmplaceElement(std::move(Element), bIsAlreadyInSetPtr);
	}

	template <typename OtherAllocatorType>
	void Append(const TArray<ElementType, OtherAllocatorType>& Array)
	{
		Reserve(NumElements + Array.Num());
		for (const ElementType& Element : Array)
		{
			Add(Element);
		}
	}

	template <typename OtherAllocatorType>
	void Append(TArray<ElementType, OtherAllocatorType>&& Array)
	{
		Reserve(NumElements + Array.Num());
		for (ElementType& Element : Array)
		{
			Add(std::move(Element));
		}
		Array.Empty();
	}

	template <typename OtherElementType>
	void Append(TArrayView<OtherElementType> View)
	{
		Reserve(NumElements + View.Num());
		for (const auto& Element : View)
		{
			Add(Element);
		}
	}

	template <typename OtherKeyFuncs, typename OtherAllocator>
	void Append(const TSet<ElementType, OtherKeyFuncs, OtherAllocator>& Other)
	{
		Reserve(NumElements + Other.Num());
		for (const ElementType& Element : Other)
		{
			Add(Element);
		}
	}

	void Append(std::initializer_list<ElementType> InitList)
	{
		Reserve(NumElements + static_cast<int32>(InitList.size()));
		for (const ElementType& Element : InitList)
		{
			Add(Element);
		}
	}

	// Removing

	/** Removes the element(s) with the key; returns how many were removed. */
	int32 Remove(KeyInitType Key)
	{
		if (NumElements == 0)
		{
			return 0;
		}
		int32 NumRemoved = 0;
		const uint32 KeyHash = KeyFuncs::GetKeyHash(Key);
		int32 Index = Buckets[BucketOf(KeyHash)];
		while (Index != INDEX_NONE)
		{
			const int32 Next = Slots[Index].HashNext;
			if (Slots[Index].KeyHash == KeyHash && KeyFuncs::Matches(KeyFuncs::GetSetKey(Slots[Index].Get()), Key))
			{
				RemoveSlot(Index);
				++NumRemoved;
				if (!KeyFuncs::bAllowDuplicateKeys)
				{
					break;
				}
			}
			Index = Next;
		}
		return NumRemoved;
	}

	void Remove(FSetElementId Id)
	{
		check(IsValidId(Id));
		RemoveSlot(Id.AsInteger());
	}

	// Finding

	[[nodiscard]] FSetElementId FindId(KeyInitType Key) const
	{
		return FSetElementId::FromInteger(FindIndex(Key));
	}

	[[nodiscard]] ElementType* Find(KeyInitType Key)
	{
		const int32 Index = FindIndex(Key);
		return Index == INDEX_NONE ? nullptr : &Slots[Index].Get();
	}

	[[nodiscard]] const ElementType* Find(KeyInitType Key) const
	{
		const int32 Index = FindIndex(Key);
		return Index == INDEX_NONE ? nullptr : &Slots[Index].Get();
	}

	[[nodiscard]] ElementType& FindChecked(KeyInitType Key)
	{
		ElementType* Element = Find(Key);
		check(Element != nullptr);
		return *Element;
	}

	[[nodiscard]] const ElementType& FindChecked(KeyInitType Key) const
	{
		const ElementType* Element = Find(Key);
		check(Element != nullptr);
		return *Element;
	}

	[[nodiscard]] bool Contains(KeyInitType Key) const { return FindIndex(Key) != INDEX_NONE; }

	/** Adds the element when its key is absent; returns a reference to the element in the set. */
	ElementType& FindOrAdd(const ElementType& Element, bool* bIsAlreadyInSetPtr = nullptr)
	{
		const int32 Index = FindIndex(KeyFuncs::GetSetKey(Element));
		if (bIsAlreadyInSetPtr)
		{
			*bIsAlreadyInSetPtr = Index != INDEX_NONE;
		}
		if (Index != INDEX_NONE)
		{
			return Slots[Index].Get();
		}
		return (*this)[Add(Element)];
	}

	[[nodiscard]] ElementType& operator[](FSetElementId Id)
	{
		check(IsValidId(Id));
		return Slots[Id.AsInteger()].Get();
	}

	[[nodiscard]] const ElementType& operator[](FSetElementId Id) const
	{
		check(IsValidId(Id));
		return Slots[Id.AsInteger()].Get();
	}

	[[nodiscard]] ElementType& Get(FSetElementId Id) { return (*this)[Id]; }
	[[nodiscard]] const ElementType& Get(FSetElementId Id) const { return (*this)[Id]; }

	// Set algebra and conversions

	[[nodiscard]] TSet Union(const TSet& Other) const
	{
		TSet Result(*this);
		Result.Append(Other);
		return Result;
	}

	[[nodiscard]] TSet Intersect(const TSet& Other) const
	{
		TSet Result;
		for (const ElementType& Element : *this)
		{
			if (Other.Contains(KeyFuncs::GetSetKey(Element)))
			{
				Result.Add(Element);
			}
		}
		return Result;
	}

	/** The elements of this set that are not in Other. */
	[[nodiscard]] TSet Difference(const TSet& Other) const
	{
		TSet Result;
		for (const ElementType& Element : *this)
		{
			if (!Other.Contains(KeyFuncs::GetSetKey(Element)))
			{
				Result.Add(Element);
			}
		}
		return Result;
	}

	/** True when every element of Other is in this set. */
	[[nodiscard]] bool Includes(const TSet& Other) const
	{
		for (const ElementType& Element : Other)
		{
			if (!Contains(KeyFuncs::GetSetKey(Element)))
			{
				return false;
			}
		}
		return true;
	}

	[[nodiscard]] TArray<ElementType> Array() const
	{
		TArray<ElementType> Result;
		Result.Reserve(NumElements);
		for (const ElementType& Element : *this)
		{
			Result.Add(Element);
		}
		return Result;
	}

	/** Sorts the elements (iteration order) with the predicate. */
	template <typename PredicateType = TLess<>>
	void Sort(const PredicateType& Predicate = PredicateType())
	{
		SortWith([&Predicate](const ElementType& A, const ElementType& B) { return Predicate(A, B); }, false);
	}

	template <typename PredicateType = TLess<>>
	void StableSort(const PredicateType& Predicate = PredicateType())
	{
		SortWith([&Predicate](const ElementType& A, const ElementType& B) { return Predicate(A, B); }, true);
	}

	// Iteration

	[[nodiscard]] TIterator CreateIterator() { return TIterator(*this); }
	[[nodiscard]] TConstIterator CreateConstIterator() const { return TConstIterator(*this); }

	[[nodiscard]] TIterator begin() { return TIterator(*this); }
	[[nodiscard]] TIterator end() { return TIterator(*this, Slots.Num()); }
	[[nodiscard]] TConstIterator begin() const { return TConstIterator(*this); }
	[[nodiscard]] TConstIterator end() const { return TConstIterator(*this, Slots.Num()); }

	/** Same elements, whatever the order. */
	[[nodiscard]] friend bool LegacyCompareEqual(const TSet& A, const TSet& B)
	{
		return A.Num() == B.Num() && A.Includes(B);
	}

private:
	[[nodiscard]] static int32 BucketCountFor(int32 NumHashed)
	{
		int32 Count = 8;
		while (Count < NumHashed)
		{
			Count *= 2;
		}
		return Count;
	}

	[[nodiscard]] int32 BucketOf(uint32 KeyHash) const { return static_cast<int32>(KeyHash & static_cast<uint32>(Buckets.Num() - 1)); }

	[[nodiscard]] int32 FindIndex(KeyInitType Key) const
	{
		if (NumElements == 0)
		{
			return INDEX_NONE;
		}
		const uint32 KeyHash = KeyFuncs::GetKeyHash(Key);
		for (int32 Index = Buckets[BucketOf(KeyHash)]; Index != INDEX_NONE; Index = Slots[Index].HashNext)
		{
			if (Slots[Index].KeyHash == KeyHash && KeyFuncs::Matches(KeyFuncs::GetSetKey(Slots[Index].Get()), Key))
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	void Rehash(int32 NumBuckets)
	{
		Buckets.Reset();
		Buckets.Init(INDEX_NONE, NumBuckets);
		for (int32 Index = 0; Index < Slots.Num(); ++Index)
		{
			FSlot& Slot = Slots[Index];
			if (Slot.bAllocated)
			{
				const int32 Bucket = BucketOf(Slot.KeyHash);
				Slot.HashNext = Buckets[Bucket];
				Buckets[Bucket] = Index;
			}
		}
	}

	void LinkIntoBucket(int32 Index)
	{
		const int32 Bucket = BucketOf(Slots[Index].KeyHash);
		Slots[Index].HashNext = Buckets[Bucket];
		Buckets[Bucket] = Index;
	}

	void UnlinkFromBucket(int32 Index)
	{
		int32* Link = &Buckets[BucketOf(Slots[Index].KeyHash)];
		while (*Link != INDEX_NONE)
		{
			if (*Link == Index)
			{
				*Link = Slots[Index].HashNext;
				return;
			}
			Link = &Slots[*Link].HashNext;
		}
		checkNoEntry();
	}

	FSetElementId EmplaceElement(ElementType&& Element, bool* bIsAlreadyInSetPtr)
	{
		const uint32 KeyHash = KeyFuncs::GetKeyHash(KeyFuncs::GetSetKey(Element));
		if (!KeyFuncs::bAllowDuplicateKeys && NumElements > 0)
		{
			for (int32 Index = Buckets[BucketOf(KeyHash)]; Index != INDEX_NONE; Index = Slots[Index].HashNext)
			{
				if (Slots[Index].KeyHash == KeyHash && KeyFuncs::Matches(KeyFuncs::GetSetKey(Slots[Index].Get()), KeyFuncs::GetSetKey(Element)))
				{
					// Replace the whole element in place (key spelling included), as the engine does.
					Slots[Index].Get().~ElementType();
					new (Slots[Index].Storage) ElementType(std::move(Element));
					if (bIsAlreadyInSetPtr)
					{
						*bIsAlreadyInSetPtr = true;
					}
					return FSetElementId::FromInteger(Index);
				}
			}
		}
		if (bIsAlreadyInSetPtr)
		{
			*bIsAlreadyInSetPtr = false;
		}

		int32 Index;
		if (FirstFree != INDEX_NONE)
		{
			Index = FirstFree;
			FirstFree = Slots[Index].HashNext;
			--NumFree;
		}
		else
		{
			Index = Slots.AddDefaulted();
		}
		FSlot& Slot = Slots[Index];
		new (Slot.Storage) ElementType(std::move(Element));
		Slot.bAllocated = true;
		Slot.KeyHash = KeyHash;
		++NumElements;

		if (NumElements > Buckets.Num())
		{
			Rehash(BucketCountFor(NumElements));
		}
		else
		{
			LinkIntoBucket(Index);
		}
		return FSetElementId::FromInteger(Index);
	}

	void RemoveSlot(int32 Index)
	{
		FSlot& Slot = Slots[Index];
		check(Slot.bAllocated);
		UnlinkFromBucket(Index);
		Slot.Get().~ElementType();
		Slot.bAllocated = false;
		Slot.HashNext = FirstFree;
		FirstFree = Index;
		++NumFree;
		--NumElements;
		if (NumElements == 0)
		{
			// Nothing left: start again from a clean sparse array so the order is insertion order again.
			Slots.Reset();
			FirstFree = INDEX_NONE;
			NumFree = 0;
		}
	}

	template <typename LessType>
	void SortWith(const LessType& Less, bool bStable)
	{
		TArray<ElementType> Elements;
		Elements.Reserve(NumElements);
		for (FSlot& Slot : Slots)
		{
			if (Slot.bAllocated)
			{
				Elements.Add(std::move(Slot.Get()));
			}
		}
		if (bStable)
		{
			Elements.StableSort(Less);
		}
		else
		{
			Elements.Sort(Less);
		}
		const int32 NumBuckets = Buckets.Num();
		Slots.Reset();
		NumElements = 0;
		FirstFree = INDEX_NONE;
		NumFree = 0;
		Slots.Reserve(Elements.Num());
		for (ElementType& Element : Elements)
		{
			const int32 Index = Slots.AddDefaulted();
			FSlot& Slot = Slots[Index];
			Slot.KeyHash = KeyFuncs::GetKeyHash(KeyFuncs::GetSetKey(Element));
			new (Slot.Storage) ElementType(std::move(Element));
			Slot.bAllocated = true;
			++NumElements;
		}
		Rehash(NumBuckets > 0 ? NumBuckets : BucketCountFor(NumElements));
	}

	/** Into an empty set: the elements of a set of the same type with their hashes, in order and without holes,
	 *  chained as adding them one by one would chain them, without hashing a key again. */
	void CopyHashedFrom(const TSet& Other)
	{
		Slots.Reserve(Other.NumElements);
		for (const FSlot& From : Other.Slots)
		{
			if (From.bAllocated)
			{
				FSlot& Slot = Slots[Slots.AddDefaulted()];
				new (Slot.Storage) ElementType(From.Get());
				Slot.bAllocated = true;
				Slot.KeyHash = From.KeyHash;
				++NumElements;
			}
		}
		Rehash(BucketCountFor(NumElements));
	}

	void MoveFrom(TSet&& Other)
	{
		Slots = std::move(Other.Slots);
		Buckets = std::move(Other.Buckets);
		NumElements = Other.NumElements;
		FirstFree = Other.FirstFree;
		NumFree = Other.NumFree;
		Other.NumElements = 0;
		Other.FirstFree = INDEX_NONE;
		Other.NumFree = 0;
	}

	TArray<FSlot> Slots;
	TArray<int32> Buckets;
	int32 NumElements = 0;
	int32 FirstFree = INDEX_NONE;
	int32 NumFree = 0;
};
