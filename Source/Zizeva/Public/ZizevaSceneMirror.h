// An in-memory copy of the linked project's scenes, keyed by scene id, filled from link-state answers and
// patched from realtime scene events; and the scene thumbnails, downloaded and local, in one bounded cache.
#pragma once

#include "CoreMinimal.h"
#include "UObject/StrongObjectPtr.h"

class FJsonObject;
class UTexture2D;
struct FZizevaProjectsV1Scene;
struct FZizevaUnrealV1GetLinkStateResponse;

ZIZEVA_API DECLARE_LOG_CATEGORY_EXTERN(LogZizevaMirror, Log, All);

/** One mirrored scene. */
struct ZIZEVA_API FZizevaMirrorScene
{
	FString Id;
	FString Name;
	/** The marker the scene is bound to. */
	FString MarkerId;
	FString ThumbnailUrl;
	/** The scene's resource is a video. */
	bool bIsVideo = false;
	/** Seconds. */
	float Duration = 0.0f;
	/** Seconds of the voiceover resource; 0 without one. */
	double VoiceoverDuration = 0.0;
	/** Span status of the scene's binding, as the service words it. */
	FString SpanStatus;
	/** Why the scene is out of date, in the service's order. */
	TArray<FString> DirtyReasons;
	/** The main resource (image or video). */
	FString ResourceId;
	/** The last image resource (the still of a video scene). */
	FString LastImageResourceId;
	FString VoiceoverResourceId;
};

/** One cached picture. */
struct ZIZEVA_API FZizevaMirrorThumbnail
{
	TStrongObjectPtr<UTexture2D> Texture;
	/** Clock time of the store or of the latest lookup that returned it. */
	double LastUsed = 0.0;
};

class ZIZEVA_API FZizevaSceneMirror : public TSharedFromThis<FZizevaSceneMirror>
{
public:
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnSceneChanged, const FString&);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnThumbnailReady, const FString&);

	/** The id of a scene that was applied, patched or removed. */
	FOnSceneChanged OnSceneChanged;
	/** The scene id whose download landed, or the key of a stored local still. */
	FOnThumbnailReady OnThumbnailReady;

	static TSharedRef<FZizevaSceneMirror> Create();

	~FZizevaSceneMirror();

	/** Updates (or adds) the scene of a scene message. */
	void ApplyScene(const FZizevaProjectsV1Scene& Scene);
	/** Applies a whole scene object of a realtime event; true when the scene data must be reloaded. */
	bool ApplySceneJson(const TSharedPtr<FJsonObject>& Scene);
	/** Applies changed fields; true when they name a resource whose details the mirror lacks. */
	bool ApplyScenePatch(const FString& SceneId, const TSharedPtr<FJsonObject>& Fields);
	/** Replaces every scene with those of a link-state answer. */
	void ResetFromLinkState(const FZizevaUnrealV1GetLinkStateResponse& LinkState);
	void RemoveScene(const FString& SceneId);
	/** Empties the scenes and the thumbnail cache. */
	void Clear();

	/** Valid until the next change of the mirror. */
	const FZizevaMirrorScene* FindScene(const FString& SceneId) const;
	const TMap<FString, FZizevaMirrorScene>& GetScenes() const { return Scenes; }

	/** The scene's cached thumbnail; on a miss starts its download (at most one per URL) and returns null. */
	UTexture2D* GetThumbnail(const FString& SceneId);
	/** A stored local still; never downloads. */
	UTexture2D* FindLocalThumbnail(const FString& Key);
	/** Decodes and caches a local still under Key; undecodable bytes are dropped. */
	void StoreLocalThumbnail(const FString& Key, const TArray<uint8>& ImageBytes);

private:
	friend struct FZizevaSceneMirrorTestAccess;

	FZizevaSceneMirror() = default;

	void RequestThumbnail(const FString& SceneId, const FString& Url);
	void StoreThumbnail(const FString& Url, const TArray<uint8>& ImageBytes, const FString& SceneId);
	static UTexture2D* DecodeTexture(const TArray<uint8>& ImageBytes);
	void EvictIfNeeded();

	/** How long a URL whose download failed is left alone, in seconds. */
	static constexpr double FailureParkSeconds = 60.0;

	TMap<FString, FZizevaMirrorScene> Scenes;
	TMap<FString, FZizevaMirrorThumbnail> Thumbnails;
	TMap<FString, double> ParkedUntil;
	TSet<FString> InFlight;
};
