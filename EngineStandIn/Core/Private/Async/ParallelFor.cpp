#include "Async/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

void ParallelForImpl(int32 Num, int32 MinBatchSize, TFunctionRef<void(int32)> Body, EParallelForFlags Flags)
{
	if (Num <= 0)
	{
		return;
	}
	const int32 Batch = std::max(MinBatchSize, 1);
	const int32 Batches = (Num + Batch - 1) / Batch;
	const int32 Cores = (int32)std::max(std::thread::hardware_concurrency(), 1u);
	const int32 Threads = uint32(Flags & EParallelForFlags::ForceSingleThread) != 0 ? 1 : std::min(Batches, Cores);
	if (Threads <= 1)
	{
		for (int32 Index = 0; Index < Num; ++Index)
		{
			Body(Index);
		}
		return;
	}
	std::atomic<int32> NextBatch{0};
	auto Work = [&]()
	{
		for (int32 Taken = NextBatch.fetch_add(1); Taken < Batches; Taken = NextBatch.fetch_add(1))
		{
			const int32 End = std::min(Num, (Taken + 1) * Batch);
			for (int32 Index = Taken * Batch; Index < End; ++Index)
			{
				Body(Index);
			}
		}
	};
	std::vector<std::thread> Workers;
	Workers.reserve(Threads - 1);
	for (int32 Worker = 1; Worker < Threads; ++Worker)
	{
		Workers.emplace_back(Work);
	}
	Work();
	for (std::thread& Worker : Workers)
	{
		Worker.join();
	}
}
