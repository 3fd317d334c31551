// The plugin's main job, run by the headless host step by step: sign in, find or create the project, link the
// sequence, hold its edit lease, capture and upload a still per marker and sync the markers, read back the
// service's view, report the realtime events that arrive, and serve the host commands the service sends until
// they are answered and the syncs they started have finished. Every step prints what happened; the first step that
// fails ends the job with its reason. Whatever the outcome, the job signs off before it finishes.
#pragma once

#include "CoreMinimal.h"
#include "Connect/ZizevaConnectInterceptor.h"
#include "Containers/Ticker.h"
#include "HAL/PlatformTime.h"
#include "Misc/DateTime.h"
#include "HostJobCalls.h"
#include "HostRunRecord.h"
#include "HostSequence.h"
#include "ZizevaSyncTypes.h"

#include <mutex>

class FHostPictures;
class FHostRealtimeObserver;
struct FHostSubscriptionChange;
struct FZizevaEditorServices;
struct FZizevaHostCommand;
struct FZizevaHostsV1CommandResult;
enum class EZizevaLeaseState : uint8;

/** Counts the calls of each procedure that pass through the API holder's transport, and how they ended. */
class FHostCallWatcher : public IConnectInterceptor
{
public:
	virtual void OnRequest(FConnectRequestContext& Context, FConnectInterceptorContinue Continue) override;
	virtual void OnResponse(FConnectResponseContext& Context) override;

	// An attempt that the call itself sends again (after a new sign-in, or one the transport retries) is not the call's
	// answer: the questions below are about calls, each answered by its last attempt.

	/** At least one call of the procedure (its path, e.g. "/zizeva.x.v1.FooService/Bar") was sent. */
	bool Sent(const TCHAR* Procedure) const;
	/** At least one call of the procedure has ended for good. */
	bool Answered(const TCHAR* Procedure) const;
	/** Calls of the procedure sent and not yet answered (one waiting to be sent again included). */
	int32 InFlight(const TCHAR* Procedure) const;
	/** Calls of the procedures that succeeded, in all. */
	int32 Succeeded(const TArray<const TCHAR*>& Procedures) const;
	/** The error of the procedure's last answered call, on one line as HostJobCalls::Describe shows it; empty after a
	 *  success. */
	FString LastError(const TCHAR* Procedure) const;

	/** How one attempt of a call ended, as the transport saw its answer. */
	struct FAttempt
	{
		bool bOk = false;
		FZizevaProtoError Error;
		/** The answer's Content-Type; empty when there was no answer or it named none. */
		FString ContentType;
		/** Whether an answer came back (any status, with headers), rather than none at all. */
		bool bAnswered = false;
		/** When the attempt was sent, and when it ended (FPlatformTime::Seconds). */
		double SentSeconds = 0.0;
		double EndedSeconds = 0.0;
		/** The call sends again after it: this attempt is not the call's answer. */
		bool bSentAgain = false;
		/** The call ended unsent, waiting for the answer of an earlier call it goes after (an announce of what it
		 *  withdraws). */
		bool bHeldBehindEarlier = false;
		/** The call withdraws what an announce of it sent before may still set again: its answer does not say that it
		 *  stays withdrawn. */
		bool bMayBeUndone = false;
	};
	/**
	 * The answer of the procedure's last call that ended, read over every send of it (FConnectCallCore::ReadEnd): its last
	 * attempt as the plugin ended the call; for a call the plugin ended itself while it waited to be sent again (a cancel,
	 * its deadline), the attempt it was to be sent again after, which is the last the service said; for one of whose
	 * sends may have been carried out, that send's answer, though the service was too busy for a later one. Null before
	 * the first.
	 */
	const FAttempt* LastAttempt(const TCHAR* Procedure) const;
	/**
	 * Of the procedures named, the answer that failed last, if it ended at Seconds or later (null otherwise), and its
	 * procedure in OutProcedure.
	 */
	const FAttempt* LastFailureSince(const TArray<const TCHAR*>& Procedures, double Seconds, FString& OutProcedure) const;
	/** How an attempt ended, from its outcome, its error (null without one) and the answer's headers (null without). */
	static FAttempt MakeAttempt(bool bOk, const FZizevaProtoError* Error, const FZizevaConnectMetadata* Headers);
	/** How a call the job made itself ended, judged as the watcher judges the calls it sees. */
	template <typename T>
	static FAttempt AttemptOf(const TProtoResult<T>& Result)
	{
		return MakeAttempt(Result.bOk, Result.bOk ? nullptr : &Result.Error(), &Result.Headers);
	}
	/** When the procedure's last attempt was sent (FPlatformTime::Seconds); 0 before the first. */
	double LastSentSeconds(const TCHAR* Procedure) const;
	/** Forgets the procedure's calls so far: the questions above are about its later calls only. */
	void Forget(const TCHAR* Procedure);

	/** Called with each command result on its way to the service (first attempts only). */
	TFunction<void(const FZizevaHostsV1CommandResult& Result)> OnCommandResult;

	/** Called after each attempt sent and each that ended. */
	TFunction<void()> OnActivity;

	/** Called after each attempt that ended (those the call sends again after included, bSentAgain), with its procedure
	 *  and how it ended. */
	TFunction<void(const FString& Procedure, const FAttempt& Attempt)> OnAttemptEnded;

private:
	struct FCalls
	{
		int32 Sent = 0;
		int32 Answered = 0;
		int32 Succeeded = 0;
		TOptional<FAttempt> LastAttempt;
		TOptional<FAttempt> LastFailure;
		/** The attempt each call that is to be sent again is to be sent again after, until its next attempt is sent; by
		 *  the call's attributes, which every context of one call shares. */
		TMap<const FConnectCallAttributes*, FAttempt> SendingAgainAfter;
		double LastSentSeconds = 0.0;
	};
	TMap<FString, FCalls> ByProcedure;
};

