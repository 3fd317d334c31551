// TMap and TMultiMap: key-value maps over a TSet of TPair elements. Keys hash with GetTypeHash and compare
// with == unless a KeyFuncs argument says otherwise; FString keys are therefore case-insensitive by default.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/ContainersFwd.h"
#include "Containers/Set.h"
#include "Templates/Less.h"
#include "Templates/Tuple.h"

#include <initializer_list>
#include <type_traits>
#include <utility>

/** Map key functions over TPair elements: key from Pair.Key, == for matching, GetTypeHash for hashing. */
template <typename KeyType, typename ValueType, bool bInAllowDuplicateKeys>
struct TDefaultMapKeyFuncs : BaseKeyFuncs<TPair<KeyType, ValueType>, KeyType, bInAllowDuplicateKeys>
{
	using KeyInitType = const KeyType&;
	using ElementInitType = const TPair<KeyType, ValueType>&;

	[[nodiscard]] static KeyInitType GetSetKey(ElementInitType Element) { return Element.Key; }
	[[nodiscard]] static bool Matches(KeyInitType A, KeyInitType B) { return A == B; }
	[[nodiscard]] static uint32 GetKeyHash(KeyInitType Key) { return GetTypeHash(Key); }
};

template <typename KeyType, typename ValueType, bool bInAllowDuplicateKeys>
struct TDefaultMapHashableKeyFuncs : TDefaultMapKeyFuncs<KeyType, ValueType, bInAllowDuplicateKeys>
{
};

/** What TMap and TMultiMap share. */
template <typename KeyType, typename ValueType, typename SetAllocator, typename KeyFuncs>
class TMapBase
{
public:
	using ElementType = TPair<KeyType, ValueType>;
	using KeyInitType = typename KeyFuncs::KeyInitType;
	using ElementSetType = TSet<ElementType, KeyFuncs, SetAllocator>;

	/** Iterates the pairs; Key() and Value() name the current pair, RemoveCurrent removes it. */
	template <bool bConst>
	class TBaseIterator
	{
		using SetIteratorType = typename ElementSetType::template TBaseIterator<bConst>;
		using ItKeyType = std::conditional_t<bConst, const KeyType, KeyType>;
		using ItValueType = std::conditional_t<bConst, const ValueType, ValueType>;
		using ItElementType = std::conditional_t<bConst, const ElementType, ElementType>;

	public:
		explicit TBaseIterator(const SetIteratorType& InIt)
			: It(InIt)
		{
		}

		TBaseIterator& operator++()
		{
			++It;
			return *this;
		}

		[[nodiscard]] explicit operator bool() const { return static_cast<bool>(It); }
		[[nodiscard]] bool operator!() const { return !static_cast<bool>(It); }
		[[nodiscard]] bool operator==(const TBaseIterator& Other) const { return It == Other.It; }

		[[nodiscard]] ItElementType& operator*() const { return *It; }
		[[nodiscard]] ItElementType* operator->() const { return &*It; }
		[[nodiscard]] ItKeyType& Key() const { return It->Key; }
		[[nodiscard]] ItValueType& Value() const { return It->Value; }
		[[nodiscard]] FSetElementId GetId() const { return It.GetId(); }

		void RemoveCurrent()
			requires(!bConst)
		{
			It.RemoveCurrent();
		}

	private:
		SetIteratorType It;
	};

	using TIterator = TBaseIterator<false>;
	using TConstIterator = TBaseIterator<true>;

	/** Iterates the pairs with one key (multimaps). */
	template <bool bConst>
	class TBaseKeyIterator
	{
		using MapType = std::conditional_t<bConst, const TMapBase, TMapBase>;
		using ItKeyType = std::conditional_t<bConst, const KeyType, KeyType>;
		using ItValueType = std::conditional_t<bConst, const ValueType, ValueType>;
		using ItElementType = std::conditional_t<bConst, const ElementType, ElementType>;

