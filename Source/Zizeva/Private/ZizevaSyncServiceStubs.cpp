// Interim bodies of the capture, upload, send and storyboard members of the sync service. They keep the
// attempt loop whole (one still per marker, one upload call per capture, every marker in every send) until
// the full versions replace this file.
#include "ZizevaSyncService.h"

#include "Containers/StringConv.h"
#include "Dom/JsonObject.h"
#include "HAL/PlatformTime.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "ZizevaApi.h"
#include "ZizevaErrors.h"
#include "ZizevaLink.h"

// Lays out one job per marker with the same index, then picks the markers that need a new still.
// The jobs are made before any marker is skipped, so A.Jobs[n] exists for each marker and other
// methods can use a job number as a marker index.
void FZizevaSyncService::PlanCaptures(const TSharedRef<FAttempt>& Attempt, TArray<int32>& OutCaptureJobs)
{
	FAttempt& A = *Attempt;
	for (int32 Index = 0; Index < A.Markers.Num(); ++Index)
	{
		FJob Job;
		Job.MarkerIndex = Index;
		A.Jobs.Add(Job);
	}
	for (int32 Index = 0; Index < A.Markers.Num(); ++Index)
	{
		const FZizevaMarker& Marker = A.Markers[Index];
		if (const FCapturedFrame* Held = CapturedFrames.Find(Marker.Id))
		{
			// A held still is reused when its frame matches and, outside a storyboard, its end
			// matches too. A held end of 0 matches any end: held 100 and 0 fits a marker with
			// still 100 and end 240, while held 100 and 200 does not and is captured again.
			if (Held->StillFrame == Marker.StillFrame() && (A.bStoryboard || Held->EndFrame == 0 || Held->EndFrame == Marker.EndFrame))
			{
				continue;
			}
		}
		// Without a capture function nothing is planned, so the marker does not wait in
		// Outstanding for a still that cannot come.
		if (!FrameCapture)
		{
			continue;
		}
		A.Planned.Add(Index);
		if (RecapturedByUser.Contains(Marker.Id))
		{
			A.Recaptured.Add(Index);
		}
		// Outstanding holds the marker back from being delivered in HandleSyncSuccess until its
		// upload finishes or fails.
		A.Outstanding.Add(Index);
		OutCaptureJobs.Add(Index);
	}
}

void FZizevaSyncService::SeedCapturedFrames()
{
}

void FZizevaSyncService::RefreshHeld(const TArray<FZizevaMarker>& /*Markers*/)
{
}

// Refuses each exact job, whatever the ids and frame, and leaves the attempt and LastDelivered
// untouched.
bool FZizevaSyncService::PlanExactJob(const TSharedRef<FAttempt>& /*Attempt*/, int32 /*Job*/, const FGuid& /*Id*/, const FGuid& /*MarkerId*/, int64 /*Frame*/,
	const FCachedKey* /*LastDelivered*/)
{
	return false;
}

bool FZizevaSyncService::HoldsStill(const FZizevaMarker& /*Marker*/) const
{
	return false;
}

bool FZizevaSyncService::HoldsKey(const FZizevaMarker& /*Marker*/, const FZizevaMarkerKey& /*Key*/) const
{
	return false;
}

bool FZizevaSyncService::KeepsStillKeyCapture(const FZizevaMarker& /*Marker*/) const
{
	return false;
}

bool FZizevaSyncService::KeyCapturedAtFrame(const FZizevaMarker& /*Marker*/, const FZizevaMarkerKey& /*Key*/) const
{
	return false;
}