/** How one thing the run announced on the service stands in the sign-off. */
struct FHostSignOffPart
{
	enum class EState : uint8
	{
		/** Withdrawn: the service answered the clear (or release). */
		Done,
		/** The service refused the clear: its own error, one that says the clear was not done (Error). */
		Refused,
		/** The service was too busy for the clear to the end (Error): not done for now, so what it was to clear is still
		 *  there. */
		Busy,
		/** The clear had an answer that does not say whether it was done: not the service's own refusal (a front's
		 *  page, an error that leaves it open, a body that does not decode) (Error). */
		Unclear,
		/** The clear was sent and had no answer: the exit cancelled it, or it failed without one (Error). */
		Unanswered,
		/** The clear never reached the service: nothing of it went out, its connection refused or not made before the
		 *  exit ended it (Error, empty for the exit's cancel; SentSeconds, EndedSeconds: how long it tried). */
		CouldNotConnect,
		/** The clear was sent and is still on its way. */
		InFlight,
		/** The service answered the clear, but an announce (claim) of the same thing sent before it had no answer of the
		 *  service's and may still land after it. */
		MayBeUndone,
		/** The clear was never sent: it waited, until the exit ended it, for the answer of the announce (claim) it goes
		 *  after, which may still land (SentSeconds, EndedSeconds: how long it waited). */
		HeldBehindAnnounce,
		/** The clear was not sent. */
		NotSent,
		/** Nothing to withdraw (no lease held). */
		NotHeld,
		/** The uploads whose resources the plugin could not release: their release had no answer of the service's
		 *  (Count of them). */
		NotReleased,
		/** The uploads whose resources the plugin could not release because the service was too busy for their release
		 *  to its end (Count of them). */
		NotReleasedBusy,
		/** The uploads whose resources the service held unfinished while a finalisation of theirs could still land and
		 *  finish them, so that they were not deleted (Count of them; SettlesAt, until when it may land). */
		Left,
		/** The uploads whose resources a release found finished and kept: the service may hand them to another upload
		 *  of the same picture, so no one deletes them (Count of them). Nothing is left to withdraw. */
		Kept,
	};

	/** "presence", "host session", "lease", "uploads", or "upload" for one of an earlier run's. */
	FString What;
	/** For the uploads' states, how many. */
	int32 Count = 0;
	EState State = EState::NotSent;
	FString Error;
	/** When the clear was sent and, for Unanswered, when it ended (FPlatformTime::Seconds). */
	double SentSeconds = 0.0;
	double EndedSeconds = 0.0;
	/** For Left: until when a finalisation of the uploads may still land (UTC). */
	FDateTime SettlesAt;
};

/**
 * The sign-off as it stands, kept by the job on the game thread and readable from any other (the host's guard that
 * ends the run at a second signal says it). It says only what the host knows: a clear the service answered is
 * "cleared" (or "not cleared: <its error>"); one sent without an answer is "unconfirmed", with how long it waited,
 * since the service may have done it all the same; one never sent is still on the service.
 */
class FHostSignOffNote
{
public:
	void Set(TArray<FHostSignOffPart> InParts);

	/**
	 * The sign-off in the words of the report ("presence cleared, ..."), a clear on its way counted until NowSeconds;
	 * empty when nothing was announced. bNextRunClears: the state folder's record outlives the run, so the next run
	 * with it clears what is left. bOutClean: everything the run announced was withdrawn.
	 */
	FString Describe(bool bNextRunClears, double NowSeconds, bool& bOutClean) const;

	/** The same, for these parts. */
	static FString Describe(const TArray<FHostSignOffPart>& InParts, bool bNextRunClears, double NowSeconds, bool& bOutClean);

private:
	mutable std::mutex Mutex;
	TArray<FHostSignOffPart> Parts;
};

class FHostJob : public TSharedFromThis<FHostJob>
{
public:
	struct FOptions
	{
		/** Name of the project the job links to. */
		FString ProjectName;
		/**
		 * Link to the signed-in user's project of that name when there is one, and create it only when there is none;
		 * otherwise the job creates a project of that name.
		 */
		bool bFindProject = false;
		/** Longest wait of any single step, in seconds. */
		double StepTimeoutSeconds = 60.0;
		/** Longest wait for the calls the sign-off must follow (an announce or a lease claim on its way), in seconds.
		 *  The editor module's shut-down bounds its own wait for the sign-off's answers. */
		double SignOffSeconds = 5.0;
		/** How long to wait for a first realtime event after the sync (a connection on its way back a little longer). */
		double RealtimeWaitSeconds = 10.0;
		/** How long the serving step waits for a first host command. */
		double CommandWaitSeconds = DefaultCommandWaitSeconds;
		/** The serving step ends once nothing arrived or was answered for this long (and nothing is pending). */
		double CommandQuietSeconds = DefaultCommandQuietSeconds;
		/** How long a realtime connection on its way back is waited for once a wait on it is over. */
		double RealtimeGraceSeconds = DefaultRealtimeGraceSeconds;
		/** Where every captured pass is kept; none without it. */
		TSharedPtr<FHostPictures> Pictures;
		/** What earlier runs left on the service, and what this run may leave; none without it. */
		TSharedPtr<FHostRunRecord> Record;
		/** Kept up to date with how the sign-off stands, from the first call on; none without it. */
		TSharedPtr<FHostSignOffNote> SignOffNote;
		/** The state folder's record outlives the run: the report says that the next run clears what is left. */
		bool bNextRunClears = false;
	};

	/** The wait before a service call is sent again after an answer that says the service is unavailable (or none). */
	static constexpr double RetryBackoffSeconds = 1.0;

