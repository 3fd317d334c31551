// A clip render: one Movie Render Queue job per marker span (and a clay job per clip), the executor's events for
// clip jobs, the hand-over of uploaded clips and the one sync that carries them.
#include "Editor.h"
#include "Graph/MovieGraphConfig.h"
#include "Editor/EditorEngine.h"
#include "Engine/World.h"
#include "HAL/FileManager.h"
#include "ISequencer.h"
#include "LevelSequence.h"
#include "Materials/Material.h"
#include "MoviePipelineQueue.h"
#include "MoviePipelineSetting.h"
#include "MovieRenderPipelineDataTypes.h"
#include "MovieScene.h"
#include "MovieSceneSequence.h"
#include "Capture/ZizevaCaptureConfig.h"
#include "ClipRender/ZizevaClipRender.h"
#include "ClipRender/ZizevaClipRenderJobs.h"
#include "ZizevaEditorServices.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ClipRender/ZizevaGraphSend.h"
#include "ZizevaLink.h"
#include "ZizevaNotifications.h"
#include "ZizevaProjectSettings.h"
#include "ZizevaSequenceLease.h"
#include "ZizevaSequencerMarkerSource.h"
#include "Sequence/ZizevaSubjectBindings.h"
#include "ZizevaSyncService.h"
#include "ZizevaOutsideText.h"
#include "Shared/ZizevaReflectedCalls.h"

// Carries a clip render from request to sync result. StartClipRender has PlanClipRender check the
// request and BuildClipJobs fill the queue, and only then launches the job. The executor's events
// walk Job->CurrentIndex through the items; when rendering has ended well, the index goes back to
// 0 and the same items are walked again for upload. PublishPendingClip hands each uploaded clip
// over, SyncRenderedClips starts one sync for those handed over, and HandleClipsSynced ends the
// job through Finish. The link generation stored at planning is compared before the hand-over and
// before the sync, so clips of an earlier link are not sent.
#define LOCTEXT_NAMESPACE "ZizevaClipRender"

namespace
{
	/** Display frames back to ticks; both rates whole, so a whole display frame is a whole tick. */
	int32 ToTicks(int32 DisplayFrame, FFrameRate Display, FFrameRate Ticks)
	{
		// At 24 fps and 24000 ticks per second, display frame 10 becomes tick 10000.
		return FFrameRate::TransformTime(FFrameTime(FFrameNumber(DisplayFrame)), Display, Ticks).GetFrame().Value;
	}

	/** The span end in display frames, a sub-frame counting as a further frame. */
	int32 EndFrameUp(int64 EndTick, FFrameRate Ticks, FFrameRate Display)
	{
		// At 24 fps and 24000 ticks per second, end tick 10500 is frame 10.5 and gives 11, while
		// 10000 gives exactly 10. Rounding down would cut the last partial frame off the clip.
		return FFrameRate::TransformTime(FFrameTime(FFrameNumber((int32)EndTick)), Ticks, Display).CeilToFrame().Value;
	}
}

void FZizevaClipRender::RefuseClipRender(const FString& Text, FZizevaClipRenderDone& OnDone)
{
	// StartClipRender gets here only after finding no job, so the queue and the copies dropped
	// here belong to the failed build and not to a running render.
	Queue.Reset();
	KeepAlive.Reset();
	if (OnDone)
	{
		// The callback is moved out and cleared before the call, so the caller's variable can no
		// longer answer a second time, whatever the callback does.
		FZizevaClipRenderDone Done = MoveTemp(OnDone);
		OnDone = nullptr;
		Done(false, Text, TArray<FGuid>());
	}
}

