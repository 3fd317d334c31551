// The wire layer of FCentrifugeClient: command frames and the transmit queue, the receive buffer and its
// frame parser, reply and push dispatch, error routing and the failing of waiting requests.
#include "Centrifuge/CentrifugeClient.h"

#include "CentrifugeProtocol.h"
#include "IWebSocket.h"
#include "ZizevaCentrifugeLog.h"
#include "ZizevaOutsideText.h"
#include "ZizevaProtoWire.h"

using namespace CentrifugeProtocol;

namespace
{
	void WriteStringField(FProtoWriter& Writer, uint32 Field, const FString& Text)
	{
		if (!Text.IsEmpty())
		{
			Writer.WriteTag(Field, WireLengthDelimited);
			Writer.WriteString(Text);
		}
	}

	/** What DispatchReply keeps of a Reply: the id, the error and views of the result and push fields. */
	struct FReplyFields
	{
		uint32 Id = 0;
		bool bHasError = false;
		uint32 ErrorCode = 0;
		FString ErrorMessage;
		bool bErrorTemporary = false;
		TOptional<TArrayView<const uint8>> Push;
		TOptional<TArrayView<const uint8>> Connect;
		TOptional<TArrayView<const uint8>> Subscribe;
		TOptional<TArrayView<const uint8>> Publish;
		TOptional<TArrayView<const uint8>> Presence;
		TOptional<TArrayView<const uint8>> PresenceStats;
		TOptional<TArrayView<const uint8>> History;
		TOptional<TArrayView<const uint8>> Refresh;
		TOptional<TArrayView<const uint8>> SubRefresh;

		bool HasAnyResult() const
		{
			return Push.IsSet() || Connect.IsSet() || Subscribe.IsSet() || Publish.IsSet() || Presence.IsSet()
				|| PresenceStats.IsSet() || History.IsSet() || Refresh.IsSet() || SubRefresh.IsSet();
		}
	};

	/** Reads an Error: code (1), message (2), temporary (3). A failure ends it, keeping what was read. */
	void DecodeError(TArrayView<const uint8> Bytes, FReplyFields& Out)
	{
		FProtoReader Reader(Bytes);
		while (!Reader.AtEnd())
		{
			uint32 Field = 0;
			uint8 WireType = 0;
			if (!Reader.ReadTag(Field, WireType))
			{
				return;
			}
			uint64 Value = 0;
			if (Field == 1 && WireType == WireVarint)
			{
				if (!Reader.ReadVarint(Value))
				{
					return;
				}
				Out.ErrorCode = (uint32)Value;
			}
			else if (Field == 2 && WireType == WireLengthDelimited)
			{
				if (!Reader.ReadString(Out.ErrorMessage))
				{
					return;
				}
			}
			else if (Field == 3 && WireType == WireVarint)
			{
				if (!Reader.ReadBool(Out.bErrorTemporary))
				{
					return;
				}
			}
			else if (!Reader.SkipField(WireType))
			{
				return;
			}
		}
	}

	/** One field of a message of which only the start arrived. */
	struct FHeadField
	{
		uint32 Number = 0;
		uint8 WireType = 0;
		uint64 Varint = 0;
		/** A length-delimited field's bytes, as far as they arrived. */
		TArrayView<const uint8> Bytes;
		/** All of a length-delimited field's bytes arrived. */
		bool bWhole = true;
	};

	/**
	 * Visits the fields of a message of which only Head arrived: varint fields with their value, length-delimited
	 * ones with the part of their bytes that arrived. Stops after a length-delimited field that runs past Head,
	 * and at a field that does not decode.
	 */
	void ReadFieldsOfHead(TArrayView<const uint8> Head, TFunctionRef<void(const FHeadField&)> Visit)
	{
		FProtoReader Reader(Head);
		while (!Reader.AtEnd())
		{
			FHeadField Field;
			if (!Reader.ReadTag(Field.Number, Field.WireType))
			{
				return;
			}
			if (Field.WireType == WireVarint)
			{
				if (!Reader.ReadVarint(Field.Varint))
				{
					return;
				}
			}
			else if (Field.WireType == WireLengthDelimited)
			{
				FProtoReader Probe = Reader;
				uint64 Length = 0;
				if (!Probe.ReadVarint(Length))
				{
					return;
				}
				if (Length <= (uint64)Probe.Remaining().Num())
				{
					Reader.ReadLengthDelimited(Field.Bytes);
				}
				else
				{
					Field.Bytes = Probe.Remaining();
					Field.bWhole = false;
				}
			}
			else if (!Reader.SkipField(Field.WireType))
			{
				return;
			}
			Visit(Field);
			if (!Field.bWhole)
			{
				return;
			}
		}
	}

