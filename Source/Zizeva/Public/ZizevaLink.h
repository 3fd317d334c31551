// The record of one link between the level sequence being synced and a project of the service: which
// project and sequence, what the markers become, the tick resolution, the last known link version, and
// the binding of every linked marker to its scene. The sync service writes it from the service's answers;
// the editor reads it. Game thread only; no lock.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaSpanMath.h"
#include "ZizevaLink.generated.h"

class FJsonObject;
struct FZizevaUnrealV1GetLinkStateResponse;
struct FZizevaUnrealV1SyncMarkersResponse;

/** What the markers of a linked sequence become in Zizeva. */
UENUM(BlueprintType)
enum class EZizevaSyncTarget : uint8
{
	Scenes = 0 UMETA(DisplayName = "Scenes", ToolTip = "A video project with one scene per marker."),
	Storyboard = 1 UMETA(DisplayName = "Storyboard only", ToolTip = "Pictures go to a storyboard document. No scenes."),
};

/** One linked marker and the scene of the service it is bound to, as the service last recorded it. */
struct FZizevaMarkerBinding
{
	/** The marker (its section's id). */
	FGuid MarkerId;
	/** The service scene the marker is bound to. */
	FString SceneId;
	/** The marker's start tick as the service recorded it. */
	int64 MarkerFrame = 0;
	/** The tick where the marker's span ended (the next marker's start) as the service recorded it. */
	int64 NextMarkerFrame = 0;
	/** The resource id of the still the service holds for the marker. */
	FString StillResourceId;
	/** The resource id of the marker's last-frame picture the service holds. */
	FString LastFrameResourceId;
	/** "ok", "invalid_span" or "missing_end", as the service judged the span. */
	FString SpanStatus;
	/** The scene holds refined work. */
	bool bRefined = false;
};

/**
 * The link record. Scene ids, sequence ids and sequence GUIDs compare as text without regard to case,
 * two empty texts counting as equal.
 */
class ZIZEVA_API FZizevaLink
{
public:
	FZizevaLink() = default;

	// Link facts.

	/** Links the record: sets the three texts and the target, empties the sequence id, clears the server-path flag. */
	void SetLink(const FString& InProjectId, const FString& InSequencePath, const FString& InSequenceGuid, EZizevaSyncTarget InSyncTarget);
	/** Back to the unlinked default: texts empty, target Scenes, resolution 0/1, version 0, no bindings. */
	void Clear();
	/** The service holds InPath as the sequence's path. */
	void ConfirmServerPath(const FString& InPath);
	/** Keeps the larger of the stored and the given version. */
	void NoteVersion(int32 InVersion);

	bool IsLinked() const { return !ProjectId.IsEmpty(); }
	bool IsStoryboard() const { return SyncTarget == EZizevaSyncTarget::Storyboard; }
	bool IsServerPathKnown() const { return bServerPathKnown; }

	const FString& GetProjectId() const { return ProjectId; }
	const FString& GetSequencePath() const { return SequencePath; }
	const FString& GetSequenceGuid() const { return SequenceGuid; }
	const FString& GetSequenceId() const { return SequenceId; }
	void SetSequenceId(const FString& InSequenceId) { SequenceId = InSequenceId; }
	EZizevaSyncTarget GetSyncTarget() const { return SyncTarget; }
	void SetSyncTarget(EZizevaSyncTarget InSyncTarget) { SyncTarget = InSyncTarget; }
	const FString& GetStoryboardDocumentId() const { return StoryboardDocumentId; }
	void SetStoryboardDocumentId(const FString& InDocumentId) { StoryboardDocumentId = InDocumentId; }
	const ZizevaSpanMath::FZizevaRational& GetTickResolution() const { return TickResolution; }
	void SetTickResolution(const ZizevaSpanMath::FZizevaRational& InTickResolution) { TickResolution = InTickResolution; }
	int32 GetVersion() const { return Version; }

	// Bindings.

	/** Applies the answer of an accepted SyncMarkers: version, scene and span status per marker, unbound scenes. */
	void ApplySyncResponse(const FZizevaUnrealV1SyncMarkersResponse& Response);
	/**
	 * Takes the service's whole view of the link and rebuilds every binding from the scenes of this sequence.
	 * Returns the markers whose scene has just turned refined while bound to the same scene (never any for a
	 * storyboard link).
	 */
	TArray<FGuid> ReconcileFromLinkState(const FZizevaUnrealV1GetLinkStateResponse& Response);
	/** Removes the marker's binding, if any. */
	void ForgetMarker(const FGuid& MarkerId);
	/** Removes every binding bound to the scene. */
	void ForgetScene(const FString& SceneId);

	const TMap<FGuid, FZizevaMarkerBinding>& GetBindings() const { return Bindings; }
	/** The marker's binding, or null. */
	const FZizevaMarkerBinding* FindByMarker(const FGuid& MarkerId) const;
	/** The first binding (in the map's order) bound to the scene, or null. */
	const FZizevaMarkerBinding* FindByScene(const FString& SceneId) const;
	/** The scene bound to the marker, or empty. */
	FString SceneIdForMarker(const FGuid& MarkerId) const;
	/** Whether the marker's scene holds refined work; false for a storyboard link and for an unbound marker. */
	bool IsRefined(const FGuid& MarkerId) const;
	/** False only when both this link and the scene name a sequence and they differ. */
	bool OwnsScene(const FString& SceneSequenceId) const;

	// Realtime scene objects.

	/** "sequenceId", else "sequence_id", of a scene object; empty when neither is a string or the object is null. */
	static FString SceneSequenceIdOf(const TSharedPtr<FJsonObject>& Scene);
	/** Whether a scene patch touches what decides a scene's refined state (keyframes, resources, layers, recapture offer). */
	static bool PatchMayChangeRefined(const TSharedPtr<FJsonObject>& Patch);

private:
	FString ProjectId;
	FString SequencePath;
	FString SequenceGuid;
	FString SequenceId;
	bool bServerPathKnown = false;
	EZizevaSyncTarget SyncTarget = EZizevaSyncTarget::Scenes;
	FString StoryboardDocumentId;
	ZizevaSpanMath::FZizevaRational TickResolution;
	int32 Version = 0;
	TMap<FGuid, FZizevaMarkerBinding> Bindings;
};
