// The sync service: keeps the markers of the focused, linked level sequence in step with the service.
//
// Marker edits make markers pending and arm a debounce on the core ticker; when it fires, one attempt runs:
// a snapshot of the markers, the captures, uploads and sends they need, and one end. The link generation
// keeps the answers of older attempts and older links away from the current one. Everything runs on the
// game thread; every deferred callback holds the service weakly and its attempt strongly.
//
// The class is split over several source files: lifecycle, gates and attempts (ZizevaSyncService.cpp), link
// operations (ZizevaSyncServiceLink.cpp), the pending-marker file (ZizevaSyncServicePending.cpp), and the
// capture, upload, send and storyboard work.
#pragma once

#include "CoreMinimal.h"
#include "Containers/ArrayView.h"
#include "Containers/Ticker.h"
#include "Delegates/Delegate.h"
#include "Math/IntPoint.h"
#include "Misc/Guid.h"
#include "Templates/Function.h"
#include "Templates/SharedPointer.h"
#include "ZizevaProtoResult.h"
#include "ZizevaSpanMath.h"
#include "ZizevaSyncTypes.h"
#include "ZizevaUploader.h"
#include "zizeva/documents/v1/ZizevaDocumentsV1Documents.h"
#include "zizeva/unreal/v1/ZizevaUnrealV1Sync.h"

class FConnectCallCore;
class FJsonObject;
class FZizevaApi;
class FZizevaLink;
struct FZizevaSignIn;

/** The sync service's log category: attempt lines at Log, problems at Warning. */
ZIZEVA_API DECLARE_LOG_CATEGORY_EXTERN(LogZizevaSync, Log, All);

class ZIZEVA_API FZizevaSyncService : public TSharedFromThis<FZizevaSyncService>
{
public:
	/** A RunOnce hook: (bOk, Error, Delivered markers, Failed markers); called at most once. */
	using FRunOnceHook = TFunction<void(bool bOk, const FString& Error, const TArray<FGuid>& Delivered, const TArray<FGuid>& Failed)>;

	/** The answer of one link, unlink, unbind or reconcile: (bOk, message empty on success). */
	using FLinkDone = TFunction<void(bool bOk, FString Message)>;

	/**
	 * The answer of a link call as the sync service's own repair of a refused send (a reconcile, a relink) takes it:
	 * FLinkDone's, whether the call found the service unreachable (see IsUnreachable), which the repair waits out as the
	 * send does, whether that was the service's word that it was too busy (see IsBusy), and whether the call's end was a
	 * front's page in the service's place (FConnectAnswers::IsFrontsPage): no answer of the service's, which neither
	 * settles the repair nor shows the service there.
	 */
	using FLinkCallDone = TFunction<void(bool bOk, FString Message, bool bUnreachable, bool bBusy, bool bFrontsPage)>;

	/**
	 * How the end that RunOnce hooks are told of came about, as the sync service concluded it. Set before the hooks run
	 * (GetLastAttemptEnd), for every answer they get: an attempt's end, and a refusal to start one.
	 */
	struct FAttemptEnd
	{
		/** The service being unreachable ended the attempt: uploads found it so (a call of theirs, or their PUT while a
		 *  send of the attempt found the service away too), none was refused for good, and the user did not stop it,
		 *  whatever its sends met meanwhile; what it put off goes again after the unreachable backoff. PUTs that found
		 *  the upload store away while the service answered end an attempt that is not this: the service was there, and
		 *  what they put off waits for the store (see NoteStoreAnswered). */
		bool bUnreachable = false;
		/** The sync service goes again on its own after it: an attempt is armed for what is pending or was asked for. */
		bool bGoesAgain = false;
		/** A send was refused as not found: the service does not hold the linked project (or the scene or document a send
		 *  names) any more, and with it what earlier sends delivered. */
		bool bLinkGone = false;
	};

	/** The editor's frame capture: the frame to capture, the marker's span end, and the completion. */
	using FFrameCaptureFunction = TFunction<void(int64 Frame, int64 EndFrame, TFunction<void(bool bOk, FZizevaCaptureOutput Output)> Done)>;

	/** One SyncMarkers request, handed over to the call; Done is called once on the game thread. */
	using FSendFunction = TFunction<void(FZizevaUnrealV1SyncMarkersRequest Request,
		TFunction<void(bool bOk, const FZizevaUnrealV1SyncMarkersResponse& Response, const FZizevaProtoError& Error)> Done)>;

	/** One upload call of captured passes; Done is called once unless the call is cancelled through the handle. */
	using FUploadFunction = TFunction<TSharedPtr<FZizevaUploadHandle>(const FString& ProjectId, TArray<FZizevaUploadItem> Items,
		TFunction<void(const FZizevaBatchUploadResult& Result)> Done)>;

	using FOnMarkerStatus = TMulticastDelegate<void(const FGuid& MarkerId, const FZizevaMarkerStatus& Status)>;
	using FOnStateChanged = TMulticastDelegate<void(EZizevaSyncState NewState, const FString& Error, const FString& ErrorCode)>;
	using FOnScenesUnbound = TMulticastDelegate<void(const TArray<FString>& SceneIds)>;
	using FOnKeySynced = TMulticastDelegate<void(const FZizevaSyncedKey& Key)>;
	using FOnSequenceLevel = TMulticastDelegate<void(const FString& SequenceGuid, const FString& Level)>;
	using FOnLinkGenerationChanged = TMulticastDelegate<void(uint32 NewGeneration)>;
	using FOnSequenceHeld = TMulticastDelegate<void(const FString& SequenceGuid, const FString& Message)>;
	using FOnStillsDelivered = TMulticastDelegate<void(const FString& SequenceGuid, const TArray<FZizevaDeliveredStill>& Stills)>;
	using FOnLinkState = TMulticastDelegate<void(const FZizevaUnrealV1GetLinkStateResponse& Response)>;
	using FOnMarkersRefined = TMulticastDelegate<void(const TArray<FGuid>& MarkerIds)>;

