// TArray: the engine's dynamic array. Elements are contiguous; indices and counts are int32.
#pragma once

#include "CoreTypes.h"
#if __has_include("Templates/UnrealTemplate.h")
#include "Templates/UnrealTemplate.h"
#endif
#include "Containers/AllowShrinking.h"
#include "Containers/ArrayView.h"
#include "Containers/ContainersFwd.h"
#include "Templates/Less.h"
#include "Templates/TypeHash.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace UE::Core::Private
{
	// The engine sorts arrays of pointers by the pointed-to values.
	template <typename T, typename PredicateType>
	struct TDereferencingPredicate
	{
		// Held by reference, so the predicate must outlive this wrapper. Sort and StableSort build
		// the wrapper inside the call, where that holds.
		const PredicateType& Pred;

		bool operator()(const T& A, const T& B) const
		{
			if constexpr (std::is_pointer_v<T>)
			{
				// Pointers are followed without a test, so an array of pointers must hold no null
				// when it is sorted.
				return Pred(*A, *B);
			}
			else
			{
				return Pred(A, B);
			}
		}
	};
}

/** Marks the constructor that leaves elements uninitialized, as the engine's. */
enum ENoInit
{
	NoInit
};

// Owns one block at Data with room for ArrayMax elements, of which the first ArrayNum are
// constructed and the rest are raw memory. Methods that add construct into raw slots before
// raising ArrayNum; methods that remove destroy the tail and lower it. The allocator type takes no
// part in storage: memory comes from Allocate and goes back through Free. Pointers, references and
// ranged-for iterators into the array become invalid when the block is reallocated.
template <typename InElementType, typename InAllocatorType>
class TArray
{
	// Arrays that differ in allocator are different classes, and the converting move constructor
	// needs access to the private fields of the other one.
	template <typename OtherElementType, typename OtherAllocatorType>
	friend class TArray;

public:
	using ElementType = InElementType;
	using AllocatorType = InAllocatorType;
	using SizeType = int32;

	/** An index-based iterator that may remove the current element. */
	template <typename ContainerType, typename ElemType>
	class TIndexedIterator
	{
	public:
		// Stores the container and an index rather than an element pointer, so the iterator stays
		// usable when the array reallocates during the loop.
		explicit TIndexedIterator(ContainerType& InContainer, SizeType StartIndex = 0)
			: Container(&InContainer)
			, Index(StartIndex)
		{
		}

		TIndexedIterator& operator++()
		{
			++Index;
			return *this;
		}
		TIndexedIterator operator++(int)
		{
			TIndexedIterator Tmp(*this);
			++Index;
			return Tmp;
		}
		TIndexedIterator& operator--()
		{
			--Index;
			return *this;
		}
		TIndexedIterator& operator+=(SizeType Offset)
		{
			Index += Offset;
			return *this;
		}

		[[nodiscard]] ElemType& operator*() const { return (*Container)[Index]; }
		[[nodiscard]] ElemType* operator->() const { return &(*Container)[Index]; }
		// This is the loop condition. It turns false past the end and also at -1, which is where
		// removing element 0 leaves the index until the next ++.
		[[nodiscard]] explicit operator bool() const { return Container->IsValidIndex(Index); }
		[[nodiscard]] SizeType GetIndex() const { return Index; }
		void Reset() { Index = 0; }
		void SetToEnd() { Index = Container->Num(); }

		/** Removes the current element, keeping order; the next ++ visits the element that followed it. */
		void RemoveCurrent()
			requires(!std::is_const_v<ContainerType>)
		{
			Container->RemoveAt(Index, 1, EAllowShrinking::No);
			--Index;
		}

		/** Removes the current element by swapping the last one into its place. */
		void RemoveCurrentSwap()
			requires(!std::is_const_v<ContainerType>)
		{
			// The element swapped in now sits at Index and hasn't been visited yet. Stepping back
			// lets the next ++ land on it instead of skipping it.
			Container->RemoveAtSwap(Index, 1, EAllowShrinking::No);
			--Index;
		}

		[[nodiscard]] friend bool operator==(const TIndexedIterator& A, const TIndexedIterator& B) { return A.Container == B.Container && A.Index == B.Index; }

	private:
		ContainerType* Container;
		SizeType Index;
	};

	using TIterator = TIndexedIterator<TArray, ElementType>;
	using TConstIterator = TIndexedIterator<const TArray, const ElementType>;
	using RangedForIteratorType = ElementType*;
	using RangedForConstIteratorType = const ElementType*;

	TArray() = default;

	TArray(std::initializer_list<ElementType> InitList)
	{
		CopyFrom(InitList.begin(), static_cast<SizeType>(InitList.size()));
	}

	TArray(const ElementType* Ptr, SizeType Count)
	{
		check(Count >= 0 && (Ptr != nullptr || Count == 0));
		CopyFrom(Ptr, Count);
	}

	// The new array starts with ArrayMax 0, so AppendConverted allocates exactly Other.ArrayNum
	// slots; the slack of the source isn't copied.
	TArray(const TArray& Other)
	{
		CopyFrom(Other.Data, Other.ArrayNum);
	}

	TArray(const TArray& Other, SizeType ExtraSlack)
	{
		// Reserving first makes the one allocation cover both elements and slack, and CopyFrom
		// then finds enough room and doesn't reallocate.
		Reserve(Other.ArrayNum + ExtraSlack);
		CopyFrom(Other.Data, Other.ArrayNum);
	}

	TArray(TArray&& Other) noexcept
		: Data(Other.Data)
		, ArrayNum(Other.ArrayNum)
		, ArrayMax(Other.ArrayMax)
	{
		// The block now belongs to this array. The source must forget it, or its destructor would
		// destroy the elements and free the memory a second time.
		Other.Data = nullptr;
		Other.ArrayNum = 0;
		Other.ArrayMax = 0;
	}

	template <typename OtherElementType, typename OtherAllocatorType>
		requires(std::is_constructible_v<ElementType, const OtherElementType&>)
	explicit TArray(const TArray<OtherElementType, OtherAllocatorType>& Other)
	{
		AppendConverted(Other.GetData(), Other.Num());
	}

