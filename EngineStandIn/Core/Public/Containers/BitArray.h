// TBitArray: a growable array of bits, packed 32 to a word.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/ContainerAllocationPolicies.h"
#include "Misc/AssertionMacros.h"

/** A writable bit of a bit array: reads as bool, takes a bool. */
class FBitReference
{
public:
	FBitReference(uint32& InWord, uint32 InMask)
		: Word(InWord)
		, Mask(InMask)
	{
	}

	operator bool() const { return (Word & Mask) != 0; }
	FBitReference& operator=(bool bValue)
	{
		Word = bValue ? (Word | Mask) : (Word & ~Mask);
		return *this;
	}
	FBitReference& operator=(const FBitReference& Other) { return *this = bool(Other); }

private:
	uint32& Word;
	uint32 Mask;
};

template <typename Allocator = FDefaultBitArrayAllocator>
class TBitArray
{
public:
	TBitArray() = default;

	/** InNumBits bits, each set to bValue. */
	TBitArray(bool bValue, int32 InNumBits) { Init(bValue, InNumBits); }

	[[nodiscard]] int32 Num() const { return NumBits; }
	[[nodiscard]] bool IsEmpty() const { return NumBits == 0; }
	[[nodiscard]] bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < NumBits; }

	/** Replaces the bits by NumBits bits of bValue. */
	void Init(bool bValue, int32 InNumBits)
	{
		check(InNumBits >= 0);
		NumBits = InNumBits;
		Words.Init(bValue ? ~0u : 0u, WordsFor(InNumBits));
		ClearUnusedBits();
	}

	/** Grows with bits of bValue, or drops bits from the end. */
	void SetNum(int32 InNumBits, bool bValue)
	{
		check(InNumBits >= 0);
		const int32 OldNum = NumBits;
		Words.SetNum(WordsFor(InNumBits));
		NumBits = InNumBits;
		for (int32 Index = OldNum; Index < InNumBits; ++Index)
		{
			(*this)[Index] = bValue;
		}
		ClearUnusedBits();
	}

	/** Appends one bit; its index. */
	int32 Add(bool bValue)
	{
		const int32 Index = NumBits;
		SetNum(NumBits + 1, bValue);
		return Index;
	}

	/** Appends NumToAdd bits of bValue; the index of the first. */
	int32 Add(bool bValue, int32 NumToAdd)
	{
		const int32 Index = NumBits;
		SetNum(NumBits + NumToAdd, bValue);
		return Index;
	}

	void Empty(int32 ExpectedNumBits = 0)
	{
		NumBits = 0;
		Words.Empty(WordsFor(ExpectedNumBits));
	}

	void Reset()
	{
		NumBits = 0;
		Words.Reset();
	}

	[[nodiscard]] FBitReference operator[](int32 Index)
	{
		check(IsValidIndex(Index));
		return FBitReference(Words[Index / 32], 1u << (Index % 32));
	}

	[[nodiscard]] bool operator[](int32 Index) const
	{
		check(IsValidIndex(Index));
		return (Words[Index / 32] & (1u << (Index % 32))) != 0;
	}

	/** The number of set bits in [FromIndex, ToIndex); ToIndex INDEX_NONE means the end. */
	[[nodiscard]] int32 CountSetBits(int32 FromIndex = 0, int32 ToIndex = INDEX_NONE) const
	{
		if (ToIndex == INDEX_NONE)
		{
			ToIndex = NumBits;
		}
		int32 Count = 0;
		for (int32 Index = FromIndex; Index < ToIndex; ++Index)
		{
			Count += (*this)[Index] ? 1 : 0;
		}
		return Count;
	}

	/** Whether any bit has the value. */
	[[nodiscard]] bool Contains(bool bValue) const
	{
		const int32 Set = CountSetBits();
		return bValue ? Set > 0 : Set < NumBits;
	}

	/** The index of the first bit of that value, or INDEX_NONE. */
	[[nodiscard]] int32 Find(bool bValue) const
	{
		for (int32 Index = 0; Index < NumBits; ++Index)
		{
			if ((*this)[Index] == bValue)
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	[[nodiscard]] bool operator==(const TBitArray& Other) const { return NumBits == Other.NumBits && Words == Other.Words; }
	[[nodiscard]] bool operator!=(const TBitArray& Other) const { return !(*this == Other); }

private:
	static int32 WordsFor(int32 Bits) { return (Bits + 31) / 32; }

	/** Bits past the end stay clear, so that comparing the words compares the bits. */
	void ClearUnusedBits()
	{
		if (NumBits % 32 != 0)
		{
			Words.Last() &= (1u << (NumBits % 32)) - 1u;
		}
	}

	TArray<uint32> Words;
	int32 NumBits = 0;
};