// Asks for a still for each job in Capturing, at most once per attempt. HandleSyncSuccess calls it
// after a timing send, so marker positions reach the service before the slower captures begin.
void FZizevaSyncService::StartCaptures(const TSharedRef<FAttempt>& Attempt)
{
	FAttempt& A = *Attempt;
	if (!IsCurrent(Attempt) || A.bCapturesStarted)
	{
		return;
	}
	// Set before the first FrameCapture call, so a nested call made from a capture callback
	// returns at the check above.
	A.bCapturesStarted = true;
	// The loop walks a sorted copy because HandleCaptureResult removes jobs from Capturing,
	// possibly while the loop is still running if a capture answers at once.
	TArray<int32> Jobs = A.Capturing.Array();
	Jobs.Sort();
	if (Jobs.Num() > 0)
	{
		A.CaptureStartedAt = FPlatformTime::Seconds();
	}
	const TWeakPtr<FZizevaSyncService> Weak = AsShared();
	for (const int32 Job : Jobs)
	{
		// Checked on each pass, since an earlier callback may have ended the attempt.
		if (!FrameCapture || !IsCurrent(Attempt))
		{
			break;
		}
		const FZizevaMarker& Marker = A.Markers[A.Jobs[Job].MarkerIndex];
		FrameCapture(Marker.StillFrame(), Marker.EndFrame, [Weak, Attempt, Job](bool bOk, FZizevaCaptureOutput Output)
		{
			if (const TSharedPtr<FZizevaSyncService> Service = Weak.Pin())
			{
				Service->HandleCaptureResult(Attempt, Job, bOk, MoveTemp(Output));
			}
		});
	}
}

// Takes a capture's answer once: the job leaves Capturing here, so a second answer for it is
// dropped at the first check. A good capture goes on to the upload queue, a bad one is settled as
// failed.
void FZizevaSyncService::HandleCaptureResult(const TSharedRef<FAttempt>& Attempt, int32 Job, bool bOk, FZizevaCaptureOutput Output)
{
	if (!IsCurrent(Attempt) || !Attempt->Capturing.Contains(Job))
	{
		return;
	}
	FAttempt& A = *Attempt;
	A.Capturing.Remove(Job);
	A.LastCaptureAt = FPlatformTime::Seconds();
	// This points into Output, so it must be read before Output is moved into QueueMarkerUploads.
	const TArray<uint8>* Beauty = Output.Passes.Find(TEXT("beauty"));
	// A capture that reports success but brings no beauty bytes counts as failed, as there would
	// be nothing to upload.
	if (!bOk || Beauty == nullptr || Beauty->Num() == 0)
	{
		UE_LOG(LogZizevaSync, Warning, TEXT("frame capture failed for marker %s"), *A.Markers[A.Jobs[Job].MarkerIndex].Id.ToString(EGuidFormats::DigitsWithHyphens));
		A.Failed.Add(Job);
		// A failed job must leave Outstanding too, or it would look as if its still were on the
		// way.
		A.Outstanding.Remove(Job);
	}
	else
	{
		QueueMarkerUploads(Attempt, Job, MoveTemp(Output));
	}
	UpdateProgress(Attempt);
	MaybeSend(Attempt);
	MaybeFinish(Attempt);
}

void FZizevaSyncService::QueueMarkerUploads(const TSharedRef<FAttempt>& Attempt, int32 Job, FZizevaCaptureOutput Output)
{
	const TSharedRef<FPassUpload> Upload = MakeShared<FPassUpload>();
	Upload->Job = Job;
	// Hash and facts are copied before Output is moved two steps below; afterwards they could no
	// longer be read from it.
	Upload->Capture.ContentHash = Output.ContentHash;
	Upload->Capture.Facts = Output.Facts;
	Upload->PassNames.Add(TEXT("beauty"));
	Upload->Output = MoveTemp(Output);
	Attempt->UploadQueue.Add(Upload);
	PumpUploads(Attempt);
}