	/**
	 * The environment variable through which the host's tests shorten the steps' limits (seconds, at least 1): each
	 * step's own limit then counts no longer than that (the marker sync's twice that), so that a run against a dead
	 * service ends within seconds. It never lengthens a limit.
	 */
	static constexpr const TCHAR* TestStepSecondsVariable = TEXT("ZIZEVA_HOST_TEST_STEP_SECONDS");
	/**
	 * The same for the sign-off's waits: the job's wait for the calls the sign-off follows, and the editor exit's wait
	 * for the sign-off's answers (which the host shortens through the engine's limit on the HTTP module's shut-down), so
	 * that a case whose service holds the sign-off past both ends within moments.
	 */
	static constexpr const TCHAR* TestSignOffSecondsVariable = TEXT("ZIZEVA_HOST_TEST_SIGN_OFF_SECONDS");
	/** The same for the deadline of the edit lease's claims (the plugin's 30 s), so that a case whose service answers a
	 *  claim only after its deadline does not wait that long. */
	static constexpr const TCHAR* TestClaimSecondsVariable = TEXT("ZIZEVA_HOST_TEST_CLAIM_SECONDS");
	/** The same for the job's time limit (--timeout's, which the host's loop keeps), so that a case that shows how the
	 *  run ends when its time is up does not wait the least --timeout out. */
	static constexpr const TCHAR* TestJobSecondsVariable = TEXT("ZIZEVA_HOST_TEST_JOB_SECONDS");
	/** The same for the serving step's quiet time after the commands it served (DefaultCommandQuietSeconds). */
	static constexpr const TCHAR* TestCommandQuietSecondsVariable = TEXT("ZIZEVA_HOST_TEST_COMMAND_QUIET_SECONDS");
	/** The same for the wait for a realtime connection on its way back as a wait on it ends (DefaultRealtimeGraceSeconds). */
	static constexpr const TCHAR* TestRealtimeGraceSecondsVariable = TEXT("ZIZEVA_HOST_TEST_REALTIME_GRACE_SECONDS");

	/** Seconds as the tests' control Variable leaves them: its value (seconds, at least 1) where that is shorter, else
	 *  Seconds as they are, also for a value that is no number. */
	static double ShortenedForTests(const TCHAR* Variable, double Seconds);

	/** The serving step's wait for a first host command, unless told otherwise. */
	static constexpr double DefaultCommandWaitSeconds = 15.0;
	/** The serving step ends once nothing arrived or was answered for this long (and nothing is pending), unless told otherwise. */
	static constexpr double DefaultCommandQuietSeconds = 3.0;
	/**
	 * A realtime connection or subscription that is on its way back when the serving step's wait ends is waited for
	 * until this long after its loss, or after the line to the service came back if that was later (at most this long
	 * past the wait's end): the client's first reconnect comes within 0.75 s of a drop, one waiting for its backoff is
	 * made within 0.75 s of the line's return, and its connect and subscribes follow within moments.
	 */
	static constexpr double DefaultRealtimeGraceSeconds = 3.0;

	static TSharedRef<FHostJob> Create(const TSharedRef<FZizevaEditorServices>& InServices, const TSharedRef<const FHostSequence>& InSequence, const FOptions& InOptions);
	~FHostJob();

	/** Starts the first step; the core ticker drives the rest. */
	void Start();

	/**
	 * Ends the job early (the host was told to stop) with Reason: it signs off as after a failure and then finishes.
	 */
	void Stop(const FString& Reason);

	/**
	 * Ends the job as Stop does because its time is up (LimitSeconds, the host's --timeout), naming the step it was in,
	 * what the plugin says the step waits on (the sync's upload store) and the last of that step's calls to fail, as a
	 * step's own limit names them.
	 */
	void StopAtTimeLimit(double LimitSeconds);

	/**
	 * Finished: the job succeeded or failed, and the calls its sign-off must follow have answered. The editor
	 * module's shut-down then signs off (presence and host session withdrawn, lease released).
	 */
	bool IsFinished() const { return bFinished; }

	/**
	 * Closes the host's own realtime connection for good. Called before the editor module shuts the services
	 * down: the connection's token supply asks the API holder, which must not be used after its shut-down.
	 */
	void StopRealtime();

	/**
	 * A stop (a signal) that came after the job had ended, while it signed off: the verdict says Reason, unless the job
	 * had failed, whose own reason it keeps.
	 */
	void NoteLateStop(const FString& Reason);

	/** Words how the sign-off went (the verdict's summary); says it at once after a failure. */
	void ReportSignOff();
	bool Succeeded() const { return bFinished && FailReason.IsEmpty(); }
	/** After ReportSignOff: the run left nothing on the service (what it announced was withdrawn, its lease
	 *  released). */
	bool SignedOffCleanly() const { return bSignOffClean; }
	const FString& GetFailReason() const { return FailReason; }

	/**
	 * The markers the service did not take (their span status is not "ok") when the job ended, each as
	 * `"<name>" (<status>: <why>)`; the job succeeded all the same.
	 */
	const TArray<FString>& GetMarkersNotTaken() const { return MarkersNotTaken; }

	/** The report's last line: "Done: ...", "INCOMPLETE: <the markers not taken>" or "FAILED: <reason>". */
	FString Verdict() const;

	/** The edit lease's state as the report says it where the lease is not held ("another session holds it"). */
	static const TCHAR* LeaseStateWords(EZizevaLeaseState State);

	/** Why the service did not take a span of that status and length, led by the status; empty for "ok". */
	static FString SpanRefusal(const FString& SpanStatus, double LengthSeconds);

	/**
	 * Writes one line of the job's report to standard output. A control character in Line is shown as '?', so that
	 * no text it carries makes a line of its own. Once standard output is closed (the report piped into a command
	 * that stopped reading) the report ends there and the run goes on.
	 */
	static void Say(const FString& Line);

	/** A command as the command table shows it: id, name and arguments, each cut short past a bound. */
	static FString CommandSummary(const FZizevaHostCommand& Command);
	/** A result as the command table shows it, "ok <result object>" or "<error code>: <message>", cut short. */
	static FString CommandOutcome(const FZizevaHostsV1CommandResult& Result);

	/**
	 * What in an answer to the API-key sign-in shows that waiting cannot help, because the URL answers as no Zizeva
	 * API does ("HTTP 404", "an answer with text/html instead of the protocol's", a redirect, ...); empty when a later
	 * attempt may succeed (no answer, a 5xx, a timeout, too many requests) or the answer is the protocol's own refusal.
	 */
	static FString SignInDeadEnd(const FHostCallWatcher::FAttempt& Attempt);

	/** The sign-in step's name, as its wait and a failure that names the wait say it. */
	static const TCHAR* const SignInStep;

