// The records a frame capture is made of: the framing of a picture, the request that asks for a capture, the
// queued job, the camera card and facts of a captured frame, its delivered payload, the state of one GPU
// readback and the per-frame record that carries a frame from the scene capture to its callback.
#pragma once

#include "Containers/BitArray.h"
#include "CoreMinimal.h"
#include "Math/Box2D.h"
#include "Tasks/Task.h"
#include "ObjectPreview/ZizevaPreviewObject.h"
#include "ZizevaProjectSettings.h"

#include <atomic>

class FRHIGPUTextureReadback;
class ISequencer;

/**
 * The framing of a picture: the delivered image, the render target, the part of the target read back (UV,
 * y down) and where that part lands in the image (pixels, Max exclusive; outside it lie letterbox bars).
 */
struct FZizevaCaptureLayout
{
	FIntPoint OutputSize = FIntPoint(1920, 1080);
	FIntPoint RenderSize = FIntPoint(1920, 1080);
	FBox2D ReadRect = FBox2D(FVector2D(0.0, 0.0), FVector2D(1.0, 1.0));
	FIntRect DestRect = FIntRect(0, 0, 1920, 1080);
};

/** A capture request. Copied into the job when it is queued. */
struct FZizevaCaptureSettings
{
	/** The project aspect as "width:height" (or a plain ratio such as "2.39"). */
	FString AspectRatio = TEXT("16:9");
	/** Long edge of the delivered image, pixels. */
	int32 LongEdge = 1920;
	/** An EZizevaCaptureAspectPolicy value. */
	uint8 AspectPolicy = 0;
	/** Engine ticks to let pass after moving Sequencer to a frame. */
	int32 SettleTicks = 1;
	/** Scene captures before the kept beauty capture. */
	int32 WarmUpCaptures = 0;
	/** The still renderer of a sync still; unset keeps the project's anti-aliasing and applies no warm-up rule. */
	TOptional<EZizevaStillRenderer> StillRenderer;
	/** "beauty" and "clay" as JPEG instead of PNG; "depth" and "object_id" are always PNG. */
	bool bJpeg = false;
	/** Switches applied to the capture's show flags; unset applies none. */
	TOptional<FZizevaCaptureSwitches> Switches;
	/** Passes besides "beauty" (which is always rendered): "depth", "object_id", "clay", in any letter case. */
	TArray<FString> Passes;
	/** List the objects in view in the facts even without the "object_id" pass. */
	bool bObjectList = true;
	/** Also deliver the preview panel's per-object records and id and depth maps. */
	bool bPreview = false;
	/** Exclusive end of the marker span; past the next frame the camera at its last frame is recorded too. */
	int64 SpanEndFrame = 0;
	/** Queued behind every foreground request, without warm-up, yielding between its frames. */
	bool bBackground = false;
};

namespace ZizevaFrameCapture
{
	/** Whether a list of pass ids names the pass, in any letter case. */
	inline bool HasPass(const TArray<FString>& Passes, const FString& Pass)
	{
		return Passes.ContainsByPredicate([&Pass](const FString& Listed) { return Listed.Equals(Pass, ESearchCase::IgnoreCase); });
	}

	/** The largest integer not above Value + 0.5 (halves go up), kept within int32. */
	inline int32 RoundHalfUp(double Value)
	{
		return int32(FMath::Clamp(FMath::FloorToDouble(Value + 0.5), double(MIN_int32), double(MAX_int32)));
	}
}

/** The camera of a captured frame. */
struct FZizevaCaptureCamera
{
	/** Label of the camera actor, or "Level viewport". */
	FString Name;
	/** Horizontal field of view, degrees. */
	float FieldOfView = 0.0f;
	/** A cine camera's current focal length and filmback width, millimetres; 0 for other cameras. */
	float FocalLength = 0.0f;
	float SensorWidth = 0.0f;
	FVector Location = FVector::ZeroVector;
	FRotator Rotation = FRotator::ZeroRotator;
	/** The level viewport served as the camera. */
	bool bFromViewport = false;
	/** EndLocation and EndRotation hold the camera at the marker span's last frame. */
	bool bHasEndCamera = false;
	FVector EndLocation = FVector::ZeroVector;
	FRotator EndRotation = FRotator::ZeroRotator;
};

