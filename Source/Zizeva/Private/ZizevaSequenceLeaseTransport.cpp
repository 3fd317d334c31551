// The lease's RPCs over the API holder's sequencer-sync client. A claim, request or answer asked while the
// holder is gone or shut down answers at once with the holder's shut-down failure. A release goes after the claims of
// the same lease still on their way, answered or not, and a claim after the release asked before it. A release goes
// again while the service is away or too busy for it, within its time, and once more after a claim it went after
// without that claim's answer can no longer land, unless the lease was claimed again since.
#include "ZizevaSequenceLease.h"

#include "Connect/ZizevaConnectAnnounceCalls.h"
#include "Connect/ZizevaConnectCall.h"
#include "ZizevaApi.h"
#include "ZizevaSyncService.h"
#include "zizeva/unreal/v1/ZizevaUnrealV1Sync.h"

namespace ZizevaSequenceLeaseTransport
{
	/** Requests, answers and releases give up after this long (a claim after the lease's own deadline). */
	const FTimespan CallDeadline = FTimespan::FromSeconds(30.0);

	/**
	 * A release is safe to send again (one of a lease this session no longer holds changes nothing), so one that finds
	 * the service away or too busy for it, a break in the line among them, goes again within its time rather than leave
	 * the lease to its time-out on the service: at once when the line is back, when a caller will not wait out its
	 * backoff, and at the exit among the exit's own calls. The policy the API holder gave the call (a new sign-in for a
	 * token the service no longer knows) stays.
	 */
	void SetUpRelease(FConnectCallCore& Call)
	{
		// The first waits stay the API holder's, so that a new sign-in found away is asked again within the exit's time;
		// a service away for longer is asked as the ride-out's schedule has it.
		const FTimespan HolderFirstWait = Call.RetryPolicy.InitialBackoff;
		Call.RideOutBusy(20);
		Call.RetryPolicy.InitialBackoff = HolderFirstWait;
		Call.Timeout = CallDeadline;
		Call.bGoesWhenLineBack = true;
		Call.bAnswerAtExit = true;
	}

	/** A request or answer completion: the answer's lease when it carries one, else whether the call may have been carried
	 *  out (Call, null when it is gone, may have been). */
	template <typename ResponseType>
	void CompleteWithLease(const TProtoResult<ResponseType>& Result, const FConnectCallCore* Call, const FZizevaSequenceLease::FLeaseDone& Done)
	{
		if (Result.bOk)
		{
			const ResponseType& Response = Result.Value();
			Done(true, Response.bHasLease ? &Response.Lease : nullptr, FZizevaProtoError(), false);
		}
		else
		{
			Done(false, nullptr, Result.Error(), Call == nullptr || Call->MayHaveBeenCarriedOut());
		}
	}

	/** What a claim and a release of it are about: one sequence's lease for one editor session. */
	FString LeaseOf(const FString& ProjectId, const FString& SequenceGuid, const FString& SessionId)
	{
		return FString::Printf(TEXT("%s|%s|%s"), *ProjectId, *SequenceGuid, *SessionId);
	}
}