	/** What a run that got no sign-in without an answer that ends it at once tells the user to check. */
	static const TCHAR* const SignInUnreachedAdvice;

	/**
	 * The host name of an http(s) URL that the HTTP module resolves itself, for a look-up after an attempt that got
	 * no answer; empty for an address written as one (IPv4 or IPv6), and when a proxy variable of the environment
	 * sends the request through a proxy, which resolves it instead.
	 */
	static FString NameToResolve(const FString& Url);

	/**
	 * Whether an answer is the service's own refusal of the call (a clear, a release, a sign-in, a removal): the
	 * protocol's error body, with a code that says the call was not carried out (FConnectAnswers::IsRefusal). An answer
	 * that is not the protocol's (a code read from its status: a proxy's page, a gateway's JSON with a code of its own or
	 * none; a body that does not decode), or an error that leaves it open (unknown, internal, a deadline, lost data,
	 * cancelled), does not say whether the service did it; the service too busy (its unavailable, resource exhausted)
	 * did not do it for now, and is no refusal either.
	 */
	static bool IsServiceRefusal(const FHostCallWatcher::FAttempt& Attempt);

	/** Whether the call an attempt ended may have been carried out: something of it went, and its answer was no word of
	 *  the service's on what it did (FConnectAnswers: no answer, a front's page, the service's own unknown and the like). */
	static bool MayHaveBeenCarriedOut(const FHostCallWatcher::FAttempt& Attempt);

	/**
	 * A clear the run sends again as calls of its own (the clean-up of earlier runs), its sends read as one: the answer of
	 * its last send, unless the service was too busy for that one or nothing of it went out while an earlier send may
	 * have been carried out (MayHaveBeenCarriedOut); then the latest such send's answer, for the clear may have been done.
	 */
	struct FSendsAsOne
	{
		/** Takes the answer of one send. */
		void Take(const FHostCallWatcher::FAttempt& Attempt);
		/** The clear's answer, Last being the answer of the send that ended it. */
		FHostCallWatcher::FAttempt End(const FHostCallWatcher::FAttempt& Last) const;

	private:
		/** The latest send that may have been carried out. */
		TOptional<FHostCallWatcher::FAttempt> MayHaveLanded;
	};

	/**
	 * How a thing the run announced stands once the last attempt of its clear (or release) ended: done, refused by the
	 * service (IsServiceRefusal), answered without saying whether it was done, or not answered. The sign-off and the
	 * next run's clean-up of what a run left judge their clears by it.
	 */
	static FHostSignOffPart ClearPart(const TCHAR* What, const FHostCallWatcher::FAttempt& Attempt);

	/** Until when (UTC) a finalisation that may land until MayFinishUntilSeconds (FPlatformTime::Seconds) may land. */
	static FDateTime SettlesAtOf(double MayFinishUntilSeconds);

	/**
	 * The run's one word on whether an attempt's outcome is one to ride out, read by the table of what answers mean
	 * (FConnectAnswers): the service too busy for the call now (its own unavailable or resource exhausted, a front's 429),
	 * or no word of the service's from the line or a front: the service away (IsAway), or a front's page in its place
	 * (IsFrontsPage). Every wait of a run goes on under the retry rule on it while its step's limit lasts; any other answer
	 * is the call's own: a result, the service's refusal, the service's own error that leaves the call open (unknown,
	 * internal, its deadline), the plugin's own end of the call.
	 */
	static bool IsUnavailable(const FHostCallWatcher::FAttempt& Attempt);

	/**
	 * Whether an attempt's outcome is a front's page in the service's place that the table reads as no word of the
	 * service's: a proxy's or gateway's page of any status but 429 (which says the service is busy), JSON or not, and a
	 * success not in the call's content type. It says nothing of the service: the call may have landed, and is ridden out.
	 */
	static bool IsFrontsPage(const FHostCallWatcher::FAttempt& Attempt);

	/** Whether an attempt's outcome is the service's word that it is too busy for the call now (its own unavailable or
	 *  resource exhausted, a front's 429: FConnectAnswers); the words of a wait say so while it is the step's last. */
	static bool IsBusy(const FHostCallWatcher::FAttempt& Attempt);

	/**
	 * Whether an attempt's outcome says that the service is away for now, the line down: no answer at all, no answer
	 * within the client's own deadline, or a front's 502, 503 or 504 (the protocol's unavailable, read from the status of
	 * an answer that gave no code of the protocol's). The service too busy is not away: it answered.
	 */
	static bool IsAway(const FHostCallWatcher::FAttempt& Attempt);

	/** Why a step ends whose call the service did not answer within the step's limit ("no GetMe got through within
	 *  60 s (last answer: ...)"). */
	static FString NotThrough(const TCHAR* Procedure, double LimitSeconds, const FString& LastAnswer);

	/** Why a step ends with an error answer that is the call's own (Answer, as HostJobCalls::Describe shows it): "GetMe
	 *  failed: [rpc:internal] ...". */
	static FString CallFailed(const TCHAR* Procedure, const FString& Answer);

	/**
	 * The words that end the sync step after an attempt that failed or left markers behind; unset when the step rides the
	 * attempt out. The sync service's own word on the attempt's end decides: one after which the sync service goes again
	 * (bGoesAgain) is ridden out, whatever its code and whatever its calls met on the way (a send refused as a version
	 * conflict, which the sync service mends itself; an error answered as the line came back, which the next attempt
	 * meets no more), while the step's limit lasts: ends that an answer of the service's own made (not bAway), one after
	 * another, for RefusedSeconds, are ridden out until that reaches LimitSeconds. An end after which the sync service
	 * stops (a refusal for good) ends the step at once. The words are SyncEndWords'.
	 */
	static TOptional<FString> SyncEndRefusal(bool bAway, bool bGoesAgain, double RefusedSeconds, double LimitSeconds, const FString& SyncWords,
		const FHostCallWatcher::FAttempt* LastFailure, const FString& Procedure);

	/**
	 * An attempt's end said in the sync service's words (SyncWords), and, when the last of the sync's calls to fail since
	 * the attempt began (LastFailure, a call of Procedure) had an answer of the call's own, in that answer's.
	 */
	static FString SyncEndWords(const FString& SyncWords, const FHostCallWatcher::FAttempt* LastFailure, const FString& Procedure);

