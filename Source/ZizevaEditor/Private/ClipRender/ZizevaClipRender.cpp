// The clip renderer as a whole: creation, the queue rules, the still queue, the queue ticker, cancel, a change of
// the linked sequence, the end of a job, progress and shut-down.
#include "ClipRender/ZizevaClipRender.h"

#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "HAL/FileManager.h"
#include "ISequencer.h"
#include "Misc/Paths.h"
#include "MoviePipelineExecutor.h"
#include "MoviePipelinePIEExecutor.h"
#include "MoviePipelineQueue.h"
#include "Capture/ZizevaCaptureConfig.h"
#include "ZizevaApi.h"
#include "ZizevaEditorServices.h"
#include "ClipRender/ZizevaGraphSend.h"
#include "Link/ZizevaLinkFlow.h"
#include "ZizevaNotifications.h"
#include "ZizevaProjectSettings.h"
#include "ZizevaResourceReleases.h"
#include "ZizevaSequenceLease.h"
#include "Sequence/ZizevaSubjectBindings.h"
#include "ZizevaSyncService.h"
#include "ZizevaUploader.h"
#include "ZizevaOutsideText.h"

#define LOCTEXT_NAMESPACE "ZizevaClipRender"

namespace
{
	constexpr float QueueTickSeconds = 0.5f;

	bool PlaySessionBlocks()
	{
		return !GEditor || GEditor->IsPlaySessionInProgress() || GEditor->IsPlaySessionRequestQueued();
	}

	FString GuidTextOrEmpty(const FGuid& Guid)
	{
		return Guid.IsValid() ? Guid.ToString(EGuidFormats::DigitsWithHyphens) : FString();
	}
}

TSharedRef<FZizevaClipRender> FZizevaClipRender::Create(const TSharedRef<FZizevaEditorServices>& InServices)
{
	TSharedRef<FZizevaClipRender> Render = MakeShareable(new FZizevaClipRender());
	Render->Services = InServices;
	if (InServices->Api)
	{
		Render->Uploader = FZizevaUploader::Create(InServices->Api.ToSharedRef());
	}
	if (const TSharedPtr<FZizevaSyncService> Sync = InServices->Sync)
	{
		Render->BoundSync = Sync;
		Render->GenerationHandle = Sync->OnLinkGenerationChanged.AddSP(Render, &FZizevaClipRender::HandleSequenceChanged);
		Render->StillsHandle = Sync->OnStillsDelivered.AddSP(Render, &FZizevaClipRender::HandleStillsDelivered);
	}
	return Render;
}

FZizevaClipRender::~FZizevaClipRender()
{
	Shutdown();
}

bool FZizevaClipRender::IsRunning() const
{
	return (Job.IsValid() && !Job->bStills) || QueuedClips.IsSet();
}

FText FZizevaClipRender::BusyReason() const
{
	return IsRunning() ? LOCTEXT("BusyClips", "A clip render is running. Try again when it finishes.")
					   : LOCTEXT("BusyStills", "A still render is running. Try again when it finishes.");
}

FText ZizevaClipRender::BlockReason(const TSharedPtr<FZizevaEditorServices>& Services)
{
	const FText Needs = ZizevaLinkFlow::NeedsReason(Services, true);
	if (!Needs.IsEmpty())
	{
		return Needs;
	}
	if (Services->ClipRender && Services->ClipRender->IsRunning())
	{
		return LOCTEXT("ClipRenderRunning", "A clip render is running.");
	}
	if (Services->Lease && !Services->Lease->CanSend())
	{
		return Services->Lease->BlockReason();
	}
	return FText::GetEmpty();
}

void FZizevaClipRender::ArmQueueTicker()
{
	if (QueueTicker.IsValid())
	{
		return;
	}
	QueueTicker = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateSP(this, &FZizevaClipRender::RunQueued), QueueTickSeconds);
}

void FZizevaClipRender::AnswerQueuedClips(const FString& Text)
{
	if (!QueuedClips.IsSet())
	{
		return;
	}
	FZizevaClipRenderDone OnDone = MoveTemp(QueuedClips->OnDone);
	QueuedClips.Reset();
	if (OnDone)
	{
		OnDone(false, Text, TArray<FGuid>());
	}
}

