// The uploads of a finished clip render: per item the clip, its subject matte clip and its clay clip, one file
// in flight at a time, then the hand-over of the item to the sync service; after the last item, one sync. An upload
// that finds the service or the upload store away or too busy goes again on the sync service's backoff series while
// the render's time for that lasts; a refused one is not sent again.
#include "Dom/JsonObject.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "ClipRender/ZizevaClipRender.h"
#include "ZizevaEditorServices.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ZizevaNotifications.h"
#include "ZizevaSyncService.h"
#include "ZizevaUploader.h"
#include "ZizevaOutsideText.h"

#define LOCTEXT_NAMESPACE "ZizevaClipRender"

namespace
{
	FString MarkerText(const FGuid& MarkerId)
	{
		return MarkerId.ToString(EGuidFormats::DigitsWithHyphens);
	}

	TSharedRef<FJsonObject> ClipMetadata(const FString& Kind, const FString& PassName, const FGuid& MarkerId)
	{
		TSharedRef<FJsonObject> Metadata = MakeShared<FJsonObject>();
		Metadata->SetStringField(TEXT("source"), TEXT("unreal"));
		Metadata->SetStringField(TEXT("kind"), Kind);
		if (!PassName.IsEmpty())
		{
			Metadata->SetStringField(TEXT("pass"), PassName);
		}
		Metadata->SetStringField(TEXT("marker_id"), MarkerText(MarkerId));
		return Metadata;
	}

	/** The sentence that says why a clip of the marker is missing (Clip: "clip", "object_id clip", ...). */
	FString MissingClipText(const FString& Clip, const FString& MarkerName, EZizevaClipUploadEnd End, const FString& Why)
	{
		const FString Marker = ZizevaOutsideText::OneLine(MarkerName);
		if (End == EZizevaClipUploadEnd::Refused)
		{
			return Why.IsEmpty() ? FString::Printf(TEXT("The %s of marker '%s' was refused."), *Clip, *Marker)
								 : FString::Printf(TEXT("The %s of marker '%s' was refused: %s"), *Clip, *Marker, *ZizevaOutsideText::OneLine(Why));
		}
		return FString::Printf(TEXT("The %s of marker '%s' did not go up: %s."), *Clip, *Marker, *Why);
	}
}

FString ZizevaClipRender::FindClipFile(const FZizevaClipItem& Item, EZizevaClipPass Pass)
{
	if (!Item.RenderedFiles.IsEmpty())
	{
		return Pass == EZizevaClipPass::Beauty ? FindRenderedOutput(Item.RenderedFiles, EZizevaClipPass::Beauty) : FString();
	}
	TArray<FString> Names;
	IFileManager::Get().FindFiles(Names, *Item.OutputDir, TEXT("mp4"));
	Names.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
	const FString Name = FindRenderedOutput(Names, Pass);
	return Name.IsEmpty() ? FString() : FPaths::Combine(Item.OutputDir, Name);
}

void FZizevaClipRender::UploadNextClip()
{
	if (!Job)
	{
		return;
	}
	if (Job->bCancelled)
	{
		Finish(false, CancelText(), TArray<FGuid>());
		return;
	}
	if (!Job->Items.IsValidIndex(Job->CurrentIndex))
	{
		SyncRenderedClips(FString());
		return;
	}
	if (ProgressTicker.IsValid())
	{
		FTSTicker::GetCoreTicker().RemoveTicker(ProgressTicker);
		ProgressTicker.Reset();
	}
	ProgressPercent = 0;
	const FZizevaClipItem& Item = Job->Items[Job->CurrentIndex];
	ReportProgress(TEXT("uploading"), Job->CurrentIndex, Item.MarkerId);
	ZizevaNotifications::SetProgressText(Job->Toast, FText::Format(LOCTEXT("ClipUploading", "Uploading clip {0}/{1}\u2026"), Job->CurrentIndex + 1, Job->Items.Num()));

	const FString File = ZizevaClipRender::FindClipFile(Item, EZizevaClipPass::Beauty);
	if (File.IsEmpty())
	{
		SyncRenderedClips(FString::Printf(TEXT("No mp4 or mov was written for marker '%s'."), *Item.Name));
		return;
	}
	TArray<uint8> Bytes;
	if (!FFileHelper::LoadFileToArray(Bytes, *File) || Bytes.IsEmpty())
	{
		SyncRenderedClips(FString::Printf(TEXT("Could not read the clip for marker '%s'."), *Item.Name));
		return;
	}
	const bool bMov = FPaths::GetExtension(File).Equals(TEXT("mov"), ESearchCase::IgnoreCase);
	const FString Name = FString::Printf(TEXT("%s.%s"), *MarkerText(Item.MarkerId), bMov ? TEXT("mov") : TEXT("mp4"));
	UploadFile(Name, bMov ? TEXT("video/quicktime") : TEXT("video/mp4"), MoveTemp(Bytes), ClipMetadata(TEXT("clip"), FString(), Item.MarkerId),
		[this](const FZizevaUploadResult& Result) { OnClipUploaded(Result); });
}

