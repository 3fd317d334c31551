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

struct FStreamingManagerCollection;

/** A streaming manager; Get() returns the collection that routes to every one of them. */
struct ENGINE_API IStreamingManager
{
	virtual ~IStreamingManager() {}

	static FStreamingManagerCollection& Get();

	/** Adds a view for the next streaming update; with a world, for that world only. */
	void AddViewInformation(const FVector& ViewOrigin, float ScreenSize, float FOVScreenSize, float BoostFactor = 1.0f, bool bOverrideLocation = false, float Duration = 0.0f,
		TWeakObjectPtr<AActor> InActorToBoost = nullptr, TWeakObjectPtr<UWorld> InWorld = nullptr);
	/** Streams for the views it knows; with bProcessEverything in one go. */
	virtual void UpdateResourceStreaming(float DeltaTime, bool bProcessEverything = false) = 0;

private:
	friend struct FStandInSceneCaptures;

	/** The views added since the start (the stand-in streams everything at once). */
	int32 NumViewsAdded = 0;
};

/** The streaming managers of the engine, as one. */
struct ENGINE_API FStreamingManagerCollection : public IStreamingManager
{
	virtual void UpdateResourceStreaming(float DeltaTime, bool bProcessEverything = false) override;
	/** Render assets of that type (None: any) stream at all. */
	bool IsRenderAssetStreamingEnabled(EStreamableRenderAssetType FilteredAssetType) const;
};
