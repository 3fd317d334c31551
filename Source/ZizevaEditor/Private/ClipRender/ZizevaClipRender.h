// The editor's one Movie Render Queue renderer. It renders marker clips of the focused level sequence (with a
// subject matte and a clay clip), uploads them one file at a time and hands them to the sync service, and
// renders delivered fast stills again, exactly, when the project's still renderer is Movie Render Queue.
// At most one job runs; one clip request may wait behind a still job, and delivered stills wait in a queue.
// Everything runs on the game thread except the log catcher, which any thread may enter, and the conversion
// of exact stills, which runs in parallel tasks.
#pragma once

#include "Containers/Ticker.h"
#include "CoreMinimal.h"
#include "HAL/CriticalSection.h"
#include "Misc/OutputDevice.h"
#include "Misc/Optional.h"
#include "UObject/StrongObjectPtr.h"
#include "ClipRender/ZizevaClipRenderTypes.h"
#include "ZizevaUploader.h"

class FJsonObject;
class FZizevaUploader;
class FZizevaUploadHandle;
class SNotificationItem;
class UMoviePipelineExecutorBase;
class UMoviePipelinePIEExecutor;
class UMoviePipelineQueue;
struct FMoviePipelineOutputData;
struct FZizevaClipRenderPlan;
struct FZizevaEditorServices;
struct FZizevaSubjectBindings;
struct FZizevaUploadResult;

/** How an upload of a clip render ended. */
enum class EZizevaClipUploadEnd : uint8
{
	/** The clip went up. */
	Done,
	/** The service or the upload store was away or too busy: the upload goes again after a wait. */
	GoesAgain,
	/** The service refused it (or said that it can only fail again): said at once, not sent again. */
	Refused,
	/** The service or the store was still away or too busy when the render's time for that ran out. */
	OutOfTime,
};

/** Completion of a clip render: success, the failure text, and the markers whose clips reached the service. */
using FZizevaClipRenderDone = TFunction<void(bool bOk, const FString& Message, const TArray<FGuid>& MarkerIds)>;

/**
 * Keeps the first error line Movie Render Queue logs while a render runs. Registered with the global log from
 * construction to destruction; Serialize may be called from any thread.
 */
class FZizevaMrqLogCatcher : public FOutputDevice
{
public:
	FZizevaMrqLogCatcher();
	virtual ~FZizevaMrqLogCatcher() override;

	virtual void Serialize(const TCHAR* Data, ELogVerbosity::Type Verbosity, const FName& Category) override;
	virtual void Serialize(const TCHAR* Data, ELogVerbosity::Type Verbosity, const FName& Category, const double Time) override;
	virtual bool CanBeUsedOnAnyThread() const override { return true; }
	virtual bool CanBeUsedOnMultipleThreads() const override { return true; }

	/** The caught line; empty when none. */
	FString GetLine() const;

private:
	const FName PipelineCategory;
	const FName PipelineIoCategory;
	mutable FCriticalSection Lock;
	FString FirstError;
};

/** A clip request that waits for a still job to end. */
struct FZizevaQueuedClipRequest
{
	/** Empty for every marker. */
	TArray<FGuid> MarkerIds;
	FZizevaClipRenderDone OnDone;
};

/** The running clip or still render. */
/** See FZizevaClipRender::UploadRideOutSeconds. */
inline constexpr double ZizevaClipUploadRideOutSeconds = 120.0;

