// The frame-capture bridge: the sync service asks for stills through a callback, and the editor's frame capture
// takes each as a job. A job belongs to the sync generation it was asked under; a new generation (or the sync
// service's cancel) ends the older ones, and every request completes exactly once.
#include "ZizevaEditorModule.h"

#include "ISequencer.h"
#include "MovieSceneSequence.h"
#include "Capture/ZizevaCaptureConfig.h"
#include "Capture/ZizevaCaptureTypes.h"
#include "ZizevaEditorServices.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ZizevaSyncService.h"

namespace
{
	UMovieSceneSequence* FocusedSequenceOf(const TSharedPtr<FZizevaEditorServices>& Services)
	{
		const TSharedPtr<ISequencer> Sequencer = Services.IsValid() ? Services->Sequencer.Pin() : nullptr;
		return Sequencer.IsValid() ? Sequencer->GetFocusedMovieSceneSequence() : nullptr;
	}

	/** Calls Done unless the request was completed already. */
	void Complete(const TSharedRef<bool>& bCompleted, const TFunction<void(bool, FZizevaCaptureOutput)>& Done, bool bOk, FZizevaCaptureOutput Output)
	{
		if (*bCompleted)
		{
			return;
		}
		*bCompleted = true;
		if (Done)
		{
			Done(bOk, MoveTemp(Output));
		}
	}
}

void FZizevaEditorModule::CaptureFrameForSync(const TWeakPtr<FZizevaEditorServices>& WeakServices, const TWeakPtr<FZizevaCaptureJobs>& WeakJobs, int64 Frame,
	int64 SpanEnd, TFunction<void(bool, FZizevaCaptureOutput)> Done)
{
	const TSharedPtr<FZizevaEditorServices> PinnedServices = WeakServices.Pin();
	const TSharedPtr<FZizevaCaptureJobs> Jobs = WeakJobs.Pin();
	if (!PinnedServices.IsValid() || !PinnedServices->Sync.IsValid() || !Jobs.IsValid())
	{
		if (Done)
		{
			Done(false, FZizevaCaptureOutput());
		}
		return;
	}

	FZizevaCaptureSettings Settings = ZizevaFrameCapture::MakeCaptureSettings(PinnedServices->AspectRatio);
	Settings.Passes = ZizevaCaptureConfig::EffectiveSwitches(PinnedServices).Passes;
	Settings.SpanEndFrame = SpanEnd;

	FZizevaPendingCapture Pending;
	Pending.Generation = PinnedServices->Sync->GetLinkGeneration();
	Pending.Sequence = FocusedSequenceOf(PinnedServices);
	Pending.Done = Done;

	const TSharedRef<int32> JobId = MakeShared<int32>(0);
	const TSharedRef<bool> bFinished = MakeShared<bool>(false);
	const uint32 Generation = Pending.Generation;
	const TSharedRef<bool> bCompleted = Pending.bCompleted;
	FZizevaCaptureCallback OnDone = [WeakServices, WeakJobs, JobId, bFinished, bCompleted, Generation, Frame, Done](bool bOk,
		const FZizevaCapturePayload& Payload, const FZizevaCaptureCamera& Camera, const FString& Error)
	{
		OnCaptureDone(WeakServices, WeakJobs, *JobId, bFinished, bCompleted, Generation, Frame, Done, bOk, Payload, Camera);
	};
	*JobId = FZizevaFrameCapture::Get().EnqueueCapture(PinnedServices->Sequencer, int32(Frame), Settings, MoveTemp(OnDone));
	if (!*bFinished)
	{
		Jobs->Add(*JobId, MoveTemp(Pending));
	}
}

void FZizevaEditorModule::OnCaptureDone(const TWeakPtr<FZizevaEditorServices>& WeakServices, const TWeakPtr<FZizevaCaptureJobs>& WeakJobs, int32 JobId,
	const TSharedRef<bool>& bFinished, const TSharedRef<bool>& bCompleted, uint32 Generation, int64 Frame,
	const TFunction<void(bool, FZizevaCaptureOutput)>& Done, bool bOk, const FZizevaCapturePayload& Payload, const FZizevaCaptureCamera& Camera)
{
	*bFinished = true;
	if (const TSharedPtr<FZizevaCaptureJobs> Jobs = WeakJobs.Pin())
	{
		Jobs->Remove(JobId);
	}
	const TSharedPtr<FZizevaEditorServices> PinnedServices = WeakServices.Pin();
	const bool bCurrent = PinnedServices.IsValid() && PinnedServices->Sync.IsValid() && PinnedServices->Sync->GetLinkGeneration() == Generation;
	if (bOk && bCurrent && PinnedServices->ApplyCameraHint)
	{
		PinnedServices->ApplyCameraHint(Frame, Camera);
	}

	FZizevaCaptureOutput Output;
	Output.ContentHash = Payload.Facts.ContentHash;
	Output.Facts = ZizevaFrameCapture::BuildFactsJson(Payload.Facts);
	for (const TPair<FString, TArray<uint8>>& Pass : Payload.Passes)
	{
		const FString* Own = Payload.Hashes.Find(Pass.Key);
		Output.PassHashes.Add(Pass.Key, Own && !Own->IsEmpty() ? *Own : ZizevaFrameCapture::Sha256Hex(Pass.Value));
		Output.Passes.Add(Pass.Key, Pass.Value);
	}
	// A capture that finished after its generation was superseded reports failure, though it carries pictures.
	Complete(bCompleted, Done, bOk && bCurrent, MoveTemp(Output));
}

void FZizevaEditorModule::CancelAllCaptures(const TWeakPtr<FZizevaEditorServices>& WeakServices, const TWeakPtr<FZizevaCaptureJobs>& WeakJobs)
{
	if (const TSharedPtr<FZizevaCaptureJobs> Jobs = WeakJobs.Pin())
	{
		CancelCaptureJobs(WeakServices.Pin(), *Jobs, TOptional<uint32>());
	}
}

void FZizevaEditorModule::CancelCaptureJobs(const TSharedPtr<FZizevaEditorServices>& InServices, FZizevaCaptureJobs& Jobs, TOptional<uint32> KeepGeneration)
{
	const UMovieSceneSequence* Focused = FocusedSequenceOf(InServices);
	TArray<FZizevaPendingCapture> Cancelled;
	for (FZizevaCaptureJobs::TIterator It = Jobs.CreateIterator(); It; ++It)
	{
		if (KeepGeneration.IsSet() && It->Value.Generation == KeepGeneration.GetValue())
		{
			continue;
		}
		FZizevaFrameCapture::Get().CancelJob(It->Key, It->Value.Sequence.Get() == Focused);
		Cancelled.Add(MoveTemp(It->Value));
		It.RemoveCurrent();
	}
	if (Cancelled.IsEmpty())
	{
		return;
	}
	Jobs.Shrink();
	// No completion runs while the map is walked: one may ask for a new capture at once.
	for (FZizevaPendingCapture& Entry : Cancelled)
	{
		Complete(Entry.bCompleted, Entry.Done, false, FZizevaCaptureOutput());
	}
}
