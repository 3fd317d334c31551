// The render thread: commands enqueued from the game thread run there one by one in submission order.
// Without threaded rendering, or when the caller already is the render thread, a command runs at once.
#pragma once

#include "CoreMinimal.h"
#include "RHICommandList.h"

#include <type_traits>

/** Rendering runs on its own thread (true unless a test switches it off). */
extern RENDERCORE_API bool GIsThreadedRendering;

/** The caller is the render thread, or rendering is not threaded. */
RENDERCORE_API bool IsInRenderingThread();
RENDERCORE_API bool IsInActualRenderingThread();

/** Waits on the game thread until the render thread has run every command enqueued so far. */
RENDERCORE_API void FlushRenderingCommands();

/** Enqueues a named command; runs it at once without threaded rendering or on the render thread. */
RENDERCORE_API void EnqueueRenderCommand(const TCHAR* Name, TUniqueFunction<void(FRHICommandListImmediate&)>&& Command);

/** What ENQUEUE_RENDER_COMMAND(Name) makes: called with the command's body. */
struct FRenderCommandEnqueuer
{
	const TCHAR* Name;

	template <typename LambdaType>
	void operator()(LambdaType&& Lambda) const
	{
		if constexpr (std::is_invocable_v<LambdaType, FRHICommandListImmediate&>)
		{
			EnqueueRenderCommand(Name, TUniqueFunction<void(FRHICommandListImmediate&)>(Forward<LambdaType>(Lambda)));
		}
		else
		{
			EnqueueRenderCommand(Name, [Body = Forward<LambdaType>(Lambda)](FRHICommandListImmediate&) mutable { Body(); });
		}
	}
};

#define ENQUEUE_RENDER_COMMAND(Type) FRenderCommandEnqueuer{TEXT(#Type)}