	// Taking the block over from an array with another allocator type works because both classes
	// allocate and free it in the same way for the same element type.
	template <typename OtherAllocatorType>
		requires(!std::is_same_v<OtherAllocatorType, AllocatorType>)
	TArray(TArray<ElementType, OtherAllocatorType>&& Other)
		: Data(Other.Data)
		, ArrayNum(Other.ArrayNum)
		, ArrayMax(Other.ArrayMax)
	{
		Other.Data = nullptr;
		Other.ArrayNum = 0;
		Other.ArrayMax = 0;
	}

	template <typename OtherElementType, typename OtherSizeType>
		requires(std::is_constructible_v<ElementType, const OtherElementType&>)
	explicit TArray(const TArrayView<OtherElementType, OtherSizeType>& Other)
	{
		AppendConverted(Other.GetData(), static_cast<SizeType>(Other.Num()));
	}

	~TArray()
	{
		// Elements go before their memory: Free releases the block without running destructors.
		DestroyRange(0, ArrayNum);
		Free(Data);
	}

	TArray& operator=(const TArray& Other)
	{
		// On self-assignment the elements destroyed below would be the very ones to copy from.
		if (this != &Other)
		{
			DestroyRange(0, ArrayNum);
			// The count is zeroed before copying so that CopyFrom writes from slot 0 and a
			// reallocation doesn't try to move destroyed elements. The old block is reused when it
			// is large enough.
			ArrayNum = 0;
			CopyFrom(Other.Data, Other.ArrayNum);
		}
		return *this;
	}

	TArray& operator=(TArray&& Other) noexcept
	{
		if (this != &Other)
		{
			// Unlike copy assignment, this gives up the old block, since the block of the source
			// replaces it.
			DestroyRange(0, ArrayNum);
			Free(Data);
			Data = Other.Data;
			ArrayNum = Other.ArrayNum;
			ArrayMax = Other.ArrayMax;
			Other.Data = nullptr;
			Other.ArrayNum = 0;
			Other.ArrayMax = 0;
		}
		return *this;
	}

	TArray& operator=(std::initializer_list<ElementType> InitList)
	{
		DestroyRange(0, ArrayNum);
		ArrayNum = 0;
		CopyFrom(InitList.begin(), static_cast<SizeType>(InitList.size()));
		return *this;
	}

	template <typename OtherAllocatorType>
		requires(!std::is_same_v<OtherAllocatorType, AllocatorType>)
	TArray& operator=(const TArray<ElementType, OtherAllocatorType>& Other)
	{
		DestroyRange(0, ArrayNum);
		ArrayNum = 0;
		CopyFrom(Other.GetData(), Other.Num());
		return *this;
	}

	template <typename OtherElementType, typename OtherSizeType>
	TArray& operator=(const TArrayView<OtherElementType, OtherSizeType>& Other)
	{
		// The view may look into this array, so its elements are copied out before the assignment
		// destroys the old ones.
		TArray Copy(Other);
		*this = std::move(Copy);
		return *this;
	}

	// Size and storage

	[[nodiscard]] ElementType* GetData() { return Data; }
	[[nodiscard]] const ElementType* GetData() const { return Data; }
	[[nodiscard]] static constexpr std::size_t GetTypeSize() { return sizeof(ElementType); }
	[[nodiscard]] SizeType Num() const { return ArrayNum; }
	// Both factors are widened before multiplying, because the byte count can exceed int32 even
	// when the element count doesn't.
	[[nodiscard]] int64 NumBytes() const { return static_cast<int64>(ArrayNum) * static_cast<int64>(sizeof(ElementType)); }
	[[nodiscard]] SizeType Max() const { return ArrayMax; }
	[[nodiscard]] SizeType GetSlack() const { return ArrayMax - ArrayNum; }
	[[nodiscard]] bool IsEmpty() const { return ArrayNum == 0; }
	[[nodiscard]] std::size_t GetAllocatedSize() const { return static_cast<std::size_t>(ArrayMax) * sizeof(ElementType); }
	[[nodiscard]] bool IsValidIndex(SizeType Index) const { return Index >= 0 && Index < ArrayNum; }

	void CheckInvariants() const { check(ArrayNum >= 0 && ArrayMax >= ArrayNum); }

	void RangeCheck(SizeType Index) const
	{
		// One check covers both bounds, and in an empty array it fails for every index, 0
		// included.
		checkf(Index >= 0 && Index < ArrayNum, TEXT("Array index out of bounds: %d into an array of size %d"), Index, ArrayNum);
	}

	[[nodiscard]] ElementType& operator[](SizeType Index)
	{
		RangeCheck(Index);
		return Data[Index];
	}
	[[nodiscard]] const ElementType& operator[](SizeType Index) const
	{
		RangeCheck(Index);
		return Data[Index];
	}

	[[nodiscard]] ElementType& Last(SizeType IndexFromTheEnd = 0)
	{
		// Counts back from the end: with 5 elements, 0 gives index 4 and 1 gives index 3. On an
		// empty array the index becomes -1 and the check fails.
		RangeCheck(ArrayNum - IndexFromTheEnd - 1);
		return Data[ArrayNum - IndexFromTheEnd - 1];
	}
	[[nodiscard]] const ElementType& Last(SizeType IndexFromTheEnd = 0) const
	{
		RangeCheck(ArrayNum - IndexFromTheEnd - 1);
		return Data[ArrayNum - IndexFromTheEnd - 1];
	}
	[[nodiscard]] ElementType& Top() { return Last(); }
	[[nodiscard]] const ElementType& Top() const { return Last(); }

	// Allocates exactly Number slots, without the extra room that CalculateGrowth adds, and never
	// shrinks. The element count stays the same.
	void Reserve(SizeType Number)
	{
		check(Number >= 0);
		if (Number > ArrayMax)
		{
			Reallocate(Number);
		}
	}

	void Shrink()
	{
		if (ArrayMax != ArrayNum)
		{
			// With no elements left this asks for 0 slots, for which Allocate returns null, so the
			// block is released entirely.
			Reallocate(ArrayNum);
		}
	}

