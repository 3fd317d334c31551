/*
 * Models textures and GPU readbacks in CPU memory, with test controls for how late a copy becomes
 * ready and how its rows are padded. EnqueueCopy copies pixels into a staging buffer at once;
 * IsReady then only simulates the delay by counting polls. Lock exposes the staging buffer once a
 * copy exists, and Unlock must come before the next Lock. The settings and the live readback count
 * are shared by all readbacks.
 */
#include "RHI.h"

#include "RHICommandList.h"
#include "RHIGPUReadback.h"
#include "HAL/UnrealMemory.h"
#include "StandIn/StandInRHI.h"

#include <atomic>
#include <mutex>

EShaderPlatform GMaxRHIShaderPlatform = SP_PCD3D_SM6;

namespace
{
	std::atomic<int32> GPollsBeforeReady{0};
	std::atomic<int32> GRowAlignment{64};
	std::atomic<int32> GLiveReadbacks{0};
	std::mutex GQueuedPollsMutex;
	// Poll counts for coming copies, taken from the front, one per copy. Access needs
	// GQueuedPollsMutex.
	TArray<int32> GQueuedPolls;
}

FRHITexture::FRHITexture(FIntPoint InSize, EPixelFormat InFormat)
	: Size(InSize)
	, Format(InFormat)
{
	// The cast makes the product 64-bit, so 65536 x 65536 at 4 bytes gives 17179869184 and trips
	// the check instead of wrapping. A negative side counts as 0 and gives an empty buffer.
	const int64 NumBytes = (int64)FMath::Max(Size.X, 0) * FMath::Max(Size.Y, 0) * GetPixelFormatBytes(Format);
	check(NumBytes <= (int64)MAX_int32);
	Pixels.SetNumZeroed((int32)NumBytes);
}

FRHICommandListImmediate& FRHICommandListExecutor::GetImmediateCommandList()
{
	static FRHICommandListImmediate Immediate;
	return Immediate;
}

FRHIGPUMemoryReadback::FRHIGPUMemoryReadback(FName RequestName)
	: Name(RequestName)
{
	++GLiveReadbacks;
}

FRHIGPUMemoryReadback::~FRHIGPUMemoryReadback()
{
	--GLiveReadbacks;
}

// Each copy restarts the poll count. With the queue empty, a count taken by this readback's
// earlier copy stays in force.
void FRHIGPUMemoryReadback::MarkCopied()
{
	bCopied = true;
	Polls = 0;
	std::lock_guard Lock(GQueuedPollsMutex);
	if (!GQueuedPolls.IsEmpty())
	{
		PollsBeforeReady = GQueuedPolls[0];
		GQueuedPolls.RemoveAt(0);
	}
}

bool FRHIGPUMemoryReadback::IsReady()
{
	if (!bCopied)
	{
		return false;
	}
	// A count taken from the queue wins over the global one. The global is read at each poll, so
	// changing it also affects copies already waiting; a negative count means not ready.
	const int32 Needed = PollsBeforeReady.IsSet() ? PollsBeforeReady.GetValue() : GPollsBeforeReady.load();
	if (Needed < 0)
	{
		return false;
	}
	// Compares before incrementing: with Needed at 2, the first two polls return false and the
	// third returns true.
	return Polls++ >= Needed;
}

FRHIGPUTextureReadback::FRHIGPUTextureReadback(FName RequestName)
	: FRHIGPUMemoryReadback(RequestName)
{
}

void FRHIGPUTextureReadback::EnqueueCopy(FRHICommandList& RHICmdList, FRHITexture* SourceTexture, const FResolveRect& Rect)
{
	check(SourceTexture);
	const FIntPoint TextureSize = SourceTexture->GetSizeXY();
	const FResolveRect Area = Rect.IsValid() ? Rect : FResolveRect(0, 0, TextureSize.X, TextureSize.Y);
	const int32 Width = Area.X2 - Area.X1;
	const int32 Height = Area.Y2 - Area.Y1;
	const int32 BytesPerPixel = GetPixelFormatBytes(SourceTexture->GetFormat());
	const int32 Alignment = FMath::Max(GRowAlignment.load(), 1);
	// Rounds the width up to a multiple of the alignment: 100 pixels at 64 gives 163 / 64 * 64 =
	// 128. The minimum of 1 above prevents division by zero.
	RowPitchInPixels = (Width + Alignment - 1) / Alignment * Alignment;
	BufferHeight = Height;
	// Emptying first matters because SetNumZeroed clears only added elements; otherwise pixels of
	// an earlier copy would remain.
	Staging.Reset();
	Staging.SetNumZeroed(RowPitchInPixels * BufferHeight * BytesPerPixel);
	// What lies outside the texture reads as zero, as an out-of-range copy gives no defined pixels anyway.
	for (int32 Row = 0; Row < Height; ++Row)
	{
		const int32 SourceY = Area.Y1 + Row;
		if (SourceY < 0 || SourceY >= TextureSize.Y)
		{
			continue;
		}
		for (int32 Column = 0; Column < Width; ++Column)
		{
			const int32 SourceX = Area.X1 + Column;
			if (SourceX < 0 || SourceX >= TextureSize.X)
			{
				continue;
			}
			// The two offsets use different row lengths: the staging buffer steps by the padded
			// pitch, the texture by its own width.
			FMemory::Memcpy(&Staging[(Row * RowPitchInPixels + Column) * BytesPerPixel],
				&FStandInRHI::TexturePixels(*SourceTexture)[(SourceY * TextureSize.X + SourceX) * BytesPerPixel], BytesPerPixel);
		}
	}
	MarkCopied();
}

// The pitch is in pixels and includes padding, so readers must step rows by it and not by the
// copied width. Before any copy the result is null with zero sizes, and no lock is taken.
void* FRHIGPUTextureReadback::Lock(int32& OutRowPitchInPixels, int32* OutBufferHeight)
{
	if (!bCopied)
	{
		OutRowPitchInPixels = 0;
		if (OutBufferHeight)
		{
			*OutBufferHeight = 0;
		}
		return nullptr;
	}
	check(!bLocked);
	bLocked = true;
	OutRowPitchInPixels = RowPitchInPixels;
	if (OutBufferHeight)
	{
		*OutBufferHeight = BufferHeight;
	}
	return Staging.GetData();
}

void FRHIGPUTextureReadback::Unlock()
{
	bLocked = false;
}

TArray<uint8>& FStandInRHI::TexturePixels(FRHITexture& Texture)
{
	return Texture.Pixels;
}

void FStandInRHI::SetReadbackPollsBeforeReady(int32 Polls)
{
	GPollsBeforeReady = Polls;
}

void FStandInRHI::QueueReadbackPolls(const TArray<int32>& PollsPerCopy)
{
	std::lock_guard Lock(GQueuedPollsMutex);
	GQueuedPolls.Append(PollsPerCopy);
}

void FStandInRHI::SetReadbackRowAlignment(int32 Pixels)
{
	GRowAlignment = Pixels;
}

int32 FStandInRHI::NumLiveReadbacks()
{
	return GLiveReadbacks.load();
}

// Leaves the live count alone, since it tracks existing objects, and does not change counts that
// readbacks have already taken from the queue.
void FStandInRHI::Reset()
{
	GPollsBeforeReady = 0;
	GRowAlignment = 64;
	std::lock_guard Lock(GQueuedPollsMutex);
	GQueuedPolls.Reset();
}
