// The shader and asset compiling managers and the streaming manager: counters and recorded calls that the
// capture's warm-up reads, set by tests.
#include "AssetCompilingManager.h"
#include "ContentStreaming.h"
#include "ShaderCompiler.h"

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

IStreamingManager& IStreamingManager::Get()
{
	static IStreamingManager Manager;
	return Manager;
}

void IStreamingManager::AddViewInformation(const FVector& ViewOrigin, float ScreenSize, float FOVScreenSize, float BoostFactor, bool bOverrideLocation, float Duration,
	TWeakObjectPtr<AActor> InActorToBoost, UWorld* InWorld)
{
	FStreamingViewRequest& Request = ViewRequests.AddDefaulted_GetRef();
	Request.ViewOrigin = ViewOrigin;
	Request.ScreenSize = ScreenSize;
	Request.FOVScreenSize = FOVScreenSize;
	Request.BoostFactor = BoostFactor;
	Request.bOverrideLocation = bOverrideLocation;
	Request.Duration = Duration;
	Request.ActorToBoost = InActorToBoost;
	Request.World = InWorld;
}

void IStreamingManager::UpdateResourceStreaming(float DeltaTime, bool bProcessEverything)
{
	++UpdateCount;
}

bool IStreamingManager::IsRenderAssetStreamingEnabled(EStreamableRenderAssetType FilterType) const
{
	return bStreamingEnabled;
}
