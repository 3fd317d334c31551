// The game thread for tests and the host: which thread it is, and one step of its loop.
#pragma once

#include "CoreTypes.h"

struct CORE_API FStandInGameThread
{
	/** Makes the calling thread the game thread (the thread that starts the engine calls this first). */
	static void MarkCurrentThread();

	/** Runs the tasks queued for the game thread before this call, in order; returns how many ran. */
	static int32 DrainQueue();

	/**
	 * One frame of the engine loop: runs the queued game-thread tasks, then ticks the core ticker by
	 * DeltaSeconds. Returns the number of queued tasks that ran. Call on the game thread.
	 */
	static int32 PumpOnce(float DeltaSeconds);

	/** The number of tasks waiting for the game thread. */
	static int32 NumQueued();

	/** Blocks (in real time) until a task is queued for the game thread or MaxSeconds pass; true when one is queued. */
	static bool WaitForQueued(double MaxSeconds);
};
