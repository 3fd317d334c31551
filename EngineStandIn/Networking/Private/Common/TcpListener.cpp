#include "Common/TcpListener.h"

#include "Common/TcpSocketBuilder.h"
#include "HAL/PlatformProcess.h"
#include "HAL/RunnableThread.h"
#include "IPAddress.h"
#include "SocketSubsystem.h"
#include "Sockets.h"

FTcpListener::FTcpListener(const FIPv4Endpoint& LocalEndpoint, const FTimespan& InSleepTime, bool bInReusable)
	: Endpoint(LocalEndpoint)
	, SleepTime(InSleepTime)
	, Socket(nullptr)
	, bStopping(false)
	, bSocketReusable(bInReusable)
{
	// Returns once Init has run on the new thread, so the socket exists (or failed) by now.
	Thread = FRunnableThread::Create(this, TEXT("FTcpListener"), 8 * 1024, TPri_Normal);
}

FTcpListener::~FTcpListener()
{
	if (Thread != nullptr)
	{
		Thread->Kill(true);
		delete Thread;
		Thread = nullptr;
	}
	if (Socket != nullptr)
	{
		ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM)->DestroySocket(Socket);
		Socket = nullptr;
	}
}

bool FTcpListener::Init()
{
	if (Socket == nullptr)
	{
		Socket = FTcpSocketBuilder(TEXT("FTcpListener server"))
			.AsReusable(bSocketReusable)
			.BoundToEndpoint(Endpoint)
			.Listening(8);
	}
	return Socket != nullptr;
}

uint32 FTcpListener::Run()
{
	ISocketSubsystem* SocketSubsystem = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM);
	TSharedRef<FInternetAddr> RemoteAddress = SocketSubsystem->CreateInternetAddr();
	while (!bStopping)
	{
		bool bPending = false;
		if (Socket->WaitForPendingConnection(bPending, SleepTime))
		{
			if (bPending)
			{
				FSocket* ConnectionSocket = Socket->Accept(*RemoteAddress, TEXT("FTcpListener client"));
				if (ConnectionSocket != nullptr)
				{
					bool bAccepted = false;
					if (ConnectionAcceptedDelegate.IsBound())
					{
						bAccepted = ConnectionAcceptedDelegate.Execute(ConnectionSocket, FIPv4Endpoint(RemoteAddress));
					}
					if (!bAccepted)
					{
						ConnectionSocket->Close();
						SocketSubsystem->DestroySocket(ConnectionSocket);
					}
				}
			}
		}
		else
		{
			FPlatformProcess::Sleep((float)SleepTime.GetTotalSeconds());
		}
	}
	return 0;
}

void FTcpListener::Stop()
{
	bStopping = true;
}
