// UTexture2D: a two-dimensional texture with mip data in bulk-data blocks.
#pragma once

#include "CoreMinimal.h"
#include "Engine/Texture.h"
#include "PixelFormat.h"
#include "Texture2D.generated.h"

struct FUpdateTextureRegion2D;

enum EBulkDataLockFlags : uint32
{
	LOCK_READ_ONLY = 1,
	LOCK_READ_WRITE = 2,
};

/** A block of bytes that is locked for access. */
class ENGINE_API FByteBulkData
{
public:
	/** The bytes, for as long as the lock holds. */
	void* Lock(uint32 LockFlags);
	const void* LockReadOnly() const;
	void Unlock() const;
	bool IsLocked() const { return bLocked; }
	/** Resizes the block while it is locked for writing; returns the bytes. */
	void* Realloc(int64 SizeInBytes);
	int64 GetBulkDataSize() const { return Bytes.Num(); }

private:
	TArray<uint8> Bytes;
	mutable bool bLocked = false;
};

struct ENGINE_API FTexture2DMipMap
{
	int32 SizeX = 0;
	int32 SizeY = 0;
	int32 SizeZ = 1;
	FByteBulkData BulkData;
};

struct ENGINE_API FTexturePlatformData
{
	int32 SizeX = 0;
	int32 SizeY = 0;
	EPixelFormat PixelFormat = PF_Unknown;
	TArray<FTexture2DMipMap> Mips;
};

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
	/** How many region updates the texture took. */
	int32 GetRegionUpdateCount() const { return RegionUpdateCount; }

	FTexturePlatformData* GetPlatformData() { return &PlatformData; }
	const FTexturePlatformData* GetPlatformData() const { return &PlatformData; }

private:
	FTexturePlatformData PlatformData;
	int32 RegionUpdateCount = 0;
};
