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
			UpdateSignOffNote();
		},
		false);
}

void FHostJob::StopRealtime()
{
	if (Observer)
	{
		Observer->Stop();
	}
}

FString FHostJob::DescribeSignOff(bool& bOutClean) const
{
	bOutClean = true;
	TArray<FString> Parts;
	// A clear the editor module's exit cancelled had no answer within the time the exit gives it.
	const auto Outcome = [this, &bOutClean](const TCHAR* What, const TCHAR* Call, const TCHAR* Done, const TCHAR* NotDone)
	{
		const FHostCallWatcher::FAttempt* Last = Watcher->LastAttempt(Call);
		const bool bAnswered = Watcher->Answered(Call) && !(Last && !Last->bOk && Last->Error.GetConnectCode() == EZizevaConnectCode::Canceled);
		const FString Error = Watcher->LastError(Call);
		bOutClean = bOutClean && bAnswered && Error.IsEmpty();
		return !bAnswered ? FString::Printf(TEXT("%s %s (no answer)"), What, NotDone)
			: Error.IsEmpty() ? FString::Printf(TEXT("%s %s"), What, Done)
			: FString::Printf(TEXT("%s %s: %s"), What, NotDone, *Error);
	};
	if (Watcher->Sent(HostJobCalls::UpdatePresence))
	{
		Parts.Add(Outcome(TEXT("presence"), HostJobCalls::ClearPresence, TEXT("cleared"), TEXT("not cleared")));
	}
	if (Watcher->Sent(HostJobCalls::UpdateHostSession))
	{
		Parts.Add(Outcome(TEXT("host session"), HostJobCalls::ClearHostSession, TEXT("cleared"), TEXT("not cleared")));
	}
	// Until the job's own sign-off step has seen it, the lease counts as it stands.
	const TSharedPtr<FZizevaSequenceLease> Lease = Services->Lease;
	const bool bLease = bHadLease || (!bFinished && Lease && (Lease->GetState() == EZizevaLeaseState::Holder || Lease->GetState() == EZizevaLeaseState::Requested));
	Parts.Add(bLease ? Outcome(TEXT("lease"), HostJobCalls::ReleaseSequence, TEXT("released"), TEXT("not released")) : FString(TEXT("no lease held")));
	return FString::Join(Parts, TEXT(", "));
}

void FHostJob::UpdateSignOffNote()
{
	if (Options.SignOffNote.IsValid() && Watcher.IsValid())
	{
		bool bClean = false;
		const FString Text = DescribeSignOff(bClean);
		Options.SignOffNote->Set(Text, bClean);
	}
}

void FHostJob::ReportSignOff()
{
	SignOffSummary = DescribeSignOff(bSignOffClean);
	UpdateSignOffNote();
	// The verdict of a failed or incomplete job has no room for the sign-off; it is said here.
	if (!FailReason.IsEmpty() || !MarkersNotTaken.IsEmpty())
	{
		Say(FString::Printf(TEXT("Signed off: %s"), *SignOffSummary));
	}
}