	/**
	 * An answer to RealtimeToken that is the call's own and holds no token to hand on: an error that does not say the
	 * service is away, or a success without a token, in the words that end a step waiting on the host's realtime
	 * connection. Empty for a token, and for an answer that found the service away (the token is asked again).
	 */
	static FString RealtimeTokenRefusal(const FHostCallWatcher::FAttempt& Attempt, const FString& Token);

private:
	FHostJob(const TSharedRef<FZizevaEditorServices>& InServices, const TSharedRef<const FHostSequence>& InSequence, const FOptions& InOptions);

	/** What the retry rule made of an attempt's outcome. */
	enum class ERetry : uint8
	{
		/** An answer that waiting does not change: the step goes on with it. */
		Answered,
		/** The service is unavailable: the call goes again after the backoff. */
		Again,
		/** The service is unavailable and the step's limit leaves no time for another attempt. */
		LimitOver,
	};

	/**
	 * The one rule for the outcome of every service call of a run: an answer that says the service is unavailable
	 * (IsUnavailable) has Again run after RetryBackoffSeconds, on the core ticker, while the step's limit (LimitSeconds
	 * from StartedAt) leaves time for it; once the job has stopped, Again does not run.
	 */
	ERetry RetryAfterBackoff(const FHostCallWatcher::FAttempt& Attempt, double StartedAt, double LimitSeconds, TFunction<void()> Again);
	/** The same, for an outcome already judged: bUnavailable, it said that the service is unavailable. */
	ERetry RetryAfterBackoff(bool bUnavailable, double StartedAt, double LimitSeconds, TFunction<void()> Again);

	/**
	 * Sends a call (Send, handing each attempt's outcome to the function it is given) and sends it again under the
	 * retry rule; Done gets the outcome that ends it: an answer, or the last unavailable one once the limit is over.
	 */
	void SendUnderRule(double StartedAt, double LimitSeconds, TFunction<void(TFunction<void(const FHostCallWatcher::FAttempt&)>)> Send,
		TFunction<void(const FHostCallWatcher::FAttempt&)> Done);

	/**
	 * Calls of the step that the plugin sends on its own schedule (the session's sign-in, the announce's, the lease's
	 * claim, the sync service's uploads and sends) under the retry rule: an attempt of one of them that found the
	 * service away, before the step or in it, has Again (which has the plugin send them now) run after the backoff
	 * while the step's limit (LimitSeconds from now) lasts. Until EndPluginCallsRule, or the next step's rule.
	 */
	void PluginCallsUnderRule(const TArray<const TCHAR*>& Procedures, double LimitSeconds, TFunction<void()> Again);
	void EndPluginCallsRule() { PluginCalls.Reset(); }
	/** An attempt of one of the rule's calls found the service away: Again after the backoff, unless one is due. */
	void RetryPluginCalls(const FHostCallWatcher::FAttempt& Attempt);

	/** Each attempt the watcher saw end: one the service answered says that the line is back; one of the current
	 *  step's plugin calls that found it away is sent again under the rule. */
	void NoteAttemptEnded(const FString& Procedure, const FHostCallWatcher::FAttempt& Attempt);

	/**
	 * The host's realtime connection under the retry rule: when its client waits for its backoff before connecting
	 * again, it connects now if its last attempt ended about RetryBackoffSeconds ago (half to one and a half times it,
	 * drawn for each attempt), or with bLineBack (the line is back: a call got through, or a step that waits on the
	 * connection begins) within a moment, the client's first backoff drawn afresh (0.25 to 0.75 s), so that hosts that
	 * lost the service at one instant, or that it comes back to at one instant, do not try it again at one instant. The
	 * client's own backoff stays as the editor has it for the rest.
	 */
	void RetryRealtime(bool bLineBack);
	/** Where the host's realtime connection stands when a wait on it ends without it, for the report ("the host's
	 *  realtime connection was lost 12.3 s earlier (code 1006) and is not back (its last attempt to connect: ...)");
	 *  empty while it is up. */
	FString RealtimeDownNote() const;
	/** The connection, or a subscription of it, is on its way back. */
	bool IsRealtimeOnItsWayBack() const;

	/**
	 * Hands the host's realtime connection a token, asked for under the retry rule: an answer that found the service
	 * away is asked again after the backoff. No answer without a token is handed on as an empty token, which the
	 * realtime service refuses for good (the client's connect timeout ends an attempt whose token does not come): one
	 * that is the call's own is kept as RealtimeTokenRefused. Ask counts the client's asks: one that a later ask
	 * overtook is dropped, as the client waits for the latest only.
	 */
	void SupplyRealtimeToken(TFunction<void(const FString&)> OnToken, int32 Ask, const TSharedRef<int32>& Asks);

	/**
	 * A step's service call under the retry rule, waited for for the step's limit (What names it in the waits): Then
	 * gets its answer, and the job fails naming the last one when the service stayed unavailable.
	 */
	template <typename T>
	void CallService(const FString& What, const TCHAR* Procedure, TFunction<void(TFunction<void(const TProtoResult<T>&)>)> Send, TFunction<void(const TProtoResult<T>&)> Then)
	{
		struct FAnswer
		{
			TOptional<TProtoResult<T>> Latest;
			bool bDone = false;
		};
		const TSharedRef<FAnswer> Answer = MakeShared<FAnswer>();
		const double Limit = Options.StepTimeoutSeconds;
		SendUnderRule(FPlatformTime::Seconds(), Limit,
			[Answer, Send](TFunction<void(const FHostCallWatcher::FAttempt&)> Ended)
			{
				Send([Answer, Ended](const TProtoResult<T>& Result)
					{
						Answer->Latest = Result;
						Ended(FHostCallWatcher::AttemptOf(Result));
					});
			},
			[Answer](const FHostCallWatcher::FAttempt&) { Answer->bDone = true; });
		WaitFor(What, Limit, [Answer]() { return Answer->bDone; },
			[this, Answer, Procedure, Limit, Then]()
			{
				const TProtoResult<T>& Result = Answer->Latest.GetValue();
				if (IsUnavailable(FHostCallWatcher::AttemptOf(Result)))
				{
					Fail(NotThrough(Procedure, Limit, HostJobCalls::Describe(Result.Error())));
					return;
				}
				Then(Result);
			},
			true, nullptr, {Procedure});
	}

