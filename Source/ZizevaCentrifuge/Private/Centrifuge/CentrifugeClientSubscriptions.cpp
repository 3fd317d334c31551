// The subscriptions of FCentrifugeClient: subscribe and unsubscribe, their replies and pushes, recovery
// after a reconnect, subscription token refresh and the retry after temporary errors.
#include "Centrifuge/CentrifugeClient.h"

#include "CentrifugeProtocol.h"
#include "HAL/UnrealMemory.h"
#include "ZizevaProtoWire.h"

using namespace CentrifugeProtocol;

namespace
{
	// Starts with protobuf defaults, so a field absent from the reply reads as false, 0 or empty.
	struct FSubscribeResult
	{
		bool bExpires = false;
		uint32 Ttl = 0;
		bool bRecoverable = false;
		FString Epoch;
		/** The carried publications: data and offset, in wire order. */
		TArray<TPair<TArray<uint8>, uint64>> Publications;
		bool bRecovered = false;
		uint64 Offset = 0;
		bool bWasRecovering = false;
	};

	/** Reads a SubscribeResult up to the first field that does not decode. */
	FSubscribeResult DecodeSubscribeResult(TArrayView<const uint8> Bytes)
	{
		FSubscribeResult Result;
		FProtoReader Reader(Bytes);
		while (!Reader.AtEnd())
		{
			uint32 Field = 0;
			uint8 WireType = 0;
			if (!Reader.ReadTag(Field, WireType))
			{
				break;
			}
			uint64 Value = 0;
			bool bRead = true;
			// The wire type is checked together with the number. A known number with another wire
			// type goes to the skip branch, which keeps the reader in step with the data.
			if (WireType == WireVarint && (Field == 1 || Field == 2 || Field == 3 || Field == 8 || Field == 9 || Field == 12))
			{
				bRead = Reader.ReadVarint(Value);
				switch (Field)
				{
				case 1: Result.bExpires = Value != 0; break;
				case 2: Result.Ttl = (uint32)Value; break;
				case 3: Result.bRecoverable = Value != 0; break;
				case 8: Result.bRecovered = Value != 0; break;
				case 9: Result.Offset = Value; break;
				// The condition above admits only six numbers, so default stands for field 12. A
				// number added to the condition needs its own case, or it would land here.
				default: Result.bWasRecovering = Value != 0; break;
				}
			}
			else if (WireType == WireLengthDelimited && Field == 6)
			{
				bRead = Reader.ReadString(Result.Epoch);
			}
			else if (WireType == WireLengthDelimited && Field == 7)
			{
				TArrayView<const uint8> PubBytes;
				bRead = Reader.ReadLengthDelimited(PubBytes);
				if (bRead)
				{
					TPair<TArray<uint8>, uint64> Pub(TArray<uint8>(), 0);
					bRead = DecodePublication(PubBytes, Pub.Key, Pub.Value);
					// A publication that fails to decode is left out and ends the whole decoding,
					// keeping those before it.
					if (bRead)
					{
						Result.Publications.Add(MoveTemp(Pub));
					}
				}
			}
			else
			{
				bRead = Reader.SkipField(WireType);
			}
			if (!bRead)
			{
				break;
			}
		}
		return Result;
	}

	/** expires (1) and ttl (2) of a SubRefreshResult, up to the first field that does not decode. */
	void DecodeSubRefreshResult(TArrayView<const uint8> Bytes, bool& bOutExpires, uint32& OutTtl)
	{
		FProtoReader Reader(Bytes);
		while (!Reader.AtEnd())
		{
			uint32 Field = 0;
			uint8 WireType = 0;
			uint64 Value = 0;
			if (!Reader.ReadTag(Field, WireType))
			{
				return;
			}
			if (WireType == WireVarint && (Field == 1 || Field == 2))
			{
				if (!Reader.ReadVarint(Value))
				{
					return;
				}
				if (Field == 1)
				{
					bOutExpires = Value != 0;
				}
				else
				{
					OutTtl = (uint32)Value;
				}
			}
			else if (!Reader.SkipField(WireType))
			{
				return;
			}
		}
	}
}

// ---------------------------------------------------------------------------------------------------------
// FCentrifugeSubscription

void FCentrifugeSubscription::SetToken(const FString& InToken)
{
	Token = InToken;
}

void FCentrifugeSubscription::SetTokenSupplier(FTokenSupplier Supplier)
{
	TokenSupplier = MoveTemp(Supplier);
}

