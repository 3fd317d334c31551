// The HTTP module's manager of the requests being processed. Here: the transfers on one libcurl multi handle; the
// caller of ProcessRequest starts a transfer (on a kept connection its request goes out at once), and a worker
// thread waits on the sockets and libcurl's timer and finishes the transfers. While the game thread waits for
// queued work it serves the sockets itself, so that an answer arriving then reaches it without a hop through the
// worker. Finished easy handles are reset and kept for the next transfers. A flush waits for the pending requests
// as the engine's does.
#pragma once

#include "CoreMinimal.h"

#include <memory>

class FCurlCompletions;
class FCurlHttpRequest;
class FHttpModule;
struct FCurlRequestSnapshot;
struct FCurlRound;

/** Why a flush runs; it sets how long the flush waits (the engine reads its limits from its configuration). */
enum class EHttpFlushReason : uint8
{
	/** Reasonable, typically higher time limits. */
	Default,
	/** Shorter time limits depending on platform requirements. */
	Shutdown,
	/** Infinite wait, for non-game uses where longer waits are acceptable. */
	FullFlush,
	Count,
};

/** Manages the HTTP requests that are being processed. */
class HTTP_API FHttpManager
{
public:
	FHttpManager();
	virtual ~FHttpManager();

	FHttpManager(const FHttpManager&) = delete;
	FHttpManager& operator=(const FHttpManager&) = delete;

	/**
	 * Blocks until all pending requests are finished processing, running their completions on the game thread
	 * meanwhile; no new request is launched while it runs (those complete at once, cancelled). Requests still
	 * pending after the reason's soft limit are cancelled, and their completions run as cancelled within the hard
	 * limit that follows; what is still pending then is left to Shutdown. Game thread only.
	 */
	void Flush(EHttpFlushReason FlushReason);

	/** Aborts every transfer and stops the worker; their completions are queued as cancelled. */
	void Shutdown();

private:
	friend class FCurlHttpRequest;
	friend class FHttpModule;

	/** Starts a round's transfer on the calling thread (its request goes out now on a kept connection); the worker or the waiting game thread finishes it. */
	void AddTransfer(TSharedRef<FCurlHttpRequest> Request, std::shared_ptr<FCurlRound> Round, FCurlRequestSnapshot Snapshot);

	/** Wakes the worker so that it drops the transfers whose round was aborted. */
	void WakeUp();

	/** Where the completions of this manager's requests are queued. */
	FCurlCompletions& GetCompletions();

	struct FImpl;
	FImpl* Impl;
};