	// The steps, in order.
	void SignIn();
	/**
	 * Clears what earlier runs of the record left on the service (they did not sign off): those of this service and user,
	 * and those of this user listed at another URL whose project this service holds as the user's own (the same service
	 * reached under another address), which it looks up first.
	 */
	void ClearLeftRuns();
	/** Clears what the runs of Left left, says that OtherRuns (of other services or users) are left alone, and goes on to
	 *  the project. */
	void ClearRunsOf(const TArray<FHostRunRecord::FRun>& Left, const TArray<FHostRunRecord::FRun>& OtherRuns);
	void FetchUser();
	/** One of the user's projects named as the run's project, and whether the host made it (its description). */
	struct FNamedProject
	{
		FString Id;
		bool bMadeByHost = false;
		/** Its description is the one this run gives the project it makes. */
		bool bThisRuns = false;
	};
	/**
	 * Lists the user's projects named as the run's project, page by page (Found: those on the pages before), and
	 * hands them to Then oldest first; the job fails when the listing does.
	 */
	void ListNamedProjects(TFunction<void(const TArray<FNamedProject>&)> Then, int32 Page = 1, const TArray<FNamedProject>& Found = TArray<FNamedProject>());
	/** Links to the user's one project of the run's name, creates it when there is none, and refuses several. */
	void FindProject();
	/**
	 * Creates the run's project. One found by name is listed again once made: when another run made one of that
	 * name first, this run stops and names both.
	 */
	void CreateProject(double StartedAt = 0.0);
	/**
	 * After a CreateProject that had no answer, or an unavailable one (it may have made the project all the same):
	 * the run's project, found by its name and description, is used; only when there is none is it created again.
	 */
	void FindOwnProjectOrCreate(double StartedAt);
	/**
	 * The run made its project Id: one look among the projects of its name finds every other one the service made for
	 * this run (a CreateProject carried out more than once), which the run removes again, keeping the first; the project
	 * is used once a run given a name has made sure that no other run made one first.
	 */
	void UseCreatedProject(const FString& Id, const FString& Name);
	/**
	 * Another run made a project of the run's new name (EarlierId) before this run made its own (OwnId): the run removes
	 * every project of Projects it made, saying so, and fails naming both and how many of that name the service lists
	 * once they are gone.
	 */
	void StopForEarlierProject(const TArray<FNamedProject>& Projects, const FString& OwnId, const FString& EarlierId);
	/** Removes, one after the other, every project of Projects that this run made other than KeptId, saying so, then
	 *  runs Then; the job fails when the service refuses a removal. */
	void RemoveOwnOtherProjects(const TArray<FNamedProject>& Projects, const FString& KeptId, TFunction<void()> Then);
	/** Removes the project Id, one this run made; Then gets the service's error, on one line, or nothing once the
	 *  project is gone. */
	void DeleteOwnProject(const FString& Id, TFunction<void(const FString& Error)> Then);
	/** The projects' ids for a line of the report, the first ten of them. */
	static FString ShownIds(const TArray<FNamedProject>& Projects);
	/**
	 * Once the job has done its steps, before its sign-off: when an attempt of this run's CreateProject had no answer or
	 * an unavailable one, it may have reached the service after the run made its project (a front that held it and
	 * passed it on later), so the run looks among the projects of its name once more and removes what it made besides
	 * its own; then Then.
	 */
	void LookAgainForOwnProjects(TFunction<void()> Then);
	/** The description of the project the run makes: the host's, the sequence's path and the editor session. */
	FString RunProjectDescription() const;
	/** For a run that ends without its project while a CreateProject of its may have made one (its answer lost): the line
	 *  that names it, for the user to remove; empty otherwise. */
	FString UnseenProjectNote() const;
	/** The run's project is known: recorded, then the realtime connection. */
	void UseProject(const FString& Id, const FString& Name, const TCHAR* How);
	void ConnectRealtime();
	void LinkSequence();
	/** Starts the link through the scripting library, and again under the retry rule (StartedAt: the step's start). */
	void StartLink(double StartedAt);
	void AwaitAnnounce();
	void HoldLease();
	void SyncMarkers();
	/** Waits for the end of the sync's attempt, and rides out those after which the sync service goes again on its own
	 *  (SyncEndRefusal), until one it does not go again after, or the step's limit. */
	void AwaitSync();
	struct FSyncWait;
	/** Hands the end of the sync's next attempt to the wait (bNext: the one after the end just told, without asking for
	 *  it; otherwise the one SyncNow asked for). */
	void HookSyncEnd(const TSharedRef<FSyncWait>& State, bool bNext);
	struct FSyncEnd;
	/** The verdict's words for an attempt's end that ends the step: the markers it left behind, or the sync's failure. */
	FString SyncFailure(const FSyncEnd& End, const FString& Why) const;
	/** SyncFailure's words for End, in the sync service's words and those of the last of the sync's calls to fail since
	 *  its attempt began (AttemptSince); read once the sync service said them, after its hooks. */
	FString SyncEndSaid(const FSyncEnd& End, double AttemptSince) const;
	void ReadServiceView();
	void AwaitRealtimeEvents();
	void ServeHostCommands();

	/**
	 * Ends the job, after success and failure alike, once an announce or a lease claim still on its way has
	 * answered or FOptions::SignOffSeconds have passed; the editor module's shut-down then leaves the service as the
	 * editor does when it closes.
	 */
	void SignOff();

	/**
	 * How the sign-off stands now: one part per thing the run announced (its presence and host session, and the
	 * lease or that none was held), as the call watcher saw its clear.
	 */
	TArray<FHostSignOffPart> SignOffParts() const;

	/** Hands how the sign-off stands to the options' note, if any. */
	void UpdateSignOffNote();

