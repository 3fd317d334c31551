#include "UnrealClient.h"

#include "HAL/UnrealMemory.h"
#include "RenderingThread.h"
#include "StandIn/StandInRHI.h"
#include "TextureResource.h"

bool FRenderTarget::ReadPixels(TArray<FColor>& OutImageData, FReadSurfaceDataFlags InFlags, FIntRect InRect)
{
	TArray<uint8> Raw;
	EPixelFormat Format = PF_Unknown;
	if (!ReadRawPixels(Raw, Format))
	{
		return false;
	}
	const FIntPoint Size = GetSizeXY();
	const int32 BytesPerPixel = GetPixelFormatBytes(Format);
	if (BytesPerPixel == 0 || Format == PF_G8 || Size.X <= 0 || Size.Y <= 0 || Raw.Num() < int64(Size.X) * Size.Y * BytesPerPixel)
	{
		return false;
	}
	if (InRect.Width() <= 0 || InRect.Height() <= 0)
	{
		InRect = FIntRect(0, 0, Size.X, Size.Y);
	}
	InRect = FIntRect(FMath::Max(InRect.Min.X, 0), FMath::Max(InRect.Min.Y, 0), FMath::Min(InRect.Max.X, Size.X), FMath::Min(InRect.Max.Y, Size.Y));
	if (InRect.Width() <= 0 || InRect.Height() <= 0)
	{
		return false;
	}

	OutImageData.Reset(InRect.Width() * InRect.Height());
	for (int32 Y = InRect.Min.Y; Y < InRect.Max.Y; ++Y)
	{
		for (int32 X = InRect.Min.X; X < InRect.Max.X; ++X)
		{
			const uint8* Pixel = &Raw[(int64(Y) * Size.X + X) * BytesPerPixel];
			switch (Format)
			{
			case PF_B8G8R8A8:
				OutImageData.Add(FColor(Pixel[2], Pixel[1], Pixel[0], Pixel[3]));
				break;
			case PF_R8G8B8A8:
				OutImageData.Add(FColor(Pixel[0], Pixel[1], Pixel[2], Pixel[3]));
				break;
			default:
			{
				float Channels[4];
				FMemory::Memcpy(Channels, Pixel, sizeof(Channels));
				FLinearColor Color(Channels[0], Channels[1], Channels[2], Channels[3]);
				// Unsigned normalised reading clamps to 0..1.
				Color = FLinearColor(FMath::Clamp(Color.R, 0.f, 1.f), FMath::Clamp(Color.G, 0.f, 1.f), FMath::Clamp(Color.B, 0.f, 1.f), FMath::Clamp(Color.A, 0.f, 1.f));
				OutImageData.Add(Color.ToFColor(InFlags.GetLinearToGamma()));
				break;
			}
			}
		}
	}
	return true;
}

bool FTextureRenderTargetResource::ReadRawPixels(TArray<uint8>& OutPixels, EPixelFormat& OutFormat)
{
	if (!RenderTargetTextureRHI.IsValid())
	{
		return false;
	}
	FlushRenderingCommands();
	OutPixels = FStandInRHI::TexturePixels(*RenderTargetTextureRHI);
	OutFormat = Format;
	return true;
}
