// The sync service's lifecycle, state and progress, dirty marking, the attempt frame (debounce, the start
// gates, the generation, the end of an attempt), retries with backoff, the link-state refresh timer, cancel,
// the send block and the source recheck.
#include "ZizevaSyncService.h"
#include "Connect/ZizevaConnectAnswers.h"

#include "HAL/PlatformTime.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/EngineVersion.h"
#include "ProfilingDebugging/CpuProfilerTrace.h"
#include "ZizevaApi.h"
#include "ZizevaErrors.h"
#include "ZizevaLink.h"
#include "ZizevaOutsideText.h"
#include "ZizevaProjectSettings.h"
#include "ZizevaUploader.h"

DEFINE_LOG_CATEGORY(LogZizevaSync);

namespace ZizevaSyncServiceLocal
{
	const TCHAR* const TrackUnavailable = TEXT("The Zizeva track is unavailable.");

	FString GuidText(const FGuid& Id)
	{
		return Id.ToString(EGuidFormats::DigitsWithHyphens);
	}
}

// ---------------------------------------------------------------------------------------------------------
// Marker model
// ---------------------------------------------------------------------------------------------------------

const FZizevaMarkerKey* FZizevaMarker::StillKey() const
{
	for (const FZizevaMarkerKey& Key : Keys)
	{
		if (Key.bCover)
		{
			return &Key;
		}
	}
	return nullptr;
}

int64 FZizevaMarker::StillFrame() const
{
	const FZizevaMarkerKey* Still = StillKey();
	return Still ? Still->Frame : Frame;
}

FZizevaRecapture FZizevaRecapture::StillOnly()
{
	FZizevaRecapture Result;
	Result.bStill = true;
	return Result;
}

FZizevaRecapture FZizevaRecapture::AllKeys()
{
	FZizevaRecapture Result;
	Result.bAllKeys = true;
	return Result;
}

FZizevaRecapture FZizevaRecapture::Everything()
{
	FZizevaRecapture Result;
	Result.bStill = true;
	Result.bAllKeys = true;
	return Result;
}

FZizevaRecapture FZizevaRecapture::Key(const FGuid& KeyId)
{
	FZizevaRecapture Result;
	Result.KeyIds.Add(KeyId);
	return Result;
}

FZizevaRecapture FZizevaRecapture::ByUser() const
{
	FZizevaRecapture Result = *this;
	Result.bByUser = true;
	return Result;
}

bool FZizevaRecapture::IsEmpty() const
{
	return !bStill && !bAllKeys && KeyIds.Num() == 0;
}

// ---------------------------------------------------------------------------------------------------------
// Lifecycle
// ---------------------------------------------------------------------------------------------------------

FZizevaSyncService::FZizevaSyncService() = default;

FZizevaSyncService::~FZizevaSyncService()
{
	Shutdown();
}

TSharedRef<FZizevaSyncService> FZizevaSyncService::Create(const TSharedRef<FZizevaApi>& InApi, const TSharedRef<FZizevaLink>& InLink)
{
	return MakeService(InApi, InLink, true);
}

TSharedRef<FZizevaSyncService> FZizevaSyncService::CreateForTest(const TSharedPtr<FZizevaApi>& InApi, const TSharedRef<FZizevaLink>& InLink, bool bInPersistPending)
{
	return MakeService(InApi, InLink, bInPersistPending);
}

TSharedRef<FZizevaSyncService> FZizevaSyncService::MakeService(const TSharedPtr<FZizevaApi>& InApi, const TSharedRef<FZizevaLink>& InLink, bool bInPersistPending)
{
	TSharedRef<FZizevaSyncService> Service = MakeShareable(new FZizevaSyncService());
	Service->Api = InApi;
	Service->Link = InLink;
	Service->bPersistPending = bInPersistPending;
	if (InApi.IsValid())
	{
		Service->Uploader = FZizevaUploader::Create(InApi.ToSharedRef());
	}
	Service->InstallDefaults();
	if (Service->bPersistPending)
	{
		Service->LoadPending();
	}
	return Service;
}

void FZizevaSyncService::InstallDefaults()
{
	const TWeakPtr<FZizevaSyncService> Weak = AsShared();

	Send = [Weak](FZizevaUnrealV1SyncMarkersRequest Request,
		TFunction<void(bool, const FZizevaUnrealV1SyncMarkersResponse&, const FZizevaProtoError&)> Done)
	{
		const TSharedPtr<FZizevaSyncService> Service = Weak.Pin();
		if (!Service.IsValid() || !Service->CanCallApi())
		{
			// Answered at once, so the attempt that sends does not wait for an answer that never comes.
			if (Done)
			{
				Done(false, FZizevaUnrealV1SyncMarkersResponse(), FZizevaApi::ShutDownError());
			}
			return;
		}
		TSharedRef<FConnectCall<FZizevaUnrealV1SyncMarkersRequest, FZizevaUnrealV1SyncMarkersResponse>> Call =
			Service->Api->Sync()->SyncMarkers(MoveTemp(Request));
		Call->Timeout = FZizevaApi::DefaultDeadline();
		Call->OnComplete.AddLambda([Done = MoveTemp(Done)](const TProtoResult<FZizevaUnrealV1SyncMarkersResponse>& Result)
		{
			if (!Done)
			{
				return;
			}
			if (Result.bOk)
			{
				Done(true, Result.Value(), FZizevaProtoError());
			}
			else
			{
				Done(false, FZizevaUnrealV1SyncMarkersResponse(), Result.Error());
			}
		});
		Call->Start();
	};

	Upload = [Weak](const FString& ProjectId, TArray<FZizevaUploadItem> Items, TFunction<void(const FZizevaBatchUploadResult&)> Done)
		-> TSharedPtr<FZizevaUploadHandle>
	{
		const TSharedPtr<FZizevaSyncService> Service = Weak.Pin();
		if (!Service.IsValid() || !Service->Uploader.IsValid())
		{
			return nullptr;
		}
		return Service->Uploader->UploadBatch(ProjectId, MoveTemp(Items), MoveTemp(Done));
	};

	ReloadLinkState = [Weak](FLinkCallDone OnDone)
	{
		if (const TSharedPtr<FZizevaSyncService> Service = Weak.Pin())
		{
			Service->StartReconcile(MoveTemp(OnDone));
		}
	};
}

