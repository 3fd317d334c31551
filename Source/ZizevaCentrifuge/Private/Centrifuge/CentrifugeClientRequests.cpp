// The channel requests of FCentrifugeClient: publish with the offline buffer, history, presence and
// presence statistics; and the same operations on a subscription's channel.
#include "Centrifuge/CentrifugeClient.h"

#include "CentrifugeProtocol.h"
#include "ZizevaProtoWire.h"

using namespace CentrifugeProtocol;

// A present socket object is not enough: the state must be Connected as well, and a running
// FailOfflineBuffer blocks requests, so a callback that reacts to its failure by asking again is
// refused at once.
bool FCentrifugeClient::CanSendRequests() const
{
	return !bFailingPending && State == ECentrifugeState::Connected && WebSocket.IsValid();
}

void FCentrifugeClient::Publish(const FString& Channel, const TArray<uint8>& Data, FPublishCallback Callback)
{
	PublishBuffered(Channel, Data, bPublishBufferedByDefault, MoveTemp(Callback));
}

// Takes one of three ways: send now when connected, keep the message for FlushOfflinePublishBuffer
// when offline and buffering is allowed, or fail the callback. An unauthorized client does not
// buffer.
void FCentrifugeClient::PublishBuffered(const FString& Channel, const TArray<uint8>& Data, bool bBufferIfOffline, FPublishCallback Callback)
{
	// Tested before the buffer, because callbacks run by FailOfflineBuffer may publish again, and
	// those messages must not refill the buffer that is being emptied.
	if (bFailingPending)
	{
		if (Callback)
		{
			Callback(false, TEXT("disconnected"));
		}
		return;
	}
	if (State == ECentrifugeState::Connected && WebSocket.IsValid())
	{
		const uint32 Id = TakeCommandId();
		// The callback is stored under its id before the command goes out, so OnReplyPublish can
		// find it. Without a callback nothing is stored, and the reply is merely recorded.
		if (Callback)
		{
			PendingPublishes.Add(Id, MoveTemp(Callback));
		}
		RecordOutgoingCommand(Id, ETrafficKind::CentrifugePublishCmd, Channel, TypeName(TEXT("PublishRequest")), Data.Num(), FString());
		SendCommandPublish(Id, Channel, Data);
		return;
	}
	if (bBufferIfOffline && !bUnauthorized)
	{
		// Makes room by dropping the oldest entries. With a capacity of 2 and A, B waiting,
		// publishing C fails A and leaves B, C. With a capacity of 0 the loop empties the buffer,
		// and the new message falls through to "not connected".
		while (OfflinePublishBuffer.Num() > 0 && OfflinePublishBuffer.Num() >= OfflineBufferCapacity)
		{
			// Moved out and removed before its callback runs, since the callback may publish again
			// and change the buffer.
			FCentrifugeOfflinePublish Dropped = MoveTemp(OfflinePublishBuffer[0]);
			OfflinePublishBuffer.RemoveAt(0);
			if (Dropped.Callback)
			{
				Dropped.Callback(false, TEXT("offline buffer overflow (dropped)"));
			}
		}
		if (OfflineBufferCapacity > 0)
		{
			FCentrifugeOfflinePublish Entry;
			Entry.Channel = Channel;
			Entry.Data = Data;
			Entry.Callback = MoveTemp(Callback);
			OfflinePublishBuffer.Add(MoveTemp(Entry));
			return;
		}
	}
	if (Callback)
	{
		Callback(false, TEXT("not connected"));
	}
}

// Unlike a publish, a history request is not kept while offline: the callback fails immediately
// with empty results. When sent, the callback waits in PendingHistory under the command id until
// OnReplyHistory takes it.
void FCentrifugeClient::History(const FString& Channel, int32 Limit, FHistoryCallback Callback)
{
	if (!CanSendRequests())
	{
		if (Callback)
		{
			Callback(false, TArray<FZizevaCentrifugePublication>(), FString(), 0, TEXT("not connected"));
		}
		return;
	}
	const uint32 Id = TakeCommandId();
	if (Callback)
	{
		PendingHistory.Add(Id, MoveTemp(Callback));
	}
	RecordOutgoingCommand(Id, ETrafficKind::CentrifugeHistory, Channel, TypeName(TEXT("HistoryRequest")), 0, FString());
	SendCommandHistory(Id, Channel, Limit);
}