	/** Removes every element; keeps room for Slack elements. */
	void Empty(SizeType Slack = 0)
	{
		check(Slack >= 0);
		DestroyRange(0, ArrayNum);
		// Must precede Reallocate, which checks the new size against ArrayNum and moves that many
		// elements. Any capacity other than Slack is replaced, even a larger one.
		ArrayNum = 0;
		if (ArrayMax != Slack)
		{
			Reallocate(Slack);
		}
	}

	/** Removes every element; keeps the allocation when it holds at least NewSize elements. */
	void Reset(SizeType NewSize = 0)
	{
		DestroyRange(0, ArrayNum);
		ArrayNum = 0;
		// A larger block is kept as it is, which makes Reset the cheaper choice for an array that
		// is filled again and again.
		if (NewSize > ArrayMax)
		{
			Reallocate(NewSize);
		}
	}

	// Grows with value-initialized elements or cuts off the tail. When cutting, RemoveAt has
	// nothing to shift, because the removed range reaches the end.
	void SetNum(SizeType NewNum, EAllowShrinking AllowShrinking = EAllowShrinking::Default)
	{
		check(NewNum >= 0);
		if (NewNum > ArrayNum)
		{
			AddDefaulted(NewNum - ArrayNum);
		}
		else if (NewNum < ArrayNum)
		{
			RemoveAt(NewNum, ArrayNum - NewNum, AllowShrinking);
		}
	}
	// Maps the bool form onto the enum form: true permits giving memory back, false forbids it.
	void SetNum(SizeType NewNum, bool bAllowShrinking) { SetNum(NewNum, UE::Core::Private::AllowShrinkingFromBool(bAllowShrinking)); }

	void SetNumZeroed(SizeType NewNum, EAllowShrinking AllowShrinking = EAllowShrinking::Default)
	{
		check(NewNum >= 0);
		if (NewNum > ArrayNum)
		{
			AddZeroed(NewNum - ArrayNum);
		}
		else if (NewNum < ArrayNum)
		{
			RemoveAt(NewNum, ArrayNum - NewNum, AllowShrinking);
		}
	}
	void SetNumZeroed(SizeType NewNum, bool bAllowShrinking) { SetNumZeroed(NewNum, UE::Core::Private::AllowShrinkingFromBool(bAllowShrinking)); }

	// New elements of trivial types hold indeterminate values, so the caller must write them
	// before reading them.
	void SetNumUninitialized(SizeType NewNum, EAllowShrinking AllowShrinking = EAllowShrinking::Default)
	{
		check(NewNum >= 0);
		if (NewNum > ArrayNum)
		{
			AddUninitialized(NewNum - ArrayNum);
		}
		else if (NewNum < ArrayNum)
		{
			RemoveAt(NewNum, ArrayNum - NewNum, AllowShrinking);
		}
	}
	void SetNumUninitialized(SizeType NewNum, bool bAllowShrinking) { SetNumUninitialized(NewNum, UE::Core::Private::AllowShrinkingFromBool(bAllowShrinking)); }

	/** Sets the array to Number copies of Element. */
	void Init(const ElementType& Element, SizeType Number)
	{
		// Element may refer into this array, whose contents the next line destroys, so the value
		// is saved first.
		ElementType Copy(Element);
		Empty(Number);
		for (SizeType Index = 0; Index < Number; ++Index)
		{
			// Empty left exactly Number raw slots, so construction can go straight into them.
			// ArrayNum is raised once they are filled.
			new (Data + Index) ElementType(Copy);
		}
		ArrayNum = Number;
	}

	// Adding

	/**
	 * Adds Count elements at the end. Trivial types stay uninitialized, as in the engine; other types are
	 * value-initialized so that a caller assigning into them never touches raw memory.
	 */
	SizeType AddUninitialized(SizeType Count = 1)
	{
		check(Count >= 0);
		const SizeType OldNum = ArrayNum;
		// Growth comes before construction because it may replace Data. OldNum stays right, since
		// growing doesn't change the element count.
		GrowFor(Count);
		if constexpr (!std::is_trivially_default_constructible_v<ElementType> || !std::is_trivially_destructible_v<ElementType>)
		{
			// RemoveAt, assignment into elements and the destructor all assume live objects, so
			// types with real construction or destruction can't be left raw.
			for (SizeType Index = OldNum; Index < OldNum + Count; ++Index)
			{
				new (Data + Index) ElementType();
			}
		}
		ArrayNum += Count;
		return OldNum;
	}

	SizeType AddZeroed(SizeType Count = 1)
	{
		check(Count >= 0);
		const SizeType OldNum = ArrayNum;
		GrowFor(Count);
		if (Count > 0)
		{
			// Only the new slots are cleared. The pointer is Data + OldNum, taken after growth, so
			// it lies in the current block.
			std::memset(static_cast<void*>(Data + OldNum), 0, sizeof(ElementType) * static_cast<std::size_t>(Count));
		}
		if constexpr (!std::is_trivially_default_constructible_v<ElementType>)
		{
			// The bytes are cleared first and the constructor runs over them, so for such types
			// the constructor decides the final values and they need not be zero.
			for (SizeType Index = OldNum; Index < OldNum + Count; ++Index)
			{
				new (Data + Index) ElementType();
			}
		}
		ArrayNum += Count;
		return OldNum;
	}

	// Value-initializes the new elements, so plain numbers and pointers come out as zero or null.
	// Returns the index of the first new element; with Count 0 that is the old size.
	SizeType AddDefaulted(SizeType Count = 1)
	{
		check(Count >= 0);
		const SizeType OldNum = ArrayNum;
		GrowFor(Count);
		for (SizeType Index = OldNum; Index < OldNum + Count; ++Index)
		{
			new (Data + Index) ElementType();
		}
		ArrayNum += Count;
		return OldNum;
	}

	// The index is taken first: adding may move the storage.
	ElementType& AddDefaulted_GetRef()
	{
		const SizeType Index = AddDefaulted(1);
		return Data[Index];
	}
	ElementType& AddZeroed_GetRef()
	{
		const SizeType Index = AddZeroed(1);
		return Data[Index];
	}