/** What every clip job of one render shares, worked out before any job is built. */
struct FZizevaClipRenderPlan
{
	TSharedPtr<ISequencer> Sequencer;
	// Raw pointers: the plan does not protect these objects from garbage collection, so it must
	// not outlive the StartClipRender call that fills it.
	UMovieSceneSequence* Focused = nullptr;
	UWorld* World = nullptr;
	/** The focused sequence's markers; ItemMarkers holds the one of each clip item, by the item's index. */
	TArray<FZizevaMarker> Markers;
	// Points into Markers. Adding to, sorting or reallocating Markers after planning, or copying
	// the plan, would leave these pointers aimed at the wrong memory.
	TArray<const FZizevaMarker*> ItemMarkers;
	/** The project's render graph, or else the mp4 encoder's class. */
	UMovieGraphConfig* Graph = nullptr;
	UClass* EncoderClass = nullptr;
	// Null means no matte; NewJob.bMatte is derived from it.
	UMaterialInterface* MatteMaterial = nullptr;
	FZizevaCaptureSwitches Switches;
	FFrameRate TickResolution;
	FFrameRate DisplayRate;
	FZizevaCaptureQualityValues Quality;
	bool bLetterboxOrCrop = false;
	EZizevaCaptureAspectPolicy Policy = EZizevaCaptureAspectPolicy::Native;
	bool bExactStills = false;
	bool bFrameLocked = false;
};

void FZizevaClipRender::StartClipRender(const TArray<FGuid>& MarkerIds, FZizevaClipRenderDone OnDone)
{
	// A running still job does not refuse the request. A running clip job or an already waiting
	// request does, which keeps the waiting slot to a single entry.
	if ((Job && !Job->bStills) || QueuedClips.IsSet())
	{
		if (OnDone)
		{
			OnDone(false, TEXT("A clip render is already running."), TArray<FGuid>());
		}
		return;
	}
	if (Job)
	{
		UE_LOG(LogZizevaClipRender, Log, TEXT("The clip render starts after the still render."));
		// Only the ids and the completion are kept. Nothing has been checked or planned yet,
		// because link, markers and settings may change before the still job ends.
		QueuedClips.Emplace(FZizevaQueuedClipRequest{MarkerIds, MoveTemp(OnDone)});
		ArmQueueTicker();
		return;
	}

	const TSharedRef<FZizevaRenderJob> NewJob = MakeShared<FZizevaRenderJob>();
	FZizevaClipRenderPlan Plan;
	FString Refusal;
	// The build runs only on a complete plan. NewJob stays local until LaunchJob, so a refusal at
	// either step leaves no current job behind.
	if (!PlanClipRender(MarkerIds, *NewJob, Plan, Refusal) || !BuildClipJobs(*NewJob, Plan, Refusal))
	{
		RefuseClipRender(Refusal, OnDone);
		return;
	}

	// Moved only now, since the refusal above still needs the callback.
	NewJob->OnDone = MoveTemp(OnDone);
	if (NewJob->bMatte)
	{
		if (!SubjectBindings)
		{
			SubjectBindings = MakeUnique<FZizevaSubjectBindings>();
		}
		*SubjectBindings = ZizevaSubjectBindings::ComputeKey(Plan.Focused);
	}
	UE_LOG(LogZizevaClipRender, Log, TEXT("Rendering %d clip(s), subject matte %s, clay %s"), NewJob->Items.Num(), NewJob->bMatte ? TEXT("on") : TEXT("off"),
		NewJob->bClay ? TEXT("on") : TEXT("off"));
	LaunchJob(NewJob, FText::Format(LOCTEXT("ClipRendering", "Rendering clip {0}/{1}\u2026"), 1, NewJob->Items.Num()));
}

