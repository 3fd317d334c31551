// A client of a Centrifuge realtime server: one WebSocket ("centrifuge-protobuf") to one URL, the client
// protocol's protobuf framing written and read field by field, connection tokens from a supplier, server
// pings watched, reconnects with backoff, token refresh, channel subscriptions with stream recovery, and
// publish, history and presence requests.
//
// Everything runs on the game thread: the public calls, the socket's events and the core-ticker timers.
// Timers, socket bindings and token continuations hold the client weakly.
#pragma once

#include "CoreMinimal.h"
#include "Centrifuge/CentrifugeSubscription.h"
#include "Centrifuge/ZizevaCentrifugeTypes.h"
#include "Containers/Ticker.h"
#include "ZizevaProtoTraffic.h"

class IWebSocket;

namespace ECentrifugeState
{
	enum Type : uint8
	{
		Disconnected = 0,
		Connecting = 1,
		Connected = 2,
	};
}

/** A publish held while the client is offline. */
struct FCentrifugeOfflinePublish
{
	FString Channel;
	TArray<uint8> Data;
	/** May be unbound. */
	TFunction<void(bool, FString)> Callback;
};

class ZIZEVACENTRIFUGE_API FCentrifugeClient : public TSharedFromThis<FCentrifugeClient, ESPMode::ThreadSafe>
{
public:
	/** Called with a continuation, which it calls once, now or later, with the token (empty: none). */
	using FTokenSupplier = TFunction<void(TFunction<void(const FString&)>)>;
	using FPublishCallback = TFunction<void(bool, FString)>;
	using FHistoryCallback = TFunction<void(bool, const TArray<FZizevaCentrifugePublication>&, FString, int64, FString)>;
	using FPresenceCallback = TFunction<void(bool, const TMap<FString, FZizevaCentrifugeClientInfo>&, FString)>;
	using FPresenceStatsCallback = TFunction<void(bool, int32, int32, FString)>;

