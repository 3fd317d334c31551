// The job's sync steps: the stills the sync captures, the sequence lease, the markers synced to the service,
// the service's view of them read back, and the realtime events that follow.
#include "HostJob.h"
#include "HostJobCalls.h"

#include "HAL/PlatformTime.h"
#include "HostEditor.h"
#include "ZizevaOutsideText.h"
#include "HostPictures.h"
#include "MovieSceneZizevaSection.h"
#include "ZizevaApi.h"
#include "MovieSceneZizevaTrack.h"
#include "ZizevaEditorLibrary.h"
#include "ZizevaEditorServices.h"
#include "ZizevaSequenceLease.h"
#include "ZizevaSpanMath.h"
#include "ZizevaSyncService.h"

namespace
{
	// Longest marker name a refusal shows.
	constexpr int32 MaxMarkerNameChars = 60;
	// Longest id or status from the service a line of the service's view shows.
	constexpr int32 MaxServiceIdChars = 80;

	// The sync's calls: the uploads and sends that move it, and the link-state read and the link that mend a send the
	// service refused for a version conflict or a sequence mismatch.
	TArray<const TCHAR*> SyncCalls()
	{
		return {HostJobCalls::CreateUploads, HostJobCalls::CreateUpload, HostJobCalls::FinalizeUploads, HostJobCalls::FinalizeUpload, HostJobCalls::SyncMarkers,
			HostJobCalls::GetLinkState, HostJobCalls::LinkProject};
	}
}

bool FHostJob::WatchStills()
{
	// Every still the editor's frame capture hands the sync service passes by here on its way, so the report and
	// the pictures show exactly what was captured and then uploaded.
	const TSharedRef<FZizevaSyncService> Sync = Services->Sync.ToSharedRef();
	const FZizevaSyncService::FFrameCaptureFunction EditorCapture = Sync->GetFrameCapture();
	if (!EditorCapture)
	{
		return false;
	}
	TWeakPtr<FHostJob> WeakJob = AsShared();
	Sync->SetFrameCapture([EditorCapture, WeakJob](int64 Frame, int64 EndFrame, TFunction<void(bool, FZizevaCaptureOutput)> Done)
		{
			EditorCapture(Frame, EndFrame, [WeakJob, Frame, EndFrame, Done](bool bOk, FZizevaCaptureOutput Output)
				{
					if (const TSharedPtr<FHostJob> Job = WeakJob.Pin())
					{
						Job->NoteStill(Frame, EndFrame, bOk, Output);
					}
					if (Done)
					{
						Done(bOk, MoveTemp(Output));
					}
				});
		});
	Sync->OnStillsDelivered.AddLambda([WeakJob](const FString& SequenceGuid, const TArray<FZizevaDeliveredStill>& Stills)
		{
			if (const TSharedPtr<FHostJob> Job = WeakJob.Pin())
			{
				Job->StillsDelivered += Stills.Num();
			}
		});
	return true;
}

void FHostJob::NoteStill(int64 Frame, int64 EndFrame, bool bOk, const FZizevaCaptureOutput& Output)
{
	// The marker whose span the frame lies in; the span's end tells neighbours apart.
	const UMovieSceneZizevaSection* Marker = nullptr;
	if (const UMovieSceneZizevaTrack* Track = FHostEditor::GetTrack())
	{
		for (const UMovieSceneZizevaSection* Section : Track->GetMarkerSections())
		{
			if (Section->ContainsFrame(FFrameNumber(int32(Frame))) && (Marker == nullptr || Section->GetSpanEnd().Value == EndFrame))
			{
				Marker = Section;
			}
		}
	}
	FHostPictures::FStill Still;
	Still.MarkerId = Marker ? Marker->MarkerId : FGuid();
	Still.MarkerName = Marker ? (Marker->Name.IsEmpty() ? Marker->MarkerId.ToString(EGuidFormats::DigitsWithHyphens) : Marker->Name) : FString(TEXT("(no marker)"));
	Still.Tick = Frame;
	Still.bMarkerStill = Marker && Marker->GetStillFrame().Value == Frame;
	const TCHAR* What = Still.bMarkerStill ? TEXT("still") : TEXT("key");
	const FString ShownName = ZizevaOutsideText::OneLine(Still.MarkerName, MaxMarkerNameChars);
	if (!bOk)
	{
		Say(FString::Printf(TEXT("  %s not captured: \"%s\" at tick %lld"), What, *ShownName, static_cast<long long>(Frame)));
		return;
	}
	if (Options.Pictures.IsValid())
	{
		Options.Pictures->BeginCapture(Still);
	}
	TArray<FString> Passes;
	Output.Passes.GetKeys(Passes);
	Passes.Sort(&FHostPictures::PassBefore);
	for (const FString& Pass : Passes)
	{
		const TArray<uint8>& Bytes = Output.Passes.FindChecked(Pass);
		const FString* Hash = Output.PassHashes.Find(Pass);
		Say(FString::Printf(TEXT("  %s captured: \"%s\" at tick %lld, %s, %d bytes, SHA-256 %s"), What, *ShownName, static_cast<long long>(Frame), *Pass, Bytes.Num(),
			Hash ? **Hash : TEXT("(none)")));
		++StillsCaptured;
		if (Options.Pictures.IsValid())
		{
			FString Path, Error;
			if (!Options.Pictures->AddPass(Still, Pass, Bytes, Path, Error))
			{
				Say(FString::Printf(TEXT("  picture not kept: %s"), *Error));
			}
		}
	}
}