// Checks run from cheap state to loaded assets, and the first that fails supplies the text. A
// refusal can leave NewJob and Plan partly filled, so the caller has to discard both.
bool FZizevaClipRender::PlanClipRender(const TArray<FGuid>& MarkerIds, FZizevaRenderJob& NewJob, FZizevaClipRenderPlan& Plan, FString& OutRefusal) const
{
	// The uploader exists only when the services holder has an API, so a holder without one is
	// refused with the same text as an unlinked sequence.
	if (!Services || !Services->Sync || !Services->Link || !Uploader || !Services->Link->IsLinked())
	{
		OutRefusal = TEXT("This sequence is not linked to a Zizeva project.");
		return false;
	}
	if (Services->Lease && !Services->Lease->CanSend())
	{
		OutRefusal = Services->Lease->BlockReason().ToString();
		return false;
	}
	// The render runs in a play session of its own, so a session that is running, or merely
	// requested, would collide with it.
	if (!GEditor || GEditor->IsPlaySessionInProgress() || GEditor->IsPlaySessionRequestQueued())
	{
		OutRefusal = TEXT("Stop the play session before rendering clips.");
		return false;
	}

	Plan.Sequencer = Services->Sequencer.Pin();
	const TSharedPtr<ISequencer>& Sequencer = Plan.Sequencer;
	Plan.Focused = Sequencer ? Sequencer->GetFocusedMovieSceneSequence() : nullptr;
	Plan.World = GEditor->GetEditorWorldContext().World();
	FZizevaSequencerMarkerSource Source(Services->Sequencer);
	const FString Unavailable = Source.GetUnavailableReason();
	// GetMarkers comes last and so fills Plan.Markers only once the other conditions hold. The
	// source's own reason takes precedence; the general text also stands in when the editor world
	// is absent.
	if (!Plan.Focused || !Plan.World || !Unavailable.IsEmpty() || !Source.GetMarkers(Plan.Markers))
	{
		OutRefusal = Unavailable.IsEmpty() ? TEXT("No Zizeva track on the focused sequence.") : Unavailable;
		return false;
	}

	NewJob.ProjectId = Services->Link->GetProjectId();
	NewJob.SequenceGuid = Source.GetSequenceGuid();
	NewJob.SequencePath = Source.GetSequencePath();
	NewJob.LinkGeneration = Services->Sync->GetLinkGeneration();
	NewJob.MainShare = 100;

	for (const FZizevaMarker& Marker : Plan.Markers)
	{
		// Markers whose end is not after their start are passed over silently here, which suits a
		// request for every marker. Ids asked for by name are checked again below.
		if ((MarkerIds.IsEmpty() || MarkerIds.Contains(Marker.Id)) && Marker.Frame < Marker.EndFrame)
		{
			FZizevaClipItem& Item = NewJob.Items.AddDefaulted_GetRef();
			Item.MarkerId = Marker.Id;
			Item.Name = Marker.Name;
			Item.StartTick = Marker.Frame;
			Item.EndTick = Marker.EndFrame;
			Item.Keys = Marker.Keys;
			Item.OutputDir = ZizevaClipRender::ClipOutputDir(Marker.Id);
			// Added in step with the item, so both arrays share one index; BuildClipJobs looks the
			// marker up by it.
			Plan.ItemMarkers.Add(&Marker);
		}
	}
	if (NewJob.Items.IsEmpty())
	{
		OutRefusal = TEXT("No marker with a span to render.");
		return false;
	}
	// A request by id is all or nothing: one id without an item refuses the whole render. An id
	// listed twice still yields one item and passes.
	for (const FGuid& Requested : MarkerIds)
	{
		if (!NewJob.Items.ContainsByPredicate([&Requested](const FZizevaClipItem& Item) { return Item.MarkerId == Requested; }))
		{
			OutRefusal = FString::Printf(TEXT("Marker '%s' has no span to render."), *Requested.ToString(EGuidFormats::DigitsWithHyphens));
			return false;
		}
	}

	const UZizevaProjectSettings* Settings = UZizevaProjectSettings::Get();
	Plan.Graph = ZizevaGraphSend::LoadRenderGraph();
	if (!Plan.Graph)
	{
		Plan.EncoderClass = LoadClass<UMoviePipelineSetting>(nullptr, ZizevaClipRender::Mp4EncoderClassPath);
		if (!Plan.EncoderClass)
		{
			OutRefusal = TEXT("The Movie Render Queue mp4 encoder is not available.");
			return false;
		}
	}

	// Matte and clay: a render graph decides its own passes.
	if (Plan.Graph)
	{
		if (Settings->bClipSubjectMatte)
		{
			UE_LOG(LogZizevaClipRender, Log, TEXT("The render graph decides the passes, so the clips carry no subject matte."));
		}
		if (Settings->bClipClay)
		{
			UE_LOG(LogZizevaClipRender, Log, TEXT("The render graph decides the passes, so the clips carry no clay pass."));
		}
		UE_LOG(LogZizevaClipRender, Log, TEXT("The render graph decides motion blur and depth of field; fades follow the capture settings."));
	}
	else
	{
		if (Settings->bClipSubjectMatte)
		{
			if (ZizevaSubjectBindings::Collect(Sequencer.ToSharedRef()).IsEmpty())
			{
				UE_LOG(LogZizevaClipRender, Log, TEXT("The sequence animates no subject, so the clips carry no subject matte."));
			}
			else if (!(Plan.MatteMaterial = FZizevaFrameCapture::Get().GetSubjectMatteMaterial()))
			{
				UE_LOG(LogZizevaClipRender, Warning, TEXT("The subject matte material could not be built; the clips render without it."));
			}
		}
		NewJob.bClay = Settings->bClipClay;
	}
	// With a render graph, the setting off, no animated subject or no material, the pointer is
	// still null, so all these cases end as a render without matte.
	NewJob.bMatte = Plan.MatteMaterial != nullptr;

	Plan.Switches = ZizevaCaptureConfig::EffectivePassesForSequence(Plan.Focused).Switches;
	Plan.TickResolution = Sequencer->GetFocusedTickResolution();
	Plan.DisplayRate = Sequencer->GetFocusedDisplayRate();
	Plan.Quality = Settings->ResolveQuality();
	if (NewJob.bClay)
	{
		// The clay job is weighed as one sample against the clip's own. With 8 samples the main
		// job covers 8 * 100 / 9 = 88 percent; with 1 it covers 50. The lower limit of 1 keeps a
		// setting of 0 from giving the main job no share, and -1 from dividing by zero.
		const int32 Weight = FMath::Max(Plan.Quality.ClipSamples, 1);
		NewJob.MainShare = Weight * 100 / (Weight + 1);
	}
	Plan.bLetterboxOrCrop =
		Settings->CaptureAspectPolicy == EZizevaCaptureAspectPolicy::Letterbox || Settings->CaptureAspectPolicy == EZizevaCaptureAspectPolicy::Crop;
	Plan.Policy = Plan.bLetterboxOrCrop ? Settings->CaptureAspectPolicy : EZizevaCaptureAspectPolicy::Native;
	// Exact stills are configured together with the encoder settings, a step that graph jobs skip.
	Plan.bExactStills = !Plan.Graph && Settings->bClipExactStills;
	const UMovieSceneSequence* Root = Sequencer->GetRootMovieSceneSequence();
	// Read from the root sequence, not the focused one, and applied to both start frames and still
	// frames.
	Plan.bFrameLocked = Root && Root->GetMovieScene() && Root->GetMovieScene()->GetEvaluationType() == EMovieSceneEvaluationType::FrameLocked;
	return true;
}