bool FZizevaSyncService::CanCallApi() const
{
	return Api.IsValid() && !Api->IsShutDown();
}

void FZizevaSyncService::SetSendForTest(FSendFunction InSend)
{
	Send = MoveTemp(InSend);
}

void FZizevaSyncService::SetUploadForTest(FUploadFunction InUpload)
{
	Upload = MoveTemp(InUpload);
}

void FZizevaSyncService::SetReloadLinkStateForTest(TFunction<void(FLinkCallDone OnDone)> InReload)
{
	ReloadLinkState = MoveTemp(InReload);
}

void FZizevaSyncService::Shutdown()
{
	// For good: what reaches the service afterwards (the lease lifting its send block as it ends, at the editor's exit
	// once the engine has torn its objects down) is noted, and nothing is armed or read for it.
	bShutDown = true;
	if (DebounceHandle.IsValid())
	{
		FTSTicker::RemoveTicker(DebounceHandle);
	}
	DebounceHandle.Reset();
	if (LinkStateRefreshHandle.IsValid())
	{
		FTSTicker::RemoveTicker(LinkStateRefreshHandle);
	}
	LinkStateRefreshHandle.Reset();
	bLinkStateRefreshRequested = false;
	ClearResend();
	bRunning = false;
	// What the attempt's open upload calls created is released now, while the API holder still answers (at the
	// editor's exit, among the exit's own calls): the calls' answers would come too late for it.
	if (Current.IsValid())
	{
		for (const TSharedRef<FUploadBatch>& Batch : Current->OpenUploads)
		{
			if (Batch->Handle.IsValid())
			{
				Batch->Handle->Cancel();
			}
		}
	}
	Current.Reset();
	// The last try of a save that failed, too; nothing tries after it.
	{
		TGuardValue<bool> ShuttingDown(bShuttingDown, true);
		SavePending();
	}
	if (PendingRetryHandle.IsValid())
	{
		FTSTicker::RemoveTicker(PendingRetryHandle);
		PendingRetryHandle.Reset();
	}
}

void FZizevaSyncService::SetFrameCapture(FFrameCaptureFunction InFrameCapture)
{
	FrameCapture = MoveTemp(InFrameCapture);
}

void FZizevaSyncService::SetFrameCaptureCancel(TFunction<void()> InFrameCaptureCancel)
{
	FrameCaptureCancel = MoveTemp(InFrameCaptureCancel);
}

void FZizevaSyncService::SetLocalStillSink(TFunction<void(const FGuid&, const TArray<uint8>&)> InLocalStillSink)
{
	LocalStillSink = MoveTemp(InLocalStillSink);
}

void FZizevaSyncService::SetOpIdSink(TFunction<void(const FString&)> InOpIdSink)
{
	OpIdSink = MoveTemp(InOpIdSink);
}

void FZizevaSyncService::SetMarkerSource(const TSharedPtr<IZizevaMarkerSource>& InMarkerSource)
{
	MarkerSource = InMarkerSource;
	LiveMarkers.bFetched = false;
}

void FZizevaSyncService::SetSessionId(const FString& InSessionId)
{
	SessionId = InSessionId;
}

FString FZizevaSyncService::PluginVersion()
{
	if (const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("Zizeva")))
	{
		return Plugin->GetDescriptor().VersionName;
	}
	return TEXT("0.0.0");
}

FString FZizevaSyncService::EngineVersion()
{
	const FEngineVersion& Version = FEngineVersion::Current();
	return FString::Printf(TEXT("%d.%d"), static_cast<int32>(Version.GetMajor()), static_cast<int32>(Version.GetMinor()));
}

// ---------------------------------------------------------------------------------------------------------
// State and progress
// ---------------------------------------------------------------------------------------------------------

void FZizevaSyncService::SetState(EZizevaSyncState NewState, const FString& Error, const FString& ErrorCode)
{
	State = NewState;
	switch (NewState)
	{
	case EZizevaSyncState::Idle:
	case EZizevaSyncState::Warning:
		Progress = FZizevaSyncProgress();
		break;
	case EZizevaSyncState::Error:
		Progress.Phase = TEXT("error");
		Progress.Item.Reset();
		break;
	case EZizevaSyncState::Syncing:
		break;
	}
	if (NewState == EZizevaSyncState::Error || NewState == EZizevaSyncState::Warning)
	{
		LastError = Error;
		LastErrorCode = ErrorCode;
	}
	else
	{
		LastError.Reset();
		LastErrorCode.Reset();
	}
	OnStateChanged.Broadcast(NewState, Error, ErrorCode);
}

void FZizevaSyncService::ReportProgress(const FZizevaSyncProgress& InProgress)
{
	if (bRunning)
	{
		return;
	}
	Progress = InProgress;
}

void FZizevaSyncService::UpdateProgress(const TSharedRef<FAttempt>& Attempt)
{
	const FAttempt& A = *Attempt;
	Progress.Total = A.Planned.Num();
	Progress.Done = FMath::Max(0, Progress.Total - A.Outstanding.Num() - A.Carried.Num());
	Progress.Captured = FMath::Max(0, Progress.Total - A.Capturing.Num());
	Progress.Item.Reset();

	auto MarkerOfJob = [&A](int32 Job) -> FString
	{
		if (A.Jobs.IsValidIndex(Job) && A.Markers.IsValidIndex(A.Jobs[Job].MarkerIndex))
		{
			return ZizevaSyncServiceLocal::GuidText(A.Markers[A.Jobs[Job].MarkerIndex].Id);
		}
		return FString();
	};

	if (A.Capturing.Num() > 0)
	{
		int32 Lowest = MAX_int32;
		for (const int32 Job : A.Capturing)
		{
			Lowest = FMath::Min(Lowest, Job);
		}
		Progress.Phase = TEXT("capturing");
		Progress.Item = MarkerOfJob(Lowest);
	}
	else
	{
		Progress.Phase = (A.OpenUploads.Num() > 0 || A.UploadQueue.Num() > 0) ? TEXT("uploading") : TEXT("syncing");
	}
	if (Progress.Item.IsEmpty() && A.Outstanding.Num() == 1)
	{
		for (const int32 Job : A.Outstanding)
		{
			Progress.Item = MarkerOfJob(Job);
		}
	}
}