// Follows the same pattern as History, with PendingPresence holding the callback. The id is what
// ties the reply to this call, so several requests for one channel can be open together.
void FCentrifugeClient::Presence(const FString& Channel, FPresenceCallback Callback)
{
	if (!CanSendRequests())
	{
		if (Callback)
		{
			Callback(false, TMap<FString, FZizevaCentrifugeClientInfo>(), TEXT("not connected"));
		}
		return;
	}
	const uint32 Id = TakeCommandId();
	if (Callback)
	{
		PendingPresence.Add(Id, MoveTemp(Callback));
	}
	RecordOutgoingCommand(Id, ETrafficKind::CentrifugePresence, Channel, TypeName(TEXT("PresenceRequest")), 0, FString());
	SendCommandPresence(Id, Channel);
}

void FCentrifugeClient::PresenceStats(const FString& Channel, FPresenceStatsCallback Callback)
{
	if (!CanSendRequests())
	{
		if (Callback)
		{
			Callback(false, 0, 0, TEXT("not connected"));
		}
		return;
	}
	const uint32 Id = TakeCommandId();
	// A request without a callback is still sent and recorded, but leaves no pending entry, so
	// OnReplyPresenceStats returns before decoding its result.
	if (Callback)
	{
		PendingPresenceStats.Add(Id, MoveTemp(Callback));
	}
	RecordOutgoingCommand(Id, ETrafficKind::CentrifugePresenceStats, Channel, TypeName(TEXT("PresenceStatsRequest")), 0, FString());
	SendCommandPresenceStats(Id, Channel);
}

void FCentrifugeClient::OnReplyPublish(uint32 Id)
{
	RecordIncomingReply(Id, 0, FString(), TypeName(TEXT("PublishResult")), 0);
	FPublishCallback Callback;
	// Removing the entry before the call means a callback that publishes again can add to the map
	// freely, and a second reply with the same id finds nothing. No null test is needed, as
	// PublishBuffered stores only callbacks that are set.
	if (PendingPublishes.RemoveAndCopyValue(Id, Callback))
	{
		Callback(true, FString());
	}
}

// Decodes the protobuf result by hand: field 1 repeats once for each publication, field 2 is the
// epoch and field 3 the top offset. Decoding stops at the first broken field, and the callback
// receives what was read up to then.
void FCentrifugeClient::OnReplyHistory(uint32 Id, TArrayView<const uint8> Result)
{
	RecordIncomingReply(Id, 0, FString(), TypeName(TEXT("HistoryResult")), Result.Num());
	FHistoryCallback Callback;
	if (!PendingHistory.RemoveAndCopyValue(Id, Callback))
	{
		return;
	}
	// These defaults stand for fields absent from the message, since protobuf leaves out default
	// values: an empty result gives no publications, an empty epoch and offset 0.
	TArray<FZizevaCentrifugePublication> Publications;
	FString Epoch;
	uint64 TopOffset = 0;
	FProtoReader Reader(Result);
	while (!Reader.AtEnd())
	{
		uint32 Field = 0;
		uint8 WireType = 0;
		if (!Reader.ReadTag(Field, WireType))
		{
			break;
		}
		bool bRead = true;
		if (Field == 1 && WireType == WireLengthDelimited)
		{
			TArrayView<const uint8> PubBytes;
			bRead = Reader.ReadLengthDelimited(PubBytes);
			if (bRead)
			{
				FZizevaCentrifugePublication Publication;
				uint64 PubOffset = 0;
				bRead = DecodePublication(PubBytes, Publication.Data, PubOffset);
				Publication.Offset = (int64)PubOffset;
				// A publication that fails to decode is not added, and it also ends the outer loop
				// through bRead.
				if (bRead)
				{
					Publications.Add(MoveTemp(Publication));
				}
			}
		}
		else if (Field == 2 && WireType == WireLengthDelimited)
		{
			bRead = Reader.ReadString(Epoch);
		}
		else if (Field == 3 && WireType == WireVarint)
		{
			bRead = Reader.ReadVarint(TopOffset);
		}
		else
		{
			// Unknown fields, and known numbers with an unexpected wire type, are stepped over so
			// that newer servers can add fields.
			bRead = Reader.SkipField(WireType);
		}
		if (!bRead)
		{
			break;
		}
	}
	Callback(true, Publications, Epoch, (int64)TopOffset, FString());
}