// Records the wish even when nothing can be sent now. A subscription that is already subscribing
// or subscribed is left alone, which avoids a second command for the same channel.
void FCentrifugeSubscription::Subscribe()
{
	bWantSubscribed = true;
	if (State == ECentrifugeSubState::Unsubscribed)
	{
		if (TSharedPtr<FCentrifugeClient, ESPMode::ThreadSafe> Pinned = Client.Pin())
		{
			Pinned->RequestSubscribe(Channel);
		}
	}
}

// Withdraws the wish and disarms the retry before anything else, so a pending OnSubscribeRetry
// does nothing when it fires. The client then does the actual work in RequestUnsubscribe.
void FCentrifugeSubscription::Unsubscribe()
{
	bWantSubscribed = false;
	bResubscribeArmed = false;
	ResubscribeAttempt = 0;
	if (State == ECentrifugeSubState::Unsubscribed)
	{
		return;
	}
	if (TSharedPtr<FCentrifugeClient, ESPMode::ThreadSafe> Pinned = Client.Pin())
	{
		Pinned->RequestUnsubscribe(Channel);
	}
	else
	{
		// With the client gone there is no command to send, so the subscription ends locally and
		// reports the same reason that RequestUnsubscribe gives.
		State = ECentrifugeSubState::Unsubscribed;
		OnUnsubscribed.Broadcast(TEXT("user"));
	}
}

// Forgets offset, epoch and both flags together, since an offset has meaning only within its
// epoch. The next IssueSubscribe then starts fresh instead of asking for recovery.
void FCentrifugeSubscription::DropStreamPosition()
{
	bHasStreamPosition = false;
	bRecoverable = false;
	Offset = 0;
	Epoch.Reset();
}

// ---------------------------------------------------------------------------------------------------------
// FCentrifugeClient

TSharedRef<FCentrifugeSubscription> FCentrifugeClient::FindOrAddSubscription(const FString& Channel, bool& bOutCreated)
{
	if (const TSharedPtr<FCentrifugeSubscription>* Existing = Subscriptions.Find(Channel))
	{
		bOutCreated = false;
		return Existing->ToSharedRef();
	}
	TSharedRef<FCentrifugeSubscription> Sub = MakeShared<FCentrifugeSubscription>();
	Sub->Channel = Channel;
	Sub->Client = AsShared();
	Sub->bWantSubscribed = true;
	Subscriptions.Add(Channel, Sub);
	bOutCreated = true;
	return Sub;
}

// While not connected, a new subscription is just registered with bWantSubscribed set. An existing
// one goes through Subscribe, which does nothing if it is already active.
TSharedRef<FCentrifugeSubscription> FCentrifugeClient::NewSubscription(const FString& Channel)
{
	bool bCreated = false;
	TSharedRef<FCentrifugeSubscription> Sub = FindOrAddSubscription(Channel, bCreated);
	if (!bCreated)
	{
		Sub->Subscribe();
	}
	else if (State == ECentrifugeState::Connected)
	{
		IssueSubscribe(Sub);
	}
	return Sub;
}

TSharedRef<FCentrifugeSubscription> FCentrifugeClient::NewSubscription(const FString& Channel, FTokenSupplier InTokenSupplier)
{
	bool bCreated = false;
	TSharedRef<FCentrifugeSubscription> Sub = FindOrAddSubscription(Channel, bCreated);
	// Installed before subscribing because IssueSubscribe picks its token source at once. On a
	// subscription that is already active, the new supplier is first used at the next token
	// refresh or subscribe.
	Sub->SetTokenSupplier(MoveTemp(InTokenSupplier));
	if (!bCreated)
	{
		Sub->Subscribe();
	}
	else if (State == ECentrifugeState::Connected)
	{
		IssueSubscribe(Sub);
	}
	return Sub;
}

void FCentrifugeClient::RequestSubscribe(const FString& Channel)
{
	const TSharedPtr<FCentrifugeSubscription>* Found = Subscriptions.Find(Channel);
	if (!Found)
	{
		return;
	}
	const TSharedRef<FCentrifugeSubscription> Sub = Found->ToSharedRef();
	Sub->bWantSubscribed = true;
	// Sending needs both an idle subscription and a live connection. Otherwise the wish flag set
	// above is all that remains of the request.
	if (Sub->State == ECentrifugeSubState::Unsubscribed && State == ECentrifugeState::Connected)
	{
		IssueSubscribe(Sub);
	}
}