/** The camera card of the facts. */
struct FZizevaCameraFacts
{
	float FocalLengthMm = 0.0f;
	float SensorWidthMm = 0.0f;
	float FovDeg = 0.0f;
	/** View location in metres. */
	FVector Location = FVector::ZeroVector;
	FRotator Rotation = FRotator::ZeroRotator;
	/** The view location's height in metres. */
	float HeightM = 0.0f;
	/** 0: none. */
	float FocusDistanceM = 0.0f;
	/** 0: none. */
	float FStop = 0.0f;
};

/** One object in frame: an actor, or a group of actors that share one id. */
struct FZizevaFactsObject
{
	/** Stencil id in the object-id map; listed objects have 1 to 254. */
	int32 Id = 0;
	FString Path;
	FString Label;
	FString Class;
	FString Folder;
	FString Asset;
	/** Package of the actor's level when that is not the persistent level. */
	FString Sublevel;
	/** Share of the id map that shows this id, 0..1. */
	float Coverage = 0.0f;
	bool bHasBox = false;
	/** Visible extent in the id map, output fractions. */
	FBox2D Box;
	bool bHasBounds = false;
	/** World bounds projected through the capture camera, output fractions. */
	FBox2D Bounds;
	/** Stencil id of the listed object this one is attached to; 0 for none. */
	int32 Parent = 0;
	bool bHasYaw = false;
	/** Signed degrees between the object's facing and the direction to the camera, horizontally. */
	float Yaw = 0.0f;
};

/** What a captured still shows. */
struct FZizevaCaptureFacts
{
	/** Long package name of the captured map. */
	FString Level;
	FZizevaCameraFacts Camera;
	TArray<FZizevaFactsObject> Objects;
	/** The scene content hash, 64 lower-case hexadecimal characters. */
	FString ContentHash;
	TOptional<FZizevaCaptureSwitches> Switches;
	/** The picture area of a letterboxed frame, output fractions. */
	TOptional<FBox2D> ImageRect;
};

/** The delivered pictures and facts of a captured frame. */
struct FZizevaCapturePayload
{
	/** Pass id to its encoded file (PNG, or JPEG for "beauty" and "clay" when asked). */
	TMap<FString, TArray<uint8>> Passes;
	/** Pass id to the SHA-256 of its file, 64 lower-case hexadecimal characters. */
	TMap<FString, FString> Hashes;
	FZizevaCaptureFacts Facts;
	/** One row per object decision of the frame (candidates, then Never actors); only for preview requests. */
	TArray<FZizevaPreviewObject> PreviewRows;
	/** Per pixel the 1-based row of the object that owns it (0 none), and the scene depth (cm), row by row;
	 *  only for preview requests. */
	TArray<uint16> PreviewIds;
	FIntPoint PreviewIdsSize = FIntPoint(0, 0);
	TArray<float> PreviewDepth;
	FIntPoint PreviewDepthSize = FIntPoint(0, 0);
};

/** Called once per frame of a job with its outcome. */
using FZizevaCaptureFrameCallback = TFunction<void(int32 Frame, bool bOk, const FZizevaCapturePayload& Payload, const FZizevaCaptureCamera& Camera, const FString& Error)>;
/** The callback of a single-frame or viewport request. */
using FZizevaCaptureCallback = TFunction<void(bool bOk, const FZizevaCapturePayload& Payload, const FZizevaCaptureCamera& Camera, const FString& Error)>;

/** One queued capture request. */
struct FZizevaCaptureJob
{
	TWeakPtr<ISequencer> Sequencer;
	/** Captures the scene as it stands through the level viewport's camera; no Sequencer is no failure. */
	bool bNoSequencer = false;
	/** Frames in Sequencer's global time (ticks of the root sequence), in capture order. */
	TArray<int32> Frames;
	FZizevaCaptureSettings Settings;
	FZizevaCaptureFrameCallback OnFrame;
	TFunction<void()> OnDone;
	/** Given when queued; never 0 then. */
	int32 Id = 0;
	/** Where the job resumes after yielding to a foreground job. */
	int32 ResumeIndex = 0;
	/** A cancelled job captures nothing more and calls back no more. */
	bool bCancelled = false;
};

