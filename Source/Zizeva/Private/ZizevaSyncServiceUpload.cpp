// The upload side of a sync attempt: a tested capture becomes an upload unit, units are grouped into at most
// three open calls of up to sixteen passes, items are named and described, answers are matched back to the
// units, and a unit ends ready to send or failed.
#include "ZizevaSyncService.h"

#include "Dom/JsonObject.h"
#include "HAL/PlatformTime.h"
#include "ProfilingDebugging/CpuProfilerTrace.h"
#include "ZizevaLink.h"
#include "ZizevaOutsideText.h"

namespace ZizevaSyncUpload
{
	// FinishMarkerUpload fails a unit whose capture ends without a resource under this name,
	// whatever its other passes did.
	const TCHAR* const Beauty = TEXT("beauty");
	constexpr int32 MaxOpenCalls = 3;
	// A limit for grouping units, not for a single one: PumpUploads takes the first waiting unit
	// whatever its size, so a unit of 20 passes goes up alone in one call.
	constexpr int32 MaxPassesPerCall = 16;

	FString GuidText(const FGuid& Id)
	{
		return Id.ToString(EGuidFormats::DigitsWithHyphens);
	}

	// Stands in for an answer where a pass has none: its bytes are missing, no upload can be
	// started, or the result list is too short.
	FZizevaUploadResult PassFailure(const FString& Pass)
	{
		FZizevaUploadResult Result;
		Result.Error.Message = FString::Printf(TEXT("The %s pass could not upload."), *Pass);
		return Result;
	}

	/** The marker, the key (null for the marker's still), the id and the capture frame of a job. */
	struct FJobTarget
	{
		// Both pointers lead into the attempt's own arrays, so a target must not outlive a change
		// to Markers or to a marker's Keys.
		const FZizevaMarker* Marker = nullptr;
		const FZizevaMarkerKey* Key = nullptr;
		FGuid Id;
		int64 Frame = 0;
	};

	// A job number without an entry in Jobs is taken as a marker index with no key: with Jobs
	// empty, job 2 is the still of Markers[2]. The marker index is used as it comes, so Job must
	// lead to an existing marker.
	FJobTarget Resolve(const FZizevaSyncService::FAttempt& A, int32 Job)
	{
		FJobTarget Target;
		const int32 MarkerIndex = A.Jobs.IsValidIndex(Job) ? A.Jobs[Job].MarkerIndex : Job;
		const int32 KeyIndex = A.Jobs.IsValidIndex(Job) ? A.Jobs[Job].KeyIndex : -1;
		Target.Marker = &A.Markers[MarkerIndex];
		if (KeyIndex >= 0)
		{
			Target.Key = &Target.Marker->Keys[KeyIndex];
		}
		Target.Id = Target.Key ? Target.Key->Id : Target.Marker->Id;
		Target.Frame = Target.Key ? Target.Key->Frame : Target.Marker->StillFrame();
		return Target;
	}
}

