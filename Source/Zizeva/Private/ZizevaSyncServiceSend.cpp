// The marker sends of a scenes link: the timing send and the content sends, which ready captures ride on a
// send under the facts budget, how every marker and key is written, pending clips, and what an accepted or a
// refused send leads to (including the one repair of a version conflict and of a sequence mismatch).
#include "ZizevaSyncService.h"
#include "Connect/ZizevaConnectAnswers.h"

#include "Containers/StringConv.h"
#include "Dom/JsonObject.h"
#include "HAL/PlatformTime.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "ProfilingDebugging/CpuProfilerTrace.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "ZizevaErrors.h"
#include "ZizevaJsonToStruct.h"
#include "ZizevaLink.h"
#include "ZizevaOutsideText.h"
#include "ZizevaSyncServiceCalls.h"

namespace ZizevaSyncSend
{
	const TCHAR* const Beauty = TEXT("beauty");

	FString GuidText(const FGuid& Id)
	{
		return Id.ToString(EGuidFormats::DigitsWithHyphens);
	}

	template <typename MapType>
	void CopyPasses(const TMap<FString, FString>& From, MapType& To)
	{
		To.Reserve(To.Num() + From.Num());
		for (const TPair<FString, FString>& Pass : From)
		{
			To.Add(Pass.Key, Pass.Value);
		}
	}
}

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

void FZizevaSyncService::SetPendingClip(const FGuid& MarkerId, const FString& ClipResourceId, const TMap<FString, FString>& ClipPasses)
{
	if (ClipResourceId.IsEmpty())
	{
		PendingClips.Remove(MarkerId);
		return;
	}
	FPendingClip& Clip = PendingClips.FindOrAdd(MarkerId);
	Clip.ClipResourceId = ClipResourceId;
	Clip.ClipPasses.Reset();
	for (const TPair<FString, FString>& Pass : ClipPasses)
	{
		if (!Pass.Key.IsEmpty() && !Pass.Value.IsEmpty())
		{
			Clip.ClipPasses.Add(Pass.Key, Pass.Value);
		}
	}
}

// ---------------------------------------------------------------------------------------------------------
// Starting a send
// ---------------------------------------------------------------------------------------------------------

void FZizevaSyncService::SendPhase(const TSharedRef<FAttempt>& Attempt, bool bTimingOnly)
{
	FAttempt& A = *Attempt;
	A.bTimingSend = bTimingOnly;
	A.SendingJobs.Reset();
	if (!bTimingOnly)
	{
		TakeCarried(Attempt);
	}
	A.bSendOpen = true;
	A.bConflictReconciled = false;
	A.ClientOpId = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens);
	A.BaseVersion = Link.IsValid() ? Link->GetVersion() : 0;
	A.SendStartedAt = FPlatformTime::Seconds();
	if (bTimingOnly)
	{
		A.TimingSendStartedAt = A.SendStartedAt;
	}
	UpdateProgress(Attempt);
	SendSyncMarkers(Attempt);
}

void FZizevaSyncService::TakeCarried(const TSharedRef<FAttempt>& Attempt)
{
	FAttempt& A = *Attempt;
	TMap<int32, int64> BytesOfMarker;
	for (const int32 Job : A.Carried)
	{
		const FCapturedMarker* Capture = A.Captured.Find(Job);
		BytesOfMarker.FindOrAdd(A.Jobs[Job].MarkerIndex) += Capture ? Capture->FactsBytes : 0;
	}
	TSet<int32> Taken;
	TSet<int32> Waiting;
	int64 Total = 0;
	TArray<int32> Staying;
	for (const int32 Job : A.Carried)
	{
		const int32 Marker = A.Jobs[Job].MarkerIndex;
		if (Taken.Contains(Marker))
		{
			A.SendingJobs.Add(Job);
		}
		else if (Waiting.Contains(Marker))
		{
			Staying.Add(Job);
		}
		else if (Taken.Num() == 0 || Total + BytesOfMarker.FindRef(Marker) <= MaxFactsBytesPerSend)
		{
			Taken.Add(Marker);
			Total += BytesOfMarker.FindRef(Marker);
			A.SendingJobs.Add(Job);
		}
		else
		{
			Waiting.Add(Marker);
			Staying.Add(Job);
		}
	}
	A.Carried = MoveTemp(Staying);
	if (Waiting.Num() > 0)
	{
		UE_LOG(LogZizevaSync, Log, TEXT("send carries %d marker(s) with %lld bytes of facts; %d wait for the next send"), Taken.Num(),
			static_cast<long long>(Total), Waiting.Num());
	}
}

