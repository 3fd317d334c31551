// TArrayView: a pointer and a signed count over elements owned elsewhere.
#pragma once

#include "CoreTypes.h"
#include "Containers/ContainersFwd.h"

#include <concepts>
#include <initializer_list>
#include <type_traits>

namespace UE::Core::Private
{
	// Anything with GetData() and Num() members over contiguous elements (TArray, TArrayView).
	template <typename RangeType, typename ElementType>
	concept CArrayViewCompatibleRange = requires(RangeType& Range) {
		{ Range.GetData() } -> std::convertible_to<ElementType*>;
		{ Range.Num() } -> std::convertible_to<int64>;
	} && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<decltype(std::declval<RangeType&>().GetData())>>, std::remove_cv_t<ElementType>>;
}

template <typename InElementType, typename InSizeType>
class TArrayView
{
public:
	using ElementType = InElementType;
	using SizeType = InSizeType;

	constexpr TArrayView() = default;

	constexpr TArrayView(ElementType* InData, SizeType InCount)
		: DataPtr(InData)
		, ArrayNum(InCount)
	{
		check(InCount >= 0);
	}

	template <typename OtherRangeType>
		requires(!std::is_same_v<std::remove_cvref_t<OtherRangeType>, TArrayView> && UE::Core::Private::CArrayViewCompatibleRange<std::remove_reference_t<OtherRangeType>, ElementType>)
	constexpr TArrayView(OtherRangeType&& Other)
		: DataPtr(Other.GetData())
		, ArrayNum(static_cast<SizeType>(Other.Num()))
	{
	}

	// The view must not outlive the full expression that holds the list; the engine allows the same.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winit-list-lifetime"
#endif
	/** A view over an initializer list; only valid for const elements and only within the full expression. */
	constexpr TArrayView(std::initializer_list<std::remove_const_t<ElementType>> List)
		requires(std::is_const_v<ElementType>)
		: DataPtr(List.begin())
		, ArrayNum(static_cast<SizeType>(List.size()))
	{
	}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

	template <std::size_t N>
	constexpr TArrayView(ElementType (&Array)[N])
		: DataPtr(Array)
		, ArrayNum(static_cast<SizeType>(N))
	{
	}

	[[nodiscard]] constexpr ElementType* GetData() const { return DataPtr; }
	[[nodiscard]] constexpr SizeType Num() const { return ArrayNum; }
	[[nodiscard]] constexpr bool IsEmpty() const { return ArrayNum == 0; }
	[[nodiscard]] static constexpr std::size_t GetTypeSize() { return sizeof(ElementType); }
	[[nodiscard]] constexpr bool IsValidIndex(SizeType Index) const { return Index >= 0 && Index < ArrayNum; }

	void RangeCheck(SizeType Index) const
	{
		checkf(Index >= 0 && Index < ArrayNum, TEXT("Array index out of bounds: %lld into an array of size %lld"), (long long)Index, (long long)ArrayNum);
	}

	[[nodiscard]] ElementType& operator[](SizeType Index) const
	{
		RangeCheck(Index);
		return DataPtr[Index];
	}

	[[nodiscard]] ElementType& Last(SizeType IndexFromTheEnd = 0) const
	{
		RangeCheck(ArrayNum - IndexFromTheEnd - 1);
		return DataPtr[ArrayNum - IndexFromTheEnd - 1];
	}

	[[nodiscard]] TArrayView Slice(SizeType Index, SizeType InNum) const
	{
		check(InNum >= 0);
		check(Index >= 0 && Index + InNum <= ArrayNum);
		return TArrayView(DataPtr + Index, InNum);
	}

	[[nodiscard]] TArrayView Left(SizeType Count) const { return TArrayView(DataPtr, Clamp(Count)); }
	[[nodiscard]] TArrayView LeftChop(SizeType Count) const { return TArrayView(DataPtr, Clamp(ArrayNum - Count)); }
	[[nodiscard]] TArrayView Right(SizeType Count) const
	{
		const SizeType N = Clamp(Count);
		return TArrayView(DataPtr + ArrayNum - N, N);
	}
	[[nodiscard]] TArrayView RightChop(SizeType Count) const
	{
		const SizeType N = Clamp(ArrayNum - Count);
		return TArrayView(DataPtr + ArrayNum - N, N);
	}
	[[nodiscard]] TArrayView Mid(SizeType Index, SizeType Count = TNumericMax()) const
	{
		const SizeType Start = Index < 0 ? 0 : (Index > ArrayNum ? ArrayNum : Index);
		const SizeType Avail = ArrayNum - Start;
		const SizeType N = Count < 0 ? 0 : (Count > Avail ? Avail : Count);
		return TArrayView(DataPtr + Start, N);
	}