	/** Notes, for the verdict, the markers of the track whose span the last sync result did not take. */
	void NoteMarkersNotTaken();

	void Fail(const FString& Reason);

	/**
	 * Polls Condition every tick until it holds (then Then runs) or the step's time is up (then the job fails).
	 * With Progress, the step's time counts from the last change of what Progress returns, so that a long step
	 * that keeps moving (a large sequence's stills) is bounded by the job's own time limit instead. A step that
	 * stood still that long names the last failure of Calls (the procedures whose answers move it) meanwhile; one
	 * without Progress whose calls' last answer found the service away names it as the retry rule's limit does. Since,
	 * when given, is when the step began (its time counts from then: a step that sends its call again waits anew).
	 * bOnRealtime: the step waits on the host's realtime connection, which goes under the retry rule meanwhile; a
	 * refusal of its token (RealtimeTokenRefused), when the step begins or while it waits, ends it at once.
	 * TimeoutWords, when it gives any, are the words the step fails with once its time is up (what it rode out last).
	 * WaitsOn, when it gives any, says what the step waits on as the plugin concluded it (the sync's upload store): its
	 * progress lines say it, and so does a failure that names the wait (WaitingFor), whatever ends the step.
	 */
	void WaitFor(const FString& What, double TimeoutSeconds, TFunction<bool()> Condition, TFunction<void()> Then, bool bFailOnTimeout = true,
		TFunction<int64()> Progress = nullptr, const TArray<const TCHAR*>& Calls = TArray<const TCHAR*>(), double Since = 0.0, bool bOnRealtime = false,
		TFunction<FString()> TimeoutWords = nullptr, TFunction<FString()> WaitsOn = nullptr);
	bool HandleTick(float DeltaTime);
	/**
	 * A step's wait as a failure names it: "waiting for <What>", and in brackets what WaitsOn says the step waits on
	 * ("the upload store is unreachable, ..."), then the last of its calls (Calls, and the plugin's calls the step has
	 * under the retry rule) to fail at Since or later ("the last of its calls to fail: GetMe, <error>"), each when there is
	 * one, joined by "; ".
	 */
	FString WaitingFor(const FString& What, const TArray<const TCHAR*>& Calls, double Since, const TFunction<FString()>& WaitsOn) const;
	/**
	 * What a wait says of the service while it is too busy for the step: "Zizeva is too busy: SyncMarkers answered
	 * <error>", when the latest attempt of the step's calls (Calls, and the plugin's calls the step has under the retry
	 * rule) that ended at Since or later found it so (IsBusy); empty otherwise. Its progress lines say it, and so does a
	 * failure that names the wait, in place of the last of its calls to fail.
	 */
	FString BusyNote(const TArray<const TCHAR*>& Calls, double Since) const;
	/**
	 * What a step's wait says it waits on, each part when there is one: what WaitsOn says, the service's word that it is
	 * too busy (BusyNote, its latest answer ended at BusySince or later), else the last of the step's calls to fail at
	 * FailedSince or later ("the last of its calls to fail: GetMe, <error>"). Its progress lines and a failure that names
	 * the wait say the same.
	 */
	TArray<FString> WaitCauses(const TArray<const TCHAR*>& Calls, double BusySince, double FailedSince, const TFunction<FString()>& WaitsOn) const;
	/** A step's calls: Calls, and the plugin's calls the step has under the retry rule. */
	TArray<const TCHAR*> StepCallsOf(const TArray<const TCHAR*>& Calls) const;

	FString MarkerName(const FGuid& MarkerId) const;

	/** Puts the job between the editor's frame capture and the sync service; false when there is none. */
	bool WatchStills();
	/** One capture the frame capture answered: each pass reported and kept with the pictures. */
	void NoteStill(int64 Frame, int64 EndFrame, bool bOk, const FZizevaCaptureOutput& Output);
	void BindEvents();

	// The serving step's bookkeeping (HostJobCommands.cpp).

	/** A command the realtime channel raised: kept when it is for this editor session and new. */
	void NoteHostCommand(const FZizevaHostCommand& Command);
	/** A result the command router sent. */
	void NoteCommandResult(const FZizevaHostsV1CommandResult& Result);
	/** A command arrived or was answered. */
	void NoteCommandActivity();
	/** Says a line of the command table, or keeps it until the serving step starts. */
	void SayCommand(const FString& Line);
	/** The serving step is over: nothing pending, nothing new for a while and the syncs done, or nothing came. */
	bool CommandsServed() const;
	/** The host's realtime connection was made, or one that was made was lost (Why: the close, on one line). */
	void NoteRealtimeConnection(bool bConnected, const FString& Why);
	/** The service answered a subscribe of the host's realtime connection, or ended a subscription. */
	void NoteRealtimeSubscription(const FHostSubscriptionChange& Change);
	/** Says that a lost connection is back, once it is up and the service answered the command channels' subscribes. */
	void SayIfRealtimeIsBack(double Now);
	/** No command can arrive now: the host's realtime connection, or the subscription of a channel that carries
	 *  commands, is not up. */
	bool IsCommandChannelCut() const;
	/** The cut is on its way back (a reconnect or a subscribe under way) and its grace has not run out at Now. */
	bool IsRealtimeGraceRunning(double Now) const;
	/** The realtime step's report after "connected; ": the channels subscribed, and those that are not with why. */
	FString DescribeRealtimeSubscriptions() const;
	/** When something was lost, for the report: "3.0 s into the wait for host commands", or "before the wait ...". */
	FString WhenLost(double Seconds) const;
	/** Where in the serving step a moment lies, for the report (", 3.0 s into the wait for host commands"); empty
	 *  before it. */
	FString WhenInTheWait(double Seconds) const;

	TSharedRef<FZizevaEditorServices> Services;
	TSharedRef<const FHostSequence> Sequence;
	FOptions Options;
	TSharedPtr<FHostRealtimeObserver> Observer;