// Builds the client map from a protobuf map field, which arrives as repeated entries of field 1,
// each a small message of its own. The outer reader walks the entries and a second reader walks
// the inside of each one.
void FCentrifugeClient::OnReplyPresence(uint32 Id, TArrayView<const uint8> Result)
{
	RecordIncomingReply(Id, 0, FString(), TypeName(TEXT("PresenceResult")), Result.Num());
	FPresenceCallback Callback;
	if (!PendingPresence.RemoveAndCopyValue(Id, Callback))
	{
		return;
	}
	TMap<FString, FZizevaCentrifugeClientInfo> Clients;
	FProtoReader Reader(Result);
	bool bFailed = false;
	while (!bFailed && !Reader.AtEnd())
	{
		uint32 Field = 0;
		uint8 WireType = 0;
		if (!Reader.ReadTag(Field, WireType))
		{
			break;
		}
		if (Field != 1 || WireType != WireLengthDelimited)
		{
			// The failure flag ends the loop through its condition, so continue is enough here.
			bFailed = !Reader.SkipField(WireType);
			continue;
		}
		TArrayView<const uint8> EntryBytes;
		if (!Reader.ReadLengthDelimited(EntryBytes))
		{
			break;
		}
		// One map entry: key (1) and value (2).
		FString Key;
		FZizevaCentrifugeClientInfo Info;
		FProtoReader Entry(EntryBytes);
		// Key and value are accepted in either order, and a missing one keeps its default. A
		// failure inside the entry sets bFailed, which ends both loops.
		while (!Entry.AtEnd())
		{
			uint32 EntryField = 0;
			uint8 EntryWireType = 0;
			if (!Entry.ReadTag(EntryField, EntryWireType))
			{
				bFailed = true;
				break;
			}
			if (EntryField == 1 && EntryWireType == WireLengthDelimited)
			{
				bFailed = !Entry.ReadString(Key);
			}
			else if (EntryField == 2 && EntryWireType == WireLengthDelimited)
			{
				TArrayView<const uint8> InfoBytes;
				bFailed = !Entry.ReadLengthDelimited(InfoBytes);
				if (!bFailed)
				{
					// Cleared first so that a repeated value field replaces the earlier one and no
					// members of the two are mixed.
					Info = FZizevaCentrifugeClientInfo();
					bFailed = !DecodeClientInfo(InfoBytes, Info);
				}
			}
			else
			{
				bFailed = !Entry.SkipField(EntryWireType);
			}
			if (bFailed)
			{
				break;
			}
		}
		// A partly decoded entry is left out, while entries finished before it stay. If a key
		// occurs twice, the later entry replaces the earlier one.
		if (!bFailed)
		{
			Clients.Add(Key, MoveTemp(Info));
		}
	}
	Callback(true, Clients, FString());
}

void FCentrifugeClient::OnReplyPresenceStats(uint32 Id, TArrayView<const uint8> Result)
{
	RecordIncomingReply(Id, 0, FString(), TypeName(TEXT("PresenceStatsResult")), Result.Num());
	FPresenceStatsCallback Callback;
	if (!PendingPresenceStats.RemoveAndCopyValue(Id, Callback))
	{
		return;
	}
	int32 NumClients = 0;
	int32 NumUsers = 0;
	FProtoReader Reader(Result);
	while (!Reader.AtEnd())
	{
		uint32 Field = 0;
		uint8 WireType = 0;
		uint64 Value = 0;
		if (!Reader.ReadTag(Field, WireType))
		{
			break;
		}
		// Field 1 is the client count and field 2 the user count. Either one stays 0 when it is
		// absent from the result.
		if ((Field == 1 || Field == 2) && WireType == WireVarint)
		{
			if (!Reader.ReadVarint(Value))
			{
				break;
			}
			(Field == 1 ? NumClients : NumUsers) = (int32)(uint32)Value;
		}
		else if (!Reader.SkipField(WireType))
		{
			break;
		}
	}
	Callback(true, NumClients, NumUsers, FString());
}