// Jobs are queued as clip 1, clay 1, clip 2, clay 2 and so on. OnClipJobWorkFinished tells main
// and clay jobs apart by this order alone, so the two must change together. A failure midway
// leaves a partial queue, which RefuseClipRender releases.
bool FZizevaClipRender::BuildClipJobs(FZizevaRenderJob& NewJob, const FZizevaClipRenderPlan& Plan, FString& OutRefusal)
{
	const TSharedPtr<ISequencer>& Sequencer = Plan.Sequencer;
	const FZizevaCaptureQualityValues& Quality = Plan.Quality;
	UMoviePipelineQueue* RenderQueue = NewQueue();
	const FSoftObjectPath MapPath(Plan.World);
	for (int32 Index = 0; Index < NewJob.Items.Num(); ++Index)
	{
		FZizevaClipItem& Item = NewJob.Items[Index];
		// Old files must go first: FindClipFile can fall back to searching this folder by name and
		// could otherwise pick up the mp4 of an earlier render.
		IFileManager::Get().DeleteDirectory(*Item.OutputDir, false, true);
		const FString Label = ZizevaClipRender::ClipLabel(Item.Name, Item.MarkerId);

		UMoviePipelineExecutorJob* ClipJob = ZizevaReflectedCalls::AllocateNewJob(RenderQueue, UMoviePipelineExecutorJob::StaticClass());
		if (!ClipJob)
		{
			OutRefusal = TEXT("The render job could not be made.");
			return false;
		}
		ClipJob->JobName = Label;
		ClipJob->Map = MapPath;
		ClipJob->Author = Services->UserName;

		const int32 StartFrame = ZizevaClipRender::ConvertFrame((int32)Item.StartTick, Plan.TickResolution, Plan.DisplayRate, Plan.bFrameLocked);
		const int32 EndFrame = EndFrameUp(Item.EndTick, Plan.TickResolution, Plan.DisplayRate);
		// Going back to ticks puts both ends on whole display frames. With 1000 ticks per frame,
		// an end at tick 10500 became frame 11 and now clamps the copy at 11000.
		const int32 SpanStart = ToTicks(StartFrame, Plan.DisplayRate, Plan.TickResolution);
		const int32 SpanEnd = ToTicks(EndFrame, Plan.DisplayRate, Plan.TickResolution);
		ULevelSequence* Copy = ZizevaGraphSend::CloneClamped(Plan.Focused, SpanStart, SpanEnd);
		if (!Copy)
		{
			OutRefusal = TEXT("The sequence could not be prepared for this span.");
			return false;
		}
		// The job stores only a soft path to the copy, which does not keep it from garbage
		// collection; this strong reference does.
		KeepAlive.Emplace(Copy);
		ClipJob->SetSequence(FSoftObjectPath(Copy));

		if (Plan.Graph)
		{
			UMovieGraphConfig* GraphCopy = ZizevaGraphSend::PrepareGraphCopy(Plan.Graph, Item.OutputDir, KeepAlive);
			if (!GraphCopy)
			{
				OutRefusal = TEXT("The render graph could not be prepared for this span.");
				return false;
			}
			ClipJob->SetGraphPreset(GraphCopy, true);
			// The graph governs the output, so ClipSize and ExactStills keep their defaults for
			// this item and no clay job follows.
			continue;
		}

		// A clip has one size throughout, taken from the camera at its first tick. Under letterbox
		// or crop the camera is not asked and 0 is passed on.
		const float CameraAspect = Plan.bLetterboxOrCrop ? 0.0f : ZizevaFrameCapture::GetCameraAspectRatioAt(Sequencer, (int32)Item.StartTick);
		Item.ClipSize = ZizevaClipRender::ClipOutputSize(Services->AspectRatio, Quality.ClipLongEdge, CameraAspect, Plan.Policy);
		UE_LOG(LogZizevaClipRender, Log, TEXT("Clip '%s' renders at %dx%d (camera aspect %.4f)"), *ZizevaOutsideText::OneLine(Label), Item.ClipSize.X, Item.ClipSize.Y, CameraAspect);

		TArray<int32> StillFrames;
		if (Plan.bExactStills)
		{
			for (const FZizevaExactStillTarget& Target : ZizevaClipRender::ExactStillTargets(*Plan.ItemMarkers[Index]))
			{
				const float StillAspect =
					Plan.bLetterboxOrCrop || Target.Frame == Item.StartTick ? CameraAspect : ZizevaFrameCapture::GetCameraAspectRatioAt(Sequencer, (int32)Target.Frame);
				const FIntPoint StillSize = ZizevaClipRender::ClipOutputSize(Services->AspectRatio, Quality.StillLongEdge, StillAspect, Plan.Policy);
				// Exact stills are cut from the clip's own frames, so a still whose size does not
				// fit the clip's is left out. That is no failure: the marker keeps its fast still.
				const FString Reason = ZizevaClipRender::StillClipMismatch(Plan.bLetterboxOrCrop, StillSize, Item.ClipSize);
				if (!Reason.IsEmpty())
				{
					UE_LOG(LogZizevaClipRender, Log, TEXT("Clip '%s' keeps the fast still at frame %lld: %s"), *ZizevaOutsideText::OneLine(Label), (long long)Target.Frame, *Reason);
					continue;
				}
				FZizevaExactStillTarget& Exact = Item.ExactStills.Add_GetRef(Target);
				Exact.DisplayFrame = ZizevaClipRender::ConvertFrame((int32)Target.Frame, Plan.TickResolution, Plan.DisplayRate, Plan.bFrameLocked);
				StillFrames.Add(Exact.DisplayFrame);
			}
		}
		if (!ZizevaClipRender::ConfigureClipJob(ClipJob, Plan.EncoderClass, Plan.MatteMaterial, NewJob.bClay, Item.OutputDir, Item.ClipSize, Quality, Plan.Switches, StillFrames, OutRefusal))
		{
			return false;
		}

		if (NewJob.bClay)
		{
			ULevelSequence* ClayCopy = ZizevaGraphSend::CloneClamped(Plan.Focused, SpanStart, SpanEnd);
			if (!ClayCopy)
			{
				OutRefusal = TEXT("The sequence could not be prepared for this span.");
				return false;
			}
			KeepAlive.Emplace(ClayCopy);
			UMoviePipelineExecutorJob* ClayJob = ZizevaReflectedCalls::AllocateNewJob(RenderQueue, UMoviePipelineExecutorJob::StaticClass());
			if (!ClayJob)
			{
				OutRefusal = TEXT("The render job could not be made.");
				return false;
			}
			ClayJob->JobName = Label + TEXT(" clay");
			ClayJob->Map = MapPath;
			ClayJob->Author = Services->UserName;
			ClayJob->SetSequence(FSoftObjectPath(ClayCopy));
			// Clay is capped at a long edge of 1920: a 3840 clip gets 1920, a 1280 clip stays at
			// 1280.
			const FIntPoint ClaySize = ZizevaClipRender::ClipOutputSize(Services->AspectRatio, FMath::Min(Quality.ClipLongEdge, 1920), CameraAspect, Plan.Policy);
			if (!ZizevaClipRender::ConfigureClayJob(ClayJob, Plan.EncoderClass, Item.OutputDir, ClaySize, Quality, Plan.Switches, OutRefusal))
			{
				return false;
			}
		}
	}
	return true;
}