void FHostJob::HoldLease()
{
	// The editor module points the lease at the focused, linked sequence; the lease claims it then, and again about
	// every 20 s. A claim that found the service away is claimed again under the rule.
	TSharedRef<FZizevaSequenceLease> Lease = Services->Lease.ToSharedRef();
	TWeakPtr<FZizevaSequenceLease> WeakLease = Lease;
	const double Limit = FMath::Min(Options.StepTimeoutSeconds, 15.0);
	const double StartedAt = FPlatformTime::Seconds();
	PluginCallsUnderRule({HostJobCalls::ClaimSequence}, Limit, [WeakLease]()
		{
			if (const TSharedPtr<FZizevaSequenceLease> Pinned = WeakLease.Pin())
			{
				Pinned->ClaimNow();
			}
		});
	// A claim the service answered with an error of its own ends the step at once, as the lease claims again only on
	// its own 20 s; while its first claim is still unsettled it claims again soon (after the host session it asked for).
	const TSharedRef<FHostCallWatcher> Calls = Watcher.ToSharedRef();
	const auto Refusal = [Calls, WeakLease]()
	{
		const TSharedPtr<FZizevaSequenceLease> Pinned = WeakLease.Pin();
		const FHostCallWatcher::FAttempt* Last = Calls->LastAttempt(HostJobCalls::ClaimSequence);
		const bool bRefused = Pinned && Pinned->GetState() != EZizevaLeaseState::Claiming && Last && !Last->bOk && !IsUnavailable(*Last)
			&& Calls->InFlight(HostJobCalls::ClaimSequence) == 0;
		return bRefused ? CallFailed(HostJobCalls::ClaimSequence, HostJobCalls::Describe(Last->Error)) : FString();
	};
	WaitFor(TEXT("the edit lease"), Limit,
		[WeakLease, Refusal]()
		{
			TSharedPtr<FZizevaSequenceLease> Pinned = WeakLease.Pin();
			return (Pinned && Pinned->GetState() == EZizevaLeaseState::Holder) || !Refusal().IsEmpty();
		},
		[this, WeakLease, Limit, StartedAt, Refusal]()
		{
			EndPluginCallsRule();
			TSharedPtr<FZizevaSequenceLease> Pinned = WeakLease.Pin();
			if (Pinned && Pinned->GetState() == EZizevaLeaseState::Holder)
			{
				Say(TEXT("Edit lease held by this session"));
			}
			else
			{
				// The claim's own answer, or one that found the service away to the end of the step, is said.
				const FHostCallWatcher::FAttempt* Last = Watcher->LastAttempt(HostJobCalls::ClaimSequence);
				const bool bAway = Last && Last->EndedSeconds >= StartedAt && IsUnavailable(*Last);
				const FString Why = bAway ? NotThrough(HostJobCalls::ClaimSequence, Limit, HostJobCalls::Describe(Last->Error)) : Refusal();
				Say(FString::Printf(TEXT("Edit lease not held (%s%s); syncing as far as the service allows"), LeaseStateWords(Pinned.IsValid() ? Pinned->GetState() : EZizevaLeaseState::None),
					Why.IsEmpty() ? TEXT("") : *(TEXT("; ") + Why)));
			}
			SyncMarkers();
		},
		false);
}