ECentrifugeSubState::Type FCentrifugeClient::GetSubscriptionState(const FString& Channel) const
{
	const TSharedPtr<FCentrifugeSubscription>* Found = Subscriptions.Find(Channel);
	return Found ? (*Found)->State : ECentrifugeSubState::Unsubscribed;
}

// Starts a subscribe in two steps: the state and pending entry are set now, and the command is
// sent once a token is available. A supplier may answer later, so the second step checks again
// whether the request still stands.
void FCentrifugeClient::IssueSubscribe(const TSharedRef<FCentrifugeSubscription>& Sub)
{
	const uint32 Id = TakeCommandId();
	Sub->State = ECentrifugeSubState::Subscribing;
	Sub->bResubscribeArmed = false;
	// Must come before the token is requested: Continue may run immediately, and it sends nothing
	// unless this id is pending.
	PendingSubscribes.Add(Id, Sub);

	const FString Channel = Sub->Channel;
	// Recovery needs both a position from an earlier subscribe and a server that called the stream
	// recoverable. With offset 42 stored, the command then asks to go on from 42 in the stored
	// epoch.
	const bool bRecover = Sub->bHasStreamPosition && Sub->bRecoverable;
	const uint64 SubOffset = Sub->Offset;
	const FString SubEpoch = Sub->Epoch;
	// Held weakly so that a supplier that keeps the continuation for long does not keep the client
	// alive.
	TWeakPtr<FCentrifugeClient, ESPMode::ThreadSafe> WeakClient = AsShared();
	TFunction<void(const FString&)> Continue = [WeakClient, Id, Channel, bRecover, SubOffset, SubEpoch](const FString& Token)
	{
		TSharedPtr<FCentrifugeClient, ESPMode::ThreadSafe> This = WeakClient.Pin();
		// An unsubscribe or a reconnect in the meantime removes the id from PendingSubscribes, so
		// a late token cannot revive an abandoned request.
		if (!This.IsValid() || !This->PendingSubscribes.Contains(Id) || This->State != ECentrifugeState::Connected)
		{
			return;
		}
		This->RecordOutgoingCommand(Id, ETrafficKind::CentrifugeSubscribe, Channel, TypeName(TEXT("SubscribeRequest")), 0, FString());
		This->SendCommandSubscribe(Id, Channel, bRecover, SubOffset, SubEpoch, Token);
	};
	if (Sub->TokenSupplier)
	{
		Sub->TokenSupplier(MoveTemp(Continue));
	}
	else
	{
		Continue(Sub->Token);
	}
}

void FCentrifugeClient::OnReplySubscribe(uint32 Id, TArrayView<const uint8> Result)
{
	RecordIncomingReply(Id, 0, FString(), TypeName(TEXT("SubscribeResult")), Result.Num());
	TSharedPtr<FCentrifugeSubscription> Sub;
	// An id that is no longer pending belongs to a request given up by an unsubscribe or a
	// reconnect, and its result is ignored.
	if (!PendingSubscribes.RemoveAndCopyValue(Id, Sub) || !Sub.IsValid())
	{
		return;
	}

	FSubscribeResult Decoded = DecodeSubscribeResult(Result);
	// Set before the carried publications are delivered, because DeliverPublicationTo drops
	// publications for a subscription that is not Subscribed.
	Sub->State = ECentrifugeSubState::Subscribed;
	Sub->bRecoverable = Decoded.bRecoverable;
	Sub->Epoch = Decoded.Epoch;
	Sub->Offset = Decoded.Offset;
	Sub->ResubscribeAttempt = 0;

	// Missed messages reach OnPublication before OnSubscribed is broadcast. With a result offset
	// of 10 and publications 8, 9 and 10, the stored offset stays 10 throughout, since delivery
	// never lowers it.
	for (TPair<TArray<uint8>, uint64>& Pub : Decoded.Publications)
	{
		DeliverPublication(Sub->Channel, MoveTemp(Pub.Key), Pub.Value);
	}

	Sub->bHasStreamPosition = true;
	Sub->bExpires = Decoded.bExpires;
	// A refresh is planned only if there is a token to send. A lifetime of 0 sets no timer, which
	// would otherwise be due at once.
	if (Decoded.bExpires && Decoded.Ttl > 0 && Sub->HasTokenSource())
	{
		ScheduleSubRefresh(Sub.ToSharedRef(), Decoded.Ttl);
	}

	FCentrifugeSubscribedContext Context;
	Context.bWasRecovering = Decoded.bWasRecovering;
	Context.bRecovered = Decoded.bRecovered;
	Sub->OnSubscribed.Broadcast(Context);
}

