// Frame capture: the framing of pictures, the settings of a sync still, the readback helpers and the facts
// of a captured frame. Free functions; the framing and facts functions are pure and reentrant.
#pragma once

#include "Components/SceneCaptureComponent.h"
#include "Containers/Ticker.h"
#include "CoreMinimal.h"
#include "Misc/QualifiedFrameTime.h"
#include "SceneViewExtension.h"
#include "UObject/StrongObjectPtr.h"
#include "Capture/ZizevaCaptureTypes.h"

DECLARE_LOG_CATEGORY_EXTERN(LogZizevaCapture, Log, All);

enum class EImageFormat : int8;
class AActor;
class FJsonObject;
class FZizevaClayViewExtension;
class IConsoleVariable;
class ISequencer;
class UCameraComponent;
class UMaterial;
class USceneCaptureComponent2D;
class UTextureRenderTarget2D;
class UWorld;
struct FMinimalViewInfo;
struct FPostProcessSettings;

namespace ZizevaFrameCapture
{
	// Framing

	/** Width / height of "W:H" or of a plain ratio such as "2.39"; 16/9 for anything unreadable or not positive. */
	float ParseAspectRatio(const FString& Text);

	/**
	 * The framing of a picture of the project aspect at the long edge (clamped to 16..8192) for a camera of
	 * that aspect (0 or less: none known) under the policy. Every output size is even and at least 2.
	 */
	FZizevaCaptureLayout ComputeCaptureLayout(const FString& AspectText, int32 LongEdge, float CameraAspect, EZizevaCaptureAspectPolicy Policy);

	/** The largest frame near the long edge of the camera aspect that Movie Render Queue renders without a bar. */
	FIntPoint NativeSize(float CameraAspect, int32 LongEdge);

	/** A frame of that size shows a camera of that aspect edge to edge in Movie Render Queue. */
	bool RendersWithoutBar(FIntPoint FrameSize, float CameraAspect);

	/**
	 * The part of the delivered image a world box covers through a camera of that horizontal field of view
	 * (degrees), as output fractions (0..1, y down). False, leaving OutRect alone, for an invalid box, a
	 * degenerate layout, a box not more than 1 unit in front of the camera or one wholly outside the frame.
	 */
	bool ProjectBounds(const FBox& Box, const FVector& CameraLocation, const FRotator& CameraRotation, float FovDegrees, const FZizevaCaptureLayout& Layout, FBox2D& OutRect);

	// Cameras of the sequence

	/** Moves Sequencer to the global time (no snapping), evaluates, and brings animated poses up to it. */
	void SeekSequencer(const TSharedPtr<ISequencer>& Sequencer, FFrameTime Time);

	/** The camera component of the camera-cut camera at Sequencer's current time, or null; OutActor is the
	 *  actor bound to the cut (also when it has no camera component), else null. */
	UCameraComponent* FindCutCamera(const TSharedPtr<ISequencer>& Sequencer, AActor*& OutActor);

	/** The aspect ratio of the camera-cut camera at the global frame, 0 when none is shown there. Sequencer
	 *  is moved there for the reading and back to the time it had. */
	float GetCameraAspectRatioAt(const TSharedPtr<ISequencer>& Sequencer, int32 Frame);

	// Settings of a sync still

	/** The request of a sync still from the project settings and the focused sequence's switches. */
	FZizevaCaptureSettings MakeCaptureSettings(const FString& AspectRatio);

	/** The anti-aliasing and warm-up of a still's captures for the renderer (an EZizevaStillRenderer byte). */
	FZizevaStillAntiAliasing ChooseStillAntiAliasing(uint8 Renderer, int32 WarmUpCaptures);

	/** The temporal weight of the Index-th capture of a series, so that the series averages evenly. */
	float TaaCurrentFrameWeight(int32 Index);

	/** 1 and 2 as they are; anything else 0. */
	uint8 ToCaptureEnum(uint8 Value);

	// Pixels

	/** Copies Size.Y rows of Size.X pixels from rows Pitch bytes apart into tight rows; empty on bad input. */
	void UnpackRows(const uint8* Source, int32 Pitch, int32 BytesPerPixel, FIntPoint Size, TArray<uint8>& Out);

	// Encoding

	/**
	 * Loads the image wrapper module the encoders and decoders use; true when it is loaded. Modules load on the
	 * game thread only, so work that encodes on workers calls this on the game thread before it hands them any
	 * (the editor module does so at start-up); elsewhere it only tells whether the module is loaded.
	 */
	bool LoadImageWrapperModule();