	/** What one capture job produced, after upload. Copies share the facts object. */
	struct FCapturedMarker
	{
		/** Pass name ("beauty", "depth", "object_id", "clay") to resource id. */
		TMap<FString, FString> Passes;
		FString ContentHash;
		TSharedPtr<FJsonObject> Facts;
		/** Size of Facts as condensed UTF-8 JSON; 0 without facts. */
		int64 FactsBytes = 0;
		/** Width and height of the beauty pass. */
		FIntPoint StillSize = FIntPoint(0, 0);
		/** The beauty pass is an exact still. */
		bool bExact = false;
	};

	/** A key capture remembered across attempts. Valid for a key while MarkerId and Frame still match it. */
	struct FCachedKey
	{
		FGuid MarkerId;
		int64 Frame = 0;
		FCapturedMarker Capture;
		/** The scene under which the service accepted the capture's facts; empty until a send sets it. */
		FString SceneId;
		/** New at every write of the entry into the key cache (see WriteKeyCache): a send tells by it that a key it
		 *  wrote before from this entry reads the same. 0 outside the key cache. */
		uint64 Stamp = 0;
	};

	/** One capture on its way through the uploader. */
	struct FPassUpload
	{
		int32 Job = 0;
		FZizevaCaptureOutput Output;
		FCapturedMarker Capture;
		/** The passes to upload, beauty first. */
		TArray<FString> PassNames;
		bool bFailed = false;
		FZizevaUploadResult FirstFailure;
	};

	/** One upload call of an attempt, open until answered. */
	struct FUploadBatch
	{
		TArray<TSharedRef<FPassUpload>> Uploads;
		/** Byte size of each item, in item order. */
		TArray<int32> Sizes;
		TSharedPtr<FZizevaUploadHandle> Handle;
		double StartedAt = 0.0;
	};

	/** A job served by an exact still instead of a frame capture. */
	struct FExactJob
	{
		/** The marker id for a marker's still, the key id for a key. */
		FGuid Id;
		FGuid MarkerId;
		int64 Frame = 0;
		TArray<uint8> Bytes;
		FString ContentHash;
		FIntPoint Size = FIntPoint(0, 0);
		/** The cached capture of the same marker, frame and size rides along. */
		bool bHasCapture = false;
		FCapturedMarker Capture;
	};

	/** One capture job: a marker's still (KeyIndex -1) or one of its keys. */
	struct FJob
	{
		int32 MarkerIndex = 0;
		int32 KeyIndex = -1;
	};

	/**
	 * One marker as the attempt's last send wrote it. Every send lists every marker, and most read as in the send
	 * before; a send writes a marker again only when it carries something of its own (a capture, a clip, a key's
	 * facts), carried something last time, or what it is written from changed since.
	 */
	struct FWireMarker
	{
		FZizevaUnrealV1Marker Wire;
		/** Per key of the marker, the stamp of the key cache entry it was written from; 0 for none. */
		TArray<uint64> KeyStamps;
		/** The next send writes the marker again. */
		bool bRewrite = true;
	};

	/** The facts a send carries for one key. */
	struct FSentKeyFacts
	{
		FGuid MarkerId;
		TSharedPtr<FJsonObject> Facts;
	};

	/** One attempt: a snapshot of the markers, its capture jobs, uploads and sends, and its statistics. */
	struct FAttempt
	{
		TArray<FZizevaMarker> Markers;
		/** Marker jobs first, one per marker in snapshot order; key jobs follow. */
		TArray<FJob> Jobs;
		TSet<int32> Planned;
		TSet<int32> Recaptured;
		TSet<int32> Capturing;
		TSet<int32> Outstanding;
		TSet<int32> Failed;
		TSet<int32> FailedUploads;
		/** The first upload failure's error. */
		FZizevaProtoError Error;
		bool bRetryableUploadFailure = false;
		bool bPermanentUploadFailure = false;
		/** An upload failed because the service could not be reached (see IsUnreachable), and whether any such upload
		 *  found it too busy rather than away. */
		bool bUnreachableUploadFailure = false;
		bool bBusyUploadFailure = false;
		/** An upload failed because its PUT found the upload store away or too busy for it (EZizevaUploadStoreAnswer::Away,
		 *  Busy), the last such PUT's failure, and whether that one found it busy. */
		bool bStoreAwayUploadFailure = false;
		FZizevaProtoError StoreAwayError;
		bool bStoreBusy = false;
		/** A send of the attempt found the service unreachable and waited it out (ScheduleResend). */
		bool bSendFoundServiceAway = false;
		TMap<int32, FCapturedMarker> Captured;
		/** Jobs ready to send and not yet sent, in the order they became ready. */
		TArray<int32> Carried;
		/** Jobs whose content rides on the open (or last) send. */
		TArray<int32> SendingJobs;
		TMap<FGuid, FString> SentClips;
		TMap<FGuid, FSentKeyFacts> SentKeyFacts;
		TSet<int32> DeliveredJobs;
		TArray<FZizevaDeliveredStill> DeliveredStills;
		TMap<int32, FExactJob> ExactJobs;
		TArray<TSharedRef<FPassUpload>> UploadQueue;
		/** Upload calls sent and not answered; at most three. */
		TArray<TSharedRef<FUploadBatch>> OpenUploads;
		bool bPumpingUploads = false;
		int64 EndFrame = 0;
		bool bHasEndFrame = false;
		ZizevaSpanMath::FZizevaRational TickResolution;
		FString ProjectId;
		FString SequenceGuid;
		FString SequencePath;
		uint32 Generation = 0;
		FString Level;
		FString ClientOpId;
		TArray<FRunOnceHook> Waiters;
		/** Markers delivered by accepted sends, each once. */
		TArray<FGuid> Delivered;
		TSet<FGuid> DeliveredSet;
		/** The index in Markers of each marker id, made once when the attempt is planned. */
		TMap<FGuid, int32> MarkerIndexById;
		/** Each marker as the last send wrote it, in Markers order; empty before the first send. */
		TArray<FWireMarker> WireMarkers;
		int32 BaseVersion = 0;
		bool bStoryboard = false;
		bool bTimingSend = false;
		bool bTimingSynced = false;
		bool bCapturesStarted = false;
		bool bWaitingResend = false;
		bool bSendOpen = false;
		bool bFinished = false;
		bool bConflictReconciled = false;
		bool bRelinked = false;
		/** A send was refused as not found (FAttemptEnd::bLinkGone). */
		bool bLinkGone = false;
		bool bCarriedContent = false;
		bool bCancelRequested = false;
		FString CancelReason;
		double StartedAt = 0.0;
		double TimingSendStartedAt = 0.0;
		double TimingMs = 0.0;
		double CaptureStartedAt = 0.0;
		double LastCaptureAt = 0.0;
		double UploadMs = 0.0;
		double CreateMs = 0.0;
		double PutMs = 0.0;
		double FinalizeMs = 0.0;
		double RpcMs = 0.0;
		double SendStartedAt = 0.0;
		int32 SendCount = 0;
		int32 UploadCount = 0;
		int64 UploadBytes = 0;
	};