void FZizevaSyncService::Pause(const FString& Reason)
{
	PausedReason = Reason;
	SetState(EZizevaSyncState::Idle, Reason, FString());
}

void FZizevaSyncService::NoteOpId(const FString& OpId) const
{
	if (OpIdSink && !OpId.IsEmpty())
	{
		OpIdSink(OpId);
	}
}

// ---------------------------------------------------------------------------------------------------------
// Dirty marking
// ---------------------------------------------------------------------------------------------------------

void FZizevaSyncService::MarkDirty(const FGuid& MarkerId, const FZizevaRecapture& Recapture)
{
	if (!MarkerId.IsValid())
	{
		return;
	}
	LiveMarkers.bFetched = false;
	ForceRecapture(MarkerId, Recapture);
	bool bWasPending = false;
	Pending.Add(MarkerId, &bWasPending);
	bHalted = false;
	bStoppedByUser = false;
	// A marker that becomes pending is on disk by the next tick, not only when the attempt starts: a crash or a kill
	// in between would lose it, and the pending list is what brings its changes back at the next start. The markers
	// marked in one frame share that one write; a marker marked again while it is pending (every step of a drag)
	// writes nothing.
	if (!bWasPending)
	{
		bPendingChanged = true;
		SchedulePendingSave();
	}
	if (bRunning)
	{
		bRerun = true;
		EditedDuringRun.Add(MarkerId);
	}
	else
	{
		ArmDebounce(DebounceDelay());
	}
}

void FZizevaSyncService::MarkDirty(const FGuid& MarkerId, bool bEverything)
{
	MarkDirty(MarkerId, bEverything ? FZizevaRecapture::Everything() : FZizevaRecapture());
}

void FZizevaSyncService::MarkAllDirty(bool bRecapture, bool bByUser)
{
	LiveMarkers.bFetched = false;
	if (bRecapture)
	{
		CapturedFrames.Empty();
		UploadedStills.Empty();
		KeyCache.Empty();
		KeptCaptures.Empty();
	}
	if (!MarkerSource.IsValid())
	{
		return;
	}
	TArray<FZizevaMarker> Markers;
	if (!MarkerSource->GetMarkers(Markers))
	{
		return;
	}
	bHalted = false;
	bStoppedByUser = false;
	const FZizevaRecapture Forced = bByUser ? FZizevaRecapture::Everything().ByUser() : FZizevaRecapture::Everything();
	bool bAnyNew = false;
	for (const FZizevaMarker& Marker : Markers)
	{
		bool bWasPending = false;
		Pending.Add(Marker.Id, &bWasPending);
		bAnyNew |= !bWasPending;
		if (bRecapture)
		{
			ForceRecapture(Marker.Id, Forced);
		}
		if (bRunning)
		{
			EditedDuringRun.Add(Marker.Id);
		}
	}
	// On disk by the next tick, as in MarkDirty.
	if (bAnyNew)
	{
		bPendingChanged = true;
		SchedulePendingSave();
	}
	if (bRunning)
	{
		bRerun = true;
	}
	else
	{
		ArmDebounce(DebounceDelay());
	}
}

void FZizevaSyncService::ForceRecapture(const FGuid& MarkerId, const FZizevaRecapture& Recapture)
{
	DropKeptCaptures(MarkerId, Recapture.bStill, Recapture.bAllKeys);
	for (const FGuid& KeyId : Recapture.KeyIds)
	{
		KeptCaptures.Remove(KeyId);
	}
	if (Recapture.bStill)
	{
		CapturedFrames.Remove(MarkerId);
		UploadedStills.Remove(MarkerId);
		ForcedStills.Add(MarkerId);
		if (Recapture.bByUser)
		{
			RecapturedByUser.Add(MarkerId);
		}
		if (bRunning)
		{
			ForcedDuringRun.Add(MarkerId);
		}
	}
	if (Recapture.bAllKeys)
	{
		ForcedAllKeys.Add(MarkerId);
		if (Recapture.bByUser)
		{
			AllKeysByUser.Add(MarkerId);
		}
	}
	for (const FGuid& KeyId : Recapture.KeyIds)
	{
		ForcedKeys.Add(KeyId, MarkerId);
		if (Recapture.bByUser)
		{
			RecapturedByUser.Add(KeyId);
		}
		if (bRunning)
		{
			ForcedDuringRun.Add(KeyId);
		}
	}
}

void FZizevaSyncService::RunOnce(FRunOnceHook Hook)
{
	if (Hook)
	{
		Waiters.Add(MoveTemp(Hook));
	}
	bHalted = false;
	bStoppedByUser = false;
	if (bRunning)
	{
		bRerun = true;
	}
	else
	{
		ArmDebounce(0.0f);
	}
}

void FZizevaSyncService::WaitForNextEnd(FRunOnceHook Hook)
{
	// The next attempt to start takes the waiters; an end with no attempt after it hands them that end.
	if (Hook)
	{
		Waiters.Add(MoveTemp(Hook));
	}
}

// ---------------------------------------------------------------------------------------------------------
// The debounce and the start of an attempt
// ---------------------------------------------------------------------------------------------------------

float FZizevaSyncService::DebounceDelay() const
{
	const UZizevaProjectSettings* Settings = bShutDown ? nullptr : UZizevaProjectSettings::Get();
	const int32 Ms = Settings ? Settings->SyncDebounceMs : 300;
	return static_cast<float>(FMath::Max(Ms, 0)) * 0.001f;
}

void FZizevaSyncService::ArmDebounce(float Seconds)
{
	if (bShutDown)
	{
		return;
	}
	bUnreachableBackoff = false;
	if (DebounceHandle.IsValid())
	{
		FTSTicker::RemoveTicker(DebounceHandle);
	}
	const TWeakPtr<FZizevaSyncService> Weak = AsShared();
	DebounceHandle = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Weak](float DeltaTime)
	{
		const TSharedPtr<FZizevaSyncService> Service = Weak.Pin();
		return Service.IsValid() ? Service->HandleDebounce(DeltaTime) : false;
	}), Seconds);
}