	/**
	 * Turns the read-back pixels of a captured frame into its delivered passes with their hashes, the listed
	 * objects of its facts with their boxes, and sets bIsEncoded last. Without beauty pixels the frame fails
	 * and nothing else is encoded. Any thread; the record must be valid and touched by nobody else meanwhile.
	 */
	void EncodePass(const TSharedPtr<FZizevaCaptureResult>& Record);

	/** B, G, R, A pixels of that size compressed in the format at the quality; OutBytes is left alone on failure. */
	bool EncodeImage(const TArray<FColor>& Pixels, FIntPoint Size, EImageFormat Format, int32 Quality, TArray<uint8>& OutBytes, FString& OutError);

	/** EncodeImage as JPEG at quality 95. */
	bool EncodeJpeg(const TArray<FColor>& Pixels, FIntPoint Size, TArray<uint8>& OutBytes, FString& OutError);

	/** EncodeImage as PNG at zlib level 3. */
	bool EncodePng(const TArray<FColor>& Pixels, FIntPoint Size, TArray<uint8>& OutBytes, FString& OutError);

	/** One 8-bit grey byte per pixel as PNG at zlib level 3. */
	bool EncodeGreyPng(const TArray<uint8>& Grey, FIntPoint Size, TArray<uint8>& OutBytes, FString& OutError);

	/** Scene depths (cm) to grey: the nearest surface 0, the farthest 255; sky, background and unreadable
	 *  samples (not finite, 0 or below, 1e6 or above) 255, without stretching the range. */
	void NormaliseDepth(TConstArrayView<float> Depths, TArray<uint8>& OutGrey);

	/** Whether the pass is written as JPEG: only "beauty" and "clay" (any case), and only when JPEG is asked for. */
	bool UsesJpeg(const FString& Pass, bool bJpeg);

	/**
	 * A PNG decoded whole into B, G, R, A pixels and its size; false, with why, when any of it does not decode
	 * (a file cut short or damaged). The outputs are left alone then.
	 */
	bool DecodePng(const TArray<uint8>& Png, TArray<FColor>& OutPixels, FIntPoint& OutSize, FString& OutError);

	/** Decoded pixels made opaque and encoded as JPEG at quality 95; OutJpeg is left alone on failure. */
	bool EncodeOpaqueJpeg(TArray<FColor> Pixels, FIntPoint Size, TArray<uint8>& OutJpeg, FString& OutError);

	/** A PNG re-encoded as an opaque JPEG at quality 95. */
	bool TranscodePngToJpeg(const TArray<uint8>& Png, TArray<uint8>& OutJpeg, FString& OutError);

	// Object-id maps

	/** At most half of the values are foreign to a map whose highest given id is MaxId; an empty map is one. */
	bool IsStencilMap(const TArray<uint8>& Ids, int32 MaxId);

	/**
	 * The facts' object list from the final id map: ids 1..254 only; with a map, the objects it shows by
	 * coverage, largest first; without one, all by id with coverage 0. At most 254; a parent that is not
	 * listed (or the object itself) reads 0.
	 */
	void ListObjects(TConstArrayView<uint8> Ids, TArray<FZizevaFactsObject>& Objects);

	/** 256 boxes, one per stencil value, as output fractions of the layout's frame (the map stretched over
	 *  its destination rect); a value that does not occur, and 0 always, has an invalid box. */
	void ComputeStencilBoxes(TConstArrayView<uint8> Ids, FIntPoint Size, const FZizevaCaptureLayout& Layout, TArray<FBox2D>& OutBoxes);

	/** Writes Value at every set bit of the mask that lies inside the map. */
	void PaintMask(TArray<uint8>& Map, const TBitArray<>& Mask, uint8 Value);
	void PaintMask(TArray<uint16>& Map, const TBitArray<>& Mask, uint16 Value);

	// Hashes

	/** SHA-256 of the bytes as 64 lower-case hexadecimal characters. */
	FString Sha256Hex(TConstArrayView<uint8> Bytes);

	// Facts

	/** The facts as the one facts JSON of the plugin; never null. */
	TSharedPtr<FJsonObject> BuildFactsJson(const FZizevaCaptureFacts& Facts);

	/** The picture area of a letterboxed layout, output fractions; unset for a frame without bars. */
	TOptional<FBox2D> ImageRectOf(const FZizevaCaptureLayout& Layout);

	/** Focus distance (metres) and f-stop of the view's post-process settings; 0 for what they do not set. */
	void ReadFocusFacts(const FPostProcessSettings& Settings, FZizevaCameraFacts& Camera);
}