	/** Rendered clip waiting to go out with its marker. */
	struct FPendingClip
	{
		FString ClipResourceId;
		TMap<FString, FString> ClipPasses;
	};

	/** The frames of the still the service holds for a marker. */
	struct FCapturedFrame
	{
		int64 StillFrame = 0;
		/** The span end when the still was taken; 0 for none. */
		int64 EndFrame = 0;
	};

	/** A marker's last uploaded still, until a send delivers it. */
	struct FUploadedStill
	{
		int64 StillFrame = 0;
		int64 EndFrame = 0;
		FCapturedMarker Capture;
	};

	/**
	 * A frame capture that has not gone up yet, kept for the attempts after the one that took it: one whose uploads the
	 * service or the upload store put off uploads it again as it was, not a new capture of the same picture. It stands for
	 * a capture of the same marker at the same frames; a recapture asked for, a move, the marker or key gone, a new link
	 * drops it, and its upload going through takes it up.
	 */
	struct FKeptCapture
	{
		FGuid MarkerId;
		/** The captured frame, and the marker's span end it was captured with. */
		int64 Frame = 0;
		int64 EndFrame = 0;
		FZizevaCaptureOutput Output;
	};

	/** An exact still from the clip render, waiting to be used. */
	struct FExactStill
	{
		FGuid MarkerId;
		int64 Frame = 0;
		TArray<uint8> Bytes;
		FString ContentHash;
		FIntPoint Size = FIntPoint(0, 0);
	};

	// Events, broadcast on the game thread.
	FOnMarkerStatus OnMarkerStatus;
	FOnStateChanged OnStateChanged;
	FOnScenesUnbound OnScenesUnbound;
	FOnKeySynced OnKeySynced;
	FOnSequenceLevel OnSequenceLevel;
	FOnLinkGenerationChanged OnLinkGenerationChanged;
	FOnSequenceHeld OnSequenceHeld;
	FOnStillsDelivered OnStillsDelivered;
	FOnLinkState OnLinkState;
	FOnMarkersRefined OnMarkersRefined;

	/** Makes the service over the API holder and the link record; loads the pending-marker file. */
	static TSharedRef<FZizevaSyncService> Create(const TSharedRef<FZizevaApi>& InApi, const TSharedRef<FZizevaLink>& InLink);

	/** Test seam: a service over an optional API holder that, without persistence, neither reads nor writes the pending-marker file. */
	static TSharedRef<FZizevaSyncService> CreateForTest(const TSharedPtr<FZizevaApi>& InApi, const TSharedRef<FZizevaLink>& InLink, bool bInPersistPending);

	/** Test seams: replace the sender, the uploader and the link-state reload (the refresh's, and the reconcile of a send
	 *  refused as a version conflict, which resumes the attempt through OnDone). */
	void SetSendForTest(FSendFunction InSend);
	void SetUploadForTest(FUploadFunction InUpload);
	void SetReloadLinkStateForTest(TFunction<void(FLinkCallDone OnDone)> InReload);

	FZizevaSyncService(const FZizevaSyncService&) = default;
	FZizevaSyncService& operator=(const FZizevaSyncService&) = default;

	/** Runs Shutdown, then releases the members. */
	~FZizevaSyncService();

	/** Stops the timers, drops the current attempt and writes the pending-marker file (the last try of a save that failed).
	 *  For good: nothing is armed afterwards, and a send block set then is only noted (the engine may have torn down the
	 *  settings' objects by then). */
	void Shutdown();

	// Editor hooks. Each replaces one member and does nothing else.
	void SetFrameCapture(FFrameCaptureFunction InFrameCapture);
	void SetFrameCaptureCancel(TFunction<void()> InFrameCaptureCancel);
	void SetLocalStillSink(TFunction<void(const FGuid& MarkerId, const TArray<uint8>& Bytes)> InLocalStillSink);
	void SetOpIdSink(TFunction<void(const FString& OpId)> InOpIdSink);
	void SetMarkerSource(const TSharedPtr<IZizevaMarkerSource>& InMarkerSource);
	void SetSessionId(const FString& InSessionId);

	// Getters.
	/** The frame capture the editor set; empty until one is set. */
	const FFrameCaptureFunction& GetFrameCapture() const { return FrameCapture; }
	EZizevaSyncState GetState() const { return State; }
	const FString& GetLastError() const { return LastError; }
	const FString& GetLastErrorCode() const { return LastErrorCode; }
	const FString& GetPausedReason() const { return PausedReason; }
	/** How the end the RunOnce hooks were last told of came about; read it from a hook, for the end it is told of. */
	const FAttemptEnd& GetLastAttemptEnd() const { return LastAttemptEnd; }
	const FZizevaSyncProgress& GetProgress() const { return Progress; }
	uint32 GetLinkGeneration() const { return LinkGeneration; }
	int32 GetUnsyncedCount() const { return Pending.Num(); }
	bool IsHalted() const { return bHalted; }
	/** Passes that the attempts of this service have uploaded, in all: each one once its upload call carried it through. */
	int32 GetPassesUploaded() const { return PassesUploaded; }
	/**
	 * What the sync waits on at the upload store, as the sync service concluded it, in the words its state uses; empty
	 * while it waits on nothing there. The store unreachable, with its last answer ("the upload store is unreachable,
	 * Upload PUT failed (503)"): from the end of an attempt that PUTs finding the store away ended while the service
	 * answered (as the Warning state after it says) until the store answers a PUT. A PUT of the running attempt without an
	 * answer for SlowPutSeconds or longer ("an upload PUT has had no answer for 25 s"). Both, joined by "; ", when both
	 * hold.
	 */
	FString GetUploadStoreWait() const;
	/** How long a PUT goes without an answer before the sync is said to wait on it (GetUploadStoreWait). */
	static constexpr double SlowPutSeconds = 5.0;
	bool IsRunning() const { return bRunning; }
	bool IsHeld(const FGuid& MarkerId) const { return Held.Contains(MarkerId); }