bool FZizevaSyncService::HandleDebounce(float /*DeltaTime*/)
{
	DebounceHandle.Reset();
	bUnreachableBackoff = false;
	Run();
	return false;
}

void FZizevaSyncService::Run()
{
	TRACE_CPUPROFILER_EVENT_SCOPE(ZizevaSync_Run);
	LiveMarkers.bFetched = false;
	if (bRunning)
	{
		bRerun = true;
		// Edits made while an attempt runs are on disk before it ends.
		if (bPendingChanged)
		{
			bPendingChanged = false;
			SavePending();
		}
		return;
	}

	if (bPendingChanged || bPendingWriteFailed)
	{
		bPendingChanged = false;
		SavePending();
	}

	if (!Link.IsValid() || !Link->IsLinked() || !MarkerSource.IsValid() || Pending.Num() == 0)
	{
		FlushOnce(Waiters, false, TEXT("This sequence has nothing to sync."), {}, {});
		return;
	}

	const FString Unavailable = MarkerSource->GetUnavailableReason();
	if (!Unavailable.IsEmpty())
	{
		Pause(Unavailable);
		FlushOnce(Waiters, false, Unavailable, {}, {});
		return;
	}

	PausedReason.Reset();
	const TSharedRef<FAttempt> Attempt = MakeShared<FAttempt>();
	if (!MarkerSource->GetMarkers(Attempt->Markers))
	{
		const FString Text = ZizevaSyncServiceLocal::TrackUnavailable;
		SetState(EZizevaSyncState::Error, Text, FString());
		FlushOnce(Waiters, false, Text, {}, {});
		return;
	}

	TSet<FGuid> Live;
	for (int32 Index = 0; Index < Attempt->Markers.Num(); ++Index)
	{
		const FGuid& Id = Attempt->Markers[Index].Id;
		Live.Add(Id);
		if (!Attempt->MarkerIndexById.Contains(Id))
		{
			Attempt->MarkerIndexById.Add(Id, Index);
		}
	}
	TArray<FGuid> Gone;
	for (const FGuid& Id : Pending)
	{
		if (!Live.Contains(Id))
		{
			Gone.Add(Id);
		}
	}
	if (Gone.Num() > 0)
	{
		for (const FGuid& Id : Gone)
		{
			Pending.Remove(Id);
		}
		UE_LOG(LogZizevaSync, Log, TEXT("dropped %d pending marker(s) the sequence no longer has"), Gone.Num());
		SavePending();
	}

	if (IsSendBlocked(Link->GetSequenceGuid()) || IsSendBlocked(MarkerSource->GetSequenceGuid()))
	{
		if (bSendBlockFailsWaiters)
		{
			FlushOnce(Waiters, false, SendBlockReason, {}, {});
		}
		return;
	}

	Attempt->TickResolution = MarkerSource->GetTickResolution();
	if (!Attempt->TickResolution.IsValid())
	{
		const FString Text = TEXT("The sequence has no usable tick resolution.");
		SetState(EZizevaSyncState::Error, Text, FString());
		FlushOnce(Waiters, false, Text, {}, {});
		return;
	}

	Attempt->EndFrame = MarkerSource->GetEndFrame();
	Attempt->bHasEndFrame = Attempt->EndFrame > 0;
	Attempt->ProjectId = Link->GetProjectId();
	Attempt->SequenceGuid = MarkerSource->GetSequenceGuid();
	Attempt->SequencePath = MarkerSource->GetSequencePath();
	Attempt->Level = MarkerSource->GetLevel();
	Attempt->Generation = LinkGeneration;
	Attempt->BaseVersion = Link->GetVersion();
	Attempt->bStoryboard = Link->IsStoryboard();
	Attempt->Waiters = MoveTemp(Waiters);
	Waiters.Reset();
	Attempt->StartedAt = FPlatformTime::Seconds();

	TArray<int32> CaptureJobs;
	PlanCaptures(Attempt, CaptureJobs);

	bRunning = true;
	bRerun = false;
	bRetryNowAsked = false;
	EditedDuringRun.Empty();
	ForcedDuringRun.Empty();
	Current = Attempt;
	Link->SetTickResolution(Attempt->TickResolution);
	SetState(EZizevaSyncState::Syncing, FString(), FString());
	for (const int32 Job : CaptureJobs)
	{
		Attempt->Capturing.Add(Job);
	}
	UpdateProgress(Attempt);

	if (Attempt->bStoryboard)
	{
		StartCaptures(Attempt);
		MaybeFinish(Attempt);
	}
	else
	{
		RefreshHeld(Attempt->Markers);
		SendPhase(Attempt, true);
	}
}

bool FZizevaSyncService::IsCurrent(const TSharedRef<FAttempt>& Attempt) const
{
	return Current.Get() == &Attempt.Get() && !Attempt->bFinished && Attempt->Generation == LinkGeneration;
}

// ---------------------------------------------------------------------------------------------------------
// The next step and the end of an attempt
// ---------------------------------------------------------------------------------------------------------

void FZizevaSyncService::MaybeSend(const TSharedRef<FAttempt>& Attempt)
{
	const FAttempt& A = *Attempt;
	if (!A.bSendOpen && !A.bFinished && !A.bCancelRequested && !A.bWaitingResend && A.Carried.Num() > 0 && !A.bStoryboard && A.bTimingSynced)
	{
		SendPhase(Attempt, false);
	}
}

void FZizevaSyncService::MaybeFinish(const TSharedRef<FAttempt>& Attempt)
{
	FAttempt& A = *Attempt;
	if (A.bFinished || A.bSendOpen || A.bWaitingResend || A.Outstanding.Num() > 0)
	{
		return;
	}
	if (A.bCancelRequested)
	{
		FinishAttempt(Attempt, false, A.CancelReason);
	}
	else if (A.Carried.Num() > 0)
	{
		if (A.bStoryboard)
		{
			SendStoryboardPanels(Attempt);
		}
		else
		{
			MaybeSend(Attempt);
		}
	}
	else if (A.bStoryboard && !A.bTimingSynced)
	{
		SendStoryboardPanels(Attempt);
	}
	else
	{
		FinishAttempt(Attempt, true, FString());
	}
}