struct FZizevaRenderJob
{
	/** Clip render: one per marker, in marker order. Still render: one per marker and job folder. */
	TArray<FZizevaClipItem> Items;
	/** The item being rendered, uploaded or handed over. */
	int32 CurrentIndex = 0;
	FString ProjectId;
	FString SequenceGuid;
	FString SequencePath;
	/** The sync service's link generation at the start. */
	uint32 LinkGeneration = 0;
	bool bCancelled = false;
	/** The text that ends a stopped job; empty after a plain cancel. */
	FString StopReason;
	bool bMatte = false;
	bool bClay = false;
	/** The current item's clay job is rendering. */
	bool bClayPhase = false;
	/** Percent of a clip's progress its main job covers; 100 without clay. */
	int32 MainShare = 100;
	/** The upload in flight. */
	TSharedPtr<FZizevaUploadHandle> Upload;
	/** Where the ride-out of the render's uploads stands: one time for all of them (FZizevaClipRender::UploadRideOutSeconds). */
	FZizevaUploadRideOut UploadRideOut = FZizevaUploadRideOut(ZizevaClipUploadRideOutSeconds);
	/** The uploaded clips are being synced. */
	bool bSyncing = false;
	/** The clip Movie Render Queue did not finish ("stills" for a still render). */
	FString FailedClip;
	bool bStills = false;
	/** Still render: the stills planned, then the stills handed over. */
	int32 StillsDelivered = 0;
	/** Platform seconds at launch. */
	double StartSeconds = 0.0;
	FZizevaClipRenderDone OnDone;
	TSharedPtr<SNotificationItem> Toast;
};

class FZizevaClipRender : public TSharedFromThis<FZizevaClipRender>
{
public:
	/** A renderer bound to the holder's sync service, with its own uploader when the holder has an API. */
	static TSharedRef<FZizevaClipRender> Create(const TSharedRef<FZizevaEditorServices>& InServices);
	~FZizevaClipRender();

	/** Starts a clip render of the markers (every marker when empty), or queues it behind a running still job.
	 *  OnDone is called once with the outcome; a refusal passes false and its text. */
	void StartClipRender(const TArray<FGuid>& MarkerIds, FZizevaClipRenderDone OnDone);
	/** Renders the queued delivered stills. */
	void StartStillRender();
	/** Stops what runs; a queued clip request is answered as cancelled. */
	void Cancel();
	/** Stops a clip render, running or waiting for a still render to end (answered as cancelled); a still render goes on. */
	void CancelClips();
	/** A clip job runs or a clip request waits. */
	bool IsRunning() const;
	/** A job (clip or still) exists. */
	bool HasJob() const { return Job.IsValid(); }
	/** Why another render has to wait: the clip text while IsRunning, else the still text. */
	FText BusyReason() const;
	/** Unbinds from everything, releases the render's objects and the services holder, and drops the job without
	 *  answering it. A renderer shut down refuses to render. */
	void Shutdown();

	/** The linked sequence changed: queued work is dropped and a job of another generation stops. */
	void HandleSequenceChanged(uint32 NewGeneration);
	/** A sync delivered fast stills of the sequence (GUID text): those not rendered yet queue for an exact render. */
	void HandleStillsDelivered(const FString& SequenceGuid, const TArray<FZizevaDeliveredStill>& Stills);
	/** The queue ticker: starts a waiting clip request, then waiting stills, once nothing blocks them. */
	bool RunQueued(float DeltaTime);
	/** Ends the job: toast, render folders deleted, completion called, queue ticker armed when work waits. */
	void Finish(bool bOk, const FString& Message, const TArray<FGuid>& MarkerIds);
	/** Hands the sync service a progress record for the phase, item index and marker. */
	void ReportProgress(const FString& Phase, int32 Index, const FGuid& MarkerId);
	/** The stop reason, else "Still render cancelled." or "Clip render cancelled.". */
	FString CancelText() const;

	// Launching and polling a render

	/** Makes the job current, shows its toast and starts the executor on Queue. */
	void LaunchJob(const TSharedRef<FZizevaRenderJob>& InJob, const FText& ProgressText);
	/** The progress poll: the running pipeline's percentage mapped onto the current clip. */
	bool TickProgress(float DeltaTime);

	// Executor events

	void OnJobWorkFinished(FMoviePipelineOutputData OutputData);
	void OnExecutorFinished(UMoviePipelineExecutorBase* InExecutor, bool bSuccess);

	// Clips

