// The plugin's own HTTP requests and Connect calls that are still on their way, kept so that the plugin's exit can
// wait a little for the answers it needs and then leave nothing of its own in the HTTP module.
#pragma once

#include "CoreMinimal.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"

class FConnectCallCore;

/**
 * Every HTTP request the plugin sends and every Connect call it begins, until the request completes or the call
 * finishes. At the plugin's exit, in this order: what nothing waits for any more (a sync send, an upload, a realtime
 * call) is cancelled at once (CancelOthers); the exit's own calls, those begun while an FExitScope lived (the
 * presence and host session withdrawn, the lease released), the earlier calls they go after (an announce of what
 * they withdraw, still on its way) and those that go when the line is back (a release of what an upload made), are
 * waited for, for a bounded time (WaitForExitCalls);
 * then whatever is left is cancelled, its completions unbound (CancelAll), so that nothing of the plugin runs after
 * its modules shut down. The editor module's shut-down takes these steps. The exit runs no code of other modules:
 * the requests started in an exit scope or in the wait complete on the HTTP module's own thread, and their answers
 * reach the plugin's completions on the game thread in the wait (or in a frame before it), without a tick of the
 * HTTP manager or the core ticker. Requests may start on any thread; the exit's steps, the exit scope and the calls
 * run on the game thread.
 */
class ZIZEVACONNECT_API FConnectPendingRequests
{
public:
	/** Starts Request (ProcessRequest) and keeps it until it completes; every HTTP request of the plugin starts
	 *  here. Returns what ProcessRequest returned. */
	static bool Process(const FHttpRequestRef& Request);

	/**
	 * The response of a request that completed connected (bConnectedSuccessfully), else null. A request that failed or
	 * was cancelled after its answer began still carries what of that answer came (a front's page cut short: its status
	 * and headers in, part of its body), which is no answer. Every completion of the plugin's requests reads an answer's
	 * status, headers and body only through this.
	 */
	static FHttpResponsePtr ConnectedResponse(const FHttpResponsePtr& Response, bool bConnectedSuccessfully)
	{
		return bConnectedSuccessfully ? Response : nullptr;
	}

	/**
	 * The status of a redirect the HTTP module could not follow, else 0. The module follows a redirect by itself and
	 * cannot send a request's body again: a 307 or 308 to a request with a body ends it failed, with the redirect's code
	 * and none of its headers. Of a failed request, only that code is read: a request that failed otherwise has code 0
	 * (a cancel, a timer) or no redirect's.
	 */
	static int32 RedirectNotFollowed(const FHttpResponsePtr& Response, bool bConnectedSuccessfully)
	{
		const int32 Code = !bConnectedSuccessfully && Response.IsValid() ? Response->GetResponseCode() : 0;
		return Code >= 300 && Code <= 399 ? Code : 0;
	}

	/** Keeps a Connect call that begins until it finishes; every call does this as it begins. One that begins in an
	 *  exit scope, or in the exit's wait (from an answer of an exit call), is one of the exit's own. */
	static void AddCall(const TSharedRef<FConnectCallCore>& Call);

	/** While one lives, the calls that begin are the exit's own: WaitForExitCalls waits for them. The requests that
	 *  start meanwhile (game thread) complete on the HTTP module's thread, their answers relayed to the game thread. */
	class ZIZEVACONNECT_API FExitScope
	{
	public:
		FExitScope();
		~FExitScope();

		FExitScope(const FExitScope&) = delete;
		FExitScope& operator=(const FExitScope&) = delete;
	};

	/**
	 * While one made with bInRelay lives, the requests that start (game thread) complete on the HTTP module's thread,
	 * their answers relayed to the game thread as those of the exit's calls are: a call that a call of the exit may have
	 * to wait for (FConnectCallCore::bAnswerAtExit) sends its requests in one, so that the exit can still take their
	 * answers, which the HTTP manager's tick would otherwise run and which no frame runs at the exit.
	 */
	class ZIZEVACONNECT_API FRelayScope
	{
	public:
		explicit FRelayScope(bool bInRelay);
		~FRelayScope();

		FRelayScope(const FRelayScope&) = delete;
		FRelayScope& operator=(const FRelayScope&) = delete;

	private:
		bool bRelay = false;
	};

	/**
	 * Call waits for Earlier (it goes after it): when Call is one of the exit's own calls, Earlier becomes one too, so
	 * that the exit neither cancels it at once nor stops waiting before it is answered or the exit's time is up.
	 */
	static void KeepForExitWith(const FConnectCallCore& Call, const TSharedRef<FConnectCallCore>& Earlier);

	/**
	 * Call, on its way, becomes one of the exit's own while the exit's calls begin (an FExitScope lives) when its answer can
	 * reach the exit (FConnectCallCore::bAnswerAtExit): the exit waits for its answer rather than cancel it. For a call
	 * whose answer alone says what it made, which the caller must undo (the resource a cancelled upload's CreateUpload
	 * created). Otherwise it does nothing.
	 */
	static void KeepForExit(const FConnectCallCore& Call);

	/**
	 * How long the exit's own calls get for their answers, from when the exit began: 2 s, and never longer than either
	 * of the HTTP module's shut-down limits where the engine configuration sets them ([HTTP] FlushSoftTimeLimitShutdown,
	 * FlushHardTimeLimitShutdown).
	 */
	static double GetExitWaitSeconds();

	/**
	 * Cancels at once the calls that are not the exit's own (their listeners see them cancelled, now), and every
	 * pending request that is not the current attempt of an exit call, its completion unbound first. A call that goes
	 * when the line is back (FConnectCallCore::bGoesWhenLineBack) becomes one of the exit's own first: sent at once when
	 * it waits on its backoff, its answer relayed to the exit's wait; kept when its request is on its way and its answer
	 * can reach the exit (FConnectCallCore::bAnswerAtExit).
	 */
	static void CancelOthers();

	/**
	 * Hands the exit's answers to the plugin's completions until every exit call has finished or Seconds have passed
	 * since the exit began (the first FExitScope since the last CancelAll; without one, since the call); true when none
	 * is left. An answer that came within those Seconds is handed on, and one that came after them is not, however late
	 * the wait looks at either. An exit call that its answer sends again (an attempt refused for a token the service no
	 * longer knows, sent again once the session has signed in again) goes again from here, once its retry hook has
	 * answered and its backoff has passed. Nothing else is waited for or run: no tick of the HTTP manager or of the core
	 * ticker, no completion of another module's request.
	 */
	static bool WaitForExitCalls(double Seconds);

	/** The exit has begun (an FExitScope since the last CancelAll, or the exit's wait): what is sent now goes at once. */
	static bool IsExitUnderWay();

	/** Cancels every call and request still kept, the requests' completions unbound first, and forgets them; a
	 *  relayed answer not yet delivered is dropped. */
	static void CancelAll();

	/** Requests kept that have not completed. */
	static int32 NumPendingRequests();

	/** Calls kept that have not finished, and of those the exit's own. */
	static int32 NumPendingCalls();
	static int32 NumPendingExitCalls();

private:
	friend struct FConnectPendingRequestsTestAccess;

	/** Hook runs in WaitForExitCalls after each delivery of the answers that are in, before it looks for those still on
	 *  their way, so that a test can hold the wait there; unset, nothing runs. Game thread. */
	static void SetAfterExitWaitDelivery(TFunction<void()> Hook);
};