	/** What the start of a frame too large to read says about it. */
	struct FOversizedFrameHead
	{
		/** The Reply's id; 0 for a push, and when it did not arrive. */
		uint32 Id = 0;
		/** The channel of a push, when its whole channel field arrived. */
		TOptional<FString> PushChannel;
	};

	FOversizedFrameHead ReadOversizedFrameHead(TArrayView<const uint8> Head)
	{
		FOversizedFrameHead Out;
		ReadFieldsOfHead(Head, [&Out](const FHeadField& Field)
		{
			if (Field.Number == ReplyId && Field.WireType == WireVarint)
			{
				Out.Id = (uint32)Field.Varint;
			}
			else if (Field.Number == ReplyPush && Field.WireType == WireLengthDelimited)
			{
				ReadFieldsOfHead(Field.Bytes, [&Out](const FHeadField& PushField)
				{
					if (PushField.Number == 2 && PushField.WireType == WireLengthDelimited && PushField.bWhole)
					{
						Out.PushChannel = ProtoText::Utf8ToString(PushField.Bytes);
					}
				});
			}
		});
		return Out;
	}

	/** Reads the fields of a Reply; false when the frame does not decode at its top level. */
	bool DecodeReply(TArrayView<const uint8> Frame, FReplyFields& Out)
	{
		FProtoReader Reader(Frame);
		while (!Reader.AtEnd())
		{
			uint32 Field = 0;
			uint8 WireType = 0;
			if (!Reader.ReadTag(Field, WireType))
			{
				return false;
			}
			TOptional<TArrayView<const uint8>>* Slot = nullptr;
			switch (Field)
			{
			case ReplyId:
			{
				uint64 Value = 0;
				if (WireType != WireVarint || !Reader.ReadVarint(Value))
				{
					return false;
				}
				Out.Id = (uint32)Value;
				continue;
			}
			case ReplyError:
			{
				TArrayView<const uint8> ErrorBytes;
				if (WireType != WireLengthDelimited || !Reader.ReadLengthDelimited(ErrorBytes))
				{
					return false;
				}
				Out.bHasError = true;
				DecodeError(ErrorBytes, Out);
				continue;
			}
			case ReplyPush: Slot = &Out.Push; break;
			case ReplyConnect: Slot = &Out.Connect; break;
			case ReplySubscribe: Slot = &Out.Subscribe; break;
			case ReplyPublish: Slot = &Out.Publish; break;
			case ReplyPresence: Slot = &Out.Presence; break;
			case ReplyPresenceStats: Slot = &Out.PresenceStats; break;
			case ReplyHistory: Slot = &Out.History; break;
			case ReplyRefresh: Slot = &Out.Refresh; break;
			case ReplySubRefresh: Slot = &Out.SubRefresh; break;
			default:
				if (!Reader.SkipField(WireType))
				{
					return false;
				}
				continue;
			}
			TArrayView<const uint8> Bytes;
			if (WireType != WireLengthDelimited || !Reader.ReadLengthDelimited(Bytes))
			{
				return false;
			}
			*Slot = Bytes;
		}
		return true;
	}
}

uint32 FCentrifugeClient::TakeCommandId()
{
	// 0 means "no command" everywhere, so the counter skips it when it wraps.
	if (NextCommandId == 0)
	{
		NextCommandId = 1;
	}
	return NextCommandId++;
}

