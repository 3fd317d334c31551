// FPostProcessSettings: the post-process values a view or camera overrides; each value counts only while its
// bOverride_ flag is set.
#pragma once

#include "CoreMinimal.h"

struct FPostProcessSettings
{
	uint8 bOverride_DepthOfFieldFocalDistance : 1;
	uint8 bOverride_DepthOfFieldFstop : 1;
	uint8 bOverride_MotionBlurAmount : 1;

	/** Distance to the plane in focus, centimetres. */
	float DepthOfFieldFocalDistance = 1000.0f;
	/** Aperture as an f-number. */
	float DepthOfFieldFstop = 4.0f;
	/** Strength of motion blur, 0 off. */
	float MotionBlurAmount = 0.5f;

	FPostProcessSettings()
		: bOverride_DepthOfFieldFocalDistance(0)
		, bOverride_DepthOfFieldFstop(0)
		, bOverride_MotionBlurAmount(0)
	{
	}
};
