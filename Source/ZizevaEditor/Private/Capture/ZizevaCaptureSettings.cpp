// How a still is made before the capture runs it: the request of a sync still, the anti-aliasing and
// warm-up of its captures, and the temporal weights that make a warm-up series average evenly.
#include "Capture/ZizevaCaptureConfig.h"
#include "ZizevaEditorModule.h"
#include "Capture/ZizevaFrameCapture.h"

namespace ZizevaFrameCapture
{
	FZizevaCaptureSettings MakeCaptureSettings(const FString& AspectRatio)
	{
		const UZizevaProjectSettings* Project = UZizevaProjectSettings::Get();
		const FZizevaCaptureQualityValues Quality = Project->ResolveQuality();

		FZizevaCaptureSettings Settings;
		Settings.AspectRatio = AspectRatio;
		Settings.LongEdge = Quality.StillLongEdge;
		Settings.AspectPolicy = ToCaptureEnum((uint8)Project->CaptureAspectPolicy);
		Settings.SettleTicks = Project->CaptureSettleTicks;
		Settings.WarmUpCaptures = Quality.StillWarmUpFrames;
		Settings.StillRenderer = Project->StillRenderer;
		Settings.bJpeg = Project->StillFormat == EZizevaStillFormat::Jpeg;
		Settings.bObjectList = Project->bCaptureObjectList;
		Settings.Switches = ZizevaCaptureConfig::EffectiveSwitches(FZizevaEditorModule::GetServices()).Switches;
		return Settings;
	}

	FZizevaStillAntiAliasing ChooseStillAntiAliasing(uint8 Renderer, int32 WarmUpCaptures)
	{
		FZizevaStillAntiAliasing Result;
		Result.Method = 1;
		if (WarmUpCaptures <= 0 || Renderer == (uint8)EZizevaStillRenderer::SceneCaptureFxaa)
		{
			return Result;
		}
		Result.WarmUpCaptures = WarmUpCaptures;
		if (Renderer == (uint8)EZizevaStillRenderer::SceneCaptureTaa)
		{
			Result.Method = 2;
			Result.bEvenTaaWeights = true;
		}
		else
		{
			Result.Method = 4;
		}
		return Result;
	}

	float TaaCurrentFrameWeight(int32 Index)
	{
		return Index < 1 ? 1.0f : 1.0f / (float)(Index + 1);
	}

	uint8 ToCaptureEnum(uint8 Value)
	{
		return Value == 1 || Value == 2 ? Value : 0;
	}
}
