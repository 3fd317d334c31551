// Test controls of the render thread: inline or threaded rendering, holding the thread, and the names of
// the render commands it ran.
#pragma once

#include "CoreMinimal.h"

class RENDERCORE_API FStandInRendering
{
public:
	/** Threaded (the default) or inline rendering; waits for queued commands before switching. */
	static void SetThreaded(bool bThreaded);

	/** While held the render thread starts no command (they stay queued); FlushRenderingCommands must not
	 *  be called meanwhile. */
	static void HoldRenderThread();
	static void ReleaseRenderThread();

	/** Commands enqueued and not yet run. */
	static int32 NumQueuedCommands();

	/** Names of the commands run since the last clear, in order. */
	static TArray<FString> CommandsRun();
	static void ClearCommandsRun();

	/** Threaded, released, log cleared (waits for queued commands first). */
	static void Reset();
};