void FHostJob::SyncMarkers()
{
	if (FHostEditor::GetTrack()->GetMarkerSections().IsEmpty())
	{
		Say(TEXT("The sequence has no markers: nothing to sync"));
		ReadServiceView();
		return;
	}
	const int32 Queued = UZizevaEditorLibrary::SyncNow(FHostEditor::GetSequence());
	Say(FString::Printf(TEXT("Syncing %d marker(s): the frame capture takes each still, the sync service uploads and sends them"), Queued));
	// The sync service sends again what found the service away on its own backoff (1 s, then 2, 4, ... up to 30 s);
	// under the rule it goes again after the host's.
	TWeakPtr<FZizevaSyncService> WeakSync = Services->Sync;
	PluginCallsUnderRule(SyncCalls(), Options.StepTimeoutSeconds * 2.0, [WeakSync]()
		{
			if (const TSharedPtr<FZizevaSyncService> Sync = WeakSync.Pin())
			{
				Sync->RetryNowIfWaiting();
			}
		});
	AwaitSync();
}

void FHostJob::AwaitSync()
{
	const TSharedRef<FZizevaSyncService> Sync = Services->Sync.ToSharedRef();
	const TSharedRef<FSyncWait> State = MakeShared<FSyncWait>();
	State->AttemptSince = FPlatformTime::Seconds();
	// The end of the attempt SyncNow started says which markers went through and why others did not.
	HookSyncEnd(State, false);
	const TArray<const TCHAR*> Calls = SyncCalls();
	WaitFor(TEXT("the marker sync"), Options.StepTimeoutSeconds * 2.0,
		[this, Sync, State]()
		{
			// The words of an end ridden out are read once the sync service has said them (its state follows its hooks).
			if (State->Ridden.IsSet())
			{
				State->LastRefusal = SyncEndSaid(*State->Ridden, State->RiddenSince);
				State->Ridden.Reset();
			}
			const bool bFailed = State->End.IsSet() && (!State->End->bOk || !State->End->Failed.IsEmpty());
			return bFailed || (State->End.IsSet() && UZizevaEditorLibrary::GetPendingSyncCount(FHostEditor::GetSequence()) == 0 && !Sync->IsRunning());
		},
		[this, State]()
		{
			const FSyncEnd& Result = State->End.GetValue();
			for (const FGuid& MarkerId : Result.Delivered)
			{
				State->Delivered.AddUnique(MarkerId);
			}
			if (!Result.bOk || !Result.Failed.IsEmpty())
			{
				Fail(SyncEndSaid(Result, State->AttemptSince));
				return;
			}
			// The link's own first sync may have taken the stills already; none at all means they came from elsewhere.
			if (StillsCaptured == 0 && State->Delivered.Num() > 0)
			{
				Fail(TEXT("the sync delivered markers but the frame capture took no still"));
				return;
			}
			Say(FString::Printf(TEXT("Markers synced: %d delivered, %d pass(es) captured, %d still(s) delivered"), State->Delivered.Num(), StillsCaptured,
				StillsDelivered));
			EndPluginCallsRule();
			ReadServiceView();
		},
		true,
		// What brings the sync nearer its end moves it: every pass uploaded (the count rises), every marker delivered (the
		// pending count falls), and the line coming back after a break, whose first call that gets through starts the
		// sync's time anew, however many calls it still needs before a marker is delivered. Captures and calls that get
		// through while nothing gets nearer (the upload store away while each attempt's send is answered) do not.
		[this, Sync]()
		{
			return static_cast<int64>(Sync->GetPassesUploaded()) + LineReturns - UZizevaEditorLibrary::GetPendingSyncCount(FHostEditor::GetSequence());
		},
		Calls, 0.0, false,
		// Time that runs out after an end the step rode out that no absence of the service's made (its own answer, the
		// upload store away) ends it with that end's words.
		[State]() { return State->LastRefusal; },
		// What the sync waits on at the upload store, as the sync service concluded it: whatever ends the step (its limit,
		// the job's), it is named, as the progress lines name it meanwhile.
		[WeakSync = TWeakPtr<FZizevaSyncService>(Sync)]()
		{
			const TSharedPtr<FZizevaSyncService> Pinned = WeakSync.Pin();
			return Pinned ? Pinned->GetUploadStoreWait() : FString();
		});
}

