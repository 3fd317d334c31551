#include "Async/Async.h"

#include "Containers/Ticker.h"
#include "CoreGlobals.h"
#include "HAL/PlatformTLS.h"
#include "Misc/AssertionMacros.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInInternal.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

uint32 GGameThreadId = 0;
bool GIsGameThreadIdInitialized = false;

namespace
{
	/** How many queued tasks the last core ticker Tick ran. */
	thread_local int32 GLastDrainCount = 0;

	/** Tasks waiting for the game thread, in the order they were sent. */
	struct FGameThreadQueue
	{
		std::mutex Mutex;
		std::condition_variable Posted;
		std::deque<TUniqueFunction<void()>> Tasks;

		static FGameThreadQueue& Get()
		{
			static FGameThreadQueue* Queue = new FGameThreadQueue();
			return *Queue;
		}
	};

	/** Worker threads for tasks sent to any thread other than the game thread. */
	class FWorkerPool
	{
	public:
		FWorkerPool()
		{
			const int32 NumWorkers = std::clamp<int32>((int32)std::thread::hardware_concurrency(), 2, 8);
			for (int32 Index = 0; Index < NumWorkers; ++Index)
			{
				Workers.emplace_back([this]() { WorkerLoop(); });
			}
		}

		~FWorkerPool()
		{
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				bStopping = true;
			}
			Wake.notify_all();
			for (std::thread& Worker : Workers)
			{
				Worker.join();
			}
		}

		void Enqueue(TUniqueFunction<void()>&& Task)
		{
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				Tasks.push_back(MoveTemp(Task));
			}
			Wake.notify_one();
		}

		static FWorkerPool& Get()
		{
			static FWorkerPool Pool;
			return Pool;
		}

	private:
		void WorkerLoop()
		{
			for (;;)
			{
				TUniqueFunction<void()> Task;
				{
					std::unique_lock<std::mutex> Lock(Mutex);
					Wake.wait(Lock, [this]() { return bStopping || !Tasks.empty(); });
					if (bStopping)
					{
						return;
					}
					Task = MoveTemp(Tasks.front());
					Tasks.pop_front();
				}
				Task();
			}
		}

		std::mutex Mutex;
		std::condition_variable Wake;
		std::deque<TUniqueFunction<void()>> Tasks;
		std::vector<std::thread> Workers;
		bool bStopping = false;
	};
}

uint32 FPlatformTLS::GetCurrentThreadId()
{
	return (uint32)::syscall(SYS_gettid);
}

bool IsInGameThread()
{
	if (GIsGameThreadIdInitialized)
	{
		return FPlatformTLS::GetCurrentThreadId() == GGameThreadId;
	}
	return true;
}

void AsyncTask(ENamedThreads::Type Thread, TUniqueFunction<void()> Function)
{
	if (!Function)
	{
		return;
	}
	if (ENamedThreads::GetThreadIndex(Thread) == ENamedThreads::GameThread)
	{
		FGameThreadQueue& Queue = FGameThreadQueue::Get();
		{
			std::lock_guard<std::mutex> Lock(Queue.Mutex);
			Queue.Tasks.push_back(MoveTemp(Function));
		}
		Queue.Posted.notify_all();
		return;
	}
	FWorkerPool::Get().Enqueue(MoveTemp(Function));
}

void FStandInGameThread::MarkCurrentThread()
{
	GGameThreadId = FPlatformTLS::GetCurrentThreadId();
	GIsGameThreadIdInitialized = true;
}

int32 FStandInGameThread::DrainQueue()
{
	checkf(IsInGameThread(), TEXT("The game-thread queue is drained on the game thread"));
	FGameThreadQueue& Queue = FGameThreadQueue::Get();
	size_t Remaining;
	{
		std::lock_guard<std::mutex> Lock(Queue.Mutex);
		Remaining = Queue.Tasks.size();
	}
	// One task at a time, so that a task that throws (in a test) leaves the others queued.
	int32 NumRun = 0;
	for (; Remaining > 0; --Remaining)
	{
		TUniqueFunction<void()> Task;
		{
			std::lock_guard<std::mutex> Lock(Queue.Mutex);
			if (Queue.Tasks.empty())
			{
				break;
			}
			Task = MoveTemp(Queue.Tasks.front());
			Queue.Tasks.pop_front();
		}
		++NumRun;
		Task();
	}
	return NumRun;
}

int32 FStandInGameThread::PumpOnce(float DeltaSeconds)
{
	// The core ticker's Tick drains the queue first.
	GLastDrainCount = 0;
	FTSTicker::GetCoreTicker().Tick(DeltaSeconds);
	return GLastDrainCount;
}

namespace StandIn
{
	void RunGameThreadTasksForCoreTick()
	{
		GLastDrainCount = FStandInGameThread::DrainQueue();
	}
}

int32 FStandInGameThread::NumQueued()
{
	FGameThreadQueue& Queue = FGameThreadQueue::Get();
	std::lock_guard<std::mutex> Lock(Queue.Mutex);
	return (int32)Queue.Tasks.size();
}

bool FStandInGameThread::WaitForQueued(double MaxSeconds)
{
	FGameThreadQueue& Queue = FGameThreadQueue::Get();
	std::unique_lock<std::mutex> Lock(Queue.Mutex);
	const auto Timeout = std::chrono::duration<double>(MaxSeconds > 0.0 ? MaxSeconds : 0.0);
	return Queue.Posted.wait_for(Lock, Timeout, [&Queue]() { return !Queue.Tasks.empty(); });
}