	DECLARE_MULTICAST_DELEGATE(FOnConnected);
	DECLARE_MULTICAST_DELEGATE_TwoParams(FOnDisconnected, int32 /* Code */, const FString& /* Reason */);
	DECLARE_MULTICAST_DELEGATE_TwoParams(FOnError, const FString& /* Type */, const FString& /* Message */);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnUnauthorized, const FString& /* Reason */);

	/** A new client for InUrl, disconnected. */
	static TSharedRef<FCentrifugeClient> Create(const FString& InUrl);

	explicit FCentrifugeClient(const FString& InUrl);

	/** Fails what waits with "client destroyed" and closes the socket; broadcasts nothing. */
	~FCentrifugeClient();

	FCentrifugeClient(const FCentrifugeClient&) = delete;
	FCentrifugeClient& operator=(const FCentrifugeClient&) = delete;

	/** Broadcast after a successful connect reply. */
	FOnConnected OnConnected;
	/** Broadcast when the connection closes, with the close code and reason. */
	FOnDisconnected OnDisconnected;
	/**
	 * Every error the client reports, with its type: "connection_error", "connect_error", "unauthorized",
	 * "protocol_error", "decode_error", "subscribe_temporary" or "server_error".
	 */
	FOnError OnError;
	/** Broadcast once when the client enters the unauthorized state. */
	FOnUnauthorized OnUnauthorized;

	/** Backoff base and ceiling (before jitter), in seconds. */
	double ReconnectBaseDelay = 0.5;
	double ReconnectMaxDelay = 20.0;
	/** Whether Publish buffers while offline. */
	bool bPublishBufferedByDefault = false;
	/** The most publishes held while offline. */
	int32 OfflineBufferCapacity = 128;
	/** Added to the server's ping interval for the ping watchdog, in seconds. */
	double PingGraceSeconds = 5.0;
	/**
	 * Seconds a connection stays up after its connect reply before the reconnect backoff starts over; the server's first
	 * ping on it starts it over sooner. A connection that ends before either counts as a failed attempt: a server that
	 * accepts each connection and drops it at once is reconnected to on the backoff, as one that refuses them.
	 */
	double StableConnectionSeconds = 10.0;
	/**
	 * Seconds from Connect until the connect reply; a connection that takes longer is dropped and follows
	 * the reconnect rules. 0 or less: no limit.
	 */
	double ConnectTimeoutSeconds = 10.0;

	// Connection

	/** Opens the connection when disconnected; during a close of Disconnect, connects again after it. */
	void Connect();

	/** Closes the connection for good: no reconnect, waiting requests and buffered publishes fail. */
	void Disconnect();

	ECentrifugeState::Type GetState() const { return State; }

	void SetTokenSupplier(FTokenSupplier Supplier);
	bool HasTokenSupplier() const { return (bool)TokenSupplier; }

	bool IsUnauthorized() const { return bUnauthorized; }
	bool IsReconnectPending() const { return ReconnectTickerHandle.IsValid(); }

	/**
	 * A reconnect that waits for its backoff is made now, as after the wait; nothing happens when none waits. The
	 * backoff of the attempts after it goes on from where it was.
	 */
	void ReconnectNowIfPending();

	/**
	 * A reconnect that waits for its backoff is made sooner (the network is back): after a backoff drawn as the first
	 * attempt's is (ComputeReconnectDelay(0)), unless its own wait ends first, so that clients told at one instant that
	 * the network is back do not all come back at that instant. Once for each wait: asked again before the reconnect
	 * is made, nothing changes; nothing happens when none waits. The backoff of the attempts after it goes on from
	 * where it was.
	 */
	void ReconnectSoonIfPending();
	int32 GetRefreshRequestCount() const { return RefreshRequestCount; }

	/** The backoff before reconnect attempt Attempt, with random jitter: half to one and a half times its base. */
	double ComputeReconnectDelay(int32 Attempt) const;

	/** The same with the given jitter in -1..1. */
	double ComputeReconnectDelay(int32 Attempt, float Jitter) const;

	/** Closes an open socket with 1000 as if the transport had dropped; the client reconnects. */
	void ForceTransportClose();

	/** Ticks the core ticker and the HTTP module, for hosts that drive the client without the engine loop. */
	static void TickWebSockets(float DeltaSeconds);

	// Transmit queue

	/** Sends every queued frame as one message when the socket is open. */
	void FlushPendingTx();

	/** FlushPendingTx now instead of at the next tick. */
	void FlushNow();

	/** Frames queued and not yet sent. */
	int32 GetPendingTxCommandCount() const { return PendingTxFrames.Num(); }

	// Traffic records

	void SetTrafficSink(TDelegate<void(FTrafficRecord)> Sink);
	const TDelegate<void(FTrafficRecord)>& GetTrafficSink() const { return TrafficSink; }
	void SetDebugName(FString Name);
	const FString& GetDebugName() const { return DebugName; }

	// Subscriptions

	/** The channel's subscription, created and registered if needed; it is asked to subscribe. */
	TSharedRef<FCentrifugeSubscription> NewSubscription(const FString& Channel);

	/**
	 * The same, with TokenSupplier given to the subscription before it subscribes, so that even its first
	 * subscribe carries a token from it (a private channel).
	 */
	TSharedRef<FCentrifugeSubscription> NewSubscription(const FString& Channel, FTokenSupplier TokenSupplier);

	/** Wants the channel subscribed; subscribes now when it is unsubscribed and the client is connected. */
	void RequestSubscribe(const FString& Channel);

	/** Stops wanting the channel, drops its stream position and unsubscribes it on the server. */
	void RequestUnsubscribe(const FString& Channel);

	bool HasSubscription(const FString& Channel) const { return Subscriptions.Contains(Channel); }
	ECentrifugeSubState::Type GetSubscriptionState(const FString& Channel) const;
	int32 GetSubscriptionCount() const { return Subscriptions.Num(); }

	/** Subscribes waiting for their reply or their token. */
	int32 GetInFlightSubCount() const { return PendingSubscribes.Num(); }

	// Channel requests; each callback runs once, on the game thread, and its last parameter is the error
	// text (empty on success).

	void Publish(const FString& Channel, const TArray<uint8>& Data, FPublishCallback Callback);
	void PublishBuffered(const FString& Channel, const TArray<uint8>& Data, bool bBufferIfOffline, FPublishCallback Callback);
	void History(const FString& Channel, int32 Limit, FHistoryCallback Callback);
	void Presence(const FString& Channel, FPresenceCallback Callback);
	void PresenceStats(const FString& Channel, FPresenceStatsCallback Callback);
	int32 GetOfflineBufferNum() const { return OfflinePublishBuffer.Num(); }

