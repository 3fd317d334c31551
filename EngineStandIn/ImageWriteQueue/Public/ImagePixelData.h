// FImagePixelData: the pixels of one picture as a block of memory; TImagePixelData holds them as an array of
// one pixel type. The stand-in's pictures are 8-bit B, G, R, A (FColor) rows without padding.
#pragma once

#include "CoreMinimal.h"
#include "Templates/UniquePtr.h"

struct FImagePixelData
{
	virtual ~FImagePixelData() = default;

	FIntPoint GetSize() const { return Size; }

	/** The pixel memory and its size in bytes; false when there is none. */
	bool GetRawData(const void*& OutRawData, int64& OutSizeBytes) const
	{
		RetrieveData(OutRawData, OutSizeBytes);
		return OutRawData != nullptr && OutSizeBytes > 0;
	}

	/** Whether the memory holds a whole picture of its size. */
	bool IsDataWellFormed() const
	{
		const void* Data = nullptr;
		int64 SizeBytes = 0;
		RetrieveData(Data, SizeBytes);
		return Size.X > 0 && Size.Y > 0 && Data != nullptr && SizeBytes == (int64)Size.X * Size.Y * BytesPerPixel;
	}

	TUniquePtr<FImagePixelData> CopyImageData() const { return Copy(); }

protected:
	FImagePixelData(const FIntPoint& InSize, int32 InBytesPerPixel)
		: Size(InSize)
		, BytesPerPixel(InBytesPerPixel)
	{
	}

private:
	virtual void RetrieveData(const void*& OutDataPtr, int64& OutSizeBytes) const = 0;
	virtual TUniquePtr<FImagePixelData> Copy() const = 0;

	FIntPoint Size;
	int32 BytesPerPixel;
};

template <typename PixelType>
struct TImagePixelData : FImagePixelData
{
	TImagePixelData(const FIntPoint& InSize, TArray64<PixelType>&& InPixels)
		: FImagePixelData(InSize, (int32)sizeof(PixelType))
		, Pixels(MoveTemp(InPixels))
	{
	}

	TArray64<PixelType> Pixels;

private:
	virtual void RetrieveData(const void*& OutDataPtr, int64& OutSizeBytes) const override
	{
		OutDataPtr = Pixels.GetData();
		OutSizeBytes = Pixels.Num() * (int64)sizeof(PixelType);
	}

	virtual TUniquePtr<FImagePixelData> Copy() const override { return MakeUnique<TImagePixelData<PixelType>>(GetSize(), TArray64<PixelType>(Pixels)); }
};