	public:
		TBaseKeyIterator(MapType& InMap, KeyInitType InKey)
			: Map(&InMap)
			, Key_(InKey)
			, Index(INDEX_NONE)
			, NextIndex(InMap.Pairs.NumElements > 0 ? InMap.Pairs.Buckets[InMap.Pairs.BucketOf(KeyFuncs::GetKeyHash(InKey))] : INDEX_NONE)
		{
			++(*this);
		}

		TBaseKeyIterator& operator++()
		{
			Index = NextIndex;
			while (Index != INDEX_NONE)
			{
				NextIndex = Map->Pairs.Slots[Index].HashNext;
				if (KeyFuncs::Matches(KeyFuncs::GetSetKey(Map->Pairs.Slots[Index].Get()), Key_))
				{
					break;
				}
				Index = NextIndex;
			}
			return *this;
		}

		[[nodiscard]] explicit operator bool() const { return Index != INDEX_NONE; }
		[[nodiscard]] ItKeyType& Key() const { return Map->Pairs.Slots[Index].Get().Key; }
		[[nodiscard]] ItValueType& Value() const { return Map->Pairs.Slots[Index].Get().Value; }
		[[nodiscard]] ItElementType& operator*() const { return Map->Pairs.Slots[Index].Get(); }
		[[nodiscard]] ItElementType* operator->() const { return &Map->Pairs.Slots[Index].Get(); }

		void RemoveCurrent()
			requires(!bConst)
		{
			Map->Pairs.RemoveSlot(Index);
			Index = INDEX_NONE;
		}

	private:
		MapType* Map;
		std::remove_cvref_t<KeyInitType> Key_;
		int32 Index;
		int32 NextIndex;
	};

	using TKeyIterator = TBaseKeyIterator<false>;
	using TConstKeyIterator = TBaseKeyIterator<true>;

	// Size

	[[nodiscard]] int32 Num() const { return Pairs.Num(); }
	[[nodiscard]] bool IsEmpty() const { return Pairs.IsEmpty(); }
	[[nodiscard]] std::size_t GetAllocatedSize() const { return Pairs.GetAllocatedSize(); }
	void Empty(int32 ExpectedNumElements = 0) { Pairs.Empty(ExpectedNumElements); }
	void Reset() { Pairs.Reset(); }
	void Reserve(int32 Number) { Pairs.Reserve(Number); }
	void Shrink() { Pairs.Shrink(); }
	void Compact() { Pairs.Compact(); }
	void CompactStable() { Pairs.CompactStable(); }

	// Finding

	[[nodiscard]] ValueType* Find(KeyInitType Key)
	{
		ElementType* Pair = Pairs.Find(Key);
		return Pair ? &Pair->Value : nullptr;
	}

	[[nodiscard]] const ValueType* Find(KeyInitType Key) const
	{
		const ElementType* Pair = Pairs.Find(Key);
		return Pair ? &Pair->Value : nullptr;
	}

	/** A copy of the value, or a default-constructed value when the key is absent. */
	[[nodiscard]] ValueType FindRef(KeyInitType Key) const
	{
		const ElementType* Pair = Pairs.Find(Key);
		return Pair ? Pair->Value : ValueType();
	}

	[[nodiscard]] ValueType& FindChecked(KeyInitType Key)
	{
		ElementType* Pair = Pairs.Find(Key);
		check(Pair != nullptr);
		return Pair->Value;
	}

	[[nodiscard]] const ValueType& FindChecked(KeyInitType Key) const
	{
		const ElementType* Pair = Pairs.Find(Key);
		check(Pair != nullptr);
		return Pair->Value;
	}

	/** The key of the first pair (in iteration order) whose value equals Value, or nullptr. */
	[[nodiscard]] const KeyType* FindKey(const ValueType& Value) const
	{
		for (const ElementType& Pair : Pairs)
		{
			if (Pair.Value == Value)
			{
				return &Pair.Key;
			}
		}
		return nullptr;
	}