// Settles which beauty bytes go up, or which earlier resource takes their place, before it lists
// the passes to send. The list is built from what is left in Output, so every swap or removal has
// to come before it.
void FZizevaSyncService::QueueMarkerUploads(const TSharedRef<FAttempt>& Attempt, int32 Job, FZizevaCaptureOutput Output)
{
	using namespace ZizevaSyncUpload;
	FAttempt& A = *Attempt;
	const TSharedRef<FPassUpload> Unit = MakeShared<FPassUpload>();
	Unit->Job = Job;
	Unit->Capture.ContentHash = Output.ContentHash;
	Unit->Capture.Facts = Output.Facts;
	Unit->Capture.FactsBytes = JsonByteSize(Output.Facts);
	if (const TArray<uint8>* Bytes = Output.Passes.Find(Beauty))
	{
		// Measured on the live beauty before it can be replaced or removed below, because both
		// exact cases compare against this size.
		Unit->Capture.StillSize = ImageSize(*Bytes);
	}
	const FJobTarget Target = Resolve(A, Job);

	if (const FExactJob* Exact = A.ExactJobs.Find(Job))
	{
		if (Exact->bHasCapture)
		{
			// Only the exact beauty goes up; the other passes keep the resources of the earlier capture.
			Unit->Capture.Passes = Exact->Capture.Passes;
			// The old id must go, so that the unit passes the check in FinishMarkerUpload only
			// once the exact beauty has really gone up.
			Unit->Capture.Passes.Remove(Beauty);
			Unit->Capture.bExact = true;
		}
		else if (Exact->Size == Unit->Capture.StillSize)
		{
			// Bytes and hash are replaced together, since StartUploadBatch sends the hash as the
			// SHA-256 of these bytes.
			Output.Passes.Add(Beauty, Exact->Bytes);
			Output.PassHashes.Add(Beauty, Exact->ContentHash);
			Unit->Capture.bExact = true;
		}
		else
		{
			UE_LOG(LogZizevaSync, Warning, TEXT("exact frame for %s skipped: it is %dx%d and the live still is %dx%d"), *GuidText(Exact->Id), Exact->Size.X,
				Exact->Size.Y, Unit->Capture.StillSize.X, Unit->Capture.StillSize.Y);
			// The live still goes up instead, with bExact left unset. Exact points into ExactJobs,
			// so its id is used here before the next line removes that entry.
			ExactStills.Remove(Exact->Id);
			A.ExactJobs.Remove(Job);
		}
	}
	else if (const FCachedKey* Delivered = DeliveredCaptures.Find(Target.Id))
	{
		// The fast capture of an unchanged frame does not replace an exact still delivered before.
		const FString* ExactBeauty = Delivered->Capture.Passes.Find(Beauty);
		// The earlier still is reused only for the same marker, frame, content hash and size. The
		// hash must not be empty, or two captures without one would count as equal.
		if (ExactBeauty != nullptr && Delivered->Capture.bExact && Delivered->MarkerId == Target.Marker->Id && Delivered->Frame == Target.Frame
			&& !Delivered->Capture.ContentHash.IsEmpty() && Delivered->Capture.ContentHash.Equals(Unit->Capture.ContentHash, ESearchCase::IgnoreCase)
			&& Delivered->Capture.StillSize == Unit->Capture.StillSize)
		{
			Unit->Capture.Passes.Add(Beauty, *ExactBeauty);
			Unit->Capture.bExact = true;
			// With its bytes gone the beauty is not listed for upload, and the resource id added
			// above stands for it.
			Output.Passes.Remove(Beauty);
		}
	}

	if (Link.IsValid() && Link->IsStoryboard() && LocalStillSink && Target.Key == nullptr)
	{
		if (const TArray<uint8>* Bytes = Output.Passes.Find(Beauty))
		{
			LocalStillSink(Target.Marker->Id, *Bytes);
		}
	}

	if (const TArray<uint8>* Bytes = Output.Passes.Find(Beauty))
	{
		if (Bytes->Num() > 0)
		{
			Unit->PassNames.Add(Beauty);
		}
	}
	for (const TPair<FString, TArray<uint8>>& Pass : Output.Passes)
	{
		if (!Pass.Key.Equals(Beauty, ESearchCase::IgnoreCase) && Pass.Value.Num() > 0)
		{
			// The beauty is already at the head of the list, so it is left out here and no pass is
			// listed twice. Empty passes are dropped.
			Unit->PassNames.Add(Pass.Key);
		}
	}
	Unit->Output = MoveTemp(Output);

	if (Unit->PassNames.Num() == 0)
	{
		// Nothing to send is not a failure in itself: a unit that reuses its beauty is complete
		// and gets filed, while one without any beauty fails in there.
		FinishMarkerUpload(Attempt, Unit);
		return;
	}
	A.UploadQueue.Add(Unit);
	UpdateProgress(Attempt);
	PumpUploads(Attempt);
}

void FZizevaSyncService::PumpUploads(const TSharedRef<FAttempt>& Attempt)
{
	using namespace ZizevaSyncUpload;
	FAttempt& A = *Attempt;
	// If an upload answers before its call returns, the handler comes back here while the loop
	// below still runs. The inner call leaves at once and the outer loop fills the free place.
	if (A.bPumpingUploads)
	{
		return;
	}
	A.bPumpingUploads = true;
	while (IsCurrent(Attempt) && !A.bCancelRequested && A.OpenUploads.Num() < MaxOpenCalls && A.UploadQueue.Num() > 0)
	{
		TArray<TSharedRef<FPassUpload>> Units;
		int32 Passes = 0;
		int32 Taken = 0;
		// Takes whole units in queue order and never splits one. Units of 6, 5, 5 and 4 passes
		// give a first call of 16, and the 4 wait for the next.
		do
		{
			Passes += A.UploadQueue[Taken]->PassNames.Num();
			Units.Add(A.UploadQueue[Taken]);
			++Taken;
		}
		while (Taken < A.UploadQueue.Num() && Passes + A.UploadQueue[Taken]->PassNames.Num() <= MaxPassesPerCall);
		// The units leave the queue before their call starts, so code that runs during the start
		// cannot take them again.
		A.UploadQueue.RemoveAt(0, Taken);
		StartUploadBatch(Attempt, MoveTemp(Units));
	}
	A.bPumpingUploads = false;
}

