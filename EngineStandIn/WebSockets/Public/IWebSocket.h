// One WebSocket connection as the engine's WebSockets module hands it out. Every event is raised on the
// game thread; the transfer itself runs on the module's service thread.
#pragma once

#include "CoreMinimal.h"

class IWebSocket
{
public:
	virtual ~IWebSocket() = default;

	/** Opens the connection. Exactly one of OnConnected and OnConnectionError follows. */
	virtual void Connect() = 0;

	/**
	 * Starts the closing handshake with Code and Reason after the messages already sent; OnClosed follows.
	 * A socket that is still opening (no OnConnected yet) is dropped instead, and no event follows at all.
	 */
	virtual void Close(int32 Code = 1000, const FString& Reason = FString()) = 0;

	/** True between OnConnected and the start of a close (as seen on the game thread). */
	virtual bool IsConnected() = 0;

	/** Sends one message of Size bytes, binary or text; dropped when the socket is not connected. */
	virtual void Send(const void* Data, SIZE_T Size, bool bIsBinary = false) = 0;

	DECLARE_EVENT(IWebSocket, FWebSocketConnectedEvent);
	virtual FWebSocketConnectedEvent& OnConnected() = 0;

	DECLARE_EVENT_OneParam(IWebSocket, FWebSocketConnectionErrorEvent, const FString& /* Error */);
	virtual FWebSocketConnectionErrorEvent& OnConnectionError() = 0;

	DECLARE_EVENT_ThreeParams(IWebSocket, FWebSocketClosedEvent, int32 /* StatusCode */, const FString& /* Reason */, bool /* bWasClean */);
	virtual FWebSocketClosedEvent& OnClosed() = 0;

	/** Every received piece of a message, text or binary; BytesRemaining is what is left of its frame. */
	DECLARE_EVENT_ThreeParams(IWebSocket, FWebSocketRawMessageEvent, const void* /* Data */, SIZE_T /* Size */, SIZE_T /* BytesRemaining */);
	virtual FWebSocketRawMessageEvent& OnRawMessage() = 0;
};