// ---------------------------------------------------------------------------------------------------------
// Building the request
// ---------------------------------------------------------------------------------------------------------

FZizevaSyncService::FCachedKey& FZizevaSyncService::WriteKeyCache(const FGuid& KeyId)
{
	FCachedKey& Entry = KeyCache.Add(KeyId);
	Entry.Stamp = ++LastKeyCacheStamp;
	return Entry;
}

bool FZizevaSyncService::FactsHeld(const FCachedKey& Entry, const FGuid& MarkerId) const
{
	return !Entry.SceneId.IsEmpty() && Link.IsValid() && Entry.SceneId.Equals(Link->SceneIdForMarker(MarkerId), ESearchCase::IgnoreCase);
}

TSharedPtr<FJsonObject> FZizevaSyncService::FillWireKey(const FZizevaMarker& Marker, const FZizevaMarkerKey& Key, bool bKeyJobSent, bool bRecaptured,
	const FCapturedMarker* MarkerCapture, FZizevaUnrealV1MarkerKey& OutKey) const
{
	OutKey.KeyId = ZizevaSyncSend::GuidText(Key.Id);
	OutKey.Frame = Key.Frame;
	OutKey.Cover = Key.bCover;

	const FCachedKey* Cached = KeyCache.Find(Key.Id);
	const bool bValidCache = Cached != nullptr && Cached->MarkerId == Marker.Id && Cached->Frame == Key.Frame;

	if (&Key == Marker.StillKey())
	{
		OutKey.Recaptured = bRecaptured;
		if (MarkerCapture != nullptr)
		{
			ZizevaSyncSend::CopyPasses(MarkerCapture->Passes, OutKey.Passes);
			OutKey.ContentHash = MarkerCapture->ContentHash;
			return nullptr;
		}
		if (bValidCache)
		{
			ZizevaSyncSend::CopyPasses(Cached->Capture.Passes, OutKey.Passes);
			OutKey.ContentHash = Cached->Capture.ContentHash;
			return nullptr;
		}
	}
	else if (bValidCache)
	{
		ZizevaSyncSend::CopyPasses(Cached->Capture.Passes, OutKey.Passes);
		OutKey.ContentHash = Cached->Capture.ContentHash;
		OutKey.Recaptured = bRecaptured && Cached->Capture.Passes.Contains(ZizevaSyncSend::Beauty);
		if (bKeyJobSent && Cached->Capture.Facts.IsValid())
		{
			OutKey.SetMetadata(ZizevaJsonToStruct(Cached->Capture.Facts));
			return Cached->Capture.Facts;
		}
		return nullptr;
	}
	if (Key.SyncedFrame == Key.Frame)
	{
		ZizevaSyncSend::CopyPasses(Key.SyncedPasses, OutKey.Passes);
	}
	return nullptr;
}

