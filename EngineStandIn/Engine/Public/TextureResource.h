// The render resources of textures. A render target's resource owns the RHI texture the scene renders into.
#pragma once

#include "CoreMinimal.h"
#include "PixelFormat.h"
#include "RHIResources.h"

class ENGINE_API FTextureResource
{
public:
	virtual ~FTextureResource() = default;
};

class ENGINE_API FTextureRenderTargetResource : public FTextureResource
{
public:
	FTextureRenderTargetResource(FIntPoint InSize, EPixelFormat InFormat);

	/** The texture the target renders into; read on the render thread. */
	const FTextureRHIRef& GetRenderTargetTexture() const { return RenderTargetTextureRHI; }
	FIntPoint GetSizeXY() const { return Size; }
	EPixelFormat GetFormat() const { return Format; }

private:
	FIntPoint Size;
	EPixelFormat Format;
	FTextureRHIRef RenderTargetTextureRHI;
};
