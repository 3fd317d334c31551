// The job's last step: the editor session, presence and lease cleared on the service, and the report of what
// the sign-off answered.
#include "HostJob.h"
#include "HostJobCalls.h"

#include "Connect/ZizevaConnectAnnounceCalls.h"
#include "Connect/ZizevaConnectAnswers.h"
#include "Connect/ZizevaConnectTransport.h"
#include "HostRealtimeObserver.h"
#include "ZizevaApi.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLink.h"
#include "ZizevaSequenceLease.h"
#include "ZizevaSession.h"
#include "ZizevaSyncService.h"

void FHostJob::SignOff()
{
	if (bSigningOff || bFinished)
	{
		return;
	}
	bSigningOff = true;
	Wait.Reset();
	EndPluginCallsRule();
	// The sync stops here, not at the exit: an attempt on its way (or armed) would make resources the exit could not
	// release, and its open uploads release what they made while their answers can still come.
	Services->Sync->Cancel(TEXT("The run is ending."));
	// What earlier uploads left for a later upload of the same picture is released now: the run makes none any more.
	Services->Api->GetReleases()->ReleaseKept();
	// The releases of what earlier uploads made that wait on their backoff for the line go now rather than after the
	// sign-off's wait: the plugin sends each again at once, too, as soon as the line is back.
	Services->Api->GetTransport()->SendLineWaitsNow();
	// The editor module withdraws the presence and the host session and releases the lease when it shuts down. Each
	// clear (and the release) goes after the announces (claims) of the same thing still on their way, within the 2 s of
	// the module's exit; the job gives those longer first, while frames still run, and the uploads' calls their answers.
	TWeakPtr<FZizevaSequenceLease> WeakLease = Services->Lease;
	const TSharedRef<FHostCallWatcher> Calls = Watcher.ToSharedRef();
	WaitFor(TEXT("the calls the sign-off follows"), Options.SignOffSeconds,
		[WeakLease, Calls]()
		{
			// A claim on its way in any state of the lease (a claim again on its cadence, one sent again after a new
			// sign-in): the service may grant it after a release that went before it, or without one.
			const TSharedPtr<FZizevaSequenceLease> Lease = WeakLease.Pin();
			const bool bClaiming = (Lease && Lease->GetState() == EZizevaLeaseState::Claiming) || Calls->InFlight(HostJobCalls::ClaimSequence) > 0;
			// An upload's call on its way releases what it made once it answers; a release's lookup, what it found unfinished.
			const bool bUploading = Calls->InFlight(HostJobCalls::CreateUploads) > 0 || Calls->InFlight(HostJobCalls::CreateUpload) > 0
				|| Calls->InFlight(HostJobCalls::FinalizeUploads) > 0 || Calls->InFlight(HostJobCalls::FinalizeUpload) > 0
				|| Calls->InFlight(HostJobCalls::GetResource) > 0 || Calls->InFlight(HostJobCalls::DeleteResource) > 0;
			return !bClaiming && !bUploading && Calls->InFlight(HostJobCalls::UpdateHostSession) == 0 && Calls->InFlight(HostJobCalls::UpdatePresence) == 0;
		},
		[this, WeakLease]()
		{
			const TSharedPtr<FZizevaSequenceLease> Lease = WeakLease.Pin();
			// A claim still on its way may be granted after this: the lease counts as held.
			bHadLease = Lease
				&& (Lease->GetState() == EZizevaLeaseState::Holder || Lease->GetState() == EZizevaLeaseState::Requested || Watcher->InFlight(HostJobCalls::ClaimSequence) > 0);
			bFinished = true;
			UpdateSignOffNote();
		},
		false);
}

bool FHostJob::IsServiceRefusal(const FHostCallWatcher::FAttempt& Attempt)
{
	// A code the transport read from the answer's status is a front's (a proxy's page, a gateway's JSON with a code of
	// its own or none), whatever its words: only a code the service named in its error body is its refusal.
	return !Attempt.bOk && FConnectAnswers::IsRefusal(Attempt.Error);
}

bool FHostJob::MayHaveBeenCarriedOut(const FHostCallWatcher::FAttempt& Attempt)
{
	return !Attempt.bOk && Attempt.Error.Domain != EZizevaProtoErrorDomain::Local && !Attempt.Error.bNeverReachedService
		&& FConnectAnswers::Read(false, Attempt.Error, Attempt.bAnswered) == EConnectAnswer::NoWord;
}

