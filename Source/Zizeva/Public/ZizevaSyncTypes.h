// The values that markers travel in between the editor's marker track, the sync service and the service, the
// interface through which the sync service reads the markers of a level sequence, and the service's state,
// progress and capture records.
//
// Frames are signed 64-bit ticks at the sequence's tick resolution. On the wire a marker or key id is the
// hyphenated upper-case text of its GUID (8-4-4-4-12).
#pragma once

#include "CoreMinimal.h"
#include "Math/IntPoint.h"
#include "Misc/Guid.h"
#include "ZizevaSpanMath.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Scenes.h"

class FJsonObject;

/** One captured frame inside a marker's span; each key becomes a keyframe of the marker's scene. */
struct ZIZEVA_API FZizevaMarkerKey
{
	/** The key's identity, stable across moves; the keyframe id on the service. */
	FGuid Id;

	/** Absolute frame of the key, inside the span. */
	int64 Frame = 0;

	/** This key is the still key: its capture is the marker's still. */
	bool bCover = false;

	/** Frame of the capture that a sync last delivered for this key. */
	int64 SyncedFrame = 0;

	/** Pass name to the resource id of that delivered capture; describes the picture only while SyncedFrame equals Frame. */
	TMap<FString, FString> SyncedPasses;
};

/** One marker as the marker track holds it. */
struct ZIZEVA_API FZizevaMarker
{
	/** The GUID of the marker section; the all-zero GUID is no marker. */
	FGuid Id;

	/** Inclusive start of the span. */
	int64 Frame = 0;

	/** Exclusive end of the span; a value not above Frame means the span has no end. */
	int64 EndFrame = 0;

	FString Name;
	FString Note;

	/** Lens and camera move of the span; sent only when bHasCameraHint is set. */
	FZizevaProjectsV1CameraHint CameraHint;
	bool bHasCameraHint = false;

	/** The keys in track order (sorted by frame); one of a track's markers' keys has bCover set. */
	TArray<FZizevaMarkerKey> Keys;

	/** The first key with bCover set, or null. Valid while Keys is not changed. */
	const FZizevaMarkerKey* StillKey() const;

	/** The still key's frame, or the marker's own Frame without a still key. */
	int64 StillFrame() const;
};

/** The report that one key's capture reached the service. */
struct ZIZEVA_API FZizevaSyncedKey
{
	FGuid MarkerId;
	FGuid KeyId;

	/** The key's frame when its capture was taken. */
	int64 Frame = 0;

	/** Pass name to resource id of the delivered capture. */
	TMap<FString, FString> Passes;
};

/** What one send taught about one marker. */
struct ZIZEVA_API FZizevaMarkerStatus
{
	/** The scene the service keeps for the marker; empty for a storyboard target. */
	FString SceneId;

	/** "ok", "invalid_span" or "missing_end". */
	FString SpanStatus;

	/** The service's dirty reasons, in the answer's order. */
	TArray<FString> DirtyReasons;

	/** The scene's duration in seconds. */
	double Duration = 0.0;
};

/** Which captures of a marker a dirty mark forces. */
struct ZIZEVA_API FZizevaRecapture
{
	/** Capture the still key again, even when unmoved or refined on the service. */
	bool bStill = false;

	/** Capture every key other than the still key again. */
	bool bAllKeys = false;

	/** Single keys to capture again; the still key's id forces the still. */
	TArray<FGuid> KeyIds;

	/** The user asked for it: the sends that carry the new captures flag them as recaptured. */
	bool bByUser = false;

	static FZizevaRecapture StillOnly();
	static FZizevaRecapture AllKeys();
	static FZizevaRecapture Everything();
	static FZizevaRecapture Key(const FGuid& KeyId);

	/** A copy with bByUser set; this value stays as it is. */
	FZizevaRecapture ByUser() const;

	/** True when no flag is set and KeyIds is empty; bByUser does not count. */
	bool IsEmpty() const;
};