	/** Shows an outside reporter's progress (the clip renderer's) while no attempt runs. */
	void ReportProgress(const FZizevaSyncProgress& InProgress);

	/** The version name of the plugin "Zizeva", or "0.0.0" when the plugin is not found. */
	static FString PluginVersion();

	/** "%d.%d" of the running engine's major and minor version. */
	static FString EngineVersion();

	// Marking dirty and running.
	void MarkDirty(const FGuid& MarkerId, const FZizevaRecapture& Recapture);
	void MarkDirty(const FGuid& MarkerId, bool bEverything);
	void MarkAllDirty(bool bRecapture, bool bByUser);
	void RunOnce(FRunOnceHook Hook);
	/**
	 * Hands Hook the end of the next attempt, as RunOnce does, without asking for one: for a caller that waits out an end
	 * after which the sync service goes again (FAttemptEnd::bGoesAgain), on the sync service's own schedule. Called from
	 * a hook, it waits for the attempt that follows the end the hook is told of.
	 */
	void WaitForNextEnd(FRunOnceHook Hook);
	/**
	 * What waits for its backoff after the service was unreachable goes now, as after the wait (the network is back): the
	 * running attempt's send, or the attempt of the markers it put back or of those whose uploads could not reach it.
	 * Asked while an attempt runs, it holds for that attempt's end as well: what the attempt puts off as it ends for the
	 * service being unreachable goes at once, be it for a call that was on its way when asked and failed after it, or for
	 * uploads that failed earlier while the attempt went on. A wait for another failure keeps its backoff (the upload
	 * store's absence among them: the word is about the service); the backoff of what follows goes on from where it was
	 * until the service answers again (see NoteServiceAnswered).
	 */
	void RetryNowIfWaiting();
	void Cancel(const FString& Reason);
	/** The delay of the backoff series at Exponent (1 s, then 2, 4, ... up to 30 s), which it then climbs: the schedule on
	 *  which the sync's attempts put off what the service or the upload store was away or too busy for. */
	static float StepBackoff(int32& Exponent);

	// Link state and link operations.
	void RequestLinkStateRefresh();
	void RecheckSource();
	void SetSendBlock(const FString& SequenceGuid, const FString& Reason, bool bBlocked);
	bool IsSendBlocked(const FString& SequenceGuid) const;
	void InvalidateLink(const FString& Reason);
	void LinkProject(const FString& ProjectId, const FString& SequencePath, const FString& SequenceGuid, const FString& DisplayRate,
		const FString& InEngineVersion, FLinkDone OnDone);
	void LinkStoryboard(const FString& ProjectId, const FString& SequencePath, const FString& SequenceGuid);
	/**
	 * Ends a scenes link on the service, then here. The service too busy is ridden out, and an end without its word (no
	 * answer, its deadline) is followed by a question of the link state: the link stays as it is here until the service
	 * says it is gone (an answer, a refusal that it no longer links the sequence, or a link state without it), which
	 * completes the unlink; one it still links is unlinked again. All of it within UnlinkSeconds; what is still open then
	 * waits until no unlink call of it can land (FConnectCallCore::MayLandWithinSeconds after the latest send) and asks the
	 * link state once more, then ends with the last error code UnlinkUnconfirmedCode when that cannot be read, the link
	 * kept. A refusal of another reason keeps the link. A link without the service's word asks the link state the same
	 * way: at once, and again once the link call can no longer land.
	 */
	void UnlinkProject(FLinkDone OnDone);
	/** How long an unlink goes on for the service's word, from its first send. */
	static constexpr double UnlinkSeconds = 60.0;
	/** The last error code of an unlink that ended without the service's word on whether it landed. */
	static constexpr const TCHAR* UnlinkUnconfirmedCode = TEXT("UNLINK_UNCONFIRMED");
	void UnbindMarker(const FGuid& MarkerId, bool bDeleteScene, FLinkDone OnDone);
	void Reconcile(FLinkDone OnDone);
	void ForgetLink();
	void DropStaleLink(const FString& Reason);

	// Exact stills, pending clips and storyboard panels.
	void SetExactStill(const FGuid& MarkerId, const FGuid& KeyId, int64 Frame, TArray<uint8> Bytes, const FString& ContentHash);
	void SetPendingClip(const FGuid& MarkerId, const FString& ClipResourceId, const TMap<FString, FString>& ClipPasses);
	static void BuildStoryboardPanel(const FZizevaMarker& Marker, int64 EndFrame, bool bHasEnd, const ZizevaSpanMath::FZizevaRational& TickResolution,
		const FString& ImageResourceId, const TSharedPtr<FJsonObject>& Facts, FZizevaDocumentsV1StoryboardPanelSync& OutPanel);
	static FString CameraCard(const TSharedPtr<FJsonObject>& Facts);

	/** The facts bytes one content send may carry; a total equal to it still fits. */
	static constexpr int64 MaxFactsBytesPerSend = 6291456;

	/** The size of Facts written as condensed JSON, in UTF-8 bytes; 0 for null. */
	static int64 JsonByteSize(const TSharedPtr<FJsonObject>& Facts);

	// Image probes.
	static FZizevaImageType ImageType(TArrayView<const uint8> Bytes);
	static FIntPoint ImageSize(TArrayView<const uint8> Bytes);

	// The pending-marker file's text form.
	static FString SerializePending(const TMap<FString, TSet<FGuid>>& InParked);
	static bool ParsePending(const FString& Text, TMap<FString, TSet<FGuid>>& OutParked);

	/** The pending-marker file's name in the plugin's state directory. */
	static const TCHAR* PendingFileName;

private:
	friend class FZizevaSyncServiceTestAccess;

	FZizevaSyncService();