void FCentrifugeClient::EnqueueTxFrame(TArray<uint8>&& Frame)
{
	if (Frame.Num() == 0)
	{
		return;
	}
	PendingTxFrames.Add(MoveTemp(Frame));
	EnsureFlushTickerArmed();
}

void FCentrifugeClient::EnsureFlushTickerArmed()
{
	if (FlushTickerHandle.IsValid())
	{
		return;
	}
	FlushTickerHandle = ArmTimer(0.0, [](FCentrifugeClient& Client)
	{
		Client.FlushTickerHandle.Reset();
		Client.FlushPendingTx();
	});
}

void FCentrifugeClient::FlushPendingTx()
{
	if (PendingTxFrames.Num() == 0 || !WebSocket.IsValid() || !WebSocket->IsConnected())
	{
		return;
	}
	TArray<TArray<uint8>> Frames = MoveTemp(PendingTxFrames);
	PendingTxFrames.Reset();
	int32 Total = 0;
	for (const TArray<uint8>& Frame : Frames)
	{
		Total += Frame.Num();
	}
	TArray<uint8> Message;
	Message.Reserve(Total);
	for (const TArray<uint8>& Frame : Frames)
	{
		Message.Append(Frame);
	}
	WebSocket->Send(Message.GetData(), (SIZE_T)Message.Num(), true);
}

void FCentrifugeClient::FlushNow()
{
	FlushPendingTx();
}

void FCentrifugeClient::QueueCommand(uint32 Id, uint32 RequestField, const TArray<uint8>& Request)
{
	FProtoWriter Command;
	if (Id != 0)
	{
		Command.WriteTag(CommandId, WireVarint);
		Command.WriteVarint(Id);
	}
	Command.WriteTag(RequestField, WireLengthDelimited);
	Command.WriteLengthDelimitedRaw(Request.GetData(), Request.Num());
	TArray<uint8> Frame;
	FrameLengthDelimited(Frame, Command.Bytes());
	EnqueueTxFrame(MoveTemp(Frame));
}

void FCentrifugeClient::SendCommandConnect(const FString& Token)
{
	ConnectCommandId = TakeCommandId();
	FProtoWriter Request;
	WriteStringField(Request, 1, Token);
	WriteStringField(Request, 4, ClientName);
	WriteStringField(Request, 5, ClientVersion);
	QueueCommand(ConnectCommandId, CommandConnect, Request.Bytes());
}

void FCentrifugeClient::SendCommandRefresh(uint32 Id, const FString& Token)
{
	FProtoWriter Request;
	WriteStringField(Request, 1, Token);
	QueueCommand(Id, CommandRefresh, Request.Bytes());
}

void FCentrifugeClient::SendCommandSubscribe(uint32 Id, const FString& Channel, bool bRecover, uint64 InOffset, const FString& InEpoch, const FString& Token)
{
	FProtoWriter Request;
	WriteStringField(Request, 1, Channel);
	WriteStringField(Request, 2, Token);
	if (bRecover)
	{
		Request.WriteTag(3, WireVarint);
		Request.WriteVarint(1);
		WriteStringField(Request, 6, InEpoch);
		if (InOffset != 0)
		{
			Request.WriteTag(7, WireVarint);
			Request.WriteVarint(InOffset);
		}
	}
	QueueCommand(Id, CommandSubscribe, Request.Bytes());
}

void FCentrifugeClient::SendCommandSubRefresh(uint32 Id, const FString& Channel, const FString& Token)
{
	FProtoWriter Request;
	WriteStringField(Request, 1, Channel);
	WriteStringField(Request, 2, Token);
	QueueCommand(Id, CommandSubRefresh, Request.Bytes());
}

void FCentrifugeClient::SendCommandUnsubscribe(uint32 Id, const FString& Channel)
{
	FProtoWriter Request;
	WriteStringField(Request, 1, Channel);
	QueueCommand(Id, CommandUnsubscribe, Request.Bytes());
}