void FZizevaSyncService::LogSummary(const FAttempt& A) const
{
	const double Now = FPlatformTime::Seconds();
	const double CaptureMs = (A.CaptureStartedAt > 0.0 && A.LastCaptureAt > A.CaptureStartedAt) ? (A.LastCaptureAt - A.CaptureStartedAt) * 1000.0 : 0.0;
	UE_LOG(LogZizevaSync, Log,
		TEXT("sync attempt markers=%d captured=%d uploads=%d failed_uploads=%d bytes=%lld phase1_ms=%.0f capture_ms=%.0f upload_ms=%.0f create_ms=%.0f put_ms=%.0f finalize_ms=%.0f rpc_ms=%.0f sends=%d total_ms=%.0f"),
		A.Markers.Num(), A.DeliveredJobs.Num(), A.UploadCount, A.FailedUploads.Num(), static_cast<long long>(A.UploadBytes), A.TimingMs, CaptureMs,
		A.UploadMs, A.CreateMs, A.PutMs, A.FinalizeMs, A.RpcMs, A.SendCount, (Now - A.StartedAt) * 1000.0);
}

void FZizevaSyncService::FinishAttempt(const TSharedRef<FAttempt>& Attempt, bool bOk, const FString& Message)
{
	FAttempt& A = *Attempt;
	if (A.bFinished)
	{
		return;
	}
	A.bFinished = true;
	ClearResend();
	LogSummary(A);

	bRunning = false;
	if (Current.Get() == &A)
	{
		Current.Reset();
	}

	const bool bStopped = A.bCancelRequested;
	const bool bOutcome = bOk && !bStopped;
	const FString Text = bStopped ? A.CancelReason : Message;

	TArray<FGuid> FailedIds;
	TSet<FGuid> FailedSet;
	for (const int32 Job : A.Failed)
	{
		if (A.Jobs.IsValidIndex(Job) && A.Markers.IsValidIndex(A.Jobs[Job].MarkerIndex))
		{
			const FGuid& Id = A.Markers[A.Jobs[Job].MarkerIndex].Id;
			if (!FailedSet.Contains(Id))
			{
				FailedSet.Add(Id);
				FailedIds.Add(Id);
			}
		}
	}
	TSet<FGuid> UploadFailedIds;
	for (const int32 Job : A.FailedUploads)
	{
		if (A.Jobs.IsValidIndex(Job) && A.Markers.IsValidIndex(A.Jobs[Job].MarkerIndex))
		{
			UploadFailedIds.Add(A.Markers[A.Jobs[Job].MarkerIndex].Id);
		}
	}

	const bool bRetrySoon = bOutcome && A.bRetryableUploadFailure && !A.bPermanentUploadFailure;
	if (bOutcome && !bRetrySoon)
	{
		// Every step of the attempt went through.
		BackoffExponent = 0;
		bBackoffWhileAway = false;
		BusySteps = 0;
	}
	if (bOutcome)
	{
		for (const FGuid& Id : FailedIds)
		{
			if (!UploadFailedIds.Contains(Id))
			{
				Pending.Remove(Id);
			}
		}
	}
	for (const FGuid& Id : UploadFailedIds)
	{
		Pending.Add(Id);
	}

	TArray<FGuid> Delivered;
	for (const FGuid& Id : A.Delivered)
	{
		if (!FailedSet.Contains(Id))
		{
			Delivered.Add(Id);
		}
	}

	for (const FGuid& Id : EditedDuringRun)
	{
		Pending.Add(Id);
	}
	EditedDuringRun.Empty();
	ForcedDuringRun.Empty();

	const bool bSameGeneration = A.Generation == LinkGeneration;
	if (!A.bStoryboard && bSameGeneration)
	{
		RefreshHeld(A.Markers);
	}

	// What follows the attempt is decided before its hooks run, so that they are told it: another attempt for what is
	// pending or was asked for meanwhile, unless a refusal halted the service; after the service being unreachable ended
	// it, that attempt waits for the unreachable backoff.
	const bool bSettled = bOutcome && A.bPermanentUploadFailure;
	const bool bGoesAgain = (bRerun || (Pending.Num() > 0 && !bSettled)) && (bOutcome || !bHalted);
	// Uploads that found the service unreachable make it the end's cause also when a send of the attempt then failed
	// (one sent again after a break, or the repair of its refusal): what the attempt put off waits for the service. PUTs
	// that found the upload store away while a send of the attempt found the service away too are taken as the line's;
	// while the service answered, what they put off waits for the store.
	const bool bPutOff = !bStopped && !A.bPermanentUploadFailure;
	const bool bUnreachableEnd = bPutOff && (A.bUnreachableUploadFailure || (A.bStoreAwayUploadFailure && A.bSendFoundServiceAway));
	const bool bStoreAwayEnd = bPutOff && !bUnreachableEnd && A.bStoreAwayUploadFailure;
	if (bStoreAwayEnd)
	{
		StoreAwayAnswer = A.StoreAwayError.Message;
		bStoreAwayBusy = A.bStoreBusy;
	}
	TArray<FRunOnceHook> Hooks = MoveTemp(A.Waiters);
	A.Waiters.Reset();
	// Without a next attempt, the hooks that asked for one while this one ran get this one's end: it is the last.
	if (!bGoesAgain)
	{
		Hooks.Append(MoveTemp(Waiters));
		Waiters.Reset();
	}
	FlushOnce(Hooks, bOutcome, Text, Delivered, FailedIds, FAttemptEnd{bUnreachableEnd, bGoesAgain, A.bLinkGone});

	if (bStopped)
	{
		SetState(EZizevaSyncState::Idle, Text, FString());
	}
	else if (bOutcome && A.FailedUploads.Num() > 0)
	{
		const int32 Count = A.FailedUploads.Num();
		FString Display;
		if (bStoreAwayEnd)
		{
			Display = StoreAwayText(A.StoreAwayError.Message, A.bStoreBusy);
		}
		else if (bUnreachableEnd && A.bBusyUploadFailure && bGoesAgain)
		{
			// The service said it was too busy for them: said as for a send it is too busy for, with the wait of the busy
			// backoff armed below (the series' next delay).
			int32 Next = BackoffExponent;
			Display = BusyText(StepBackoff(Next));
		}
		else
		{
			Display = ZizevaErrors::DisplayText(A.Error);
		}
		const FString Summary = FString::Printf(TEXT("%d %s did not upload%s%s"), Count, Count == 1 ? TEXT("picture") : TEXT("pictures"),
			Display.IsEmpty() ? TEXT("") : TEXT(": "), *Display);
		SetState(EZizevaSyncState::Warning, Summary, ZizevaErrors::StableCode(A.Error));
	}
	else if (bOutcome)
	{
		SetState(EZizevaSyncState::Idle, Message, FString());
	}
	else
	{
		const FString Code = LastErrorCode;
		SetState(EZizevaSyncState::Error, Message, Code);
	}

	if (!A.bStoryboard && A.Generation == LinkGeneration && A.DeliveredStills.Num() > 0)
	{
		OnStillsDelivered.Broadcast(A.SequenceGuid, A.DeliveredStills);
	}

	SavePending();

	if (bLinkStateRefreshRequested || ((bOutcome || bStopped) && A.bCarriedContent))
	{
		RequestLinkStateRefresh();
	}

	bRerun = false;
	if (!bGoesAgain)
	{
		return;
	}
	if (bUnreachableEnd)
	{
		// An upload the service said it was too busy for makes the wait a busy one, whatever the others met: the service
		// is there, and the uploads wait for their own answer. PUTs that found the store away are the line's here.
		NoteUnreachable(ESyncStep::Upload, A.bBusyUploadFailure);
		ArmUnreachableBackoff();
	}
	else if (bStoreAwayEnd)
	{
		ArmStoreAwayBackoff();
	}
	else
	{
		ArmDebounce(((!bOutcome || bRetrySoon) && !bStopped) ? NextBackoff() : DebounceDelay());
	}
}