	template <typename... ArgsType>
	SizeType Emplace(ArgsType&&... Args)
	{
		// The new element goes at the old end. Its index stays valid across a reallocation, which
		// an address wouldn't.
		const SizeType Index = ArrayNum;
		if (ArrayNum == ArrayMax)
		{
			// Build the element in the new storage before the old one goes away: the arguments may refer
			// into this array.
			const SizeType NewMax = CalculateGrowth(ArrayNum + 1);
			ElementType* NewData = Allocate(NewMax);
			new (NewData + Index) ElementType(std::forward<ArgsType>(Args)...);
			// ArrayNum still excludes the new element here, so only the old ones are moved and the
			// one just built at Index isn't overwritten.
			RelocateInto(NewData);
			ArrayMax = NewMax;
		}
		else
		{
			new (Data + Index) ElementType(std::forward<ArgsType>(Args)...);
		}
		++ArrayNum;
		return Index;
	}

	template <typename... ArgsType>
	ElementType& Emplace_GetRef(ArgsType&&... Args)
	{
		const SizeType Index = Emplace(std::forward<ArgsType>(Args)...);
		// The reference is formed after the element is in place, and holds only until something
		// reallocates or shifts the array.
		return Data[Index];
	}

	SizeType Add(const ElementType& Item) { return Emplace(Item); }
	SizeType Add(ElementType&& Item) { return Emplace(std::move(Item)); }
	ElementType& Add_GetRef(const ElementType& Item) { return Emplace_GetRef(Item); }
	ElementType& Add_GetRef(ElementType&& Item) { return Emplace_GetRef(std::move(Item)); }

	/** Adds the item unless an equal one is present; returns the index of the item either way. */
	SizeType AddUnique(const ElementType& Item)
	{
		// A linear search with operator==, so filling an array this way costs quadratic time in
		// its length.
		const SizeType Index = Find(Item);
		return Index != INDEX_NONE ? Index : Add(Item);
	}
	SizeType AddUnique(ElementType&& Item)
	{
		const SizeType Index = Find(Item);
		return Index != INDEX_NONE ? Index : Add(std::move(Item));
	}

	void Push(const ElementType& Item) { Add(Item); }
	void Push(ElementType&& Item) { Add(std::move(Item)); }

	ElementType Pop(EAllowShrinking AllowShrinking = EAllowShrinking::Default)
	{
		// Fails on an empty array, before the index ArrayNum - 1 would become -1.
		RangeCheck(0);
		// The value is moved out first, because RemoveAt destroys the last slot and may also
		// shrink the block.
		ElementType Result = std::move(Data[ArrayNum - 1]);
		RemoveAt(ArrayNum - 1, 1, AllowShrinking);
		return Result;
	}
	ElementType Pop(bool bAllowShrinking) { return Pop(UE::Core::Private::AllowShrinkingFromBool(bAllowShrinking)); }

	template <typename... ArgsType>
	void EmplaceAt(SizeType Index, ArgsType&&... Args)
	{
		// Built before anything shifts, since the arguments may refer to elements that InsertMoved
		// is about to move.
		ElementType Item(std::forward<ArgsType>(Args)...);
		InsertMoved(Index, &Item, 1);
	}

	template <typename... ArgsType>
	ElementType& EmplaceAt_GetRef(SizeType Index, ArgsType&&... Args)
	{
		EmplaceAt(Index, std::forward<ArgsType>(Args)...);
		return Data[Index];
	}

	SizeType Insert(const ElementType& Item, SizeType Index)
	{
		// Item may be an element of this array, and InsertMoved requires its source to lie
		// outside.
		ElementType Copy(Item);
		InsertMoved(Index, &Copy, 1);
		return Index;
	}
	SizeType Insert(ElementType&& Item, SizeType Index)
	{
		ElementType Moved(std::move(Item));
		InsertMoved(Index, &Moved, 1);
		return Index;
	}
	SizeType Insert(const ElementType* Ptr, SizeType Count, SizeType Index)
	{
		check(Count >= 0);
		// The copy allows Ptr to point into this array; its elements are then moved, not copied,
		// into place.
		TArray Copy(Ptr, Count);
		InsertMoved(Index, Copy.Data, Count);
		return Index;
	}
	SizeType Insert(std::initializer_list<ElementType> InitList, SizeType Index)
	{
		return Insert(InitList.begin(), static_cast<SizeType>(InitList.size()), Index);
	}
	template <typename OtherAllocatorType>
	SizeType Insert(const TArray<ElementType, OtherAllocatorType>& Items, SizeType Index)
	{
		return Insert(Items.GetData(), Items.Num(), Index);
	}
	template <typename OtherAllocatorType>
	SizeType Insert(TArray<ElementType, OtherAllocatorType>&& Items, SizeType Index)
	{
		InsertMoved(Index, Items.GetData(), Items.Num());
		// The elements were moved from but still exist. Empty destroys them and releases the
		// block, leaving the source truly empty.
		Items.Empty();
		return Index;
	}

	void InsertDefaulted(SizeType Index, SizeType Count = 1)
	{
		// The new elements are prepared in a temporary array and moved in, so InsertMoved remains
		// the one place that opens a gap.
		TArray Items;
		Items.AddDefaulted(Count);
		InsertMoved(Index, Items.Data, Count);
	}
	ElementType& InsertDefaulted_GetRef(SizeType Index)
	{
		InsertDefaulted(Index, 1);
		return Data[Index];
	}
	void InsertZeroed(SizeType Index, SizeType Count = 1)
	{
		TArray Items;
		Items.AddZeroed(Count);
		InsertMoved(Index, Items.Data, Count);
	}
	void InsertUninitialized(SizeType Index, SizeType Count = 1)
	{
		TArray Items;
		Items.AddUninitialized(Count);
		InsertMoved(Index, Items.Data, Count);
	}

