// The socket object the module hands out. It lives on the game thread; its connection runs on the
// service thread of FLwsWebSocketsManager.
#pragma once

#include "CoreMinimal.h"
#include "IWebSocket.h"
#include "LwsConnection.h"

class FLwsWebSocket : public IWebSocket, public TSharedFromThis<FLwsWebSocket>
{
public:
	FLwsWebSocket(const FString& InUrl, const TArray<FString>& InProtocols, const TMap<FString, FString>& InUpgradeHeaders);
	virtual ~FLwsWebSocket() override;

	virtual void Connect() override;
	virtual void Close(int32 Code = 1000, const FString& Reason = FString()) override;
	virtual bool IsConnected() override;
	virtual void Send(const void* Data, SIZE_T Size, bool bIsBinary = false) override;

	virtual FWebSocketConnectedEvent& OnConnected() override { return ConnectedEvent; }
	virtual FWebSocketConnectionErrorEvent& OnConnectionError() override { return ConnectionErrorEvent; }
	virtual FWebSocketClosedEvent& OnClosed() override { return ClosedEvent; }
	virtual FWebSocketRawMessageEvent& OnRawMessage() override { return RawMessageEvent; }

	// Called on the game thread with the events the service thread posted.
	void HandleConnected();
	void HandleConnectionError(const FString& Error);
	void HandleClosed(int32 Code, const FString& Reason, bool bWasClean);
	void HandleRawMessage(const TArray<uint8>& Data, SIZE_T BytesRemaining);

private:
	enum class EState : uint8
	{
		None,
		Connecting,
		Connected,
		Closing,
		Closed,
	};

	FString Url;
	TArray<FString> Protocols;
	TMap<FString, FString> UpgradeHeaders;
	EState State = EState::None;
	TSharedPtr<FLwsConnection> Connection;

	FWebSocketConnectedEvent ConnectedEvent;
	FWebSocketConnectionErrorEvent ConnectionErrorEvent;
	FWebSocketClosedEvent ClosedEvent;
	FWebSocketRawMessageEvent RawMessageEvent;
};
