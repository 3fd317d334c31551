#include "Async/Async.h"

#include "Containers/Ticker.h"
#include "CoreGlobals.h"
#include "HAL/PlatformTLS.h"
#include "Misc/AssertionMacros.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInInternal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

uint32 GGameThreadId = 0;
bool GIsGameThreadIdInitialized = false;

namespace
{
	/** How many queued tasks the last core ticker Tick ran. */
	thread_local int32 GLastDrainCount = 0;

	/** What the engine loop collects garbage with between frames. */
	std::atomic<void (*)()> GGarbageCollector{nullptr};
	/** Frame time between collections: 0 collects at the end of every frame, below 0 never. */
	std::atomic<double> GCollectInterval{-1.0};
	/** Frame time since the last collection; the game thread's own. */
	double GSinceCollection = 0.0;

	/**
	 * Tasks waiting for the game thread, in the order they were sent. A waiting game thread sleeps in an epoll
	 * set that holds the queue's event and the sockets a module lets it serve meanwhile.
	 */
	struct FGameThreadQueue
	{
		std::mutex Mutex;
		std::deque<TUniqueFunction<void()>> Tasks;
		/** Threads in WaitForQueued; a post writes the event only while one waits. Guarded by Mutex. */
		int32 NumWaiting = 0;
		int WaitSet = -1;
		int PostedEvent = -1;
		/** Held while the socket server runs, so that removing it waits for a call in progress. */
		std::mutex ServerMutex;
		FStandInGameThread::FSocketServer SocketServer;

		FGameThreadQueue()
		{
			WaitSet = epoll_create1(EPOLL_CLOEXEC);
			PostedEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
			checkf(WaitSet >= 0 && PostedEvent >= 0, TEXT("The game-thread queue cannot make its wait set"));
			epoll_event Event{};
			Event.events = EPOLLIN;
			Event.data.u64 = (uint64)PostedEvent;
			epoll_ctl(WaitSet, EPOLL_CTL_ADD, PostedEvent, &Event);
		}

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
	// A thread's id does not change; ask the kernel once per thread.
	static thread_local const uint32 ThreadId = (uint32)::syscall(SYS_gettid);
	return ThreadId;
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
		bool bWake = false;
		{
			std::lock_guard<std::mutex> Lock(Queue.Mutex);
			Queue.Tasks.push_back(MoveTemp(Function));
			bWake = Queue.NumWaiting > 0;
		}
		if (bWake)
		{
			const uint64 One = 1;
			[[maybe_unused]] const ssize_t Written = write(Queue.PostedEvent, &One, sizeof(One));
		}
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
	const int32 NumRun = GLastDrainCount;
	const double Interval = GCollectInterval.load();
	if (Interval >= 0.0)
	{
		GSinceCollection += DeltaSeconds > 0.0f ? DeltaSeconds : 0.0f;
		if (GSinceCollection >= Interval)
		{
			GSinceCollection = 0.0;
			if (void (*Collector)() = GGarbageCollector.load())
			{
				Collector();
			}
		}
	}
	return NumRun;
}

void FStandInGameThread::SetGarbageCollector(void (*Collector)())
{
	GGarbageCollector.store(Collector);
}

void FStandInGameThread::SetCollectGarbageEveryFrame(bool bEnabled)
{
	GCollectInterval.store(bEnabled ? 0.0 : -1.0);
}

bool FStandInGameThread::IsCollectingGarbageEveryFrame()
{
	return GCollectInterval.load() == 0.0;
}

void FStandInGameThread::SetCollectGarbageInterval(double Seconds)
{
	GSinceCollection = 0.0;
	GCollectInterval.store(Seconds > 0.0 ? Seconds : 0.0);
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

namespace
{
	/**
	 * epoll_wait with a timeout in nanoseconds; in whole milliseconds (rounded up) instead of spinning where the
	 * kernel (older than 5.11) or a sandbox's syscall filter lacks epoll_pwait2.
	 */
	int WaitOn(int WaitSet, epoll_event* Events, int MaxEvents, int64 TimeoutNs)
	{
		static std::atomic<bool> bWithoutNanoseconds{false};
		if (!bWithoutNanoseconds.load(std::memory_order_relaxed))
		{
			const timespec Timeout{(time_t)(TimeoutNs / 1000000000), (long)(TimeoutNs % 1000000000)};
			const int Count = epoll_pwait2(WaitSet, Events, MaxEvents, &Timeout, nullptr);
			if (Count >= 0 || (errno != ENOSYS && errno != EPERM))
			{
				return Count;
			}
			bWithoutNanoseconds = true;
		}
		return epoll_wait(WaitSet, Events, MaxEvents, (int)std::min<int64>((TimeoutNs + 999999) / 1000000, (int64)INT32_MAX));
	}
}

bool FStandInGameThread::WaitForQueued(double MaxSeconds)
{
	using FClock = std::chrono::steady_clock;
	FGameThreadQueue& Queue = FGameThreadQueue::Get();
	const FClock::time_point Deadline = FClock::now() + std::chrono::duration_cast<FClock::duration>(std::chrono::duration<double>(MaxSeconds > 0.0 ? MaxSeconds : 0.0));
	epoll_event Events[16];
	for (;;)
	{
		{
			std::lock_guard<std::mutex> Lock(Queue.Mutex);
			if (!Queue.Tasks.empty())
			{
				return true;
			}
			++Queue.NumWaiting;
		}
		const int64 LeftNs = std::max<int64>(std::chrono::duration_cast<std::chrono::nanoseconds>(Deadline - FClock::now()).count(), 0);
		const int Count = WaitOn(Queue.WaitSet, Events, UE_ARRAY_COUNT(Events), LeftNs);
		{
			std::lock_guard<std::mutex> Lock(Queue.Mutex);
			--Queue.NumWaiting;
		}
		for (int Index = 0; Index < Count; ++Index)
		{
			const int Fd = (int)Events[Index].data.u64;
			if (Fd == Queue.PostedEvent)
			{
				uint64 Ignored = 0;
				[[maybe_unused]] const ssize_t Read = read(Queue.PostedEvent, &Ignored, sizeof(Ignored));
				continue;
			}
			std::lock_guard<std::mutex> ServerLock(Queue.ServerMutex);
			if (Queue.SocketServer)
			{
				Queue.SocketServer(Fd, Events[Index].events);
			}
			else
			{
				// Nobody serves it any more: it leaves the set rather than waking every wait.
				epoll_ctl(Queue.WaitSet, EPOLL_CTL_DEL, Fd, nullptr);
			}
		}
		if (LeftNs <= 0)
		{
			std::lock_guard<std::mutex> Lock(Queue.Mutex);
			return !Queue.Tasks.empty();
		}
	}
}

int32 FStandInGameThread::GetWaitSet()
{
	return FGameThreadQueue::Get().WaitSet;
}

void FStandInGameThread::SetSocketServer(FSocketServer Server)
{
	FGameThreadQueue& Queue = FGameThreadQueue::Get();
	std::lock_guard<std::mutex> ServerLock(Queue.ServerMutex);
	Queue.SocketServer = MoveTemp(Server);
}