namespace ZizevaFrameCapture
{
	// Queue

	/** Where a job goes in a queue whose jobs have these background flags, in order: a foreground job ahead
	 *  of every background job and behind every other foreground job; a background job last. */
	int32 QueueInsertIndex(TConstArrayView<bool> QueuedBackground, bool bBackground);

	// Settling

	/** Whether a render asset registered with the streaming manager is still being made or streamed in. */
	bool IsStreamingPending();

	// Cameras of a capture

	/**
	 * Fills the view from the camera-cut camera at Sequencer's time, or else from the first perspective level
	 * viewport (naming the camera "Level viewport"). OutActor is the actor bound to the cut, if any. False,
	 * with the error, when neither exists.
	 */
	bool ChooseCamera(const TSharedPtr<ISequencer>& Sequencer, FMinimalViewInfo& View, AActor*& OutActor, FZizevaCaptureCamera& Camera, FString& OutError);

	// Passes

	/** The beauty pass's show flags: none for unset switches, else motion blur off and depth of field as
	 *  switched. */
	TArray<FEngineShowFlagsSetting> MakeCaptureShowFlags(const TOptional<FZizevaCaptureSwitches>& Switches);

	/** The show flags of the id and depth maps: every effect, lighting and anti-aliasing flag off. */
	TArray<FEngineShowFlagsSetting> MakeMapShowFlags();

	/** The size of a viewport picture: the width from the long edge (clamped to 16..8192) or, for 0 or less,
	 *  the viewport's width up to 1920; the height by the viewport's aspect (1920 x 1080 when it reports no
	 *  size); both even. */
	FIntPoint ViewportCaptureSize(int32 LongEdge, FIntPoint ViewportSize);

	/** The layout's read rectangle in pixels of a target of that size. */
	FIntRect ReadRectPixels(const FZizevaCaptureLayout& Layout, FIntPoint Size);

	/** Renders the scene depth (cm, the first float of each pixel) into the float target and starts reading
	 *  the rectangle back; null without a component or target, or when the scene could not be rendered. */
	TSharedPtr<FReadbackState> CaptureSceneDepth(USceneCaptureComponent2D* Component, UTextureRenderTarget2D* Target, const FIntRect& Rect);

	/** Renders the lighting-only (clay) picture into the colour target and starts reading the rectangle back;
	 *  the component's show flags and "r.SubsurfaceScattering" are as before afterwards. Null when a piece is
	 *  missing or the picture could not be rendered. */
	TSharedPtr<FReadbackState> CaptureSceneClay(USceneCaptureComponent2D* Component, UTextureRenderTarget2D* Target, const TSharedPtr<FZizevaClayViewExtension, ESPMode::ThreadSafe>& Extension, const FIntRect& Rect);

	/** Renders the custom stencil of every pixel into the red channel of the target through the id material;
	 *  the component's post-process and show-flag settings are as before afterwards. False when nothing was
	 *  rendered: the target then holds no ids to read. */
	bool CaptureSceneObjectId(USceneCaptureComponent2D* Component, UTextureRenderTarget2D* Target, UMaterial* IdMaterial);
}

/** One capped wait of the warm-up. */
struct FZizevaWaitTimer
{
	/** The longest wait, seconds. */
	double Cap = 0.0;
	/** Platform seconds at the first check; negative before it. */
	double StartedAt = -1.0;
	/** Seconds from the first to the last check. */
	double Waited = 0.0;
	/** The wait ended because it reached Cap. */
	bool bCapped = false;

	/** True while the frame keeps waiting: busy and not yet Cap seconds since the first check. */
	bool ShouldWait(bool bBusy, double Now);
};

/** Console variables changed for one scope; each goes back to its value and priority when the scope ends. */
class FZizevaConsoleVariableOverrides
{
public:
	FZizevaConsoleVariableOverrides() = default;
	FZizevaConsoleVariableOverrides(const FZizevaConsoleVariableOverrides&) = delete;
	FZizevaConsoleVariableOverrides& operator=(const FZizevaConsoleVariableOverrides&) = delete;
	~FZizevaConsoleVariableOverrides();

	/** Sets the variable with code priority, remembering its first value; an unknown name is skipped. */
	void Set(const TCHAR* Name, const FString& Value);

private:
	struct FEntry
	{
		IConsoleVariable* Variable = nullptr;
		FString Value;
		uint32 SetBy = 0;
	};
	TArray<FEntry> Entries;
};

