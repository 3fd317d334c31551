/*
 * Copies a rectangle of a render target into CPU memory through a GPU readback. One shared state
 * carries the request: StartReadback records its size and enqueues the copy, PollReadback is
 * called again and again until the GPU has finished and the rows are unpacked, and the two readers
 * then take stencil bytes or depth floats from the packed pixels. The readback object is created,
 * locked and reset on the render thread, while callers watch the done and failed flags. Each
 * render command holds its own reference to the state, so a caller may drop its pointer early.
 */
#include "ZizevaCaptureReadback.h"

#include "Engine/TextureRenderTarget2D.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "HAL/UnrealMemory.h"
#include "ProfilingDebugging/CpuProfilerTrace.h"
#include "RHIGPUReadback.h"
#include "RenderGraphBuilder.h"
#include "RenderGraphUtils.h"
#include "RenderingThread.h"
#include "TextureResource.h"
#include "ZizevaFrameCapture.h"

namespace
{
	void MarkFailed(FReadbackState& State)
	{
		// The failure goes first: whoever sees bDone must already find bFailed, or a failed
		// readback would pass for a finished one.
		State.bFailed = true;
		State.bDone = true;
	}

	/** The pixel count of the state's rectangle; 0 when it does not fit an int32. */
	int32 PixelCount(const FReadbackState& State)
	{
		// Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32.
		const int64 Count = (int64)State.Size.X * State.Size.Y;
		return State.Size.X > 0 && State.Size.Y > 0 && Count <= (int64)MAX_int32 ? (int32)Count : 0;
	}
}

// Defined here because destroying the owned readback needs its complete type.
FReadbackState::~FReadbackState() = default;

namespace ZizevaFrameCapture
{
	// Pitch is in bytes and may include padding. For 3 pixels of 4 bytes and a pitch of 256, row 1
	// is read at byte 256 and written at byte 12. Unusable input leaves Out empty.
	void UnpackRows(const uint8* Source, int32 Pitch, int32 BytesPerPixel, FIntPoint Size, TArray<uint8>& Out)
	{
		Out.Reset();
		if (!Source || BytesPerPixel <= 0 || Size.X <= 0 || Size.Y <= 0)
		{
			return;
		}
		const int64 RowBytes = (int64)BytesPerPixel * Size.X;
		if (Pitch < RowBytes || RowBytes * Size.Y > (int64)MAX_int32)
		{
			return;
		}
		Out.SetNumUninitialized((int32)(RowBytes * Size.Y));
		if (Pitch == RowBytes)
		{
			FMemory::Memcpy(Out.GetData(), Source, Out.Num());
			return;
		}
		uint8* Dest = Out.GetData();
		for (int32 Row = 0; Row < Size.Y; ++Row)
		{
			FMemory::Memcpy(Dest + Row * RowBytes, Source + (int64)Row * Pitch, RowBytes);
		}
	}

	// The result is never null: a bad target or empty rectangle gives a state that is already done
	// and failed, so callers handle both alike.
	TSharedPtr<FReadbackState> StartReadback(UTextureRenderTarget2D* Target, const FIntRect& Rect, int32 BytesPerPixel)
	{
		TSharedPtr<FReadbackState> State = MakeShared<FReadbackState>();
		State->Size = FIntPoint(Rect.Max.X - Rect.Min.X, Rect.Max.Y - Rect.Min.Y);
		State->BytesPerPixel = BytesPerPixel;
		FTextureRenderTargetResource* Resource = Target ? Target->GameThread_GetRenderTargetResource() : nullptr;
		if (!Resource || State->Size.X <= 0 || State->Size.Y <= 0)
		{
			MarkFailed(*State);
			return State;
		}
		ENQUEUE_RENDER_COMMAND(ZizevaCaptureEnqueueReadback)([State, Resource, Rect](FRHICommandListImmediate& RHICmdList)
		{
			TRACE_CPUPROFILER_EVENT_SCOPE(ZizevaCapture_ReadbackEnqueue);
			FRHITexture* Texture = Resource->GetRenderTargetTexture();
			if (!Texture)
			{
				MarkFailed(*State);
				return;
			}
			FRDGBuilder GraphBuilder(RHICmdList, FRDGEventName(), ERDGBuilderFlags::None, GMaxRHIShaderPlatform);
			const FRDGTextureRef Source = RegisterExternalTexture(GraphBuilder, Texture, TEXT("ZizevaFrameCapture"));
			State->Readback = MakeUnique<FRHIGPUTextureReadback>(TEXT("ZizevaFrameCapture"));
			AddEnqueueCopyPass(GraphBuilder, State->Readback.Get(), Source, FResolveRect(Rect.Min.X, Rect.Min.Y, Rect.Max.X, Rect.Max.Y), 0);
			GraphBuilder.Execute();
		});
		return State;
	}

