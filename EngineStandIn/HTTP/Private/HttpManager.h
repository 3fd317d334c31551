// The module's transfers on one libcurl multi handle: the caller of ProcessRequest starts a transfer (on a
// kept connection its request goes out at once), and a worker thread waits on the sockets and libcurl's
// timer and finishes the transfers. While the game thread waits for queued work it serves the sockets itself,
// so that an answer arriving then reaches it without a hop through the worker. Finished easy handles are
// reset and kept for the next transfers.
#pragma once

#include "CoreMinimal.h"
#include "CurlHttp.h"

class FHttpManager
{
public:
	FHttpManager();
	~FHttpManager();

	FHttpManager(const FHttpManager&) = delete;
	FHttpManager& operator=(const FHttpManager&) = delete;

	/** Starts a round's transfer on the calling thread (its request goes out now on a kept connection); the worker or the waiting game thread finishes it. */
	void AddTransfer(TSharedRef<FCurlHttpRequest> Request, std::shared_ptr<FCurlRound> Round, FCurlRequestSnapshot Snapshot);

	/** Wakes the worker so that it drops the transfers whose round was aborted. */
	void WakeUp();

	/** Aborts every transfer and stops the worker; their completions are still delivered as cancelled. */
	void Shutdown();

private:
	struct FImpl;
	FImpl* Impl;
};
