// The connection lifecycle of FCentrifugeClient: creation and destruction, the socket and its events,
// the connect handshake, the ping watchdog, the connect timeout, reconnecting with backoff, connection token
// refresh, the unauthorized state and explicit disconnect.
#include "Centrifuge/CentrifugeClient.h"

#include "CentrifugeProtocol.h"
#include "HAL/PlatformTime.h"
#include "IWebSocket.h"
#include "WebSocketsModule.h"
#include "ZizevaProtoWire.h"

using namespace CentrifugeProtocol;

namespace
{
	// Connect offers this as the only subprotocol, so the server speaks protobuf frames rather
	// than JSON.
	const TCHAR* const SubProtocol = TEXT("centrifuge-protobuf");

	/** expires (3) and ttl (4) of a ConnectResult or RefreshResult, with ping (7) and pong (8) of the former. */
	struct FConnectionResult
	{
		bool bExpires = false;
		uint32 Ttl = 0;
		uint32 Ping = 0;
		// Unset tells an absent field from one sent as false; OnReplyConnect then leaves its
		// present pong setting alone.
		TOptional<bool> Pong;
	};

	/** Reads what it can; a field that does not decode ends the reading. */
	FConnectionResult DecodeConnectionResult(TArrayView<const uint8> Bytes)
	{
		FConnectionResult Result;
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
			// Number and wire type must both match. A field 3 that is not a varint is skipped like
			// an unknown field, so the fields after it are still read.
			const bool bKept = WireType == WireVarint && (Field == 3 || Field == 4 || Field == 7 || Field == 8);
			if (!bKept)
			{
				if (!Reader.SkipField(WireType))
				{
					break;
				}
				continue;
			}
			if (!Reader.ReadVarint(Value))
			{
				break;
			}
			switch (Field)
			{
			case 3: Result.bExpires = Value != 0; break;
			case 4: Result.Ttl = (uint32)Value; break;
			case 7: Result.Ping = (uint32)Value; break;
			default: Result.Pong = Value != 0; break;
			}
		}
		return Result;
	}
}

TSharedRef<FCentrifugeClient> FCentrifugeClient::Create(const FString& InUrl)
{
	return MakeShared<FCentrifugeClient>(InUrl);
}

FCentrifugeClient::FCentrifugeClient(const FString& InUrl)
	: Url(InUrl)
{
}

// Stops the timers and unbinds the socket before any callback runs, so nothing can call back into
// a client that is going away. Requests and buffered publishes still waiting get a failure instead
// of silence.
FCentrifugeClient::~FCentrifugeClient()
{
	FTSTicker::RemoveTicker(ReconnectTickerHandle);
	ClearConnectionRefresh();
	ClearPingWatchdog();
	ClearConnectTimeout();
	ClearStableTimer();
	FTSTicker::RemoveTicker(FlushTickerHandle);
	for (TPair<FString, TSharedPtr<FCentrifugeSubscription>>& Entry : Subscriptions)
	{
		FTSTicker::RemoveTicker(Entry.Value->RefreshTickerHandle);
		Entry.Value->RefreshTickerHandle.Reset();
	}
	TeardownWebSocket();
	State = ECentrifugeState::Disconnected;
	FailAllPendingRequests(TEXT("client destroyed"));
	FailOfflineBuffer(TEXT("client destroyed"));
}

// Runs Action once, since the ticker lambda returns false. It holds the client weakly, so a timer
// that outlives the client does nothing. The caller's stored handle is not cleared by firing: each
// action resets its own handle first, which ReconnectNowIfPending relies on when it takes a valid
// handle for a pending wait.
FTSTicker::FDelegateHandle FCentrifugeClient::ArmTimer(double DelaySeconds, TFunction<void(FCentrifugeClient&)> Action)
{
	TWeakPtr<FCentrifugeClient, ESPMode::ThreadSafe> WeakClient = AsShared();
	return FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([WeakClient, Action = MoveTemp(Action)](float)
	{
		if (TSharedPtr<FCentrifugeClient, ESPMode::ThreadSafe> This = WeakClient.Pin())
		{
			Action(*This);
		}
		return false;
	}), (float)DelaySeconds);
}

void FCentrifugeClient::SetTokenSupplier(FTokenSupplier Supplier)
{
	TokenSupplier = MoveTemp(Supplier);
}

