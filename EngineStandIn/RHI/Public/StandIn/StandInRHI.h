// Test controls of the RHI model: the pixels of textures, and how the model's GPU answers readbacks.
#pragma once

#include "CoreMinimal.h"
#include "RHIGPUReadback.h"
#include "RHIResources.h"

class RHI_API FStandInRHI
{
public:
	/** A texture's pixels: rows top to bottom, no padding, in the texture's format. */
	static TArray<uint8>& TexturePixels(FRHITexture& Texture);

	/** A readback turns ready at the (Polls + 1)-th IsReady after its copy; -1 never. Default 0: at once. */
	static void SetReadbackPollsBeforeReady(int32 Polls);
	/** The next copies, in order, take these counts instead of the global one (-1: never ready). */
	static void QueueReadbackPolls(const TArray<int32>& PollsPerCopy);
	/** Staging rows are padded to a multiple of this many pixels (default 64). */
	static void SetReadbackRowAlignment(int32 Pixels);
	/** Readbacks alive now. */
	static int32 NumLiveReadbacks();
	/** The default answers again. */
	static void Reset();
};