private:
	struct FInFlightCommand
	{
		ETrafficKind Kind = ETrafficKind::CentrifugeReply;
		FString Channel;
		double SendTime = 0.0;
	};

	// Wire
	uint32 TakeCommandId();
	void EnqueueTxFrame(TArray<uint8>&& Frame);
	void EnsureFlushTickerArmed();
	void QueueCommand(uint32 Id, uint32 RequestField, const TArray<uint8>& Request);
	void SendCommandConnect(const FString& Token);
	void SendCommandRefresh(uint32 Id, const FString& Token);
	void SendCommandSubscribe(uint32 Id, const FString& Channel, bool bRecover, uint64 InOffset, const FString& InEpoch, const FString& Token);
	void SendCommandSubRefresh(uint32 Id, const FString& Channel, const FString& Token);
	void SendCommandUnsubscribe(uint32 Id, const FString& Channel);
	void SendCommandPublish(uint32 Id, const FString& Channel, const TArray<uint8>& Data);
	void SendCommandPresence(uint32 Id, const FString& Channel);
	void SendCommandPresenceStats(uint32 Id, const FString& Channel);
	void SendCommandHistory(uint32 Id, const FString& Channel, int32 Limit);
	void SendPongIfNeeded();
	void HandleWsMessage(const uint8* Data, uint64 Size, bool bLastFragment);
	/**
	 * Dispatches the whole frames at the start of Bytes. Returns the bytes they took, or INDEX_NONE once the
	 * connection failed on a malformed length or a handler emptied the receive buffer.
	 */
	int64 ReadFrames(TArrayView<const uint8> Bytes);
	void DispatchReply(TArrayView<const uint8> Frame);
	void DispatchPush(TArrayView<const uint8> PushBytes);
	void OnReplyError(uint32 Id, uint32 Code, const FString& Message, bool bTemporary);
	void FailAllPendingRequests(const FString& Reason);
	void FailConnectionProtocolError(const FString& Message);
	/**
	 * A frame of Length bytes, over the limit, of which Head arrived: the connection fails as for any malformed
	 * length, and the channel whose publications the frame carried is subscribed again without recovery, so
	 * that the reconnect does not fetch the same frame again.
	 */
	void FailOversizedFrame(uint64 Length, TArrayView<const uint8> Head);

	// Connection
	void HandleWsOpen();
	void HandleWsClose(int32 Code, const FString& Reason, bool bWasClean);
	void HandleWsError(const FString& Error);
	void OnReplyConnect(uint32 Id, TArray<uint8> Result);
	void OnReplyRefresh(uint32 Id, TArrayView<const uint8> Result);
	void ArmPingWatchdog();
	void ClearPingWatchdog();
	void OnPingWatchdogExpired();
	/** The server's ping: the watchdog starts over, the pong goes when asked for, and the connection has proved itself. */
	void OnServerPing();
	/** The connection has stayed up (StableConnectionSeconds, or a ping came): the backoff starts over. */
	void NoteConnectionStable();
	void ClearStableTimer();
	void ArmConnectTimeout();
	void ClearConnectTimeout();
	void OnConnectTimeout();
	void ScheduleReconnect();
	/** Arms the reconnect for DelaySeconds from now, in place of one that waits. */
	void ArmReconnect(double DelaySeconds);
	void DoReconnect();
	void ScheduleConnectionRefresh(uint32 TtlSeconds);
	void ClearConnectionRefresh();
	void DoConnectionRefresh();
	void EnterUnauthorized(const FString& Reason);
	void TeardownWebSocket();
	/** Removes the client's bindings of the socket's four events; the socket itself is kept. */
	void UnbindWebSocket();
	void OnPushDisconnect(int32 Code, const FString& Reason, bool bReconnect);
	static bool IsAuthDisconnectCode(int32 Code);
	static bool ShouldReconnectForCode(uint32 Code);
	/** Arms a one-shot core-ticker entry that runs Action on this client if it still exists. */
	FTSTicker::FDelegateHandle ArmTimer(double DelaySeconds, TFunction<void(FCentrifugeClient&)> Action);

	// Traffic
	/** The record of an outgoing command, without noting the command as waiting for its reply. */
	void RecordCommand(uint32 Id, ETrafficKind Kind, const FString& Channel, const FString& TypeName, int32 Size);
	void RecordOutgoingCommand(uint32 Id, ETrafficKind Kind, const FString& Channel, const FString& TypeName, int32 Size, const FString& Extra);
	void RecordIncomingReply(uint32 Id, int32 Status, const FString& Detail, const FString& TypeName, int32 Size);
	void RecordIncomingPush(ETrafficKind Kind, const FString& Channel, int64 PushOffset, const FString& TypeName, int32 Size);
	/** Whether a record made now reaches anyone: the client's sink, or the hub's recorder or sinks. */
	bool IsRecordingTraffic() const;
	/** Emits the record Fill writes to the hub and to this client's sink. */
	void EmitRecord(TFunctionRef<void(FTrafficRecord&)> Fill);

	// Subscriptions
	TSharedRef<FCentrifugeSubscription> FindOrAddSubscription(const FString& Channel, bool& bOutCreated);
	void IssueSubscribe(const TSharedRef<FCentrifugeSubscription>& Sub);
	void OnReplySubscribe(uint32 Id, TArrayView<const uint8> Result);
	void OnReplySubRefresh(uint32 Id, TArrayView<const uint8> Result);
	void ScheduleSubRefresh(const TSharedRef<FCentrifugeSubscription>& Sub, uint32 TtlSeconds);
	void DoSubRefresh(const FString& Channel);
	void DeliverPublication(const FString& Channel, TArray<uint8>&& Data, uint64 PubOffset);
	/** DeliverPublication for the subscription already found (may be null) under the channel's text Channel. */
	void DeliverPublicationTo(const TSharedPtr<FCentrifugeSubscription>& Sub, const FString& Channel, TArray<uint8>&& Data, uint64 PubOffset);
	/** A publication push on the channel whose UTF-8 bytes are ChannelBytes. */
	void OnPushPub(TArrayView<const uint8> ChannelBytes, TArray<uint8>&& Data, uint64 PubOffset);
	void OnPushUnsubscribe(const FString& Channel, uint32 Code, const FString& Reason);
	void OnPushJoin(const FString& Channel, const FZizevaCentrifugeClientInfo& Info);
	void OnPushLeave(const FString& Channel, const FZizevaCentrifugeClientInfo& Info);
	void ResetSubscriptionStatesForReconnect();
	void OnSubscribeRetry(const FString& Channel);

	// Requests
	void OnReplyPublish(uint32 Id);
	void OnReplyHistory(uint32 Id, TArrayView<const uint8> Result);
	void OnReplyPresence(uint32 Id, TArrayView<const uint8> Result);
	void OnReplyPresenceStats(uint32 Id, TArrayView<const uint8> Result);
	void FlushOfflinePublishBuffer();
	void FailOfflineBuffer(const FString& Reason);
	bool CanSendRequests() const;

	ECentrifugeState::Type State = ECentrifugeState::Disconnected;
	FString Url;
	TSharedPtr<IWebSocket> WebSocket;
	uint32 NextCommandId = 1;
	bool bServerWantsPong = false;
	TMap<uint32, TSharedPtr<FCentrifugeSubscription>> PendingSubscribes;
	uint32 ConnectCommandId = 0;
	TMap<uint32, FPublishCallback> PendingPublishes;
	TMap<uint32, FHistoryCallback> PendingHistory;
	TMap<uint32, FPresenceCallback> PendingPresence;
	TMap<uint32, FPresenceStatsCallback> PendingPresenceStats;
	TDelegate<void(FTrafficRecord)> TrafficSink;
	FString DebugName;
	TMap<uint32, FInFlightCommand> InFlightCommands;
	/** By channel; keys compare and hash without regard to case. */
	TMap<FString, TSharedPtr<FCentrifugeSubscription>> Subscriptions;
	TArray<uint8> RxBuffer;
	/**
	 * The channel of the last publication push that found its subscription: its bytes as they came, its text
	 * and the subscription. Pushes mostly follow one another on one channel, and one whose channel has the
	 * same bytes is delivered without reading the channel or looking it up again. Subscriptions stay in
	 * Subscriptions once added, so the entry never goes stale.
	 */
	struct FPushChannel
	{
		TArray<uint8> Bytes;
		FString Text;
		TSharedPtr<FCentrifugeSubscription> Subscription;
	};
	FPushChannel LastPushChannel;
	/** Counts the times RxBuffer was emptied, so that the frame parser notices it under its feet. */
	uint32 RxResetCount = 0;
	TArray<TArray<uint8>> PendingTxFrames;
	FTSTicker::FDelegateHandle FlushTickerHandle;
	TArray<FCentrifugeOfflinePublish> OfflinePublishBuffer;
	uint32 ServerPingInterval = 0;
	FTSTicker::FDelegateHandle PingWatchdogHandle;
	FTSTicker::FDelegateHandle ConnectTimeoutHandle;
	bool bFailingPending = false;
	bool bClosingByUser = false;
	bool bReconnectAfterClose = false;
	/** The current socket raised OnConnected: only then does closing it raise OnClosed. */
	bool bWebSocketOpened = false;
	bool bReconnectAllowed = true;
	/** The failed attempts since the last connection that stayed up: the next reconnect's backoff step. */
	int32 ReconnectAttempt = 0;
	/** Until the connection has stayed up for StableConnectionSeconds; unset before the connect reply and once it has. */
	FTSTicker::FDelegateHandle StableTimerHandle;
	FTSTicker::FDelegateHandle ReconnectTickerHandle;
	/** When the waiting reconnect is due (FPlatformTime::Seconds), and whether ReconnectSoonIfPending moved it. */
	double ReconnectDueAt = 0.0;
	bool bReconnectHastened = false;
	FTokenSupplier TokenSupplier;
	FTSTicker::FDelegateHandle RefreshTickerHandle;
	uint32 RefreshCommandId = 0;
	TMap<uint32, FString> PendingSubRefreshes;
	bool bUnauthorized = false;
	int32 RefreshRequestCount = 0;
};
