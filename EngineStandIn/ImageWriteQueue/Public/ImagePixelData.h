// FImagePixelData: the pixels of one rendered picture, 8-bit B, G, R, A rows without padding.
#pragma once

#include "CoreMinimal.h"
#include "Templates/UniquePtr.h"

struct FImagePixelData
{
	FImagePixelData(FIntPoint InSize, TArray<uint8> InBytes) : Size(InSize), Bytes(MoveTemp(InBytes)) {}
	virtual ~FImagePixelData() = default;

	FIntPoint GetSize() const { return Size; }
	const TArray<uint8>& GetBytes() const { return Bytes; }
	/** Whether the picture holds a whole image of its size. */
	bool IsDataWellFormed() const { return Size.X > 0 && Size.Y > 0 && (int64)Bytes.Num() == (int64)Size.X * Size.Y * 4; }
	TUniquePtr<FImagePixelData> CopyImageData() const { return MakeUnique<FImagePixelData>(Size, Bytes); }

private:
	FIntPoint Size;
	TArray<uint8> Bytes;
};
