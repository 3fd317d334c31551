/*
 * Runs a task body once through Execute and lets other threads block in Wait until bCompleted is
 * set; LaunchOnWorker sends Execute to AnyThread, with the lambda's shared reference keeping the
 * state alive until it has run.
 */
#include "Tasks/Task.h"

#include "Async/Async.h"

#include <chrono>

namespace UE::Tasks::Private
{
	bool FTaskState::Wait(double Seconds) const
	{
		std::unique_lock<std::mutex> Lock(Mutex);
		if (Seconds < 0.0)
		{
			Finished.wait(Lock, [this]() { return bCompleted.load(); });
			return true;
		}
		return Finished.wait_for(Lock, std::chrono::duration<double>(Seconds), [this]() { return bCompleted.load(); });
	}

	void FTaskState::Execute()
	{
		Run();
		{
			// Setting the flag under the mutex keeps it from slipping between a waiter's test and
			// its sleep, which would lose the wake-up.
			std::lock_guard<std::mutex> Lock(Mutex);
			bCompleted.store(true);
		}
		Finished.notify_all();
	}

	void LaunchOnWorker(TSharedRef<FTaskState, ESPMode::ThreadSafe> State, ETaskPriority Priority)
	{
		AsyncTask(ENamedThreads::AnyThread, [State]() { State->Execute(); });
	}
}