double FCentrifugeClient::ComputeReconnectDelay(int32 Attempt) const
{
	// The engine's random functions, which its start seeds: clients of editors that lost one service at one instant
	// come back to it at different ones.
	return ComputeReconnectDelay(Attempt, FMath::RandRange(-1.0f, 1.0f));
}

// Doubles the base delay per attempt, caps it, then moves it by up to half either way. With a base
// of 1 s and a maximum of 20 s, attempt 3 gives 8 s, so 4 to 12 s; attempt 5 gives 32 s, capped to
// 20 s, so 10 to 30 s. The jitter comes after the cap and can exceed the maximum. Clamping the
// step to 30 keeps the shift within 32 bits.
double FCentrifugeClient::ComputeReconnectDelay(int32 Attempt, float Jitter) const
{
	const int32 Step = FMath::Clamp(Attempt, 0, 30);
	const double Base = FMath::Min((double)(1u << Step) * ReconnectBaseDelay, ReconnectMaxDelay);
	return FMath::Max(0.0, Base + Base * 0.5 * (double)Jitter);
}

// Advances the engine's whole core ticker, so tickers of other systems run as well as this
// client's timers.
void FCentrifugeClient::TickWebSockets(float DeltaSeconds)
{
	FTSTicker::GetCoreTicker().Tick(DeltaSeconds);
}

// Starts an attempt only from Disconnected. While a Disconnect is still waiting for its close
// event, the call is remembered and HandleWsClose carries it out; during any other attempt or
// connection it does nothing.
void FCentrifugeClient::Connect()
{
	if (State == ECentrifugeState::Disconnected)
	{
		State = ECentrifugeState::Connecting;
		bClosingByUser = false;
		bReconnectAfterClose = false;
		bReconnectAllowed = true;
		bWebSocketOpened = false;
		RxBuffer.Reset();
		++RxResetCount;
		FTSTicker::RemoveTicker(ReconnectTickerHandle);
		ReconnectTickerHandle.Reset();

		TArray<FString> Protocols;
		Protocols.Add(SubProtocol);
		WebSocket = FWebSocketsModule::Get().CreateWebSocket(Url, Protocols, TMap<FString, FString>());
		WebSocket->OnConnected().AddSP(this, &FCentrifugeClient::HandleWsOpen);
		WebSocket->OnConnectionError().AddSP(this, &FCentrifugeClient::HandleWsError);
		WebSocket->OnClosed().AddSP(this, &FCentrifugeClient::HandleWsClose);
		WebSocket->OnRawMessage().AddSPLambda(this, [this](const void* Data, SIZE_T Size, SIZE_T BytesRemaining)
		{
			HandleWsMessage(static_cast<const uint8*>(Data), (uint64)Size, BytesRemaining == 0);
		});
		// Armed before the socket starts, so one limit covers opening, fetching the token and the
		// connect reply; OnReplyConnect clears it.
		ArmConnectTimeout();
		WebSocket->Connect();
	}
	else if (bClosingByUser)
	{
		bReconnectAfterClose = true;
	}
}

void FCentrifugeClient::HandleWsOpen()
{
	// Disconnect reads this to know whether the socket will raise a close event.
	bWebSocketOpened = true;
	if (bClosingByUser)
	{
		WebSocket->Close(1000, FString());
		return;
	}
	if (TokenSupplier)
	{
		TWeakPtr<FCentrifugeClient, ESPMode::ThreadSafe> WeakClient = AsShared();
		// The supplier may answer much later, so the client, socket and state are checked again
		// before sending. An empty token is sent as it is here, unlike in DoConnectionRefresh; a
		// supplier that stays silent is ended by the connect timeout.
		TokenSupplier([WeakClient](const FString& Token)
		{
			TSharedPtr<FCentrifugeClient, ESPMode::ThreadSafe> This = WeakClient.Pin();
			if (This.IsValid() && This->WebSocket.IsValid() && This->WebSocket->IsConnected() && This->State == ECentrifugeState::Connecting)
			{
				This->SendCommandConnect(Token);
			}
		});
	}
	else
	{
		SendCommandConnect(FString());
	}
}