// Starts queued uploads, oldest first, while fewer than three batches are open. With five queued
// and none open, three start and two wait until a finished batch calls this again.
void FZizevaSyncService::PumpUploads(const TSharedRef<FAttempt>& Attempt)
{
	FAttempt& A = *Attempt;
	while (A.UploadQueue.Num() > 0 && A.OpenUploads.Num() < 3 && IsCurrent(Attempt))
	{
		// The batch takes its own reference before RemoveAt drops the one in the queue, which
		// keeps the upload alive.
		TArray<TSharedRef<FPassUpload>> One;
		One.Add(A.UploadQueue[0]);
		A.UploadQueue.RemoveAt(0);
		StartUploadBatch(Attempt, MoveTemp(One));
	}
}

// Sends the given uploads in one call. Items, Batch->Uploads and Batch->Sizes share the same
// order, and the callback relies on that to match each result to its upload by index.
void FZizevaSyncService::StartUploadBatch(const TSharedRef<FAttempt>& Attempt, TArray<TSharedRef<FPassUpload>> Uploads)
{
	FAttempt& A = *Attempt;
	const TSharedRef<FUploadBatch> Batch = MakeShared<FUploadBatch>();
	Batch->Uploads = Uploads;
	Batch->StartedAt = FPlatformTime::Seconds();
	TArray<FZizevaUploadItem> Items;
	for (const TSharedRef<FPassUpload>& Pass : Uploads)
	{
		const FZizevaMarker& Marker = A.Markers[A.Jobs[Pass->Job].MarkerIndex];
		FZizevaUploadItem Item;
		TArray<uint8> Bytes = Pass->Output.Passes.FindRef(TEXT("beauty"));
		const FZizevaImageType Type = ImageType(Bytes);
		// The name joins marker id, pass and still frame, so a PNG for frame 120 ends in
		// "-beauty-120.png".
		Item.FileName = FString::Printf(TEXT("unreal-%s-%s-%lld.%s"), *Marker.Id.ToString(EGuidFormats::DigitsWithHyphens), TEXT("beauty"),
			static_cast<long long>(Marker.StillFrame()), *Type.Extension);
		Item.ContentType = Type.MimeType;
		Item.ContentSha256 = Pass->Output.PassHashes.FindRef(TEXT("beauty"));
		// The size is noted before the bytes are moved into the item, because the callback needs
		// it for UploadBytes.
		Batch->Sizes.Add(Bytes.Num());
		Item.Bytes = MoveTemp(Bytes);
		Items.Add(MoveTemp(Item));
	}
	// The batch is registered before Upload is called; an uploader that answers at once would
	// otherwise have its result dropped by the Contains check in the callback.
	A.OpenUploads.Add(Batch);
	UpdateProgress(Attempt);
	// With no upload function the batch is closed again and its jobs fail with a null result,
	// which FailMarker treats as worth retrying.
	if (!Upload)
	{
		A.OpenUploads.Remove(Batch);
		for (const TSharedRef<FPassUpload>& Pass : Uploads)
		{
			FailMarker(Attempt, Pass->Job, nullptr);
		}
		return;
	}
	const TWeakPtr<FZizevaSyncService> Weak = AsShared();
	Batch->Handle = Upload(A.ProjectId, MoveTemp(Items), [Weak, Attempt, Batch](const FZizevaBatchUploadResult& Result)
	{
		const TSharedPtr<FZizevaSyncService> Service = Weak.Pin();
		// Besides late answers for an old attempt, this drops a second answer for the same batch,
		// which has already left OpenUploads.
		if (!Service.IsValid() || !Service->IsCurrent(Attempt) || !Attempt->OpenUploads.Contains(Batch))
		{
			return;
		}
		Attempt->OpenUploads.Remove(Batch);
		Attempt->UploadMs += (FPlatformTime::Seconds() - Batch->StartedAt) * 1000.0;
		for (int32 Index = 0; Index < Batch->Uploads.Num(); ++Index)
		{
			const TSharedRef<FPassUpload>& Pass = Batch->Uploads[Index];
			// A result list shorter than the batch counts as a failure for the uploads it does not
			// cover.
			if (Result.Results.IsValidIndex(Index) && Result.Results[Index].bOk)
			{
				Pass->Capture.Passes.Add(TEXT("beauty"), Result.Results[Index].ResourceId);
				Attempt->UploadCount += 1;
				Attempt->UploadBytes += Batch->Sizes.IsValidIndex(Index) ? Batch->Sizes[Index] : 0;
				Service->FinishMarkerUpload(Attempt, Pass);
			}
			else
			{
				Service->FailMarker(Attempt, Pass->Job, Result.Results.IsValidIndex(Index) ? &Result.Results[Index] : nullptr);
			}
		}
		Service->UpdateProgress(Attempt);
		// Removing the batch freed a slot, so waiting uploads are started before the attempt is
		// tested for sending or finishing.
		Service->PumpUploads(Attempt);
		Service->MaybeSend(Attempt);
		Service->MaybeFinish(Attempt);
	});
}