// Lays the items out unit by unit and pass by pass. The answer handler walks the units in the same
// order, and that order is the only link between an answer and its pass.
void FZizevaSyncService::StartUploadBatch(const TSharedRef<FAttempt>& Attempt, TArray<TSharedRef<FPassUpload>> Units)
{
	TRACE_CPUPROFILER_EVENT_SCOPE(ZizevaSync_UploadBatch);
	using namespace ZizevaSyncUpload;
	FAttempt& A = *Attempt;
	const TSharedRef<FUploadBatch> Batch = MakeShared<FUploadBatch>();
	TArray<FZizevaUploadItem> Items;
	TArray<TSharedRef<FPassUpload>> FailedNow;

	for (const TSharedRef<FPassUpload>& Unit : Units)
	{
		const FString* Missing = Unit->PassNames.FindByPredicate([&Unit](const FString& Pass)
		{
			const TArray<uint8>* Bytes = Unit->Output.Passes.Find(Pass);
			return Bytes == nullptr || Bytes->Num() == 0;
		});
		// One missing pass fails the whole unit before any of its items is added, so the item
		// order of the others stays intact. PassNames[0] exists because only units with passes are
		// queued.
		if (Missing != nullptr || !Upload || !Link.IsValid())
		{
			Unit->bFailed = true;
			Unit->FirstFailure = PassFailure(Missing != nullptr ? *Missing : Unit->PassNames[0]);
			FailedNow.Add(Unit);
			continue;
		}
		const FJobTarget Target = Resolve(A, Unit->Job);
		const FString MarkerText = GuidText(Target.Marker->Id);
		for (const FString& Pass : Unit->PassNames)
		{
			TArray<uint8>& Bytes = Unit->Output.Passes.FindChecked(Pass);
			const FZizevaImageType Type = ImageType(Bytes);
			FZizevaUploadItem& Item = Items.AddDefaulted_GetRef();
			if (Target.Key != nullptr)
			{
				Item.FileName = FString::Printf(TEXT("unreal-%s-key-%s-%s-%lld.%s"), *MarkerText, *GuidText(Target.Key->Id), *Pass,
					static_cast<long long>(Target.Frame), *Type.Extension);
			}
			else
			{
				Item.FileName = FString::Printf(TEXT("unreal-%s-%s-%lld.%s"), *MarkerText, *Pass, static_cast<long long>(Target.Frame), *Type.Extension);
			}
			Item.ContentType = Type.MimeType;
			// A pass without a recorded hash goes out with an empty string here.
			Item.ContentSha256 = Unit->Output.PassHashes.FindRef(Pass);
			const TSharedRef<FJsonObject> Metadata = MakeShared<FJsonObject>();
			Metadata->SetStringField(TEXT("host"), TEXT("unreal"));
			Metadata->SetStringField(TEXT("pass"), Pass);
			Metadata->SetStringField(TEXT("marker_id"), MarkerText);
			if (Target.Key != nullptr)
			{
				Metadata->SetStringField(TEXT("key_id"), GuidText(Target.Key->Id));
			}
			Metadata->SetStringField(TEXT("sequence_guid"), A.SequenceGuid);
			Metadata->SetNumberField(TEXT("frame"), static_cast<double>(Target.Frame));
			Metadata->SetStringField(TEXT("content_hash"), Unit->Capture.ContentHash);
			Item.Metadata = Metadata;
			// The size is noted before the next line moves the bytes away; the handler needs it
			// for the byte count.
			Batch->Sizes.Add(Bytes.Num());
			Item.Bytes = MoveTemp(Bytes);
		}
		Batch->Uploads.Add(Unit);
	}

	for (const TSharedRef<FPassUpload>& Unit : FailedNow)
	{
		// Finishing a unit can change the state of the attempt, which is why that state is tested
		// again before a call is opened.
		FinishMarkerUpload(Attempt, Unit);
	}
	if (Batch->Uploads.Num() == 0 || !IsCurrent(Attempt) || A.bCancelRequested)
	{
		return;
	}

	Batch->StartedAt = FPlatformTime::Seconds();
	// Must come before Upload: the handler ignores an answer whose batch it does not find in this
	// list.
	A.OpenUploads.Add(Batch);
	UpdateProgress(Attempt);
	NoteWork();
	ArmStallWatch();
	// The handler keeps the attempt and the batch alive but not the service, which may be gone
	// when the answer comes.
	const TWeakPtr<FZizevaSyncService> Weak = AsShared();
	TSharedPtr<FZizevaUploadHandle> Handle = Upload(A.ProjectId, MoveTemp(Items), [Weak, Attempt, Batch](const FZizevaBatchUploadResult& Result)
	{
		const TSharedPtr<FZizevaSyncService> Service = Weak.Pin();
		if (!Service.IsValid() || !Service->IsCurrent(Attempt))
		{
			return;
		}
		FAttempt& Live = *Attempt;
		// A batch is answered once; a second answer, or one for a batch already taken off the
		// list, changes nothing.
		if (Live.OpenUploads.Remove(Batch) == 0)
		{
			return;
		}
		Service->NoteWork();
		// Calls overlap, so this is a sum and not elapsed time: two calls of 2 s side by side add
		// 4000 ms.
		Live.UploadMs += (FPlatformTime::Seconds() - Batch->StartedAt) * 1000.0;
		Live.CreateMs += Result.CreateMs;
		Live.PutMs += Result.PutMs;
		Live.FinalizeMs += Result.FinalizeMs;

		// Runs on across units: after a unit of three passes, the next unit's first pass is item
		// 3. It has to advance for failed passes too.
		int32 Item = 0;
		for (const TSharedRef<FPassUpload>& Unit : Batch->Uploads)
		{
			for (const FString& Pass : Unit->PassNames)
			{
				const FZizevaUploadResult One = Result.Results.IsValidIndex(Item) ? Result.Results[Item] : PassFailure(Pass);
				// An item the upload's calls carried through, or one the service answered itself, says the service is there
				// (its word that it is busy does not, nor a front's page in its place); a PUT the store took or refused
				// itself says the store is. One answered with a finished resource of the same bytes had no finalisation of its
				// own, which is what the service may have been too busy for: that backoff goes on.
				if (One.bOk || IsServiceAnswer(One.Error))
				{
					Service->NoteServiceAnswered(ESyncStep::Upload, !(One.bOk && One.bExisting));
				}
				if (One.StoreAnswer == EZizevaUploadStoreAnswer::Answered)
				{
					Service->NoteStoreAnswered();
				}
				if (One.bOk)
				{
					Unit->Capture.Passes.Add(Pass, One.ResourceId);
					Live.UploadCount += 1;
					Service->PassesUploaded += 1;
					Live.UploadBytes += Batch->Sizes.IsValidIndex(Item) ? Batch->Sizes[Item] : 0;
				}
				else
				{
					UE_LOG(LogZizevaSync, Warning, TEXT("%s upload failed: %s"), *Pass, *ZizevaOutsideText::OneLine(One.Error.ToString()));
					// The first failure speaks for the unit. Passes that did go up still count in
					// the totals, although the unit as a whole fails.
					if (!Unit->bFailed)
					{
						Unit->bFailed = true;
						Unit->FirstFailure = One;
					}
				}
				++Item;
			}
		}
		// The whole call is filed before anything is sent, so its captures ride on one send together.
		for (const TSharedRef<FPassUpload>& Unit : Batch->Uploads)
		{
			if (!Service->IsCurrent(Attempt) || Live.bCancelRequested)
			{
				return;
			}
			Service->FinishMarkerUpload(Attempt, Unit, false);
		}
		Service->MaybeSend(Attempt);
		Service->MaybeFinish(Attempt);
		// The two calls above may have ended the attempt, so it is tested again before more
		// uploads start.
		if (Service->IsCurrent(Attempt) && !Live.bCancelRequested)
		{
			Service->PumpUploads(Attempt);
		}
	});
	// If the handler has already run, the batch is off the open list and the handle just stays
	// with it.
	Batch->Handle = MoveTemp(Handle);
}