	[[nodiscard]] bool Contains(KeyInitType Key) const { return Pairs.Contains(Key); }

	/** Adds a pair with a default-constructed value unless the key is present; returns the value. */
	ValueType& FindOrAdd(const KeyType& Key)
	{
		if (ElementType* Pair = Pairs.Find(Key))
		{
			return Pair->Value;
		}
		return Pairs[Pairs.EmplaceElement(ElementType(Key, ValueType()), nullptr)].Value;
	}

	ValueType& FindOrAdd(KeyType&& Key)
	{
		if (ElementType* Pair = Pairs.Find(Key))
		{
			return Pair->Value;
		}
		return Pairs[Pairs.EmplaceElement(ElementType(std::move(Key), ValueType()), nullptr)].Value;
	}

	template <typename KeyArgType, typename ValueArgType>
	ValueType& FindOrAdd(KeyArgType&& Key, ValueArgType&& Value)
	{
		KeyType KeyCopy(std::forward<KeyArgType>(Key));
		if (ElementType* Pair = Pairs.Find(KeyCopy))
		{
			return Pair->Value;
		}
		return Pairs[Pairs.EmplaceElement(ElementType(std::move(KeyCopy), ValueType(std::forward<ValueArgType>(Value))), nullptr)].Value;
	}

	/** The keys of the map; for multimaps each key once. Returns the number of keys. */
	template <typename OtherAllocator>
	int32 GetKeys(TArray<KeyType, OtherAllocator>& OutKeys) const
	{
		OutKeys.Reset();
		for (const ElementType& Pair : Pairs)
		{
			if (!KeyFuncs::bAllowDuplicateKeys)
			{
				OutKeys.Add(Pair.Key);
			}
			else if (!ContainsMatchingKey(OutKeys, Pair.Key))
			{
				OutKeys.Add(Pair.Key);
			}
		}
		return OutKeys.Num();
	}

	template <typename OtherKeyFuncs, typename OtherAllocator>
	int32 GetKeys(TSet<KeyType, OtherKeyFuncs, OtherAllocator>& OutKeys) const
	{
		OutKeys.Reset();
		for (const ElementType& Pair : Pairs)
		{
			OutKeys.Add(Pair.Key);
		}
		return OutKeys.Num();
	}

	template <typename OtherAllocator>
	void GenerateKeyArray(TArray<KeyType, OtherAllocator>& OutArray) const
	{
		OutArray.Empty(Pairs.Num());
		for (const ElementType& Pair : Pairs)
		{
			OutArray.Add(Pair.Key);
		}
	}

	template <typename OtherAllocator>
	void GenerateValueArray(TArray<ValueType, OtherAllocator>& OutArray) const
	{
		OutArray.Empty(Pairs.Num());
		for (const ElementType& Pair : Pairs)
		{
			OutArray.Add(Pair.Value);
		}
	}

	// Ordering

	template <typename PredicateType>
	void KeySort(const PredicateType& Predicate)
	{
		Pairs.Sort([&Predicate](const ElementType& A, const ElementType& B) { return Predicate(A.Key, B.Key); });
	}

	template <typename PredicateType>
	void KeyStableSort(const PredicateType& Predicate)
	{
		Pairs.StableSort([&Predicate](const ElementType& A, const ElementType& B) { return Predicate(A.Key, B.Key); });
	}

	template <typename PredicateType>
	void ValueSort(const PredicateType& Predicate)
	{
		Pairs.Sort([&Predicate](const ElementType& A, const ElementType& B) { return Predicate(A.Value, B.Value); });
	}

	template <typename PredicateType>
	void ValueStableSort(const PredicateType& Predicate)
	{
		Pairs.StableSort([&Predicate](const ElementType& A, const ElementType& B) { return Predicate(A.Value, B.Value); });
	}

