#include "BenchAllocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
	std::atomic<int64_t> GAllocations{0};
}

int64_t BenchAllocations::Count()
{
	return GAllocations.load(std::memory_order_relaxed);
}

void* operator new(std::size_t Size)
{
	GAllocations.fetch_add(1, std::memory_order_relaxed);
	if (void* Block = std::malloc(Size ? Size : 1))
	{
		return Block;
	}
	throw std::bad_alloc();
}

void* operator new[](std::size_t Size)
{
	return operator new(Size);
}

void* operator new(std::size_t Size, std::align_val_t Alignment)
{
	GAllocations.fetch_add(1, std::memory_order_relaxed);
	const std::size_t Align = static_cast<std::size_t>(Alignment);
	if (void* Block = std::aligned_alloc(Align, (Size + Align - 1) / Align * Align))
	{
		return Block;
	}
	throw std::bad_alloc();
}

void* operator new[](std::size_t Size, std::align_val_t Alignment)
{
	return operator new(Size, Alignment);
}

void operator delete(void* Block) noexcept { std::free(Block); }
void operator delete[](void* Block) noexcept { std::free(Block); }
void operator delete(void* Block, std::size_t) noexcept { std::free(Block); }
void operator delete[](void* Block, std::size_t) noexcept { std::free(Block); }
void operator delete(void* Block, std::align_val_t) noexcept { std::free(Block); }
void operator delete[](void* Block, std::align_val_t) noexcept { std::free(Block); }
void operator delete(void* Block, std::size_t, std::align_val_t) noexcept { std::free(Block); }
void operator delete[](void* Block, std::size_t, std::align_val_t) noexcept { std::free(Block); }