TSharedRef<FZizevaSequenceLease> FZizevaSequenceLease::Create(const TSharedRef<FZizevaApi>& Api, const TSharedRef<FZizevaSyncService>& InSync)
{
	using namespace ZizevaSequenceLeaseTransport;
	const TWeakPtr<FZizevaApi> WeakApi = Api;
	// The claims and releases of each lease: a release goes after the claims on their way, and says what may undo it.
	const TSharedRef<FConnectAnnounceCalls> Claims = MakeShared<FConnectAnnounceCalls>();
	FTransport ServiceTransport;
	ServiceTransport.ClaimSequence = [WeakApi, Claims](const FZizevaUnrealV1ClaimSequenceRequest& Request, const FTimespan& Deadline, FClaimDone Done)
	{
		const TSharedPtr<FZizevaApi> Holder = WeakApi.Pin();
		if (!Holder.IsValid() || Holder->IsShutDown())
		{
			Done(false, FZizevaUnrealV1ClaimSequenceResponse(), FZizevaApi::ShutDownError(), FDateTime(), false);
			return;
		}
		const auto Call = Holder->Sync()->ClaimSequence(Request);
		Call->Timeout = Deadline;
		Call->OnComplete.AddLambda([Done = MoveTemp(Done), WeakCall = Call.ToWeakPtr()](const TProtoResult<FZizevaUnrealV1ClaimSequenceResponse>& Result)
		{
			// The service's clock as it answered, for the times the answer gives; none from a front's page or without
			// an answer.
			FDateTime ServiceTime;
			if (Result.bOk && !FDateTime::ParseHttpDate(Result.Headers.GetFirst(TEXT("date")), ServiceTime))
			{
				ServiceTime = FDateTime();
			}
			if (Result.bOk)
			{
				Done(true, Result.Value(), FZizevaProtoError(), ServiceTime, false);
			}
			else
			{
				const TSharedPtr<FConnectCallCore> Ended = WeakCall.Pin();
				Done(false, FZizevaUnrealV1ClaimSequenceResponse(), Result.Error(), FDateTime(), !Ended.IsValid() || Ended->MayHaveBeenCarriedOut());
			}
		});
		Claims->Announce(LeaseOf(Request.ProjectId, Request.SequenceGuid, Request.SessionId), Call);
		Call->Start();
	};
	ServiceTransport.RequestSequence = [WeakApi](const FZizevaUnrealV1RequestSequenceRequest& Request, FLeaseDone Done)
	{
		const TSharedPtr<FZizevaApi> Holder = WeakApi.Pin();
		if (!Holder.IsValid() || Holder->IsShutDown())
		{
			Done(false, nullptr, FZizevaApi::ShutDownError(), false);
			return;
		}
		const auto Call = Holder->Sync()->RequestSequence(Request);
		Call->Timeout = CallDeadline;
		Call->OnComplete.AddLambda([Done = MoveTemp(Done), WeakCall = Call.ToWeakPtr()](const TProtoResult<FZizevaUnrealV1RequestSequenceResponse>& Result)
		{
			CompleteWithLease(Result, WeakCall.Pin().Get(), Done);
		});
		Call->Start();
	};
	ServiceTransport.AnswerSequence = [WeakApi](const FZizevaUnrealV1AnswerSequenceRequest& Request, FLeaseDone Done)
	{
		const TSharedPtr<FZizevaApi> Holder = WeakApi.Pin();
		if (!Holder.IsValid() || Holder->IsShutDown())
		{
			Done(false, nullptr, FZizevaApi::ShutDownError(), false);
			return;
		}
		const auto Call = Holder->Sync()->AnswerSequence(Request);
		Call->Timeout = CallDeadline;
		Call->OnComplete.AddLambda([Done = MoveTemp(Done), WeakCall = Call.ToWeakPtr()](const TProtoResult<FZizevaUnrealV1AnswerSequenceResponse>& Result)
		{
			CompleteWithLease(Result, WeakCall.Pin().Get(), Done);
		});
		Call->Start();
	};
	// Shared with the release's own completion, which sends it once more after a claim that may land late.
	const TSharedRef<TFunction<void(const FZizevaUnrealV1ReleaseSequenceRequest&)>> Release = MakeShared<TFunction<void(const FZizevaUnrealV1ReleaseSequenceRequest&)>>();
	*Release = [WeakApi, WeakClaims = Claims.ToWeakPtr(), WeakRelease = Release.ToWeakPtr()](const FZizevaUnrealV1ReleaseSequenceRequest& Request)
	{
		const TSharedPtr<FZizevaApi> Holder = WeakApi.Pin();
		const TSharedPtr<FConnectAnnounceCalls> Kept = WeakClaims.Pin();
		if (!Holder.IsValid() || Holder->IsShutDown() || !Kept.IsValid())
		{
			return;
		}
		const auto Call = Holder->Sync()->ReleaseSequence(Request);
		SetUpRelease(*Call);
		const FString Key = LeaseOf(Request.ProjectId, Request.SequenceGuid, Request.SessionId);
		Call->OnComplete.AddLambda([WeakClaims, WeakRelease, Key, Request, WeakCall = Call.ToWeakPtr()](const TProtoResult<FZizevaUnrealV1ReleaseSequenceResponse>& Result)
		{
			// Said only as far as it is known: a claim it goes after may still land after it, or none reached the service.
			const TSharedPtr<FConnectAnnounceCalls> Record = WeakClaims.Pin();
			const TSharedPtr<FConnectCallCore> Ended = WeakCall.Pin();
			if (!Record.IsValid() || !Ended.IsValid())
			{
				return;
			}
			const FString Line = Record->DescribeWithdrawal(Key, *Ended, Result.bOk, Result.bOk ? FZizevaProtoError() : Result.Error(),
				Result.Headers.Entries.Num() > 0, TEXT("lease"), TEXT("release"), TEXT("released"), TEXT("a claim"));
			UE_LOG(LogZizevaLease, Log, TEXT("%s"), *Line);
			if (!Ended->bMayBeUndone || Ended->EndedHeldBehindEarlier() || Ended->MayBeUndoneUntilSeconds <= 0.0)
			{
				return;
			}
			// A claim without the service's answer may be carried out after this release and take the lease again: the
			// release goes once more when that claim can no longer land, unless the lease was claimed or released since.
			const double Wait = FMath::Max(0.0, Ended->MayBeUndoneUntilSeconds - FPlatformTime::Seconds());
			UE_LOG(LogZizevaLease, Log, TEXT("releasing the lease of %s again in %.1f s, once a claim of it sent before can no longer land"), *Request.SequenceGuid, Wait);
			FTSTicker::GetCoreTicker().AddTicker(TEXT("ZizevaLeaseReleaseAgain"), (float)Wait,
				[WeakClaims, WeakRelease, Key, Request, First = Ended.ToSharedRef()](float)
				{
					const TSharedPtr<FConnectAnnounceCalls> Later = WeakClaims.Pin();
					const TSharedPtr<TFunction<void(const FZizevaUnrealV1ReleaseSequenceRequest&)>> Again = WeakRelease.Pin();
					if (Later.IsValid() && Again.IsValid() && Later->IsLastWord(Key, *First))
					{
						(*Again)(Request);
					}
					return false;
				});
		});
		Kept->Withdraw(Key, Call);
		Call->Start();
	};
	ServiceTransport.ReleaseSequence = [Release](const FZizevaUnrealV1ReleaseSequenceRequest& Request) { (*Release)(Request); };
	ServiceTransport.MayHaveClaimed = [Claims]() { return Claims->MayHaveSetAny(); };
	return CreateWithTransport(MoveTemp(ServiceTransport), InSync);
}
