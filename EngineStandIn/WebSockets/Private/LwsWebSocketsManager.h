// The module's one libwebsockets context and the thread that services it. Game-thread calls only queue
// requests and wake the thread; every libwebsockets call is made on the service thread.
#pragma once

#include "CoreMinimal.h"
#include "LwsConnection.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct lws_context;

class FLwsWebSocketsManager
{
public:
	/** The manager; made on first use and never destroyed (the service stops at shut-down or process exit). */
	static FLwsWebSocketsManager& Get();

	/** Starts the service if needed and queues the connection for opening. */
	void StartConnection(const TSharedRef<FLwsConnection>& Connection);

	/** Tells the service that the connection has something to send or to close. */
	void Wake(const TSharedRef<FLwsConnection>& Connection);

	/** Stops the service thread and destroys the context; connections still open are closed. */
	void Shutdown();

	/** False once the service runs. */
	bool SetTrustedCertificatesFile(const std::string& PemPath);

	int32 GetLiveConnectionCount();

	/** The libwebsockets callback's body, on the service thread. */
	int HandleCallback(struct lws* Wsi, int Reason, void* In, size_t Len);

private:
	FLwsWebSocketsManager() = default;

	/** Under Mutex: creates the context and the thread. False when the context cannot be made. */
	bool EnsureRunningLocked();
	void StopThread();
	void ServiceLoop();
	void ProcessRequests();
	void OpenConnection(const TSharedPtr<FLwsConnection>& Connection);
	void ServiceConnection(const TSharedPtr<FLwsConnection>& Connection);
	void ForgetConnection(FLwsConnection* Connection);

	std::mutex Mutex;
	lws_context* Context = nullptr;
	std::thread Thread;
	std::atomic<bool> bStopping{false};
	bool bAtExitRegistered = false;
	std::string TrustedCertificatesFile;
	std::vector<TSharedPtr<FLwsConnection>> StartQueue;
	std::vector<TSharedPtr<FLwsConnection>> WakeQueue;
	/** Connections that have a libwebsockets connection or wait for one; the service thread's. */
	std::vector<TSharedPtr<FLwsConnection>> Live;
	std::atomic<int32> LiveCount{0};
};
