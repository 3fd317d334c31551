// The asset compiling manager: assets (textures, meshes, ...) whose platform data is still being built.
#pragma once

#include "CoreMinimal.h"

class ENGINE_API FAssetCompilingManager
{
public:
	static FAssetCompilingManager& Get();

	int32 GetNumRemainingAssets() const { return RemainingAssets; }

private:
	friend struct FStandInSceneCaptures;

	int32 RemainingAssets = 0;
};