void ZizevaClipRender::QueueDeliveredStills(TArray<FZizevaDeliveredStill>& Pending, TConstArrayView<FZizevaDeliveredStill> Delivered, const TMap<FGuid, int64>& Covered,
	const TMap<FGuid, FString>& RenderedKeys, const FZizevaCaptureSwitches& Switches)
{
	for (const FZizevaDeliveredStill& Still : Delivered)
	{
		const FGuid Identity = StillIdentity(Still.MarkerId, Still.KeyId);
		Pending.RemoveAll([&Identity](const FZizevaDeliveredStill& Queued) { return StillIdentity(Queued.MarkerId, Queued.KeyId) == Identity; });
		if (const int64* CoveredFrame = Covered.Find(Identity); CoveredFrame && *CoveredFrame == Still.Frame)
		{
			continue;
		}
		if (const FString* Key = RenderedKeys.Find(Identity); Key && Key->Equals(StillRenderKey(Still, Switches), ESearchCase::IgnoreCase))
		{
			continue;
		}
		Pending.Add(Still);
	}
}

void FZizevaClipRender::HandleStillsDelivered(const FString& SequenceGuid, const TArray<FZizevaDeliveredStill>& Stills)
{
	if (UZizevaProjectSettings::Get()->StillRenderer != EZizevaStillRenderer::MovieRenderQueue || !Services || !Services->Sync)
	{
		return;
	}
	const uint32 Generation = Services->Sync->GetLinkGeneration();
	if (!SequenceGuid.Equals(PendingStillsSequenceGuid, ESearchCase::IgnoreCase) || Generation != PendingStillsGeneration)
	{
		PendingStills.Reset();
		RenderedStillKeys.Reset();
		PendingStillsSequenceGuid = SequenceGuid;
		PendingStillsGeneration = Generation;
	}

	TMap<FGuid, int64> Covered;
	if (Job && !Job->bStills)
	{
		for (const FZizevaClipItem& Item : Job->Items)
		{
			for (const FZizevaExactStillTarget& Target : Item.ExactStills)
			{
				Covered.Add(Target.KeyId.IsValid() ? Target.KeyId : Item.MarkerId, Target.Frame);
			}
		}
	}

	const TSharedPtr<ISequencer> Sequencer = Services->Sequencer.Pin();
	const UMovieSceneSequence* Focused = Sequencer ? Sequencer->GetFocusedMovieSceneSequence() : nullptr;
	const FZizevaCaptureSwitches Switches = ZizevaCaptureConfig::EffectivePassesForSequence(Focused).Switches;
	ZizevaClipRender::QueueDeliveredStills(PendingStills, Stills, Covered, RenderedStillKeys, Switches);
	if (!PendingStills.IsEmpty())
	{
		ArmQueueTicker();
	}
}

bool FZizevaClipRender::RunQueued(float DeltaTime)
{
	if (Job)
	{
		return true;
	}
	if (PlaySessionBlocks())
	{
		return true;
	}
	if (QueuedClips.IsSet())
	{
		FZizevaQueuedClipRequest Request = MoveTemp(QueuedClips.GetValue());
		QueuedClips.Reset();
		StartClipRender(Request.MarkerIds, MoveTemp(Request.OnDone));
		return true;
	}
	if (!PendingStills.IsEmpty() && UZizevaProjectSettings::Get()->StillRenderer == EZizevaStillRenderer::MovieRenderQueue && Services)
	{
		const bool bSyncing = Services->Sync && Services->Sync->GetState() == EZizevaSyncState::Syncing;
		const bool bLeaseBlocks = Services->Lease && !Services->Lease->CanSend();
		const bool bGraphSending = Services->GraphSend && Services->GraphSend->IsRunning();
		if (!bSyncing && !bLeaseBlocks && !bGraphSending)
		{
			StartStillRender();
		}
		return true;
	}
	PendingStills.Reset();
	QueueTicker.Reset();
	return false;
}

