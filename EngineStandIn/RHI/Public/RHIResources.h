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

/** A rectangle of a texture (X2, Y2 exclusive); all -1 means the whole texture. */
struct FResolveRect
{
	int32 X1 = -1;
	int32 Y1 = -1;
	int32 X2 = -1;
	int32 Y2 = -1;

	FResolveRect() = default;
	FResolveRect(int32 InX1, int32 InY1, int32 InX2, int32 InY2)
		: X1(InX1)
		, Y1(InY1)
		, X2(InX2)
		, Y2(InY2)
	{
	}

	bool IsValid() const { return X1 >= 0 && Y1 >= 0 && X2 - X1 > 0 && Y2 - Y1 > 0; }
};