	static TSharedRef<FZizevaSyncService> MakeService(const TSharedPtr<FZizevaApi>& InApi, const TSharedRef<FZizevaLink>& InLink, bool bInPersistPending);
	void InstallDefaults();

	// State and progress.
	void SetState(EZizevaSyncState NewState, const FString& Error, const FString& ErrorCode);
	void UpdateProgress(const TSharedRef<FAttempt>& Attempt);
	void Pause(const FString& Reason);
	void NoteOpId(const FString& OpId) const;

	// Attempts and generations.
	float DebounceDelay() const;
	void ArmDebounce(float Seconds);
	bool HandleDebounce(float DeltaTime);
	void Run();
	bool IsCurrent(const TSharedRef<FAttempt>& Attempt) const;
	void MaybeSend(const TSharedRef<FAttempt>& Attempt);
	void MaybeFinish(const TSharedRef<FAttempt>& Attempt);
	void FinishAttempt(const TSharedRef<FAttempt>& Attempt, bool bOk, const FString& Message);
	void AdvanceGeneration(const FString& Reason);
	/** Calls each hook once, with End as GetLastAttemptEnd says it meanwhile; without End, a refusal to start that is not
	 *  the service's absence and after which nothing goes again. */
	void FlushOnce(TArray<FRunOnceHook>& Hooks, bool bOk, const FString& Error, const TArray<FGuid>& Delivered, const TArray<FGuid>& Failed,
		const FAttemptEnd& End);
	void FlushOnce(TArray<FRunOnceHook>& Hooks, bool bOk, const FString& Error, const TArray<FGuid>& Delivered, const TArray<FGuid>& Failed);
	void ForceRecapture(const FGuid& MarkerId, const FZizevaRecapture& Recapture);
	void LogSummary(const FAttempt& Attempt) const;

	// Retries, refresh, send block.
	void ScheduleResend(const TSharedRef<FAttempt>& Attempt);
	void RequeueAndBackoff(const TSharedRef<FAttempt>& Attempt);
	/** The open send, or the repair of its refusal, found the service unreachable: the send goes again after the backoff
	 *  (ScheduleResend), or, before the timing send got through, the attempt's markers do (RequeueAndBackoff). */
	void WaitOutUnreachable(const TSharedRef<FAttempt>& Attempt);
	float NextBackoff();
	/** The steps of an attempt whose calls may find the service unreachable, each of which the backoff waits out on its own
	 *  (NoteUnreachable, NoteServiceAnswered). */
	enum class ESyncStep : uint8
	{
		/** The marker send: SyncMarkers, or a storyboard link's SyncStoryboardPanels. */
		Send,
		/** The upload of a capture: its CreateUploads and FinalizeUploads (or CreateUpload and FinalizeUpload). */
		Upload,
		/** The link state read again to mend a send refused as a version conflict. */
		LinkState,
		/** The LinkProject that mends a send refused as a sequence mismatch. */
		Relink,
	};
	/**
	 * Step found the service unreachable, or too busy for it (bBusy), and what it put off waits for the backoff: the wait
	 * that follows is a busy one (bBusyWait) or not, and the step is one whose own answer the backoff now waits for.
	 */
	void NoteUnreachable(ESyncStep Step, bool bBusy);
	/**
	 * A call of Step answered, with a result or an error of the service's own: the service is there, and that step goes
	 * through. The backoff that the service's absence raised is over once no step it was too busy for is still waiting
	 * for its own answer, so that what goes next (the attempt after a refusal that came as the line came back, the resend
	 * of uploads a break took) waits a second, not the 30 s that the break climbed to. One step's answer says nothing of
	 * another that the service was too busy for: a send answered while the uploads meet the service's word that it is
	 * busy leaves their backoff climbing. bThrough false: the service answered a call of the step that is not what it was
	 * too busy for (an upload answered with a finished resource of the same bytes, no finalisation of its own), which ends
	 * the backoff its absence raised but not the busy one.
	 */
	void NoteServiceAnswered(ESyncStep Step, bool bThrough = true);
	/**
	 * Arms the next attempt after one that ended because the service could not be reached: after the next delay of the
	 * backoff series, or at once when a caller asked the attempt to go again now while it ran (RetryNowIfWaiting).
	 * Returns the delay.
	 */
	float ArmUnreachableBackoff();
	/**
	 * Arms the next attempt after one that ended because its PUTs found the upload store away while the service answered:
	 * after the next delay of the store's own backoff series, which neither the service's answers nor a caller's word that
	 * the network is back (RetryNowIfWaiting) cut short; only the store's answer ends it (NoteStoreAnswered).
	 */
	void ArmStoreAwayBackoff();
	/** The upload store answered a PUT (it took the bytes or refused them itself): the backoff its absence raised is over,
	 *  and so is the store's being unreachable (GetUploadStoreWait). */
	void NoteStoreAnswered();
	/** The store's being unreachable (or too busy, bBusy) in the words of the sync's state, with its last answer. */
	static FString StoreAwayText(const FString& LastAnswer, bool bBusy = false);
	/** The failure says that the service could not be reached, or was too busy for the call: no answer, its unavailable or
	 *  resource exhausted, or a deadline. What it put off goes again either way. */
	static bool IsUnreachable(const FZizevaProtoError& Error);
	/** The failure is the service's word that it is too busy (FConnectAnswers): not the line down. */
	static bool IsBusy(const FZizevaProtoError& Error);
	/** The failure is an answer of the service's own, not its word that it is too busy: its refusal, or an error of its own
	 *  that leaves the call open (internal, unknown). Not no answer, nor a deadline, nor a front's page in its place,
	 *  whatever code that page's status gives. What shows that the service is there (NoteServiceAnswered). */
	static bool IsServiceAnswer(const FZizevaProtoError& Error);
	/** The sync's state while it waits Delay seconds for the service: unreachable, or too busy (bBusyWait). */
	FString UnreachableText(float Delay) const;
	/** The words of a wait of Delay seconds for a service that said it was too busy. */
	static FString BusyText(float Delay);
	void ClearResend();
	bool HandleResend(float DeltaTime);
	bool HandleLinkStateRefresh(float DeltaTime);