void FCentrifugeClient::OnReplyConnect(uint32 Id, TArray<uint8> Result)
{
	const FConnectionResult Connected = DecodeConnectionResult(Result);
	if (Connected.Pong.IsSet())
	{
		bServerWantsPong = Connected.Pong.GetValue();
	}
	ClearConnectTimeout();
	State = ECentrifugeState::Connected;
	// The backoff starts over only once this connection has stayed up: one the server drops at once is a failed attempt.
	ClearStableTimer();
	// A value of zero or less turns the waiting off and the backoff starts over at once.
	if (StableConnectionSeconds > 0.0)
	{
		StableTimerHandle = ArmTimer(StableConnectionSeconds, [](FCentrifugeClient& Client)
		{
			Client.StableTimerHandle.Reset();
			Client.NoteConnectionStable();
		});
	}
	else
	{
		ReconnectAttempt = 0;
	}
	ServerPingInterval = Connected.Ping;
	ArmPingWatchdog();
	bUnauthorized = false;

	// Handlers run with the state already Connected, before any subscription is issued and before
	// the buffered publishes go out.
	OnConnected.Broadcast();

	if (Connected.bExpires && Connected.Ttl > 0 && TokenSupplier)
	{
		ScheduleConnectionRefresh(Connected.Ttl);
	}
	// Registration order; a handler above may have changed the state, so it is checked for each.
	TArray<TSharedPtr<FCentrifugeSubscription>> Wanted;
	// The loop below works on a copy, so a change to Subscriptions made while subscribing cannot
	// invalidate the iteration, and the shared pointers keep each entry alive.
	for (const TPair<FString, TSharedPtr<FCentrifugeSubscription>>& Entry : Subscriptions)
	{
		Wanted.Add(Entry.Value);
	}
	for (const TSharedPtr<FCentrifugeSubscription>& Sub : Wanted)
	{
		if (State == ECentrifugeState::Connected && Sub->bWantSubscribed && Sub->State == ECentrifugeSubState::Unsubscribed)
		{
			IssueSubscribe(Sub.ToSharedRef());
		}
	}
	FlushOfflinePublishBuffer();
}

// Restarts the wait for the next server ping. With an announced interval of 25 s and a grace of 10
// s, the connection is given up after 35 s without a ping. An interval of 0 leaves the watchdog
// off.
void FCentrifugeClient::ArmPingWatchdog()
{
	ClearPingWatchdog();
	if (ServerPingInterval > 0)
	{
		PingWatchdogHandle = ArmTimer((double)ServerPingInterval + PingGraceSeconds, [](FCentrifugeClient& Client)
		{
			Client.PingWatchdogHandle.Reset();
			Client.OnPingWatchdogExpired();
		});
	}
}

void FCentrifugeClient::ClearPingWatchdog()
{
	FTSTicker::RemoveTicker(PingWatchdogHandle);
	PingWatchdogHandle.Reset();
}

void FCentrifugeClient::OnServerPing()
{
	ArmPingWatchdog();
	SendPongIfNeeded();
	if (State == ECentrifugeState::Connected)
	{
		// A ping shows that the connection holds, so the backoff starts over without waiting for
		// the stable timer.
		NoteConnectionStable();
	}
}

void FCentrifugeClient::NoteConnectionStable()
{
	ClearStableTimer();
	ReconnectAttempt = 0;
}

void FCentrifugeClient::ClearStableTimer()
{
	FTSTicker::RemoveTicker(StableTimerHandle);
	StableTimerHandle.Reset();
}

void FCentrifugeClient::OnPingWatchdogExpired()
{
	if (State != ECentrifugeState::Connected)
	{
		return;
	}
	// An open socket reports its own close, which leads to HandleWsClose. Without one no event
	// would come, so the handler is called directly. Neither 1000 nor 0 is a terminal code, so a
	// reconnect can follow.
	if (WebSocket.IsValid() && WebSocket->IsConnected())
	{
		WebSocket->Close(1000, FString());
	}
	else
	{
		HandleWsClose(0, TEXT("no server ping"), false);
	}
}

void FCentrifugeClient::ArmConnectTimeout()
{
	ClearConnectTimeout();
	if (ConnectTimeoutSeconds > 0.0)
	{
		ConnectTimeoutHandle = ArmTimer(ConnectTimeoutSeconds, [](FCentrifugeClient& Client)
		{
			Client.ConnectTimeoutHandle.Reset();
			Client.OnConnectTimeout();
		});
	}
}