void FCentrifugeClient::SendCommandPublish(uint32 Id, const FString& Channel, const TArray<uint8>& Data)
{
	FProtoWriter Request;
	WriteStringField(Request, 1, Channel);
	Request.WriteTag(2, WireLengthDelimited);
	Request.WriteLengthDelimitedRaw(Data.GetData(), Data.Num());
	QueueCommand(Id, CommandPublish, Request.Bytes());
}

void FCentrifugeClient::SendCommandPresence(uint32 Id, const FString& Channel)
{
	FProtoWriter Request;
	WriteStringField(Request, 1, Channel);
	QueueCommand(Id, CommandPresence, Request.Bytes());
}

void FCentrifugeClient::SendCommandPresenceStats(uint32 Id, const FString& Channel)
{
	FProtoWriter Request;
	WriteStringField(Request, 1, Channel);
	QueueCommand(Id, CommandPresenceStats, Request.Bytes());
}

void FCentrifugeClient::SendCommandHistory(uint32 Id, const FString& Channel, int32 Limit)
{
	FProtoWriter Request;
	WriteStringField(Request, 1, Channel);
	if (Limit != 0)
	{
		// int32 on the wire: a negative limit is sign-extended to ten bytes.
		Request.WriteTag(7, WireVarint);
		Request.WriteVarint((uint64)(int64)Limit);
	}
	QueueCommand(Id, CommandHistory, Request.Bytes());
}

void FCentrifugeClient::SendPongIfNeeded()
{
	if (bServerWantsPong && WebSocket.IsValid())
	{
		TArray<uint8> Pong;
		Pong.Add(0);
		EnqueueTxFrame(MoveTemp(Pong));
	}
}

void FCentrifugeClient::HandleWsMessage(const uint8* Data, uint64 Size, bool bLastFragment)
{
	if (RxBuffer.Num() == 0 && bLastFragment)
	{
		// A whole message with nothing held before it: its frames are read where they arrived (the socket
		// keeps the bytes for the length of the call), and only an unfinished frame at its end is kept.
		const int64 Used = ReadFrames(TArrayView<const uint8>(Data, (int32)Size));
		if (Used >= 0 && (uint64)Used < Size)
		{
			RxBuffer.Append(Data + Used, (int32)(Size - (uint64)Used));
		}
		return;
	}

	if (Size > 0)
	{
		RxBuffer.Append(Data, (int32)Size);
	}
	// A message is parsed once it is complete, or earlier once its bytes could not all belong to one legal
	// frame still to come, so that a peer cannot grow the buffer without bound.
	if (!bLastFragment && (uint64)RxBuffer.Num() <= MaxFrameSize + 10)
	{
		return;
	}

	// Parse from a buffer of our own: a handler may empty RxBuffer (a reconnect does), which then ends the
	// parsing without pulling the bytes from under a view that is still being decoded.
	TArray<uint8> Buffer = MoveTemp(RxBuffer);
	RxBuffer.Reset();
	const int64 Used = ReadFrames(Buffer);
	if (Used < 0)
	{
		return;
	}
	if (Used >= Buffer.Num())
	{
		Buffer.Reset();
	}
	else if (Used > 0)
	{
		Buffer.RemoveAt(0, (int32)Used, EAllowShrinking::No);
	}
	RxBuffer = MoveTemp(Buffer);
}

int64 FCentrifugeClient::ReadFrames(TArrayView<const uint8> Bytes)
{
	const uint32 ResetMark = RxResetCount;
	int64 Pos = 0;
	while (Pos < Bytes.Num())
	{
		uint64 Length = 0;
		int64 At = Pos;
		bool bComplete = false;
		for (uint32 Shift = 0; At < Bytes.Num(); Shift += 7)
		{
			const uint8 Byte = Bytes[At++];
			Length |= (uint64)(Byte & 0x7F) << Shift;
			if ((Byte & 0x80) == 0)
			{
				bComplete = true;
				break;
			}
			if (Shift + 7 > 63)
			{
				// The next group would start beyond bit 63: more than ten bytes.
				FailConnectionProtocolError(FString::Printf(TEXT("malformed frame length (len=%llu cap=%llu)"), (unsigned long long)Length, (unsigned long long)MaxFrameSize));
				return INDEX_NONE;
			}
		}
		if (!bComplete)
		{
			break;
		}
		if (Length > MaxFrameSize)
		{
			FailOversizedFrame(Length, TArrayView<const uint8>(Bytes.GetData() + At, (int32)(Bytes.Num() - At)));
			return INDEX_NONE;
		}
		if ((uint64)(Bytes.Num() - At) < Length)
		{
			break;
		}
		DispatchReply(TArrayView<const uint8>(Bytes.GetData() + At, (int32)Length));
		Pos = At + (int64)Length;
		if (RxResetCount != ResetMark)
		{
			// The buffer was emptied by a handler: what is left belongs to a connection that is gone.
			return INDEX_NONE;
		}
	}
	return Pos;
}

