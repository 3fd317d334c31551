#include "Engine/Texture.h"
#include "Engine/Texture2D.h"
#include "UObject/Package.h"

UTexture::UTexture(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

void UTexture::UpdateResource()
{
	++ResourceUpdateCount;
}

void* FByteBulkData::Lock(uint32 LockFlags)
{
	check(!bLocked);
	bLocked = true;
	return Bytes.GetData();
}

const void* FByteBulkData::LockReadOnly() const
{
	check(!bLocked);
	bLocked = true;
	return Bytes.GetData();
}

void FByteBulkData::Unlock() const
{
	check(bLocked);
	bLocked = false;
}

void* FByteBulkData::Realloc(int64 SizeInBytes)
{
	check(bLocked);
	Bytes.SetNumZeroed((int32)SizeInBytes);
	return Bytes.GetData();
}

UTexture2D::UTexture2D(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

UTexture2D* UTexture2D::CreateTransient(int32 InSizeX, int32 InSizeY, EPixelFormat InFormat, const FName InName)
{
	const int32 BytesPerPixel = GetPixelFormatBytes(InFormat);
	if (InSizeX <= 0 || InSizeY <= 0 || BytesPerPixel == 0 || (int64)InSizeX * InSizeY * BytesPerPixel > (int64)MAX_int32)
	{
		return nullptr;
	}
	UTexture2D* Texture = NewObject<UTexture2D>(GetTransientPackageAsObject(), InName, RF_Transient);
	Texture->PlatformData.SizeX = InSizeX;
	Texture->PlatformData.SizeY = InSizeY;
	Texture->PlatformData.PixelFormat = InFormat;
	FTexture2DMipMap& Mip = Texture->PlatformData.Mips.AddDefaulted_GetRef();
	Mip.SizeX = InSizeX;
	Mip.SizeY = InSizeY;
	Mip.BulkData.Lock(LOCK_READ_WRITE);
	Mip.BulkData.Realloc((int64)InSizeX * InSizeY * BytesPerPixel);
	Mip.BulkData.Unlock();
	return Texture;
}