/** Makes the clay pass look like the editor's lighting-only view: flat diffuse, no specular. */
class FZizevaClayViewExtension : public FSceneViewExtensionBase
{
public:
	explicit FZizevaClayViewExtension(const FAutoRegister& AutoRegister);

	virtual void SetupView(FSceneViewFamily& InViewFamily, FSceneView& InView) override;

	bool bActive = false;

protected:
	virtual bool IsActiveThisFrame_Internal(const FSceneViewExtensionContext& Context) const override;
};

/**
 * The editor's capture service: queues capture requests as jobs and runs one job, one frame at a time, on the
 * game thread: moves Sequencer to the frame, lets the scene settle and warm up, captures the still and goes on
 * while up to four captured frames are read back and encoded in the background; each job's frames reach its
 * callbacks in capture order. Puts the playhead back where it was when the queue runs dry. Game thread.
 */
class FZizevaFrameCapture
{
public:
	FZizevaFrameCapture(const FZizevaFrameCapture&) = delete;
	FZizevaFrameCapture& operator=(const FZizevaFrameCapture&) = delete;
	~FZizevaFrameCapture();

	/** The service, made on first use. */
	static FZizevaFrameCapture& Get();
	/** The engine is going away: every request ends without callbacks and the service with its objects is
	 *  destroyed; a later Get makes a new one. Nothing without the service. */
	static void Shutdown();
	/** What the running frame waits for: 0 nothing, 1 shader and asset compilation, 2 streaming. Never makes
	 *  the service. */
	static uint8 GetWaitReason();

	/** Queues one frame (Sequencer's global time); the callback runs on the game thread, never inside this
	 *  call. Returns the request id. */
	int32 EnqueueCapture(const TWeakPtr<ISequencer>& Sequencer, int32 Frame, const FZizevaCaptureSettings& Settings, FZizevaCaptureCallback Callback);
	/** Queues the frames with a per-frame callback and one after the last. Returns the request id. */
	int32 EnqueueSampleCapture(const TWeakPtr<ISequencer>& Sequencer, const TArray<int32>& Frames, const FZizevaCaptureSettings& Settings, FZizevaCaptureFrameCallback OnFrame, TFunction<void()> OnDone);
	/** Queues one capture of the scene as it stands, through the level viewport. */
	void EnqueueViewportCapture(const FZizevaCaptureSettings& Settings, FZizevaCaptureCallback Callback);
	/** Cancels a request: no callback of it runs any more. With bRestorePlayhead false, cancelling the last
	 *  running request leaves the playhead where the capture put it. */
	void CancelJob(int32 Id, bool bRestorePlayhead);
	/** Stops everything; with bNotify every request not cancelled gets its remaining frames failed with
	 *  "Capture cancelled" and its done callback before this returns. */
	void CancelAll(bool bNotify);

	/** The post-process material that shows where the subject stencil is visible (clip renders). */
	UMaterial* GetSubjectMatteMaterial();

	/** Frames whose readbacks or encoding may be under way at once; the next frame waits for room. */
	static constexpr int32 MaxInFlight = 4;

	/** Nothing queued, running or in flight. */
	bool IsIdle() const { return !Running && Queue.IsEmpty() && InFlight.IsEmpty(); }
	int32 NumInFlight() const { return InFlight.Num(); }

	// The pieces a capture is made with; kept across captures.

	/** The scene capture component, registered in the world (remade for another world). */
	USceneCaptureComponent2D* GetSceneCapture(UWorld* World);
	/** The 8-bit colour target of the beauty and clay passes, of that size. */
	UTextureRenderTarget2D* GetBeautyTarget(FIntPoint Size);
	/** The slot's float RGBA target of that size (remade when the size differs). */
	UTextureRenderTarget2D* GetFloatTarget(TStrongObjectPtr<UTextureRenderTarget2D>& Slot, FIntPoint Size);
	/** The slot's linear 8-bit colour target of that size (remade when the size differs). */
	UTextureRenderTarget2D* GetColorTarget(TStrongObjectPtr<UTextureRenderTarget2D>& Slot, FIntPoint Size);
	/** The post-process material that writes custom stencil / 255 (built on first use). */
	UMaterial* GetIdMaterial();

	/**
	 * The object ids of the still being captured, after its beauty and depth passes: priors, measurement passes,
	 * the depth match, the final ids with the record's id map and object list, and the preview data when asked.
	 * Every primitive's custom depth is as before afterwards. Blocks on readbacks for at most 10 s each.
	 */
	void CaptureObjectIds(FZizevaCaptureResult& Result, USceneCaptureComponent2D* Component, const FMinimalViewInfo& View, struct FZizevaGatherResult& Gather, const FZizevaCaptureSettings& Settings);