void FCentrifugeClient::ClearConnectTimeout()
{
	FTSTicker::RemoveTicker(ConnectTimeoutHandle);
	ConnectTimeoutHandle.Reset();
}

void FCentrifugeClient::OnConnectTimeout()
{
	if (State != ECentrifugeState::Connecting)
	{
		return;
	}
	// The socket never opened, the token never came or the server never answered the connect command: the
	// attempt is dropped here, without waiting for the socket, and the close rules decide what follows.
	TeardownWebSocket();
	HandleWsClose(0, TEXT("connect timeout"), false);
}

// The common end of a connection or attempt, whether the socket, an error or a timeout reports it.
// It decides between connecting at once, reconnecting with backoff and staying down.
void FCentrifugeClient::HandleWsClose(int32 Code, const FString& Reason, bool bWasClean)
{
	// Only the first report counts: an error followed by a close event of the same socket is
	// handled once.
	if (State == ECentrifugeState::Disconnected)
	{
		return;
	}
	State = ECentrifugeState::Disconnected;

	const bool bAuthRejected = IsAuthDisconnectCode(Code);
	if (bAuthRejected)
	{
		EnterUnauthorized(FString::Printf(TEXT("connection rejected (code=%d %s)"), Code, *Reason));
	}
	const bool bTerminal = Code >= 0 && !ShouldReconnectForCode((uint32)Code);
	ClearConnectionRefresh();
	ClearPingWatchdog();
	ClearConnectTimeout();
	// Ended before it stayed up: the reconnect's backoff goes on from the attempts before it.
	ClearStableTimer();

	// Connect was called while the user's close was under way. Disconnect has already failed the
	// requests and the buffer. The flags are cleared before the broadcast, so if a handler
	// connects by itself, the Connect below finds the attempt running and does nothing.
	if (bClosingByUser && bReconnectAfterClose)
	{
		bClosingByUser = false;
		bReconnectAfterClose = false;
		OnDisconnected.Broadcast(Code, Reason);
		Connect();
		return;
	}

	const bool bReconnect = bReconnectAllowed && !bClosingByUser && !bAuthRejected && !bTerminal;
	// When no reconnect follows, all waiting callers get their failure now. Otherwise pending
	// requests are failed in DoReconnect, and the offline buffer is kept for the next connection.
	if (!bReconnect)
	{
		ResetSubscriptionStatesForReconnect();
		FailAllPendingRequests(TEXT("disconnected"));
		FailOfflineBuffer(TEXT("disconnected"));
	}
	OnDisconnected.Broadcast(Code, Reason);
	if (bReconnect)
	{
		ScheduleReconnect();
	}
}

void FCentrifugeClient::HandleWsError(const FString& Error)
{
	OnError.Broadcast(TEXT("connection_error"), Error);
	// An OnError handler may already have ended the attempt through Disconnect. Code 4 lies
	// outside the terminal ranges, so the backoff goes on.
	if (State != ECentrifugeState::Disconnected)
	{
		HandleWsClose(4, Error.IsEmpty() ? FString(TEXT("connection error")) : Error, false);
	}
}

// Both codes are also terminal in ShouldReconnectForCode; in addition they put the client into the
// unauthorized state.
bool FCentrifugeClient::IsAuthDisconnectCode(int32 Code)
{
	return Code == 3500 || Code == 3501;
}

// Codes 3500 to 3999 and 4500 to 4999 are final. Everything else may reconnect, for example 1000,
// 3499 and 4000.
bool FCentrifugeClient::ShouldReconnectForCode(uint32 Code)
{
	const bool bTerminal = (Code >= 3500 && Code <= 3999) || (Code >= 4500 && Code <= 4999);
	return !bTerminal;
}

void FCentrifugeClient::OnPushDisconnect(int32 Code, const FString& Reason, bool bReconnect)
{
	// The server closes the socket after the push; the close handling reads the flag. The push's own
	// reconnect flag is not trusted over its code.
	bReconnectAllowed = Code < 0 || ShouldReconnectForCode((uint32)Code);
}