	void PollReadback(const TSharedPtr<FReadbackState>& State)
	{
		// The exchange stands last so that the flag is raised only when a command really follows;
		// while one is queued, further polls do nothing.
		if (!State.IsValid() || State->bDone || State->bResolveQueued.exchange(true))
		{
			return;
		}
		ENQUEUE_RENDER_COMMAND(ZizevaCaptureResolveReadback)([State](FRHICommandListImmediate&)
		{
			// Tested again because the state may have been finished or released since the command
			// was queued.
			if (!State->bDone && State->Readback.IsValid() && State->Readback->IsReady())
			{
				TRACE_CPUPROFILER_EVENT_SCOPE(ZizevaCapture_ReadbackResolve);
				int32 RowPitchInPixels = 0;
				int32 BufferHeight = 0;
				const uint8* Data = static_cast<const uint8*>(State->Readback->Lock(RowPitchInPixels, &BufferHeight));
				// Lock reports the pitch in pixels, and the buffer may be larger than the
				// rectangle but not smaller.
				if (Data && RowPitchInPixels >= State->Size.X && BufferHeight >= State->Size.Y)
				{
					UnpackRows(Data, RowPitchInPixels * State->BytesPerPixel, State->BytesPerPixel, State->Size, State->Pixels);
				}
				else
				{
					State->bFailed = true;
				}
				State->Readback->Unlock();
				State->Readback.Reset();
				// Set after the pixels are in place, since it tells other threads that they may
				// read them.
				State->bDone = true;
			}
			// Also cleared when the GPU was not ready, or no later poll could try again.
			State->bResolveQueued = false;
		});
	}

	// Gives up on a readback. A finished state turns into a failed one too, so its pixels are no
	// longer handed out.
	void ReleaseReadback(const TSharedPtr<FReadbackState>& State)
	{
		if (!State.IsValid())
		{
			return;
		}
		MarkFailed(*State);
		ENQUEUE_RENDER_COMMAND(ZizevaCaptureReleaseReadback)([State](FRHICommandListImmediate&) { State->Readback.Reset(); });
	}

	bool WaitForReadback(TSharedPtr<FReadbackState>& State, double TimeLimitSeconds)
	{
		TRACE_CPUPROFILER_EVENT_SCOPE(ZizevaCapture_ReadbackWait);
		const double Deadline = FPlatformTime::Seconds() + TimeLimitSeconds;
		while (State.IsValid() && !State->bDone)
		{
			PollReadback(State);
			// Runs the queued resolve to its end, so bDone is current when tested. The deadline
			// comes after it, which gives even a limit of 0 one attempt.
			FlushRenderingCommands();
			if (State->bDone)
			{
				break;
			}
			if (FPlatformTime::Seconds() > Deadline)
			{
				ReleaseReadback(State);
				FlushRenderingCommands();
				return false;
			}
			FPlatformProcess::SleepNoStats(0.0005f);
		}
		return State.IsValid() && !State->bFailed;
	}

	bool HasReadbackPixels(const TSharedPtr<FReadbackState>& State, int32 NumPixels)
	{
		return State.IsValid() && State->bDone && !State->bFailed && NumPixels >= 0
			&& (int64)State->Pixels.Num() >= (int64)NumPixels * State->BytesPerPixel;
	}

	bool ReadStencilBytes(const TSharedPtr<FReadbackState>& State, TArray<uint8>& OutBytes)
	{
		const int32 Count = State.IsValid() ? PixelCount(*State) : 0;
		if (Count <= 0 || !HasReadbackPixels(State, Count) || State->BytesPerPixel != 4)
		{
			return false;
		}
		OutBytes.SetNumUninitialized(Count);
		const uint8* Pixels = State->Pixels.GetData();
		for (int32 Index = 0; Index < Count; ++Index)
		{
			// Takes the third byte of each pixel: pixel 0 gives byte 2, pixel 1 gives byte 6.
			OutBytes[Index] = Pixels[Index * 4 + 2];
		}
		return true;
	}

	bool ReadDepthFloats(const TSharedPtr<FReadbackState>& State, TArray<float>& OutDepths)
	{
		const int32 Count = State.IsValid() ? PixelCount(*State) : 0;
		if (Count <= 0 || !HasReadbackPixels(State, Count) || State->BytesPerPixel != 16)
		{
			return false;
		}
		OutDepths.SetNumUninitialized(Count);
		const uint8* Pixels = State->Pixels.GetData();
		for (int32 Index = 0; Index < Count; ++Index)
		{
			// Takes the first four of each 16 bytes, copied because a byte array promises no float
			// alignment.
			FMemory::Memcpy(&OutDepths[Index], Pixels + (int64)Index * 16, sizeof(float));
		}
		return true;
	}
}
