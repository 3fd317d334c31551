// A WebSocket whose peer is the program itself, for fuzz targets and benchmarks that drive a client without a
// server: it opens when told to, swallows what is sent and raises the events it is handed.
#pragma once

#include "CoreMinimal.h"
#include "IWebSocket.h"
#include "StandIn/StandInWebSockets.h"

class FStandInScriptedWebSocket : public IWebSocket
{
public:
	virtual void Connect() override {}
	virtual void Close(int32 Code, const FString& Reason) override { bOpen = false; }
	virtual bool IsConnected() override { return bOpen; }
	virtual void Send(const void* Data, SIZE_T Size, bool bIsBinary) override {}
	virtual FWebSocketConnectedEvent& OnConnected() override { return Connected; }
	virtual FWebSocketConnectionErrorEvent& OnConnectionError() override { return Error; }
	virtual FWebSocketClosedEvent& OnClosed() override { return Closed; }
	virtual FWebSocketRawMessageEvent& OnRawMessage() override { return Raw; }

	/** Makes the WebSockets module hand out scripted sockets, each new one stored in Latest (which must outlive them). */
	static void InstallFactory(TSharedPtr<FStandInScriptedWebSocket>& Latest)
	{
		FStandInWebSockets::SetSocketFactory([&Latest](const FString&, const TArray<FString>&, const TMap<FString, FString>&) -> TSharedRef<IWebSocket>
		{
			TSharedRef<FStandInScriptedWebSocket> Socket = MakeShared<FStandInScriptedWebSocket>();
			Latest = Socket;
			return Socket;
		});
	}

	/** Opens the socket and raises its connected event. */
	void Open()
	{
		bOpen = true;
		Connected.Broadcast();
	}

	bool bOpen = false;
	FWebSocketConnectedEvent Connected;
	FWebSocketConnectionErrorEvent Error;
	FWebSocketClosedEvent Closed;
	FWebSocketRawMessageEvent Raw;
};
