// Render resources of the RHI. A texture keeps its pixels in memory, rows top to bottom without padding.
#pragma once

#include "CoreMinimal.h"
#include "PixelFormat.h"
#include "Templates/RefCounting.h"

class FStandInRHI;

class RHI_API FRHIResource : public FRefCountBase
{
};

class RHI_API FRHITexture : public FRHIResource
{
public:
	FRHITexture(FIntPoint InSize, EPixelFormat InFormat);

	FIntPoint GetSizeXY() const { return Size; }
	EPixelFormat GetFormat() const { return Format; }

private:
	friend class FStandInRHI;

	FIntPoint Size;
	EPixelFormat Format;
	TArray<uint8> Pixels;
};

using FTextureRHIRef = TRefCountPtr<FRHITexture>;
