#include "Delegates/IDelegateInstance.h"

#include <atomic>

uint64 FDelegateHandle::GenerateNewID()
{
	static std::atomic<uint64> NextID{1};
	uint64 Result = NextID.fetch_add(1, std::memory_order_relaxed);
	if (Result == 0)
	{
		// Skip zero (the unset handle) if the counter ever wraps.
		Result = NextID.fetch_add(1, std::memory_order_relaxed);
	}
	return Result;
}
