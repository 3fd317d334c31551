// Named threads that work can be sent to (AsyncTask).
#pragma once

#include "CoreTypes.h"

namespace ENamedThreads
{
	// Values are packed fields: the low eight bits name the thread, 0x100 the queue, 0x200 the
	// task priority and 0xC00 the thread priority. Fields combine with OR, so
	// AnyHiPriThreadHiPriTask is 0xff | 0x400 | 0x200 = 0x6ff.
	enum Type : int32
	{
		UnusedAnchor = -1,
		RHIThread = 0,
		GameThread = 1,
		ActualRenderingThread = 2,
		AnyThread = 0xff,

		MainQueue = 0x000,
		LocalQueue = 0x100,
		QueueIndexMask = 0x100,
		ThreadIndexMask = 0xff,

		NormalTaskPriority = 0x000,
		HighTaskPriority = 0x200,
		TaskPriorityMask = 0x200,

		NormalThreadPriority = 0x000,
		HighThreadPriority = 0x400,
		BackgroundThreadPriority = 0x800,
		ThreadPriorityMask = 0xC00,

		GameThread_Local = GameThread | LocalQueue,
		AnyHiPriThreadNormalTask = AnyThread | HighThreadPriority | NormalTaskPriority,
		AnyHiPriThreadHiPriTask = AnyThread | HighThreadPriority | HighTaskPriority,
		AnyNormalThreadNormalTask = AnyThread | NormalThreadPriority | NormalTaskPriority,
		AnyNormalThreadHiPriTask = AnyThread | NormalThreadPriority | HighTaskPriority,
		AnyBackgroundThreadNormalTask = AnyThread | BackgroundThreadPriority | NormalTaskPriority,
		AnyBackgroundHiPriTask = AnyThread | BackgroundThreadPriority | HighTaskPriority,
	};

	// Strips the queue and priority bits: GameThread_Local is 0x101 and gives 1, GameThread, while
	// 0x6ff gives AnyThread. UnusedAnchor, being -1, also masks to AnyThread.
	FORCEINLINE Type GetThreadIndex(Type ThreadAndIndex)
	{
		return ((ThreadAndIndex & ThreadIndexMask) == AnyThread) ? AnyThread : Type(ThreadAndIndex & ThreadIndexMask);
	}
}