void FCentrifugeClient::DispatchReply(TArrayView<const uint8> Frame)
{
	if (Frame.Num() == 0)
	{
		// The server's ping.
		OnServerPing();
		return;
	}

	FReplyFields Reply;
	if (!DecodeReply(Frame, Reply))
	{
		OnError.Broadcast(TEXT("decode_error"), TEXT("failed to decode Reply"));
		return;
	}

	if (Reply.bHasError)
	{
		OnReplyError(Reply.Id, Reply.ErrorCode, Reply.ErrorMessage, Reply.bErrorTemporary);
		return;
	}
	if (Reply.Id == 0 && !Reply.HasAnyResult())
	{
		OnServerPing();
		return;
	}

	if (Reply.Publish.IsSet())
	{
		OnReplyPublish(Reply.Id);
	}
	else if (Reply.History.IsSet())
	{
		OnReplyHistory(Reply.Id, Reply.History.GetValue());
	}
	else if (Reply.Presence.IsSet())
	{
		OnReplyPresence(Reply.Id, Reply.Presence.GetValue());
	}
	else if (Reply.PresenceStats.IsSet())
	{
		OnReplyPresenceStats(Reply.Id, Reply.PresenceStats.GetValue());
	}
	else if (Reply.Refresh.IsSet())
	{
		OnReplyRefresh(Reply.Id, Reply.Refresh.GetValue());
	}
	else if (Reply.SubRefresh.IsSet())
	{
		OnReplySubRefresh(Reply.Id, Reply.SubRefresh.GetValue());
	}
	else if (Reply.Connect.IsSet())
	{
		if (Reply.Id != 0 && Reply.Id == ConnectCommandId)
		{
			OnReplyConnect(Reply.Id, TArray<uint8>(Reply.Connect.GetValue().GetData(), Reply.Connect.GetValue().Num()));
		}
	}
	else if (Reply.Subscribe.IsSet())
	{
		OnReplySubscribe(Reply.Id, Reply.Subscribe.GetValue());
	}
	else if (Reply.Push.IsSet())
	{
		DispatchPush(Reply.Push.GetValue());
	}
}