	FString UserId;
	FString ProjectId;
	/** An attempt of this run's CreateProject that may have reached the service had no answer or an unavailable one:
	 *  it may have made the project, or make it later. */
	bool bCreateMayLandLate = false;
	bool bFinished = false;
	bool bSigningOff = false;
	FString FailReason;
	TArray<FString> MarkersNotTaken;
	/** The markers the track held when the job ended. */
	int32 MarkersAtEnd = 0;
	FString SignOffSummary;
	bool bSignOffClean = false;
	/** The calls of the API holder, for the announce and the sign-off. */
	TSharedPtr<FHostCallWatcher> Watcher;
	/** The lease was held (or asked for) when the job ended. */
	bool bHadLease = false;

	struct FWait
	{
		FString What;
		double StartedAt = 0.0;
		double Timeout = 0.0;
		double LastProgressAt = 0.0;
		/** When the step's time last started counting: its start, or Progress's last change. */
		double QuietSince = 0.0;
		bool bFailOnTimeout = true;
		TFunction<bool()> Condition;
		TFunction<void()> Then;
		TFunction<int64()> Progress;
		int64 LastProgress = 0;
		TArray<const TCHAR*> Calls;
		bool bOnRealtime = false;
		TFunction<FString()> TimeoutWords;
		TFunction<FString()> WaitsOn;
	};
	TOptional<FWait> Wait;
	/** The wait the current step began last, kept while the step sends its call again after the backoff: what it waits
	 *  for, the calls whose answers move it, since when, and what the plugin says it waits on. */
	struct FStepNote
	{
		FString What;
		TArray<const TCHAR*> Calls;
		double Since = 0.0;
		TFunction<FString()> WaitsOn;
	};
	FStepNote Step;

	/** The realtime token's last answer, when it was the call's own and held no token (RealtimeTokenRefusal); empty
	 *  after a token, and after an answer that found the service away. */
	FString RealtimeTokenRefused;

	/** The last call that ended found the service away; and when one got through after such a call, and how often. */
	bool bLineDown = false;
	double LineBackAt = 0.0;
	int32 LineReturns = 0;

	/** The current step's plugin calls under the retry rule (PluginCallsUnderRule). */
	struct FPluginCalls
	{
		TArray<const TCHAR*> Procedures;
		double StartedAt = 0.0;
		double LimitSeconds = 0.0;
		TFunction<void()> Again;
		/** Again is due after the backoff. */
		bool bAgainPending = false;
	};
	TOptional<FPluginCalls> PluginCalls;
	FTSTicker::FDelegateHandle TickHandle;

	/** How a sync attempt ended: the RunOnce hook's words, and the sync service's on why (its GetLastAttemptEnd). */
	struct FSyncEnd
	{
		bool bOk = false;
		FString Error;
		TArray<FGuid> Delivered;
		TArray<FGuid> Failed;
		bool bAway = false;
		bool bGoesAgain = false;
		bool bLinkGone = false;
	};

	/** The sync step's wait over the sync's attempts. */
	struct FSyncWait
	{
		/** The end that ends the step: a success, or one the sync service does not go again after or that the step's
		 *  limit does not let it ride out. */
		TOptional<FSyncEnd> End;
		/** The markers that the attempts delivered. */
		TArray<FGuid> Delivered;
		/** When the attempt now waited for began, for the calls that name its end. */
		double AttemptSince = 0.0;
		/** Since when the ends ridden out were made by answers of the service's own, one after another; 0 after any other. */
		double RefusedSince = 0.0;
		/** The last end ridden out that an answer of the service's own made, until its words are read, and when its
		 *  attempt began. */
		TOptional<FSyncEnd> Ridden;
		double RiddenSince = 0.0;
		/** The words of the last end ridden out, when an answer of the service's own made it; what the step ends with if
		 *  its time runs out before the next. */
		FString LastRefusal;
	};

	int32 RealtimeEvents = 0;
	/** Passes the frame capture handed the sync service, and stills the sync delivered. */
	int32 StillsCaptured = 0;
	int32 StillsDelivered = 0;

	/** A host command for this editor session, in the order of arrival. */
	struct FServedCommand
	{
		/** Id, name and arguments in short, as the table shows them. */
		FString Summary;
		bool bAnswered = false;
		bool bOk = false;
	};
	TArray<FServedCommand> Commands;
	/** Each command's place in Commands, by its whole id (ignoring case). */
	TMap<FString, int32> CommandIndex;
	int32 CommandsUnanswered = 0;
	/** Results that came before their command was noted, by command id. */
	TMap<FString, TPair<bool, FString>> EarlyResults;
	/** Lines of the command table said before the serving step started. */
	TArray<FString> HeldCommandLines;
	int32 CommandsReceived = 0;
	bool bServing = false;
	double ServingSince = 0.0;
	/** When the last command arrived or was answered. */
	double LastCommandActivity = 0.0;
	/** When the host's realtime connection was lost, while it has not come back; 0 while it is up. */
	double RealtimeLostAt = 0.0;
	/** How it was lost (the close, on one line), while it has not come back. */
	FString RealtimeLostWhy;
	/** How one channel of the host's realtime connection stands, for the report. */
	struct FRealtimeChannelNote
	{
		/** When it stopped being subscribed, while it is not; 0 while it is, and before the service's first answer. */
		double DownSince = 0.0;
		/** How it was lost ("refused", "ended by the service" or "lost with the connection") and why. */
		FString How;
		FString Why;
	};
	/** The host's realtime channels that were answered or lost, by name. */
	TMap<FString, FRealtimeChannelNote> RealtimeChannels;
	/** Command channels that came back without what was published on them meanwhile, since the connection was last
	 *  lost. */
	TArray<FString> NotRecoveredSinceLoss;
	/** When a command channel was without its subscription and came back without what was published meanwhile: from
	 *  the first such loss (and how it was lost) to the last such return. */
	struct FUnrecoveredGap
	{
		double LostAt = 0.0;
		double BackAt = 0.0;
		FString How;
	};
	/** The command channels that came back so in the run, by name, in the order they first did. */
	TMap<FString, FUnrecoveredGap> NotRecovered;
	/** The realtime step's report was said: from then on a subscription's changes get lines of their own. */
	bool bRealtimeReported = false;
};
