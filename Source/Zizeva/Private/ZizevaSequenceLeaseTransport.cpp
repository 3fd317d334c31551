// The lease's RPCs over the API holder's sequencer-sync client. A claim, request or answer asked while the
// holder is gone or shut down answers at once with the holder's shut-down failure. A release goes after the claims of
// the same lease still on their way, and a claim after the release asked before it.
#include "ZizevaSequenceLease.h"

#include "Connect/ZizevaConnectAnnounceCalls.h"
#include "Connect/ZizevaConnectCall.h"
#include "ZizevaApi.h"
#include "ZizevaSyncService.h"
#include "zizeva/unreal/v1/ZizevaUnrealV1Sync.h"

namespace ZizevaSequenceLeaseTransport
{
	/** Requests and answers give up after this long (a claim after the lease's own deadline); the release has no
	 *  deadline. */
	const FTimespan CallDeadline = FTimespan::FromSeconds(30.0);

	/** A request or answer completion: the answer's lease when it carries one. */
	template <typename ResponseType>
	void CompleteWithLease(const TProtoResult<ResponseType>& Result, const FZizevaSequenceLease::FLeaseDone& Done)
	{
		if (Result.bOk)
		{
			const ResponseType& Response = Result.Value();
			Done(true, Response.bHasLease ? &Response.Lease : nullptr, FZizevaProtoError());
		}
		else
		{
			Done(false, nullptr, Result.Error());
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
	// The claims on their way, which a release of the same lease goes after.
	const TSharedRef<FConnectAnnounceCalls> Claims = MakeShared<FConnectAnnounceCalls>();
	FTransport ServiceTransport;
	ServiceTransport.ClaimSequence = [WeakApi, Claims](const FZizevaUnrealV1ClaimSequenceRequest& Request, const FTimespan& Deadline, FClaimDone Done)
	{
		const TSharedPtr<FZizevaApi> Holder = WeakApi.Pin();
		if (!Holder.IsValid() || Holder->IsShutDown())
		{
			Done(false, FZizevaUnrealV1ClaimSequenceResponse(), FZizevaApi::ShutDownError());
			return;
		}
		const auto Call = Holder->Sync()->ClaimSequence(Request);
		Call->Timeout = Deadline;
		Call->OnComplete.AddLambda([Done = MoveTemp(Done)](const TProtoResult<FZizevaUnrealV1ClaimSequenceResponse>& Result)
		{
			if (Result.bOk)
			{
				Done(true, Result.Value(), FZizevaProtoError());
			}
			else
			{
				Done(false, FZizevaUnrealV1ClaimSequenceResponse(), Result.Error());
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
			Done(false, nullptr, FZizevaApi::ShutDownError());
			return;
		}
		const auto Call = Holder->Sync()->RequestSequence(Request);
		Call->Timeout = CallDeadline;
		Call->OnComplete.AddLambda([Done = MoveTemp(Done)](const TProtoResult<FZizevaUnrealV1RequestSequenceResponse>& Result)
		{
			CompleteWithLease(Result, Done);
		});
		Call->Start();
	};
	ServiceTransport.AnswerSequence = [WeakApi](const FZizevaUnrealV1AnswerSequenceRequest& Request, FLeaseDone Done)
	{
		const TSharedPtr<FZizevaApi> Holder = WeakApi.Pin();
		if (!Holder.IsValid() || Holder->IsShutDown())
		{
			Done(false, nullptr, FZizevaApi::ShutDownError());
			return;
		}
		const auto Call = Holder->Sync()->AnswerSequence(Request);
		Call->Timeout = CallDeadline;
		Call->OnComplete.AddLambda([Done = MoveTemp(Done)](const TProtoResult<FZizevaUnrealV1AnswerSequenceResponse>& Result)
		{
			CompleteWithLease(Result, Done);
		});
		Call->Start();
	};
	ServiceTransport.ReleaseSequence = [WeakApi, Claims](const FZizevaUnrealV1ReleaseSequenceRequest& Request)
	{
		const TSharedPtr<FZizevaApi> Holder = WeakApi.Pin();
		if (Holder.IsValid() && !Holder->IsShutDown())
		{
			const auto Call = Holder->Sync()->ReleaseSequence(Request);
			const FString Key = LeaseOf(Request.ProjectId, Request.SequenceGuid, Request.SessionId);
			Call->OnComplete.AddLambda([WeakClaims = Claims.ToWeakPtr(), Key, WeakCall = Call.ToWeakPtr()](const TProtoResult<FZizevaUnrealV1ReleaseSequenceResponse>& Result)
			{
				// Said only as far as it is known: a claim it goes after may still land after it, or none reached the service.
				const TSharedPtr<FConnectAnnounceCalls> Kept = WeakClaims.Pin();
				const TSharedPtr<FConnectCallCore> Ended = WeakCall.Pin();
				if (!Kept.IsValid() || !Ended.IsValid())
				{
					return;
				}
				const FString Line = Kept->DescribeWithdrawal(Key, *Ended, Result.bOk, Result.bOk ? FZizevaProtoError() : Result.Error(),
					Result.Headers.Entries.Num() > 0, TEXT("lease"), TEXT("release"), TEXT("released"), TEXT("a claim"));
				UE_LOG(LogZizevaLease, Log, TEXT("%s"), *Line);
			});
			Claims->Withdraw(Key, Call);
			Call->Start();
		}
	};
	ServiceTransport.MayHaveClaimed = [Claims]() { return Claims->MayHaveSetAny(); };
	return CreateWithTransport(MoveTemp(ServiceTransport), InSync);
}