void FHostJob::FSendsAsOne::Take(const FHostCallWatcher::FAttempt& Attempt)
{
	if (MayHaveBeenCarriedOut(Attempt))
	{
		MayHaveLanded = Attempt;
	}
}

FHostCallWatcher::FAttempt FHostJob::FSendsAsOne::End(const FHostCallWatcher::FAttempt& Last) const
{
	// The service too busy for the last send, or nothing of it gone out, does not say that an earlier one without the
	// service's word was not carried out.
	if (MayHaveLanded.IsSet() && !Last.bOk && (IsBusy(Last) || Last.Error.bNeverReachedService))
	{
		return MayHaveLanded.GetValue();
	}
	return Last;
}

FHostSignOffPart FHostJob::ClearPart(const TCHAR* What, const FHostCallWatcher::FAttempt& Attempt)
{
	using EState = FHostSignOffPart::EState;
	FHostSignOffPart Part;
	Part.What = What;
	if (Attempt.bHeldBehindEarlier)
	{
		// Never sent: it waited for an announce whose answer did not come, which the service may still take.
		Part.State = EState::HeldBehindAnnounce;
		Part.SentSeconds = Attempt.SentSeconds;
		Part.EndedSeconds = Attempt.EndedSeconds;
	}
	else if (Attempt.bOk)
	{
		// Done, unless an announce sent before it may still land and set it again.
		Part.State = Attempt.bMayBeUndone ? EState::MayBeUndone : EState::Done;
	}
	else if (FConnectAnswers::Read(false, Attempt.Error, Attempt.bAnswered) == EConnectAnswer::Busy)
	{
		// The service's word that it is too busy for it now: not done, and what it was to clear is still there.
		Part.State = EState::Busy;
		Part.Error = HostJobCalls::Describe(Attempt.Error);
	}
	else if (IsServiceRefusal(Attempt))
	{
		// An answer of the service's own, naming what it refused.
		Part.State = EState::Refused;
		Part.Error = HostJobCalls::Describe(Attempt.Error);
	}
	else if (Attempt.bAnswered)
	{
		// Something answered, but not with a refusal of the service's: it may have done it all the same. A gateway's
		// JSON without the protocol's words leaves the code its status gave, and nothing else.
		Part.State = EState::Unclear;
		Part.Error = HostJobCalls::Describe(Attempt.Error) + (Attempt.Error.Message.IsEmpty() ? TEXT(" with no message") : TEXT(""));
	}
	else
	{
		// No answer: sent, or nothing of it went out, and the service may still hold what it was to withdraw.
		Part.State = Attempt.Error.bNeverReachedService ? EState::CouldNotConnect : EState::Unanswered;
		Part.SentSeconds = Attempt.SentSeconds;
		Part.EndedSeconds = Attempt.EndedSeconds;
		if (Attempt.Error.GetConnectCode() != EZizevaConnectCode::Canceled)
		{
			Part.Error = HostJobCalls::Describe(Attempt.Error);
		}
	}
	return Part;
}

void FHostJob::StopRealtime()
{
	if (Observer)
	{
		Observer->Stop();
	}
}