	/** Hands the item's uploaded clip to the sync service when the job's generation is still current. */
	void PublishPendingClip(FZizevaClipItem& Item);
	/** Deletes the clips of an ended job that were uploaded and never handed to the sync service: nothing uses them. */
	void ReleaseUnhanded(const FZizevaRenderJob& Ended);
	/** Notes the sign-in the item's clips go up in, as its first upload begins. */
	void NoteUploadedAs(FZizevaClipItem& Item);
	/** Syncs the markers whose clips went up; FailureText (may be empty) ends the job when set. */
	void SyncRenderedClips(const FString& FailureText);
	/** The sync run of the uploaded clips has ended. */
	void HandleClipsSynced(const TSharedRef<FZizevaRenderJob>& SyncedJob, const TArray<FGuid>& Collected, const FString& FailureText, bool bSyncOk,
		const FString& SyncMessage, const TArray<FGuid>& Delivered, const TArray<FGuid>& Failed);

	// Stills

	/** Collects the exact stills of a finished still render into the sync service. */
	void HandOffStills();
	/** Hands the item's exact stills, cut from its PNG frames, to the sync service; true when the marker's own
	 *  still was among them. OutCount, when given, receives how many were handed over. */
	bool CollectExactStills(const FZizevaClipItem& Item, int32* OutCount = nullptr);

	// Uploads

	/**
	 * How long a render's uploads go again while the service or the upload store is away or too busy for them (no answer,
	 * no word of the service's, its unavailable or resource exhausted, a store's 429 or a front's 502 to 504 in its place):
	 * counted from the first such end since the service last answered one of them itself, each going again after the
	 * next wait of the sync service's backoff series. A clip that has not gone up when they are over is left out, and so
	 * is one the service refused, at once; the render then names it and does not end as done.
	 */
	static constexpr double UploadRideOutSeconds = ZizevaClipUploadRideOutSeconds;

	void UploadNextClip();
	void UploadClip(EZizevaClipPass Pass);
	void OnClipUploaded(const FZizevaUploadResult& Result);
	void OnPassUploaded(const FString& PassName, bool bMatteStep, const FZizevaUploadResult& Result);
	void ContinueClipPasses(bool bMatteStep);
	/**
	 * Reads the end of an upload of the current item's clip (Clip, "object_id clip" say, names it in the log) by the one
	 * reading of answers. One that found the service or the store away or too busy goes again (SendAgain, after the next
	 * wait) while the render's time for that lasts. OutWhy: the service's words of a refusal, or why the time ran out.
	 */
	EZizevaClipUploadEnd ReadUploadEnd(const FZizevaUploadResult& Result, const FString& Clip, TFunction<void()> SendAgain, FString& OutWhy);
	/** Ends a wait before an upload goes again. */
	void EndUploadWait();
	void UploadFile(const FString& Name, const FString& ContentType, TArray<uint8> Bytes, const TSharedPtr<FJsonObject>& Metadata,
		TFunction<void(const FZizevaUploadResult&)> OnDone);
	/** The uploader's completion: passes the result on only while the job is current, not cancelled, and the
	 *  answering upload is the job's current one. */
	static void GuardUploadDone(const TWeakPtr<FZizevaClipRender>& WeakRender, const TSharedRef<FZizevaRenderJob>& UploadJob, const TSharedRef<bool>& bDone,
		const TSharedRef<TSharedPtr<FZizevaUploadHandle>>& Handle, const TFunction<void(const FZizevaUploadResult&)>& OnDone, const FZizevaUploadResult& Result);

	// Read by tests and by the editor's status texts

	const TSharedPtr<FZizevaRenderJob>& GetJob() const { return Job; }
	const TArray<FZizevaDeliveredStill>& GetPendingStills() const { return PendingStills; }
	const TMap<FGuid, FString>& GetRenderedStillKeys() const { return RenderedStillKeys; }
	bool HasQueuedClips() const { return QueuedClips.IsSet(); }
	int32 GetProgressPercent() const { return ProgressPercent; }

private:
	FZizevaClipRender() = default;

	/** Marks the job cancelled and shows that it is stopping. True when Movie Render Queue is told to stop (its
	 *  finish event ends the job); false when the caller ends the job now (a running upload was cancelled). */
	bool StopJob();

