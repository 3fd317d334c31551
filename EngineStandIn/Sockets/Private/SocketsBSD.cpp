#include "SocketsBSD.h"

#include "IPAddress.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
	sockaddr_in ToSockAddr(const FInternetAddr& Addr)
	{
		sockaddr_in Result;
		std::memset(&Result, 0, sizeof(Result));
		Result.sin_family = AF_INET;
		uint32 Ip = 0;
		Addr.GetIp(Ip);
		Result.sin_addr.s_addr = htonl(Ip);
		Result.sin_port = htons((uint16)Addr.GetPort());
		return Result;
	}

	void FromSockAddr(const sockaddr_in& In, FInternetAddr& Out)
	{
		Out.SetIp(ntohl(In.sin_addr.s_addr));
		Out.SetPort(ntohs(In.sin_port));
	}

	bool SetIntOption(int Descriptor, int Level, int Name, int Value)
	{
		return setsockopt(Descriptor, Level, Name, &Value, sizeof(Value)) == 0;
	}
}

FSocketBSD::FSocketBSD(int InDescriptor, ESocketType InSocketType, const FString& InSocketDescription, const FName& InSocketProtocol)
	: FSocket(InSocketType, InSocketDescription, InSocketProtocol)
	, Descriptor(InDescriptor)
{
}

FSocketBSD::~FSocketBSD()
{
	Close();
}

bool FSocketBSD::Shutdown(ESocketShutdownMode Mode)
{
	const int How = Mode == ESocketShutdownMode::Read ? SHUT_RD : Mode == ESocketShutdownMode::Write ? SHUT_WR : SHUT_RDWR;
	return shutdown(Descriptor, How) == 0;
}

bool FSocketBSD::Close()
{
	if (Descriptor < 0)
	{
		return false;
	}
	// close() releases the descriptor even when it reports EINTR; it must not be retried.
	const int Result = close(Descriptor);
	Descriptor = -1;
	return Result == 0;
}

bool FSocketBSD::Bind(const FInternetAddr& Addr)
{
	const sockaddr_in SockAddr = ToSockAddr(Addr);
	return bind(Descriptor, reinterpret_cast<const sockaddr*>(&SockAddr), sizeof(SockAddr)) == 0;
}

bool FSocketBSD::Connect(const FInternetAddr& Addr)
{
	const sockaddr_in SockAddr = ToSockAddr(Addr);
	if (connect(Descriptor, reinterpret_cast<const sockaddr*>(&SockAddr), sizeof(SockAddr)) == 0)
	{
		return true;
	}
	// A non-blocking connect goes on in the background.
	return errno == EINPROGRESS || errno == EWOULDBLOCK || errno == EINTR;
}

bool FSocketBSD::Listen(int32 MaxBacklog)
{
	return listen(Descriptor, MaxBacklog) == 0;
}

FSocketBSD::EPollResult FSocketBSD::PollFor(short Events, FTimespan WaitTime) const
{
	if (Descriptor < 0)
	{
		errno = EBADF;
		return EPollResult::Error;
	}
	using FClock = std::chrono::steady_clock;
	const double WaitMs = std::max(0.0, WaitTime.GetTotalMilliseconds());
	const FClock::time_point Deadline = FClock::now() + std::chrono::microseconds((int64)std::min(WaitMs * 1000.0, 1e15));
	for (;;)
	{
		const double LeftMs = std::chrono::duration<double, std::milli>(Deadline - FClock::now()).count();
		const int TimeoutMs = LeftMs <= 0.0 ? 0 : (int)std::min<double>(std::ceil(LeftMs), (double)INT_MAX);
		pollfd Entry;
		Entry.fd = Descriptor;
		Entry.events = Events;
		Entry.revents = 0;
		const int Result = poll(&Entry, 1, TimeoutMs);
		if (Result < 0)
		{
			if (errno == EINTR)
			{
				continue;
			}
			return EPollResult::Error;
		}
		if (Result == 0)
		{
			return EPollResult::No;
		}
		if (Entry.revents & POLLNVAL)
		{
			errno = EBADF;
			return EPollResult::Error;
		}
		// An error or a hang-up makes the socket readable and writable: the next call reports it.
		return (Entry.revents & (Events | POLLERR | POLLHUP)) ? EPollResult::Yes : EPollResult::No;
	}
}

bool FSocketBSD::HasError() const
{
	int Error = 0;
	socklen_t Length = sizeof(Error);
	if (getsockopt(Descriptor, SOL_SOCKET, SO_ERROR, &Error, &Length) != 0)
	{
		return true;
	}
	if (Error != 0)
	{
		errno = Error;
		return true;
	}
	return false;
}