// Moves a job from waiting for its upload to waiting for a send. Captured keeps the resource id
// that SendSyncMarkers writes out; Carried says that the id has not been sent yet.
void FZizevaSyncService::FinishMarkerUpload(const TSharedRef<FAttempt>& Attempt, const TSharedRef<FPassUpload>& Pass)
{
	Attempt->Captured.Add(Pass->Job, Pass->Capture);
	Attempt->Carried.Add(Pass->Job);
	Attempt->Outstanding.Remove(Pass->Job);
}

// Settles a job whose upload failed. Result is null when the uploader gave no answer for it, and a
// general message is used then.
void FZizevaSyncService::FailMarker(const TSharedRef<FAttempt>& Attempt, int32 Job, const FZizevaUploadResult* Result)
{
	FAttempt& A = *Attempt;
	A.Outstanding.Remove(Job);
	A.Failed.Add(Job);
	A.FailedUploads.Add(Job);
	FZizevaProtoError Error;
	if (Result != nullptr)
	{
		Error = Result->Error;
	}
	else
	{
		Error.Message = TEXT("The beauty pass could not upload.");
	}
	// Only the first failed upload sets the attempt's error; later ones do not replace it.
	if (A.FailedUploads.Num() == 1)
	{
		A.Error = Error;
	}
	const bool bRetry = Result == nullptr || Result->CanRetry();
	// Both flags gather over the whole attempt and can both end up true, for instance when one
	// upload may be retried and another may not.
	A.bRetryableUploadFailure |= bRetry;
	A.bPermanentUploadFailure |= !bRetry;
}

// Prepares one send with a fresh operation id and the version Link holds now. A timing-only send
// leaves Carried alone, so finished stills stay there for a later content send.
void FZizevaSyncService::SendPhase(const TSharedRef<FAttempt>& Attempt, bool bTimingOnly)
{
	FAttempt& A = *Attempt;
	A.bTimingSend = bTimingOnly;
	A.BaseVersion = Link->GetVersion();
	A.ClientOpId = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens);
	A.bConflictReconciled = false;
	if (!bTimingOnly)
	{
		TakeCarried(Attempt);
	}
	SendSyncMarkers(Attempt);
}

// Hands the uploaded jobs to the send about to start. Uploads that finish while it is open gather
// in the emptied Carried and go with a later one.
void FZizevaSyncService::TakeCarried(const TSharedRef<FAttempt>& Attempt)
{
	Attempt->SendingJobs = MoveTemp(Attempt->Carried);
	Attempt->Carried.Reset();
}