	template <typename OtherElementType, typename OtherAllocatorType>
		requires(std::is_constructible_v<ElementType, const OtherElementType&>)
	void Append(const TArray<OtherElementType, OtherAllocatorType>& Source)
	{
		// Addresses are compared as void pointers because Source may be a TArray of another type.
		// Appending an array to itself would otherwise read from a block that growing has freed.
		if (static_cast<const void*>(&Source) == static_cast<const void*>(this))
		{
			TArray Copy(*this);
			Append(std::move(Copy));
			return;
		}
		AppendConverted(Source.GetData(), Source.Num());
	}

	template <typename OtherAllocatorType>
	void Append(TArray<ElementType, OtherAllocatorType>&& Source)
	{
		if (static_cast<const void*>(&Source) == static_cast<const void*>(this))
		{
			TArray Copy(*this);
			// The copy is a different object, so the call takes the ordinary path and the
			// recursion stops after one level.
			Append(std::move(Copy));
			return;
		}
		// Reserving up front means no reallocation inside the loop, which constructs directly into
		// raw slots.
		Reserve(ArrayNum + Source.Num());
		for (ElementType& Item : Source)
		{
			new (Data + ArrayNum) ElementType(std::move(Item));
			++ArrayNum;
		}
		Source.Empty();
	}

	template <typename OtherElementType, typename OtherSizeType>
		requires(std::is_constructible_v<ElementType, const OtherElementType&>)
	void Append(const TArrayView<OtherElementType, OtherSizeType>& Source)
	{
		if constexpr (std::is_same_v<std::remove_const_t<OtherElementType>, ElementType>)
		{
			// The pointer overload handles a view into this same array. The other branch converts
			// into a separate array first, which gives the same protection.
			Append(Source.GetData(), static_cast<SizeType>(Source.Num()));
		}
		else
		{
			TArray Copy(Source);
			Append(std::move(Copy));
		}
	}

	void Append(const ElementType* Ptr, SizeType Count)
	{
		check(Count >= 0 && (Ptr != nullptr || Count == 0));
		if (Count > 0 && Ptr >= Data && Ptr < Data + ArrayNum)
		{
			// The source lies in this array, which may move while growing.
			TArray Copy(Ptr, Count);
			Append(std::move(Copy));
			return;
		}
		AppendConverted(Ptr, Count);
	}

	void Append(std::initializer_list<ElementType> InitList)
	{
		AppendConverted(InitList.begin(), static_cast<SizeType>(InitList.size()));
	}

	template <typename OtherAllocatorType>
	TArray& operator+=(const TArray<ElementType, OtherAllocatorType>& Other)
	{
		Append(Other);
		return *this;
	}
	template <typename OtherAllocatorType>
	TArray& operator+=(TArray<ElementType, OtherAllocatorType>&& Other)
	{
		Append(std::move(Other));
		return *this;
	}
	TArray& operator+=(std::initializer_list<ElementType> InitList)
	{
		Append(InitList);
		return *this;
	}

	// Removing

	void RemoveAt(SizeType Index, SizeType Count = 1, EAllowShrinking AllowShrinking = EAllowShrinking::Default)
	{
		checkf(Count >= 0 && Index >= 0 && Index + Count <= ArrayNum, TEXT("RemoveAt out of bounds: index %d, count %d, size %d"), Index, Count, ArrayNum);
		if (Count == 0)
		{
			return;
		}
		// Closes the gap by assigning from Count places further on, front to back so that no
		// element is overwritten before it is moved. Removing 2 at index 1 from 5 elements moves 3
		// to 1 and 4 to 2.
		for (SizeType Dest = Index; Dest + Count < ArrayNum; ++Dest)
		{
			Data[Dest] = std::move(Data[Dest + Count]);
		}
		// After the shift the last Count slots hold moved-from or unwanted objects that are still
		// alive, so they are destroyed before the count drops.
		DestroyRange(ArrayNum - Count, ArrayNum);
		ArrayNum -= Count;
		MaybeShrink(AllowShrinking);
	}
	void RemoveAt(SizeType Index, SizeType Count, bool bAllowShrinking) { RemoveAt(Index, Count, UE::Core::Private::AllowShrinkingFromBool(bAllowShrinking)); }
	void RemoveAt(SizeType Index, EAllowShrinking AllowShrinking) { RemoveAt(Index, 1, AllowShrinking); }

	/** Removes Count elements at Index by moving the last elements into the gap; order is not kept. */
	void RemoveAtSwap(SizeType Index, SizeType Count = 1, EAllowShrinking AllowShrinking = EAllowShrinking::Default)
	{
		checkf(Count >= 0 && Index >= 0 && Index + Count <= ArrayNum, TEXT("RemoveAtSwap out of bounds: index %d, count %d, size %d"), Index, Count, ArrayNum);
		if (Count == 0)
		{
			return;
		}
		const SizeType NumElementsAfterHole = ArrayNum - (Index + Count);
		// Moves no more than what follows the gap. With 10 elements, removing 3 at index 2 moves
		// 7, 8 and 9 into 2, 3 and 4; removing 3 at index 6 moves just 9 into 6.
		const SizeType NumToMove = std::min(Count, NumElementsAfterHole);
		for (SizeType Offset = 0; Offset < NumToMove; ++Offset)
		{
			Data[Index + Offset] = std::move(Data[ArrayNum - NumToMove + Offset]);
		}
		DestroyRange(ArrayNum - Count, ArrayNum);
		ArrayNum -= Count;
		MaybeShrink(AllowShrinking);
	}
	void RemoveAtSwap(SizeType Index, SizeType Count, bool bAllowShrinking) { RemoveAtSwap(Index, Count, UE::Core::Private::AllowShrinkingFromBool(bAllowShrinking)); }
	void RemoveAtSwap(SizeType Index, EAllowShrinking AllowShrinking) { RemoveAtSwap(Index, 1, AllowShrinking); }

	/** Removes every element equal to Item; returns how many were removed. */
	SizeType Remove(const ElementType& Item)
	{
		// RemoveAll moves elements while it still compares, so a reference into the array could
		// change value midway.
		const ElementType Copy(Item); // Item may live in this array
		return RemoveAll([&Copy](const ElementType& Element) { return Element == Copy; });
	}

