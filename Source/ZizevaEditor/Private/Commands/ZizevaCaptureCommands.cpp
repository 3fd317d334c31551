// The picture commands: "sequence.capture" retakes marker stills through the sync service, "viewport.capture"
// uploads a picture of the level viewport. Both finish later: their completions hold the router weakly and end
// in one report.
#include "Commands/ZizevaCommandRouter.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Misc/DateTime.h"
#include "Capture/ZizevaCaptureConfig.h"
#include "ZizevaEditorServices.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ZizevaLink.h"
#include "ZizevaSyncService.h"
#include "ZizevaOutsideText.h"
#include "ZizevaUploader.h"

namespace
{
	bool SamePasses(const TArray<FString>& A, const TArray<FString>& B)
	{
		if (A.Num() != B.Num())
		{
			return false;
		}
		for (int32 Index = 0; Index < A.Num(); ++Index)
		{
			if (!A[Index].Equals(B[Index], ESearchCase::IgnoreCase))
			{
				return false;
			}
		}
		return true;
	}
}

TSharedRef<FJsonValue> FZizevaCommandRouter::GuidList(const TArray<FGuid>& Ids)
{
	TArray<TSharedPtr<FJsonValue>> Values;
	for (const FGuid& Id : Ids)
	{
		Values.Add(MakeShared<FJsonValueString>(Id.ToString(EGuidFormats::DigitsWithHyphens)));
	}
	return MakeShared<FJsonValueArray>(Values);
}

bool FZizevaCommandRouter::IsKnownPass(const FString& Pass)
{
	for (const ZizevaCaptureConfig::FPassInfo& Info : ZizevaCaptureConfig::KnownPasses())
	{
		if (Info.Id.Equals(Pass, ESearchCase::IgnoreCase))
		{
			return true;
		}
	}
	return false;
}

bool FZizevaCommandRouter::ReadMarkerIdList(const TSharedPtr<FJsonObject>& Args, const FFocusedMarkers& Focused, TArray<FGuid>& OutIds, bool& OutPresent, FString& OutMissing)
{
	OutIds.Reset();
	const TArray<TSharedPtr<FJsonValue>>* Values = GetMarkerIdsArg(Args);
	OutPresent = Values != nullptr && Values->Num() > 0;
	if (!OutPresent)
	{
		return true;
	}
	TSet<FGuid> Known;
	for (const FZizevaMarker& Marker : Focused.Markers)
	{
		Known.Add(Marker.Id);
	}
	TSet<FGuid> Listed;
	for (const TSharedPtr<FJsonValue>& Value : *Values)
	{
		FString Text;
		if (Value.IsValid())
		{
			Value->TryGetString(Text);
		}
		FGuid Id;
		if (!FGuid::Parse(Text, Id) || !Known.Contains(Id))
		{
			OutIds.Reset();
			OutMissing = Text;
			return false;
		}
		if (!Listed.Contains(Id))
		{
			Listed.Add(Id);
			OutIds.Add(Id);
		}
	}
	return true;
}

void FZizevaCommandRouter::HandleSequenceCapture(const FString& CommandId, const TSharedPtr<FJsonObject>& Args)
{
	FFocusedMarkers Focused;
	FString Reason;
	if (!ReadFocusedMarkers(Services, Focused, Reason))
	{
		ReportFailure(CommandId, TEXT("NO_SEQUENCE"), Reason);
		return;
	}
	TArray<FGuid> Ids;
	bool bListed = false;
	FString Missing;
	if (!ReadMarkerIdList(Args, Focused, Ids, bListed, Missing))
	{
		ReportFailure(CommandId, TEXT("MARKER_NOT_FOUND"), FString::Printf(TEXT("No marker '%s' on this sequence."), *Echo(Missing)));
		return;
	}
	if (!bListed)
	{
		for (const FZizevaMarker& Marker : Focused.Markers)
		{
			Ids.AddUnique(Marker.Id);
		}
	}
	if (Ids.IsEmpty())
	{
		ReportFailure(CommandId, TEXT("MARKER_NOT_FOUND"), TEXT("This sequence has no markers."));
		return;
	}
	if (!Services->Sync.IsValid())
	{
		ReportFailure(CommandId, TEXT("CAPTURE_FAILED"), NotInitialised);
		return;
	}

	// The web editor may ask for passes this editor lacks: the capture goes ahead with the others.
	TArray<FString> Passes;
	TArray<FString> Unknown;
	for (const FString& Pass : ParsePassesArg(Args))
	{
		(IsKnownPass(Pass) ? Passes : Unknown).Add(Pass);
	}
	// The passes stay in force until the last command that asked for them ends, so a command may not swap them
	// under another one's captures.
	if (!Passes.IsEmpty() && PassCommandsRunning > 0 && !SamePasses(Passes, CommandPasses))
	{
		ReportFailure(CommandId, TEXT("BUSY"), TEXT("A marker capture with other passes is running."));
		return;
	}
	const bool bSetPasses = !Passes.IsEmpty();
	if (bSetPasses)
	{
		if (PassCommandsRunning == 0)
		{
			CommandPasses = Passes;
			Services->PassOverride = Passes;
		}
		++PassCommandsRunning;
	}
	if (!Unknown.IsEmpty())
	{
		Pending.FindChecked(CommandId)->Warning = FString::Printf(TEXT("Unknown capture passes ignored: %s."), *FString::Join(Unknown, TEXT(", ")));
	}

	const FZizevaRecapture Recapture = ReadRecaptureArg(Args);
	for (const FGuid& Id : Ids)
	{
		Services->Sync->MarkDirty(Id, Recapture);
	}
	const TWeakPtr<FZizevaCommandRouter> WeakRouter = AsShared();
	Services->Sync->RunOnce([WeakRouter, CommandId, Ids, bSetPasses](bool bOk, const FString& Error, const TArray<FGuid>& Delivered, const TArray<FGuid>& Failed)
		{
			CompleteCapture(WeakRouter, CommandId, Ids, bSetPasses, bOk, Error, Delivered, Failed);
		});
}