TArray<FHostSignOffPart> FHostJob::SignOffParts() const
{
	using EState = FHostSignOffPart::EState;
	TArray<FHostSignOffPart> Parts;
	// Only what the service answered is known to be done, or not done. A clear that the editor module's exit
	// cancelled after its wait, or that failed without an answer, may have been done all the same: the service may
	// have acted on it after the wait, or its answer may have been lost on the way back.
	const auto PartOf = [this](const TCHAR* What, const TCHAR* Call)
	{
		FHostSignOffPart Part;
		Part.What = What;
		const FHostCallWatcher::FAttempt* Last = Watcher->LastAttempt(Call);
		if (!Watcher->Sent(Call))
		{
			Part.State = EState::NotSent;
		}
		else if (Watcher->InFlight(Call) > 0 || !Last)
		{
			Part.State = EState::InFlight;
			Part.SentSeconds = Watcher->LastSentSeconds(Call);
		}
		else
		{
			Part = ClearPart(What, *Last);
		}
		return Part;
	};
	// A part is there when the plugin's record of the announces says that one of them may have set it on the service (one
	// still on its way included): a thing whose every announce never reached the service has nothing to clear, whatever
	// its clear's own end.
	const TSharedPtr<FConnectAnnounceCalls> Announces = Services->Announces;
	const FString ProjectId = Services->Link ? Services->Link->GetProjectId() : FString();
	if (Announces && !ProjectId.IsEmpty() && Announces->MayHaveSet(FZizevaEditorServices::PresenceAnnounce(Services->UserId, ProjectId)))
	{
		Parts.Add(PartOf(TEXT("presence"), HostJobCalls::ClearPresence));
	}
	if (Announces && Announces->MayHaveSet(FZizevaEditorServices::HostSessionAnnounce(Services->UserId)))
	{
		Parts.Add(PartOf(TEXT("host session"), HostJobCalls::ClearHostSession));
	}
	// Until the job's own sign-off step has seen it, the lease counts as it stands, a claim still on its way as held (the
	// service may grant it). A release sent counts too when a claim of the lease may have reached the service: the lease
	// releases after a claim still on its way, which the service may have granted.
	const TSharedPtr<FZizevaSequenceLease> Lease = Services->Lease;
	const bool bLease = bHadLease || (Watcher->Sent(HostJobCalls::ReleaseSequence) && Lease && Lease->MayHaveBeenClaimed())
		|| (!bFinished && Lease
			&& (Lease->GetState() == EZizevaLeaseState::Holder || Lease->GetState() == EZizevaLeaseState::Requested || Watcher->InFlight(HostJobCalls::ClaimSequence) > 0));
	if (bLease)
	{
		Parts.Add(PartOf(TEXT("lease"), HostJobCalls::ReleaseSequence));
	}
	else
	{
		FHostSignOffPart NoLease;
		NoLease.What = TEXT("lease");
		NoLease.State = EState::NotHeld;
		Parts.Add(NoLease);
	}
	// What the uploads made and the plugin could not release, as it concluded (its releases that ended without the
	// service's word); said only when there is some.
	// And what a release found finished and kept, and no upload used since.
	const auto AddUploads = [&Parts](EState State, int32 Count, const FDateTime& SettlesAt = FDateTime())
	{
		if (Count > 0)
		{
			FHostSignOffPart Uploads;
			Uploads.What = TEXT("uploads");
			Uploads.State = State;
			Uploads.Count = Count;
			Uploads.SettlesAt = SettlesAt;
			Parts.Add(Uploads);
		}
	};
	int32 NoAnswer = 0;
	int32 Busy = 0;
	int32 MayStillFinish = 0;
	double MayFinishUntil = 0.0;
	for (const FZizevaUnsettledResource& Resource : Services->Api->GetUnsettledResources())
	{
		NoAnswer += Resource.End == EZizevaReleaseEnd::NoAnswer ? 1 : 0;
		Busy += Resource.End == EZizevaReleaseEnd::Busy ? 1 : 0;
		MayStillFinish += Resource.End == EZizevaReleaseEnd::MayStillFinish ? 1 : 0;
		MayFinishUntil = Resource.End == EZizevaReleaseEnd::MayStillFinish ? FMath::Max(MayFinishUntil, Resource.MayFinishUntilSeconds) : MayFinishUntil;
	}
	AddUploads(EState::NotReleased, NoAnswer);
	AddUploads(EState::NotReleasedBusy, Busy);
	AddUploads(EState::Left, MayStillFinish, SettlesAtOf(MayFinishUntil));
	AddUploads(EState::Kept, Services->Api->GetKeptResources().Num());
	return Parts;
}

void FHostJob::UpdateSignOffNote()
{
	if (Options.SignOffNote.IsValid() && Watcher.IsValid())
	{
		Options.SignOffNote->Set(SignOffParts());
	}
}

void FHostJob::NoteLateStop(const FString& Reason)
{
	if (FailReason.IsEmpty())
	{
		FailReason = Reason;
	}
}

void FHostJob::ReportSignOff()
{
	SignOffSummary = FHostSignOffNote::Describe(SignOffParts(), Options.bNextRunClears, FPlatformTime::Seconds(), bSignOffClean);
	UpdateSignOffNote();
	// The verdict of a failed or incomplete job has no room for the sign-off; it is said here.
	if (!FailReason.IsEmpty() || !MarkersNotTaken.IsEmpty())
	{
		Say(FString::Printf(TEXT("Signed off: %s"), *SignOffSummary));
	}
}

FDateTime FHostJob::SettlesAtOf(double MayFinishUntilSeconds)
{
	// A time of the platform clock as the time of day it stands for, rounded up to the second.
	const double Ahead = FMath::Max(MayFinishUntilSeconds - FPlatformTime::Seconds(), 0.0);
	return FDateTime::UtcNow() + FTimespan::FromSeconds(FMath::CeilToDouble(Ahead));
}
