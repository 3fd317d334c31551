#include "ZizevaProjectSettings.h"

const UZizevaProjectSettings* UZizevaProjectSettings::Get()
{
	return GetDefault<UZizevaProjectSettings>();
}

FName UZizevaProjectSettings::GetCategoryName() const
{
	return FName(TEXT("Plugins"));
}

FZizevaCaptureSwitches UZizevaProjectSettings::CaptureSwitches() const
{
	FZizevaCaptureSwitches Switches;
	Switches.bFade = bCaptureFade;
	Switches.bMotionBlur = bCaptureMotionBlur;
	Switches.bDepthOfField = bCaptureDepthOfField;
	return Switches;
}

FZizevaCaptureQualityValues UZizevaProjectSettings::QualityPreset(EZizevaCaptureQuality Quality)
{
	// Long edge, warm-up of a still; long edge, warm-up, samples of a clip; clip and clay bitrates (average, maximum).
	switch (Quality)
	{
	case EZizevaCaptureQuality::Draft:
		return FZizevaCaptureQualityValues{1280, 0, 1280, 16, 1, 4.0f, 6.0f, 1.5f, 2.0f};
	case EZizevaCaptureQuality::High:
		return FZizevaCaptureQualityValues{3840, 16, 3840, 48, 8, 22.0f, 30.0f, 3.0f, 4.0f};
	case EZizevaCaptureQuality::Standard:
	default:
		return FZizevaCaptureQualityValues{1920, 8, 1920, 32, 4, 9.0f, 12.0f, 3.0f, 4.0f};
	}
}

FZizevaCaptureQualityValues UZizevaProjectSettings::ResolveQuality() const
{
	FZizevaCaptureQualityValues Values = QualityPreset(CaptureQuality);
	if (CaptureLongEdge > 0)
	{
		Values.StillLongEdge = CaptureLongEdge;
	}
	if (ClipLongEdge > 0)
	{
		Values.ClipLongEdge = ClipLongEdge;
	}
	if (ClipWarmUpFrames > 0)
	{
		Values.ClipWarmUpFrames = ClipWarmUpFrames;
	}
	return Values;
}