	/** Same pairs, whatever the order. */
	[[nodiscard]] bool OrderIndependentCompareEqual(const TMapBase& Other) const
	{
		if (Num() != Other.Num())
		{
			return false;
		}
		for (const ElementType& Pair : Pairs)
		{
			const ValueType* OtherValue = Other.Find(Pair.Key);
			if (!OtherValue || !(*OtherValue == Pair.Value))
			{
				return false;
			}
		}
		return true;
	}

	// Iteration

	[[nodiscard]] TIterator CreateIterator() { return TIterator(Pairs.CreateIterator()); }
	[[nodiscard]] TConstIterator CreateConstIterator() const { return TConstIterator(Pairs.CreateConstIterator()); }
	[[nodiscard]] TKeyIterator CreateKeyIterator(KeyInitType Key) { return TKeyIterator(*this, Key); }
	[[nodiscard]] TConstKeyIterator CreateConstKeyIterator(KeyInitType Key) const { return TConstKeyIterator(*this, Key); }

	[[nodiscard]] auto begin() { return Pairs.begin(); }
	[[nodiscard]] auto end() { return Pairs.end(); }
	[[nodiscard]] auto begin() const { return Pairs.begin(); }
	[[nodiscard]] auto end() const { return Pairs.end(); }

protected:
	TMapBase() = default;

	FSetElementId EmplacePair(ElementType&& Pair) { return Pairs.EmplaceElement(std::move(Pair), nullptr); }

	template <typename OtherAllocator>
	static bool ContainsMatchingKey(const TArray<KeyType, OtherAllocator>& Keys, const KeyType& Key)
	{
		for (const KeyType& Existing : Keys)
		{
			if (KeyFuncs::Matches(Existing, Key))
			{
				return true;
			}
		}
		return false;
	}

	ElementSetType Pairs;
};

template <typename InKeyType, typename InValueType, typename SetAllocator, typename KeyFuncs>
class TMap : public TMapBase<InKeyType, InValueType, SetAllocator, KeyFuncs>
{
	using Super = TMapBase<InKeyType, InValueType, SetAllocator, KeyFuncs>;
	static_assert(!KeyFuncs::bAllowDuplicateKeys, "TMap cannot be instantiated with KeyFuncs that allow duplicate keys");

public:
	using KeyType = InKeyType;
	using ValueType = InValueType;
	using ElementType = typename Super::ElementType;
	using KeyInitType = typename Super::KeyInitType;

	TMap() = default;
	TMap(const TMap&) = default;
	TMap(TMap&&) = default;
	TMap& operator=(const TMap&) = default;
	TMap& operator=(TMap&&) = default;

	TMap(std::initializer_list<ElementType> InitList)
	{
		this->Reserve(static_cast<int32>(InitList.size()));
		for (const ElementType& Pair : InitList)
		{
			Add(Pair.Key, Pair.Value);
		}
	}

	/** Adds the pair, replacing the pair with an equal key if there is one; returns the value in the map. */
	ValueType& Add(const KeyType& Key, const ValueType& Value) { return Emplace(Key, Value); }
	ValueType& Add(const KeyType& Key, ValueType&& Value) { return Emplace(Key, std::move(Value)); }
	ValueType& Add(KeyType&& Key, const ValueType& Value) { return Emplace(std::move(Key), Value); }
	ValueType& Add(KeyType&& Key, ValueType&& Value) { return Emplace(std::move(Key), std::move(Value)); }
	ValueType& Add(const KeyType& Key) { return Emplace(Key); }
	ValueType& Add(KeyType&& Key) { return Emplace(std::move(Key)); }
	ValueType& Add(const ElementType& Pair) { return Emplace(Pair.Key, Pair.Value); }
	ValueType& Add(ElementType&& Pair) { return Emplace(std::move(Pair.Key), std::move(Pair.Value)); }

