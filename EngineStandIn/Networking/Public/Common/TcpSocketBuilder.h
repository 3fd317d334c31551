// Builds a TCP socket step by step: FTcpSocketBuilder(TEXT("name")).AsReusable().BoundToEndpoint(E).Listening(8).
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"

class FSocket;

class NETWORKING_API FTcpSocketBuilder
{
public:
	explicit FTcpSocketBuilder(const FString& InDescription)
		: Description(InDescription)
		, BoundEndpoint(FIPv4Address::Any, 0)
	{
	}

	FTcpSocketBuilder AsBlocking() { Blocking = true; return *this; }
	FTcpSocketBuilder AsNonBlocking() { Blocking = false; return *this; }
	FTcpSocketBuilder AsReusable() { Reusable = true; return *this; }
	FTcpSocketBuilder AsReusable(bool bInReusable) { Reusable = bInReusable; return *this; }

	FTcpSocketBuilder BoundToAddress(const FIPv4Address& Address)
	{
		BoundEndpoint = FIPv4Endpoint(Address, BoundEndpoint.Port);
		Bound = true;
		return *this;
	}

	FTcpSocketBuilder BoundToEndpoint(const FIPv4Endpoint& Endpoint)
	{
		BoundEndpoint = Endpoint;
		Bound = true;
		return *this;
	}

	FTcpSocketBuilder BoundToPort(int32 Port)
	{
		BoundEndpoint = FIPv4Endpoint(BoundEndpoint.Address, (uint16)Port);
		Bound = true;
		return *this;
	}

	FTcpSocketBuilder Lingering(int32 Timeout)
	{
		Linger = true;
		LingerTimeout = Timeout;
		return *this;
	}

	FTcpSocketBuilder Listening(int32 MaxBacklog)
	{
		Listen = true;
		ListenBacklog = MaxBacklog;
		return *this;
	}

	FTcpSocketBuilder WithReceiveBufferSize(int32 SizeInBytes) { ReceiveBufferSize = SizeInBytes; return *this; }
	FTcpSocketBuilder WithSendBufferSize(int32 SizeInBytes) { SendBufferSize = SizeInBytes; return *this; }

	operator FSocket*() const { return Build(); }

	/**
	 * Creates the socket with the chosen options; null (with a warning in LogSockets) when any step fails,
	 * for example binding a port another socket listens on. Non-blocking unless AsBlocking was chosen.
	 */
	FSocket* Build() const;

private:
	FString Description;
	bool Blocking = false;
	bool Bound = false;
	FIPv4Endpoint BoundEndpoint;
	bool Linger = false;
	int32 LingerTimeout = 0;
	bool Listen = false;
	int32 ListenBacklog = 1;
	int32 ReceiveBufferSize = 0;
	bool Reusable = false;
	int32 SendBufferSize = 0;
};
