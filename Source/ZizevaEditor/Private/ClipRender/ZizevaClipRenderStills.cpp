// Exact stills: delivered fast stills rendered again through Movie Render Queue, one job per output size with
// one frame per still, and the collector that turns the PNG frames of a still or clip render into the exact
// stills the sync service sends in place of the fast ones.
#include "Async/ParallelFor.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/World.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "ISequencer.h"
#include "LevelSequence.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "MoviePipelineQueue.h"
#include "MovieScene.h"
#include "MovieSceneSequence.h"
#include "Capture/ZizevaCaptureConfig.h"
#include "ClipRender/ZizevaClipRender.h"
#include "ClipRender/ZizevaClipRenderJobs.h"
#include "ZizevaEditorServices.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ClipRender/ZizevaGraphSend.h"
#include "ZizevaLink.h"
#include "ZizevaProjectSettings.h"
#include "ZizevaSequencerMarkerSource.h"
#include "ZizevaSyncService.h"
#include "ZizevaOutsideText.h"
#include "Shared/ZizevaReflectedCalls.h"

#define LOCTEXT_NAMESPACE "ZizevaClipRender"

void FZizevaClipRender::StartStillRender()
{
	TArray<FZizevaDeliveredStill> Taken = MoveTemp(PendingStills);
	PendingStills.Reset();
	if (!Services || !Services->Sync || !Services->Link || !Services->Link->IsLinked() || Services->Sync->GetLinkGeneration() != PendingStillsGeneration)
	{
		return;
	}

	const TSharedPtr<ISequencer> Sequencer = Services->Sequencer.Pin();
	UMovieSceneSequence* Focused = Sequencer ? Sequencer->GetFocusedMovieSceneSequence() : nullptr;
	UWorld* World = GEditor ? GEditor->GetEditorWorldContext().World() : nullptr;
	FZizevaSequencerMarkerSource Source(Services->Sequencer);
	TArray<FZizevaMarker> Markers;
	if (!Focused || !World || !Source.GetUnavailableReason().IsEmpty() || !Source.GetSequenceGuid().Equals(PendingStillsSequenceGuid, ESearchCase::IgnoreCase)
		|| !Source.GetMarkers(Markers))
	{
		UE_LOG(LogZizevaClipRender, Log, TEXT("The synced sequence lost focus; %d still(s) keep their scene capture."), Taken.Num());
		return;
	}
	const UZizevaProjectSettings* Settings = UZizevaProjectSettings::Get();
	if (ZizevaFrameCapture::ToCaptureEnum((uint8)Settings->CaptureAspectPolicy) != 0)
	{
		UE_LOG(LogZizevaClipRender, Log, TEXT("The Letterbox and Crop policies frame Movie Render Queue differently from the scene capture; %d still(s) keep it."),
			Taken.Num());
		return;
	}

	const FFrameRate TickResolution = Sequencer->GetFocusedTickResolution();
	const FFrameRate DisplayRate = Sequencer->GetFocusedDisplayRate();
	const UMovieSceneSequence* Root = Sequencer->GetRootMovieSceneSequence();
	const bool bFrameLocked = Root && Root->GetMovieScene() && Root->GetMovieScene()->GetEvaluationType() == EMovieSceneEvaluationType::FrameLocked;
	const FZizevaCaptureQualityValues Quality = Settings->ResolveQuality();
	const FZizevaCaptureSwitches Switches = ZizevaCaptureConfig::EffectivePassesForSequence(Focused).Switches;

	TArray<FZizevaPlannedStill> Planned;
	for (const FZizevaDeliveredStill& Still : Taken)
	{
		const FZizevaMarker* Marker = Markers.FindByPredicate([&Still](const FZizevaMarker& Each) { return Each.Id == Still.MarkerId; });
		if (!Marker)
		{
			continue;
		}
		const bool bInPlace = Still.KeyId.IsValid()
			? Marker->Keys.ContainsByPredicate([&Still](const FZizevaMarkerKey& Key) { return Key.Id == Still.KeyId && Key.Frame == Still.Frame; })
			: Marker->StillFrame() == Still.Frame;
		if (!bInPlace)
		{
			continue;
		}
		const float CameraAspect = ZizevaFrameCapture::GetCameraAspectRatioAt(Sequencer, (int32)Still.Frame);
		if (CameraAspect <= 0.0f)
		{
			UE_LOG(LogZizevaClipRender, Log, TEXT("No camera-cut camera at frame %lld; that still keeps its scene capture."), (long long)Still.Frame);
			continue;
		}
		FZizevaPlannedStill& Plan = Planned.AddDefaulted_GetRef();
		Plan.MarkerId = Still.MarkerId;
		Plan.KeyId = Still.KeyId;
		Plan.Frame = Still.Frame;
		Plan.DisplayFrame = ZizevaClipRender::ConvertFrame((int32)Still.Frame, TickResolution, DisplayRate, bFrameLocked);
		Plan.Size = ZizevaFrameCapture::ComputeCaptureLayout(Services->AspectRatio, Quality.StillLongEdge, CameraAspect, EZizevaCaptureAspectPolicy::Native).RenderSize;
		RenderedStillKeys.Add(ZizevaClipRender::StillIdentity(Still.MarkerId, Still.KeyId), ZizevaClipRender::StillRenderKey(Still, Switches));
	}

	const TArray<TArray<FZizevaPlannedStill>> JobLists = ZizevaClipRender::PlanStillJobs(Planned);
	if (JobLists.IsEmpty())
	{
		return;
	}

	const TSharedRef<FZizevaRenderJob> NewJob = MakeShared<FZizevaRenderJob>();
	NewJob->bStills = true;
	NewJob->ProjectId = Services->Link->GetProjectId();
	NewJob->SequenceGuid = Source.GetSequenceGuid();
	NewJob->SequencePath = Source.GetSequencePath();
	NewJob->LinkGeneration = Services->Sync->GetLinkGeneration();
	UMoviePipelineQueue* RenderQueue = NewQueue();
	const FSoftObjectPath MapPath(World);

	for (int32 JobIndex = 0; JobIndex < JobLists.Num(); ++JobIndex)
	{
		const TArray<FZizevaPlannedStill>& List = JobLists[JobIndex];
		TArray<int32> Frames;
		for (const FZizevaPlannedStill& Still : List)
		{
			Frames.Add(Still.DisplayFrame);
		}
		ULevelSequence* Shots = ZizevaGraphSend::MakeStillShots(Focused, Frames);
		if (!Shots)
		{
			UE_LOG(LogZizevaClipRender, Warning, TEXT("The sequence could not be prepared for the stills; they keep their scene capture."));
			Queue.Reset();
			KeepAlive.Reset();
			return;
		}
		KeepAlive.Emplace(Shots);
		const FString Folder = FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("Zizeva/Stills"), FString::FromInt(JobIndex));
		IFileManager::Get().DeleteDirectory(*Folder, false, true);

		UMoviePipelineExecutorJob* StillJob = ZizevaReflectedCalls::AllocateNewJob(RenderQueue, UMoviePipelineExecutorJob::StaticClass());
		FString Error = TEXT("The render job could not be made.");
		if (StillJob)
		{
			StillJob->JobName = FString::Printf(TEXT("Zizeva stills %d"), JobIndex + 1);
			StillJob->Map = MapPath;
			StillJob->Author = Services->UserName;
			StillJob->SetSequence(FSoftObjectPath(Shots));
		}
		if (!StillJob || !ZizevaClipRender::ConfigureStillJob(StillJob, Folder, List[0].Size, List.Num(), Quality, Switches, Error))
		{
			UE_LOG(LogZizevaClipRender, Warning, TEXT("%s The stills keep their scene capture."), *Error);
			Queue.Reset();
			KeepAlive.Reset();
			return;
		}

		for (int32 Position = 0; Position < List.Num(); ++Position)
		{
			const FZizevaPlannedStill& Still = List[Position];
			FZizevaClipItem* Item = NewJob->Items.FindByPredicate([&Still, &Folder](const FZizevaClipItem& Each)
				{ return Each.MarkerId == Still.MarkerId && Each.OutputDir.Equals(Folder, ESearchCase::IgnoreCase); });
			if (!Item)
			{
				const FZizevaMarker* Marker = Markers.FindByPredicate([&Still](const FZizevaMarker& Each) { return Each.Id == Still.MarkerId; });
				Item = &NewJob->Items.AddDefaulted_GetRef();
				Item->MarkerId = Still.MarkerId;
				Item->Name = Marker ? Marker->Name : FString();
				Item->OutputDir = Folder;
				Item->ClipSize = Still.Size;
			}
			FZizevaExactStillTarget& Target = Item->ExactStills.AddDefaulted_GetRef();
			Target.KeyId = Still.KeyId;
			Target.Frame = Still.Frame;
			Target.DisplayFrame = Position;
		}
		NewJob->StillsDelivered += List.Num();
	}

	UE_LOG(LogZizevaClipRender, Log, TEXT("Rendering %d still(s) of %d marker(s) in %d Movie Render Queue job(s)"), NewJob->StillsDelivered, NewJob->Items.Num(),
		JobLists.Num());
	LaunchJob(NewJob, FText::Format(LOCTEXT("StillsRendering", "Rendering {0} still(s) with Movie Render Queue\u2026"), NewJob->StillsDelivered));
}

