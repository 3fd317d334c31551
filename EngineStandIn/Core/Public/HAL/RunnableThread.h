// A thread running an FRunnable.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "HAL/PlatformAffinity.h"

class FRunnable;

class CORE_API FRunnableThread
{
public:
	/**
	 * Starts a thread that calls Runnable->Init(), then Run() when Init succeeded, then Exit(). Returns once
	 * Init has finished on the new thread; null when no thread could be started.
	 */
	static FRunnableThread* Create(
		FRunnable* InRunnable,
		const TCHAR* ThreadName,
		uint32 InStackSize = 0,
		EThreadPriority InThreadPri = TPri_Normal,
		uint64 InThreadAffinityMask = FPlatformAffinity::GetNoAffinityMask(),
		EThreadCreateFlags InCreateFlags = EThreadCreateFlags::None);

	/** Stops and joins the thread if it is still running. */
	virtual ~FRunnableThread();

	FRunnableThread(const FRunnableThread&) = delete;
	FRunnableThread& operator=(const FRunnableThread&) = delete;

	virtual void SetThreadPriority(EThreadPriority NewPriority) { ThreadPriority = NewPriority; }
	virtual bool SetThreadAffinity(uint64 AffinityMask) { return true; }
	virtual void Suspend(bool bShouldPause = true) {}

	/** Calls the runnable's Stop(); then waits for the thread to end when bShouldWait. */
	virtual bool Kill(bool bShouldWait = true);

	/** Waits for the thread to end. */
	virtual void WaitForCompletion();

	uint32 GetThreadID() const { return ThreadID; }
	const FString& GetThreadName() const { return ThreadName; }
	EThreadPriority GetThreadPriority() const { return ThreadPriority; }

	/** The FRunnableThread of the calling thread, or null for a thread it did not start. */
	static FRunnableThread* GetRunnableThread();

protected:
	FRunnableThread();

private:
	struct FImpl;
	FImpl* Impl = nullptr;
	FRunnable* Runnable = nullptr;
	FString ThreadName;
	EThreadPriority ThreadPriority = TPri_Normal;
	uint32 ThreadID = 0;
};