void FZizevaCommandRouter::ReleaseCommandPasses()
{
	PassCommandsRunning = FMath::Max(0, PassCommandsRunning - 1);
	if (PassCommandsRunning == 0)
	{
		CommandPasses.Reset();
		if (Services.IsValid())
		{
			Services->PassOverride.Reset();
		}
	}
}

void FZizevaCommandRouter::CompleteCapture(const TWeakPtr<FZizevaCommandRouter>& WeakRouter, const FString& CommandId, const TArray<FGuid>& Asked, bool bSetPasses, bool bOk,
	const FString& Error, const TArray<FGuid>& Delivered, const TArray<FGuid>& Failed)
{
	const TSharedPtr<FZizevaCommandRouter> Router = WeakRouter.Pin();
	if (!Router.IsValid())
	{
		return;
	}
	if (bSetPasses)
	{
		Router->ReleaseCommandPasses();
	}
	if (!bOk)
	{
		Router->ReportFailure(CommandId, TEXT("CAPTURE_FAILED"), Error);
		return;
	}

	TArray<FGuid> Captured;
	TArray<FGuid> NotCaptured;
	for (const FGuid& Id : Asked)
	{
		if (Failed.Contains(Id))
		{
			NotCaptured.Add(Id);
		}
		else if (Delivered.Contains(Id))
		{
			Captured.Add(Id);
		}
	}
	if (!Captured.IsEmpty())
	{
		TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
		Result->SetField(TEXT("captured_marker_ids"), GuidList(Captured));
		Result->SetField(TEXT("failed_marker_ids"), GuidList(NotCaptured));
		Router->ReportSuccess(CommandId, Result);
		return;
	}
	// An attempt that took none of the markers did not capture them, whatever else it did.
	if (NotCaptured.IsEmpty())
	{
		Router->ReportFailure(CommandId, TEXT("CAPTURE_FAILED"), TEXT("The sync ended without capturing the markers; their stills are unchanged."));
	}
	else if (NotCaptured.Num() == 1)
	{
		Router->ReportFailure(CommandId, TEXT("CAPTURE_FAILED"), TEXT("The marker capture failed; its still is unchanged."));
	}
	else
	{
		Router->ReportFailure(CommandId, TEXT("CAPTURE_FAILED"), FString::Printf(TEXT("All %d marker captures failed; their stills are unchanged."), NotCaptured.Num()));
	}
}

void FZizevaCommandRouter::RunViewportCapture(const FString& CommandId, const TSharedPtr<FJsonObject>& Args)
{
	int32 Width = 0;
	FString Error;
	if (!ParseWidthArg(Args, Width, Error))
	{
		ReportFailure(CommandId, TEXT("INVALID_ARGS"), Error);
		return;
	}
	const TWeakPtr<FZizevaCommandRouter> WeakRouter = AsShared();
	const TSharedPtr<FCaptureUpload> Step = StartViewportCapture(Width, [WeakRouter, CommandId](bool bOk, const FString& CaptureError, const FString& ResourceId)
		{
			CompleteViewportCapture(WeakRouter, CommandId, bOk, CaptureError, ResourceId);
		});
	const TSharedPtr<FPendingCommand>* Entry = Pending.Find(CommandId);
	if (Step.IsValid() && Entry != nullptr)
	{
		(*Entry)->EndWork = [WeakRouter, WeakStep = Step.ToWeakPtr()]()
		{
			const TSharedPtr<FZizevaCommandRouter> Router = WeakRouter.Pin();
			const TSharedPtr<FCaptureUpload> Going = WeakStep.Pin();
			if (Router.IsValid() && Going.IsValid())
			{
				Router->EndCaptureUpload(Going.ToSharedRef());
			}
		};
	}
}

void FZizevaCommandRouter::HandleViewportCapture(int32 Width, TFunction<void(bool bOk, const FString& Error, const FString& ResourceId)> OnDone)
{
	StartViewportCapture(Width, MoveTemp(OnDone));
}