void FZizevaSyncService::FlushOnce(TArray<FRunOnceHook>& Hooks, bool bOk, const FString& Error, const TArray<FGuid>& Delivered, const TArray<FGuid>& Failed)
{
	FlushOnce(Hooks, bOk, Error, Delivered, Failed, FAttemptEnd());
}

void FZizevaSyncService::FlushOnce(TArray<FRunOnceHook>& Hooks, bool bOk, const FString& Error, const TArray<FGuid>& Delivered, const TArray<FGuid>& Failed,
	const FAttemptEnd& End)
{
	TArray<FRunOnceHook> Taken = MoveTemp(Hooks);
	Hooks.Reset();
	for (FRunOnceHook& Hook : Taken)
	{
		if (Hook)
		{
			// Again before each hook: one may have had the service answer other hooks meanwhile.
			LastAttemptEnd = End;
			Hook(bOk, Error, Delivered, Failed);
		}
	}
}

void FZizevaSyncService::AdvanceGeneration(const FString& Reason)
{
	++LinkGeneration;
	bHalted = bStoppedByUser;
	TArray<FRunOnceHook> Hooks = MoveTemp(Waiters);
	Waiters.Reset();
	if (Current.IsValid())
	{
		const TSharedRef<FAttempt> Attempt = Current.ToSharedRef();
		if (!Attempt->bFinished)
		{
			UE_LOG(LogZizevaSync, Log, TEXT("sync attempt for sequence %s stopped: %s"), *Attempt->SequenceGuid, *ZizevaOutsideText::OneLine(Reason));
			Attempt->bFinished = true;
			Hooks.Append(MoveTemp(Attempt->Waiters));
			Attempt->Waiters.Reset();
		}
		Current.Reset();
		bRunning = false;
		bRerun = false;
		EditedDuringRun.Empty();
		ForcedDuringRun.Empty();
		ClearResend();
	}
	OnLinkGenerationChanged.Broadcast(LinkGeneration);
	FlushOnce(Hooks, false, Reason, {}, {});
}

// ---------------------------------------------------------------------------------------------------------
// Retries
// ---------------------------------------------------------------------------------------------------------

float FZizevaSyncService::StepBackoff(int32& Exponent)
{
	const float Delay = FMath::Min(FMath::Pow(2.0f, static_cast<float>(Exponent)), 30.0f);
	Exponent = FMath::Min(Exponent + 1, 5);
	return Delay;
}

float FZizevaSyncService::NextBackoff()
{
	return StepBackoff(BackoffExponent);
}

float FZizevaSyncService::ArmUnreachableBackoff()
{
	// The series goes on either way, so the attempt after the one asked for waits its turn of it.
	const float Backoff = NextBackoff();
	const float Delay = bRetryNowAsked && !bBusyWait ? 0.0f : Backoff;
	bRetryNowAsked = false;
	ArmDebounce(Delay);
	bUnreachableBackoff = true;
	return Delay;
}

void FZizevaSyncService::ArmStoreAwayBackoff()
{
	// Its own series: the service answering (every attempt's first send does) says nothing of the store.
	ArmDebounce(StepBackoff(StoreBackoffExponent));
}

void FZizevaSyncService::NoteStoreAnswered()
{
	StoreBackoffExponent = 0;
	StoreAwayAnswer.Reset();
	bStoreAwayBusy = false;
}

FString FZizevaSyncService::StoreAwayText(const FString& LastAnswer, bool bBusy)
{
	return bBusy ? FString::Printf(TEXT("the upload store is too busy, %s"), *LastAnswer) : FString::Printf(TEXT("the upload store is unreachable, %s"), *LastAnswer);
}

FString FZizevaSyncService::GetUploadStoreWait() const
{
	TArray<FString> Waits;
	if (!StoreAwayAnswer.IsEmpty())
	{
		Waits.Add(StoreAwayText(StoreAwayAnswer, bStoreAwayBusy));
	}
	// The PUT of the running attempt that has been on its way longest, of the upload calls that are open.
	TOptional<double> OldestPut;
	if (Current.IsValid() && !Current->bFinished)
	{
		for (const TSharedRef<FUploadBatch>& Batch : Current->OpenUploads)
		{
			const TOptional<double> Sent = Batch->Handle.IsValid() ? Batch->Handle->OldestPutSentSeconds() : TOptional<double>();
			if (Sent.IsSet() && (!OldestPut.IsSet() || Sent.GetValue() < OldestPut.GetValue()))
			{
				OldestPut = Sent;
			}
		}
	}
	const double Waited = OldestPut.IsSet() ? FPlatformTime::Seconds() - OldestPut.GetValue() : 0.0;
	if (OldestPut.IsSet() && Waited >= SlowPutSeconds)
	{
		Waits.Add(FString::Printf(TEXT("an upload PUT has had no answer for %.0f s"), FMath::FloorToDouble(Waited)));
	}
	return FString::Join(Waits, TEXT("; "));
}