// Sends the waiting messages in the order they were published, by way of the ordinary Publish
// path.
void FCentrifugeClient::FlushOfflinePublishBuffer()
{
	// The list is taken out first because Publish can append to OfflinePublishBuffer if the
	// connection is no longer usable, and callbacks may publish too. Looping over the member
	// itself would then walk an array that is changing.
	TArray<FCentrifugeOfflinePublish> Buffered = MoveTemp(OfflinePublishBuffer);
	OfflinePublishBuffer.Reset();
	for (FCentrifugeOfflinePublish& Entry : Buffered)
	{
		Publish(Entry.Channel, Entry.Data, MoveTemp(Entry.Callback));
	}
}

// Fails the buffered messages with the given reason, oldest first. The guard restores the former
// value of bFailingPending on leaving, so publishing works again afterwards.
void FCentrifugeClient::FailOfflineBuffer(const FString& Reason)
{
	TGuardValue<bool> Failing(bFailingPending, true);
	TArray<FCentrifugeOfflinePublish> Buffered = MoveTemp(OfflinePublishBuffer);
	OfflinePublishBuffer.Reset();
	for (FCentrifugeOfflinePublish& Entry : Buffered)
	{
		if (Entry.Callback)
		{
			Entry.Callback(false, Reason);
		}
	}
}

// ---------------------------------------------------------------------------------------------------------
// The same requests on a subscription's channel

void FCentrifugeSubscription::Publish(const TArray<uint8>& Data, TFunction<void(bool, FString)> Callback)
{
	// Pinning keeps the client alive for the length of the call, even if a callback drops the last
	// outside reference. The subscription's own state is not checked, so publishing does not
	// require being subscribed.
	if (TSharedPtr<FCentrifugeClient, ESPMode::ThreadSafe> Pinned = Client.Pin())
	{
		Pinned->Publish(Channel, Data, MoveTemp(Callback));
	}
	else if (Callback)
	{
		Callback(false, TEXT("client gone"));
	}
}

void FCentrifugeSubscription::PublishBuffered(const TArray<uint8>& Data, bool bBufferIfOffline, TFunction<void(bool, FString)> Callback)
{
	if (TSharedPtr<FCentrifugeClient, ESPMode::ThreadSafe> Pinned = Client.Pin())
	{
		Pinned->PublishBuffered(Channel, Data, bBufferIfOffline, MoveTemp(Callback));
	}
	else if (Callback)
	{
		Callback(false, TEXT("client gone"));
	}
}

void FCentrifugeSubscription::History(int32 Limit, TFunction<void(bool, const TArray<FZizevaCentrifugePublication>&, FString, int64, FString)> Callback)
{
	// A missing client is reported through the same callback as other failures, with empty
	// results, so the caller has one path to handle.
	if (TSharedPtr<FCentrifugeClient, ESPMode::ThreadSafe> Pinned = Client.Pin())
	{
		Pinned->History(Channel, Limit, MoveTemp(Callback));
	}
	else if (Callback)
	{
		Callback(false, TArray<FZizevaCentrifugePublication>(), FString(), 0, TEXT("client gone"));
	}
}

void FCentrifugeSubscription::Presence(TFunction<void(bool, const TMap<FString, FZizevaCentrifugeClientInfo>&, FString)> Callback)
{
	if (TSharedPtr<FCentrifugeClient, ESPMode::ThreadSafe> Pinned = Client.Pin())
	{
		Pinned->Presence(Channel, MoveTemp(Callback));
	}
	else if (Callback)
	{
		Callback(false, TMap<FString, FZizevaCentrifugeClientInfo>(), TEXT("client gone"));
	}
}

void FCentrifugeSubscription::PresenceStats(TFunction<void(bool, int32, int32, FString)> Callback)
{
	if (TSharedPtr<FCentrifugeClient, ESPMode::ThreadSafe> Pinned = Client.Pin())
	{
		Pinned->PresenceStats(Channel, MoveTemp(Callback));
	}
	else if (Callback)
	{
		Callback(false, 0, 0, TEXT("client gone"));
	}
}