// Writes all markers into the request, but attaches a still only to those whose job is in
// SendingJobs. Without a send function the attempt ends in an error before anything is marked as
// open.
void FZizevaSyncService::SendSyncMarkers(const TSharedRef<FAttempt>& Attempt)
{
	FAttempt& A = *Attempt;
	if (!Send)
	{
		SetState(EZizevaSyncState::Error, TEXT("Zizeva is not initialised."), FString());
		FinishAttempt(Attempt, false, TEXT("Zizeva is not initialised."));
		return;
	}
	FZizevaUnrealV1SyncMarkersRequest Request;
	Request.ProjectId = A.ProjectId;
	Request.SequenceGuid = A.SequenceGuid;
	Request.TickResolution = ZizevaSpanMath::FormatRational(A.TickResolution);
	Request.EndFrame = A.EndFrame;
	Request.BaseVersion = A.BaseVersion;
	Request.ClientOpId = A.ClientOpId;
	Request.Level = A.Level;
	Request.SessionId = SessionId;
	for (int32 Index = 0; Index < A.Markers.Num(); ++Index)
	{
		const FZizevaMarker& Marker = A.Markers[Index];
		FZizevaUnrealV1Marker& Wire = Request.Markers.AddDefaulted_GetRef();
		Wire.MarkerId = Marker.Id.ToString(EGuidFormats::DigitsWithHyphens);
		Wire.Frame = Marker.Frame;
		Wire.EndFrame = Marker.EndFrame;
		Wire.Name = Marker.Name;
		Wire.Note = Marker.Note;
		if (Marker.bHasCameraHint)
		{
			Wire.SetCamera(Marker.CameraHint);
		}
		// Marker index and job number are used as the same value here, as PlanCaptures lays them
		// out. Captures that are not part of this send stay out of the request.
		if (A.SendingJobs.Contains(Index))
		{
			if (const FCapturedMarker* Capture = A.Captured.Find(Index))
			{
				Wire.StillResourceId = Capture->Passes.FindRef(TEXT("beauty"));
				for (const TPair<FString, FString>& Pass : Capture->Passes)
				{
					Wire.Passes.Add(Pass.Key, Pass.Value);
				}
				Wire.ContentHash = Capture->ContentHash;
				Wire.Recaptured = A.Recaptured.Contains(Index);
			}
		}
	}
	// The open flag and start time are set before Send, because the callback clears the one and
	// reads the other, and it may run before Send returns.
	A.bSendOpen = true;
	A.SendCount += 1;
	A.SendStartedAt = FPlatformTime::Seconds();
	if (A.bTimingSend)
	{
		A.TimingSendStartedAt = A.SendStartedAt;
	}
	NoteOpId(A.ClientOpId);
	const TWeakPtr<FZizevaSyncService> Weak = AsShared();
	Send(Request, [Weak, Attempt](bool bOk, const FZizevaUnrealV1SyncMarkersResponse& Response, const FZizevaProtoError& Error)
	{
		const TSharedPtr<FZizevaSyncService> Service = Weak.Pin();
		if (!Service.IsValid() || !Service->IsCurrent(Attempt))
		{
			return;
		}
		Attempt->bSendOpen = false;
		Attempt->RpcMs += (FPlatformTime::Seconds() - Attempt->SendStartedAt) * 1000.0;
		if (bOk)
		{
			Service->HandleSyncSuccess(Attempt, Response);
		}
		else
		{
			Service->HandleSyncFailure(Attempt, Error);
		}
	});
}

// Returns no facts and leaves OutKey as the caller passed it.
TSharedPtr<FJsonObject> FZizevaSyncService::FillWireKey(const FZizevaMarker& /*Marker*/, const FZizevaMarkerKey& /*Key*/, bool /*bKeyJobSent*/, bool /*bRecaptured*/,
	const FCapturedMarker* /*MarkerCapture*/, FZizevaUnrealV1MarkerKey& /*OutKey*/) const
{
	return nullptr;
}

bool FZizevaSyncService::FactsHeld(const FCachedKey& /*Entry*/, const FGuid& /*MarkerId*/) const
{
	return false;
}

