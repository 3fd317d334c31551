// The render resources of textures. A render target's resource owns the RHI texture the scene renders into.
#pragma once

#include "CoreMinimal.h"
#include "PixelFormat.h"
#include "RHIResources.h"
#include "Serialization/BulkData.h"
#include "UnrealClient.h"

/** One mip of a 2D texture: its size and its bytes. */
struct FTexture2DMipMap
{
	uint16 SizeX = 0;
	uint16 SizeY = 0;
	uint16 SizeZ = 1;
	FByteBulkData BulkData;
};

class ENGINE_API FTextureResource
{
public:
	virtual ~FTextureResource() = default;
};

class ENGINE_API FTextureRenderTargetResource : public FTextureResource, public FRenderTarget
{
public:
	FTextureRenderTargetResource(FIntPoint InSize, EPixelFormat InFormat);

	virtual FIntPoint GetSizeXY() const override { return Size; }
	EPixelFormat GetFormat() const { return Format; }

protected:
	virtual bool ReadRawPixels(TArray<uint8>& OutPixels, EPixelFormat& OutFormat) override;

private:
	FIntPoint Size;
	EPixelFormat Format;
};
