// The HTTP module's manager of the requests being processed. Here: the transfers on one libcurl multi handle; the
// caller of ProcessRequest starts a transfer (on a kept connection its request goes out at once), and a worker
// thread waits on the sockets and libcurl's timer and finishes the transfers. While the game thread waits for
// queued work it serves the sockets itself, so that an answer arriving then reaches it without a hop through the
// worker. Finished easy handles are reset and kept for the next transfers. The manager is a ticker object of the
// core ticker, as the engine's is: its Tick runs the completions of the requests that finished, whichever module
// made them; a request of the HTTP-thread delegate policy completes on the worker instead. A flush waits for
// the pending requests as the engine's does, and refuses the shut-down reason while a request's completion is bound;
// Shutdown unbinds them first.
#pragma once

#include "CoreMinimal.h"
#include "Containers/Ticker.h"

#include <memory>

class FCurlCompletions;
class FCurlHttpRequest;
class FHttpModule;
class IHttpResponse;
struct FCurlRequestSnapshot;
struct FCurlRound;

/**
 * Why a flush runs; it sets how long the flush waits. The shut-down's limits come from the engine configuration's
 * [HTTP] section (FlushSoftTimeLimitShutdown, FlushHardTimeLimitShutdown: 2 and 4 s unless set), read when the
 * manager is made.
 */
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
class HTTP_API FHttpManager : public FTSTickerObjectBase
{
public:
	FHttpManager();
	virtual ~FHttpManager();

	FHttpManager(const FHttpManager&) = delete;
	FHttpManager& operator=(const FHttpManager&) = delete;

	/**
	 * Blocks until all pending requests are finished processing, running their completions on the game thread
	 * meanwhile; no new request is launched while it runs (those complete at once, cancelled). Requests still
	 * pending at the reason's soft limit are cancelled, and their completions run as cancelled until the hard limit
	 * (both counted from the flush's start); what is still pending then is left to Shutdown. Game thread only.
	 * With the Shutdown reason it fails a check while any pending request has a bound completion: at shut-down the
	 * objects a completion would reach may be gone, so Shutdown, which unbinds them first, is the way to flush then.
	 */
	void Flush(EHttpFlushReason FlushReason);

	/**
	 * Unbinds the completion of every pending request, flushes with the Shutdown reason (no completion runs), then
	 * aborts what is left and stops the worker; those complete as cancelled, with nothing bound. The HTTP module's
	 * shut-down calls it.
	 */
	void Shutdown();

	/** Reports the progress of the pending requests of the game-thread delegate policy, then runs the completions of
	 *  the requests that finished since the last tick, on the game thread: every request of that policy, whichever module
	 *  made it. */
	virtual bool Tick(float DeltaSeconds) override;

private:
	friend class FCurlHttpRequest;
	friend class FHttpModule;
	friend struct FStandInHttp;

	/** Starts a round's transfer on the calling thread (its request goes out now on a kept connection); the worker or the waiting game thread finishes it. */
	void AddTransfer(TSharedRef<FCurlHttpRequest> Request, std::shared_ptr<FCurlRound> Round, FCurlRequestSnapshot Snapshot);

	/** Wakes the worker so that it drops the transfers whose round was aborted. */
	void WakeUp();

	/**
	 * Marks a round aborted under the lock libcurl's callbacks run under: no more of its body goes from then on. Returns
	 * the response its transfer had begun (what of the answer came so far), or null when no answer began.
	 */
	TSharedPtr<IHttpResponse, ESPMode::ThreadSafe> Abort(FCurlRound& Round);

	/** Where the completions of this manager's requests are queued. */
	FCurlCompletions& GetCompletions();

	struct FImpl;
	FImpl* Impl;
};
