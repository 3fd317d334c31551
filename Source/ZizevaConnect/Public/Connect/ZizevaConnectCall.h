// One unary RPC from its creation to its single completion: interceptors, deadline, cancel, retries with
// backoff and parking while the transport is offline. The typed shell (FConnectCall) is instantiated once per
// RPC; everything that does not depend on the message types lives in FConnectCallCore, compiled once.
#pragma once

#include "CoreMinimal.h"
#include "Connect/ZizevaConnectAnswers.h"
#include "Connect/ZizevaConnectInterceptor.h"
#include "Connect/ZizevaConnectRetryPolicy.h"
#include "Connect/ZizevaConnectTransport.h"
#include "Containers/Ticker.h"
#include "Interfaces/IHttpRequest.h"
#include "Math/RandomStream.h"
#include "Misc/Timespan.h"
#include "ZizevaProtoResult.h"

#include <atomic>

/** What every request and response context of a call points to. Filled when the call begins with interceptors. */
struct FConnectCallSpec
{
	/** The call path, for example "/zizeva.auth.v1.ApiKeysService/CreateApiKey". */
	FString Procedure;
	/** The service's full name, for example "zizeva.auth.v1.ApiKeysService". */
	FString Service;
	bool bStreaming = false;
	/** The protobuf full names of the request and the response message. */
	FString RequestType;
	FString ResponseType;
	bool bNoSideEffects = false;
};

/** Where a call's retry policy came from (the call's RetrySource). */
namespace EConnectRetrySource
{
	enum Type : uint8
	{
		/** Nothing chosen: a side-effect-free call retries under the default policy, any other call not at all. */
		None = 0,
		/** The caller put RetryPolicy on the call: it governs every method. */
		CallPolicy = 1,
		/** The caller switched retries off. */
		Disabled = 2,
		/** The client's default policy was copied in. */
		ClientDefault = 3,
	};
}

/**
 * The part of a call that does not depend on its message types. Public fields may be set between creation and
 * Start; the others describe the running call. Game thread only.
 */
class ZIZEVACONNECT_API FConnectCallCore : public IConnectActiveCall
{
public:
	virtual ~FConnectCallCore() override;

	FConnectCallCore(const FConnectCallCore&) = delete;
	FConnectCallCore& operator=(const FConnectCallCore&) = delete;

	/** Unless finished, fails the call with {Local, 1, "canceled by caller"} and cancels its HTTP request. */
	virtual void Cancel() override;
	virtual bool IsFinished() const override { return bFinished; }

	/** The service's full name inside a call path ("/<service>/<method>"); empty when the path has no such form. */
	static FString ServiceFromPath(const FString& InPath);

	/** Executed once, after OnComplete was broadcast. */
	FSimpleDelegate OnFinished;
	TSharedRef<FConnectTransport> Transport;
	FString Path;
	/** The creating client's default headers, shared: read anew at every attempt. */
	TSharedRef<TMap<FString, FString>> ClientHeaders;
	/** Headers of this call only; an entry replaces a client default of the same name (ignoring case). */
	TMap<FString, FString> Headers;
	/** The deadline of the whole call, from Start; zero or negative means none. */
	FTimespan Timeout;
	/** The HTTP request of the latest attempt. */
	FHttpRequestPtr HttpRequest;
	FTSTicker::FDelegateHandle DeadlineTicker;
	bool bFinished = false;
	bool bBegun = false;
	/** Gzip of the request body for this call; unset means the transport's setting. */
	TOptional<bool> RequestCompression;
	/** The call's reference to itself while it runs, released on the tick after it completes. */
	TSharedPtr<FConnectCallCore> KeepAlive;
	/** The creating client's interceptors, shared: copied once, when the call begins. */
	TSharedPtr<FConnectInterceptorList> ClientInterceptors;
	/** Interceptors of this call only, run after the transport's and the client's. */
	FConnectInterceptorList Interceptors;
	/** The transport's, the client's and the call's interceptors as the call began; null when there are none. */
	TSharedPtr<const FConnectInterceptorList> EffectiveInterceptors;
	FConnectCallSpec Spec;
	/** Shared by every context of the call; null without interceptors. */
	TSharedPtr<FConnectCallAttributes> Attributes;
	/** The headers of the current attempt; request interceptors edit them. */
	TMap<FString, FString> EffectiveHeaders;
	TSharedPtr<FConnectRequestContext> RequestContext;
	/** How many request hooks ran for the current attempt; as many response hooks run. */
	int32 RequestChainDepth = 0;