void FZizevaClipRender::HandOffStills()
{
	const TSharedPtr<FZizevaSyncService> Sync = Services ? Services->Sync : nullptr;
	if (!Sync || Sync->GetLinkGeneration() != Job->LinkGeneration)
	{
		Finish(false, TEXT("The linked sequence changed, so the stills were not swapped in."), TArray<FGuid>());
		return;
	}
	int32 Delivered = 0;
	for (const FZizevaClipItem& Item : Job->Items)
	{
		int32 Count = 0;
		CollectExactStills(Item, &Count);
		if (Count > 0)
		{
			Sync->MarkDirty(Item.MarkerId, false);
			Delivered += Count;
		}
	}
	const double Seconds = FPlatformTime::Seconds() - Job->StartSeconds;
	UE_LOG(LogZizevaClipRender, Log, TEXT("Movie Render Queue rendered %d of %d still(s) in %.1f s, %.1f s per still"), Delivered, Job->StillsDelivered, Seconds,
		Seconds / FMath::Max(Job->StillsDelivered, 1));
	Job->StillsDelivered = Delivered;
	if (Delivered < 1)
	{
		Finish(false, TEXT("Movie Render Queue wrote no usable still."), TArray<FGuid>());
		return;
	}
	Finish(true, FString(), TArray<FGuid>());
}

