// One marker of a level sequence: a section of the Zizeva marker track. Its range runs from the marker frame
// (inclusive) to the span end (exclusive); the span becomes one scene of the linked project, and up to five
// keys inside it become that scene's keyframes, one of them the still. Everything needed to repaint or sync
// the marker lives here, so the data travels with the asset.
//
// Frames are ticks of the owning movie scene's tick resolution, absolute. The key and span functions do not
// call Modify: their callers open a transaction and Modify the section first.
#pragma once

#include "CoreMinimal.h"
#include "Misc/DateTime.h"
#include "Misc/FrameNumber.h"
#include "Misc/Guid.h"
#include "MovieSceneSection.h"
#include "MovieSceneZizevaSection.generated.h"

/** One captured frame inside a marker's span; each key becomes a scene keyframe. */
USTRUCT()
struct ZIZEVAEDITOR_API FZizevaSectionKey
{
	GENERATED_BODY()

	/** Stable across moves; the scene keyframe id. */
	UPROPERTY()
	FGuid Id;

	/** Absolute ticks inside the span: the marker frame, or a display frame strictly inside the span that no
	 *  other key holds. A key saved off the grid stays there until its next edit snaps it. */
	UPROPERTY()
	FFrameNumber Frame;

	/** The still key: its capture is the marker still. Exactly one key of a section holds it. */
	UPROPERTY()
	bool bCover = false;

	/** Frame of the capture a sync last delivered for this key; sends repeat SyncedPasses while it equals Frame. */
	UPROPERTY()
	FFrameNumber SyncedFrame;

	/** Pass name to the resource id of that capture. */
	UPROPERTY()
	TMap<FString, FString> SyncedPasses;
};

/** A key that an edit pushed out of its span, kept until the track editor reports it. */
struct FZizevaDroppedKey
{
	FGuid Id;
	/** The key's 1-based position in the sorted key list before the edit. */
	int32 Place = 0;
	/** The key's frame minus the reference marker frame of the edit, in ticks. */
	int64 Offset = 0;
};

/** The result of a key placement, move or removal. */
enum class EZizevaKeyEdit : uint8
{
	Ok = 0,
	/** No key with that id, or a zero id. */
	Missing = 1,
	/** The section already holds five keys. */
	Full = 2,
	/** No free display frame inside the span. */
	NoFrame = 3,
	/** The only key cannot be removed. */
	Last = 4,
};