	/** Removes the first element equal to Item, keeping order; returns 1 or 0. */
	SizeType RemoveSingle(const ElementType& Item)
	{
		// Item is used only for this search, before anything moves, so no copy is needed even when
		// it lives in the array.
		const SizeType Index = Find(Item);
		if (Index == INDEX_NONE)
		{
			return 0;
		}
		RemoveAt(Index, 1, EAllowShrinking::Default);
		return 1;
	}

	/** Removes every element equal to Item without keeping order; returns how many were removed. */
	SizeType RemoveSwap(const ElementType& Item, EAllowShrinking AllowShrinking = EAllowShrinking::Default)
	{
		const ElementType Copy(Item);
		return RemoveAllSwap([&Copy](const ElementType& Element) { return Element == Copy; }, AllowShrinking);
	}

	SizeType RemoveSingleSwap(const ElementType& Item, EAllowShrinking AllowShrinking = EAllowShrinking::Default)
	{
		const SizeType Index = Find(Item);
		if (Index == INDEX_NONE)
		{
			return 0;
		}
		RemoveAtSwap(Index, 1, AllowShrinking);
		return 1;
	}

	/** Removes every element the predicate accepts, keeping the order of the rest. */
	template <typename PredicateType>
	SizeType RemoveAll(const PredicateType& Predicate)
	{
		// Compacts in one pass: ReadIndex visits each element and WriteIndex marks where the next
		// kept one goes. Removing 2 from 1, 2, 3, 2 moves 3 to slot 1, ends with WriteIndex 2,
		// destroys slots 2 and 3 and returns 2.
		SizeType WriteIndex = 0;
		for (SizeType ReadIndex = 0; ReadIndex < ArrayNum; ++ReadIndex)
		{
			if (!Predicate(Data[ReadIndex]))
			{
				// Until the first removal both indices agree, and the test avoids moving an
				// element onto itself.
				if (WriteIndex != ReadIndex)
				{
					Data[WriteIndex] = std::move(Data[ReadIndex]);
				}
				++WriteIndex;
			}
		}
		const SizeType NumRemoved = ArrayNum - WriteIndex;
		DestroyRange(WriteIndex, ArrayNum);
		// Capacity is left alone here; call Shrink to give the memory back.
		ArrayNum = WriteIndex;
		return NumRemoved;
	}

	template <typename PredicateType>
	SizeType RemoveAllSwap(const PredicateType& Predicate, EAllowShrinking AllowShrinking = EAllowShrinking::Default)
	{
		const SizeType OldNum = ArrayNum;
		for (SizeType Index = 0; Index < ArrayNum;)
		{
			if (Predicate(Data[Index]))
			{
				// Index isn't advanced, because the element swapped in from the end still has to
				// be tested. Shrinking is held back until the loop is over, so at most one
				// reallocation happens.
				RemoveAtSwap(Index, 1, EAllowShrinking::No);
			}
			else
			{
				++Index;
			}
		}
		MaybeShrink(AllowShrinking);
		return OldNum - ArrayNum;
	}

	// Searching

