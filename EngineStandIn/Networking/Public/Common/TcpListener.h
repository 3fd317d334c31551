// Listens for TCP connections on its own thread and hands each accepted connection to a delegate.
#pragma once

#include "CoreTypes.h"
#include "Delegates/Delegate.h"
#include "HAL/Runnable.h"
#include "Misc/Timespan.h"
#include "Templates/Atomic.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"

class FRunnableThread;
class FSocket;

/**
 * Called on the listener's thread for each accepted connection, one at a time. Returning true keeps the
 * socket (the handler then owns it and destroys it through the socket subsystem); false makes the listener
 * close and destroy it.
 */
DECLARE_DELEGATE_RetVal_TwoParams(bool, FOnTcpListenerConnectionAccepted, FSocket*, const FIPv4Endpoint&);

class NETWORKING_API FTcpListener : public FRunnable
{
public:
	/**
	 * Starts the listener thread, which creates the listening socket on LocalEndpoint before the constructor
	 * returns: IsActive tells whether that worked. A reusable listener can be bound to a port in use (see
	 * FSocket::SetReuseAddr); one that is not reusable fails on a port another socket holds.
	 * InSleepTime is how long the thread waits for a connection before it looks at the stop flag again.
	 */
	explicit FTcpListener(const FIPv4Endpoint& LocalEndpoint, const FTimespan& InSleepTime = FTimespan::FromSeconds(1), bool bInReusable = true);

	/** Stops the thread and waits for it to end, then destroys the listening socket. */
	~FTcpListener() override;

	FTcpListener(const FTcpListener&) = delete;
	FTcpListener& operator=(const FTcpListener&) = delete;

	const FIPv4Endpoint& GetLocalEndpoint() const { return Endpoint; }

	FSocket* GetSocket() const { return Socket; }

	/** The listening socket exists and the listener has not been asked to stop. */
	bool IsActive() const { return Socket != nullptr && !bStopping; }

	FOnTcpListenerConnectionAccepted& OnConnectionAccepted() { return ConnectionAcceptedDelegate; }

	// FRunnable
	bool Init() override;
	uint32 Run() override;
	/** Asks the thread to end; it does so within the sleep time. */
	void Stop() override;
	void Exit() override {}

private:
	FIPv4Endpoint Endpoint;
	FTimespan SleepTime;
	FSocket* Socket;
	TAtomic<bool> bStopping;
	bool bSocketReusable;
	FRunnableThread* Thread = nullptr;
	FOnTcpListenerConnectionAccepted ConnectionAcceptedDelegate;
};