/**
 * One GPU readback, shared between its owner on the game thread and the render commands that fill it.
 * Pixels is read only once bDone has been seen set; the readback succeeded when bDone is set and bFailed is not.
 */
struct FReadbackState
{
	FReadbackState() = default;
	FReadbackState(const FReadbackState&) = delete;
	FReadbackState& operator=(const FReadbackState&) = delete;
	~FReadbackState();

	/** Made, used and freed on the render thread only. */
	TUniquePtr<FRHIGPUTextureReadback> Readback;
	/** The rectangle read back, pixels. */
	FIntPoint Size = FIntPoint(0, 0);
	int32 BytesPerPixel = 4;
	/** Size.Y rows of Size.X pixels, no bytes between rows, top to bottom, in the target's channel layout. */
	TArray<uint8> Pixels;
	std::atomic<bool> bDone{false};
	/** Set before bDone. */
	std::atomic<bool> bFailed{false};
	/** A resolve command is queued and has not run yet. */
	std::atomic<bool> bResolveQueued{false};
};

/** The pixels of an object found by depth rather than by its stencil, and the id they take in the id map. */
struct FZizevaMatchedMask
{
	uint8 Id = 0;
	/** One bit per pixel of the id map, row by row. */
	TBitArray<> Mask;
};

/** A captured frame on its way from the scene capture to its callback. Made shared, never copied. */
struct FZizevaCaptureResult
{
	FZizevaCaptureResult() = default;
	FZizevaCaptureResult(const FZizevaCaptureResult&) = delete;
	FZizevaCaptureResult& operator=(const FZizevaCaptureResult&) = delete;

	TSharedPtr<FZizevaCaptureJob> Job;
	int32 Frame = 0;
	/** Delivery calls OnFrame for the record; false only for the failure record of a job without frames. */
	bool bHasFrame = true;
	/** Delivery calls OnDone after this record. */
	bool bLastOfJob = false;
	FZizevaCaptureCamera Camera;
	FZizevaCaptureLayout Layout;
	/** Width and height of the rectangle read back. */
	FIntPoint ReadSize = FIntPoint(0, 0);
	TSharedPtr<FReadbackState> BeautyReadback;
	TSharedPtr<FReadbackState> DepthReadback;
	TSharedPtr<FReadbackState> ObjectIdReadback;
	TSharedPtr<FReadbackState> ClayReadback;
	bool bJpeg = false;
	/** The highest stencil id given out for the frame (255 when objects share 255). */
	int32 MaxStencilId = 0;
	bool bObjectIdPass = false;
	/** Stencil ids already on the CPU, and their size. */
	TArray<uint8> Stencil;
	FIntPoint StencilSize = FIntPoint(0, 0);
	/** Per-object pixel masks of the depth match, painted over the ids, and the size they refer to. */
	TArray<FZizevaMatchedMask> MatchedMasks;
	FIntPoint MatchSize = FIntPoint(0, 0);
	bool bCapturing = true;
	bool bAwaitingFollowUp = false;
	bool bReadbacksDone = false;
	bool bFailed = false;
	/** Set last by the encoding task. */
	std::atomic<bool> bIsEncoded{false};
	FZizevaCapturePayload Payload;
	FString Error;
	UE::Tasks::FTask EncodeTask;
	double CaptureMs = 0.0;
	double ReadbackStartedAt = 0.0;
	double ReadbackDoneAt = 0.0;
	double EncodeMs = 0.0;

	/** The frame succeeded for its callback. */
	bool IsSuccess() const { return !bFailed && Error.IsEmpty(); }
};

/** The anti-aliasing of a still's beauty captures. */
struct FZizevaStillAntiAliasing
{
	/** "r.AntiAliasingMethod" during the captures: 1 FXAA, 2 temporal AA, 4 TSR; -1 leaves the project's. */
	int32 Method = -1;
	/** Scene captures made before the kept one. */
	int32 WarmUpCaptures = 0;
	/** Each capture of the series sets "r.TemporalAACurrentFrameWeight" to its even share. */
	bool bEvenTaaWeights = false;
};
