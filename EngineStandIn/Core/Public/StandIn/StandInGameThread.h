// The game thread for tests and the host: which thread it is, and one step of its loop.
#pragma once

#include "CoreTypes.h"
#include "Templates/Function.h"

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

	/**
	 * The collector the engine loop may run between frames (CoreUObject sets it when it loads; null: none). PumpOnce
	 * runs it at the end of a frame when SetCollectGarbageEveryFrame or SetCollectGarbageInterval ask for one, as the
	 * engine may at any frame's end. Off until a test or the host turns it on.
	 */
	static void SetGarbageCollector(void (*Collector)());
	/** On: a collection at the end of every frame (the test programs, the proof that what is used is held). Off: none,
	 *  an interval included. */
	static void SetCollectGarbageEveryFrame(bool bEnabled);
	static bool IsCollectingGarbageEveryFrame();
	/**
	 * A collection at the end of the first frame by which Seconds of frame time (the DeltaSeconds PumpOnce is given,
	 * the engine's game time) have passed since the last one, as the editor collects on a timer
	 * (gc.TimeBetweenPurgingPendingKillObjects); the time counts from this call. 0 or less: every frame.
	 */
	static void SetCollectGarbageInterval(double Seconds);

	/** The number of tasks waiting for the game thread. */
	static int32 NumQueued();

	/**
	 * Blocks (in real time) until a task is queued for the game thread or MaxSeconds pass; true when one is
	 * queued. While it waits, the game thread serves the sockets of the socket server (see SetSocketServer).
	 */
	static bool WaitForQueued(double MaxSeconds);

	/**
	 * The epoll set WaitForQueued waits on. A module whose worker thread waits on sockets may add them here
	 * too (event data: the socket), so that an answer arriving while the game thread waits is taken in by the
	 * game thread itself instead of waking the worker, which then wakes the game thread. Added with
	 * EPOLLEXCLUSIVE before the worker's own set, a ready socket wakes the game thread when it waits and the
	 * worker otherwise.
	 */
	static int32 GetWaitSet();

	/** Serves a ready socket of the wait set; runs on the thread that waits, inside WaitForQueued. */
	using FSocketServer = TFunction<void(int32 Socket, uint32 Events)>;

	/**
	 * Sets the one socket server (an empty function removes it; that returns once no call of it runs). A socket
	 * that is ready while no server is set leaves the wait set.
	 */
	static void SetSocketServer(FSocketServer Server);
};
