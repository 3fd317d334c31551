// The render resources of textures. A render target's resource owns the RHI texture the scene renders into.
#pragma once

#include "CoreMinimal.h"
#include "PixelFormat.h"
#include "RHIResources.h"
#include "UnrealClient.h"

class ENGINE_API FTextureResource
{
public:
	virtual ~FTextureResource() = default;
};

class ENGINE_API FTextureRenderTargetResource : public FTextureResource, public FRenderTarget
{
public:
	FTextureRenderTargetResource(FIntPoint InSize, EPixelFormat InFormat);

	/** The texture the target renders into; read on the render thread. */
	const FTextureRHIRef& GetRenderTargetTexture() const { return RenderTargetTextureRHI; }
	virtual FIntPoint GetSizeXY() const override { return Size; }
	EPixelFormat GetFormat() const { return Format; }

protected:
	virtual bool ReadRawPixels(TArray<uint8>& OutPixels, EPixelFormat& OutFormat) override;

private:
	FIntPoint Size;
	EPixelFormat Format;
	FTextureRHIRef RenderTargetTextureRHI;
};