	/** The method changes nothing on the service, so it may be retried and parked by default and sent as GET. */
	bool bNoSideEffects = false;
	/** An EConnectRetrySource value. */
	uint8 RetrySource = EConnectRetrySource::None;
	/** Decided by Start. A retry after an answer that the service is too busy for the call (FConnectAnswers' busy) waits
	 *  at least as long as the ride-out's schedule says (FConnectRideOut::WaitAfterBusy), whatever the policy's waits. */
	bool bRetryAllowed = false;
	/** Whether Start parks the call while the transport is offline; unset means bNoSideEffects decides. */
	TOptional<bool> ParkWhenOffline;
	FConnectRetryPolicy RetryPolicy;
	/** The error of the latest attempt that went to the retry step, and its answer's headers and trailers: the call
	 *  ends with them when it is not sent again. */
	FZizevaProtoError LastError;
	FZizevaConnectMetadata LastHeaders;
	FZizevaConnectMetadata LastTrailers;
	/** The number of the latest send; 0 before the first. */
	int32 Attempt = 0;
	/** How often the retry hook was asked about a failure that is not the line's (RetryPolicy.MaxHookAsks bounds it). */
	int32 HookAsks = 0;
	/** The sends that followed the hook's Retry for such a failure: MaxAttempts does not count them. */
	int32 HookResends = 0;
	FTSTicker::FDelegateHandle RetryTicker;
	/** When the retry RetryTicker waits for is due (FPlatformTime::Seconds). */
	double RetryDueSeconds = 0.0;
	/** What RetryTicker waits to do: ask the retry hook again (after its answer Away) rather than send. */
	bool bAskHookAgain = false;
	/** SendLineWaitNow asked while the call waited for something else than its backoff: its next retry has none. */
	bool bRetryAtOnce = false;
	/**
	 * The sends that went before their backoff was over, because the line was back or a caller asked (SendLineWaitNow):
	 * they count against no attempt budget, and a failure of one goes back to the schedule it left (ResumeDueSeconds).
	 */
	int32 WokenSends = 0;
	/** The latest send was such an early one. */
	bool bWokenSend = false;
	/** When the send of the schedule that the latest early send went before was due (FPlatformTime::Seconds). */
	double ResumeDueSeconds = 0.0;
	/** The retry hook's answer for the latest attempt, set from any thread: 0 while it is awaited, else the
	 *  EConnectRetryAnswer plus one. Null when no answer is awaited. */
	TSharedPtr<std::atomic<uint8>, ESPMode::ThreadSafe> HookAnswer;

	/**
	 * Goes on with a retry that waits for nothing but the retry hook's answer and its backoff: acts on the hook's
	 * answer once it came, and sends the retry (or asks the hook again) once its backoff has passed. The core ticker
	 * does this in the frames that run; an exit, which runs no frame while it waits for its own calls, asks them itself.
	 */
	void RunDueRetry();
	/** The jitter source of the backoff; unset means the global random source. */
	TOptional<FRandomStream> RandomStream;