// Remembers the last channel as raw bytes, so a run of pushes on one channel skips both the UTF-8
// conversion and the map lookup. The length is compared first, which keeps the byte comparison
// within both buffers.
void FCentrifugeClient::OnPushPub(TArrayView<const uint8> ChannelBytes, TArray<uint8>&& Data, uint64 PubOffset)
{
	FPushChannel& Last = LastPushChannel;
	const bool bSameChannel = Last.Subscription.IsValid() && Last.Bytes.Num() == ChannelBytes.Num()
		&& FMemory::Memcmp(Last.Bytes.GetData(), ChannelBytes.GetData(), ChannelBytes.Num()) == 0;
	if (!bSameChannel)
	{
		ProtoText::Utf8ToString(ChannelBytes, Last.Text);
		const TSharedPtr<FCentrifugeSubscription>* Found = Subscriptions.Find(Last.Text);
		if (!Found)
		{
			// Clearing the subscription is enough to invalidate the entry: bSameChannel requires a
			// valid one, so the older bytes cannot match on the next push.
			Last.Subscription.Reset();
			return;
		}
		Last.Bytes.Reset();
		Last.Bytes.Append(ChannelBytes.GetData(), ChannelBytes.Num());
		Last.Subscription = *Found;
	}
	// Copies: a handler may push again and change the entry.
	const TSharedPtr<FCentrifugeSubscription> Sub = Last.Subscription;
	DeliverPublicationTo(Sub, Last.Text, MoveTemp(Data), PubOffset);
}

void FCentrifugeClient::DeliverPublication(const FString& Channel, TArray<uint8>&& Data, uint64 PubOffset)
{
	const TSharedPtr<FCentrifugeSubscription>* Found = Subscriptions.Find(Channel);
	if (Found)
	{
		// Copied out of the map because a handler may add subscriptions, and that can move the
		// map's storage and leave Found dangling.
		const TSharedPtr<FCentrifugeSubscription> Sub = *Found;
		DeliverPublicationTo(Sub, Channel, MoveTemp(Data), PubOffset);
	}
}

// Shared end of both paths, live pushes and publications carried by a subscribe reply. Messages
// that arrive after an unsubscribe are dropped here.
void FCentrifugeClient::DeliverPublicationTo(const TSharedPtr<FCentrifugeSubscription>& Sub, const FString& Channel, TArray<uint8>&& Data, uint64 PubOffset)
{
	if (!Sub.IsValid() || Sub->State != ECentrifugeSubState::Subscribed)
	{
		return;
	}
	// Moves the recovery position forward before the handlers run. At position 12, offset 13
	// raises it to 13, while an older offset or 0 leaves it at 12.
	Sub->Offset = FMath::Max(Sub->Offset, PubOffset);

	FZizevaCentrifugePublication Publication;
	Publication.Channel = Channel;
	Publication.Data = MoveTemp(Data);
	Publication.Offset = (int64)PubOffset;
	// Built once and reused, as this code runs for every delivered publication.
	static const FString PublicationType = TypeName(TEXT("Publication"));
	RecordIncomingPush(ETrafficKind::CentrifugePublication, Publication.Channel, (int64)PubOffset, PublicationType, Publication.Data.Num());
	Sub->OnPublication.Broadcast(Publication);
}

void FCentrifugeClient::OnPushJoin(const FString& Channel, const FZizevaCentrifugeClientInfo& Info)
{
	RecordIncomingPush(ETrafficKind::CentrifugeJoin, Channel, 0, TypeName(TEXT("Join")), 0);
	if (const TSharedPtr<FCentrifugeSubscription>* Found = Subscriptions.Find(Channel))
	{
		// The copy keeps the subscription alive while its handlers run, whatever they do to the
		// map.
		const TSharedPtr<FCentrifugeSubscription> Sub = *Found;
		Sub->OnJoin.Broadcast(Info);
	}
}