void FZizevaSyncService::NoteUnreachable(ESyncStep Step, bool bBusy)
{
	bBusyWait = bBusy;
	if (bBusy)
	{
		BusySteps |= static_cast<uint8>(1u << static_cast<uint8>(Step));
	}
	else
	{
		bBackoffWhileAway = true;
	}
}

void FZizevaSyncService::NoteServiceAnswered(ESyncStep Step, bool bThrough)
{
	const bool bRaised = bBackoffWhileAway || BusySteps != 0;
	bBackoffWhileAway = false;
	if (bThrough)
	{
		BusySteps &= static_cast<uint8>(~(1u << static_cast<uint8>(Step)));
	}
	if (bRaised && BusySteps == 0)
	{
		BackoffExponent = 0;
	}
}

bool FZizevaSyncService::IsUnreachable(const FZizevaProtoError& Error)
{
	const bool bTransport = Error.RawCode == 0 && (Error.Domain == EZizevaProtoErrorDomain::Rpc || Error.Domain == EZizevaProtoErrorDomain::Local);
	const EZizevaConnectCode Code = Error.GetConnectCode();
	return bTransport || (Code == EZizevaConnectCode::Unavailable || Code == EZizevaConnectCode::DeadlineExceeded || IsBusy(Error));
}

bool FZizevaSyncService::IsBusy(const FZizevaProtoError& Error)
{
	return ZizevaErrors::IsBusy(Error);
}

bool FZizevaSyncService::IsServiceAnswer(const FZizevaProtoError& Error)
{
	return Error.Domain == EZizevaProtoErrorDomain::Rpc && !FConnectAnswers::IsFrontsPage(Error) && !IsUnreachable(Error);
}

void FZizevaSyncService::ClearResend()
{
	if (ResendHandle.IsValid())
	{
		FTSTicker::RemoveTicker(ResendHandle);
	}
	ResendHandle.Reset();
}

void FZizevaSyncService::ScheduleResend(const TSharedRef<FAttempt>& Attempt)
{
	FAttempt& A = *Attempt;
	for (int32 Index = A.SendingJobs.Num() - 1; Index >= 0; --Index)
	{
		A.Carried.Insert(A.SendingJobs[Index], 0);
	}
	A.SendingJobs.Reset();
	A.bWaitingResend = true;
	A.bSendFoundServiceAway = true;
	const float Delay = NextBackoff();
	SetState(EZizevaSyncState::Error, UnreachableText(Delay), FString());
	ClearResend();
	const TWeakPtr<FZizevaSyncService> Weak = AsShared();
	ResendHandle = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Weak](float DeltaTime)
	{
		const TSharedPtr<FZizevaSyncService> Service = Weak.Pin();
		return Service.IsValid() ? Service->HandleResend(DeltaTime) : false;
	}), Delay);
}

void FZizevaSyncService::WaitOutUnreachable(const TSharedRef<FAttempt>& Attempt)
{
	Attempt->bSendOpen = false;
	if (Attempt->bTimingSynced)
	{
		ScheduleResend(Attempt);
	}
	else
	{
		RequeueAndBackoff(Attempt);
	}
}

bool FZizevaSyncService::HandleResend(float /*DeltaTime*/)
{
	ResendHandle.Reset();
	if (Current.IsValid())
	{
		const TSharedRef<FAttempt> Attempt = Current.ToSharedRef();
		Attempt->bWaitingResend = false;
		SetState(EZizevaSyncState::Syncing, FString(), FString());
		UpdateProgress(Attempt);
		MaybeSend(Attempt);
		MaybeFinish(Attempt);
	}
	return false;
}

void FZizevaSyncService::RequeueAndBackoff(const TSharedRef<FAttempt>& Attempt)
{
	FAttempt& A = *Attempt;
	TSet<FGuid>* Target = &Pending;
	const bool bLinkedHere = Link.IsValid() && Link->IsLinked() && Link->GetSequenceGuid().Equals(A.SequenceGuid, ESearchCase::IgnoreCase);
	if (!bLinkedHere && !A.SequenceGuid.IsEmpty())
	{
		Target = &Parked.FindOrAdd(A.SequenceGuid);
	}
	for (const FZizevaMarker& Marker : A.Markers)
	{
		Target->Add(Marker.Id);
	}
	A.SendingJobs.Reset();
	ClearResend();
	bRunning = false;
	Current.Reset();
	A.bFinished = true;
	Waiters.Append(MoveTemp(A.Waiters));
	A.Waiters.Reset();
	SavePending();
	const float Delay = ArmUnreachableBackoff();
	SetState(EZizevaSyncState::Error, UnreachableText(Delay), FString());
}

FString FZizevaSyncService::UnreachableText(float Delay) const
{
	return bBusyWait ? BusyText(Delay) : FString::Printf(TEXT("Zizeva is unreachable; retrying in %.0fs"), Delay);
}

FString FZizevaSyncService::BusyText(float Delay)
{
	return FString::Printf(TEXT("Zizeva is too busy; retrying in %.0fs"), Delay);
}

void FZizevaSyncService::RetryNowIfWaiting()
{
	// The running attempt may yet end by putting something off for the service being unreachable: a call on its way now
	// may fail, and what failed before may wait for the end of what goes on now.
	bRetryNowAsked = bRunning;
	if (bBusyWait && (ResendHandle.IsValid() || (bUnreachableBackoff && DebounceHandle.IsValid())))
	{
		// The service said it was too busy: its backoff is waited out.
		return;
	}
	if (ResendHandle.IsValid())
	{
		FTSTicker::RemoveTicker(ResendHandle);
		ResendHandle.Reset();
		HandleResend(0.0f);
	}
	else if (bUnreachableBackoff && DebounceHandle.IsValid())
	{
		ArmDebounce(0.0f);
	}
}

