#include "Engine/Texture.h"
#include "Engine/Texture2D.h"
#include "HAL/UnrealMemory.h"
#include "RHI.h"
#include "StandIn/StandInRenderTargets.h"
#include "UObject/Package.h"

UTexture::UTexture(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

void UTexture::UpdateResource()
{
	++ResourceUpdateCount;
}

UTexture2D::UTexture2D(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

UTexture2D* UTexture2D::CreateTransient(int32 InSizeX, int32 InSizeY, EPixelFormat InFormat, const FName InName)
{
	const int32 BytesPerPixel = GetPixelFormatBytes(InFormat);
	if (InSizeX <= 0 || InSizeY <= 0 || InSizeX > MAX_uint16 || InSizeY > MAX_uint16 || BytesPerPixel == 0 || (int64)InSizeX * InSizeY * BytesPerPixel > (int64)MAX_int32)
	{
		return nullptr;
	}
	UTexture2D* Texture = NewObject<UTexture2D>(GetTransientPackageAsObject(), InName, RF_Transient);
	Texture->PlatformData.SizeX = InSizeX;
	Texture->PlatformData.SizeY = InSizeY;
	Texture->PlatformData.PixelFormat = InFormat;
	FTexture2DMipMap& Mip = Texture->PlatformData.Mips.AddDefaulted_GetRef();
	Mip.SizeX = (uint16)InSizeX;
	Mip.SizeY = (uint16)InSizeY;
	Mip.BulkData.Lock(LOCK_READ_WRITE);
	Mip.BulkData.Realloc((int64)InSizeX * InSizeY * BytesPerPixel);
	Mip.BulkData.Unlock();
	return Texture;
}

void UTexture2D::UpdateTextureRegions(int32 MipIndex, uint32 NumRegions, const FUpdateTextureRegion2D* Regions, uint32 SrcPitch, uint32 SrcBpp, uint8* SrcData,
	TFunction<void(uint8* SrcData, const FUpdateTextureRegion2D* Regions)> DataCleanupFunc)
{
	++RegionUpdateCount;
	const int32 BytesPerPixel = GetPixelFormatBytes(PlatformData.PixelFormat);
	if (PlatformData.Mips.IsValidIndex(MipIndex) && Regions && SrcData && SrcBpp == uint32(BytesPerPixel) && BytesPerPixel > 0)
	{
		FTexture2DMipMap& Mip = PlatformData.Mips[MipIndex];
		uint8* Dest = static_cast<uint8*>(Mip.BulkData.Lock(LOCK_READ_WRITE));
		const int64 DestPitch = int64(Mip.SizeX) * BytesPerPixel;
		for (uint32 RegionIndex = 0; RegionIndex < NumRegions; ++RegionIndex)
		{
			const FUpdateTextureRegion2D& Region = Regions[RegionIndex];
			const int64 Width = FMath::Min<int64>(Region.Width, int64(Mip.SizeX) - int64(Region.DestX));
			const int64 Height = FMath::Min<int64>(Region.Height, int64(Mip.SizeY) - int64(Region.DestY));
			if (Width <= 0 || Height <= 0 || Region.SrcX < 0 || Region.SrcY < 0)
			{
				continue;
			}
			for (int64 Row = 0; Row < Height; ++Row)
			{
				FMemory::Memcpy(Dest + (int64(Region.DestY) + Row) * DestPitch + int64(Region.DestX) * BytesPerPixel,
					SrcData + (int64(Region.SrcY) + Row) * int64(SrcPitch) + int64(Region.SrcX) * BytesPerPixel, Width * BytesPerPixel);
			}
		}
		Mip.BulkData.Unlock();
	}
	if (DataCleanupFunc)
	{
		DataCleanupFunc(SrcData, Regions);
	}
}

int32 FStandInRenderTargets::GetResourceUpdateCount(const UTexture& Texture)
{
	return Texture.ResourceUpdateCount;
}

int32 FStandInRenderTargets::GetRegionUpdateCount(const UTexture2D& Texture)
{
	return Texture.RegionUpdateCount;
}
