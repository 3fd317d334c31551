// The level sequence the headless host builds and syncs, described by a JSON file while there is no editor
// to hold one (FHostEditor builds the asset from it).
//
// File form (frames are ticks of the tick resolution; rates are "numerator/denominator" texts):
//   {
//     "name": "Demo_Seq", "path": "/Game/Demo/Demo_Seq.Demo_Seq", "level": "/Game/Maps/Demo",
//     "guid": "<sequence GUID, hyphenated>",
//     "tickResolution": "24000/1", "displayRate": "24/1",
//     "still": {"width": 640, "height": 360},
//     "markers": [{
//       "id": "<GUID>", "name": "Opening", "note": "...", "start": 0, "end": 72000,
//       "keys": [{"id": "<GUID>", "frame": 0, "still": true}, ...],
//       "camera": {"name": "Cam_A", "focalLength": 35, "sensorWidth": 36,
//                  "location": [x, y, z], "rotation": [pitch, yaw, roll],
//                  "endLocation": [...], "endRotation": [...]}       (locations in cm, angles in degrees)
//     }, ...]
//   }
//
// A member given twice in one object (names compared without regard to case) and the escape \u0000 are refused,
// naming the line and column. What a level sequence cannot hold is refused, naming the marker: rates whose parts
// do not fit 32 bits or whose ticks are coarser than the display frames, ticks beyond 2147483647, spans that
// overlap, keys outside their span, more than five keys per marker or two on one tick, more than 10,000 markers.
// The path names the asset after its package ("/Game/Seq.Seq"); without a still key the earliest key is the
// still, and a marker without keys gets one on its start.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaSpanMath.h"

/** A camera pose: location in centimetres, rotation in degrees. */
struct FHostCameraPose
{
	FVector Location = FVector::ZeroVector;
	FRotator Rotation = FRotator::ZeroRotator;
};

/** The camera that films one marker's span, moving from Start to End across the span. */
struct FHostCamera
{
	FString Name;
	float FocalLengthMm = 35.0f;
	float SensorWidthMm = 36.0f;
	FHostCameraPose Start;
	FHostCameraPose End;
};

struct FHostKey
{
	FGuid Id;
	int64 Frame = 0;
	bool bStill = false;
};

struct FHostMarker
{
	FGuid Id;
	FString Name;
	FString Note;
	/** The span in ticks: Start inclusive, End exclusive. */
	int64 Start = 0;
	int64 End = 0;
	TArray<FHostKey> Keys;
	bool bHasCamera = false;
	FHostCamera Camera;
};

struct FHostSequence
{
	FString Name;
	FString Path;
	FString Guid;
	FString Level;
	ZizevaSpanMath::FZizevaRational TickResolution;
	ZizevaSpanMath::FZizevaRational DisplayRate;
	int32 StillWidth = 640;
	int32 StillHeight = 360;
	TArray<FHostMarker> Markers;

	/** Limits on what a file may hold. */
	static constexpr int64 MaxFileBytes = 64 * 1024 * 1024;
	static constexpr int32 MaxMarkers = 10000;
	static constexpr int32 MaxKeysPerMarker = 5;
	static constexpr int32 MaxStillEdge = 4096;

	/**
	 * Reads and checks a sequence file: UTF-8 text (a UTF-8 byte order mark is allowed) that Parse takes; on failure
	 * OutError names the file and says what is wrong and where.
	 */
	static bool LoadFromFile(const FString& Filename, FHostSequence& OutSequence, FString& OutError);

	/** Parses the text of a sequence file. */
	static bool Parse(const FString& Text, FHostSequence& OutSequence, FString& OutError);

	/** The latest span end, at least 0. */
	int64 GetEndFrame() const;
};
