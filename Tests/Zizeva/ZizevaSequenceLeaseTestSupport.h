// Leases for the suites that need the edit lease in a given state without a service.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaSequenceLease.h"
#include "zizeva/unreal/v1/ZizevaUnrealV1Sync.h"

namespace ZizevaLeaseTest
{
	/** The lease target of a sequence linked to a project, with its path known to the service. */
	inline FZizevaLeaseTarget TargetOf(const FString& ProjectId, const FString& SequenceGuid, const UObject& Sequence)
	{
		FZizevaLeaseTarget Target;
		Target.ProjectId = ProjectId;
		Target.SequenceGuid = SequenceGuid;
		Target.SequencePath = Sequence.GetPathName();
		Target.SequenceName = Sequence.GetName();
		Target.bServerPathKnown = true;
		return Target;
	}

	/** A lease on Target (this editor: session "sess-me" of user "me") whose claim Ada's editor holds. */
	inline TSharedRef<FZizevaSequenceLease> HeldElsewhere(const FZizevaLeaseTarget& Target, const TSharedPtr<FZizevaSyncService>& Sync)
	{
		FZizevaSequenceLease::FTransport Transport;
		Transport.ClaimSequence = [](const FZizevaUnrealV1ClaimSequenceRequest&, const FTimespan&, FZizevaSequenceLease::FClaimDone Done)
		{
			FZizevaUnrealV1SequenceLease Held;
			Held.HolderUserId = TEXT("ada");
			Held.HolderSessionId = TEXT("sess-ada");
			Held.HolderName = TEXT("Ada");
			FZizevaUnrealV1ClaimSequenceResponse Response;
			Response.State = TEXT("held");
			Response.SetLease(Held);
			Done(true, Response, FZizevaProtoError(), FDateTime(), false);
		};
		const TSharedRef<FZizevaSequenceLease> Lease = FZizevaSequenceLease::CreateWithTransport(Transport, Sync);
		Lease->SetSessionId(TEXT("sess-me"));
		Lease->SetUserId(TEXT("me"));
		Lease->SetTarget(Target);
		return Lease;
	}
}
