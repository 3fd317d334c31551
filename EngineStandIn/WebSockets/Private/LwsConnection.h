// The state of one libwebsockets client connection, shared between the game-thread socket object that
// owns it and the module's service thread that runs it.
#pragma once

#include "CoreMinimal.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

struct lws;
class FLwsWebSocket;

/** A ws:// or wss:// URL split into what libwebsockets needs. */
struct FLwsUrl
{
	bool bSecure = false;
	/** Host name or address, without brackets for IPv6. */
	std::string Address;
	int Port = 0;
	/** Path and query, at least "/". */
	std::string Path;
	/** The Host header: the host (bracketed for IPv6) and the port unless it is the scheme's default. */
	std::string HostHeader;

	/** False for anything but ws:// or wss:// with a host and a port in 1..65535. User info is refused. */
	static bool Parse(const std::string& Url, FLwsUrl& Out);
};

class FLwsConnection
{
public:
	FLwsConnection(FLwsUrl InUrl, std::string InProtocols, std::vector<std::string> InHeaderLines, TWeakPtr<FLwsWebSocket> InOwner)
		: Url(MoveTemp(InUrl))
		, Protocols(MoveTemp(InProtocols))
		, HeaderLines(MoveTemp(InHeaderLines))
		, Owner(MoveTemp(InOwner))
	{
	}

	/** Queues one message behind the ones queued before. Any thread. */
	void QueueSend(const void* Data, SIZE_T Size, bool bBinary);

	/** Asks for the closing handshake after the queued messages; the first request wins. Any thread. */
	void RequestClose(int32 Code, const std::string& Reason);

	/** Runs Fn on the game thread with the owning socket, when it still exists then. */
	void PostToOwner(TUniqueFunction<void(FLwsWebSocket&)> Fn) const;

	// Fixed at creation.
	const FLwsUrl Url;
	/** Comma-separated subprotocols to offer; empty for none. */
	const std::string Protocols;
	/** "Name: Value" lines for the opening request. */
	const std::vector<std::string> HeaderLines;
	const TWeakPtr<FLwsWebSocket> Owner;

	struct FOutgoing
	{
		/** LWS_PRE bytes of room, then the payload. */
		std::vector<unsigned char> Buffer;
		bool bBinary = true;
	};

	// Shared, under Mutex.
	std::mutex Mutex;
	std::deque<FOutgoing> Outgoing;
	bool bCloseRequested = false;
	int32 CloseCode = 1000;
	std::string CloseReason;

	// Service thread only.
	lws* Wsi = nullptr;
	bool bEstablished = false;
	bool bCloseSent = false;
	bool bPeerClosed = false;
	int32 PeerCloseCode = 0;
	FString PeerCloseReason;
	/** OnConnectionError or OnClosed was posted; nothing follows it. */
	bool bTerminalPosted = false;
};
