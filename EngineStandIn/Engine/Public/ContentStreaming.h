// The streaming manager: render assets (textures, meshes) stream their detail in for the views it is told
// about. A view added with a duration expires by itself.
#pragma once

#include "CoreMinimal.h"
#include "UObject/WeakObjectPtrTemplates.h"

class AActor;
class UWorld;

enum class EStreamableRenderAssetType : uint8
{
	None,
	Texture,
	StaticMesh,
	SkeletalMesh,
	NaniteCoarseMesh,
};

/** One view the streaming manager was told about. */
struct FStreamingViewRequest
{
	FVector ViewOrigin = FVector::ZeroVector;
	float ScreenSize = 0.0f;
	float FOVScreenSize = 0.0f;
	float BoostFactor = 1.0f;
	bool bOverrideLocation = false;
	float Duration = 0.0f;
	TWeakObjectPtr<AActor> ActorToBoost;
	TWeakObjectPtr<UWorld> World;
};

class ENGINE_API IStreamingManager
{
public:
	static IStreamingManager& Get();

	/** Adds a view for the next streaming update. */
	void AddViewInformation(const FVector& ViewOrigin, float ScreenSize, float FOVScreenSize, float BoostFactor = 1.0f, bool bOverrideLocation = false, float Duration = 0.0f,
		TWeakObjectPtr<AActor> InActorToBoost = nullptr, UWorld* InWorld = nullptr);
	/** Streams for the views it knows; with bProcessEverything in one go. */
	void UpdateResourceStreaming(float DeltaTime, bool bProcessEverything = false);
	/** Render assets of that type (None: any) stream at all. */
	bool IsRenderAssetStreamingEnabled(EStreamableRenderAssetType FilterType) const;

	// Stand-in state, read and set by tests.
	TArray<FStreamingViewRequest> ViewRequests;
	int32 UpdateCount = 0;
	bool bStreamingEnabled = true;
};
