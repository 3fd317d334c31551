// GPU readbacks: FRHIGPUTextureReadback copies a rectangle of a texture into a staging buffer that the CPU
// reads once the GPU has finished the copy. Render thread only.
#pragma once

#include "CoreMinimal.h"
#include "RHICommandList.h"
#include "RHIDefinitions.h"
#include "RHIResources.h"

/** A copy from GPU memory the CPU reads once the GPU has finished it. */
class RHI_API FRHIGPUMemoryReadback
{
public:
	explicit FRHIGPUMemoryReadback(FName RequestName);
	virtual ~FRHIGPUMemoryReadback();
	FRHIGPUMemoryReadback(const FRHIGPUMemoryReadback&) = delete;
	FRHIGPUMemoryReadback& operator=(const FRHIGPUMemoryReadback&) = delete;

	/** The GPU has finished the copy and the staging buffer can be locked. */
	bool IsReady();
	virtual void Unlock() = 0;

	FName GetName() const { return Name; }

protected:
	/** A copy was queued: readiness is counted from here. */
	void MarkCopied();

	bool bCopied = false;

private:
	FName Name;
	int32 Polls = 0;
	/** Polls this copy needs before it is ready when a test queued a count for it; else the global count. */
	TOptional<int32> PollsBeforeReady;
};

class RHI_API FRHIGPUTextureReadback : public FRHIGPUMemoryReadback
{
public:
	explicit FRHIGPUTextureReadback(FName RequestName);

	/** Queues the copy of the rectangle (the whole texture for an unset one) into the staging buffer. */
	void EnqueueCopy(FRHICommandList& RHICmdList, FRHITexture* SourceTexture, const FResolveRect& Rect = FResolveRect());

	/** The staging buffer: rows of OutRowPitchInPixels pixels (at least the copied width), OutBufferHeight rows;
	 *  null before a copy finished. */
	void* Lock(int32& OutRowPitchInPixels, int32* OutBufferHeight = nullptr);
	virtual void Unlock() override;

private:
	TArray<uint8> Staging;
	int32 RowPitchInPixels = 0;
	int32 BufferHeight = 0;
	bool bLocked = false;
};
