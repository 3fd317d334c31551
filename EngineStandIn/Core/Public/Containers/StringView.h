// TStringView: a pointer and a length over characters owned elsewhere; not necessarily terminated.
// operator== ignores case, as the engine's.
#pragma once

#include "CoreTypes.h"
#include "Containers/StringFwd.h"
#include "Misc/CString.h"
#include "Misc/Char.h"

#include <concepts>
#include <type_traits>

namespace UE::Core::Private
{
	// Free GetData/GetNum of a character range, looked up outside TStringView (whose members would hide them).
	template <typename RangeType>
	constexpr auto GetRangeData(const RangeType& Range) -> decltype(GetData(Range)) { return GetData(Range); }
	template <typename RangeType>
	constexpr auto GetRangeNum(const RangeType& Range) -> decltype(GetNum(Range)) { return GetNum(Range); }
}

template <typename InCharType>
class TStringView
{
public:
	using ElementType = InCharType;
	using CharType = InCharType;
	using ViewType = TStringView<CharType>;

	constexpr TStringView() = default;

	/** A view of a terminated string (nullptr gives an empty view). */
	constexpr TStringView(const CharType* InData)
		: DataPtr(InData)
		, Size(InData ? LengthOf(InData) : 0)
	{
	}

	constexpr TStringView(const CharType* InData, int32 InSize)
		: DataPtr(InData)
		, Size(InSize)
	{
	}

	/** A view of any contiguous character range with GetData and GetNum (FString, TStringBuilder, ...). */
	template <typename RangeType>
		requires(!std::is_same_v<std::remove_cvref_t<RangeType>, TStringView> && !std::is_pointer_v<std::remove_cvref_t<RangeType>> && !std::is_array_v<std::remove_cvref_t<RangeType>>
			&& requires(const RangeType& Range) {
				{ UE::Core::Private::GetRangeData(Range) } -> std::convertible_to<const CharType*>;
				{ UE::Core::Private::GetRangeNum(Range) } -> std::convertible_to<int32>;
			})
	constexpr TStringView(const RangeType& Range)
		: DataPtr(UE::Core::Private::GetRangeData(Range))
		, Size(static_cast<int32>(UE::Core::Private::GetRangeNum(Range)))
	{
	}

