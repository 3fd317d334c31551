/*
 * Runs an FRunnable on a std::thread. Create starts the thread and blocks until Init has returned
 * on it; Run and Exit follow there only if Init succeeded. Kill calls Stop and can wait for the
 * end, and the destructor does both while the thread is still joinable. The runnable is held by
 * plain pointer and never deleted here, so it must outlive the thread.
 */
#include "HAL/RunnableThread.h"

#include "HAL/PlatformTLS.h"
#include "HAL/Runnable.h"
#include "StandIn/StandInStringUtil.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <pthread.h>

namespace
{
	thread_local FRunnableThread* GCurrentRunnableThread = nullptr;
}

struct FRunnableThread::FImpl
{
	std::thread Thread;
	std::mutex Mutex;
	std::condition_variable InitDone;
	bool bInitDone = false;
	// Separate from Mutex, which covers only the start-up handshake; this one is held for the
	// whole of a join.
	std::mutex JoinMutex;
};

FRunnableThread::FRunnableThread() = default;

FRunnableThread::~FRunnableThread()
{
	if (Impl)
	{
		// Kill(true) leaves the thread joinable only when called from that thread itself. It must
		// then be detached, since destroying a joinable std::thread terminates the process.
		if (Impl->Thread.joinable())
		{
			Kill(true);
		}
		if (Impl->Thread.joinable())
		{
			Impl->Thread.detach(); // deleted from its own thread
		}
		delete Impl;
	}
}

FRunnableThread* FRunnableThread::Create(FRunnable* InRunnable, const TCHAR* ThreadName, uint32 InStackSize, EThreadPriority InThreadPri, uint64 InThreadAffinityMask, EThreadCreateFlags InCreateFlags)
{
	if (!InRunnable)
	{
		return nullptr;
	}
	struct FThread : public FRunnableThread
	{
	};
	FRunnableThread* NewThread = new FThread();
	NewThread->Impl = new FImpl();
	NewThread->Runnable = InRunnable;
	NewThread->ThreadName = FString(ThreadName ? ThreadName : TEXT("Unnamed"));
	NewThread->ThreadPriority = InThreadPri;

	FImpl* Impl = NewThread->Impl;
	try
	{
		Impl->Thread = std::thread([NewThread, Impl]()
		{
			GCurrentRunnableThread = NewThread;
			NewThread->ThreadID = FPlatformTLS::GetCurrentThreadId();
			// Linux limits thread names to 15 bytes.
			std::string Name = StandIn::ToUtf8(NewThread->ThreadName);
			if (Name.size() > 15)
			{
				Name.resize(15);
			}
			pthread_setname_np(pthread_self(), Name.c_str());

			FRunnable* Work = NewThread->Runnable;
			const bool bInitialized = Work->Init();
			{
				// Setting the flag under the mutex keeps Create from missing the notification
				// between its test and its wait.
				std::lock_guard<std::mutex> Lock(Impl->Mutex);
				Impl->bInitDone = true;
			}
			Impl->InitDone.notify_all();
			if (bInitialized)
			{
				Work->Run();
				Work->Exit();
			}
			GCurrentRunnableThread = nullptr;
		});
	}
	catch (...)
	{
		delete NewThread;
		return nullptr;
	}

	std::unique_lock<std::mutex> Lock(Impl->Mutex);
	// Returns once Init has finished, even if it failed; the caller still gets a thread object in
	// that case.
	Impl->InitDone.wait(Lock, [Impl]() { return Impl->bInitDone; });
	return NewThread;
}

bool FRunnableThread::Kill(bool bShouldWait)
{
	if (Runnable)
	{
		// Stop is called on every Kill, even after the work has ended, so runnables must accept
		// that.
		Runnable->Stop();
	}
	if (bShouldWait)
	{
		WaitForCompletion();
	}
	return true;
}

void FRunnableThread::WaitForCompletion()
{
	if (!Impl)
	{
		return;
	}
	std::lock_guard<std::mutex> Lock(Impl->JoinMutex);
	// A second waiter finds the thread already joined and returns. A thread waiting for itself
	// would deadlock, so it skips the join.
	if (Impl->Thread.joinable() && Impl->Thread.get_id() != std::this_thread::get_id())
	{
		Impl->Thread.join();
	}
}

FRunnableThread* FRunnableThread::GetRunnableThread()
{
	// Null on threads not started by Create.
	return GCurrentRunnableThread;
}
