// Where a blendable (a post-process material) takes part in the post-process chain.
#pragma once

#include "CoreMinimal.h"

enum EBlendableLocation : int
{
	BL_SceneColorAfterTonemapping = 0,
	BL_SceneColorAfterDOF = 1,
	BL_SceneColorBeforeDOF = 2,
	/** Takes the tonemapper's place: its output is the final colour. */
	BL_ReplacingTonemapper = 3,
	BL_SSRInput = 4,
	BL_TranslucencyAfterDOF = 5,
	BL_SceneColorBeforeBloom = 6,
	BL_MAX = 7,
};