void FZizevaClipRender::OnClipUploaded(const FZizevaUploadResult& Result)
{
	FString Why;
	const EZizevaClipUploadEnd End = ReadUploadEnd(Result, TEXT("clip"), [this]() { UploadNextClip(); }, Why);
	if (End == EZizevaClipUploadEnd::GoesAgain)
	{
		return;
	}
	if (End == EZizevaClipUploadEnd::Refused)
	{
		SyncRenderedClips(Why.IsEmpty() ? FString(TEXT("The clip upload failed.")) : Why);
		return;
	}
	if (End == EZizevaClipUploadEnd::OutOfTime)
	{
		SyncRenderedClips(MissingClipText(TEXT("clip"), Job->Items[Job->CurrentIndex].Name, End, Why));
		return;
	}
	Job->Items[Job->CurrentIndex].ClipResourceId = Result.ResourceId;
	UploadClip(EZizevaClipPass::Matte);
}

void FZizevaClipRender::UploadClip(EZizevaClipPass Pass)
{
	const bool bMatteStep = Pass == EZizevaClipPass::Matte;
	const FZizevaClipItem& Item = Job->Items[Job->CurrentIndex];
	if ((bMatteStep && !Job->bMatte) || (!bMatteStep && (!Job->bClay || Item.bClayFailed)))
	{
		ContinueClipPasses(bMatteStep);
		return;
	}
	const FString PassName = bMatteStep ? TEXT("object_id") : TEXT("clay");
	const FString File = ZizevaClipRender::FindClipFile(Item, Pass);
	TArray<uint8> Bytes;
	if (File.IsEmpty() || !FFileHelper::LoadFileToArray(Bytes, *File) || Bytes.IsEmpty())
	{
		UE_LOG(LogZizevaClipRender, Warning, TEXT("No %s clip was written for marker '%s'; the clip syncs without it."), *PassName, *ZizevaOutsideText::OneLine(Item.Name));
		ContinueClipPasses(bMatteStep);
		return;
	}
	UploadFile(FString::Printf(TEXT("%s.%s.mp4"), *MarkerText(Item.MarkerId), *PassName), TEXT("video/mp4"), MoveTemp(Bytes),
		ClipMetadata(TEXT("clip_pass"), PassName, Item.MarkerId),
		[this, PassName, bMatteStep](const FZizevaUploadResult& Result) { OnPassUploaded(PassName, bMatteStep, Result); });
}

void FZizevaClipRender::OnPassUploaded(const FString& PassName, bool bMatteStep, const FZizevaUploadResult& Result)
{
	const FString Clip = PassName + TEXT(" clip");
	FString Why;
	const EZizevaClipUploadEnd End =
		ReadUploadEnd(Result, Clip, [this, bMatteStep]() { UploadClip(bMatteStep ? EZizevaClipPass::Matte : EZizevaClipPass::Clay); }, Why);
	if (End == EZizevaClipUploadEnd::GoesAgain)
	{
		return;
	}
	FZizevaClipItem& Item = Job->Items[Job->CurrentIndex];
	if (End == EZizevaClipUploadEnd::Done)
	{
		Item.PassResourceIds.Add(PassName, Result.ResourceId);
	}
	else
	{
		// The clip and the other pass still go up; the render names the missing one as it ends.
		UE_LOG(LogZizevaClipRender, Warning, TEXT("The %s clip upload for marker '%s' failed: %s"), *PassName, *ZizevaOutsideText::OneLine(Item.Name), *ZizevaOutsideText::OneLine(Result.Error.Message));
		Item.MissingPasses.Add(PassName, MissingClipText(Clip, Item.Name, End, Why));
	}
	ContinueClipPasses(bMatteStep);
}

