#include "LwsWebSocket.h"

#include "Async/Async.h"
#include "LwsWebSocketsManager.h"
#include "WebSocketsLog.h"

FLwsWebSocket::FLwsWebSocket(const FString& InUrl, const TArray<FString>& InProtocols, const TMap<FString, FString>& InUpgradeHeaders)
	: Url(InUrl)
	, Protocols(InProtocols)
	, UpgradeHeaders(InUpgradeHeaders)
{
}

FLwsWebSocket::~FLwsWebSocket()
{
	// The connection outlives its socket object only to close; its events have nobody to go to.
	if (Connection.IsValid() && (State == EState::Connecting || State == EState::Connected))
	{
		Connection->RequestClose(1000, std::string());
		FLwsWebSocketsManager::Get().Wake(Connection.ToSharedRef());
	}
}

void FLwsWebSocket::Connect()
{
	if (State != EState::None)
	{
		UE_LOG(LogWebSockets, Warning, TEXT("Connect called twice on the socket for %s"), *Url);
		return;
	}
	State = EState::Connecting;

	FLwsUrl Parsed;
	if (!FLwsUrl::Parse(std::string(TCHAR_TO_UTF8(*Url)), Parsed))
	{
		// Reported like any other failure to open: asynchronously, on the game thread.
		const FString Error = FString::Printf(TEXT("Invalid URL: %s"), *Url);
		AsyncTask(ENamedThreads::GameThread, [WeakThis = TWeakPtr<FLwsWebSocket>(AsShared()), Error]()
		{
			if (TSharedPtr<FLwsWebSocket> This = WeakThis.Pin())
			{
				This->HandleConnectionError(Error);
			}
		});
		return;
	}

	std::string ProtocolList;
	for (const FString& Protocol : Protocols)
	{
		if (Protocol.IsEmpty())
		{
			continue;
		}
		if (!ProtocolList.empty())
		{
			ProtocolList += ",";
		}
		ProtocolList += TCHAR_TO_UTF8(*Protocol);
	}
	std::vector<std::string> HeaderLines;
	for (const TPair<FString, FString>& Header : UpgradeHeaders)
	{
		HeaderLines.push_back(std::string(TCHAR_TO_UTF8(*Header.Key)) + ": " + TCHAR_TO_UTF8(*Header.Value));
	}

	Connection = MakeShared<FLwsConnection>(MoveTemp(Parsed), MoveTemp(ProtocolList), MoveTemp(HeaderLines), TWeakPtr<FLwsWebSocket>(AsShared()));
	FLwsWebSocketsManager::Get().StartConnection(Connection.ToSharedRef());
}

void FLwsWebSocket::Close(int32 Code, const FString& Reason)
{
	if (State != EState::Connecting && State != EState::Connected)
	{
		return;
	}
	// A socket that never opened ends here, without an event: the engine promises OnClosed for a connection
	// that has been closed and OnConnectionError for one that could not be established, nothing for this.
	State = State == EState::Connecting ? EState::Closed : EState::Closing;
	if (Connection.IsValid())
	{
		Connection->RequestClose(Code, std::string(TCHAR_TO_UTF8(*Reason)));
		FLwsWebSocketsManager::Get().Wake(Connection.ToSharedRef());
	}
}

bool FLwsWebSocket::IsConnected()
{
	return State == EState::Connected;
}

void FLwsWebSocket::Send(const void* Data, SIZE_T Size, bool bIsBinary)
{
	if (State != EState::Connected || !Connection.IsValid())
	{
		UE_LOG(LogWebSockets, Verbose, TEXT("Dropped a message of %llu bytes: the socket for %s is not connected"), (unsigned long long)Size, *Url);
		return;
	}
	Connection->QueueSend(Data, Size, bIsBinary);
	FLwsWebSocketsManager::Get().Wake(Connection.ToSharedRef());
}

void FLwsWebSocket::HandleConnected()
{
	if (State != EState::Connecting)
	{
		return;
	}
	State = EState::Connected;
	ConnectedEvent.Broadcast();
}

void FLwsWebSocket::HandleConnectionError(const FString& Error)
{
	if (State == EState::Closed)
	{
		return;
	}
	State = EState::Closed;
	ConnectionErrorEvent.Broadcast(Error);
}

void FLwsWebSocket::HandleClosed(int32 Code, const FString& Reason, bool bWasClean)
{
	if (State == EState::Closed)
	{
		return;
	}
	State = EState::Closed;
	ClosedEvent.Broadcast(Code, Reason, bWasClean);
}

void FLwsWebSocket::HandleRawMessage(const TArray<uint8>& Data, SIZE_T BytesRemaining)
{
	if (State != EState::Connected && State != EState::Closing)
	{
		return;
	}
	RawMessageEvent.Broadcast(Data.GetData(), (SIZE_T)Data.Num(), BytesRemaining);
}