void FZizevaSyncService::FillWireMarker(FAttempt& A, int32 Index, const FCapturedMarker* Capture, const FPendingClip* Clip, const TSet<FGuid>& KeysSent,
	const TSet<FGuid>& KeysRecaptured, FZizevaUnrealV1Marker& OutWire)
{
	const FZizevaMarker& Marker = A.Markers[Index];
	OutWire.MarkerId = ZizevaSyncSend::GuidText(Marker.Id);
	OutWire.Frame = Marker.Frame;
	OutWire.EndFrame = Marker.EndFrame;
	OutWire.Name = Marker.Name;
	OutWire.Note = Marker.Note;
	if (Marker.bHasCameraHint)
	{
		OutWire.SetCamera(Marker.CameraHint);
	}

	if (Capture != nullptr)
	{
		OutWire.StillResourceId = Capture->Passes.FindRef(ZizevaSyncSend::Beauty);
		ZizevaSyncSend::CopyPasses(Capture->Passes, OutWire.Passes);
		OutWire.ContentHash = Capture->ContentHash;
		if (Capture->Facts.IsValid())
		{
			OutWire.SetMetadata(ZizevaJsonToStruct(Capture->Facts));
		}
		OutWire.Recaptured = A.Recaptured.Contains(Index);
	}

	if (Clip != nullptr)
	{
		OutWire.ClipResourceId = Clip->ClipResourceId;
		ZizevaSyncSend::CopyPasses(Clip->ClipPasses, OutWire.ClipPasses);
		OutWire.ClipRecaptured = true;
		A.SentClips.Add(Marker.Id, Clip->ClipResourceId);
	}

	const FZizevaMarkerKey* Still = Marker.StillKey();
	for (const FZizevaMarkerKey& Key : Marker.Keys)
	{
		FZizevaUnrealV1MarkerKey& WireKey = OutWire.Keys.AddDefaulted_GetRef();
		const bool bRecaptured = &Key == Still ? OutWire.Recaptured : KeysRecaptured.Contains(Key.Id);
		const TSharedPtr<FJsonObject> Facts = FillWireKey(Marker, Key, KeysSent.Contains(Key.Id), bRecaptured, Capture, WireKey);
		if (Facts.IsValid())
		{
			FSentKeyFacts& Sent = A.SentKeyFacts.Add(Key.Id);
			Sent.MarkerId = Marker.Id;
			Sent.Facts = Facts;
		}
	}
}

