// UTexture2D: a two-dimensional texture with mip data in bulk-data blocks.
#pragma once

#include "CoreMinimal.h"
#include "Engine/Texture.h"
#include "PixelFormat.h"
#include "Texture2D.generated.h"

struct FUpdateTextureRegion2D;

UCLASS()
class ENGINE_API UTexture2D : public UTexture
{
	GENERATED_BODY()

public:
	UTexture2D(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** A new transient texture of that size and format with one mip of zeroed bytes; null for a bad size. */
	static UTexture2D* CreateTransient(int32 InSizeX, int32 InSizeY, EPixelFormat InFormat = PF_B8G8R8A8, const FName InName = NAME_None);

	int32 GetSizeX() const { return PlatformData.SizeX; }
	int32 GetSizeY() const { return PlatformData.SizeY; }
	EPixelFormat GetPixelFormat() const { return PlatformData.PixelFormat; }
	virtual float GetSurfaceWidth() const override { return static_cast<float>(GetSizeX()); }
	virtual float GetSurfaceHeight() const override { return static_cast<float>(GetSizeY()); }

	/**
	 * Writes the regions of the source (rows SrcPitch bytes apart, SrcBpp bytes a pixel) into the mip. There is
	 * no render thread to wait for here: the bytes land at once, then DataCleanupFunc runs with the source and
	 * the regions, which the caller hands over. Regions outside the mip are cut to it.
	 */
	void UpdateTextureRegions(int32 MipIndex, uint32 NumRegions, const FUpdateTextureRegion2D* Regions, uint32 SrcPitch, uint32 SrcBpp, uint8* SrcData,
		TFunction<void(uint8* SrcData, const FUpdateTextureRegion2D* Regions)> DataCleanupFunc = [](uint8*, const FUpdateTextureRegion2D*) {});

	FTexturePlatformData* GetPlatformData() { return &PlatformData; }
	const FTexturePlatformData* GetPlatformData() const { return &PlatformData; }

private:
	friend class FStandInRenderTargets;

	FTexturePlatformData PlatformData;
	/** How many region updates the texture took. */
	int32 RegionUpdateCount = 0;
};