	[[nodiscard]] constexpr ElementType* begin() const { return DataPtr; }
	[[nodiscard]] constexpr ElementType* end() const { return DataPtr + ArrayNum; }

	template <typename KeyType>
	[[nodiscard]] SizeType Find(const KeyType& Item) const
	{
		for (SizeType Index = 0; Index < ArrayNum; ++Index)
		{
			if (DataPtr[Index] == Item)
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	template <typename KeyType>
	bool Find(const KeyType& Item, SizeType& OutIndex) const
	{
		OutIndex = Find(Item);
		return OutIndex != INDEX_NONE;
	}

	template <typename KeyType>
	[[nodiscard]] SizeType FindLast(const KeyType& Item) const
	{
		for (SizeType Index = ArrayNum - 1; Index >= 0; --Index)
		{
			if (DataPtr[Index] == Item)
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	template <typename KeyType>
	[[nodiscard]] SizeType IndexOfByKey(const KeyType& Key) const { return Find(Key); }

	template <typename Predicate>
	[[nodiscard]] SizeType IndexOfByPredicate(Predicate Pred) const
	{
		for (SizeType Index = 0; Index < ArrayNum; ++Index)
		{
			if (Pred(DataPtr[Index]))
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	template <typename KeyType>
	[[nodiscard]] ElementType* FindByKey(const KeyType& Key) const
	{
		const SizeType Index = Find(Key);
		return Index == INDEX_NONE ? nullptr : DataPtr + Index;
	}

	template <typename Predicate>
	[[nodiscard]] ElementType* FindByPredicate(Predicate Pred) const
	{
		const SizeType Index = IndexOfByPredicate(Pred);
		return Index == INDEX_NONE ? nullptr : DataPtr + Index;
	}

	template <typename KeyType>
	[[nodiscard]] bool Contains(const KeyType& Item) const { return Find(Item) != INDEX_NONE; }

	template <typename Predicate>
	[[nodiscard]] bool ContainsByPredicate(Predicate Pred) const { return IndexOfByPredicate(Pred) != INDEX_NONE; }

	operator TArrayView<const ElementType, SizeType>() const
		requires(!std::is_const_v<ElementType>)
	{
		return TArrayView<const ElementType, SizeType>(DataPtr, ArrayNum);
	}

private:
	static constexpr SizeType TNumericMax() { return static_cast<SizeType>(~(static_cast<std::make_unsigned_t<SizeType>>(1) << (sizeof(SizeType) * 8 - 1))); }
	SizeType Clamp(SizeType Count) const { return Count < 0 ? 0 : (Count > ArrayNum ? ArrayNum : Count); }

	ElementType* DataPtr = nullptr;
	SizeType ArrayNum = 0;
};

template <typename ElementType>
[[nodiscard]] TArrayView<ElementType> MakeArrayView(ElementType* Pointer, int32 Size)
{
	return TArrayView<ElementType>(Pointer, Size);
}

template <typename ElementType, std::size_t N>
[[nodiscard]] TArrayView<ElementType> MakeArrayView(ElementType (&Array)[N])
{
	return TArrayView<ElementType>(Array);
}

template <typename RangeType>
	requires requires(RangeType& Range) { Range.GetData(); Range.Num(); }
[[nodiscard]] auto MakeArrayView(RangeType&& Range)
{
	using ElementType = std::remove_pointer_t<decltype(Range.GetData())>;
	return TArrayView<ElementType>(Range.GetData(), static_cast<int32>(Range.Num()));
}

template <typename ElementType>
[[nodiscard]] TArrayView<const ElementType> MakeConstArrayView(const ElementType* Pointer, int32 Size)
{
	return TArrayView<const ElementType>(Pointer, Size);
}

template <typename RangeType>
	requires requires(const RangeType& Range) { Range.GetData(); Range.Num(); }
[[nodiscard]] auto MakeConstArrayView(const RangeType& Range)
{
	using ElementType = std::remove_const_t<std::remove_pointer_t<decltype(Range.GetData())>>;
	return TArrayView<const ElementType>(Range.GetData(), static_cast<int32>(Range.Num()));
}

template <typename ElementType>
[[nodiscard]] TArrayView<const ElementType> MakeConstArrayView(std::initializer_list<ElementType> List)
{
	return TArrayView<const ElementType>(List.begin(), static_cast<int32>(List.size()));
}