	// Link state and link answers.
	TArray<FGuid> ApplyLinkState(const FZizevaUnrealV1GetLinkStateResponse& Response);
	void DropPending();
	void DropKeyCacheFor(const FGuid& MarkerId);
	/** The link call's end; Call is the call, read for whether it may have been carried out, and may still land after its
	 *  end. */
	void OnLinkProjectResult(const TProtoResult<FZizevaUnrealV1LinkProjectResponse>& Result, const FConnectCallCore* Call, const FString& KeptProjectId,
		const FString& KeptSequencePath, const FString& KeptSequenceGuid, uint32 KeptGeneration, const FLinkCallDone& OnDone, const TSharedPtr<FZizevaSignIn>& AsSignIn);
	void OnReconcileResult(const TProtoResult<FZizevaUnrealV1GetLinkStateResponse>& Result, const FString& KeptSequenceGuid,
		uint32 KeptGeneration, const FLinkCallDone& OnDone);
	void OnUnbindMarkerResult(const TProtoResult<FZizevaUnrealV1UnbindMarkerResponse>& Result, const FGuid& MarkerId,
		const FString& KeptSequenceGuid, uint32 KeptGeneration, const FLinkCallDone& OnDone);
	/** An unlink on its way: what it unlinks, its completion, when its time is up, and how its latest unlink call ended. */
	struct FUnlinkRun
	{
		FString ProjectId;
		FString SequenceGuid;
		uint32 Generation = 0;
		FLinkCallDone OnDone;
		/** FPlatformTime::Seconds at which the unlink stops asking. */
		double EndsAt = 0.0;
		/** An unlink call of the run may have been carried out (FConnectCallCore::MayHaveBeenCarriedOut); false again once
		 *  the link state, read when none of them could land any more, still shows the link. */
		bool bMayHaveLanded = false;
		/** When no unlink call of the run can land any more (LandsBySeconds); 0 while none may land late. */
		double LandsBySeconds = 0.0;
		/** The run's open end waits for the link state read once its unlink calls can no longer land. */
		bool bSettling = false;
		FZizevaProtoError LastError;
		/** The sign-in the unlink went as: its link state is read as it. */
		TSharedPtr<FZizevaSignIn> AsSignIn;
	};
	using FLinkStateRead = TFunction<void(FZizevaSyncService& Service, const TProtoResult<FZizevaUnrealV1GetLinkStateResponse>& Result)>;
	/**
	 * Reads the service's link state of the sequence at At (FPlatformTime::Seconds; at once when it has passed), riding out
	 * the service too busy for it: what a link or unlink call that may land late did is read once it can no longer land
	 * (LandsBySeconds). Without the API by then, OnState gets the API holder's shut-down failure. TimeoutSeconds bounds the
	 * call (the default deadline when 0). With AsSignIn, the read goes as that sign-in (the one a link or unlink call went
	 * as), though the user signs out meanwhile: what that call did to the sequence is known, and shown, all the same.
	 */
	void ReadLinkStateAt(const FString& ProjectId, const FString& SequenceGuid, double At, FLinkStateRead OnState, double TimeoutSeconds = 0.0,
		const TSharedPtr<FZizevaSignIn>& AsSignIn = nullptr);
	/** When a call that ended may land no longer (FConnectCallCore::MayLandWithinSeconds after its latest send), 0 when it
	 *  cannot land late. */
	static double LandsBySeconds(const FConnectCallCore* Call);
	void SendUnlink(const TSharedRef<FUnlinkRun>& Run);
	/** The unlink call's end; Call is the call, read for whether any of its sends may have been carried out. */
	void OnUnlinkProjectResult(const TProtoResult<FZizevaUnrealV1UnlinkProjectResponse>& Result, const FConnectCallCore* Call, const TSharedRef<FUnlinkRun>& Run);
	void OnUnlinkLinkState(const TProtoResult<FZizevaUnrealV1GetLinkStateResponse>& Result, const TSharedRef<FUnlinkRun>& Run);
	/** The service no longer links the run's sequence: the unlink is done. */
	void CompleteUnlink(const FUnlinkRun& Run);
	/** The run's time is up, or the link state could not be read: the link stays, the unlink unconfirmed (or refused as
	 *  busy when no call of it can have landed). One of its calls that may still land is waited out first, and the link
	 *  state then read once more (bSettling): gone, the unlink is done; still there, it failed. */
	void EndUnlinkOpen(const TSharedRef<FUnlinkRun>& Run);
	/** A link whose call ended without the service's word: the link state tells whether it was made. One that shows no
	 *  link while the call may still land (LandsBy, else 0) is read again once it can no longer land. */
	void OnLinkConfirmState(const TProtoResult<FZizevaUnrealV1GetLinkStateResponse>& Result, const FZizevaProtoError& LinkError, const FString& KeptProjectId,
		const FString& KeptSequencePath, const FString& KeptSequenceGuid, uint32 KeptGeneration, double LandsBy, const FLinkCallDone& OnDone,
		const TSharedPtr<FZizevaSignIn>& AsSignIn);
	/** Completes a link the service made: its sequence id and version, from its answer or its link state. */
	void CompleteLink(const FString& KeptProjectId, const FString& KeptSequencePath, const FString& KeptSequenceGuid, const FString& SequenceId, int32 Version,
		const FLinkCallDone& OnDone);
	/** The error answer shared by the four link handlers; returns the display text. */
	FString FailLinkCall(const FZizevaProtoError& Error, bool bCurrent, const FLinkCallDone& OnDone);
	/** LinkProject and Reconcile, answered as a repair takes the answer. */
	void StartLinkProject(const FString& ProjectId, const FString& SequencePath, const FString& SequenceGuid, const FString& DisplayRate,
		const FString& InEngineVersion, FLinkCallDone OnDone);
	void StartReconcile(FLinkCallDone OnDone);
	/** A caller's FLinkDone as the link handlers answer: without the unreachable word. */
	static FLinkCallDone CallerDone(FLinkDone OnDone);
	void DropLinkLocally(const FString& Reason);