	/**
	 * The earlier calls this one takes the place of (a withdrawal of what they announced), set before Start: each
	 * attempt of this call goes only once none of them can still reach the service, so that none lands after it. One
	 * whose request is on its way is waited for; one that has none on its way (it waits for a new sign-in, a retry, the
	 * line) is cancelled as this call's attempt is due, since it could only go after it. One that ends with its request
	 * still on its way (out of time, or with no answer of the service's) may yet reach the service after this call: this
	 * call goes all the same once it has ended, and says so (bMayBeUndone); only when that one is cancelled (by its caller,
	 * or at the exit's end) is this call cancelled with it, unsent. An exit call that waits for one makes it one of the
	 * exit's calls (FConnectPendingRequests::KeepForExitWith).
	 */
	TArray<TWeakPtr<FConnectCallCore>> Supersedes;
	/**
	 * The earlier calls this one goes after (withdrawals of what this call announces, asked before it), set before Start:
	 * each attempt of this call goes only once each of them has ended, so that the service takes them in the order they
	 * were asked. One that ends with its request still on its way may yet reach the service after this call: this call is
	 * then cancelled, unsent.
	 */
	TArray<TWeakPtr<FConnectCallCore>> GoesAfter;
	/**
	 * An earlier call this one takes the place of may still reach the service after it (it may land late): whatever this
	 * call's answer, what it withdrew may be set again. Set as its attempts go, and by FConnectAnnounceCalls::Withdraw.
	 */
	bool bMayBeUndone = false;
	/**
	 * Until when (FPlatformTime::Seconds) such an earlier call may still be carried out: the latest send of those that may
	 * land late plus MayLandWithinSeconds. 0 while bMayBeUndone is false.
	 */
	double MayBeUndoneUntilSeconds = 0.0;
	/**
	 * How long after its last send a call that may land late is taken as one the service will not carry out any more: a
	 * service answers or drops what it holds well within this (the plugin gives a call 30 s).
	 */
	static constexpr double MayLandWithinSeconds = 60.0;
	/**
	 * Its requests complete on the HTTP module's thread, their answers relayed to the game thread
	 * (FConnectPendingRequests::FRelayScope), so that the exit can still take the answer of this call, begun before it,
	 * when a call of the exit supersedes it. Set before Start.
	 */
	bool bAnswerAtExit = false;
	/**
	 * Its retry after a failure of the line (no answer of the service's own: none at all, or a front's page) waits on its
	 * backoff only until the line is back: it goes at once when a call on the same transport, sent after the attempt it
	 * follows ended, has an answer of the service's that shows it serving (a result, or a refusal of that call itself; not
	 * an unavailable, resource exhausted or the like). A retry after the service's own answer that it cannot serve now, or
	 * a front's 429, waits out its backoff. Either goes at once when a caller that will not wait out the backoff asks
	 * (FConnectTransport::SendLineWaitsNow), after a busy answer once the ride-out's shortest wait is over. Such an early
	 * send keeps the call's schedule and counts against none of its attempts, and the transport sends at most
	 * FConnectTransport::MaxEarlySendsAtOnce of them at a time. At the plugin's
	 * exit it is one of the exit's own calls (FConnectPendingRequests::CancelOthers). For a call that is safe to send again
	 * and must not be left undone (the release of what an upload made). Set before Start.
	 */
	bool bGoesWhenLineBack = false;
	/**
	 * The caller keeps a schedule of its own for the call after an answer that the service is too busy (the session's new
	 * sign-in, whose next ask within a run's sign-off is its own to time): the transport neither holds its sends after such
	 * an answer to a call of the same request (FConnectTransport::NoteBusy) nor notes its own. Set before Start.
	 */
	bool bOwnScheduleAfterBusy = false;
	/**
	 * Every send of the call, its first included, is one that tries again, and waits behind the first sends of other calls
	 * for the service's budget while the service is in trouble (FConnectServiceBudget): for a call that is itself a try
	 * again of what was asked before (the lookup or deletion of a release). Any call's sends after its first are so
	 * anyway. Set before Start.
	 */
	bool bPaced = false;
	/**
	 * Puts a policy of its own on a call that is safe to send again, so that it rides out the service away or too busy
	 * for it: it goes again after no answer, an unknown, unavailable or resource exhausted (and, with bAfterDeadline, an
	 * attempt out of time), within InMaxAttempts, on the one ride-out schedule (FConnectRideOut). The policy's retry hook
	 * (a new sign-in for a token the service no longer knows) stays. Set before Start.
	 */
	void RideOutBusy(int32 InMaxAttempts, bool bAfterDeadline = true);

	/** A call that goes when the line is back waits to be sent again: on its backoff, or on the retry hook's answer that
	 *  comes before that backoff. */
	bool IsWaitingForLine() const;
	/**
	 * Sends a call that goes when the line is back again now: at once when it waits on its backoff; otherwise its next
	 * retry, after the retry hook's answer or the answer of its attempt on its way, waits for no backoff. False when the
	 * call does not go when the line is back, or has finished. Within the ride-out's shortest wait after an answer that the
	 * service is too busy for it, the send waits for that wait's end (FConnectTransport::NoteBusy).
	 */
	bool SendLineWaitNow();