// Records what the answered send delivered, then moves the attempt on: after a timing send to the
// captures, otherwise to the next send or the end.
void FZizevaSyncService::HandleSyncSuccess(const TSharedRef<FAttempt>& Attempt, const FZizevaUnrealV1SyncMarkersResponse& Response)
{
	FAttempt& A = *Attempt;
	Link->ApplySyncResponse(Response);
	if (A.bTimingSend)
	{
		// From here on HandleSyncFailure answers a transport error with a resend instead of
		// requeueing the whole attempt.
		A.bTimingSynced = true;
		A.TimingMs = (FPlatformTime::Seconds() - A.TimingSendStartedAt) * 1000.0;
	}
	for (const int32 Job : A.SendingJobs)
	{
		A.DeliveredJobs.Add(Job);
		const FZizevaMarker& Marker = A.Markers[A.Jobs[Job].MarkerIndex];
		A.bCarriedContent = true;
		// If the marker was forced again during the run, its flags stay and its frame is not
		// recorded as captured, so the newer request survives this delivery. The delivered still
		// is listed below either way.
		if (!ForcedDuringRun.Contains(Marker.Id))
		{
			FCapturedFrame& Frame = CapturedFrames.FindOrAdd(Marker.Id);
			Frame.StillFrame = Marker.StillFrame();
			Frame.EndFrame = Marker.EndFrame;
			ForcedStills.Remove(Marker.Id);
			RecapturedByUser.Remove(Marker.Id);
		}
		FZizevaDeliveredStill Still;
		Still.MarkerId = Marker.Id;
		Still.Frame = Marker.StillFrame();
		if (const FCapturedMarker* Capture = A.Captured.Find(Job))
		{
			Still.ContentHash = Capture->ContentHash;
		}
		A.DeliveredStills.Add(Still);
	}
	// A marker is delivered once nothing of it waits any more.
	for (int32 Index = 0; Index < A.Markers.Num(); ++Index)
	{
		// Waiting means still capturing or uploading, uploaded but not yet sent, or failed. With
		// three markers and job 1 in Outstanding, markers 0 and 2 are delivered now and marker 1
		// stays in Pending.
		const bool bWaits = A.Outstanding.Contains(Index) || A.Carried.Contains(Index) || A.Failed.Contains(Index);
		const FGuid& Id = A.Markers[Index].Id;
		if (!bWaits && !A.Delivered.Contains(Id))
		{
			A.Delivered.Add(Id);
			Pending.Remove(Id);
		}
	}
	// A cancel asked for while the timing send was open keeps the captures from starting.
	if (A.bTimingSend && !A.bCancelRequested)
	{
		StartCaptures(Attempt);
	}
	UpdateProgress(Attempt);
	MaybeSend(Attempt);
	MaybeFinish(Attempt);
}

// Sorts a failed send into three outcomes: a cancelled attempt ends with its cancel reason, a
// transport failure is tried again, and any other error ends the attempt and is shown.
void FZizevaSyncService::HandleSyncFailure(const TSharedRef<FAttempt>& Attempt, const FZizevaProtoError& Error)
{
	FAttempt& A = *Attempt;
	// Tested first, so that a cancelled attempt is neither retried nor reported as a service
	// error.
	if (A.bCancelRequested)
	{
		FinishAttempt(Attempt, false, A.CancelReason);
		return;
	}
	// The broadcast only tells listeners; the error still runs through the checks below.
	if (ZizevaErrors::HasCode(Error, TEXT("SEQUENCE_HELD")))
	{
		OnSequenceHeld.Broadcast(A.SequenceGuid, Error.Message);
	}
	// The transport reports a request without a response as code 14 and the call template a missed deadline
	// as code 4; an error without any code counts as a transport failure too.
	const bool bTransport = Error.RawCode == 0 && (Error.Domain == EZizevaProtoErrorDomain::Rpc || Error.Domain == EZizevaProtoErrorDomain::Local);
	const EZizevaConnectCode Code = Error.GetConnectCode();
	if (bTransport || Code == EZizevaConnectCode::Unavailable || Code == EZizevaConnectCode::DeadlineExceeded)
	{
		// Once the timing is with the service a resend is enough; before that the work is requeued
		// with a backoff. Neither branch calls FinishAttempt here.
		if (A.bTimingSynced)
		{
			ScheduleResend(Attempt);
		}
		else
		{
			RequeueAndBackoff(Attempt);
		}
		return;
	}
	const FString Text = ZizevaErrors::DisplayText(Error);
	if (ZizevaErrors::IsPermanent(Error))
	{
		UE_LOG(LogZizevaSync, Warning, TEXT("sync stopped until the next edit: %s"), *Error.ToString());
		// Set for permanent errors, where sending the same content again would fail the same way.
		bHalted = true;
	}
	SetState(EZizevaSyncState::Error, Text, ZizevaErrors::StableCode(Error));
	FinishAttempt(Attempt, false, Text);
}