	// The pending-marker file.
	FString PendingFilePath() const;
	void LoadPending();
	void SavePending() const;
	bool RestorePending();
	/**
	 * A marker that became pending is written on the next tick, with every other one that became pending in the same
	 * frame: N markers marked in one frame (a script's loop, a moved selection) write the file once. The first of them
	 * schedules the save; a save made meanwhile for another reason takes them in and ends the schedule.
	 */
	void SchedulePendingSave();
	/** Writes a scheduled save now; nothing when none is scheduled. Every send starts with it, so the markers it
	 *  carries are on disk before it goes. */
	void FlushPendingSave();
	bool HandlePendingSave(float DeltaTime);
	/** The next try of a save that failed (see PendingSaveRetrySeconds). */
	bool HandlePendingRetry(float DeltaTime) const;

	// Capture planning and capture answers.
	/** Plans the attempt's capture jobs from the snapshot and the capture memories; fills the jobs to capture. */
	void PlanCaptures(const TSharedRef<FAttempt>& Attempt, TArray<int32>& OutCaptureJobs);
	void SeedCapturedFrames();
	void RefreshHeld(const TArray<FZizevaMarker>& Markers);
	bool PlanExactJob(const TSharedRef<FAttempt>& Attempt, int32 Job, const FGuid& Id, const FGuid& MarkerId, int64 Frame, const FCachedKey* LastDelivered);
	bool HoldsStill(const FZizevaMarker& Marker) const;
	bool HoldsKey(const FZizevaMarker& Marker, const FZizevaMarkerKey& Key) const;
	bool KeepsStillKeyCapture(const FZizevaMarker& Marker) const;
	bool KeyCapturedAtFrame(const FZizevaMarker& Marker, const FZizevaMarkerKey& Key) const;
	void StartCaptures(const TSharedRef<FAttempt>& Attempt);
	/** A capture job's output; bLive for one the frame capture took just now, which is kept until it goes up (KeptCaptures). */
	void HandleCaptureResult(const TSharedRef<FAttempt>& Attempt, int32 Job, bool bOk, FZizevaCaptureOutput Output, bool bLive = false);
	/** Drops the kept captures of a marker: its still's (bStill), those of its keys beside the still (bKeys). */
	void DropKeptCaptures(const FGuid& MarkerId, bool bStill, bool bKeys);
	/** The live marker with this id; bOutAnswered false when the source could not give its markers. */
	const FZizevaMarker* FindLiveMarker(const FGuid& Id, bool& bOutAnswered);

	// Uploads.
	void QueueMarkerUploads(const TSharedRef<FAttempt>& Attempt, int32 Job, FZizevaCaptureOutput Output);
	void PumpUploads(const TSharedRef<FAttempt>& Attempt);
	void StartUploadBatch(const TSharedRef<FAttempt>& Attempt, TArray<TSharedRef<FPassUpload>> Uploads);
	/** Files a capture whose upload is over. bSendNow false leaves the send and the completion check to the
	 *  caller, which files a whole upload call before it sends once. */
	void FinishMarkerUpload(const TSharedRef<FAttempt>& Attempt, const TSharedRef<FPassUpload>& Upload, bool bSendNow = true);
	void FailMarker(const TSharedRef<FAttempt>& Attempt, int32 Job, const FZizevaUploadResult* Result, bool bFinishNow = true);

	// Sends.
	void SendPhase(const TSharedRef<FAttempt>& Attempt, bool bTimingOnly);
	void SendSyncMarkers(const TSharedRef<FAttempt>& Attempt);
	void TakeCarried(const TSharedRef<FAttempt>& Attempt);
	/** Writes Markers[Index] of the attempt as a send lists it. */
	void FillWireMarker(FAttempt& A, int32 Index, const FCapturedMarker* Capture, const FPendingClip* Clip, const TSet<FGuid>& KeysSent,
		const TSet<FGuid>& KeysRecaptured, FZizevaUnrealV1Marker& OutWire);
	TSharedPtr<FJsonObject> FillWireKey(const FZizevaMarker& Marker, const FZizevaMarkerKey& Key, bool bKeyJobSent, bool bRecaptured,
		const FCapturedMarker* MarkerCapture, FZizevaUnrealV1MarkerKey& OutKey) const;
	bool FactsHeld(const FCachedKey& Entry, const FGuid& MarkerId) const;
	void SendStoryboardPanels(const TSharedRef<FAttempt>& Attempt);
	void HandleStoryboardSuccess(const TSharedRef<FAttempt>& Attempt, const FString& DocumentId);
	void OnStoryboardPanelsResult(const TSharedRef<FAttempt>& Attempt, const TProtoResult<FZizevaDocumentsV1SyncStoryboardPanelsResponse>& Result);
	void HandleSyncSuccess(const TSharedRef<FAttempt>& Attempt, const FZizevaUnrealV1SyncMarkersResponse& Response);
	void HandleSyncFailure(const TSharedRef<FAttempt>& Attempt, const FZizevaProtoError& Error);

	/** Whether a call can go out: there is an API holder and it was not shut down. */
	bool CanCallApi() const;

	// Collaborators and replaceable functions.
	TSharedPtr<FZizevaApi> Api;
	TSharedPtr<FZizevaLink> Link;
	TSharedPtr<FZizevaUploader> Uploader;
	TSharedPtr<IZizevaMarkerSource> MarkerSource;
	/**
	 * The markers as the source last gave them, by id, to check finished captures against. Every edit reaches
	 * the service as a dirty mark, so they are asked again only after one (and at each attempt's start), not
	 * once per capture.
	 */
	struct FLiveMarkers
	{
		TArray<FZizevaMarker> Markers;
		TMap<FGuid, int32> IndexById;
		bool bFetched = false;
		bool bAnswered = false;
	};
	FLiveMarkers LiveMarkers;
	FFrameCaptureFunction FrameCapture;
	TFunction<void()> FrameCaptureCancel;
	FSendFunction Send;
	FUploadFunction Upload;
	TFunction<void(const FString& OpId)> OpIdSink;
	TFunction<void(const FGuid& MarkerId, const TArray<uint8>& Bytes)> LocalStillSink;
	TFunction<void(FLinkCallDone OnDone)> ReloadLinkState;