void FHostJob::HookSyncEnd(const TSharedRef<FSyncWait>& State, bool bNext)
{
	const TSharedRef<FZizevaSyncService> Sync = Services->Sync.ToSharedRef();
	TWeakPtr<FZizevaSyncService> WeakSync = Sync;
	TWeakPtr<FHostJob> WeakJob = AsShared();
	FZizevaSyncService::FRunOnceHook Hook = [WeakJob, WeakSync, State](bool bOk, const FString& Error, const TArray<FGuid>& InDelivered, const TArray<FGuid>& Failed)
	{
		const TSharedPtr<FZizevaSyncService> Pinned = WeakSync.Pin();
		const TSharedPtr<FHostJob> Job = WeakJob.Pin();
		const FZizevaSyncService::FAttemptEnd How = Pinned ? Pinned->GetLastAttemptEnd() : FZizevaSyncService::FAttemptEnd();
		FSyncEnd End{bOk, Error, InDelivered, Failed, How.bUnreachable, How.bGoesAgain, How.bLinkGone};
		if (State->End.IsSet())
		{
			return;
		}
		if (!Job || !Pinned || (bOk && Failed.IsEmpty()))
		{
			State->End = MoveTemp(End);
			return;
		}
		const double Now = FPlatformTime::Seconds();
		const double RefusedSince = End.bAway ? 0.0 : (State->RefusedSince > 0.0 ? State->RefusedSince : Now);
		const bool bRidden = !SyncEndRefusal(End.bAway, End.bGoesAgain, End.bAway ? 0.0 : Now - RefusedSince, Job->Options.StepTimeoutSeconds * 2.0, FString(),
			nullptr, FString()).IsSet();
		if (!bRidden || Job->bSigningOff || Job->bFinished)
		{
			State->End = MoveTemp(End);
			return;
		}
		// Ridden out: the sync service goes again on its own; the step waits for that attempt's end.
		for (const FGuid& MarkerId : End.Delivered)
		{
			State->Delivered.AddUnique(MarkerId);
		}
		State->RefusedSince = RefusedSince;
		if (End.bAway)
		{
			State->Ridden.Reset();
			State->LastRefusal.Reset();
		}
		else
		{
			State->Ridden = MoveTemp(End);
			State->RiddenSince = State->AttemptSince;
		}
		State->AttemptSince = Now;
		Job->HookSyncEnd(State, true);
	};
	if (bNext)
	{
		Sync->WaitForNextEnd(MoveTemp(Hook));
	}
	else
	{
		Sync->RunOnce(MoveTemp(Hook));
	}
}

FString FHostJob::SyncEndSaid(const FSyncEnd& End, double AttemptSince) const
{
	// Why: the attempt's own error, else what the sync service reported at its end. Either may carry the service's words,
	// shown on one line; the last of the sync's calls to fail since the attempt began names the answer.
	const FString SyncWords = ZizevaOutsideText::OneLine(End.Error.IsEmpty() ? Services->Sync->GetLastError() : End.Error, HostJobCalls::MaxErrorChars);
	FString Procedure;
	const FHostCallWatcher::FAttempt* Failure = Watcher->LastFailureSince(SyncCalls(), AttemptSince, Procedure);
	return SyncFailure(End, SyncEndWords(SyncWords, Failure, Procedure));
}

FString FHostJob::SyncFailure(const FSyncEnd& End, const FString& Why) const
{
	// What earlier attempts delivered went with what the service no longer holds: no marker is named as synced.
	if (End.bLinkGone)
	{
		return FString::Printf(TEXT("the service no longer holds the project or a scene of its link, so no marker counts as synced (%s)"),
			Why.IsEmpty() ? TEXT("no error given") : *Why);
	}
	if (!End.Failed.IsEmpty())
	{
		TArray<FString> Names;
		for (const FGuid& MarkerId : End.Failed)
		{
			Names.Add(ZizevaOutsideText::OneLine(MarkerName(MarkerId), MaxMarkerNameChars));
		}
		FString Reason = FString::Printf(TEXT("%d marker(s) did not sync: %s"), End.Failed.Num(), *FString::Join(Names, TEXT(", ")));
		if (!Why.IsEmpty())
		{
			Reason += FString::Printf(TEXT(" (%s)"), *Why);
		}
		return Reason;
	}
	return FString::Printf(TEXT("marker sync failed: %s"), Why.IsEmpty() ? TEXT("(no error given)") : *Why);
}