	/** The latest attempt was sent and its answer has not been handled: it may still reach the service. */
	bool IsOnItsWay() const { return bAttemptOnItsWay; }
	/** The next send waits for a token of the service's budget (FConnectServiceBudget): nothing of it has gone yet. */
	bool IsWaitingForBudget() const { return bWaitingForBudget; }
	/** When the latest attempt was sent (FPlatformTime::Seconds); 0 before the first. A service that holds what it took may
	 *  carry it out later than that, and than the call's end. */
	double GetLatestSendSeconds() const { return AttemptSentSeconds; }
	/**
	 * An attempt of this call went and ended without an answer of the service's own (a front's page, such as a gateway's
	 * 502, 503 or 504, or no answer at all, unless nothing of it went out: FZizevaProtoError::bNeverReachedService), or
	 * the call ended with one on its way of which something went out: the service may still carry it out, after anything
	 * sent since.
	 */
	bool MayLandLate() const { return bMayLandLate; }
	/** The call ended before its request went, while it waited for an earlier call it supersedes or goes after (it was
	 *  cancelled then, or that call was cancelled with its request on its way). */
	bool EndedHeldBehindEarlier() const { return bEndedHeldBehindEarlier; }
	/**
	 * An attempt of this call may have reached the service: one was answered (by the service or a front), or ended after
	 * something of it went, or the call ended with one on its way whose request had not completed with nothing sent. False
	 * for a call each of whose attempts never reached the service (nothing of it went out) and for one never sent.
	 */
	bool MayHaveReachedService() const { return bMayHaveReachedService; }
	/**
	 * An attempt of this call may have been carried out: one went and ended without the service's word on what it did
	 * (FConnectAnswers' no word: no answer, a front's page, the service's own unknown or internal and the like, unless
	 * nothing of it went out), or the call ended with one on its way (MayLandLate covers both where the service may carry
	 * it out later still). False for a call each of whose attempts the service refused or was too busy for, whatever ended
	 * the call after them (its deadline during the wait for its next send, a cancel), and for one never sent.
	 */
	bool MayHaveBeenCarriedOut() const { return bMayHaveBeenCarriedOut || bMayLandLate; }
	/**
	 * What the call's end says by the one table of answers, read over every send of it, given how it ended (its result's
	 * outcome, error and whether an HTTP answer came): a result, or the service's refusal, as it came. When the plugin
	 * ended the call itself (a cancel, the exit's among them, or its deadline) while it waited to go again, its last
	 * send's answer stands for the end, which is no word of the service's: busy when the service was too busy for it, its
	 * refusal, or one that never reached it. And whenever a send of it may have been carried out (MayHaveBeenCarriedOut),
	 * no word, naming that send's answer, rather than the service too busy for a later send or a later one that never
	 * reached it. bNeverSent when no request of it went out.
	 */
	FConnectCallEnd ReadEnd(bool bOk, const FZizevaProtoError& Error, bool bAnswered) const;

protected:
	FConnectCallCore(TSharedRef<FConnectTransport>&& InTransport, FString&& InPath, TSharedRef<TMap<FString, FString>>&& InClientHeaders, bool bInNoSideEffects,
		TSharedRef<FConnectInterceptorList>&& InClientInterceptors, const FConnectMessageOps& InRequestOps, const FConnectMessageOps& InResponseOps);

	/** Start's work for the typed shell: begin, decide retries, park or send the first attempt. */
	void StartCall(const TSharedRef<FConnectCallCore>& Self);

	/**
	 * Sends the current attempt (Request with EffectiveHeaders) through the transport's typed send; the outcome
	 * goes to HandleAttemptResult, held weakly. Overridable so that a test can stand in for the HTTP layer.
	 */
	virtual FHttpRequestPtr SendTyped(int64 TimeoutMs);

	/** Builds the typed result and broadcasts it to the listeners. When bOk the result takes Response over (moves
	 *  from it); the caller drops it afterwards. */
	virtual void BroadcastResult(bool bOk, void* Response, const FZizevaProtoError& Error, const FZizevaConnectMetadata& InHeaders, const FZizevaConnectMetadata& InTrailers) = 0;