	// The linked sequence's markers and capture memories.
	TSet<FGuid> Pending;
	TMap<FString, TSet<FGuid>> Parked;
	TMap<FGuid, FPendingClip> PendingClips;
	TArray<FRunOnceHook> Waiters;
	TMap<FGuid, FCapturedFrame> CapturedFrames;
	TMap<FGuid, FUploadedStill> UploadedStills;
	TMap<FGuid, FCachedKey> KeyCache;
	/** The last stamp a key cache entry got. */
	uint64 LastKeyCacheStamp = 0;
	/** The key cache entry of KeyId, added or replaced by a default one with a new stamp, for the caller to fill. */
	FCachedKey& WriteKeyCache(const FGuid& KeyId);
	TMap<FGuid, FCachedKey> DeliveredCaptures;
	TMap<FGuid, FExactStill> ExactStills;
	/** The captures that have not gone up yet, by marker id for a marker's still and by key id for a key. */
	TMap<FGuid, FKeptCapture> KeptCaptures;
	TSet<FGuid> EditedDuringRun;
	TSet<FGuid> ForcedStills;
	TSet<FGuid> ForcedAllKeys;
	TMap<FGuid, FGuid> ForcedKeys;
	TSet<FGuid> ForcedDuringRun;
	TSet<FGuid> RecapturedByUser;
	TSet<FGuid> AllKeysByUser;
	TSet<FGuid> Held;

	// The attempt in flight and the timers.
	TSharedPtr<FAttempt> Current;
	FTSTicker::FDelegateHandle DebounceHandle;
	/** The debounce armed is the backoff after an attempt that could not reach the service. */
	bool bUnreachableBackoff = false;
	/**
	 * The wait for the next send or attempt, of the service unreachable, follows only the service's word that it was
	 * too busy: it is waited out on the sync's own backoff, and a word that the network is back (RetryNowIfWaiting) does
	 * not cut it short.
	 */
	bool bBusyWait = false;
	/** A caller asked to go again now while the current attempt ran (RetryNowIfWaiting); taken by the attempt's end. */
	bool bRetryNowAsked = false;
	FTSTicker::FDelegateHandle ResendHandle;
	FTSTicker::FDelegateHandle LinkStateRefreshHandle;
	bool bLinkStateRefreshRequested = false;
	bool bRunning = false;
	bool bRerun = false;
	bool bPendingChanged = false;
	bool bPersistPending = true;
	bool bHalted = false;
	bool bStoppedByUser = false;
	int32 BackoffExponent = 0;
	/** BackoffExponent was raised for the service being away (no answer, a front's page, a deadline): any step's answer
	 *  ends that, as it shows the line back (NoteServiceAnswered). */
	bool bBackoffWhileAway = false;
	/** The steps the service said it was too busy for since BackoffExponent was raised, one bit each (1 << ESyncStep):
	 *  each waits for its own answer (NoteServiceAnswered). */
	uint8 BusySteps = 0;
	/** The backoff series of the attempts that the upload store's absence ended (ArmStoreAwayBackoff). */
	int32 StoreBackoffExponent = 0;
	/** The last answer of the PUTs that found the upload store away, from the end of the attempt they ended until the
	 *  store answers a PUT (NoteStoreAnswered); empty otherwise. */
	FString StoreAwayAnswer;
	/** The store's last answer, StoreAwayAnswer, said that it was too busy (its 429). */
	bool bStoreAwayBusy = false;
	/** See GetPassesUploaded. */
	int32 PassesUploaded = 0;
	uint32 LinkGeneration = 1;
	FString SessionId;
	FString SendBlockSequence;
	FString SendBlockReason;
	bool bSendBlockFailsWaiters = false;
	EZizevaSyncState State = EZizevaSyncState::Idle;
	FZizevaSyncProgress Progress;
	FString LastError;
	FString LastErrorCode;
	FString PausedReason;
	FAttemptEnd LastAttemptEnd;

	// Storyboard panel sends go through this function when a test set it; otherwise over the API holder.
public:
	/** One SyncStoryboardPanels request in a test; Done gets (bOk, the answer's document id, the error). */
	using FStoryboardSendFunction = TFunction<void(const FZizevaDocumentsV1SyncStoryboardPanelsRequest& Request,
		TFunction<void(bool bOk, const FString& DocumentId, const FZizevaProtoError& Error)> Done)>;
	/** Test seam: replaces the storyboard panel send. */
	void SetStoryboardSendForTest(FStoryboardSendFunction InSend);
	/** Seconds without any capture or upload answer after which the open captures and upload calls fail. */
	static constexpr double StallSeconds = 300.0;
	/** Seconds between the tries of a pending-marker save that failed (a full disk, a folder that cannot be written). */
	static constexpr float PendingSaveRetrySeconds = 1.0f;
private:
	FStoryboardSendFunction StoryboardSendForTest;

	// Captures and upload calls that never answer. While the current attempt waits on either, a watchdog ends the
	// waits once nothing answered for StallSeconds: open captures fail and open upload calls are cancelled and
	// fail, so the attempt ends instead of hanging until the user cancels it.
	FTSTicker::FDelegateHandle StallHandle;
	double LastWorkAt = 0.0;
	void NoteWork();
	void ArmStallWatch();
	bool HandleStallWatch(float DeltaTime);
	/** Fails a capture job whose capture did not come back: its marker stays pending and the attempt ends in Warning. */
	void FailCapture(const TSharedRef<FAttempt>& Attempt, int32 Job, const FString& Reason);

	// The pending-marker file could not be read or parsed at creation: an empty state is never written over it.
	mutable bool bPendingLoadFailed = false;
	// The last write of the pending-marker file failed: it is tried again every PendingSaveRetrySeconds until one
	// works (and by any other save meanwhile). A run of failed writes warns once, at its first.
	mutable bool bPendingWriteFailed = false;
	// The save scheduled for the next tick (see SchedulePendingSave); any save ends it.
	mutable FTSTicker::FDelegateHandle PendingSaveHandle;
	// The next try of a failed save; a save that works ends it.
	mutable FTSTicker::FDelegateHandle PendingRetryHandle;
	// Inside Shutdown: its save is the last, and a failed one arms no further try.
	bool bShuttingDown = false;
	// Shutdown has run: nothing of the service is armed, and no setting read, afterwards.
	bool bShutDown = false;
};