void FCentrifugeClient::DispatchPush(TArrayView<const uint8> PushBytes)
{
	TArrayView<const uint8> ChannelBytes;
	TOptional<TArrayView<const uint8>> Pub;
	TOptional<TArrayView<const uint8>> Join;
	TOptional<TArrayView<const uint8>> Leave;
	TOptional<TArrayView<const uint8>> Unsubscribe;
	TOptional<TArrayView<const uint8>> Disconnect;
	{
		FProtoReader Reader(PushBytes);
		while (!Reader.AtEnd())
		{
			uint32 Field = 0;
			uint8 WireType = 0;
			if (!Reader.ReadTag(Field, WireType))
			{
				break;
			}
			if (Field == 2)
			{
				if (WireType != WireLengthDelimited || !Reader.ReadLengthDelimited(ChannelBytes))
				{
					break;
				}
				continue;
			}
			TOptional<TArrayView<const uint8>>* Slot = Field == 4 ? &Pub
				: Field == 5 ? &Join
				: Field == 6 ? &Leave
				: Field == 7 ? &Unsubscribe
				: Field == 11 ? &Disconnect
				: nullptr;
			if (!Slot)
			{
				if (!Reader.SkipField(WireType))
				{
					break;
				}
				continue;
			}
			TArrayView<const uint8> Bytes;
			if (WireType != WireLengthDelimited || !Reader.ReadLengthDelimited(Bytes))
			{
				break;
			}
			*Slot = Bytes;
		}
	}

	if (Pub.IsSet())
	{
		TArray<uint8> Data;
		uint64 PubOffset = 0;
		DecodePublication(Pub.GetValue(), Data, PubOffset);
		OnPushPub(ChannelBytes, MoveTemp(Data), PubOffset);
	}
	const FString Channel = Join.IsSet() || Leave.IsSet() || Unsubscribe.IsSet() ? ProtoText::Utf8ToString(ChannelBytes) : FString();
	if (Join.IsSet())
	{
		FZizevaCentrifugeClientInfo Info;
		if (DecodeJoinLeaveInfo(Join.GetValue(), Info))
		{
			OnPushJoin(Channel, Info);
		}
	}
	if (Leave.IsSet())
	{
		FZizevaCentrifugeClientInfo Info;
		if (DecodeJoinLeaveInfo(Leave.GetValue(), Info))
		{
			OnPushLeave(Channel, Info);
		}
	}
	if (Unsubscribe.IsSet())
	{
		uint32 Code = 0;
		FString Reason;
		FProtoReader Reader(Unsubscribe.GetValue());
		while (!Reader.AtEnd())
		{
			uint32 Field = 0;
			uint8 WireType = 0;
			uint64 Value = 0;
			if (!Reader.ReadTag(Field, WireType))
			{
				break;
			}
			if (Field == 2 && WireType == WireVarint)
			{
				if (!Reader.ReadVarint(Value))
				{
					break;
				}
				Code = (uint32)Value;
			}
			else if (Field == 3 && WireType == WireLengthDelimited)
			{
				if (!Reader.ReadString(Reason))
				{
					break;
				}
			}
			else if (!Reader.SkipField(WireType))
			{
				break;
			}
		}
		OnPushUnsubscribe(Channel, Code, Reason);
	}
	if (Disconnect.IsSet())
	{
		uint32 Code = 0;
		FString Reason;
		bool bReconnect = false;
		FProtoReader Reader(Disconnect.GetValue());
		while (!Reader.AtEnd())
		{
			uint32 Field = 0;
			uint8 WireType = 0;
			uint64 Value = 0;
			if (!Reader.ReadTag(Field, WireType))
			{
				break;
			}
			if (Field == 1 && WireType == WireVarint)
			{
				if (!Reader.ReadVarint(Value))
				{
					break;
				}
				Code = (uint32)Value;
			}
			else if (Field == 2 && WireType == WireLengthDelimited)
			{
				if (!Reader.ReadString(Reason))
				{
					break;
				}
			}
			else if (Field == 3 && WireType == WireVarint)
			{
				if (!Reader.ReadBool(bReconnect))
				{
					break;
				}
			}
			else if (!Reader.SkipField(WireType))
			{
				break;
			}
		}
		OnPushDisconnect((int32)Code, Reason, bReconnect);
	}
}