void FHostJob::ReadServiceView()
{
	FZizevaUnrealV1GetLinkStateRequest Request;
	Request.ProjectId = ProjectId;
	Request.SequenceGuid = Sequence->Guid;
	using FAnswer = TProtoResult<FZizevaUnrealV1GetLinkStateResponse>;
	TWeakPtr<FZizevaApi> WeakApi = Services->Api;
	CallService<FZizevaUnrealV1GetLinkStateResponse>(TEXT("the service's link state"), HostJobCalls::GetLinkState,
		[WeakApi, Request](TFunction<void(const FAnswer&)> Done)
		{
			if (const TSharedPtr<FZizevaApi> Api = WeakApi.Pin())
			{
				HostJobCalls::StartUnderRule(Api->Sync()->GetLinkState(Request), [Done](const FAnswer& Result) { Done(Result); });
			}
		},
		[this](const FAnswer& Result)
		{
			if (!Result.bOk)
			{
				Fail(CallFailed(HostJobCalls::GetLinkState, HostJobCalls::Describe(Result.Error())));
				return;
			}
			const FZizevaUnrealV1GetLinkStateResponse& State = Result.Value();
			Say(FString::Printf(TEXT("The service's view: link version %d, %d scene(s)"), State.Version, State.Scenes.Num()));
			int32 WithStill = 0;
			for (const FZizevaProjectsV1Scene& Scene : State.Scenes)
			{
				FGuid MarkerId;
				FGuid::Parse(Scene.Binding.MarkerId, MarkerId);
				WithStill += Scene.Binding.StillResourceId.IsEmpty() ? 0 : 1;
				// A span the service did not take is said with its reason, measured as the service holds it.
				ZizevaSpanMath::FZizevaRational Rate;
				const bool bRate = ZizevaSpanMath::ParseRational(Scene.Binding.TickResolution, Rate);
				const FString Refusal = SpanRefusal(Scene.Binding.SpanStatus,
					bRate ? ZizevaSpanMath::FramesToSeconds(Scene.Binding.NextMarkerFrame - Scene.Binding.MarkerFrame, Rate) : 0.0);
				Say(FString::Printf(TEXT("  scene %s: marker \"%s\" at tick %lld, span %s, still %s"), *ZizevaOutsideText::OneLine(Scene.Id, MaxServiceIdChars),
					*ZizevaOutsideText::OneLine(MarkerName(MarkerId), MaxMarkerNameChars), Scene.Binding.MarkerFrame,
					Scene.Binding.SpanStatus.IsEmpty() ? TEXT("?") : *ZizevaOutsideText::OneLine(Scene.Binding.SpanStatus, MaxServiceIdChars),
					Scene.Binding.StillResourceId.IsEmpty() ? TEXT("(none)") : *ZizevaOutsideText::OneLine(Scene.Binding.StillResourceId, MaxServiceIdChars))
					+ (Refusal.IsEmpty() ? FString() : FString::Printf(TEXT(" (not taken: %s)"), *Refusal)));
			}
			if (State.Scenes.Num() < Sequence->Markers.Num() || WithStill < Sequence->Markers.Num())
			{
				Fail(FString::Printf(TEXT("the service holds %d scene(s), %d with a still, for %d marker(s)"), State.Scenes.Num(), WithStill, Sequence->Markers.Num()));
				return;
			}
			AwaitRealtimeEvents();
		});
}

void FHostJob::AwaitRealtimeEvents()
{
	// The step's limit, shortened as the others are; a connection on its way back when it ends is waited for a little
	// longer, as its subscribes bring what was published meanwhile.
	const double Limit = FMath::Min(Options.RealtimeWaitSeconds, Options.StepTimeoutSeconds);
	const double StartedAt = FPlatformTime::Seconds();
	RetryRealtime(true);
	WaitFor(TEXT("realtime events"), Limit + Options.RealtimeGraceSeconds,
		[this, Limit, StartedAt]() { return RealtimeEvents > 0 || (FPlatformTime::Seconds() - StartedAt >= Limit && !IsRealtimeOnItsWayBack()); },
		[this, Limit]()
		{
			if (RealtimeEvents == 0)
			{
				const FString Down = RealtimeDownNote();
				Fail(FString::Printf(TEXT("no realtime event arrived within %.0f s%s"), Limit, Down.IsEmpty() ? TEXT("") : *(TEXT("; ") + Down)));
				return;
			}
			Say(FString::Printf(TEXT("Realtime events received: %d"), RealtimeEvents));
			ServeHostCommands();
		},
		// The token for the connection is the step's call: what it met is what the waits' lines say.
		false, nullptr, {HostJobCalls::RealtimeToken}, StartedAt, true);
}