void FCentrifugeClient::OnPushLeave(const FString& Channel, const FZizevaCentrifugeClientInfo& Info)
{
	RecordIncomingPush(ETrafficKind::CentrifugeLeave, Channel, 0, TypeName(TEXT("Leave")), 0);
	if (const TSharedPtr<FCentrifugeSubscription>* Found = Subscriptions.Find(Channel))
	{
		const TSharedPtr<FCentrifugeSubscription> Sub = *Found;
		Sub->OnLeave.Broadcast(Info);
	}
}

// Handles an unsubscribe started by the server. The stream position is kept, so a following
// subscribe can still ask for recovery.
void FCentrifugeClient::OnPushUnsubscribe(const FString& Channel, uint32 Code, const FString& Reason)
{
	const TSharedPtr<FCentrifugeSubscription>* Found = Subscriptions.Find(Channel);
	if (!Found)
	{
		return;
	}
	const TSharedPtr<FCentrifugeSubscription> Sub = *Found;
	// The refresh timer belongs to the subscription that has just ended, so it is stopped before
	// the handlers run.
	FTSTicker::RemoveTicker(Sub->RefreshTickerHandle);
	Sub->RefreshTickerHandle.Reset();
	Sub->State = ECentrifugeSubState::Unsubscribed;
	Sub->OnUnsubscribed.Broadcast(Reason);
	// Codes from 2500 up lead to a new subscribe, so 2500 resubscribes and 2499 does not. The wish
	// is read after the broadcast, which lets a handler prevent this by calling Unsubscribe.
	if (Code >= 2500 && Sub->bWantSubscribed && State == ECentrifugeState::Connected)
	{
		RequestSubscribe(Channel);
	}
}

void FCentrifugeClient::OnSubscribeRetry(const FString& Channel)
{
	if (State != ECentrifugeState::Connected)
	{
		return;
	}
	const TSharedPtr<FCentrifugeSubscription>* Found = Subscriptions.Find(Channel);
	if (!Found)
	{
		return;
	}
	const TSharedPtr<FCentrifugeSubscription> Sub = *Found;
	// A subscription waiting for its retry stays in Subscribing with the flag armed. Unsubscribe,
	// a newer IssueSubscribe and a reconnect each clear the flag, so an outdated retry ends here.
	if (!Sub->bResubscribeArmed || !Sub->bWantSubscribed || Sub->State != ECentrifugeSubState::Subscribing)
	{
		return;
	}
	Sub->bResubscribeArmed = false;
	// RequestSubscribe acts only on an Unsubscribed subscription, so without this step the retry
	// would send nothing.
	Sub->State = ECentrifugeSubState::Unsubscribed;
	RequestSubscribe(Channel);
}

void FCentrifugeClient::RequestUnsubscribe(const FString& Channel)
{
	const TSharedPtr<FCentrifugeSubscription>* Found = Subscriptions.Find(Channel);
	if (!Found)
	{
		return;
	}
	const TSharedPtr<FCentrifugeSubscription> Sub = *Found;
	// The former state is saved because it decides below whether the server and the handlers need
	// to be told. Calling this on an idle subscription clears its position but sends and
	// broadcasts nothing.
	const ECentrifugeSubState::Type Previous = Sub->State;
	Sub->State = ECentrifugeSubState::Unsubscribed;
	Sub->bWantSubscribed = false;
	Sub->ResubscribeAttempt = 0;
	Sub->DropStreamPosition();

	FTSTicker::RemoveTicker(Sub->RefreshTickerHandle);
	Sub->RefreshTickerHandle.Reset();
	// Dropping the pending requests makes a late subscribe reply go unmatched and stops a token
	// continuation that has not yet sent its command.
	for (auto It = PendingSubscribes.CreateIterator(); It; ++It)
	{
		if (It.Value() == Sub)
		{
			It.RemoveCurrent();
		}
	}

	if (State == ECentrifugeState::Connected && Previous != ECentrifugeSubState::Unsubscribed)
	{
		const uint32 Id = TakeCommandId();
		// Its reply is not awaited, so it has no entry in InFlightCommands.
		RecordCommand(Id, ETrafficKind::CentrifugeUnsubscribe, Channel, TypeName(TEXT("UnsubscribeRequest")), 0);
		SendCommandUnsubscribe(Id, Channel);
	}
	if (Previous != ECentrifugeSubState::Unsubscribed)
	{
		Sub->OnUnsubscribed.Broadcast(TEXT("user"));
	}
}

