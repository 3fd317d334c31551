// The lease's RPCs over the API holder's sequencer-sync client. A claim, request or answer asked while the
// holder is gone or shut down answers at once with the holder's shut-down failure. A release is owed to the service
// through the API holder's record of what the editor owes (FZizevaOwed): it goes after the claims of the same lease still
// on their way, answered or not, and a claim after the release asked before it; it goes again while the service is away or
// too busy for it, as the user whose lease it is whatever sign-in the session has meanwhile, and once more after a claim it
// went after without that claim's answer can no longer land, unless the lease was claimed again since.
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
	// When the claim whose answer is handed on went: one held behind a release went later than it was asked.
	const TSharedRef<double> ClaimWent = MakeShared<double>(0.0);
	FTransport ServiceTransport;
	ServiceTransport.ClaimSequence = [WeakApi, Claims, ClaimWent](const FZizevaUnrealV1ClaimSequenceRequest& Request, const FTimespan& Deadline, FClaimDone Done)
	{
		const TSharedPtr<FZizevaApi> Holder = WeakApi.Pin();
		if (!Holder.IsValid() || Holder->IsShutDown())
		{
			Done(false, FZizevaUnrealV1ClaimSequenceResponse(), FZizevaApi::ShutDownError(), FDateTime(), false);
			return;
		}
		const auto Call = Holder->Sync()->ClaimSequence(Request);
		Call->Timeout = Deadline;
		Call->OnComplete.AddLambda([Done = MoveTemp(Done), ClaimWent, WeakCall = Call.ToWeakPtr()](const TProtoResult<FZizevaUnrealV1ClaimSequenceResponse>& Result)
		{
			const TSharedPtr<FConnectCallCore> Answered = WeakCall.Pin();
			*ClaimWent = Answered.IsValid() ? Answered->GetLatestSendSeconds() : 0.0;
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
	const TWeakPtr<FZizevaOwed> WeakOwed = Api->GetOwed();
	ServiceTransport.ReleaseSequence = [WeakOwed, Claims](const FZizevaUnrealV1ReleaseSequenceRequest& Request, const FString& AsUser)
	{
		const TSharedPtr<FZizevaOwed> Owed = WeakOwed.Pin();
		if (!Owed.IsValid())
		{
			return;
		}
		const FString Key = LeaseOf(Request.ProjectId, Request.SequenceGuid, Request.SessionId);
		const TSharedPtr<FZizevaSignIn> SignIn = AsUser.IsEmpty() ? TSharedPtr<FZizevaSignIn>(Owed->CurrentSignIn()) : nullptr;
		FZizevaOwedWord Word;
		Word.Call = EZizevaOwedCall::ReleaseSequence;
		// One user's release takes the place of that user's release before it; another user's, signed in in this editor
		// session since, is of that user's claims, and the first user's goes on as the first user.
		Word.UserId = SignIn.IsValid() ? SignIn->UserId : AsUser;
		Word.Thing = Key + TEXT("|") + Word.UserId;
		Word.Request = Request.ToJson();
		Word.What = TEXT("lease");
		// The claims' record outlives the lease as long as a release is owed: it orders the release after the claims, and says
		// whether it still matters.
		FZizevaOwedHooks Hooks;
		Hooks.BeforeStart = [Claims, Key](const TSharedRef<FConnectCallCore>& Call) { Claims->Withdraw(Key, Call); };
		// Claimed again since: the lease is the claim's to keep.
		Hooks.StillMatters = [Claims, Key]() { return !Claims->IsAnnounced(Key); };
		Hooks.Said = [Claims, Key](const FConnectCallCore& Call, bool bOk, const FZizevaProtoError& Error, bool bAnswered)
		{
			// Said only as far as it is known: a claim it goes after may still land after it, or none reached the service.
			UE_LOG(LogZizevaLease, Log, TEXT("%s"), *Claims->DescribeWithdrawal(Key, Call, bOk, Error, bAnswered, TEXT("lease"), TEXT("release"), TEXT("released"), TEXT("a claim")));
		};
		Owed->Owe(MoveTemp(Word), SignIn, MoveTemp(Hooks));
	};
	ServiceTransport.MayHaveClaimed = [Claims]() { return Claims->MayHaveSetAny(); };
	ServiceTransport.ClaimSentSeconds = [ClaimWent]() { return *ClaimWent; };
	return CreateWithTransport(MoveTemp(ServiceTransport), InSync);
}