namespace ZizevaClipRender
{
	void EncodeStillsInParallel(TArray<FZizevaEncodedStill>& Stills, EZizevaStillFormat Format)
	{
		ZizevaFrameCapture::LoadImageWrapperModule();
		ParallelFor(TEXT("ZizevaExactStills"), Stills.Num(), 1, [&Stills, Format](int32 Index)
			{
				FZizevaEncodedStill& Still = Stills[Index];
				if (EncodeExactStill(Still.Bytes, Format, Still.Error))
				{
					Still.ContentHash = ZizevaFrameCapture::Sha256Hex(Still.Bytes);
				}
			});
	}
}

bool FZizevaClipRender::CollectExactStills(const FZizevaClipItem& Item, int32* OutCount)
{
	if (OutCount)
	{
		*OutCount = 0;
	}
	const TSharedPtr<FZizevaSyncService> Sync = Services ? Services->Sync : nullptr;
	if (Item.ExactStills.IsEmpty() || !Sync)
	{
		return false;
	}
	TArray<FString> Files;
	IFileManager::Get().FindFiles(Files, *Item.OutputDir, TEXT("png"));

	TArray<FZizevaEncodedStill> Kept;
	TArray<int32> KeptFrames;
	for (const FZizevaExactStillTarget& Target : Item.ExactStills)
	{
		const FString Name = ZizevaClipRender::FindExactStillFile(Files, Target.DisplayFrame);
		TArray<uint8> Bytes;
		if (Name.IsEmpty() || !FFileHelper::LoadFileToArray(Bytes, *FPaths::Combine(Item.OutputDir, Name)))
		{
			UE_LOG(LogZizevaClipRender, Warning, TEXT("No PNG of frame %d was written for marker '%s'; that still keeps its fast capture."), Target.DisplayFrame, *ZizevaOutsideText::OneLine(Item.Name));
			continue;
		}
		const FIntPoint Size = FZizevaSyncService::ImageSize(Bytes);
		if (Size != Item.ClipSize)
		{
			UE_LOG(LogZizevaClipRender, Warning, TEXT("The PNG of frame %d for marker '%s' is %dx%d, not %dx%d; that still keeps its fast capture."), Target.DisplayFrame,
				*ZizevaOutsideText::OneLine(Item.Name), Size.X, Size.Y, Item.ClipSize.X, Item.ClipSize.Y);
			continue;
		}
		FZizevaEncodedStill& Entry = Kept.AddDefaulted_GetRef();
		Entry.KeyId = Target.KeyId;
		Entry.Frame = Target.Frame;
		Entry.Bytes = MoveTemp(Bytes);
		KeptFrames.Add(Target.DisplayFrame);
	}

	ZizevaClipRender::EncodeStillsInParallel(Kept, UZizevaProjectSettings::Get()->StillFormat);

	bool bOwnStill = false;
	int32 Count = 0;
	for (int32 Index = 0; Index < Kept.Num(); ++Index)
	{
		FZizevaEncodedStill& Entry = Kept[Index];
		if (!Entry.Error.IsEmpty())
		{
			UE_LOG(LogZizevaClipRender, Warning, TEXT("The PNG of frame %d for marker '%s' does not decode whole (%s); that still keeps its fast capture."),
				KeptFrames[Index], *ZizevaOutsideText::OneLine(Item.Name), *Entry.Error);
			continue;
		}
		bOwnStill |= !Entry.KeyId.IsValid();
		Sync->SetExactStill(Item.MarkerId, Entry.KeyId, Entry.Frame, MoveTemp(Entry.Bytes), Entry.ContentHash);
		++Count;
	}
	if (OutCount)
	{
		*OutCount = Count;
	}
	return bOwnStill;
}

#undef LOCTEXT_NAMESPACE
