#include "Engine/TextureRenderTarget.h"
#include "Engine/TextureRenderTarget2D.h"
#include "HAL/UnrealMemory.h"
#include "RenderingThread.h"
#include "StandIn/StandInRHI.h"
#include "StandIn/StandInRenderTargets.h"
#include "TextureResource.h"

namespace
{
	EPixelFormat FormatOf(ETextureRenderTargetFormat Format)
	{
		switch (Format)
		{
		case RTF_R8: return PF_G8;
		case RTF_RGBA8:
		case RTF_RGBA8_SRGB: return PF_B8G8R8A8;
		case RTF_RGBA32f: return PF_A32B32G32R32F;
		default: return PF_A32B32G32R32F;
		}
	}
}

FTextureRenderTargetResource::FTextureRenderTargetResource(FIntPoint InSize, EPixelFormat InFormat)
	: Size(InSize)
	, Format(InFormat)
{
	RenderTargetTextureRHI = new FRHITexture(InSize, InFormat);
}

UTextureRenderTarget::UTextureRenderTarget(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

UTextureRenderTarget2D::UTextureRenderTarget2D(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

EPixelFormat UTextureRenderTarget2D::GetFormat() const
{
	return OverrideFormat != PF_Unknown ? OverrideFormat : FormatOf(RenderTargetFormat);
}

void UTextureRenderTarget2D::InitCustomFormat(uint32 InSizeX, uint32 InSizeY, EPixelFormat InOverrideFormat, bool bInForceLinearGamma)
{
	check(InSizeX > 0 && InSizeY > 0);
	SizeX = (int32)InSizeX;
	SizeY = (int32)InSizeY;
	OverrideFormat = InOverrideFormat;
	bForceLinearGamma = bInForceLinearGamma;
	UpdateResource();
}

void UTextureRenderTarget2D::InitAutoFormat(uint32 InSizeX, uint32 InSizeY)
{
	check(InSizeX > 0 && InSizeY > 0);
	SizeX = (int32)InSizeX;
	SizeY = (int32)InSizeY;
	UpdateResource();
}

void UTextureRenderTarget2D::UpdateResource()
{
	Super::UpdateResource();
	ReleaseRenderResource();
	const EPixelFormat Format = GetFormat();
	if (SizeX > 0 && SizeY > 0 && GetPixelFormatBytes(Format) > 0)
	{
		Resource = new FTextureRenderTargetResource(FIntPoint(SizeX, SizeY), Format);
		ClearPixels();
	}
}

void UTextureRenderTarget2D::UpdateResourceImmediate(bool bClearRenderTarget)
{
	// A new resource starts cleared to ClearColor either way.
	UpdateResource();
}

FTextureRenderTargetResource* UTextureRenderTarget2D::GameThread_GetRenderTargetResource()
{
	return Resource;
}

void UTextureRenderTarget2D::BeginDestroy()
{
	ReleaseRenderResource();
	Super::BeginDestroy();
}

void UTextureRenderTarget2D::ReleaseRenderResource()
{
	if (FTextureRenderTargetResource* Old = Resource)
	{
		Resource = nullptr;
		// Commands queued before this one may still read the old resource.
		ENQUEUE_RENDER_COMMAND(ReleaseRenderTargetResource)([Old](FRHICommandListImmediate&) { delete Old; });
	}
}

void UTextureRenderTarget2D::ClearPixels()
{
	TArray<uint8>& Pixels = FStandInRHI::TexturePixels(*Resource->GetRenderTargetTexture());
	const int32 BytesPerPixel = GetPixelFormatBytes(Resource->GetFormat());
	uint8 Pixel[16] = {};
	if (Resource->GetFormat() == PF_B8G8R8A8)
	{
		const FColor Color = ClearColor.ToFColor(!bForceLinearGamma);
		Pixel[0] = Color.B;
		Pixel[1] = Color.G;
		Pixel[2] = Color.R;
		Pixel[3] = Color.A;
	}
	else if (Resource->GetFormat() == PF_A32B32G32R32F)
	{
		const float Channels[4] = {ClearColor.R, ClearColor.G, ClearColor.B, ClearColor.A};
		FMemory::Memcpy(Pixel, Channels, sizeof(Channels));
	}
	for (int32 Offset = 0; Offset + BytesPerPixel <= Pixels.Num(); Offset += BytesPerPixel)
	{
		FMemory::Memcpy(&Pixels[Offset], Pixel, BytesPerPixel);
	}
}

bool FStandInRenderTargets::WritePixels(UTextureRenderTarget2D* Target, TFunctionRef<void(int32 X, int32 Y, uint8* Pixel)> Fill)
{
	FTextureRenderTargetResource* Resource = Target ? Target->GameThread_GetRenderTargetResource() : nullptr;
	if (!Resource)
	{
		return false;
	}
	FlushRenderingCommands();
	TArray<uint8>& Pixels = FStandInRHI::TexturePixels(*Resource->GetRenderTargetTexture());
	const FIntPoint Size = Resource->GetSizeXY();
	const int32 BytesPerPixel = GetPixelFormatBytes(Resource->GetFormat());
	for (int32 Y = 0; Y < Size.Y; ++Y)
	{
		for (int32 X = 0; X < Size.X; ++X)
		{
			Fill(X, Y, &Pixels[(Y * Size.X + X) * BytesPerPixel]);
		}
	}
	return true;
}

void FStandInRenderTargets::InitCustomFormat(UTextureRenderTarget2D* Target, uint32 InSizeX, uint32 InSizeY, EPixelFormat InOverrideFormat, bool bInForceLinearGamma)
{
	Target->InitCustomFormat(InSizeX, InSizeY, InOverrideFormat, bInForceLinearGamma);
}

TArray<uint8> FStandInRenderTargets::ReadPixels(UTextureRenderTarget2D* Target)
{
	FTextureRenderTargetResource* Resource = Target ? Target->GameThread_GetRenderTargetResource() : nullptr;
	if (!Resource)
	{
		return {};
	}
	FlushRenderingCommands();
	return FStandInRHI::TexturePixels(*Resource->GetRenderTargetTexture());
}
