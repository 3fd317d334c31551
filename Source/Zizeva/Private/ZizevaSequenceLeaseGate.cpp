// The lease's side of the sync service: the send gate pushed on every state assignment, the unsynced count
// of the banner and the "SEQUENCE_HELD" notice.
#include "ZizevaSequenceLease.h"

#include "ZizevaSyncService.h"

// OldState serves only to detect entry into a hard state; the block itself follows from NewState
// alone.
void FZizevaSequenceLease::PushSendGate(EZizevaLeaseState OldState, EZizevaLeaseState NewState)
{
	if (!Sync.IsValid())
	{
		return;
	}
	const auto IsHard = [](EZizevaLeaseState InState)
	{
		return InState == EZizevaLeaseState::Held || InState == EZizevaLeaseState::Requested || InState == EZizevaLeaseState::Lost
			|| InState == EZizevaLeaseState::FollowOnly || InState == EZizevaLeaseState::Copy || InState == EZizevaLeaseState::Expired;
	};
	// These three states lift the block. A state outside both this list and IsHard still sets one,
	// but with bHard false.
	if (NewState == EZizevaLeaseState::None || NewState == EZizevaLeaseState::Holder || NewState == EZizevaLeaseState::Unknown)
	{
		Sync->SetSendBlock(FString(), FString(), false);
		return;
	}
	const FString Reason = BlockReason().ToString();
	const bool bHard = IsHard(NewState);
	Sync->SetSendBlock(Target.SequenceGuid, Reason, bHard);
	// The link is invalidated only on crossing into the hard group: Holder to Lost does it, while
	// Requested to Held just refreshes the block and its reason.
	if (bHard && !IsHard(OldState))
	{
		Sync->InvalidateLink(Reason);
	}
}

int32 FZizevaSequenceLease::GetUnsyncedCount() const
{
	return Sync.IsValid() ? Sync->GetUnsyncedCount() : 0;
}

void FZizevaSequenceLease::BindSync()
{
	if (!Sync.IsValid())
	{
		return;
	}
	// AsShared needs a lease already owned by a shared pointer, so this cannot run in the
	// constructor. The weak capture keeps the delegate from prolonging the lease's life.
	TWeakPtr<FZizevaSequenceLease> WeakLease = AsShared();
	SequenceHeldHandle = Sync->OnSequenceHeld.AddLambda([WeakLease](const FString& SequenceGuid, const FString& Message)
	{
		if (const TSharedPtr<FZizevaSequenceLease> This = WeakLease.Pin())
		{
			This->HandleSequenceHeld(SequenceGuid, Message);
		}
	});
}

void FZizevaSequenceLease::UnbindSync()
{
	if (!Sync.IsValid())
	{
		return;
	}
	// A lease that never bound, or has already unbound, leaves the service's current block
	// untouched.
	if (SequenceHeldHandle.IsValid())
	{
		Sync->OnSequenceHeld.Remove(SequenceHeldHandle);
		SequenceHeldHandle.Reset();
		Sync->SetSendBlock(FString(), FString(), false);
	}
}