bool FSocketBSD::WaitForPendingConnection(bool& bHasPendingConnection, const FTimespan& WaitTime)
{
	bHasPendingConnection = false;
	if (HasError())
	{
		return false;
	}
	const EPollResult Result = PollFor(POLLIN, WaitTime);
	bHasPendingConnection = Result == EPollResult::Yes;
	return Result != EPollResult::Error;
}

bool FSocketBSD::HasPendingData(uint32& PendingDataSize)
{
	PendingDataSize = 0;
	if (PollFor(POLLIN, FTimespan::Zero()) != EPollResult::Yes)
	{
		return false;
	}
	int Available = 0;
	if (ioctl(Descriptor, FIONREAD, &Available) != 0)
	{
		return false;
	}
	PendingDataSize = (uint32)std::max(Available, 0);
	return PendingDataSize > 0;
}

FSocket* FSocketBSD::Accept(const FString& InSocketDescription)
{
	int NewDescriptor;
	do
	{
		NewDescriptor = accept4(Descriptor, nullptr, nullptr, SOCK_CLOEXEC);
	} while (NewDescriptor < 0 && errno == EINTR);
	return NewDescriptor >= 0 ? new FSocketBSD(NewDescriptor, SocketType, InSocketDescription, SocketProtocol) : nullptr;
}

FSocket* FSocketBSD::Accept(FInternetAddr& OutAddr, const FString& InSocketDescription)
{
	sockaddr_in Peer;
	int NewDescriptor;
	do
	{
		socklen_t Length = sizeof(Peer);
		std::memset(&Peer, 0, sizeof(Peer));
		NewDescriptor = accept4(Descriptor, reinterpret_cast<sockaddr*>(&Peer), &Length, SOCK_CLOEXEC);
	} while (NewDescriptor < 0 && errno == EINTR);
	if (NewDescriptor < 0)
	{
		return nullptr;
	}
	FromSockAddr(Peer, OutAddr);
	return new FSocketBSD(NewDescriptor, SocketType, InSocketDescription, SocketProtocol);
}

bool FSocketBSD::Send(const uint8* Data, int32 Count, int32& BytesSent)
{
	BytesSent = 0;
	if (Count < 0 || (Data == nullptr && Count > 0))
	{
		errno = EINVAL;
		return false;
	}
	ssize_t Result;
	do
	{
		// MSG_NOSIGNAL: a closed peer is an error result, not a SIGPIPE that ends the process.
		Result = send(Descriptor, Data, (size_t)Count, MSG_NOSIGNAL);
	} while (Result < 0 && errno == EINTR);
	if (Result < 0)
	{
		return false;
	}
	BytesSent = (int32)Result;
	return true;
}

bool FSocketBSD::Recv(uint8* Data, int32 BufferSize, int32& BytesRead, ESocketReceiveFlags::Type Flags)
{
	BytesRead = 0;
	if (BufferSize < 0 || (Data == nullptr && BufferSize > 0))
	{
		errno = EINVAL;
		return false;
	}
	int TranslatedFlags = 0;
	if (Flags & ESocketReceiveFlags::Peek)
	{
		TranslatedFlags |= MSG_PEEK;
	}
	if (Flags & ESocketReceiveFlags::WaitAll)
	{
		TranslatedFlags |= MSG_WAITALL;
	}
	ssize_t Result;
	do
	{
		Result = recv(Descriptor, Data, (size_t)BufferSize, TranslatedFlags);
	} while (Result < 0 && errno == EINTR);
	if (Result >= 0)
	{
		BytesRead = (int32)Result;
		// On a stream, 0 bytes means the peer closed the connection.
		return SocketType != SOCKTYPE_Streaming || Result > 0;
	}
	// Nothing queued on a non-blocking stream is not an error.
	return SocketType == SOCKTYPE_Streaming && (errno == EAGAIN || errno == EWOULDBLOCK);
}

bool FSocketBSD::Wait(ESocketWaitConditions::Type Condition, FTimespan WaitTime)
{
	short Events = 0;
	if (Condition == ESocketWaitConditions::WaitForRead || Condition == ESocketWaitConditions::WaitForReadOrWrite)
	{
		Events |= POLLIN;
	}
	if (Condition == ESocketWaitConditions::WaitForWrite || Condition == ESocketWaitConditions::WaitForReadOrWrite)
	{
		Events |= POLLOUT;
	}
	return PollFor(Events, WaitTime) == EPollResult::Yes;
}