// Runs once per queue job, so twice per clip when clay is on. The first call only switches to the
// clay phase; the second moves CurrentIndex on. Without clay, each call moves it on.
void FZizevaClipRender::OnClipJobWorkFinished(const FMoviePipelineOutputData& OutputData)
{
	// CurrentIndex equals the item count once all are done, so a late event changes nothing.
	if (!Job->Items.IsValidIndex(Job->CurrentIndex))
	{
		return;
	}
	const int32 Index = Job->CurrentIndex;
	const int32 Count = Job->Items.Num();
	FZizevaClipItem& Item = Job->Items[Index];
	if (Job->bClayPhase)
	{
		// A failed clay is noted on the item alone. FailedClip stays empty, so the render can
		// still go on to upload.
		Item.bClayFailed |= !OutputData.bSuccess;
	}
	else
	{
		for (const FZizevaGraphOutput& Output : ZizevaGraphSend::GatherOutputs(OutputData.GraphData))
		{
			Item.RenderedFiles.Add(Output.Path);
		}
		// Keeps the first clip that failed. OnClipExecutorFinished then ends the render as failed
		// even if the executor reports success.
		if (!OutputData.bSuccess && Job->FailedClip.IsEmpty())
		{
			Job->FailedClip = ZizevaClipRender::ClipLabel(Item.Name, Item.MarkerId);
		}
	}
	if (Job->bClay && !Job->bClayPhase)
	{
		Job->bClayPhase = true;
		// Lifts progress to the main job's full share, as the last poll may have come earlier: 80
		// becomes 88 with a share of 88. A higher value is not lowered.
		ProgressPercent = FMath::Max(ProgressPercent, Job->MainShare);
		ReportProgress(TEXT("rendering"), Index, Item.MarkerId);
		UE_LOG(LogZizevaClipRender, Log, TEXT("Clip job %d/%d rendered its beauty: ok=%d"), Index + 1, Count, OutputData.bSuccess ? 1 : 0);
		return;
	}
	Job->bClayPhase = false;
	Job->CurrentIndex = FMath::Min(Index + 1, Count);
	ProgressPercent = 0;
	const bool bNext = Job->Items.IsValidIndex(Job->CurrentIndex);
	ReportProgress(TEXT("rendering"), Job->CurrentIndex, bNext ? Job->Items[Job->CurrentIndex].MarkerId : FGuid());
	if (bNext)
	{
		ZizevaNotifications::SetProgressText(Job->Toast, FText::Format(LOCTEXT("ClipRendering", "Rendering clip {0}/{1}\u2026"), Job->CurrentIndex + 1, Count));
	}
	UE_LOG(LogZizevaClipRender, Log, TEXT("Clip job %d/%d finished: ok=%d"), Index + 1, Count, OutputData.bSuccess ? 1 : 0);
}

