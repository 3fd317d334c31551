// UTexture: the base of textures, and FTexturePlatformData, a texture's mips in its pixel format. Here there is
// no renderer: a texture's render resource is only counted.
#pragma once

#include "CoreMinimal.h"
#include "PixelFormat.h"
#include "TextureResource.h"
#include "UObject/Object.h"
#include "Texture.generated.h"

struct FTexturePlatformData
{
	int32 SizeX = 0;
	int32 SizeY = 0;
	EPixelFormat PixelFormat = PF_Unknown;
	TArray<FTexture2DMipMap> Mips;
};

UCLASS(Abstract)
class ENGINE_API UTexture : public UObject
{
	GENERATED_BODY()

public:
	UTexture(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** The size of the texture's surface in pixels (0 for a texture without one). */
	virtual float GetSurfaceWidth() const { return 0.0f; }
	virtual float GetSurfaceHeight() const { return 0.0f; }

	/** Rebuilds the render resource from the texture's data. */
	virtual void UpdateResource();

private:
	friend class FStandInRenderTargets;

	/** How many times the render resource was rebuilt (what a renderer would upload). */
	int32 ResourceUpdateCount = 0;
};