// ---------------------------------------------------------------------------------------------------------
// Cancel
// ---------------------------------------------------------------------------------------------------------

void FZizevaSyncService::Cancel(const FString& Reason)
{
	const bool bHasCurrent = Current.IsValid() && IsCurrent(Current.ToSharedRef());
	if (!bHasCurrent && !DebounceHandle.IsValid() && Waiters.Num() == 0)
	{
		return;
	}
	if (DebounceHandle.IsValid())
	{
		FTSTicker::RemoveTicker(DebounceHandle);
		DebounceHandle.Reset();
	}
	bHalted = true;
	bStoppedByUser = true;
	bRerun = false;

	if (!bHasCurrent)
	{
		FlushOnce(Waiters, false, Reason, {}, {});
		SetState(EZizevaSyncState::Idle, Reason, FString());
		return;
	}

	const TSharedRef<FAttempt> Attempt = Current.ToSharedRef();
	FAttempt& A = *Attempt;
	UE_LOG(LogZizevaSync, Log, TEXT("sync attempt for sequence %s cancelled: %s"), *A.SequenceGuid, *ZizevaOutsideText::OneLine(Reason));
	A.bCancelRequested = true;
	A.CancelReason = Reason;
	A.Waiters.Append(MoveTemp(Waiters));
	Waiters.Reset();
	ClearResend();
	A.bWaitingResend = false;

	const bool bCapturesOpen = A.bCapturesStarted && A.Capturing.Num() > 0;
	A.Capturing.Empty();
	A.Outstanding.Empty();
	A.Carried.Reset();
	A.UploadQueue.Reset();
	TArray<TSharedRef<FUploadBatch>> Open = MoveTemp(A.OpenUploads);
	A.OpenUploads.Reset();
	for (const TSharedRef<FUploadBatch>& Batch : Open)
	{
		if (Batch->Handle.IsValid())
		{
			Batch->Handle->Cancel();
		}
	}
	if (bCapturesOpen && FrameCaptureCancel)
	{
		FrameCaptureCancel();
	}

	if (A.bSendOpen)
	{
		UpdateProgress(Attempt);
	}
	else
	{
		FinishAttempt(Attempt, false, Reason);
	}
}

// ---------------------------------------------------------------------------------------------------------
// The link-state refresh
// ---------------------------------------------------------------------------------------------------------

void FZizevaSyncService::RequestLinkStateRefresh()
{
	if (!Link.IsValid() || !Link->IsLinked() || Link->IsStoryboard())
	{
		return;
	}
	bLinkStateRefreshRequested = true;
	if (bRunning || LinkStateRefreshHandle.IsValid())
	{
		return;
	}
	const TWeakPtr<FZizevaSyncService> Weak = AsShared();
	LinkStateRefreshHandle = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Weak](float DeltaTime)
	{
		const TSharedPtr<FZizevaSyncService> Service = Weak.Pin();
		return Service.IsValid() ? Service->HandleLinkStateRefresh(DeltaTime) : false;
	}), 0.5f);
}

bool FZizevaSyncService::HandleLinkStateRefresh(float /*DeltaTime*/)
{
	LinkStateRefreshHandle.Reset();
	if (bRunning || !bLinkStateRefreshRequested)
	{
		return false;
	}
	bLinkStateRefreshRequested = false;
	if (ReloadLinkState && Link.IsValid() && Link->IsLinked() && !Link->IsStoryboard())
	{
		ReloadLinkState(FLinkCallDone());
	}
	return false;
}

// ---------------------------------------------------------------------------------------------------------
// Send block, invalidation and the source recheck
// ---------------------------------------------------------------------------------------------------------

void FZizevaSyncService::SetSendBlock(const FString& SequenceGuid, const FString& Reason, bool bBlocked)
{
	const FString LinkGuid = Link.IsValid() ? Link->GetSequenceGuid() : FString();
	const bool bWasForLink = !SendBlockSequence.IsEmpty() && SendBlockSequence.Equals(LinkGuid, ESearchCase::IgnoreCase);
	SendBlockSequence = SequenceGuid;
	SendBlockReason = Reason;
	bSendBlockFailsWaiters = !SequenceGuid.IsEmpty() && bBlocked;
	if (bShutDown)
	{
		return;
	}
	const bool bNowForLink = !SendBlockSequence.IsEmpty() && SendBlockSequence.Equals(LinkGuid, ESearchCase::IgnoreCase);
	if (bNowForLink)
	{
		if (bSendBlockFailsWaiters)
		{
			FlushOnce(Waiters, false, SendBlockReason, {}, {});
		}
	}
	else if (bWasForLink && !bRunning && !bStoppedByUser && (Pending.Num() > 0 || Waiters.Num() > 0))
	{
		bHalted = false;
		ArmDebounce(DebounceDelay());
	}
}

bool FZizevaSyncService::IsSendBlocked(const FString& SequenceGuid) const
{
	return !SendBlockSequence.IsEmpty() && SendBlockSequence.Equals(SequenceGuid, ESearchCase::IgnoreCase);
}

void FZizevaSyncService::InvalidateLink(const FString& Reason)
{
	const bool bHadAttempt = Current.IsValid();
	AdvanceGeneration(Reason);
	if (bHadAttempt)
	{
		SetState(EZizevaSyncState::Idle, FString(), FString());
	}
}

void FZizevaSyncService::RecheckSource()
{
	const FString Reason = MarkerSource.IsValid() ? MarkerSource->GetUnavailableReason() : FString();
	if (!Reason.IsEmpty())
	{
		if (PausedReason.IsEmpty() || Current.IsValid())
		{
			AdvanceGeneration(Reason);
		}
		PausedReason = Reason;
		SetState(EZizevaSyncState::Idle, Reason, FString());
	}
	else if (!PausedReason.IsEmpty())
	{
		PausedReason.Reset();
		RequestLinkStateRefresh();
		if (!bRunning && !bHalted && !DebounceHandle.IsValid() && Pending.Num() > 0)
		{
			ArmDebounce(DebounceDelay());
		}
	}
}