// Replaces the previous timer, so a subscription has at most one refresh waiting.
void FCentrifugeClient::ScheduleSubRefresh(const TSharedRef<FCentrifugeSubscription>& Sub, uint32 TtlSeconds)
{
	FTSTicker::RemoveTicker(Sub->RefreshTickerHandle);
	const FString Channel = Sub->Channel;
	// The timer holds the subscription weakly and passes the channel name on, so DoSubRefresh
	// looks up whatever is registered when it fires.
	TWeakPtr<FCentrifugeSubscription, ESPMode::ThreadSafe> WeakSub = Sub;
	Sub->RefreshTickerHandle = ArmTimer((double)TtlSeconds, [Channel, WeakSub](FCentrifugeClient& Client)
	{
		if (TSharedPtr<FCentrifugeSubscription, ESPMode::ThreadSafe> Pinned = WeakSub.Pin())
		{
			// This timer has fired, so its handle is cleared before a refresh can lead to a new
			// one.
			Pinned->RefreshTickerHandle.Reset();
		}
		Client.DoSubRefresh(Channel);
	});
}

// Obtains a token and sends it for a channel that is still subscribed. OnReplySubRefresh then
// plans the next round, so the cycle continues from reply to reply.
void FCentrifugeClient::DoSubRefresh(const FString& Channel)
{
	const TSharedPtr<FCentrifugeSubscription>* Found = Subscriptions.Find(Channel);
	if (State != ECentrifugeState::Connected || !Found || (*Found)->State != ECentrifugeSubState::Subscribed)
	{
		return;
	}
	const TSharedPtr<FCentrifugeSubscription> Sub = *Found;
	TWeakPtr<FCentrifugeClient, ESPMode::ThreadSafe> WeakClient = AsShared();
	TFunction<void(const FString&)> Continue = [WeakClient, Channel](const FString& Token)
	{
		TSharedPtr<FCentrifugeClient, ESPMode::ThreadSafe> This = WeakClient.Pin();
		if (!This.IsValid() || This->State != ECentrifugeState::Connected || !This->Subscriptions.Contains(Channel))
		{
			return;
		}
		// The id is taken only once the token has arrived, so a supplier that never answers leaves
		// no pending entry behind.
		const uint32 Id = This->TakeCommandId();
		This->PendingSubRefreshes.Add(Id, Channel);
		This->RecordOutgoingCommand(Id, ETrafficKind::CentrifugeReply, Channel, TypeName(TEXT("SubRefreshRequest")), 0, FString());
		This->SendCommandSubRefresh(Id, Channel, Token);
	};
	if (Sub->TokenSupplier)
	{
		Sub->TokenSupplier(MoveTemp(Continue));
	}
	else
	{
		Continue(Sub->Token);
	}
}

void FCentrifugeClient::OnReplySubRefresh(uint32 Id, TArrayView<const uint8> Result)
{
	FString Channel;
	const bool bKnown = PendingSubRefreshes.RemoveAndCopyValue(Id, Channel);
	RecordIncomingReply(Id, 0, FString(), TypeName(TEXT("SubRefreshResult")), Result.Num());
	bool bExpires = false;
	uint32 Ttl = 0;
	DecodeSubRefreshResult(Result, bExpires, Ttl);
	// The cycle ends when the reply no longer reports an expiry or gives a lifetime of 0. With
	// expires set and a ttl of 300, the next refresh is due in 300 seconds.
	if (!bKnown || !bExpires || Ttl == 0)
	{
		return;
	}
	if (const TSharedPtr<FCentrifugeSubscription>* Found = Subscriptions.Find(Channel))
	{
		ScheduleSubRefresh(Found->ToSharedRef(), Ttl);
	}
}

// Returns every subscription to idle without broadcasting OnUnsubscribed. The wish, offset, epoch
// and recoverable flag are kept on purpose, as IssueSubscribe needs them to resume the stream.
void FCentrifugeClient::ResetSubscriptionStatesForReconnect()
{
	for (TPair<FString, TSharedPtr<FCentrifugeSubscription>>& Entry : Subscriptions)
	{
		FCentrifugeSubscription& Sub = *Entry.Value;
		Sub.State = ECentrifugeSubState::Unsubscribed;
		Sub.bResubscribeArmed = false;
		FTSTicker::RemoveTicker(Sub.RefreshTickerHandle);
		Sub.RefreshTickerHandle.Reset();
	}
	// Ids from the old connection are forgotten, so token continuations still under way for a
	// subscribe find nothing and send nothing.
	PendingSubscribes.Reset();
	PendingSubRefreshes.Reset();
}