void FZizevaClipRender::ReportProgress(const FString& Phase, int32 Index, const FGuid& MarkerId)
{
	if (!Services || !Services->Sync)
	{
		return;
	}
	FZizevaSyncProgress Progress;
	Progress.Phase = Phase;
	Progress.Done = Index;
	Progress.Total = Job ? Job->Items.Num() : 0;
	Progress.Item = GuidTextOrEmpty(MarkerId);
	Progress.Figure = ProgressPercent;
	if (Job && !Phase.IsEmpty())
	{
		for (int32 After = Index + 1; After < Job->Items.Num(); ++After)
		{
			Progress.Queued.Add(GuidTextOrEmpty(Job->Items[After].MarkerId));
		}
	}
	Services->Sync->ReportProgress(Progress);
}

void FZizevaClipRender::Finish(bool bOk, const FString& Message, const TArray<FGuid>& MarkerIds)
{
	const TSharedPtr<FZizevaRenderJob> Ended = MoveTemp(Job);
	Job.Reset();
	EndUploadWait();
	if (ProgressTicker.IsValid())
	{
		FTSTicker::GetCoreTicker().RemoveTicker(ProgressTicker);
		ProgressTicker.Reset();
	}
	ProgressPercent = 0;
	if (!bOk || (Ended && Ended->bStills))
	{
		ReportProgress(FString(), 0, FGuid());
	}
	if (!bOk)
	{
		UE_LOG(LogZizevaClipRender, Warning, TEXT("%s render failed: %s"), Ended && Ended->bStills ? TEXT("Still") : TEXT("Clip"), *ZizevaOutsideText::OneLine(Message));
	}
	if (Ended)
	{
		ReleaseUnhanded(*Ended);
		for (const FZizevaClipItem& Item : Ended->Items)
		{
			if (!Item.OutputDir.IsEmpty())
			{
				IFileManager::Get().DeleteDirectory(*Item.OutputDir, false, true);
			}
		}
		FText Text = FText::FromString(Message);
		if (bOk)
		{
			Text = Ended->bStills ? FText::Format(LOCTEXT("StillRenderDone", "Rendered {0} still(s) with Movie Render Queue."), Ended->StillsDelivered)
								  : FText::Format(LOCTEXT("ClipRenderDone", "Rendered {0} clip(s) to Zizeva."), Ended->Items.Num());
		}
		ZizevaNotifications::FinishProgress(Ended->Toast, bOk, Text);
		Ended->Toast.Reset();
		if (FZizevaClipRenderDone OnDone = MoveTemp(Ended->OnDone))
		{
			Ended->OnDone = nullptr;
			OnDone(bOk, Message, MarkerIds);
		}
	}
	if (QueuedClips.IsSet() || !PendingStills.IsEmpty())
	{
		ArmQueueTicker();
	}
}

void FZizevaClipRender::NoteUploadedAs(FZizevaClipItem& Item)
{
	if (!Item.UploadedAs.IsValid() && Services && Services->Api)
	{
		Item.UploadedAs = Services->CurrentSignIn();
	}
}

void FZizevaClipRender::ReleaseUnhanded(const FZizevaRenderJob& Ended)
{
	if (!Services || !Services->Api)
	{
		return;
	}
	for (const FZizevaClipItem& Item : Ended.Items)
	{
		if (Item.bPendingClipSet || !Item.UploadedAs.IsValid())
		{
			continue;
		}
		TArray<FString> Unused;
		if (!Item.ClipResourceId.IsEmpty())
		{
			Unused.Add(Item.ClipResourceId);
		}
		for (const TPair<FString, FString>& Pass : Item.PassResourceIds)
		{
			Unused.Add(Pass.Value);
		}
		for (const FString& ResourceId : Unused)
		{
			// Through the API holder's record of releases, as its user: one another upload of the same clip was answered
			// with is kept.
			UE_LOG(LogZizevaClipRender, Log, TEXT("The clip %s of marker '%s' went up but was never synced: it is deleted"), *ResourceId, *ZizevaOutsideText::OneLine(Item.Name));
			Services->Api->GetReleases()->DeleteOwn(Services->Api->Resources(), ResourceId, FZizevaEditorServices::GoesAsSignIn(Item.UploadedAs.ToSharedRef()));
		}
	}
}

