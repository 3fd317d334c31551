// FRenderTarget: a surface the renderer draws into, whose pixels can be read back on the game thread; and
// FViewport, the render target of an editor or game viewport.
#pragma once

#include "CoreMinimal.h"
#include "PixelFormat.h"
#include "RHIResources.h"
#include "RHITypes.h"

class ENGINE_API FRenderTarget
{
public:
	virtual ~FRenderTarget() = default;

	virtual FIntPoint GetSizeXY() const = 0;
	/** The texture the target renders into; read on the render thread. */
	virtual const FTextureRHIRef& GetRenderTargetTexture() const { return RenderTargetTextureRHI; }

	/**
	 * Waits for the queued rendering, then reads the rectangle (all of the target for an empty one) as 8-bit
	 * BGRA colours, row by row. False when the target has nothing to read or a format that cannot be read.
	 */
	bool ReadPixels(TArray<FColor>& OutImageData, FReadSurfaceDataFlags InFlags = FReadSurfaceDataFlags(RCM_UNorm, CubeFace_MAX), FIntRect InRect = FIntRect(0, 0, 0, 0));

protected:
	/** The target's pixels in its pixel format, rows top to bottom without padding; empty when it has none. */
	virtual bool ReadRawPixels(TArray<uint8>& OutPixels, EPixelFormat& OutFormat) { return false; }

	FTextureRHIRef RenderTargetTextureRHI;
};

/** The surface of a viewport, sized by its window. */
class ENGINE_API FViewport : public FRenderTarget
{
public:
	FViewport() = default;

	virtual FIntPoint GetSizeXY() const override { return FIntPoint(int32(SizeX), int32(SizeY)); }
	/** Sets the size the viewport has before its window reports one. */
	void SetInitialSize(FIntPoint InitialSizeXY)
	{
		SizeX = uint32(FMath::Max(InitialSizeXY.X, 0));
		SizeY = uint32(FMath::Max(InitialSizeXY.Y, 0));
	}

protected:
	uint32 SizeX = 0;
	uint32 SizeY = 0;
};
