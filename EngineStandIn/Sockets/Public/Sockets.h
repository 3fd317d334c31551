// A socket of the socket subsystem: create them with ISocketSubsystem::CreateSocket (or FTcpSocketBuilder of the
// Networking module) and give them back with ISocketSubsystem::DestroySocket.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Misc/Timespan.h"
#include "UObject/NameTypes.h"
#include "SocketTypes.h"

class FInternetAddr;

class SOCKETS_API FSocket
{
public:
	FSocket()
		: SocketType(SOCKTYPE_Unknown)
	{
	}

	FSocket(ESocketType InSocketType, const FString& InSocketDescription, const FName& InSocketProtocol)
		: SocketType(InSocketType)
		, SocketDescription(InSocketDescription)
		, SocketProtocol(InSocketProtocol)
	{
	}

	virtual ~FSocket() = default;

	FSocket(const FSocket&) = delete;
	FSocket& operator=(const FSocket&) = delete;

	virtual bool Shutdown(ESocketShutdownMode Mode) = 0;

	/** Closes the socket; later calls fail. */
	virtual bool Close() = 0;

	virtual bool Bind(const FInternetAddr& Addr) = 0;

	/** Starts a connection; a non-blocking socket returns true while the connection is still being made. */
	virtual bool Connect(const FInternetAddr& Addr) = 0;

	virtual bool Listen(int32 MaxBacklog) = 0;

	/**
	 * Waits up to WaitTime for a connection to accept. Returns false on a socket error; otherwise
	 * bHasPendingConnection tells whether one is waiting.
	 */
	virtual bool WaitForPendingConnection(bool& bHasPendingConnection, const FTimespan& WaitTime) = 0;

	/** True when data can be read now; PendingDataSize is the number of bytes queued. */
	virtual bool HasPendingData(uint32& PendingDataSize) = 0;

	/** Accepts a pending connection; null when there is none or on an error. */
	virtual FSocket* Accept(const FString& InSocketDescription) = 0;
	virtual FSocket* Accept(FInternetAddr& OutAddr, const FString& InSocketDescription) = 0;

	/** Sends what the socket takes now; BytesSent says how much. False on an error. */
	virtual bool Send(const uint8* Data, int32 Count, int32& BytesSent) = 0;

	/**
	 * Receives into Data. On a stream socket, false when the peer closed the connection (0 bytes) or on an
	 * error; a non-blocking socket with nothing queued returns true with BytesRead 0.
	 */
	virtual bool Recv(uint8* Data, int32 BufferSize, int32& BytesRead, ESocketReceiveFlags::Type Flags = ESocketReceiveFlags::None) = 0;

	/** Waits up to WaitTime for the condition; true when it holds (a closed peer counts as readable). */
	virtual bool Wait(ESocketWaitConditions::Type Condition, FTimespan WaitTime) = 0;

	virtual ESocketConnectionState GetConnectionState() = 0;

	/** The local address the socket is bound to. */
	virtual void GetAddress(FInternetAddr& OutAddr) = 0;

	/** The address of the connected peer; false when there is none. */
	virtual bool GetPeerAddress(FInternetAddr& OutAddr) = 0;

	virtual bool SetNonBlocking(bool bIsNonBlocking = true) = 0;
	virtual bool SetNoDelay(bool bIsNoDelay = true) = 0;

	/**
	 * Whether the socket can be bound to an address in use: a port in TIME_WAIT, and a port that another socket
	 * allowing reuse listens on (the two then share the port, as reusable sockets can on Windows).
	 */
	virtual bool SetReuseAddr(bool bAllowReuse = true) = 0;

	virtual bool SetLinger(bool bShouldLinger = true, int32 Timeout = 0) = 0;
	virtual bool SetRecvErr(bool bUseErrorQueue = true) = 0;
	virtual bool SetSendBufferSize(int32 Size, int32& NewSize) = 0;
	virtual bool SetReceiveBufferSize(int32 Size, int32& NewSize) = 0;

	/** The local port the socket is bound to (0 when unbound). */
	virtual int32 GetPortNo() = 0;

	ESocketType GetSocketType() const { return SocketType; }
	FString GetDescription() const { return SocketDescription; }
	FName GetProtocol() const { return SocketProtocol; }

protected:
	const ESocketType SocketType;
	FString SocketDescription;
	FName SocketProtocol;
};