TSharedPtr<FZizevaCommandRouter::FCaptureUpload> FZizevaCommandRouter::StartViewportCapture(int32 Width, TFunction<void(bool bOk, const FString& Error, const FString& ResourceId)> OnDone)
{
	if (!Uploader.IsValid() || !Services.IsValid() || !Services->Link.IsValid())
	{
		OnDone(false, NotInitialised, FString());
		return nullptr;
	}
	TArray<uint8> Bytes;
	FString Hash;
	FString Error;
	if (!FZizevaFrameCapture::Get().CaptureViewport(Width, Bytes, Hash, Error))
	{
		OnDone(false, Error, FString());
		return nullptr;
	}

	TSharedPtr<FJsonObject> Metadata = MakeShared<FJsonObject>();
	Metadata->SetStringField(TEXT("host"), TEXT("unreal"));
	Metadata->SetStringField(TEXT("pass"), TEXT("beauty"));
	Metadata->SetStringField(TEXT("kind"), TEXT("viewport"));
	Metadata->SetStringField(TEXT("level"), CurrentLevelPackageName());

	const FZizevaImageType Type = FZizevaSyncService::ImageType(Bytes);
	const TSharedRef<FCaptureUpload> Step = MakeShared<FCaptureUpload>();
	Step->ProjectId = Services->Link->GetProjectId();
	Step->FileName = FString::Printf(TEXT("unreal-viewport-%s.%s"), *FDateTime::UtcNow().ToString(TEXT("%Y%m%d-%H%M%S")), *Type.Extension);
	Step->ContentType = Type.MimeType;
	Step->Bytes = MoveTemp(Bytes);
	Step->Hash = Hash;
	Step->Metadata = Metadata;
	Step->OnDone = MoveTemp(OnDone);
	CaptureUploads.Add(Step);
	SendCaptureUpload(Step);
	// One that reported at once is done.
	return CaptureUploads.Contains(Step) ? Step.ToSharedPtr() : nullptr;
}

void FZizevaCommandRouter::EndCaptureUpload(const TSharedRef<FCaptureUpload>& Step)
{
	// Out of the list first: the upload's own report, which the cancel may bring at once, then finds it gone.
	if (CaptureUploads.Remove(Step) == 0)
	{
		return;
	}
	if (Step->Wait.IsValid())
	{
		FTSTicker::RemoveTicker(Step->Wait);
		Step->Wait.Reset();
	}
	if (const TSharedPtr<FZizevaUploadHandle> Handle = MoveTemp(Step->Handle))
	{
		Handle->Cancel();
	}
}

void FZizevaCommandRouter::SendCaptureUpload(const TSharedRef<FCaptureUpload>& Step)
{
	const TWeakPtr<FZizevaCommandRouter> WeakRouter = AsShared();
	// Kept until it reports; one that reports before Upload returns is not kept.
	const TSharedRef<bool> bReported = MakeShared<bool>(false);
	const TSharedRef<FZizevaUploadHandle> Handle = Uploader->Upload(Step->ProjectId, Step->FileName, Step->ContentType, Step->Bytes, Step->Hash, Step->Metadata,
		[WeakRouter, Step, bReported](const FZizevaUploadResult& Result)
		{
			*bReported = true;
			const TSharedPtr<FZizevaCommandRouter> Router = WeakRouter.Pin();
			if (!Router.IsValid() || !Router->CaptureUploads.Contains(Step))
			{
				return;
			}
			Step->Handle.Reset();
			FString OutOfTime;
			const TOptional<float> Next = Step->RideOut.Next(Result, OutOfTime);
			if (!Next.IsSet())
			{
				Router->CaptureUploads.Remove(Step);
				Step->OnDone(Result.bOk, Result.bOk ? FString() : OutOfTime.IsEmpty() ? Result.Error.Message : OutOfTime, Result.ResourceId);
				return;
			}
			const float Delay = Next.GetValue();
			UE_LOG(LogZizevaCommand, Log, TEXT("The viewport capture's upload goes again in %.1f s: %s"), Delay, *ZizevaOutsideText::OneLine(Result.Error.ToString()));
			Step->Wait = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([WeakRouter, Step](float)
				{
					Step->Wait.Reset();
					const TSharedPtr<FZizevaCommandRouter> Later = WeakRouter.Pin();
					if (Later.IsValid() && Later->CaptureUploads.Contains(Step) && Later->Uploader.IsValid())
					{
						Later->SendCaptureUpload(Step);
					}
					return false;
				}),
				Delay);
		});
	if (!*bReported)
	{
		Step->Handle = Handle;
	}
}

void FZizevaCommandRouter::CompleteViewportCapture(const TWeakPtr<FZizevaCommandRouter>& WeakRouter, const FString& CommandId, bool bOk, const FString& Error, const FString& ResourceId)
{
	const TSharedPtr<FZizevaCommandRouter> Router = WeakRouter.Pin();
	if (!Router.IsValid())
	{
		return;
	}
	if (!bOk)
	{
		Router->ReportFailure(CommandId, TEXT("CAPTURE_FAILED"), Error);
		return;
	}
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetStringField(TEXT("resource_id"), ResourceId);
	Router->ReportSuccess(CommandId, Result);
}
