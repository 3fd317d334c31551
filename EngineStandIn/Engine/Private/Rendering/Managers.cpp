// The shader and asset compiling managers and the streaming manager: counters the capture's warm-up reads,
// set by tests through FStandInSceneCaptures.
#include "AssetCompilingManager.h"
#include "ContentStreaming.h"
#include "ShaderCompiler.h"
#include "StandIn/StandInSceneCaptures.h"

namespace
{
	FShaderCompilingManager GShaderCompilingManagerInstance;
}

FShaderCompilingManager* GShaderCompilingManager = &GShaderCompilingManagerInstance;

FAssetCompilingManager& FAssetCompilingManager::Get()
{
	static FAssetCompilingManager Manager;
	return Manager;
}

FStreamingManagerCollection& IStreamingManager::Get()
{
	static FStreamingManagerCollection Manager;
	return Manager;
}

void IStreamingManager::AddViewInformation(const FVector& ViewOrigin, float ScreenSize, float FOVScreenSize, float BoostFactor, bool bOverrideLocation, float Duration,
	TWeakObjectPtr<AActor> InActorToBoost, TWeakObjectPtr<UWorld> InWorld)
{
	++NumViewsAdded;
}

void FStreamingManagerCollection::UpdateResourceStreaming(float DeltaTime, bool bProcessEverything)
{
}

bool FStreamingManagerCollection::IsRenderAssetStreamingEnabled(EStreamableRenderAssetType FilteredAssetType) const
{
	return true;
}

void FStandInSceneCaptures::SetShaderJobs(int32 NumJobs)
{
	GShaderCompilingManager->OutstandingJobs = NumJobs;
}

void FStandInSceneCaptures::SetCompilingAssets(int32 NumAssets)
{
	FAssetCompilingManager::Get().RemainingAssets = NumAssets;
}

int32 FStandInSceneCaptures::GetNumStreamingViews()
{
	return IStreamingManager::Get().NumViewsAdded;
}
