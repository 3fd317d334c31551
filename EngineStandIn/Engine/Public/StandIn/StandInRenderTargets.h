// Test controls of render targets and textures: write known pixels into a target and read them back directly,
// and count what reached a texture's render resource.
#pragma once

#include "CoreMinimal.h"
#include "PixelFormat.h"

class UTexture;
class UTexture2D;
class UTextureRenderTarget2D;

class ENGINE_API FStandInRenderTargets
{
public:
	/** UTextureRenderTarget2D::InitCustomFormat (the class is MinimalAPI: other modules do not link it). */
	static void InitCustomFormat(UTextureRenderTarget2D* Target, uint32 InSizeX, uint32 InSizeY, EPixelFormat InOverrideFormat, bool bInForceLinearGamma);

	/** Writes the pixel each call gives (X, Y and the pixel's bytes in the target's format) into the target's
	 *  texture, after the queued render commands ran; false without a resource. */
	static bool WritePixels(UTextureRenderTarget2D* Target, TFunctionRef<void(int32 X, int32 Y, uint8* Pixel)> Fill);

	/** The target's pixels, rows top to bottom without padding; empty without a resource. */
	static TArray<uint8> ReadPixels(UTextureRenderTarget2D* Target);

	/** How many times the texture's render resource was rebuilt (what a renderer would upload). */
	static int32 GetResourceUpdateCount(const UTexture& Texture);
	/** How many region updates the texture took. */
	static int32 GetRegionUpdateCount(const UTexture2D& Texture);
};