// Sends no request: the attempt ends at once with an error state.
void FZizevaSyncService::SendStoryboardPanels(const TSharedRef<FAttempt>& Attempt)
{
	SetState(EZizevaSyncState::Error, TEXT("Zizeva is not initialised."), FString());
	FinishAttempt(Attempt, false, TEXT("Zizeva is not initialised."));
}

// Ignores answers for an attempt that is no longer current, and closes the open send before either
// handler runs.
void FZizevaSyncService::OnStoryboardPanelsResult(const TSharedRef<FAttempt>& Attempt, const TProtoResult<FZizevaDocumentsV1SyncStoryboardPanelsResponse>& Result)
{
	if (!IsCurrent(Attempt))
	{
		return;
	}
	Attempt->bSendOpen = false;
	if (Result.bOk)
	{
		HandleStoryboardSuccess(Attempt, Result.Value().Document.Id);
	}
	else
	{
		HandleSyncFailure(Attempt, Result.Error());
	}
}

// Measures the facts as condensed JSON in UTF-8 bytes, not characters, so a letter such as é
// counts as two. Null facts give 0.
int64 FZizevaSyncService::JsonByteSize(const TSharedPtr<FJsonObject>& Facts)
{
	if (!Facts.IsValid())
	{
		return 0;
	}
	FString Text;
	const TSharedRef<TJsonWriter<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text);
	FJsonSerializer::Serialize(Facts.ToSharedRef(), Writer);
	return FTCHARToUTF8(*Text).Length();
}

void FZizevaSyncService::HandleStoryboardSuccess(const TSharedRef<FAttempt>& Attempt, const FString& DocumentId)
{
	Link->SetStoryboardDocumentId(DocumentId);
	Attempt->bTimingSynced = true;
	MaybeFinish(Attempt);
}

// Stores a supplied image for a marker, or for one of its keys when KeyId is valid. An image whose
// size ImageSize cannot read is ignored, and since that reads PNG headers alone, a JPEG is turned
// away too.
void FZizevaSyncService::SetExactStill(const FGuid& MarkerId, const FGuid& KeyId, int64 Frame, TArray<uint8> Bytes, const FString& ContentHash)
{
	const FIntPoint Size = ImageSize(Bytes);
	if (!MarkerId.IsValid() || Size.X < 1 || Size.Y < 1)
	{
		return;
	}
	// Marker and key stills share one map: a key still is filed under the key id, a marker still
	// under the marker id. A second still for the same id replaces the first.
	FExactStill& Still = ExactStills.FindOrAdd(KeyId.IsValid() ? KeyId : MarkerId);
	Still.MarkerId = MarkerId;
	Still.Frame = Frame;
	Still.Bytes = MoveTemp(Bytes);
	Still.ContentHash = ContentHash;
	Still.Size = Size;
	// A new marker still makes the recorded frame and upload out of date. Dropping the frame entry
	// stops PlanCaptures from treating the old still as held; a key still leaves both records
	// alone.
	if (!KeyId.IsValid())
	{
		CapturedFrames.Remove(MarkerId);
		UploadedStills.Remove(MarkerId);
	}
}