UCLASS()
class ZIZEVAEDITOR_API UMovieSceneZizevaSection : public UMovieSceneSection
{
	GENERATED_BODY()

public:
	UMovieSceneZizevaSection(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Stable across moves; identifies the marker's scene binding. */
	UPROPERTY()
	FGuid MarkerId;

	UPROPERTY()
	FString Name;

	/** The service's scene id; empty until the marker sync creates the scene. */
	UPROPERTY()
	FString SceneId;

	/** Resource id of the marker's last still. */
	UPROPERTY()
	FString LastStillResourceId;

	/** UTC time of the last sync result for this marker. */
	UPROPERTY()
	FDateTime LastSyncedAt;

	/** "ok", "invalid_span" or "missing_end". */
	UPROPERTY()
	FString SpanStatus;

	/** Why the service considers the scene out of date, replaced by each sync result. */
	UPROPERTY()
	TArray<FString> DirtyReasons;

	/** Legacy: the section only marked the end of the previous span; the load repair folds it in. */
	UPROPERTY()
	bool bIsEndMarker = false;

	UPROPERTY()
	FString Note;

	/** The scene vanished in the service; recreating re-syncs the marker as new. */
	UPROPERTY()
	bool bOrphaned = false;

	/** Camera of the marker's still capture (valid while bHasCameraHint is set). */
	UPROPERTY()
	FVector CameraLocation = FVector::ZeroVector;

	UPROPERTY()
	FRotator CameraRotation = FRotator::ZeroRotator;

	UPROPERTY()
	float CameraFocalLengthMM = 0.0f;

	UPROPERTY()
	float CameraSensorWidthMM = 0.0f;

	UPROPERTY()
	bool bHasCameraHint = false;

	/** Camera at the last frame of the span, from the same capture (valid while bHasCameraEnd is set). */
	UPROPERTY()
	FVector CameraEndLocation = FVector::ZeroVector;

	UPROPERTY()
	FRotator CameraEndRotation = FRotator::ZeroRotator;

	UPROPERTY()
	bool bHasCameraEnd = false;

	/** Sorted by frame; written only through the key functions below. */
	UPROPERTY()
	TArray<FZizevaSectionKey> Keys;

	/** Keys the last span or key edits pushed out of the span; the track editor reports and empties it. */
	TArray<FZizevaDroppedKey> DroppedKeys;

	/** The marker frame as last confirmed here; a different value means Sequencer dragged the body. */
	int32 CachedMarkerFrame = 0;

	DECLARE_MULTICAST_DELEGATE_OneParam(FOnPostEditUndo, UMovieSceneZizevaSection*);
	/** Broadcast after undo or redo restored a section. */
	static FOnPostEditUndo OnPostEditUndo;

	// Identity
	/** The identity of a new marker: new marker id, scene binding and camera flags cleared, synced captures
	 *  forgotten; with bNewKeyIds every key gets a new id. Name, note, range and key frames stay. */
	void ResetIdentity(bool bNewKeyIds);
	/** Every key forgets its synced capture, so the next sync delivers them all again. */
	void ForgetSyncedCaptures();

	// Geometry
	/** The lower bound's value, 0 when it is open. */
	FFrameNumber GetMarkerFrame() const;
	/** The exclusive end of the span: the upper bound's value, plus one when inclusive; the marker frame when open. */
	FFrameNumber GetSpanEnd() const;
	bool ContainsFrame(FFrameNumber Frame) const;

	// Keys
	FZizevaSectionKey* FindKey(const FGuid& KeyId);
	const FZizevaSectionKey* FindKey(const FGuid& KeyId) const;
	const FZizevaSectionKey* FindStillKey() const;
	/** The first key in frame order that is not the pinned still. */
	const FZizevaSectionKey* FirstUnpinnedKey() const;
	/** The still key's frame, or the marker frame when no key is the still. */
	FFrameNumber GetStillFrame() const;
	/** The key is the still and sits on the marker frame. */
	bool IsPinnedStill(const FZizevaSectionKey& Key) const;

	/** The check behind every key placement: the frame a key requested at Frame lands on, ignoring the key
	 *  IgnoredKeyId (zero for none); bAdding refuses a sixth key. */
	EZizevaKeyEdit SnapKey(FFrameNumber Frame, const FGuid& IgnoredKeyId, bool bAdding, FFrameNumber& OutFrame) const;
	EZizevaKeyEdit CanAddKey(FFrameNumber Frame) const;
	/** Adds a key at the snapped frame; a zero id when refused (the reason in OutResult). */
	FGuid AddKey(FFrameNumber Frame, EZizevaKeyEdit* OutResult = nullptr);
	EZizevaKeyEdit CanMoveKey(const FGuid& KeyId, FFrameNumber Frame, FFrameNumber& OutFrame) const;
	EZizevaKeyEdit MoveKey(const FGuid& KeyId, FFrameNumber Frame);
	/** Removing the still makes the earliest remaining key the still; the only key stays (Last). */
	EZizevaKeyEdit RemoveKey(const FGuid& KeyId);
	/** Makes that key the only still; false, with nothing changed, when no key holds the id. */
	bool SetStillKey(const FGuid& KeyId);
	/** Restores the one-still rule (a new still on the marker frame when there are no keys); true when it changed something. */
	bool EnsureStillKey();
	/** Chooses the still for a new marker frame: the key on it, else the earliest of five keys, else a new key NewKeyId on it. */
	void MakeStillKey(const FGuid& NewKeyId);
	/** Re-seats every key on a free grid frame inside the span and records the rest in DroppedKeys, with their
	 *  offsets from ReferenceFrame (the marker frame when unset); returns how many were dropped. */
	int32 KeepKeysInSpan(TOptional<FFrameNumber> ReferenceFrame = TOptional<FFrameNumber>());

	// Spans
	/** Sets the span [Start, End) (at least one tick); a pinned still follows the start. Returns the keys dropped. */
	int32 SetSpan(FFrameNumber Start, FFrameNumber End);
	/** Moves the whole span, keys included, to a new marker frame, keeping its length. Returns the keys dropped. */
	int32 SetMarkerFrame(FFrameNumber Frame);

	// UObject
	virtual void PostLoad() override;
	virtual void PostEditUndo() override;
	/** The section's class lives in the editor module: a cooked game leaves it out with its track. */
	virtual bool IsEditorOnly() const override { return true; }

	// UMovieSceneSection
	/** Moves the span and every key; the body drag is taken back by the track (OnSectionMoved). */
	virtual void MoveSection(FFrameNumber DeltaTime) override;
	virtual UMovieSceneSection* SplitSection(FQualifiedFrameTime SplitTime, bool bDeleteKeys) override;
	virtual void TrimSection(FQualifiedFrameTime TrimTime, bool bTrimLeft, bool bDeleteKeys) override;

private:
	void SortKeys();
};