	void ArmQueueTicker();
	/** Unbinds the executor's events and releases the executor, queue, render copies, catcher and matte subjects;
	 *  the caught line is returned. */
	FString EndRender();
	/** A new transient queue in Queue; KeepAlive emptied. */
	UMoviePipelineQueue* NewQueue();
	/** Takes the queued clip request out, answering it with Text. */
	void AnswerQueuedClips(const FString& Text);
	/** A refusal of the clip render, after the queue may have been built: released, and OnDone called. */
	void RefuseClipRender(const FString& Text, FZizevaClipRenderDone& OnDone);
	/** A clip render's plan: the checks that refuse it, the clip items of the markers asked for (into NewJob) and
	 *  what every clip job shares. False with the refusal in OutRefusal. */
	bool PlanClipRender(const TArray<FGuid>& MarkerIds, FZizevaRenderJob& NewJob, FZizevaClipRenderPlan& Plan, FString& OutRefusal) const;
	/** The planned jobs in a new queue: one Movie Render Queue job per clip item on a copy of the sequence clamped
	 *  to its span, and a clay job per clip. False with the refusal in OutRefusal when a copy cannot be made. */
	bool BuildClipJobs(FZizevaRenderJob& NewJob, const FZizevaClipRenderPlan& Plan, FString& OutRefusal);
	void OnClipJobWorkFinished(const FMoviePipelineOutputData& OutputData);
	void OnClipExecutorFinished(bool bSuccess, const FString& CaughtLine);
	void OnStillExecutorFinished(bool bSuccess, const FString& CaughtLine);

	TSharedPtr<FZizevaEditorServices> Services;
	TSharedPtr<FZizevaUploader> Uploader;
	TSharedPtr<FZizevaRenderJob> Job;
	TStrongObjectPtr<UMoviePipelineQueue> Queue;
	TStrongObjectPtr<UMoviePipelinePIEExecutor> Executor;
	TArray<TStrongObjectPtr<UObject>> KeepAlive;
	TUniquePtr<FZizevaSubjectBindings> SubjectBindings;
	TUniquePtr<FZizevaMrqLogCatcher> LogCatcher;
	FTSTicker::FDelegateHandle ProgressTicker;
	/** The wait before an upload goes again (ReadUploadEnd). */
	FTSTicker::FDelegateHandle UploadAgainTicker;
	int32 ProgressPercent = 0;
	TOptional<FZizevaQueuedClipRequest> QueuedClips;
	TArray<FZizevaDeliveredStill> PendingStills;
	FString PendingStillsSequenceGuid;
	uint32 PendingStillsGeneration = 0;
	TMap<FGuid, FString> RenderedStillKeys;
	FTSTicker::FDelegateHandle QueueTicker;
	/** The sync service the two events are bound on. */
	TWeakPtr<class FZizevaSyncService> BoundSync;
	FDelegateHandle GenerationHandle;
	FDelegateHandle StillsHandle;
};

namespace ZizevaClipRender
{
	/** Why a clip render cannot start now (sign-in and link, a running clip render, the lease); empty when it can. */
	FText BlockReason(const TSharedPtr<FZizevaEditorServices>& Services);

	/** The largest completion, in whole percent (0 to 100), of the pipelines producing frames; 0 when none. */
	int32 PipelineProgress();

	/**
	 * Adds the delivered stills to the queue in order: a still replaces the queued entry of its identity, and is
	 * left out when a running clip job covers it at the same frame (Covered: identity to frame) or when its render
	 * key equals the one recorded for its identity.
	 */
	void QueueDeliveredStills(TArray<FZizevaDeliveredStill>& Pending, TConstArrayView<FZizevaDeliveredStill> Delivered, const TMap<FGuid, int64>& Covered,
		const TMap<FGuid, FString>& RenderedKeys, const FZizevaCaptureSwitches& Switches);

	/** The clip's main percentage of a pipeline at P percent: the main job's share, then the clay job's rest. */
	int32 ClipPercent(int32 PipelinePercent, int32 MainShare, bool bClayPhase);

	/** The item's rendered file for the pass: from what Movie Render Queue reported (the clip only), else found by
	 *  name among the mp4 files of its folder; empty when none. */
	FString FindClipFile(const FZizevaClipItem& Item, EZizevaClipPass Pass);

	/** The folder a marker's clip renders into: the project's Saved folder, "Zizeva/Clips", the marker id. */
	FString ClipOutputDir(const FGuid& MarkerId);
}
