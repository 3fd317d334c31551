// GPU readback of render targets: each readback is a shared state that three named render commands fill
// (the copy, the resolve once the copy is ready, the release), polled once per tick or waited for with a
// time limit. Game thread, except the command bodies, which run on the render thread.
#pragma once

#include "CoreMinimal.h"
#include "Capture/ZizevaCaptureTypes.h"

class UTextureRenderTarget2D;

namespace ZizevaFrameCapture
{
	/** Starts copying the rectangle (Max exclusive) of the target; the state is failed from the start without
	 *  a target, its resource or an area. Never null. */
	TSharedPtr<FReadbackState> StartReadback(UTextureRenderTarget2D* Target, const FIntRect& Rect, int32 BytesPerPixel);

	/** Asks the render thread to take the pixels if the copy has finished (at most one such request queued). */
	void PollReadback(const TSharedPtr<FReadbackState>& State);

	/** Abandons the readback: failed at once, its GPU resources freed on the render thread. */
	void ReleaseReadback(const TSharedPtr<FReadbackState>& State);

	/** Polls and flushes until the readback is done or the limit passed (then releases it); whether it
	 *  finished without failure. Blocks the game thread; never call it on the render thread. */
	bool WaitForReadback(TSharedPtr<FReadbackState>& State, double TimeLimitSeconds);

	/** The readback succeeded with pixels for at least NumPixels pixels. */
	bool HasReadbackPixels(const TSharedPtr<FReadbackState>& State, int32 NumPixels);

	/** The red byte of every pixel of a 4-byte readback (the stencil id of an object-id pass). */
	bool ReadStencilBytes(const TSharedPtr<FReadbackState>& State, TArray<uint8>& OutBytes);

	/** The first float of every pixel of a 16-byte readback (the scene depth of a depth pass). */
	bool ReadDepthFloats(const TSharedPtr<FReadbackState>& State, TArray<float>& OutDepths);
}
