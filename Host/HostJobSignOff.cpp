// The job's last step: the editor session, presence and lease cleared on the service, and the report of what
// the sign-off answered.
#include "HostJob.h"
#include "HostJobCalls.h"

#include "HostRealtimeObserver.h"
#include "ZizevaEditorServices.h"
#include "ZizevaSequenceLease.h"
#include "ZizevaSession.h"

void FHostJob::SignOff()
{
	if (bSigningOff || bFinished)
	{
		return;
	}
	bSigningOff = true;
	Wait.Reset();
	// The editor module withdraws the presence and the host session and releases the lease when it shuts down.
	// A clear sent before its announce, or a release before its claim, would leave them on the service, so the
	// job waits for those first.
	TWeakPtr<FZizevaSequenceLease> WeakLease = Services->Lease;
	const TSharedRef<FHostCallWatcher> Calls = Watcher.ToSharedRef();
	WaitFor(TEXT("the calls the sign-off follows"), SignOffSeconds,
		[WeakLease, Calls]()
		{
			const TSharedPtr<FZizevaSequenceLease> Lease = WeakLease.Pin();
			const bool bClaiming = Lease && Lease->GetState() == EZizevaLeaseState::Claiming;
			return !bClaiming && Calls->InFlight(HostJobCalls::UpdateHostSession) == 0 && Calls->InFlight(HostJobCalls::UpdatePresence) == 0;
		},
		[this, WeakLease]()
		{
			const TSharedPtr<FZizevaSequenceLease> Lease = WeakLease.Pin();
			bHadLease = Lease && (Lease->GetState() == EZizevaLeaseState::Holder || Lease->GetState() == EZizevaLeaseState::Requested);
			bFinished = true;
		},
		false);
}

bool FHostJob::SignOffAnswered() const
{
	const bool bPresence = !Watcher->Sent(HostJobCalls::UpdatePresence) || Watcher->Answered(HostJobCalls::ClearPresence);
	const bool bHost = !Watcher->Sent(HostJobCalls::UpdateHostSession) || Watcher->Answered(HostJobCalls::ClearHostSession);
	const bool bLease = !bHadLease || Watcher->Answered(HostJobCalls::ReleaseSequence);
	return bPresence && bHost && bLease;
}

void FHostJob::StopRealtime()
{
	if (Observer)
	{
		Observer->Stop();
	}
}

void FHostJob::ReportSignOff()
{
	TArray<FString> Parts;
	const auto Cleared = [this](const TCHAR* What, const TCHAR* Call)
	{
		if (!Watcher->Answered(Call))
		{
			return FString::Printf(TEXT("%s not cleared (no answer)"), What);
		}
		const FString Error = Watcher->LastError(Call);
		return Error.IsEmpty() ? FString::Printf(TEXT("%s cleared"), What) : FString::Printf(TEXT("%s not cleared: %s"), What, *Error);
	};
	if (Watcher->Sent(HostJobCalls::UpdatePresence))
	{
		Parts.Add(Cleared(TEXT("presence"), HostJobCalls::ClearPresence));
	}
	if (Watcher->Sent(HostJobCalls::UpdateHostSession))
	{
		Parts.Add(Cleared(TEXT("host session"), HostJobCalls::ClearHostSession));
	}
	if (!bHadLease)
	{
		Parts.Add(TEXT("no lease held"));
	}
	else
	{
		const FString Error = Watcher->LastError(HostJobCalls::ReleaseSequence);
		Parts.Add(!Watcher->Answered(HostJobCalls::ReleaseSequence) ? FString(TEXT("lease not released (no answer)"))
			: Error.IsEmpty() ? FString(TEXT("lease released")) : FString::Printf(TEXT("lease not released: %s"), *Error));
	}
	SignOffSummary = FString::Join(Parts, TEXT(", "));
	const auto Withdrawn = [this](const TCHAR* Announce, const TCHAR* Clear)
	{
		return !Watcher->Sent(Announce) || (Watcher->Answered(Clear) && Watcher->LastError(Clear).IsEmpty());
	};
	bSignOffClean = Withdrawn(HostJobCalls::UpdatePresence, HostJobCalls::ClearPresence) && Withdrawn(HostJobCalls::UpdateHostSession, HostJobCalls::ClearHostSession)
		&& (!bHadLease || (Watcher->Answered(HostJobCalls::ReleaseSequence) && Watcher->LastError(HostJobCalls::ReleaseSequence).IsEmpty()));
	// The verdict of a failed or incomplete job has no room for the sign-off; it is said here.
	if (!FailReason.IsEmpty() || !MarkersNotTaken.IsEmpty())
	{
		Say(FString::Printf(TEXT("Signed off: %s"), *SignOffSummary));
	}
}