TOptional<FString> FHostJob::SyncEndRefusal(bool bAway, bool bGoesAgain, double RefusedSeconds, double LimitSeconds, const FString& SyncWords,
	const FHostCallWatcher::FAttempt* LastFailure, const FString& Procedure)
{
	if (bGoesAgain && (bAway || RefusedSeconds < LimitSeconds))
	{
		return TOptional<FString>();
	}
	return SyncEndWords(SyncWords, LastFailure, Procedure);
}

FString FHostJob::SyncEndWords(const FString& SyncWords, const FHostCallWatcher::FAttempt* LastFailure, const FString& Procedure)
{
	// The sync service's words name neither the call nor the answer's code; one that found the service away or busy names
	// nothing of the end. A front's page in the service's place is named, as nothing else says what it was.
	if (LastFailure == nullptr || IsAway(*LastFailure) || IsBusy(*LastFailure))
	{
		return SyncWords;
	}
	const FString Answer = CallFailed(*Procedure, HostJobCalls::Describe(LastFailure->Error));
	return SyncWords.IsEmpty() ? Answer : FString::Printf(TEXT("%s; %s"), *SyncWords, *Answer);
}

const TCHAR* FHostJob::LeaseStateWords(EZizevaLeaseState State)
{
	switch (State)
	{
	case EZizevaLeaseState::None: return TEXT("no sequence to claim it for");
	case EZizevaLeaseState::Checking: return TEXT("the link's path not confirmed yet");
	case EZizevaLeaseState::Claiming: return TEXT("its first claim still on its way");
	case EZizevaLeaseState::Holder: return TEXT("held by this session");
	case EZizevaLeaseState::Held: return TEXT("another session holds it");
	case EZizevaLeaseState::Requested: return TEXT("asked of the session that holds it");
	case EZizevaLeaseState::Lost: return TEXT("another session took it");
	case EZizevaLeaseState::FollowOnly: return TEXT("you may only view this sequence");
	case EZizevaLeaseState::Copy: return TEXT("the sequence is a copy of the linked one");
	case EZizevaLeaseState::Unknown: return TEXT("unsettled after a claim that failed");
	case EZizevaLeaseState::Expired: return TEXT("it ran out before a claim renewed it");
	}
	return TEXT("in no state the host knows");
}

FString FHostJob::SpanRefusal(const FString& SpanStatus, double LengthSeconds)
{
	// No status (nothing judged the span yet) is no refusal.
	if (SpanStatus.IsEmpty() || SpanStatus.Equals(TEXT("ok"), ESearchCase::IgnoreCase))
	{
		return FString();
	}
	// The protocol carries the status alone; the rule behind it is the one every marker span follows.
	if (ZizevaSpanMath::SpanStatusFromString(SpanStatus) == ZizevaSpanMath::EZizevaSpanStatus::InvalidSpan)
	{
		return FString::Printf(TEXT("invalid_span: a span must last 3 to 10 s, this one lasts %s s"), *FString::SanitizeFloat(FMath::RoundToDouble(LengthSeconds * 100.0) / 100.0, 0));
	}
	return SpanStatus.Equals(TEXT("missing_end"), ESearchCase::IgnoreCase) ? FString(TEXT("missing_end: the span has no end"))
		: FString::Printf(TEXT("%s: the service gave no other reason"), *ZizevaOutsideText::OneLine(SpanStatus, MaxMarkerNameChars));
}

void FHostJob::NoteMarkersNotTaken()
{
	MarkersNotTaken.Reset();
	MarkersAtEnd = 0;
	const UMovieSceneZizevaTrack* Track = FHostEditor::GetTrack();
	if (Track == nullptr)
	{
		return;
	}
	// Each section holds the span status of its last sync result, after any edit the host commands made.
	for (const UMovieSceneZizevaSection* Section : Track->GetMarkerSections())
	{
		++MarkersAtEnd;
		const FString Refusal = SpanRefusal(Section->SpanStatus,
			ZizevaSpanMath::FramesToSeconds(int64(Section->GetSpanEnd().Value) - int64(Section->GetMarkerFrame().Value), Sequence->TickResolution));
		if (!Refusal.IsEmpty())
		{
			MarkersNotTaken.Add(FString::Printf(TEXT("\"%s\" (%s)"), *ZizevaOutsideText::OneLine(MarkerName(Section->MarkerId), MaxMarkerNameChars), *Refusal));
		}
	}
}