void FZizevaClipRender::OnClipExecutorFinished(bool bSuccess, const FString& CaughtLine)
{
	// Checked first, so a cancelled job reports its cancel text and uploads nothing, whatever the
	// executor returned.
	if (Job->bCancelled)
	{
		Finish(false, CancelText(), TArray<FGuid>());
		return;
	}
	if (!bSuccess && Job->bClayPhase && Job->Items.IsValidIndex(Job->CurrentIndex))
	{
		// The render stopped in a clay job: the clip goes on without its clay, and the render ends here like any
		// other; the clips rendered so far are uploaded when every main job has rendered.
		FZizevaClipItem& Item = Job->Items[Job->CurrentIndex];
		Item.bClayFailed = true;
		UE_LOG(LogZizevaClipRender, Warning, TEXT("Movie Render Queue did not finish the clay of clip '%s'; the clip syncs without it. %s"),
			*ZizevaOutsideText::OneLine(ZizevaClipRender::ClipLabel(Item.Name, Item.MarkerId)), *CaughtLine);
		// Steps past the item as its finished clay job would have done; otherwise a stop in the
		// last clay would not count as every item done.
		Job->bClayPhase = false;
		Job->CurrentIndex = FMath::Min(Job->CurrentIndex + 1, Job->Items.Num());
	}
	const bool bEveryItemDone = Job->CurrentIndex >= Job->Items.Num();
	// With three clips, a stop in the third clay moves the index from 2 to 3 and all three upload.
	// A stop in the second clay leaves it at 2: the third clip never rendered, so the render fails
	// and names that clip.
	if ((bSuccess || (Job->bClay && bEveryItemDone)) && Job->FailedClip.IsEmpty())
	{
		Job->CurrentIndex = 0;
		UploadNextClip();
		return;
	}
	FString Label = Job->FailedClip;
	if (Label.IsEmpty() && Job->Items.IsValidIndex(Job->CurrentIndex))
	{
		Label = ZizevaClipRender::ClipLabel(Job->Items[Job->CurrentIndex].Name, Job->Items[Job->CurrentIndex].MarkerId);
	}
	FString Message = Label.IsEmpty() ? FString(TEXT("Movie Render Queue did not finish the render."))
									  : FString::Printf(TEXT("Movie Render Queue did not finish clip '%s'."), *Label);
	if (!CaughtLine.IsEmpty())
	{
		Message = FString::Printf(TEXT("%s %s"), *Message, *CaughtLine);
	}
	Finish(false, Message, TArray<FGuid>());
}

