// FRHIGPUTextureReadback: copies a rectangle of a texture into a staging buffer that the CPU reads once the
// GPU has finished the copy. Render thread only.
#pragma once

#include "CoreMinimal.h"
#include "RHICommandList.h"
#include "RHIDefinitions.h"
#include "RHIResources.h"

class RHI_API FRHIGPUTextureReadback
{
public:
	explicit FRHIGPUTextureReadback(FName RequestName);
	~FRHIGPUTextureReadback();
	FRHIGPUTextureReadback(const FRHIGPUTextureReadback&) = delete;
	FRHIGPUTextureReadback& operator=(const FRHIGPUTextureReadback&) = delete;

	/** Queues the copy of the rectangle (the whole texture for an unset one) into the staging buffer. */
	void EnqueueCopy(FRHICommandList& RHICmdList, FRHITexture* SourceTexture, const FResolveRect& Rect = FResolveRect());

	/** The GPU has finished the copy and the staging buffer can be locked. */
	bool IsReady() const;

	/** The staging buffer: rows of OutRowPitchInPixels pixels (at least the copied width), OutBufferHeight rows;
	 *  null before a copy finished. */
	void* Lock(int32& OutRowPitchInPixels, int32* OutBufferHeight = nullptr);
	void Unlock();

	FName GetName() const { return Name; }

private:
	friend class FStandInRHI;

	FName Name;
	TArray<uint8> Staging;
	int32 RowPitchInPixels = 0;
	int32 BufferHeight = 0;
	bool bCopied = false;
	bool bLocked = false;
	mutable int32 Polls = 0;
	/** Polls this copy needs before it is ready when a test queued a count for it; else the global count. */
	TOptional<int32> PollsBeforeReady;
};