void FZizevaSyncService::FinishMarkerUpload(const TSharedRef<FAttempt>& Attempt, const TSharedRef<FPassUpload>& Unit, bool bSendNow)
{
	using namespace ZizevaSyncUpload;
	FAttempt& A = *Attempt;
	if (Unit->bFailed || !Unit->Capture.Passes.Contains(Beauty))
	{
		if (!Unit->bFailed)
		{
			Unit->FirstFailure = PassFailure(Beauty);
		}
		FailMarker(Attempt, Unit->Job, &Unit->FirstFailure, bSendNow);
		return;
	}

	if (const FExactJob* Exact = A.ExactJobs.Find(Unit->Job))
	{
		// The exact still is used up, unless a newer one arrived for the same still while this one uploaded.
		const FExactStill* Waiting = ExactStills.Find(Exact->Id);
		// Every field is compared, because a newer still can wait under the same id and must
		// survive this upload.
		if (Waiting != nullptr && Waiting->MarkerId == Exact->MarkerId && Waiting->Frame == Exact->Frame && Waiting->ContentHash == Exact->ContentHash
			&& Waiting->Bytes == Exact->Bytes)
		{
			ExactStills.Remove(Exact->Id);
		}
	}

	A.Outstanding.Remove(Unit->Job);
	A.Captured.Add(Unit->Job, Unit->Capture);
	A.Carried.Add(Unit->Job);
	const FJobTarget Target = Resolve(A, Unit->Job);
	// Gone up: what it made stands for the capture from here on.
	KeptCaptures.Remove(Target.Id);
	if (Target.Key != nullptr)
	{
		FCachedKey& Cached = WriteKeyCache(Target.Key->Id);
		Cached.MarkerId = Target.Marker->Id;
		Cached.Frame = Target.Key->Frame;
		Cached.Capture = Unit->Capture;
		// The entry now holds a new capture, so a scene id left from an earlier one must not stay
		// with it.
		Cached.SceneId.Reset();
	}
	else if (!ForcedDuringRun.Contains(Target.Marker->Id))
	{
		// A marker in ForcedDuringRun gets no entry here, though its capture still counts for this
		// attempt.
		FUploadedStill& Still = UploadedStills.Add(Target.Marker->Id);
		Still.StillFrame = Target.Frame;
		Still.EndFrame = Target.Marker->EndFrame;
		Still.Capture = Unit->Capture;
	}
	UpdateProgress(Attempt);
	// The batch handler passes false and makes these two calls once, after all its units are
	// filed.
	if (bSendNow)
	{
		MaybeSend(Attempt);
		MaybeFinish(Attempt);
	}
}

