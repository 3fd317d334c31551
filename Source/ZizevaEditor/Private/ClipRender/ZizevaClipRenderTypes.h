// The records of a Movie Render Queue render of marker clips or exact stills, and the pure helpers that plan it:
// sizes, frame conversion, which rendered file is which pass, which stills a clip frame can replace, how stills
// split into jobs, and how an exact still is found and encoded.
#pragma once

#include "CoreMinimal.h"
#include "Misc/FrameRate.h"
#include "ZizevaProjectSettings.h"
#include "ZizevaSyncTypes.h"

DECLARE_LOG_CATEGORY_EXTERN(LogZizevaClipRender, Log, All);

/** Which rendered clip of an item is meant. */
enum class EZizevaClipPass : uint8
{
	Beauty = 0,
	Matte = 1,
	Clay = 2,
};

/** One still to cut from a render's frames. */
struct FZizevaExactStillTarget
{
	/** Zero for the marker's own still. */
	FGuid KeyId;
	/** Ticks of the sequence. */
	int64 Frame = 0;
	/** The frame number the PNG file carries: the display-rate frame of a clip, the still's position in a still job. */
	int32 DisplayFrame = 0;
};

struct FZizevaSignIn;

/** One clip of a clip render, or one marker's stills of one still job. */
struct FZizevaClipItem
{
	FGuid MarkerId;
	FString Name;
	/** The marker span in ticks, end exclusive. */
	int64 StartTick = 0;
	int64 EndTick = 0;
	TArray<FZizevaMarkerKey> Keys;
	FString OutputDir;
	FIntPoint ClipSize = FIntPoint(0, 0);
	TArray<FZizevaExactStillTarget> ExactStills;
	FString ClipResourceId;
	/** Pass name to the resource id of its uploaded pass clip. */
	TMap<FString, FString> PassResourceIds;
	/** Pass name to the sentence that says why its rendered clip did not go up (refused, or not within the render's time). */
	TMap<FString, FString> MissingPasses;
	/** What Movie Render Queue reported for the clip's main job. */
	TArray<FString> RenderedFiles;
	bool bClayFailed = false;
	bool bPendingClipSet = false;
	/** The sign-in its clips went up in, whose user they are of. */
	TSharedPtr<FZizevaSignIn> UploadedAs;
};

/** A still chosen for an exact render. */
struct FZizevaPlannedStill
{
	FGuid MarkerId;
	/** Zero for the marker's own still. */
	FGuid KeyId;
	int64 Frame = 0;
	int32 DisplayFrame = 0;
	/** Zero is no size. */
	FIntPoint Size = FIntPoint(0, 0);
};

/** An exact still on its way to the sync service: its key and frame, its picture, and the picture's hash. */
struct FZizevaEncodedStill
{
	/** Zero for the marker's own still. */
	FGuid KeyId;
	int64 Frame = 0;
	TArray<uint8> Bytes;
	/** SHA-256 of Bytes, lower-case hex. */
	FString ContentHash;
	/** Why the rendered PNG cannot stand in for the still (it did not decode whole); empty when it can. */
	FString Error;
};

namespace ZizevaClipRender
{
	/** The still's identity: its key id, or its marker id for the marker's own still. */
	FGuid StillIdentity(const FGuid& MarkerId, const FGuid& KeyId);

	/** "frame|content hash|f0m0d1": what the exact render of a still depends on. */
	FString StillRenderKey(const FZizevaDeliveredStill& Still, const FZizevaCaptureSwitches& Switches);

	/** The delivered size of a capture layout for the same arguments. */
	FIntPoint ClipOutputSize(const FString& AspectRatio, int32 LongEdge, float CameraAspect, EZizevaCaptureAspectPolicy Policy);

	/** The frame moved between rates: the frame below with Floor, else the nearest (halves up). */
	int32 ConvertFrame(int32 Frame, FFrameRate From, FFrameRate To, bool bFloor);

	/** The file of the pass among rendered files (only mp4 and mov count); empty when none. */
	FString FindRenderedOutput(const TArray<FString>& Files, EZizevaClipPass Pass);

	/** Why a clip frame cannot stand in for the still; empty when it can. */
	FString StillClipMismatch(bool bLetterboxOrCrop, FIntPoint StillSize, FIntPoint ClipSize);

	/** The marker's still (no key id, at its still frame) and then every other key inside the span, in key order. */
	TArray<FZizevaExactStillTarget> ExactStillTargets(const FZizevaMarker& Marker);

	/** The name, or the marker id with hyphens when the name is empty. */
	FString ClipLabel(const FString& Name, const FGuid& MarkerId);

	/** Planned stills of a size in one job per size (in order of first appearance); the last still of an identity wins. */
	TArray<TArray<FZizevaPlannedStill>> PlanStillJobs(TConstArrayView<FZizevaPlannedStill> Stills);

	/** The first PNG name whose frame number (its last dot part) is Frame, without a pass or with "FinalImage". */
	FString FindExactStillFile(const TArray<FString>& FileNames, int32 Frame);

	/**
	 * The rendered PNG in Still as the project sends stills: unchanged, or as an opaque JPEG (the PNG when the
	 * JPEG encode fails). False, with why and Still left alone, when the PNG does not decode whole.
	 */
	bool EncodeExactStill(TArray<uint8>& Still, EZizevaStillFormat Format, FString& OutError);

	/**
	 * Each still's picture decoded, encoded for the format and hashed, one picture per parallel task; a still
	 * whose picture does not decode whole keeps why in its Error. Returns when all are done.
	 */
	void EncodeStillsInParallel(TArray<FZizevaEncodedStill>& Stills, EZizevaStillFormat Format);
}