void FCentrifugeClient::ScheduleReconnect()
{
	// The delay uses the count before it is raised, so the first drop waits about one base delay,
	// the second about two.
	const double Delay = ComputeReconnectDelay(ReconnectAttempt);
	ReconnectAttempt = FMath::Min(ReconnectAttempt + 1, 30);
	bReconnectHastened = false;
	ArmReconnect(Delay);
}

void FCentrifugeClient::ArmReconnect(double DelaySeconds)
{
	FTSTicker::RemoveTicker(ReconnectTickerHandle);
	// Kept so that ReconnectSoonIfPending can tell whether a new delay would really be earlier.
	ReconnectDueAt = FPlatformTime::Seconds() + DelaySeconds;
	ReconnectTickerHandle = ArmTimer(DelaySeconds, [](FCentrifugeClient& Client)
	{
		Client.ReconnectTickerHandle.Reset();
		Client.DoReconnect();
	});
}

// Skips the rest of the backoff wait. ReconnectAttempt stays as it is, so if this attempt fails
// the backoff goes on from there.
void FCentrifugeClient::ReconnectNowIfPending()
{
	if (!ReconnectTickerHandle.IsValid())
	{
		return;
	}
	FTSTicker::RemoveTicker(ReconnectTickerHandle);
	ReconnectTickerHandle.Reset();
	DoReconnect();
}

// Shortens a pending wait at most once, so repeated calls cannot keep pushing it back. With a new
// delay of 0.7 s, a wait due in 8 s is rearmed and one due in 0.3 s is left alone.
void FCentrifugeClient::ReconnectSoonIfPending()
{
	if (!ReconnectTickerHandle.IsValid() || bReconnectHastened)
	{
		return;
	}
	bReconnectHastened = true;
	// The first attempt's jitter spreads the clients over half a second, as after a drop they all saw at once.
	const double Delay = ComputeReconnectDelay(0);
	if (FPlatformTime::Seconds() + Delay < ReconnectDueAt)
	{
		ArmReconnect(Delay);
	}
}

void FCentrifugeClient::DoReconnect()
{
	if (bClosingByUser)
	{
		return;
	}
	// State of the old connection is cleared before Connect, so subscriptions are issued again by
	// OnReplyConnect and no caller waits for a reply that cannot come.
	ResetSubscriptionStatesForReconnect();
	ClearConnectionRefresh();
	FailAllPendingRequests(TEXT("disconnected"));
	TeardownWebSocket();
	Connect();
}

void FCentrifugeClient::UnbindWebSocket()
{
	if (WebSocket.IsValid())
	{
		WebSocket->OnConnected().RemoveAll(this);
		WebSocket->OnConnectionError().RemoveAll(this);
		WebSocket->OnClosed().RemoveAll(this);
		WebSocket->OnRawMessage().RemoveAll(this);
	}
}

void FCentrifugeClient::TeardownWebSocket()
{
	if (WebSocket.IsValid())
	{
		// Unbinding comes before closing, so this close does not reach HandleWsClose. State is
		// untouched; the caller has to settle it.
		UnbindWebSocket();
		if (WebSocket->IsConnected())
		{
			WebSocket->Close(1000, FString());
		}
		WebSocket.Reset();
	}
	PendingTxFrames.Reset();
}

// Closes with the handlers still bound and without marking a user's close, so HandleWsClose treats
// it like a dropped connection and may reconnect.
void FCentrifugeClient::ForceTransportClose()
{
	if (WebSocket.IsValid() && WebSocket->IsConnected())
	{
		WebSocket->Close(1000, FString());
	}
}