void FZizevaClipRender::PublishPendingClip(FZizevaClipItem& Item)
{
	// May be called repeatedly: an item already handed over, or one without an uploaded clip, is
	// left alone. After a link change the flag stays false, which keeps the item out of the sync.
	if (Item.bPendingClipSet || Item.ClipResourceId.IsEmpty() || !Job || !Services || !Services->Sync || Services->Sync->GetLinkGeneration() != Job->LinkGeneration)
	{
		return;
	}
	Services->Sync->SetPendingClip(Item.MarkerId, Item.ClipResourceId, Item.PassResourceIds);
	Item.bPendingClipSet = true;
}

void FZizevaClipRender::SyncRenderedClips(const FString& FailureText)
{
	if (!Job)
	{
		return;
	}
	const TSharedPtr<FZizevaSyncService> Sync = Services ? Services->Sync : nullptr;
	// Checked again because the link may have changed while the clips were uploading.
	if (!Sync || Sync->GetLinkGeneration() != Job->LinkGeneration)
	{
		Finish(false, TEXT("The linked sequence changed, so the clips were not synced."), TArray<FGuid>());
		return;
	}
	TArray<FGuid> Collected;
	for (const FZizevaClipItem& Item : Job->Items)
	{
		if (!Item.bPendingClipSet)
		{
			continue;
		}
		Collected.Add(Item.MarkerId);
		// Stills are collected before the marker is marked dirty, because the flag passed there
		// depends on whether the marker's own exact still was handed over.
		const bool bOwnStill = CollectExactStills(Item);
		Sync->MarkDirty(Item.MarkerId, !bOwnStill);
	}
	if (Collected.IsEmpty())
	{
		Finish(false, FailureText.IsEmpty() ? FString(TEXT("No clip reached Zizeva.")) : FailureText, TArray<FGuid>());
		return;
	}
	// Set before RunOnce, so the job counts as syncing however soon the completion comes.
	Job->bSyncing = true;
	const TWeakPtr<FZizevaClipRender> WeakRenderer = AsShared();
	// The callback holds the job strongly, so its items can still be read and compared later, but
	// the renderer only weakly, so a pending sync does not keep it alive.
	const TSharedRef<FZizevaRenderJob> SyncedJob = Job.ToSharedRef();
	Sync->RunOnce([WeakRenderer, SyncedJob, Collected, FailureText](bool bOk, const FString& Message, const TArray<FGuid>& Delivered, const TArray<FGuid>& Failed)
		{
			if (const TSharedPtr<FZizevaClipRender> This = WeakRenderer.Pin())
			{
				This->HandleClipsSynced(SyncedJob, Collected, FailureText, bOk, Message, Delivered, Failed);
			}
		});
}

