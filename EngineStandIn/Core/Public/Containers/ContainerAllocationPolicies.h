// Allocation policies of the engine's containers. The stand-in's containers always allocate from the heap;
// the policies exist so that container types spelled with them compile and behave the same.
#pragma once

#include "CoreTypes.h"

template <int IndexSize>
class TSizedHeapAllocator
{
public:
	using SizeType = int32;
};

template <int IndexSize>
class TSizedDefaultAllocator : public TSizedHeapAllocator<IndexSize>
{
};

using FHeapAllocator = TSizedHeapAllocator<32>;
using FDefaultAllocator = TSizedDefaultAllocator<32>;
using FDefaultAllocator64 = TSizedDefaultAllocator<64>;

template <uint32 NumInlineElements, typename SecondaryAllocator = FDefaultAllocator>
class TInlineAllocator
{
public:
	using SizeType = int32;
};

template <uint32 NumInlineElements>
class TFixedAllocator
{
public:
	using SizeType = int32;
};

template <uint32 NumInlineElements>
class TNonRelocatableInlineAllocator
{
public:
	using SizeType = int32;
};

class FDefaultBitArrayAllocator
{
};

class FDefaultSparseArrayAllocator
{
};

template <typename InSparseArrayAllocator = FDefaultSparseArrayAllocator, typename InHashAllocator = TInlineAllocator<1>,
	uint32 AverageNumberOfElementsPerHashBucket = 2, uint32 BaseNumberOfHashBuckets = 8, uint32 MinNumberOfHashedElements = 4>
class TSetAllocator
{
};

class FDefaultSetAllocator : public TSetAllocator<>
{
};

template <uint32 NumInlineElements>
class TInlineSetAllocator
{
};

template <uint32 NumInlineElements>
class TFixedSetAllocator
{
};