	/** A PNG of the level editor's perspective viewport at once, with its SHA-256; the width takes the long
	 *  edge (16..8192), or the viewport's width up to 1920 for 0 or less. False with the error text. */
	bool CaptureViewport(int32 LongEdge, TArray<uint8>& OutBytes, FString& OutHash, FString& OutError);

	/** Renders the running job's frame into the record: camera, framing, passes, readbacks and facts. */
	bool CaptureFrame(const TSharedPtr<FZizevaCaptureResult>& Result, FString& OutError);

private:
	FZizevaFrameCapture();

	int32 EnqueueJob(FZizevaCaptureJob Job);
	void StartNextJob();
	void StartFrame();
	void CaptureCurrentFrame();
	void CaptureEndCamera();
	void AdvanceFrame();
	void YieldToForeground();
	void FinishJob();
	void FailFrames(const TSharedPtr<FZizevaCaptureJob>& Job, int32 Start, const FString& Message);
	void AddInFlight(const TSharedPtr<FZizevaCaptureResult>& Result);
	void RestorePlayhead();
	void ReleaseSceneCapture();

	void SettleAt(int32 Frame, TFunction<void()> Continuation, int32 LeastTicks);
	void WaitForWarmUp(int32 Frame, TFunction<void()> Continuation);
	bool WarmUp();
	void ReSeek();
	void PrimeTextureStreaming(const TSharedPtr<ISequencer>& Sequencer);
	void LogWarmUpSummary();

	bool Pump(float DeltaTime);
	void StartEncode(const TSharedPtr<FZizevaCaptureResult>& Result);
	void DeliverReady();

	void OnWorldCleanup(UWorld* World, bool bSessionEnded, bool bCleanupResources);

	TArray<TSharedPtr<FZizevaCaptureJob>> Queue;
	TSharedPtr<FZizevaCaptureJob> Running;
	int32 FrameIndex = 0;
	/** Counts in unsigned 32 bits so that it wraps without overflow; 0 is skipped. */
	uint32 LastId = 0;
	TArray<TSharedPtr<FZizevaCaptureResult>> InFlight;
	TSharedPtr<FZizevaCaptureResult> Current;
	bool bWaitingForRoom = false;

	// Settling and warm-up of the frame in progress, and the statistics of the run.
	int32 SettleTicksLeft = 0;
	int32 WarmUpFrame = 0;
	FFrameTime WarmUpTime;
	bool bCheckCompile = false;
	bool bPrimed = false;
	bool bWaitStreaming = false;
	FZizevaWaitTimer CompileWait;
	FZizevaWaitTimer StreamingWait;
	uint8 WaitReason = 0;
	bool bRunStarted = false;
	int32 RunFrames = 0;
	int32 ShaderJobs = 0;
	int32 CompilingAssets = 0;
	double CompileWaitSeconds = 0.0;
	bool bCompileCapped = false;
	double WorstStreamingWait = 0.0;
	int32 StreamingCapped = 0;
	int32 StreamingSkipped = 0;
	double StreamingBudget = 3.0;
	double StreamingWaitTotal = 0.0;

	FQualifiedFrameTime SavedTime;
	bool bTimeSaved = false;
	bool bSkipRestore = false;
	TWeakPtr<ISequencer> SavedSequencer;

	FTSTicker::FDelegateHandle SettleTicker;
	FTSTicker::FDelegateHandle PumpTicker;
	FDelegateHandle WorldCleanupHandle;
	FDelegateHandle PreExitHandle;

	TStrongObjectPtr<USceneCaptureComponent2D> SceneCapture;
	TStrongObjectPtr<UTextureRenderTarget2D> BeautyTarget;
	TStrongObjectPtr<UTextureRenderTarget2D> DepthTarget;
	TStrongObjectPtr<UTextureRenderTarget2D> QuarterDepthTarget;
	TStrongObjectPtr<UTextureRenderTarget2D> IdTarget;
	TStrongObjectPtr<UTextureRenderTarget2D> HalfIdTarget;
	TStrongObjectPtr<UTextureRenderTarget2D> DepthMatchTarget;
	TStrongObjectPtr<UMaterial> IdMaterial;
	TStrongObjectPtr<UMaterial> MatteMaterial;
	TSharedPtr<FZizevaClayViewExtension, ESPMode::ThreadSafe> ClayExtension;
};