FString FZizevaClipRender::CancelText() const
{
	if (Job && !Job->StopReason.IsEmpty())
	{
		return Job->StopReason;
	}
	return Job && Job->bStills ? TEXT("Still render cancelled.") : TEXT("Clip render cancelled.");
}

void FZizevaClipRender::Cancel()
{
	AnswerQueuedClips(TEXT("Clip render cancelled."));
	if (!Job || Job->bCancelled || Job->bSyncing)
	{
		return;
	}
	if (Job->bStills)
	{
		PendingStills.Reset();
	}
	if (StopJob())
	{
		return;
	}
	if (Job->Items.IsValidIndex(Job->CurrentIndex))
	{
		PublishPendingClip(Job->Items[Job->CurrentIndex]);
	}
	SyncRenderedClips(CancelText());
}

void FZizevaClipRender::CancelClips()
{
	if (QueuedClips.IsSet())
	{
		AnswerQueuedClips(TEXT("Clip render cancelled."));
	}
	else if (Job && !Job->bStills)
	{
		Cancel();
	}
}

bool FZizevaClipRender::StopJob()
{
	Job->bCancelled = true;
	ZizevaNotifications::SetProgressText(Job->Toast, Job->bStills ? LOCTEXT("StillCancelling", "Stopping the still render\u2026") : LOCTEXT("ClipCancelling", "Stopping the clip render\u2026"));
	if (Executor)
	{
		Executor->CancelAllJobs();
		return true;
	}
	if (Job->Upload)
	{
		Job->Upload->Cancel();
		Job->Upload.Reset();
	}
	EndUploadWait();
	return false;
}

void FZizevaClipRender::HandleSequenceChanged(uint32 NewGeneration)
{
	PendingStills.Reset();
	RenderedStillKeys.Reset();
	AnswerQueuedClips(TEXT("The linked sequence changed, so the clip render stopped."));
	if (!Job || Job->bCancelled || NewGeneration == Job->LinkGeneration)
	{
		return;
	}
	UE_LOG(LogZizevaClipRender, Log, TEXT("The linked sequence changed; the render for %s stops."), *Job->SequencePath);
	Job->StopReason = Job->bStills ? TEXT("The linked sequence changed, so the still render stopped.") : TEXT("The linked sequence changed, so the clip render stopped.");
	if (StopJob())
	{
		return;
	}
	const FString Reason = Job->StopReason;
	Finish(false, Reason, TArray<FGuid>());
}

void FZizevaClipRender::Shutdown()
{
	if (const TSharedPtr<FZizevaSyncService> Sync = BoundSync.Pin())
	{
		Sync->OnLinkGenerationChanged.Remove(GenerationHandle);
		Sync->OnStillsDelivered.Remove(StillsHandle);
	}
	BoundSync.Reset();
	GenerationHandle.Reset();
	StillsHandle.Reset();
	for (FTSTicker::FDelegateHandle* Handle : {&ProgressTicker, &QueueTicker, &UploadAgainTicker})
	{
		if (Handle->IsValid())
		{
			FTSTicker::GetCoreTicker().RemoveTicker(*Handle);
			Handle->Reset();
		}
	}
	PendingStills.Reset();
	QueuedClips.Reset();
	EndRender();
	if (const TSharedPtr<FZizevaRenderJob> Dropped = MoveTemp(Job))
	{
		Job.Reset();
		if (Dropped->Upload)
		{
			Dropped->Upload->Cancel();
			Dropped->Upload.Reset();
		}
		ReleaseUnhanded(*Dropped);
		ZizevaNotifications::FinishProgress(Dropped->Toast, false, LOCTEXT("ClipRenderStopped", "The clip render stopped."));
		Dropped->Toast.Reset();
		Dropped->OnDone = nullptr;
	}
	// The services holder holds this renderer: letting go of it here is what lets both be freed.
	Services.Reset();
}

FString ZizevaClipRender::ClipOutputDir(const FGuid& MarkerId)
{
	return FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("Zizeva/Clips"), MarkerId.ToString(EGuidFormats::DigitsWithHyphens));
}

#undef LOCTEXT_NAMESPACE