// An empty clip id withdraws the marker's pending clip. Otherwise id and passes are replaced as a
// whole, so passes from an earlier clip do not linger.
void FZizevaSyncService::SetPendingClip(const FGuid& MarkerId, const FString& ClipResourceId, const TMap<FString, FString>& ClipPasses)
{
	if (ClipResourceId.IsEmpty())
	{
		PendingClips.Remove(MarkerId);
		return;
	}
	FPendingClip& Clip = PendingClips.FindOrAdd(MarkerId);
	Clip.ClipResourceId = ClipResourceId;
	Clip.ClipPasses = ClipPasses;
}

// Copies name and note at full length. The camera text comes from CameraCard, which returns an
// empty string here.
void FZizevaSyncService::BuildStoryboardPanel(const FZizevaMarker& Marker, int64 EndFrame, bool bHasEnd, const ZizevaSpanMath::FZizevaRational& TickResolution,
	const FString& ImageResourceId, const TSharedPtr<FJsonObject>& Facts, FZizevaDocumentsV1StoryboardPanelSync& OutPanel)
{
	OutPanel.MarkerId = Marker.Id.ToString(EGuidFormats::DigitsWithHyphens);
	OutPanel.Frame = Marker.Frame;
	OutPanel.Title = Marker.Name;
	const ZizevaSpanMath::FZizevaSpan Span = ZizevaSpanMath::ClassifySpan(Marker.Frame, EndFrame, bHasEnd, TickResolution);
	OutPanel.Duration = Span.DurationSeconds;
	OutPanel.Camera = CameraCard(Facts);
	OutPanel.Action = Marker.Note;
	OutPanel.ImageResourceId = ImageResourceId;
}

FString FZizevaSyncService::CameraCard(const TSharedPtr<FJsonObject>& /*Facts*/)
{
	return FString();
}

// Picks the type from the leading bytes. Anything without the JPEG start, including an empty
// array, is labelled PNG.
FZizevaImageType FZizevaSyncService::ImageType(TArrayView<const uint8> Bytes)
{
	FZizevaImageType Type;
	if (Bytes.Num() >= 3 && Bytes[0] == 0xFF && Bytes[1] == 0xD8 && Bytes[2] == 0xFF)
	{
		Type.MimeType = TEXT("image/jpeg");
		Type.Extension = TEXT("jpg");
	}
	else
	{
		Type.MimeType = TEXT("image/png");
		Type.Extension = TEXT("png");
	}
	return Type;
}

// Reads width and height from a PNG header without decoding the image, and gives 0 by 0 for
// anything else.
FIntPoint FZizevaSyncService::ImageSize(TArrayView<const uint8> Bytes)
{
	static const uint8 Signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
	// Does no bounds check of its own; callers must make sure that At + Count stays within Bytes.
	auto Matches = [&Bytes](int32 At, const uint8* Expected, int32 Count)
	{
		for (int32 Index = 0; Index < Count; ++Index)
		{
			if (Bytes[At + Index] != Expected[Index])
			{
				return false;
			}
		}
		return true;
	};
	static const uint8 Header[4] = {'I', 'H', 'D', 'R'};
	// The height field ends at byte 23, so at least 24 bytes are needed. The length test must come
	// first, as it guards the reads in both Matches calls and in Read32.
	if (Bytes.Num() > 23 && Matches(0, Signature, 8) && Matches(12, Header, 4))
	{
		// PNG stores numbers with the highest byte first: 00 00 07 80 reads as 7 * 256 + 128 =
		// 1920. A value with the top bit set turns negative in the cast and is refused by the test
		// for at least 1.
		auto Read32 = [&Bytes](int32 At) { return static_cast<int32>((uint32(Bytes[At]) << 24) | (uint32(Bytes[At + 1]) << 16) | (uint32(Bytes[At + 2]) << 8) | uint32(Bytes[At + 3])); };
		const int32 Width = Read32(16);
		const int32 Height = Read32(20);
		return (Width >= 1 && Height >= 1) ? FIntPoint(Width, Height) : FIntPoint(0, 0);
	}
	return FIntPoint(0, 0);
}
