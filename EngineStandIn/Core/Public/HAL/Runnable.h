// Work that runs on its own thread (see FRunnableThread::Create).
#pragma once

#include "CoreTypes.h"

class FSingleThreadRunnable;

class CORE_API FRunnable
{
public:
	virtual ~FRunnable() = default;

	/** Runs first on the new thread; returning false skips Run. */
	virtual bool Init() { return true; }

	/** The thread's work; the return value is its exit code. */
	virtual uint32 Run() = 0;

	/** Asks Run to finish early (called by FRunnableThread::Kill, from another thread). */
	virtual void Stop() {}

	/** Runs last on the thread, after Run. */
	virtual void Exit() {}

	virtual FSingleThreadRunnable* GetSingleThreadInterface() { return nullptr; }
};
