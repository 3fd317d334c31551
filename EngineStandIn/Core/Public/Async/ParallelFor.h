// ParallelFor: runs a loop body for the indices 0 .. Num - 1 on several threads (the calling thread among them)
// and returns once every index is done. Indices are handed out in batches of MinBatchSize.
#pragma once

#include "CoreTypes.h"
#include "Templates/Function.h"

enum class EParallelForFlags : uint32
{
	None = 0,
	/** Runs every index on the calling thread, in order. */
	ForceSingleThread = 1,
	Unbalanced = 2,
	PumpRenderingThread = 4,
	BackgroundPriority = 8,
};

inline EParallelForFlags operator|(EParallelForFlags A, EParallelForFlags B) { return EParallelForFlags(uint32(A) | uint32(B)); }
inline EParallelForFlags operator&(EParallelForFlags A, EParallelForFlags B) { return EParallelForFlags(uint32(A) & uint32(B)); }

CORE_API void ParallelForImpl(int32 Num, int32 MinBatchSize, TFunctionRef<void(int32)> Body, EParallelForFlags Flags);

inline void ParallelFor(int32 Num, TFunctionRef<void(int32)> Body, bool bForceSingleThread = false, bool bPumpRenderingThread = false)
{
	ParallelForImpl(Num, 1, Body, bForceSingleThread ? EParallelForFlags::ForceSingleThread : EParallelForFlags::None);
}

inline void ParallelFor(int32 Num, TFunctionRef<void(int32)> Body, EParallelForFlags Flags)
{
	ParallelForImpl(Num, 1, Body, Flags);
}

inline void ParallelFor(const TCHAR* DebugName, int32 Num, int32 MinBatchSize, TFunctionRef<void(int32)> Body, EParallelForFlags Flags = EParallelForFlags::None)
{
	ParallelForImpl(Num, MinBatchSize, Body, Flags);
}
