// UTextureRenderTarget2D: a two-dimensional render target. Its resource is remade by UpdateResource; the old
// one is freed on the render thread after the commands already queued.
#pragma once

#include "CoreMinimal.h"
#include "Engine/TextureRenderTarget.h"
#include "PixelFormat.h"
#include "TextureRenderTarget2D.generated.h"

enum ETextureRenderTargetFormat : int
{
	RTF_R8,
	RTF_RG8,
	RTF_RGBA8,
	RTF_RGBA8_SRGB,
	RTF_R16f,
	RTF_RG16f,
	RTF_RGBA16f,
	RTF_R32f,
	RTF_RG32f,
	RTF_RGBA32f,
	RTF_RGB10A2,
};

/** A MinimalAPI class, as in the engine: other modules link its type; the plugin sets the size and format through
 *  the public properties and remakes the resource through the virtual UpdateResource. */
UCLASS(MinimalAPI)
class UTextureRenderTarget2D : public UTextureRenderTarget
{
	GENERATED_BODY()

public:
	UTextureRenderTarget2D(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Sets size and pixel format and remakes the resource. */
	void InitCustomFormat(uint32 InSizeX, uint32 InSizeY, EPixelFormat InOverrideFormat, bool bInForceLinearGamma);
	/** Sets the size with the format of RenderTargetFormat and remakes the resource. */
	void InitAutoFormat(uint32 InSizeX, uint32 InSizeY);
	/** Remakes the resource at once, cleared to ClearColor when asked. */
	void UpdateResourceImmediate(bool bClearRenderTarget = true);

	virtual void UpdateResource() override;
	virtual FTextureRenderTargetResource* GameThread_GetRenderTargetResource() override;
	virtual void BeginDestroy() override;

	EPixelFormat GetFormat() const;
	virtual float GetSurfaceWidth() const override { return static_cast<float>(SizeX); }
	virtual float GetSurfaceHeight() const override { return static_cast<float>(SizeY); }

	UPROPERTY()
	int32 SizeX = 1;

	UPROPERTY()
	int32 SizeY = 1;

	FLinearColor ClearColor = FLinearColor(0.0f, 1.0f, 0.0f, 1.0f);
	ETextureRenderTargetFormat RenderTargetFormat = RTF_RGBA16f;
	bool bForceLinearGamma = false;
	EPixelFormat OverrideFormat = PF_Unknown;

private:
	void ReleaseRenderResource();
	void ClearPixels();

	FTextureRenderTargetResource* Resource = nullptr;
};