EZizevaClipUploadEnd FZizevaClipRender::ReadUploadEnd(const FZizevaUploadResult& Result, const FString& Clip, TFunction<void()> SendAgain, FString& OutWhy)
{
	// One time for all of the render's uploads: the next one that finds the service away after it answered one itself
	// waits from the start of the series.
	const TOptional<float> Next = Job->UploadRideOut.Next(Result, OutWhy);
	if (!Next.IsSet())
	{
		if (Result.bOk)
		{
			return EZizevaClipUploadEnd::Done;
		}
		if (!OutWhy.IsEmpty())
		{
			return EZizevaClipUploadEnd::OutOfTime;
		}
		OutWhy = Result.Error.Message;
		return EZizevaClipUploadEnd::Refused;
	}
	const float Delay = Next.GetValue();
	const FZizevaClipItem& Item = Job->Items[Job->CurrentIndex];
	UE_LOG(LogZizevaClipRender, Log, TEXT("The %s upload for marker '%s' goes again in %.1f s: %s"), *Clip, *ZizevaOutsideText::OneLine(Item.Name), Delay,
		*ZizevaOutsideText::OneLine(Result.Error.ToString()));
	EndUploadWait();
	const TWeakPtr<FZizevaClipRender> WeakRender = AsShared();
	const TSharedRef<FZizevaRenderJob> WaitingJob = Job.ToSharedRef();
	UploadAgainTicker = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([WeakRender, WaitingJob, SendAgain = MoveTemp(SendAgain)](float)
		{
			const TSharedPtr<FZizevaClipRender> Render = WeakRender.Pin();
			if (Render && Render->Job == WaitingJob && !WaitingJob->bCancelled)
			{
				Render->UploadAgainTicker.Reset();
				SendAgain();
			}
			return false;
		}),
		Delay);
	return EZizevaClipUploadEnd::GoesAgain;
}

void FZizevaClipRender::EndUploadWait()
{
	if (UploadAgainTicker.IsValid())
	{
		FTSTicker::GetCoreTicker().RemoveTicker(UploadAgainTicker);
		UploadAgainTicker.Reset();
	}
}

void FZizevaClipRender::ContinueClipPasses(bool bMatteStep)
{
	if (bMatteStep)
	{
		UploadClip(EZizevaClipPass::Clay);
		return;
	}
	PublishPendingClip(Job->Items[Job->CurrentIndex]);
	++Job->CurrentIndex;
	UploadNextClip();
}

void FZizevaClipRender::UploadFile(const FString& Name, const FString& ContentType, TArray<uint8> Bytes, const TSharedPtr<FJsonObject>& Metadata,
	TFunction<void(const FZizevaUploadResult&)> OnDone)
{
	// The item's clips are the user's whose sign-in its first upload went with.
	NoteUploadedAs(Job->Items[Job->CurrentIndex]);
	const FString Hash = ZizevaFrameCapture::Sha256Hex(Bytes);
	const TSharedRef<bool> bDone = MakeShared<bool>(false);
	const TSharedRef<TSharedPtr<FZizevaUploadHandle>> HandleCell = MakeShared<TSharedPtr<FZizevaUploadHandle>>();
	const TSharedRef<FZizevaRenderJob> UploadJob = Job.ToSharedRef();
	const TWeakPtr<FZizevaClipRender> WeakRenderer = AsShared();
	const TSharedRef<FZizevaUploadHandle> Handle = Uploader->Upload(UploadJob->ProjectId, Name, ContentType, MoveTemp(Bytes), Hash, Metadata,
		[WeakRenderer, UploadJob, bDone, HandleCell, OnDone = MoveTemp(OnDone)](const FZizevaUploadResult& Result)
		{
			GuardUploadDone(WeakRenderer, UploadJob, bDone, HandleCell, OnDone, Result);
		});
	if (!*bDone)
	{
		*HandleCell = Handle;
		UploadJob->Upload = Handle;
	}
}

void FZizevaClipRender::GuardUploadDone(const TWeakPtr<FZizevaClipRender>& WeakRender, const TSharedRef<FZizevaRenderJob>& UploadJob, const TSharedRef<bool>& bDone,
	const TSharedRef<TSharedPtr<FZizevaUploadHandle>>& Handle, const TFunction<void(const FZizevaUploadResult&)>& OnDone, const FZizevaUploadResult& Result)
{
	*bDone = true;
	const TSharedPtr<FZizevaClipRender> Render = WeakRender.Pin();
	if (!Render || Render->Job != UploadJob)
	{
		return;
	}
	// A cancelled job, or an answer of an upload that is no longer the job's current one (a cancelled upload
	// that still answers), must not go on with the chain: the item was already handed over by the cancel.
	if (UploadJob->bCancelled || (Handle->IsValid() && UploadJob->Upload != *Handle))
	{
		return;
	}
	UploadJob->Upload.Reset();
	if (OnDone)
	{
		OnDone(Result);
	}
}

#undef LOCTEXT_NAMESPACE