	/** One attempt's outcome; Response points at the decoded response (read only when bOk). */
	void HandleAttemptResult(bool bOk, void* Response, FZizevaProtoError Error, FZizevaConnectMetadata InHeaders, FZizevaConnectMetadata InTrailers);

	/** The request message, owned by the typed shell. */
	void* RequestData = nullptr;
	const FConnectMessageOps& RequestOps;
	const FConnectMessageOps& ResponseOps;

private:
	friend class FConnectServiceBudget;

	bool Begin(const TSharedRef<FConnectCallCore>& Self, bool bStreaming, bool bInNoSideEffects);
	void BuildInterceptorList(bool bStreaming, bool bInNoSideEffects);
	void Send(int32 AttemptNumber);
	void SendAttempt();
	void Complete(bool bOk, void* Response, FZizevaProtoError Error, FZizevaConnectMetadata InHeaders, FZizevaConnectMetadata InTrailers, bool bCancelHttp);
	void Fail(FZizevaProtoError Error, bool bCancelHttp = true);
	void Finish();
	bool OnDeadline();
	void RunRetryHook(EZizevaConnectCode Code);
	void ScheduleRetry(bool bAskHook);
	/** Sends the retry now; bWoken when it goes before its backoff is over (the line is back, a caller asked). */
	void SendRetry(bool bWoken);
	void ClearRetryTicker();
	void EnqueueOffline(TSharedRef<FConnectCallCore> Self);
	void OnOfflineDropped();

	/**
	 * Whether an earlier call this one supersedes is on its way, or one it goes after has not ended: this call then waits
	 * for it, and goes on when it is answered (ended). Those that have finished are dropped from Supersedes and GoesAfter,
	 * those it supersedes that cannot reach the service any more are cancelled.
	 */
	bool WaitForSuperseded();
	/**
	 * Each call waiting for this one goes on with its attempt (unless it has to wait for another) when bGoOn. Otherwise
	 * this one ended with its request on its way, which may reach the service after anything sent: a call that goes after
	 * it is cancelled, and one that supersedes it goes on unless this one was cancelled.
	 */
	void WakeFollowers(bool bGoOn);

	/** The service's budget handed this call's waiting send its token: it goes now (FConnectServiceBudget). */
	void SendBudgeted();
	/** The send this call makes now is one that tries again: any after its first, the early ones among them, or every one
	 *  of a call that is a try again itself (bPaced). */
	bool TriesAgain() const { return bPaced || bWokenSend || Attempt > 1; }
	/** The answer of an attempt says that the service is in trouble for the budget: too busy, away (no answer, the client's
	 *  deadline, a front's page in its place) or refusing the attempt's sign-in. */
	static bool SaysInTrouble(bool bOk, const FZizevaProtoError& Error, bool bOwnAnswer);

	/** What the transport knows this call by among those it was told the service is too busy for: its path and request. */
	FString BusyKey() const;
	/** Holds the attempt until UntilSeconds (FPlatformTime::Seconds), then sends it (FConnectTransport::NoteBusy). */
	void WaitOutBusy(double UntilSeconds);

	/** Set by Begin; every deferred step holds the call through it. */
	TWeakPtr<FConnectCallCore> WeakSelf;
	/** The wait of an attempt held by WaitOutBusy, and when it is over. */
	FTSTicker::FDelegateHandle BusyTicker;
	double BusyDueSeconds = 0.0;
	/** The calls whose attempt waits for this one (they supersede it). */
	TArray<TWeakPtr<FConnectCallCore>> Followers;
	/** From the send of an attempt's request until its answer is handled. */
	bool bAttemptOnItsWay = false;
	/** When the current (or latest) attempt was sent (FPlatformTime::Seconds). */
	double AttemptSentSeconds = 0.0;
	/** What of the current attempt's request went out; null before its send, and when SendTyped is stood in for. */
	TSharedPtr<const FConnectRequestSent, ESPMode::ThreadSafe> AttemptSent;
	/** See MayLandLate. */
	bool bMayLandLate = false;
	/** See MayHaveReachedService. */
	bool bMayHaveReachedService = false;
	/** See MayHaveBeenCarriedOut. */
	bool bMayHaveBeenCarriedOut = false;
	/** The answer of the latest send that may have been carried out (ReadEnd). */
	TOptional<FZizevaProtoError> MayHaveLandedAnswer;
	/** LastError holds an ended send's answer. */
	bool bLastErrorKept = false;
	/** A request of the call went out (its first send got past what it waits for). */
	bool bSentOnce = false;
	/** The call ended with its latest request on its way, of which something may have gone out. */
	bool bEndedOnItsWay = false;
	/** The deadline passed while an attempt was on its way: the call ends with this error once that attempt's request,
	 *  cancelled then, has completed. */
	TOptional<FZizevaProtoError> DeadlineEnd;
	/** See EndedHeldBehindEarlier. */
	bool bEndedHeldBehindEarlier = false;
	/** The call was ended by Cancel (its caller's, or the exit's end), not by its own course. */
	bool bCancelledByCaller = false;
	/** An attempt whose request hooks have run waits for an earlier call (one it supersedes or goes after). */
	bool bWaitingForSuperseded = false;
	/** The next send waits for a token of the service's budget; and the budget gave it one, so that it does not ask again. */
	bool bWaitingForBudget = false;
	bool bBudgetGranted = false;
};