	template <typename KeyArgType, typename ValueArgType>
	ValueType& Emplace(KeyArgType&& Key, ValueArgType&& Value)
	{
		const FSetElementId Id = this->EmplacePair(ElementType(KeyType(std::forward<KeyArgType>(Key)), ValueType(std::forward<ValueArgType>(Value))));
		return this->Pairs[Id].Value;
	}

	template <typename KeyArgType>
	ValueType& Emplace(KeyArgType&& Key)
	{
		const FSetElementId Id = this->EmplacePair(ElementType(KeyType(std::forward<KeyArgType>(Key)), ValueType()));
		return this->Pairs[Id].Value;
	}

	/** Removes the pair with the key; returns how many pairs were removed (0 or 1). */
	int32 Remove(KeyInitType Key) { return this->Pairs.Remove(Key); }

	/** Removes the pair with the key, which must be present, and returns its value. */
	ValueType FindAndRemoveChecked(KeyInitType Key)
	{
		ElementType* Pair = this->Pairs.Find(Key);
		check(Pair != nullptr);
		ValueType Result = std::move(Pair->Value);
		this->Pairs.Remove(Key);
		return Result;
	}

	/** Moves the value out and removes the pair; false (and OutRemovedValue untouched) when absent. */
	bool RemoveAndCopyValue(KeyInitType Key, ValueType& OutRemovedValue)
	{
		ElementType* Pair = this->Pairs.Find(Key);
		if (!Pair)
		{
			return false;
		}
		OutRemovedValue = std::move(Pair->Value);
		this->Pairs.Remove(Key);
		return true;
	}

	[[nodiscard]] ValueType& operator[](KeyInitType Key) { return this->FindChecked(Key); }
	[[nodiscard]] const ValueType& operator[](KeyInitType Key) const { return this->FindChecked(Key); }

	/** Adds every pair of Other, replacing values of equal keys. */
	template <typename OtherSetAllocator>
	void Append(const TMap<KeyType, ValueType, OtherSetAllocator, KeyFuncs>& Other)
	{
		this->Reserve(this->Num() + Other.Num());
		for (const ElementType& Pair : Other)
		{
			Add(Pair.Key, Pair.Value);
		}
	}

	template <typename OtherSetAllocator>
	void Append(TMap<KeyType, ValueType, OtherSetAllocator, KeyFuncs>&& Other)
	{
		this->Reserve(this->Num() + Other.Num());
		for (ElementType& Pair : Other)
		{
			Add(std::move(Pair.Key), std::move(Pair.Value));
		}
		Other.Reset();
	}

	/** A new map of the pairs the predicate accepts. */
	template <typename PredicateType>
	[[nodiscard]] TMap FilterByPredicate(PredicateType Predicate) const
	{
		TMap Result;
		for (const ElementType& Pair : this->Pairs)
		{
			if (Predicate(Pair))
			{
				Result.Add(Pair.Key, Pair.Value);
			}
		}
		return Result;
	}

	[[nodiscard]] TArray<ElementType> Array() const { return this->Pairs.Array(); }
};

template <typename KeyType, typename ValueType, typename SetAllocator, typename KeyFuncs>
class TMultiMap : public TMapBase<KeyType, ValueType, SetAllocator, KeyFuncs>
{
	using Super = TMapBase<KeyType, ValueType, SetAllocator, KeyFuncs>;
	static_assert(KeyFuncs::bAllowDuplicateKeys, "TMultiMap needs KeyFuncs that allow duplicate keys");

public:
	using ElementType = typename Super::ElementType;
	using KeyInitType = typename Super::KeyInitType;

	TMultiMap() = default;

	TMultiMap(std::initializer_list<ElementType> InitList)
	{
		for (const ElementType& Pair : InitList)
		{
			Add(Pair.Key, Pair.Value);
		}
	}