// Ends the connection for good until Connect is called. For a socket that has opened, State
// changes only when its close event arrives; the requests and buffered publishes fail right away.
void FCentrifugeClient::Disconnect()
{
	bClosingByUser = true;
	bReconnectAfterClose = false;
	FTSTicker::RemoveTicker(ReconnectTickerHandle);
	ReconnectTickerHandle.Reset();
	ClearConnectionRefresh();
	ClearPingWatchdog();
	ClearConnectTimeout();
	ClearStableTimer();
	ResetSubscriptionStatesForReconnect();
	for (TPair<FString, TSharedPtr<FCentrifugeSubscription>>& Entry : Subscriptions)
	{
		// Done for an explicit disconnect only; DoReconnect does not drop the positions.
		Entry.Value->DropStreamPosition();
	}
	FailAllPendingRequests(TEXT("disconnected"));
	FailOfflineBuffer(TEXT("disconnected"));
	if (!WebSocket.IsValid())
	{
		return;
	}
	WebSocket->Close(1000, FString());
	if (State == ECentrifugeState::Connecting && !bWebSocketOpened)
	{
		// A socket closed before it opened raises no event (the engine promises OnClosed only for a connection
		// that was open): the attempt ends here, as its close would have ended it, and a later Connect starts anew.
		// The socket object stays until then, as after any close: this may run inside one of its own events.
		UnbindWebSocket();
		PendingTxFrames.Reset();
		HandleWsClose(1000, FString(), false);
	}
}

void FCentrifugeClient::ScheduleConnectionRefresh(uint32 TtlSeconds)
{
	ClearConnectionRefresh();
	RefreshTickerHandle = ArmTimer((double)TtlSeconds, [](FCentrifugeClient& Client)
	{
		Client.RefreshTickerHandle.Reset();
		Client.DoConnectionRefresh();
	});
}

void FCentrifugeClient::ClearConnectionRefresh()
{
	FTSTicker::RemoveTicker(RefreshTickerHandle);
	RefreshTickerHandle.Reset();
	// With the id at 0, a late answer to a refresh already sent is ignored by OnReplyRefresh and
	// cannot schedule another one.
	RefreshCommandId = 0;
}

void FCentrifugeClient::DoConnectionRefresh()
{
	if (State != ECentrifugeState::Connected || !TokenSupplier)
	{
		return;
	}
	TWeakPtr<FCentrifugeClient, ESPMode::ThreadSafe> WeakClient = AsShared();
	TokenSupplier([WeakClient](const FString& Token)
	{
		TSharedPtr<FCentrifugeClient, ESPMode::ThreadSafe> This = WeakClient.Pin();
		if (!This.IsValid() || This->State != ECentrifugeState::Connected)
		{
			return;
		}
		// Without a token the client becomes unauthorized and no further refresh is scheduled, but
		// the socket is not closed here.
		if (Token.IsEmpty())
		{
			This->EnterUnauthorized(TEXT("connection refresh: no token available"));
			return;
		}
		const uint32 Id = This->TakeCommandId();
		This->RefreshCommandId = Id;
		++This->RefreshRequestCount;
		This->RecordOutgoingCommand(Id, ETrafficKind::CentrifugeReply, FString(), TypeName(TEXT("RefreshRequest")), 0, FString());
		This->SendCommandRefresh(Id, Token);
	});
}

void FCentrifugeClient::OnReplyRefresh(uint32 Id, TArrayView<const uint8> Result)
{
	RecordIncomingReply(Id, 0, FString(), TypeName(TEXT("RefreshResult")), Result.Num());
	// Accepts only the answer to the latest refresh; id 0 means that none is awaited.
	if (Id == 0 || Id != RefreshCommandId)
	{
		return;
	}
	RefreshCommandId = 0;
	const FConnectionResult Refreshed = DecodeConnectionResult(Result);
	// Each answer schedules the next refresh, until one comes without an expiry or with a ttl of
	// 0.
	if (Refreshed.bExpires && Refreshed.Ttl > 0 && TokenSupplier)
	{
		ScheduleConnectionRefresh(Refreshed.Ttl);
	}
}

// Reports once; further calls do nothing until a successful connect reply clears the flag.
void FCentrifugeClient::EnterUnauthorized(const FString& Reason)
{
	if (bUnauthorized)
	{
		return;
	}
	bUnauthorized = true;
	ClearConnectionRefresh();
	// The buffer is emptied before the callbacks run, so one that publishes again cannot change
	// the array being walked.
	TArray<FCentrifugeOfflinePublish> Buffered = MoveTemp(OfflinePublishBuffer);
	OfflinePublishBuffer.Reset();
	for (FCentrifugeOfflinePublish& Entry : Buffered)
	{
		if (Entry.Callback)
		{
			Entry.Callback(false, TEXT("unauthorized"));
		}
	}
	OnUnauthorized.Broadcast(Reason);
	OnError.Broadcast(TEXT("unauthorized"), Reason);
}