/** The request half of a call. */
template <typename Req, typename Resp>
class FConnectCallBase : public FConnectCallCore
{
public:
	/** The request; request interceptors may edit it in place before each attempt. */
	Req Request;

protected:
	FConnectCallBase(TSharedRef<FConnectTransport>&& InTransport, FString&& InPath, Req&& InRequest, TSharedRef<TMap<FString, FString>>&& InClientHeaders, bool bInNoSideEffects,
		TSharedRef<FConnectInterceptorList>&& InClientInterceptors)
		: FConnectCallCore(MoveTemp(InTransport), MoveTemp(InPath), MoveTemp(InClientHeaders), bInNoSideEffects, MoveTemp(InClientInterceptors),
			TConnectMessageOps<Req>::Get(), TConnectMessageOps<Resp>::Get())
		, Request(MoveTemp(InRequest))
	{
		RequestData = &Request;
	}
};

/**
 * One unary RPC. Made by a generated client as a shared object; set fields and add OnComplete listeners, then
 * Start. Completes exactly once, on the game thread; a call keeps itself alive until then, so the caller may
 * drop its reference.
 */
template <typename Req, typename Resp>
class FConnectCall : public FConnectCallBase<Req, Resp>, public TSharedFromThis<FConnectCall<Req, Resp>>
{
public:
	/** Listeners get the result by reference: an answer can list thousands of entries, and each listener copies
	 *  only what it keeps. */
	using FOnComplete = TMulticastDelegate<void(const TProtoResult<Resp>&)>;

	FConnectCall(TSharedRef<FConnectTransport> InTransport, FString InPath, Req InRequest, TSharedRef<TMap<FString, FString>> InClientHeaders, bool bInNoSideEffects,
		TSharedRef<TArray<TSharedRef<IConnectInterceptor>>> InClientInterceptors)
		: FConnectCallBase<Req, Resp>(MoveTemp(InTransport), MoveTemp(InPath), MoveTemp(InRequest), MoveTemp(InClientHeaders), bInNoSideEffects, MoveTemp(InClientInterceptors))
	{
	}

	/** Broadcast once with the result; listeners may be added until the call completes. */
	FOnComplete OnComplete;

	/** Begins the call and sends (or parks) its first attempt; a second Start does nothing. Returns the call. */
	TSharedRef<FConnectCall> Start()
	{
		TSharedRef<FConnectCall> Self = this->AsShared();
		this->StartCall(Self);
		return Self;
	}

protected:
	virtual void BroadcastResult(bool bOk, void* Response, const FZizevaProtoError& Error, const FZizevaConnectMetadata& InHeaders, const FZizevaConnectMetadata& InTrailers) override
	{
		// The decoded response is the attempt's and dropped after this; the result takes it over.
		TProtoResult<Resp> Result = bOk ? TProtoResult<Resp>::MakeOk(MoveTemp(*static_cast<Resp*>(Response))) : TProtoResult<Resp>::MakeError(Error);
		Result.Headers = InHeaders;
		Result.Trailers = InTrailers;
		OnComplete.Broadcast(Result);
	}
};