ESocketConnectionState FSocketBSD::GetConnectionState()
{
	if (Descriptor < 0 || HasError())
	{
		return SCS_ConnectionError;
	}
	sockaddr_in Peer;
	socklen_t Length = sizeof(Peer);
	return getpeername(Descriptor, reinterpret_cast<sockaddr*>(&Peer), &Length) == 0 ? SCS_Connected : SCS_NotConnected;
}

void FSocketBSD::GetAddress(FInternetAddr& OutAddr)
{
	sockaddr_in Local;
	std::memset(&Local, 0, sizeof(Local));
	socklen_t Length = sizeof(Local);
	if (getsockname(Descriptor, reinterpret_cast<sockaddr*>(&Local), &Length) == 0)
	{
		FromSockAddr(Local, OutAddr);
	}
}

bool FSocketBSD::GetPeerAddress(FInternetAddr& OutAddr)
{
	sockaddr_in Peer;
	socklen_t Length = sizeof(Peer);
	if (getpeername(Descriptor, reinterpret_cast<sockaddr*>(&Peer), &Length) != 0)
	{
		return false;
	}
	FromSockAddr(Peer, OutAddr);
	return true;
}

bool FSocketBSD::SetNonBlocking(bool bIsNonBlocking)
{
	const int Flags = fcntl(Descriptor, F_GETFL, 0);
	if (Flags < 0)
	{
		return false;
	}
	const int NewFlags = bIsNonBlocking ? (Flags | O_NONBLOCK) : (Flags & ~O_NONBLOCK);
	return fcntl(Descriptor, F_SETFL, NewFlags) == 0;
}

bool FSocketBSD::SetNoDelay(bool bIsNoDelay)
{
	return SocketType != SOCKTYPE_Streaming || SetIntOption(Descriptor, IPPROTO_TCP, TCP_NODELAY, bIsNoDelay ? 1 : 0);
}

bool FSocketBSD::SetReuseAddr(bool bAllowReuse)
{
	// A reusable socket can be bound to an address in use: on Windows, SO_REUSEADDR binds over another
	// program's listener unless that one asked for exclusive use. Linux lets a socket share a listening port
	// only with sockets that all set SO_REUSEPORT, so a reusable socket sets both: it binds over connections in
	// TIME_WAIT and shares the port with any other socket that allows it.
	const int Value = bAllowReuse ? 1 : 0;
	return SetIntOption(Descriptor, SOL_SOCKET, SO_REUSEADDR, Value) && SetIntOption(Descriptor, SOL_SOCKET, SO_REUSEPORT, Value);
}

bool FSocketBSD::SetLinger(bool bShouldLinger, int32 Timeout)
{
	linger Value;
	Value.l_onoff = bShouldLinger ? 1 : 0;
	Value.l_linger = Timeout;
	return setsockopt(Descriptor, SOL_SOCKET, SO_LINGER, &Value, sizeof(Value)) == 0;
}

bool FSocketBSD::SetRecvErr(bool bUseErrorQueue)
{
	return SetIntOption(Descriptor, IPPROTO_IP, IP_RECVERR, bUseErrorQueue ? 1 : 0);
}

bool FSocketBSD::SetSendBufferSize(int32 Size, int32& NewSize)
{
	const bool bOk = SetIntOption(Descriptor, SOL_SOCKET, SO_SNDBUF, Size);
	int Value = 0;
	socklen_t Length = sizeof(Value);
	getsockopt(Descriptor, SOL_SOCKET, SO_SNDBUF, &Value, &Length);
	NewSize = Value;
	return bOk;
}

bool FSocketBSD::SetReceiveBufferSize(int32 Size, int32& NewSize)
{
	const bool bOk = SetIntOption(Descriptor, SOL_SOCKET, SO_RCVBUF, Size);
	int Value = 0;
	socklen_t Length = sizeof(Value);
	getsockopt(Descriptor, SOL_SOCKET, SO_RCVBUF, &Value, &Length);
	NewSize = Value;
	return bOk;
}

int32 FSocketBSD::GetPortNo()
{
	sockaddr_in Local;
	std::memset(&Local, 0, sizeof(Local));
	socklen_t Length = sizeof(Local);
	if (getsockname(Descriptor, reinterpret_cast<sockaddr*>(&Local), &Length) != 0)
	{
		return 0;
	}
	return ntohs(Local.sin_port);
}