	/** Adds the pair, even when the same key (or the same pair) is present; returns the value. */
	template <typename KeyArgType, typename ValueArgType>
	ValueType& Add(KeyArgType&& Key, ValueArgType&& Value)
	{
		return Emplace(std::forward<KeyArgType>(Key), std::forward<ValueArgType>(Value));
	}

	template <typename KeyArgType, typename ValueArgType>
	ValueType& Emplace(KeyArgType&& Key, ValueArgType&& Value)
	{
		const FSetElementId Id = this->EmplacePair(ElementType(KeyType(std::forward<KeyArgType>(Key)), ValueType(std::forward<ValueArgType>(Value))));
		return this->Pairs[Id].Value;
	}

	/** Adds the pair unless an equal pair is present. */
	ValueType& AddUnique(const KeyType& Key, const ValueType& Value)
	{
		if (ValueType* Found = FindPair(Key, Value))
		{
			return *Found;
		}
		return Add(Key, Value);
	}

	/**
	 * Appends the values stored with the key. Without bMaintainOrder they come most recently added first;
	 * with it, in the order they were added.
	 */
	template <typename OtherAllocator>
	void MultiFind(KeyInitType Key, TArray<ValueType, OtherAllocator>& OutValues, bool bMaintainOrder = false) const
	{
		const int32 First = OutValues.Num();
		for (auto It = this->CreateConstKeyIterator(Key); It; ++It)
		{
			OutValues.Add(It.Value());
		}
		if (bMaintainOrder)
		{
			for (int32 A = First, B = OutValues.Num() - 1; A < B; ++A, --B)
			{
				OutValues.Swap(A, B);
			}
		}
	}

	template <typename OtherAllocator>
	void MultiFindPointer(KeyInitType Key, TArray<const ValueType*, OtherAllocator>& OutValues, bool bMaintainOrder = false) const
	{
		const int32 First = OutValues.Num();
		for (auto It = this->CreateConstKeyIterator(Key); It; ++It)
		{
			OutValues.Add(&It.Value());
		}
		if (bMaintainOrder)
		{
			for (int32 A = First, B = OutValues.Num() - 1; A < B; ++A, --B)
			{
				OutValues.Swap(A, B);
			}
		}
	}

	[[nodiscard]] ValueType* FindPair(KeyInitType Key, const ValueType& Value)
	{
		for (auto It = this->CreateKeyIterator(Key); It; ++It)
		{
			if (It.Value() == Value)
			{
				return &It.Value();
			}
		}
		return nullptr;
	}

	[[nodiscard]] const ValueType* FindPair(KeyInitType Key, const ValueType& Value) const
	{
		for (auto It = this->CreateConstKeyIterator(Key); It; ++It)
		{
			if (It.Value() == Value)
			{
				return &It.Value();
			}
		}
		return nullptr;
	}

	/** Removes every pair with the key; returns how many. */
	int32 Remove(KeyInitType Key) { return this->Pairs.Remove(Key); }

	/** Removes every pair with the key and value; returns how many. */
	int32 Remove(KeyInitType Key, const ValueType& Value)
	{
		int32 NumRemoved = 0;
		for (auto It = this->CreateKeyIterator(Key); It; ++It)
		{
			if (It.Value() == Value)
			{
				It.RemoveCurrent();
				++NumRemoved;
			}
		}
		return NumRemoved;
	}

	/** Removes the first pair found with the key and value; returns 1 or 0. */
	int32 RemoveSingle(KeyInitType Key, const ValueType& Value)
	{
		for (auto It = this->CreateKeyIterator(Key); It; ++It)
		{
			if (It.Value() == Value)
			{
				It.RemoveCurrent();
				return 1;
			}
		}
		return 0;
	}

	using Super::Num;

	/** How many pairs have the key. */
	[[nodiscard]] int32 Num(KeyInitType Key) const
	{
		int32 Count = 0;
		for (auto It = this->CreateConstKeyIterator(Key); It; ++It)
		{
			++Count;
		}
		return Count;
	}
};
