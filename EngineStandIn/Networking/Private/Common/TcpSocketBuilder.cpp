#include "Common/TcpSocketBuilder.h"

#include "IPAddress.h"
#include "SocketSubsystem.h"
#include "Sockets.h"

FSocket* FTcpSocketBuilder::Build() const
{
	ISocketSubsystem* SocketSubsystem = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM);
	if (SocketSubsystem == nullptr)
	{
		return nullptr;
	}
	FSocket* Socket = SocketSubsystem->CreateSocket(FName(TEXT("Stream")), Description, FName(NAME_None));
	if (Socket == nullptr)
	{
		UE_LOG(LogSockets, Warning, TEXT("FTcpSocketBuilder: could not create socket %s (%s)"), *Description, SocketSubsystem->GetSocketError());
		return nullptr;
	}
	bool bError = !Socket->SetReuseAddr(Reusable) || !Socket->SetLinger(Linger, LingerTimeout) || !Socket->SetRecvErr();
	if (!bError && Bound)
	{
		bError = !Socket->Bind(*BoundEndpoint.ToInternetAddr());
	}
	if (!bError && Listen)
	{
		bError = !Socket->Listen(ListenBacklog);
	}
	if (!bError)
	{
		bError = !Socket->SetNonBlocking(!Blocking);
	}
	if (!bError)
	{
		int32 NewSize = 0;
		if (ReceiveBufferSize > 0)
		{
			Socket->SetReceiveBufferSize(ReceiveBufferSize, NewSize);
		}
		if (SendBufferSize > 0)
		{
			Socket->SetSendBufferSize(SendBufferSize, NewSize);
		}
	}
	if (bError)
	{
		UE_LOG(LogSockets, Warning, TEXT("FTcpSocketBuilder: could not set up socket %s on %s (%s)"),
			*Description, *BoundEndpoint.ToString(), SocketSubsystem->GetSocketError());
		SocketSubsystem->DestroySocket(Socket);
		return nullptr;
	}
	return Socket;
}