// A null Result means the job failed for a reason other than an upload; then no upload flag is set
// and a waiting exact still is given up. Either way the job moves from Outstanding to Failed.
void FZizevaSyncService::FailMarker(const TSharedRef<FAttempt>& Attempt, int32 Job, const FZizevaUploadResult* Result, bool bFinishNow)
{
	FAttempt& A = *Attempt;
	if (Result != nullptr)
	{
		// Only the first failure sets the attempt's error, so the count is tested before this job
		// is added.
		if (A.FailedUploads.Num() == 0)
		{
			A.Error = Result->Error;
		}
		A.FailedUploads.Add(Job);
		if (Result->CanRetry())
		{
			A.bRetryableUploadFailure = true;
			if (Result->StoreAnswer == EZizevaUploadStoreAnswer::Away || Result->StoreAnswer == EZizevaUploadStoreAnswer::Busy)
			{
				A.bStoreAwayUploadFailure = true;
				A.StoreAwayError = Result->Error;
				// The latest store failure wins: Busy followed by Away leaves this false. The busy
				// flag for the service below stays set once it is set.
				A.bStoreBusy = Result->StoreAnswer == EZizevaUploadStoreAnswer::Busy;
			}
			else
			{
				if (IsUnreachable(Result->Error))
				{
					A.bUnreachableUploadFailure = true;
					A.bBusyUploadFailure |= IsBusy(Result->Error);
				}
			}
		}
		else
		{
			// Units can fail in different ways, so this flag and the retryable one may both be set
			// in one attempt.
			A.bPermanentUploadFailure = true;
		}
	}
	else if (const FExactJob* Exact = A.ExactJobs.Find(Job))
	{
		UE_LOG(LogZizevaSync, Warning, TEXT("exact frame for %s not delivered; the still keeps its fast capture"), *ZizevaSyncUpload::GuidText(Exact->Id));
		ExactStills.Remove(Exact->Id);
		A.ExactJobs.Remove(Job);
	}
	A.Outstanding.Remove(Job);
	A.Failed.Add(Job);
	UpdateProgress(Attempt);
	if (bFinishNow)
	{
		MaybeFinish(Attempt);
	}
}
