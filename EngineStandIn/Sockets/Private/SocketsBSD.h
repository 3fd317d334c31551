// An FSocket over a POSIX socket descriptor.
#pragma once

#include "Sockets.h"

class ISocketSubsystem;

class FSocketBSD final : public FSocket
{
public:
	FSocketBSD(int InDescriptor, ESocketType InSocketType, const FString& InSocketDescription, const FName& InSocketProtocol);
	~FSocketBSD() override;

	bool Shutdown(ESocketShutdownMode Mode) override;
	bool Close() override;
	bool Bind(const FInternetAddr& Addr) override;
	bool Connect(const FInternetAddr& Addr) override;
	bool Listen(int32 MaxBacklog) override;
	bool WaitForPendingConnection(bool& bHasPendingConnection, const FTimespan& WaitTime) override;
	bool HasPendingData(uint32& PendingDataSize) override;
	FSocket* Accept(const FString& InSocketDescription) override;
	FSocket* Accept(FInternetAddr& OutAddr, const FString& InSocketDescription) override;
	bool Send(const uint8* Data, int32 Count, int32& BytesSent) override;
	bool Recv(uint8* Data, int32 BufferSize, int32& BytesRead, ESocketReceiveFlags::Type Flags = ESocketReceiveFlags::None) override;
	bool Wait(ESocketWaitConditions::Type Condition, FTimespan WaitTime) override;
	ESocketConnectionState GetConnectionState() override;
	void GetAddress(FInternetAddr& OutAddr) override;
	bool GetPeerAddress(FInternetAddr& OutAddr) override;
	bool SetNonBlocking(bool bIsNonBlocking = true) override;
	bool SetNoDelay(bool bIsNoDelay = true) override;
	bool SetReuseAddr(bool bAllowReuse = true) override;
	bool SetLinger(bool bShouldLinger = true, int32 Timeout = 0) override;
	bool SetRecvErr(bool bUseErrorQueue = true) override;
	bool SetSendBufferSize(int32 Size, int32& NewSize) override;
	bool SetReceiveBufferSize(int32 Size, int32& NewSize) override;
	int32 GetPortNo() override;

private:
	enum class EPollResult
	{
		Yes,
		No,
		Error,
	};

	/** Polls for the given events for at most WaitTime (0 = just look). */
	EPollResult PollFor(short Events, FTimespan WaitTime) const;

	bool HasError() const;

	int Descriptor;
};