void FZizevaClipRender::HandleClipsSynced(const TSharedRef<FZizevaRenderJob>& SyncedJob, const TArray<FGuid>& Collected, const FString& FailureText, bool bSyncOk,
	const FString& SyncMessage, const TArray<FGuid>& Delivered, const TArray<FGuid>& Failed)
{
	// The job may have ended or been replaced during the sync. Going on would finish another job
	// with this one's result.
	if (Job != SyncedJob)
	{
		return;
	}
	TArray<FGuid> Reached;
	for (const FGuid& MarkerId : Collected)
	{
		if (Delivered.Contains(MarkerId) || Failed.Contains(MarkerId))
		{
			Reached.Add(MarkerId);
		}
	}
	// A handed-over clip without one of its passes is not a clip rendered whole: the render says which is missing.
	TArray<FString> Missing;
	for (const FZizevaClipItem& Item : SyncedJob->Items)
	{
		if (Item.bPendingClipSet)
		{
			for (const TPair<FString, FString>& Pass : Item.MissingPasses)
			{
				Missing.Add(Pass.Value);
			}
		}
	}
	// Only a render with no upload failure and no missing pass takes over the sync's own outcome
	// and message.
	if (FailureText.IsEmpty() && Missing.IsEmpty())
	{
		Finish(bSyncOk, SyncMessage, Reached);
		return;
	}
	// The message runs from cause to count. An upload failure takes the place of the sync's
	// message, then come the missing passes.
	TArray<FString> Parts;
	if (!FailureText.IsEmpty())
	{
		Parts.Add(FailureText);
	}
	else if (!bSyncOk && !SyncMessage.IsEmpty())
	{
		Parts.Add(SyncMessage);
	}
	Parts.Append(Missing);
	if (!Reached.IsEmpty())
	{
		// Counted against all planned clips, not just those synced: if one of four failed to
		// upload, this reads "3 of 4 clips reached Zizeva."
		Parts.Add(FString::Printf(TEXT("%d of %d clips reached Zizeva."), Reached.Num(), SyncedJob->Items.Num()));
	}
	Finish(false, FString::Join(Parts, TEXT(" ")), Reached);
}

#undef LOCTEXT_NAMESPACE