	[[nodiscard]] constexpr const CharType* GetData() const { return DataPtr; }
	[[nodiscard]] constexpr int32 Len() const { return Size; }
	[[nodiscard]] constexpr bool IsEmpty() const { return Size == 0; }
	[[nodiscard]] constexpr bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Size; }

	[[nodiscard]] const CharType& operator[](int32 Index) const
	{
		checkf(Index >= 0 && Index < Size, TEXT("String view index %d out of bounds (length %d)"), Index, Size);
		return DataPtr[Index];
	}

	[[nodiscard]] constexpr const CharType* begin() const { return DataPtr; }
	[[nodiscard]] constexpr const CharType* end() const { return DataPtr + Size; }

	void Reset()
	{
		DataPtr = nullptr;
		Size = 0;
	}

	// Slicing (counts are clamped to the view)

	[[nodiscard]] constexpr ViewType Left(int32 Count) const { return ViewType(DataPtr, Clamp(Count)); }
	[[nodiscard]] constexpr ViewType LeftChop(int32 Count) const { return ViewType(DataPtr, Clamp(Size - Count)); }
	[[nodiscard]] constexpr ViewType Right(int32 Count) const
	{
		const int32 N = Clamp(Count);
		return ViewType(DataPtr + Size - N, N);
	}
	[[nodiscard]] constexpr ViewType RightChop(int32 Count) const
	{
		const int32 N = Clamp(Size - Count);
		return ViewType(DataPtr + Size - N, N);
	}
	[[nodiscard]] constexpr ViewType Mid(int32 Position, int32 Count = 0x7fffffff) const
	{
		const int32 Start = Clamp(Position);
		const int32 Avail = Size - Start;
		const int32 N = Count < 0 ? 0 : (Count > Avail ? Avail : Count);
		return ViewType(DataPtr + Start, N);
	}
	[[nodiscard]] ViewType SubStr(int32 Position, int32 Count) const { return Mid(Position, Count); }

	void LeftInline(int32 Count) { *this = Left(Count); }
	void LeftChopInline(int32 Count) { *this = LeftChop(Count); }
	void RightInline(int32 Count) { *this = Right(Count); }
	void RightChopInline(int32 Count) { *this = RightChop(Count); }
	void MidInline(int32 Position, int32 Count = 0x7fffffff) { *this = Mid(Position, Count); }
	void RemovePrefix(int32 Count) { *this = RightChop(Count); }
	void RemoveSuffix(int32 Count) { *this = LeftChop(Count); }

	[[nodiscard]] ViewType TrimStart() const
	{
		int32 Start = 0;
		while (Start < Size && TChar<CharType>::IsWhitespace(DataPtr[Start]))
		{
			++Start;
		}
		return ViewType(DataPtr + Start, Size - Start);
	}
	[[nodiscard]] ViewType TrimEnd() const
	{
		int32 NewSize = Size;
		while (NewSize > 0 && TChar<CharType>::IsWhitespace(DataPtr[NewSize - 1]))
		{
			--NewSize;
		}
		return ViewType(DataPtr, NewSize);
	}
	[[nodiscard]] ViewType TrimStartAndEnd() const { return TrimStart().TrimEnd(); }
	void TrimStartInline() { *this = TrimStart(); }
	void TrimEndInline() { *this = TrimEnd(); }
	void TrimStartAndEndInline() { *this = TrimStartAndEnd(); }

	// Comparison

	[[nodiscard]] bool Equals(ViewType Other, ESearchCase::Type SearchCase = ESearchCase::CaseSensitive) const
	{
		return Size == Other.Size && CompareChars(DataPtr, Other.DataPtr, Size, SearchCase) == 0;
	}

	/** <0, 0 or >0 as this view orders before, with or after Other. */
	[[nodiscard]] int32 Compare(ViewType Other, ESearchCase::Type SearchCase = ESearchCase::CaseSensitive) const
	{
		const int32 Common = Size < Other.Size ? Size : Other.Size;
		const int32 Result = CompareChars(DataPtr, Other.DataPtr, Common, SearchCase);
		if (Result != 0)
		{
			return Result;
		}
		return Size < Other.Size ? -1 : (Size > Other.Size ? 1 : 0);
	}

	[[nodiscard]] bool StartsWith(ViewType Prefix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const
	{
		return Prefix.Size <= Size && CompareChars(DataPtr, Prefix.DataPtr, Prefix.Size, SearchCase) == 0;
	}
	[[nodiscard]] bool StartsWith(CharType Prefix) const { return Size > 0 && DataPtr[0] == Prefix; }

	[[nodiscard]] bool EndsWith(ViewType Suffix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const
	{
		return Suffix.Size <= Size && CompareChars(DataPtr + Size - Suffix.Size, Suffix.DataPtr, Suffix.Size, SearchCase) == 0;
	}
	[[nodiscard]] bool EndsWith(CharType Suffix) const { return Size > 0 && DataPtr[Size - 1] == Suffix; }

	// Searching

	/** The index of the first occurrence of Search at or after StartPosition, or INDEX_NONE. */
	[[nodiscard]] int32 Find(ViewType Search, int32 StartPosition = 0, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const
	{
		if (StartPosition < 0)
		{
			StartPosition = 0;
		}
		for (int32 Index = StartPosition; Index + Search.Size <= Size; ++Index)
		{
			if (CompareChars(DataPtr + Index, Search.DataPtr, Search.Size, SearchCase) == 0)
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	[[nodiscard]] bool Contains(ViewType Search, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const { return Find(Search, 0, SearchCase) != INDEX_NONE; }

	bool FindChar(CharType Search, int32& OutIndex) const
	{
		for (int32 Index = 0; Index < Size; ++Index)
		{
			if (DataPtr[Index] == Search)
			{
				OutIndex = Index;
				return true;
			}
		}
		OutIndex = INDEX_NONE;
		return false;
	}

	bool FindLastChar(CharType Search, int32& OutIndex) const
	{
		for (int32 Index = Size - 1; Index >= 0; --Index)
		{
			if (DataPtr[Index] == Search)
			{
				OutIndex = Index;
				return true;
			}
		}
		OutIndex = INDEX_NONE;
		return false;
	}

	[[nodiscard]] friend bool operator==(ViewType A, ViewType B) { return A.Equals(B, ESearchCase::IgnoreCase); }
	[[nodiscard]] friend bool operator==(ViewType A, const CharType* B) { return A.Equals(ViewType(B), ESearchCase::IgnoreCase); }
	[[nodiscard]] friend bool operator<(ViewType A, ViewType B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; }

	/** Case-insensitive, so that equal views hash equally. */
	[[nodiscard]] friend uint32 GetTypeHash(ViewType View)
	{
		uint32 Hash = 0;
		for (int32 Index = 0; Index < View.Size; ++Index)
		{
			Hash = Hash * 31u + TChar<CharType>::ToUnsigned(TChar<CharType>::ToLower(View.DataPtr[Index]));
		}
		return Hash;
	}

private:
	static constexpr int32 LengthOf(const CharType* Str)
	{
		int32 Len = 0;
		while (Str[Len])
		{
			++Len;
		}
		return Len;
	}

	static int32 CompareChars(const CharType* A, const CharType* B, int32 Count, ESearchCase::Type SearchCase)
	{
		for (int32 Index = 0; Index < Count; ++Index)
		{
			uint32 CA = TChar<CharType>::ToUnsigned(A[Index]);
			uint32 CB = TChar<CharType>::ToUnsigned(B[Index]);
			if (SearchCase == ESearchCase::IgnoreCase)
			{
				CA = TChar<CharType>::ToUnsigned(TChar<CharType>::ToLower(A[Index]));
				CB = TChar<CharType>::ToUnsigned(TChar<CharType>::ToLower(B[Index]));
			}
			if (CA != CB)
			{
				return CA < CB ? -1 : 1;
			}
		}
		return 0;
	}

	constexpr int32 Clamp(int32 Count) const { return Count < 0 ? 0 : (Count > Size ? Size : Count); }

	const CharType* DataPtr = nullptr;
	int32 Size = 0;
};

template <typename CharType>
[[nodiscard]] constexpr const CharType* GetData(TStringView<CharType> View)
{
	return View.GetData();
}

template <typename CharType>
[[nodiscard]] constexpr int32 GetNum(TStringView<CharType> View)
{
	return View.Len();
}

#define TEXTVIEW(str) FStringView(TEXT(str), static_cast<int32>(UE_ARRAY_COUNT(TEXT(str)) - 1))
#define ANSITEXTVIEW(str) FAnsiStringView(str, static_cast<int32>(UE_ARRAY_COUNT(str) - 1))
#define UTF8TEXTVIEW(str) FUtf8StringView(u8##str, static_cast<int32>(UE_ARRAY_COUNT(u8##str) - 1))