void FCentrifugeClient::OnReplyError(uint32 Id, uint32 Code, const FString& Message, bool bTemporary)
{
	RecordIncomingReply(Id, (int32)Code, Message, TypeName(TEXT("Error")), 0);
	const FString Text = FString::Printf(TEXT("error %u: %s"), Code, *Message);

	if (Id != 0 && Id == ConnectCommandId)
	{
		ConnectCommandId = 0;
		bReconnectAllowed = bTemporary;
		if (bTemporary)
		{
			OnError.Broadcast(TEXT("connect_error"), Text);
		}
		else
		{
			EnterUnauthorized(FString::Printf(TEXT("connect rejected: %s"), *Text));
		}
		if (WebSocket.IsValid())
		{
			WebSocket->Close(1000, FString());
		}
		else
		{
			State = ECentrifugeState::Disconnected;
		}
		return;
	}

	if (Id != 0 && Id == RefreshCommandId)
	{
		RefreshCommandId = 0;
		EnterUnauthorized(FString::Printf(TEXT("connection refresh rejected: %s"), *Text));
		return;
	}

	FString RefreshChannel;
	if (PendingSubRefreshes.RemoveAndCopyValue(Id, RefreshChannel))
	{
		if (const TSharedPtr<FCentrifugeSubscription>* Sub = Subscriptions.Find(RefreshChannel))
		{
			const TSharedPtr<FCentrifugeSubscription> Pinned = *Sub;
			Pinned->State = ECentrifugeSubState::Unsubscribed;
			Pinned->OnUnsubscribed.Broadcast(FString::Printf(TEXT("sub refresh rejected: %s"), *Text));
		}
		return;
	}

	FPublishCallback PublishCallback;
	if (PendingPublishes.RemoveAndCopyValue(Id, PublishCallback))
	{
		PublishCallback(false, Text);
		return;
	}
	FHistoryCallback HistoryCallback;
	if (PendingHistory.RemoveAndCopyValue(Id, HistoryCallback))
	{
		HistoryCallback(false, TArray<FZizevaCentrifugePublication>(), FString(), 0, Text);
		return;
	}
	FPresenceCallback PresenceCallback;
	if (PendingPresence.RemoveAndCopyValue(Id, PresenceCallback))
	{
		PresenceCallback(false, TMap<FString, FZizevaCentrifugeClientInfo>(), Text);
		return;
	}
	FPresenceStatsCallback PresenceStatsCallback;
	if (PendingPresenceStats.RemoveAndCopyValue(Id, PresenceStatsCallback))
	{
		PresenceStatsCallback(false, 0, 0, Text);
		return;
	}

	TSharedPtr<FCentrifugeSubscription> Subscribing;
	if (PendingSubscribes.RemoveAndCopyValue(Id, Subscribing))
	{
		const TSharedPtr<FCentrifugeSubscription>* Registered = Subscribing.IsValid() ? Subscriptions.Find(Subscribing->Channel) : nullptr;
		const bool bStillExists = Registered && *Registered == Subscribing;
		if (bStillExists && bTemporary && Subscribing->bWantSubscribed && State == ECentrifugeState::Connected)
		{
			// Retried with the reconnect backoff, one step further at every temporary error in a row.
			Subscribing->State = ECentrifugeSubState::Subscribing;
			Subscribing->bResubscribeArmed = true;
			const double Delay = ComputeReconnectDelay(Subscribing->ResubscribeAttempt);
			Subscribing->ResubscribeAttempt = FMath::Min(Subscribing->ResubscribeAttempt + 1, 30);
			const FString Channel = Subscribing->Channel;
			ArmTimer(Delay, [Channel](FCentrifugeClient& Client) { Client.OnSubscribeRetry(Channel); });
			OnError.Broadcast(TEXT("subscribe_temporary"), Text);
			return;
		}
		if (bStillExists)
		{
			Subscribing->State = ECentrifugeSubState::Unsubscribed;
			Subscribing->OnUnsubscribed.Broadcast(Text);
		}
	}

	OnError.Broadcast(TEXT("server_error"), FString::Printf(TEXT("id=%u code=%u msg=%s"), Id, Code, *Message));
}

void FCentrifugeClient::FailAllPendingRequests(const FString& Reason)
{
	TGuardValue<bool> Failing(bFailingPending, true);
	TMap<uint32, FPublishCallback> Publishes = MoveTemp(PendingPublishes);
	TMap<uint32, FHistoryCallback> Histories = MoveTemp(PendingHistory);
	TMap<uint32, FPresenceCallback> Presences = MoveTemp(PendingPresence);
	TMap<uint32, FPresenceStatsCallback> Stats = MoveTemp(PendingPresenceStats);
	PendingPublishes.Reset();
	PendingHistory.Reset();
	PendingPresence.Reset();
	PendingPresenceStats.Reset();

	for (TPair<uint32, FPublishCallback>& Entry : Publishes)
	{
		Entry.Value(false, Reason);
	}
	for (TPair<uint32, FHistoryCallback>& Entry : Histories)
	{
		Entry.Value(false, TArray<FZizevaCentrifugePublication>(), FString(), 0, Reason);
	}
	for (TPair<uint32, FPresenceCallback>& Entry : Presences)
	{
		Entry.Value(false, TMap<FString, FZizevaCentrifugeClientInfo>(), Reason);
	}
	for (TPair<uint32, FPresenceStatsCallback>& Entry : Stats)
	{
		Entry.Value(false, 0, 0, Reason);
	}
	InFlightCommands.Reset();
}

