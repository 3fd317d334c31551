// FPostProcessSettings: the post-process values a view or camera overrides; each value counts only while its
// bOverride_ flag is set.
#pragma once

#include "CoreMinimal.h"

class UObject;

/** A post-process material (or other blendable) with its weight. */
struct FWeightedBlendable
{
	float Weight = -1.0f;
	UObject* Object = nullptr;

	FWeightedBlendable() = default;
	FWeightedBlendable(float InWeight, UObject* InObject)
		: Weight(InWeight)
		, Object(InObject)
	{
	}
};

struct FWeightedBlendables
{
	TArray<FWeightedBlendable> Array;
};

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

	/** Post-process materials, applied in order. */
	FWeightedBlendables WeightedBlendables;

	void AddBlendable(UObject* InBlendableObject, float InWeight) { WeightedBlendables.Array.Emplace(InWeight, InBlendableObject); }

	FPostProcessSettings()
		: bOverride_DepthOfFieldFocalDistance(0)
		, bOverride_DepthOfFieldFstop(0)
		, bOverride_MotionBlurAmount(0)
	{
	}
};
