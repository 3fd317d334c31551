// The lease's RPCs over the API holder's sequencer-sync client. A claim, request or answer asked while the
// holder is gone or shut down answers at once with the holder's shut-down failure.
#include "ZizevaSequenceLease.h"

#include "Connect/ZizevaConnectCall.h"
#include "ZizevaApi.h"
#include "ZizevaSyncService.h"
#include "zizeva/unreal/v1/ZizevaUnrealV1Sync.h"

namespace ZizevaSequenceLeaseTransport
{
	/** Claims, requests and answers give up after this long; the release has no deadline. */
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
}

TSharedRef<FZizevaSequenceLease> FZizevaSequenceLease::Create(const TSharedRef<FZizevaApi>& Api, const TSharedRef<FZizevaSyncService>& InSync)
{
	using namespace ZizevaSequenceLeaseTransport;
	const TWeakPtr<FZizevaApi> WeakApi = Api;
	FTransport ServiceTransport;
	ServiceTransport.ClaimSequence = [WeakApi](const FZizevaUnrealV1ClaimSequenceRequest& Request, FClaimDone Done)
	{
		const TSharedPtr<FZizevaApi> Holder = WeakApi.Pin();
		if (!Holder.IsValid() || Holder->IsShutDown())
		{
			Done(false, FZizevaUnrealV1ClaimSequenceResponse(), FZizevaApi::ShutDownError());
			return;
		}
		const auto Call = Holder->Sync()->ClaimSequence(Request);
		Call->Timeout = CallDeadline;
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
	ServiceTransport.ReleaseSequence = [WeakApi](const FZizevaUnrealV1ReleaseSequenceRequest& Request)
	{
		const TSharedPtr<FZizevaApi> Holder = WeakApi.Pin();
		if (Holder.IsValid() && !Holder->IsShutDown())
		{
			Holder->Sync()->ReleaseSequence(Request, [](const TProtoResult<FZizevaUnrealV1ReleaseSequenceResponse>&) {});
		}
	};
	return CreateWithTransport(MoveTemp(ServiceTransport), InSync);
}