void FCentrifugeClient::FailOversizedFrame(uint64 Length, TArrayView<const uint8> Head)
{
	// A recovery after the reconnect would bring the same publications back, in the same frame or in the
	// subscribe reply that recovers them, and fail the connection again. So the channel they belong to is
	// subscribed again without recovery: a push names its channel, a subscribe reply is known by its command
	// id. Other channels keep their stream positions.
	const FOversizedFrameHead Read = ReadOversizedFrameHead(Head);
	TSharedPtr<FCentrifugeSubscription> Carrier;
	FString Channel;
	if (Read.PushChannel.IsSet())
	{
		Channel = Read.PushChannel.GetValue();
		if (const TSharedPtr<FCentrifugeSubscription>* Found = Subscriptions.Find(Channel))
		{
			Carrier = *Found;
		}
	}
	else if (const TSharedPtr<FCentrifugeSubscription>* Subscribing = Read.Id != 0 ? PendingSubscribes.Find(Read.Id) : nullptr)
	{
		Carrier = *Subscribing;
		Channel = Carrier.IsValid() ? Carrier->Channel : FString();
	}
	const unsigned long long FrameBytes = (unsigned long long)Length;
	const unsigned long long Limit = (unsigned long long)MaxFrameSize;

	if (Read.PushChannel.IsSet() || Carrier.IsValid())
	{
		if (Carrier.IsValid())
		{
			Carrier->DropStreamPosition();
		}
		UE_LOG(LogZizevaCentrifuge, Warning, TEXT("Skipped publications on channel %s: a frame of %llu bytes is over the limit of %llu; the client reconnects and subscribes the channel again without recovering what it missed"),
			*ZizevaOutsideText::OneLine(Channel, 200), FrameBytes, Limit);
	}
	else if (Read.Id != 0)
	{
		// The reply to some other request: it fails with the connection, and nothing asks for it again.
		UE_LOG(LogZizevaCentrifuge, Warning, TEXT("Dropped the reply to command %u: a frame of %llu bytes is over the limit of %llu; the client reconnects and the request fails"),
			Read.Id, FrameBytes, Limit);
	}
	else
	{
		// Nothing of the frame tells its channel: any recovery might bring it back.
		for (const TPair<FString, TSharedPtr<FCentrifugeSubscription>>& Entry : Subscriptions)
		{
			Entry.Value->DropStreamPosition();
		}
		UE_LOG(LogZizevaCentrifuge, Warning, TEXT("Skipped publications: a frame of %llu bytes is over the limit of %llu and its channel is unknown; the client reconnects and subscribes every channel again without recovering what it missed"),
			FrameBytes, Limit);
	}
	FailConnectionProtocolError(FString::Printf(TEXT("malformed frame length (len=%llu cap=%llu)"), FrameBytes, Limit));
}

void FCentrifugeClient::FailConnectionProtocolError(const FString& Message)
{
	OnError.Broadcast(TEXT("protocol_error"), Message);
	RxBuffer.Reset();
	++RxResetCount;
	if (WebSocket.IsValid())
	{
		// What else arrives on this socket until it closes (the rest of a frame that was refused) is not read.
		WebSocket->OnRawMessage().RemoveAll(this);
	}
	if (WebSocket.IsValid() && WebSocket->IsConnected())
	{
		WebSocket->Close(1000, FString());
	}
	else
	{
		HandleWsClose(0, Message, false);
	}
}
