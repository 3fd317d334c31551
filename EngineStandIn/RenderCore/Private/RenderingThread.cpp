#include "RenderingThread.h"

#include "HAL/PlatformTLS.h"
#include "StandIn/StandInEngine.h"
#include "StandIn/StandInRendering.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <atomic>
#include <thread>

bool GIsThreadedRendering = true;

namespace
{
	struct FQueuedCommand
	{
		const TCHAR* Name;
		TUniqueFunction<void(FRHICommandListImmediate&)> Body;
	};

	/** One render thread, started by the first threaded command, that runs the queue in order. */
	class FRenderThread
	{
	public:
		static FRenderThread& Get()
		{
			static FRenderThread Instance;
			return Instance;
		}

		~FRenderThread()
		{
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				bStopping = true;
			}
			Wake.notify_all();
			if (Thread.joinable())
			{
				Thread.join();
			}
		}

		void Enqueue(const TCHAR* Name, TUniqueFunction<void(FRHICommandListImmediate&)>&& Body)
		{
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				if (!Thread.joinable())
				{
					Thread = std::thread([this]() { Loop(); });
				}
				Queue.push_back(FQueuedCommand{Name, MoveTemp(Body)});
			}
			Wake.notify_all();
		}

		void Flush()
		{
			std::unique_lock<std::mutex> Lock(Mutex);
			checkf(!bHeld, TEXT("FlushRenderingCommands while the render thread is held would never return"));
			Idle.wait(Lock, [this]() { return Queue.empty() && !bRunning; });
		}

		bool IsRenderThread() const { return ThreadId.load() != 0 && FPlatformTLS::GetCurrentThreadId() == ThreadId.load(); }

		void SetHeld(bool bInHeld)
		{
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				bHeld = bInHeld;
			}
			Wake.notify_all();
		}

		int32 NumQueued()
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			return (int32)Queue.size();
		}

		void Record(const TCHAR* Name)
		{
			std::lock_guard<std::mutex> Lock(LogMutex);
			Log.Add(Name);
		}

		TArray<FString> CommandsRun()
		{
			std::lock_guard<std::mutex> Lock(LogMutex);
			return Log;
		}

		void ClearLog()
		{
			std::lock_guard<std::mutex> Lock(LogMutex);
			Log.Reset();
		}

	private:
		void Loop()
		{
			ThreadId = FPlatformTLS::GetCurrentThreadId();
			FRHICommandListImmediate& RHICmdList = FRHICommandListExecutor::GetImmediateCommandList();
			for (;;)
			{
				FQueuedCommand Command;
				{
					std::unique_lock<std::mutex> Lock(Mutex);
					Wake.wait(Lock, [this]() { return bStopping || (!bHeld && !Queue.empty()); });
					if (bStopping)
					{
						return;
					}
					Command = MoveTemp(Queue.front());
					Queue.pop_front();
					bRunning = true;
				}
				Record(Command.Name);
				Command.Body(RHICmdList);
				Command.Body = nullptr;
				{
					std::lock_guard<std::mutex> Lock(Mutex);
					bRunning = false;
				}
				Idle.notify_all();
			}
		}

		std::mutex Mutex;
		std::condition_variable Wake;
		std::condition_variable Idle;
		std::deque<FQueuedCommand> Queue;
		std::thread Thread;
		std::atomic<uint32> ThreadId{0};
		bool bRunning = false;
		bool bHeld = false;
		bool bStopping = false;

		std::mutex LogMutex;
		TArray<FString> Log;
	};
}

bool IsInRenderingThread()
{
	return !GIsThreadedRendering || FRenderThread::Get().IsRenderThread();
}

bool IsInActualRenderingThread()
{
	return FRenderThread::Get().IsRenderThread();
}

void FlushRenderingCommands()
{
	if (FRenderThread::Get().IsRenderThread())
	{
		return;
	}
	FRenderThread::Get().Flush();
}

void EnqueueRenderCommand(const TCHAR* Name, TUniqueFunction<void(FRHICommandListImmediate&)>&& Command)
{
	FRenderThread& RenderThread = FRenderThread::Get();
	if (!GIsThreadedRendering || RenderThread.IsRenderThread())
	{
		RenderThread.Record(Name);
		Command(FRHICommandListExecutor::GetImmediateCommandList());
		return;
	}
	RenderThread.Enqueue(Name, MoveTemp(Command));
}

void FStandInRendering::SetThreaded(bool bThreaded)
{
	FRenderThread::Get().Flush();
	GIsThreadedRendering = bThreaded;
}

namespace
{
	/** The engine's exit stops the rendering thread once the object system has ended: what was queued runs, and
	 *  render commands run inline from then on. */
	const bool GRenderingExitSet = (FStandInEngine::SetExitStep(EStandInExitStep::StopRenderingThread, [] {
		FStandInRendering::SetThreaded(false);
	}), true);
}

void FStandInRendering::HoldRenderThread()
{
	FRenderThread::Get().SetHeld(true);
}

void FStandInRendering::ReleaseRenderThread()
{
	FRenderThread::Get().SetHeld(false);
}

int32 FStandInRendering::NumQueuedCommands()
{
	return FRenderThread::Get().NumQueued();
}

TArray<FString> FStandInRendering::CommandsRun()
{
	return FRenderThread::Get().CommandsRun();
}

void FStandInRendering::ClearCommandsRun()
{
	FRenderThread::Get().ClearLog();
}

void FStandInRendering::Reset()
{
	ReleaseRenderThread();
	SetThreaded(true);
	ClearCommandsRun();
}
