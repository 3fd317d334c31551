// A picture of the level editor's perspective viewport, at once and without the job queue: one scene
// capture through the viewport's camera, a synchronous pixel read, a PNG and its SHA-256. Game thread.
#include "Components/SceneCaptureComponent2D.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/Engine.h"
#include "Engine/TextureRenderTarget2D.h"
#include "IImageWrapperModule.h"
#include "LevelEditorViewport.h"
#include "TextureResource.h"
#include "UnrealClient.h"
#include "Capture/ZizevaFrameCapture.h"
#include "Shared/ZizevaReflectedCalls.h"

namespace
{
	const FIntPoint DefaultViewportSize(1920, 1080);
	constexpr int32 MaxViewportWidth = 1920;
	/** The zlib level the viewport picture is written with. */
	constexpr int32 ViewportPngQuality = -3;

	FLevelEditorViewportClient* PerspectiveViewport()
	{
		if (GCurrentLevelEditingViewportClient && GCurrentLevelEditingViewportClient->IsPerspective())
		{
			return GCurrentLevelEditingViewportClient;
		}
		for (FLevelEditorViewportClient* Client : GEditor->GetLevelViewportClients())
		{
			if (Client && Client->IsPerspective())
			{
				return Client;
			}
		}
		return nullptr;
	}
}

FIntPoint ZizevaFrameCapture::ViewportCaptureSize(int32 LongEdge, FIntPoint ViewportSize)
{
	if (ViewportSize.X <= 0 || ViewportSize.Y < 1)
	{
		ViewportSize = DefaultViewportSize;
	}
	const double Width = LongEdge >= 1 ? double(FMath::Clamp(LongEdge, 16, 8192)) : double(FMath::Min(ViewportSize.X, MaxViewportWidth));
	return FIntPoint(2 * FMath::Max(1, FMath::RoundToInt32(Width / 2.0)), 2 * FMath::Max(1, FMath::RoundToInt32(Width * ViewportSize.Y / ViewportSize.X / 2.0)));
}

bool FZizevaFrameCapture::CaptureViewport(int32 LongEdge, TArray<uint8>& OutBytes, FString& OutHash, FString& OutError)
{
	check(IsInGameThread());
	UWorld* World = GEditor ? GEditor->GetEditorWorldContext().World() : nullptr;
	if (!World)
	{
		OutError = TEXT("No editor world");
		return false;
	}
	FLevelEditorViewportClient* Client = PerspectiveViewport();
	if (!Client)
	{
		OutError = TEXT("No perspective level viewport");
		return false;
	}
	const FIntPoint Size = ZizevaFrameCapture::ViewportCaptureSize(LongEdge, Client->Viewport ? Client->Viewport->GetSizeXY() : FIntPoint(0, 0));

	USceneCaptureComponent2D* Component = GetSceneCapture(World);
	UTextureRenderTarget2D* Target = Component ? GetBeautyTarget(Size) : nullptr;
	if (!Component || !Target)
	{
		OutError = TEXT("Failed to create the scene capture");
		return false;
	}
	Component->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
	Component->TextureTarget = Target;
	Component->SetWorldLocationAndRotation(Client->GetViewLocation(), Client->GetViewRotation());
	Component->ProjectionType = ECameraProjectionMode::Perspective;
	Component->FOVAngle = Client->ViewFOV;
	Component->PostProcessSettings = FPostProcessSettings();
	Component->PostProcessBlendWeight = 0.0f;
	if (!ZizevaReflectedCalls::SetShowFlagSettings(Component, TArray<FEngineShowFlagsSetting>()))
	{
		OutError = TEXT("The scene capture's show flags could not be set (SetShowFlagSettings could not be called)");
		return false;
	}
	if (!ZizevaReflectedCalls::CaptureScene(Component))
	{
		OutError = TEXT("The scene capture could not render the viewport (CaptureScene could not be called)");
		return false;
	}

	FTextureRenderTargetResource* Resource = Target->GameThread_GetRenderTargetResource();
	if (!Resource)
	{
		OutError = TEXT("Render target has no resource");
		return false;
	}
	FReadSurfaceDataFlags Flags(RCM_UNorm, CubeFace_MAX);
	Flags.SetLinearToGamma(false);
	Flags.SetMaxDepthRange(16000.0f);
	Flags.SetOutputStencil(false);
	Flags.SetMip(0);
	TArray<FColor> Pixels;
	if (!Resource->ReadPixels(Pixels, Flags))
	{
		OutError = TEXT("ReadPixels failed");
		return false;
	}
	const int32 PixelCount = Size.X * Size.Y;
	if (Pixels.Num() < PixelCount)
	{
		OutError = TEXT("Short pixel readback");
		return false;
	}
	Pixels.SetNum(PixelCount);
	for (FColor& Pixel : Pixels)
	{
		Pixel.A = 255;
	}
	if (!ZizevaFrameCapture::EncodeImage(Pixels, Size, EImageFormat::PNG, ViewportPngQuality, OutBytes, OutError))
	{
		return false;
	}
	OutHash = ZizevaFrameCapture::Sha256Hex(OutBytes);
	return true;
}