void FZizevaSyncService::SendSyncMarkers(const TSharedRef<FAttempt>& Attempt)
{
	TRACE_CPUPROFILER_EVENT_SCOPE(ZizevaSync_SendSyncMarkers);
	FAttempt& A = *Attempt;
	if (!Send || !Link.IsValid())
	{
		A.bSendOpen = false;
		SetState(EZizevaSyncState::Error, ZizevaSyncCalls::NotInitialised, FString());
		FinishAttempt(Attempt, false, ZizevaSyncCalls::NotInitialised);
		return;
	}
	// The markers this send carries are on disk before it goes.
	FlushPendingSave();
	A.SentClips.Reset();
	A.SentKeyFacts.Reset();
	A.SendCount += 1;

	bool bHasContent = false;
	TSet<FGuid> KeysSent;
	TSet<FGuid> KeysRecaptured;
	TSet<int32> SendingStills;
	for (const int32 Job : A.SendingJobs)
	{
		bHasContent |= A.Captured.Contains(Job);
		if (Job < A.Markers.Num())
		{
			SendingStills.Add(Job);
		}
		const FJob& Entry = A.Jobs[Job];
		if (Entry.KeyIndex >= 0)
		{
			const FGuid& KeyId = A.Markers[Entry.MarkerIndex].Keys[Entry.KeyIndex].Id;
			KeysSent.Add(KeyId);
			if (A.Recaptured.Contains(Job))
			{
				KeysRecaptured.Add(KeyId);
			}
		}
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
	Request.Markers.Reserve(A.Markers.Num());

	A.WireMarkers.SetNum(A.Markers.Num());
	for (int32 Index = 0; Index < A.Markers.Num(); ++Index)
	{
		const FZizevaMarker& Marker = A.Markers[Index];
		FWireMarker& Written = A.WireMarkers[Index];
		const FCapturedMarker* Capture = SendingStills.Contains(Index) ? A.Captured.Find(Index) : nullptr;
		const FPendingClip* Clip = PendingClips.Find(Marker.Id);
		bHasContent |= Clip != nullptr;
		bool bCarries = Capture != nullptr || Clip != nullptr;
		bool bRewrite = Written.bRewrite;
		if (Written.KeyStamps.Num() != Marker.Keys.Num())
		{
			Written.KeyStamps.Init(0, Marker.Keys.Num());
			bRewrite = true;
		}
		for (int32 KeyIndex = 0; KeyIndex < Marker.Keys.Num(); ++KeyIndex)
		{
			const FGuid& KeyId = Marker.Keys[KeyIndex].Id;
			bCarries |= KeysSent.Contains(KeyId);
			const FCachedKey* Cached = KeyCache.Find(KeyId);
			const uint64 Stamp = Cached ? Cached->Stamp : 0;
			if (Written.KeyStamps[KeyIndex] != Stamp)
			{
				Written.KeyStamps[KeyIndex] = Stamp;
				bRewrite = true;
			}
		}
		if (bCarries || bRewrite)
		{
			FZizevaUnrealV1Marker Wire;
			FillWireMarker(A, Index, Capture, Clip, KeysSent, KeysRecaptured, Wire);
			Written.Wire = MoveTemp(Wire);
			// What only this send carries is not in the next one.
			Written.bRewrite = bCarries;
		}
		Request.Markers.Add(Written.Wire);
	}

	NoteOpId(A.ClientOpId);
	const TWeakPtr<FZizevaSyncService> Weak = AsShared();
	// Every send lists every marker: the request goes to the call as it is, not as a copy.
	Send(MoveTemp(Request), [Weak, Attempt, bHasContent](bool bOk, const FZizevaUnrealV1SyncMarkersResponse& Response, const FZizevaProtoError& Error)
	{
		const TSharedPtr<FZizevaSyncService> Service = Weak.Pin();
		if (!Service.IsValid() || !Service->IsCurrent(Attempt))
		{
			return;
		}
		if (bOk)
		{
			if (bHasContent)
			{
				Attempt->bCarriedContent = true;
			}
			Service->HandleSyncSuccess(Attempt, Response);
		}
		else
		{
			Service->HandleSyncFailure(Attempt, Error);
		}
	});
}

// ---------------------------------------------------------------------------------------------------------
// Answers
// ---------------------------------------------------------------------------------------------------------

void FZizevaSyncService::HandleSyncSuccess(const TSharedRef<FAttempt>& Attempt, const FZizevaUnrealV1SyncMarkersResponse& Response)
{
	FAttempt& A = *Attempt;
	const double Now = FPlatformTime::Seconds();
	NoteServiceAnswered(ESyncStep::Send);
	Link->ApplySyncResponse(Response);
	A.bSendOpen = false;
	A.RpcMs += (Now - A.SendStartedAt) * 1000.0;
	if (A.bTimingSend && !A.bTimingSynced)
	{
		A.TimingMs = (Now - A.TimingSendStartedAt) * 1000.0;
	}
	A.bTimingSynced = true;
	A.BaseVersion = Link->GetVersion();

	// The scene the answer gives each marker; none for a span without an end. Ids are read once.
	TArray<FGuid> AnsweredIds;
	AnsweredIds.SetNum(Response.Markers.Num());
	TArray<bool> Parsed;
	Parsed.SetNumZeroed(Response.Markers.Num());
	TMap<FGuid, int32> ResultOf;
	ResultOf.Reserve(Response.Markers.Num());
	for (int32 Index = 0; Index < Response.Markers.Num(); ++Index)
	{
		const FZizevaUnrealV1MarkerResult& Result = Response.Markers[Index];
		Parsed[Index] = FGuid::Parse(Result.MarkerId, AnsweredIds[Index]);
		if (Parsed[Index])
		{
			ResultOf.Add(AnsweredIds[Index], Index);
		}
	}
	auto SceneOf = [&Response, &ResultOf](const FGuid& MarkerId)
	{
		const int32* Index = ResultOf.Find(MarkerId);
		const FZizevaUnrealV1MarkerResult* Result = Index ? &Response.Markers[*Index] : nullptr;
		return Result && !Result->SpanStatus.Equals(TEXT("missing_end"), ESearchCase::IgnoreCase) ? Result->SceneId : FString();
	};

	for (const TPair<FGuid, FSentKeyFacts>& Sent : A.SentKeyFacts)
	{
		FCachedKey* Cached = KeyCache.Find(Sent.Key);
		const FString Scene = SceneOf(Sent.Value.MarkerId);
		if (Cached != nullptr && Cached->Capture.Facts == Sent.Value.Facts && !Scene.IsEmpty())
		{
			Cached->SceneId = Scene;
		}
	}
	A.SentKeyFacts.Reset();

	TArray<FZizevaSyncedKey> Synced;
	for (const int32 Job : A.SendingJobs)
	{
		A.DeliveredJobs.Add(Job);
		const FJob& Entry = A.Jobs[Job];
		const FZizevaMarker& Marker = A.Markers[Entry.MarkerIndex];
		const FZizevaMarkerKey* Key = Entry.KeyIndex >= 0 ? &Marker.Keys[Entry.KeyIndex] : nullptr;
		const FCapturedMarker* Capture = A.Captured.Find(Job);
		const int64 Frame = Key ? Key->Frame : Marker.StillFrame();
		if (Capture != nullptr)
		{
			FCachedKey& Delivered = DeliveredCaptures.Add(Key ? Key->Id : Marker.Id);
			Delivered.MarkerId = Marker.Id;
			Delivered.Frame = Frame;
			Delivered.Capture = *Capture;
			Delivered.SceneId.Reset();
			if (!Capture->bExact)
			{
				FZizevaDeliveredStill& Still = A.DeliveredStills.AddDefaulted_GetRef();
				Still.MarkerId = Marker.Id;
				Still.KeyId = Key ? Key->Id : FGuid();
				Still.Frame = Frame;
				Still.ContentHash = Capture->ContentHash;
			}
		}
		if (Key != nullptr)
		{
			FZizevaSyncedKey& Report = Synced.AddDefaulted_GetRef();
			Report.MarkerId = Marker.Id;
			Report.KeyId = Key->Id;
			Report.Frame = Key->Frame;
			if (Capture != nullptr)
			{
				Report.Passes = Capture->Passes;
			}
			if (!ForcedDuringRun.Contains(Key->Id))
			{
				ForcedKeys.Remove(Key->Id);
				RecapturedByUser.Remove(Key->Id);
			}
			continue;
		}
		UploadedStills.Remove(Marker.Id);
		if (!ForcedDuringRun.Contains(Marker.Id))
		{
			FCapturedFrame& Frames = CapturedFrames.FindOrAdd(Marker.Id);
			Frames.StillFrame = Frame;
			Frames.EndFrame = Marker.EndFrame;
			ForcedStills.Remove(Marker.Id);
			RecapturedByUser.Remove(Marker.Id);
		}
		const FZizevaMarkerKey* Still = Marker.StillKey();
		if (Still != nullptr && Capture != nullptr)
		{
			FCachedKey& Cached = WriteKeyCache(Still->Id);
			Cached.MarkerId = Marker.Id;
			Cached.Frame = Still->Frame;
			Cached.Capture = *Capture;
			Cached.SceneId = SceneOf(Marker.Id);
			FZizevaSyncedKey& Report = Synced.AddDefaulted_GetRef();
			Report.MarkerId = Marker.Id;
			Report.KeyId = Still->Id;
			Report.Frame = Still->Frame;
			Report.Passes = Capture->Passes;
		}
	}
	A.SendingJobs.Reset();
	for (const FZizevaSyncedKey& Report : Synced)
	{
		OnKeySynced.Broadcast(Report);
	}

	// A marker is done once every job planned for it was delivered or failed.
	TSet<int32> WaitingMarkers;
	for (const int32 Job : A.Planned)
	{
		if (!A.DeliveredJobs.Contains(Job) && !A.Failed.Contains(Job))
		{
			WaitingMarkers.Add(A.Jobs[Job].MarkerIndex);
		}
	}
	for (int32 Index = 0; Index < Response.Markers.Num(); ++Index)
	{
		const FZizevaUnrealV1MarkerResult& Result = Response.Markers[Index];
		if (!Parsed[Index])
		{
			continue;
		}
		const FGuid& Id = AnsweredIds[Index];
		const int32* MarkerIndex = A.MarkerIndexById.Find(Id);
		if (MarkerIndex == nullptr || !WaitingMarkers.Contains(*MarkerIndex))
		{
			Pending.Remove(Id);
			const FString* SentClip = A.SentClips.Find(Id);
			const FPendingClip* Clip = PendingClips.Find(Id);
			if (SentClip != nullptr && Clip != nullptr && SentClip->Equals(Clip->ClipResourceId, ESearchCase::IgnoreCase))
			{
				PendingClips.Remove(Id);
			}
			if (!A.DeliveredSet.Contains(Id))
			{
				A.DeliveredSet.Add(Id);
				A.Delivered.Add(Id);
			}
		}
		if (OnMarkerStatus.IsBound())
		{
			FZizevaMarkerStatus Status;
			Status.SceneId = Result.SceneId;
			Status.SpanStatus = Result.SpanStatus;
			Status.DirtyReasons = Result.DirtyReasons;
			Status.Duration = Result.Duration > 0.0 ? Result.Duration : static_cast<double>(Result.DurationSeconds);
			OnMarkerStatus.Broadcast(Id, Status);
		}
	}
	if (Response.UnboundSceneIds.Num() > 0)
	{
		OnScenesUnbound.Broadcast(Response.UnboundSceneIds);
	}
	if (!A.Level.IsEmpty())
	{
		OnSequenceLevel.Broadcast(A.SequenceGuid, A.Level);
	}

	StartCaptures(Attempt);
	UpdateProgress(Attempt);
	MaybeSend(Attempt);
	MaybeFinish(Attempt);
}

void FZizevaSyncService::HandleSyncFailure(const TSharedRef<FAttempt>& Attempt, const FZizevaProtoError& Error)
{
	FAttempt& A = *Attempt;
	A.RpcMs += (FPlatformTime::Seconds() - A.SendStartedAt) * 1000.0;
	// An answer of the service's own ends the backoff its absence raised: not its word that it is busy, nor a front's page
	// in its place.
	if (IsServiceAnswer(Error))
	{
		NoteServiceAnswered(ESyncStep::Send);
	}
	if (A.bCancelRequested)
	{
		A.bSendOpen = false;
		FinishAttempt(Attempt, false, A.CancelReason);
		return;
	}

	const FString Code = ZizevaErrors::StableCode(Error);
	// What the send's code says is the service's word only in its own refusal: a front's page settles nothing.
	const bool bRefusal = FConnectAnswers::IsRefusal(Error);
	const EZizevaConnectCode ConnectCode = Error.GetConnectCode();
	const TWeakPtr<FZizevaSyncService> Weak = AsShared();

	// Resends the same jobs after a successful repair; waits out a repair whose call found the service unreachable as the
	// send's own such failure, and may then repair again; ends the attempt in the error state after another failure.
	auto Resume = [Weak, Attempt](bool bRelink)
	{
		return [Weak, Attempt, bRelink](bool bOk, FString Message, bool bUnreachable, bool bBusy, bool bFrontsPage)
		{
			const TSharedPtr<FZizevaSyncService> Service = Weak.Pin();
			if (!Service.IsValid() || !Service->IsCurrent(Attempt))
			{
				return;
			}
			FAttempt& Live = *Attempt;
			const ESyncStep Step = bRelink ? ESyncStep::Relink : ESyncStep::LinkState;
			if (!bUnreachable && !bFrontsPage)
			{
				Service->NoteServiceAnswered(Step);
			}
			if (Live.bCancelRequested)
			{
				Live.bSendOpen = false;
				Service->FinishAttempt(Attempt, false, Live.CancelReason);
				return;
			}
			if (bOk)
			{
				Live.BaseVersion = Service->Link.IsValid() ? Service->Link->GetVersion() : 0;
				Live.ClientOpId = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens);
				Live.SendStartedAt = FPlatformTime::Seconds();
				Service->SendSyncMarkers(Attempt);
				return;
			}
			if (bUnreachable)
			{
				// A relink that did not reach the service was not made: the resend that meets the same refusal makes it.
				if (bRelink)
				{
					Live.bRelinked = false;
				}
				Service->NoteUnreachable(Step, bBusy);
				Service->WaitOutUnreachable(Attempt);
				return;
			}
			Live.bSendOpen = false;
			// A front's page in the service's place mends nothing and settles nothing: the next attempt goes again.
			Service->bHalted = !bFrontsPage && (bRelink || ZizevaErrors::IsPermanentCode(Service->LastErrorCode));
			const FString ErrorCode = Service->LastErrorCode;
			Service->SetState(EZizevaSyncState::Error, Message, ErrorCode);
			Service->FinishAttempt(Attempt, false, Message);
		};
	};

	// The repairs resend SyncMarkers, so a storyboard's panel send never takes them: a relink would also turn
	// the storyboard link into a scenes link.
	if (!A.bStoryboard)
	{
		const bool bConflict = Code.Equals(TEXT("VERSION_CONFLICT"), ESearchCase::IgnoreCase) || (Code.IsEmpty() && bRefusal && ConnectCode == EZizevaConnectCode::Aborted);
		if (bConflict && !A.bConflictReconciled)
		{
			A.bConflictReconciled = true;
			ReloadLinkState(Resume(false));
			return;
		}
		if (Code.Equals(TEXT("SEQUENCE_MISMATCH"), ESearchCase::IgnoreCase) && !A.bRelinked && MarkerSource.IsValid() && Link.IsValid()
			&& !A.SequenceGuid.IsEmpty() && A.SequenceGuid.Equals(MarkerSource->GetSequenceGuid(), ESearchCase::IgnoreCase)
			&& A.SequencePath.Equals(MarkerSource->GetSequencePath(), ESearchCase::IgnoreCase)
			&& A.SequencePath.Equals(Link->GetSequencePath(), ESearchCase::IgnoreCase))
		{
			A.bRelinked = true;
			StartLinkProject(A.ProjectId, A.SequencePath, A.SequenceGuid, ZizevaSpanMath::FormatRational(MarkerSource->GetDisplayRate()), FString(), Resume(true));
			return;
		}
	}

	A.bSendOpen = false;
	if (IsUnreachable(Error))
	{
		NoteUnreachable(ESyncStep::Send, IsBusy(Error));
		WaitOutUnreachable(Attempt);
		return;
	}
	if (ZizevaErrors::IsPermanent(Error))
	{
		UE_LOG(LogZizevaSync, Warning, TEXT("sync stopped until the next edit: %s"), *ZizevaOutsideText::OneLine(Error.ToString()));
		bHalted = true;
	}
	// A send names only the link's project, its sequence and their scenes (a storyboard's document): one of them is gone.
	A.bLinkGone = bRefusal && ConnectCode == EZizevaConnectCode::NotFound;
	SetState(EZizevaSyncState::Error, ZizevaErrors::DisplayText(Error), Code);
	const FString Text = LastError;
	FinishAttempt(Attempt, false, Text);
	if (Code.Equals(TEXT("SEQUENCE_HELD"), ESearchCase::IgnoreCase))
	{
		OnSequenceHeld.Broadcast(A.SequenceGuid, Error.Message);
	}
}