/**
 * How the sync service reads the markers of the level sequence it syncs. The editor implements it over the
 * open Sequencer; a stand-alone source that serves fixed markers drives the service without an editor. Every
 * call is made on the game thread and changes nothing.
 */
class ZIZEVA_API IZizevaMarkerSource
{
public:
	IZizevaMarkerSource() = default;
	IZizevaMarkerSource(const IZizevaMarkerSource&) = default;
	IZizevaMarkerSource& operator=(const IZizevaMarkerSource&) = default;
	virtual ~IZizevaMarkerSource() {}

	/** Replaces OutMarkers with every marker of the track in track order; false (array untouched) without a track. */
	virtual bool GetMarkers(TArray<FZizevaMarker>& OutMarkers) = 0;

	/** The latest exclusive end among the spans in ticks, never below 0. */
	virtual int64 GetEndFrame() = 0;

	/** Ticks per second; 0/1 without a sequence. */
	virtual ZizevaSpanMath::FZizevaRational GetTickResolution() = 0;

	/** Display frames per second. */
	virtual ZizevaSpanMath::FZizevaRational GetDisplayRate() = 0;

	/** The level sequence's object path; empty without one. */
	virtual FString GetSequencePath() = 0;

	/** The marker track's sequence GUID as hyphenated text; empty without a track. */
	virtual FString GetSequenceGuid() = 0;

	/** The editor world's level name, sent with link and marker-sync requests. */
	virtual FString GetLevel() const { return FString(); }

	/** Empty while the sequence can be synced; otherwise a user-facing sentence why not. */
	virtual FString GetUnavailableReason() const { return FString(); }
};

/** The sync service's state. */
enum class EZizevaSyncState : uint8
{
	/** Nothing runs; the last attempt ended cleanly, was stopped, or there is nothing to do. */
	Idle = 0,
	/** An attempt runs, or a scheduled resend is going out. */
	Syncing = 1,
	/** The last operation failed; the last error and its code tell why. */
	Error = 2,
	/** The last attempt ended, but some pictures did not upload; their markers stay pending. */
	Warning = 3,
};

/** Progress of the running attempt, or of an outside reporter while none runs. */
struct ZIZEVA_API FZizevaSyncProgress
{
	/** "capturing", "uploading", "syncing", "error", or an outside reporter's own word. */
	FString Phase;

	/** Jobs whose captures are uploaded and handed to a send. */
	int32 Done = 0;

	/** Jobs of the attempt. */
	int32 Total = 0;

	/** Jobs whose capture has come back. */
	int32 Captured = 0;

	/** Hyphenated GUID of the one marker in work, or empty. */
	FString Item;

	/** A number an outside reporter adds; the attempt leaves it 0. */
	int32 Figure = 0;

	/** Hyphenated GUIDs of markers queued behind Item (outside reporters). */
	TArray<FString> Queued;
};

/** One finished frame capture, handed by value from the editor's frame capture to the sync service. */
struct ZIZEVA_API FZizevaCaptureOutput
{
	/** Pass name ("beauty" is the still; "depth", "object_id", "clay") to the encoded image bytes. */
	TMap<FString, TArray<uint8>> Passes;

	/** Pass name to the lower-case hex SHA-256 of that pass's bytes. */
	TMap<FString, FString> PassHashes;

	/** Hash of the scene at the captured frame; may be empty. */
	FString ContentHash;

	/** The capture facts; shared on copy, null when there are none. */
	TSharedPtr<FJsonObject> Facts;
};

/** One still that an accepted send delivered. */
struct ZIZEVA_API FZizevaDeliveredStill
{
	FGuid MarkerId;

	/** All zero for the marker's own still. */
	FGuid KeyId;

	/** Frame of the delivered capture. */
	int64 Frame = 0;

	/** Content hash of the delivered capture. */
	FString ContentHash;
};

/** The type of an encoded image. */
struct ZIZEVA_API FZizevaImageType
{
	/** "image/png" or "image/jpeg". */
	FString MimeType;

	/** "png" or "jpg", without the dot. */
	FString Extension;
};