	template <typename KeyType>
	[[nodiscard]] SizeType Find(const KeyType& Item) const
	{
		// Scans from the front and returns the first match. KeyType may be anything an element can
		// be compared with by ==, so no element has to be built for the search.
		for (SizeType Index = 0; Index < ArrayNum; ++Index)
		{
			if (Data[Index] == Item)
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	bool Find(const ElementType& Item, SizeType& Index) const
	{
		Index = Find(Item);
		return Index != INDEX_NONE;
	}

	[[nodiscard]] SizeType FindLast(const ElementType& Item) const
	{
		// Relies on SizeType being signed: the loop ends when Index reaches -1, and an empty array
		// starts there.
		for (SizeType Index = ArrayNum - 1; Index >= 0; --Index)
		{
			if (Data[Index] == Item)
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	bool FindLast(const ElementType& Item, SizeType& Index) const
	{
		Index = FindLast(Item);
		return Index != INDEX_NONE;
	}

	template <typename PredicateType>
	[[nodiscard]] SizeType FindLastByPredicate(PredicateType Pred, SizeType Count) const
	{
		// Only the first Count elements are searched, from Count - 1 down to 0. Count may equal
		// the size but not exceed it.
		check(Count >= 0 && Count <= ArrayNum);
		for (SizeType Index = Count - 1; Index >= 0; --Index)
		{
			if (Pred(Data[Index]))
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	template <typename PredicateType>
	[[nodiscard]] SizeType FindLastByPredicate(PredicateType Pred) const
	{
		return FindLastByPredicate(Pred, ArrayNum);
	}

	template <typename KeyType>
	[[nodiscard]] SizeType IndexOfByKey(const KeyType& Key) const { return Find(Key); }

	template <typename PredicateType>
	[[nodiscard]] SizeType IndexOfByPredicate(PredicateType Pred) const
	{
		for (SizeType Index = 0; Index < ArrayNum; ++Index)
		{
			if (Pred(Data[Index]))
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	template <typename KeyType>
	[[nodiscard]] ElementType* FindByKey(const KeyType& Key)
	{
		const SizeType Index = Find(Key);
		// Null means not found. Otherwise the pointer leads into the block and is good only until
		// the array reallocates or its elements shift.
		return Index == INDEX_NONE ? nullptr : Data + Index;
	}
	template <typename KeyType>
	[[nodiscard]] const ElementType* FindByKey(const KeyType& Key) const
	{
		const SizeType Index = Find(Key);
		return Index == INDEX_NONE ? nullptr : Data + Index;
	}

	template <typename PredicateType>
	[[nodiscard]] ElementType* FindByPredicate(PredicateType Pred)
	{
		const SizeType Index = IndexOfByPredicate(Pred);
		return Index == INDEX_NONE ? nullptr : Data + Index;
	}
	template <typename PredicateType>
	[[nodiscard]] const ElementType* FindByPredicate(PredicateType Pred) const
	{
		const SizeType Index = IndexOfByPredicate(Pred);
		return Index == INDEX_NONE ? nullptr : Data + Index;
	}

	template <typename KeyType>
	[[nodiscard]] bool Contains(const KeyType& Item) const { return Find(Item) != INDEX_NONE; }

	template <typename PredicateType>
	[[nodiscard]] bool ContainsByPredicate(PredicateType Pred) const { return IndexOfByPredicate(Pred) != INDEX_NONE; }

	/** A new array of the elements the predicate accepts, in order. */
	template <typename PredicateType>
	[[nodiscard]] TArray<ElementType> FilterByPredicate(PredicateType Pred) const
	{
		TArray<ElementType> Result;
		for (const ElementType& Element : *this)
		{
			if (Pred(Element))
			{
				Result.Add(Element);
			}
		}
		return Result;
	}

	// Ordering

	/** Sorts with the predicate (default operator<); arrays of pointers sort by the pointed-to values. Not stable. */
	template <typename PredicateType = TLess<>>
	void Sort(const PredicateType& Predicate = PredicateType())
	{
		// The predicate must be a strict weak ordering, as std::sort requires; one that returns
		// true for equal elements breaks the sort.
		std::sort(Data, Data + ArrayNum, UE::Core::Private::TDereferencingPredicate<ElementType, PredicateType>{Predicate});
	}

	// Elements that compare equal keep their relative order, which Sort doesn't promise.
	template <typename PredicateType = TLess<>>
	void StableSort(const PredicateType& Predicate = PredicateType())
	{
		std::stable_sort(Data, Data + ArrayNum, UE::Core::Private::TDereferencingPredicate<ElementType, PredicateType>{Predicate});
	}

	void Swap(SizeType FirstIndexToSwap, SizeType SecondIndexToSwap)
	{
		RangeCheck(FirstIndexToSwap);
		RangeCheck(SecondIndexToSwap);
		// Both indices are checked even when they are equal; only the exchange itself is skipped.
		if (FirstIndexToSwap != SecondIndexToSwap)
		{
			std::swap(Data[FirstIndexToSwap], Data[SecondIndexToSwap]);
		}
	}

	void SwapMemory(SizeType FirstIndexToSwap, SizeType SecondIndexToSwap) { Swap(FirstIndexToSwap, SecondIndexToSwap); }

	// Iteration

	[[nodiscard]] TIterator CreateIterator() { return TIterator(*this); }
	[[nodiscard]] TConstIterator CreateConstIterator() const { return TConstIterator(*this); }

	// Lower-case begin and end serve ranged-for. They are plain pointers, so the loop body must
	// not add or remove elements. An empty array without a block gives null for both, and the loop
	// doesn't run.
	[[nodiscard]] ElementType* begin() { return Data; }
	[[nodiscard]] const ElementType* begin() const { return Data; }
	[[nodiscard]] ElementType* end() { return Data + ArrayNum; }
	[[nodiscard]] const ElementType* end() const { return Data + ArrayNum; }

	// Comparison

	template <typename OtherAllocatorType>
	[[nodiscard]] bool operator==(const TArray<ElementType, OtherAllocatorType>& Other) const
	{
		// Capacity plays no part in equality: arrays are equal when they have the same length and
		// each pair of elements compares equal in order.
		if (ArrayNum != Other.Num())
		{
			return false;
		}
		for (SizeType Index = 0; Index < ArrayNum; ++Index)
		{
			if (!(Data[Index] == Other.GetData()[Index]))
			{
				return false;
			}
		}
		return true;
	}

	[[nodiscard]] friend uint32 GetTypeHash(const TArray& Array)
	{
		// An empty array hashes to 0. The element type needs a GetTypeHash of its own for this to
		// compile.
		uint32 Hash = 0;
		for (const ElementType& Element : Array)
		{
			Hash = HashCombine(Hash, GetTypeHash(Element));
		}
		return Hash;
	}

private:
	// Returns raw memory without constructing elements, and null for a count of zero, so an empty
	// array needs no block.
	static ElementType* Allocate(SizeType Count)
	{
		if (Count <= 0)
		{
			return nullptr;
		}
		// The alignment is passed explicitly to support over-aligned types, and Free must pass the
		// same one, as the aligned operator new requires a matching delete.
		return static_cast<ElementType*>(::operator new(sizeof(ElementType) * static_cast<std::size_t>(Count), std::align_val_t(alignof(ElementType))));
	}

	static void Free(ElementType* Ptr)
	{
		if (Ptr)
		{
			::operator delete(static_cast<void*>(Ptr), std::align_val_t(alignof(ElementType)));
		}
	}

	// Destroys the slots From up to but excluding To and leaves ArrayNum alone; callers must
	// correct the count. For trivially destructible types it compiles to nothing.
	void DestroyRange(SizeType From, SizeType To)
	{
		if constexpr (!std::is_trivially_destructible_v<ElementType>)
		{
			for (SizeType Index = From; Index < To; ++Index)
			{
				Data[Index].~ElementType();
			}
		}
	}

	// Moves the current elements into NewData (already allocated) and frees the old storage.
	void RelocateInto(ElementType* NewData)
	{
		if constexpr (std::is_trivially_copyable_v<ElementType>)
		{
			// Data is null before the first allocation and NewData is null when shrinking to
			// nothing; memcpy must not be given null pointers.
			if (ArrayNum > 0 && NewData && Data)
			{
				std::memcpy(static_cast<void*>(NewData), static_cast<const void*>(Data), sizeof(ElementType) * static_cast<std::size_t>(ArrayNum));
			}
		}
		else
		{
			for (SizeType Index = 0; Index < ArrayNum; ++Index)
			{
				// Each element is moved into its new slot and the old object destroyed at once, so
				// afterwards the old block is raw and can be freed.
				new (NewData + Index) ElementType(std::move(Data[Index]));
				Data[Index].~ElementType();
			}
		}
		Free(Data);
		Data = NewData;
	}

	void Reallocate(SizeType NewMax)
	{
		// A smaller block couldn't hold the live elements, so callers that shrink must remove them
		// first.
		check(NewMax >= ArrayNum);
		ElementType* NewData = Allocate(NewMax);
		RelocateInto(NewData);
		// RelocateInto replaces Data but not ArrayMax, so its callers set the capacity themselves.
		ArrayMax = NewMax;
	}

	static SizeType CalculateGrowth(SizeType Required)
	{
		checkf(Required >= 0 && static_cast<int64>(Required) * static_cast<int64>(sizeof(ElementType)) < (int64(1) << 40), TEXT("Array size overflow: %d elements"), Required);
		// Adds three eighths plus 16, so that repeated adding reallocates rarely: 1 gives 17, and
		// 18 gives 18 + 6 + 16 = 40. The sum is done in int64 because it can pass the int32 limit,
		// to which the next line clamps it.
		int64 Grown = static_cast<int64>(Required) + 3 * static_cast<int64>(Required) / 8 + 16;
		Grown = std::min<int64>(Grown, std::numeric_limits<SizeType>::max());
		return static_cast<SizeType>(std::max<int64>(Grown, Required));
	}

	// Ensures room for Count more elements but constructs nothing and leaves ArrayNum unchanged.
	// The check widens to int64 so that the addition below can't overflow.
	void GrowFor(SizeType Count)
	{
		checkf(static_cast<int64>(ArrayNum) + Count <= std::numeric_limits<SizeType>::max(), TEXT("Array size overflow"));
		const SizeType Required = ArrayNum + Count;
		if (Required > ArrayMax)
		{
			Reallocate(CalculateGrowth(Required));
		}
	}

	void MaybeShrink(EAllowShrinking AllowShrinking)
	{
		// Give memory back when less than a quarter of a sizeable allocation is used.
		if (AllowShrinking == EAllowShrinking::Yes && ArrayMax > 16 && ArrayNum < ArrayMax / 4)
		{
			Reallocate(ArrayNum);
		}
	}

	void CopyFrom(const ElementType* Ptr, SizeType Count)
	{
		AppendConverted(Ptr, Count);
	}

	// Shared by copying and appending. Ptr must not point into this array if growth is needed,
	// because Reallocate frees the old block before the elements are read.
	template <typename OtherElementType>
	void AppendConverted(const OtherElementType* Ptr, SizeType Count)
	{
		if (Count <= 0)
		{
			return;
		}
		if (ArrayNum + Count > ArrayMax)
		{
			// A request beyond double the capacity gets an exact fit, while smaller growth gets
			// slack. Adding 5 to an empty array allocates 5; adding 3 more needs 8, not over 10,
			// so CalculateGrowth gives 8 + 3 + 16 = 27.
			Reallocate(ArrayNum + Count > ArrayMax * 2 ? ArrayNum + Count : CalculateGrowth(ArrayNum + Count));
		}
		// Raw copying is valid only for identical, trivially copyable types; otherwise each
		// element is constructed from its source, with any conversion.
		if constexpr (std::is_same_v<OtherElementType, ElementType> && std::is_trivially_copyable_v<ElementType>)
		{
			std::memcpy(static_cast<void*>(Data + ArrayNum), static_cast<const void*>(Ptr), sizeof(ElementType) * static_cast<std::size_t>(Count));
			ArrayNum += Count;
		}
		else
		{
			for (SizeType Index = 0; Index < Count; ++Index)
			{
				new (Data + ArrayNum) ElementType(Ptr[Index]);
				++ArrayNum;
			}
		}
	}

	// Inserts Count elements moved from Items (which do not live in this array) before Index.
	void InsertMoved(SizeType Index, ElementType* Items, SizeType Count)
	{
		checkf(Index >= 0 && Index <= ArrayNum, TEXT("Insert index out of bounds: %d into an array of size %d"), Index, ArrayNum);
		if (Count <= 0)
		{
			return;
		}
		GrowFor(Count);
		const SizeType OldNum = ArrayNum;
		// Move the tail up by Count, constructing into the raw slots past the old end.
		for (SizeType Src = OldNum - 1; Src >= Index; --Src)
		{
			const SizeType Dest = Src + Count;
			if (Dest >= OldNum)
			{
				new (Data + Dest) ElementType(std::move(Data[Src]));
			}
			else
			{
				Data[Dest] = std::move(Data[Src]);
			}
		}
		for (SizeType Offset = 0; Offset < Count; ++Offset)
		{
			const SizeType Dest = Index + Offset;
			// The new elements may reach past the old end too: inserting 4 at index 2 of 5 assigns
			// slots 2 to 4 and constructs slot 5, which the tail, now starting at 6, never
			// touched.
			if (Dest >= OldNum)
			{
				new (Data + Dest) ElementType(std::move(Items[Offset]));
			}
			else
			{
				Data[Dest] = std::move(Items[Offset]);
			}
		}
		ArrayNum = OldNum + Count;
	}

	// Null whenever ArrayMax is 0. The defaults form a valid empty array, which the constructors
	// that copy rely on.
	ElementType* Data = nullptr;
	SizeType ArrayNum = 0;
	SizeType ArrayMax = 0;
};

// Free functions let generic code ask for data and size in the same way for arrays and views.
template <typename ElementType, typename AllocatorType>
[[nodiscard]] inline ElementType* GetData(TArray<ElementType, AllocatorType>& Array)
{
	return Array.GetData();
}

template <typename ElementType, typename AllocatorType>
[[nodiscard]] inline const ElementType* GetData(const TArray<ElementType, AllocatorType>& Array)
{
	return Array.GetData();
}

template <typename ElementType, typename AllocatorType>
[[nodiscard]] inline int32 GetNum(const TArray<ElementType, AllocatorType>& Array)
{
	return Array.Num();
}

// The view is taken by value, but the returned pointer leads to the elements it refers to, so it
// remains usable after the view parameter is gone.
template <typename ElementType>
[[nodiscard]] inline ElementType* GetData(TArrayView<ElementType> View)
{
	return View.GetData();
}

template <typename ElementType>
[[nodiscard]] inline int32 GetNum(TArrayView<ElementType> View)
{
	return View.Num();
}
