// What an answer to a call means. One reading for every caller: the calls and their retries, the line's return after a
// break, the releases of what uploads made, the sync and the upload store, the announces and their withdrawals.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaProtoResult.h"

/**
 * What one answer says of its call. An answer that is not the service's own result or refusal never tells the caller
 * that the call was not carried out, and only a result or a refusal shows the service serving calls (the line back after
 * a break).
 */
enum class EConnectAnswer : uint8
{
	/** The call's result: the service carried it out. */
	Result,
	/**
	 * The service's own refusal, one that settles the call: a code of the protocol's named in its error body that says
	 * the call was not carried out (invalid argument, not found, already exists, permission denied, failed precondition,
	 * aborted, out of range, unimplemented, unauthenticated). Sending the same call again gets the same answer.
	 */
	Refusal,
	/**
	 * The service too busy for the call now: its own resource exhausted or unavailable, or a front's 429 (a rate limit in
	 * front of it; an upload store's 429 reads the same). The call was not carried out. The caller rides it out on the
	 * call's own schedule within its limit; once that is up, the call ends as one without the service's word does (said,
	 * and kept for a later try). It says nothing of the line: not that it is back, not that it is down.
	 */
	Busy,
	/**
	 * No word of the service's on the call: no answer at all, a front's page (a code read from its status, a success not
	 * in the call's content type), the client's deadline, the plugin's own end of a call, or the service's own error that
	 * leaves the outcome open (unknown, internal, its deadline, lost data, cancelled). The call may have landed.
	 */
	NoWord,
};

/**
 * What the end of a whole call says by the table, read over every send of it (FConnectCallCore::ReadEnd): for a caller
 * that says what became of what the call asked (a withdrawal, a release).
 */
struct FConnectCallEnd
{
	/** Whose answer Error is. */
	enum class EFrom : uint8
	{
		/** The call's own end. */
		TheEnd,
		/** The answer of its last send: the plugin ended the call itself (a cancel, the exit's among them, or its deadline)
		 *  while it waited to go again. */
		LastSend,
		/** A send of it that may have been carried out, though a later one says nothing was (the service too busy for it,
		 *  or nothing of it went out). */
		SendThatMayHaveLanded,
	};

	EConnectAnswer Answer = EConnectAnswer::NoWord;
	/** The answer that says it (none for a result), and whether an HTTP answer came with it. */
	FZizevaProtoError Error;
	bool bAnswered = false;
	EFrom From = EFrom::TheEnd;
	/** No request of the call went out: it ended before its first send (cancelled, shut down, its hooks' own error). */
	bool bNeverSent = false;
};

class ZIZEVACONNECT_API FConnectAnswers
{
public:
	/**
	 * What the end of a call (or one attempt of it) says. bAnswered: an HTTP answer came (it has headers), which tells the
	 * service's own unavailable from a call that got no answer at all, whose code is unavailable too.
	 */
	static EConnectAnswer Read(bool bOk, const FZizevaProtoError& Error, bool bAnswered);

	/** Read, with what the error says of its answer (FZizevaProtoError::bAnswered): for an error handed on without the
	 *  call's headers (an upload's item, a sync's end). */
	static EConnectAnswer Read(bool bOk, const FZizevaProtoError& Error) { return Read(bOk, Error, Error.bAnswered); }

	template <typename T>
	static EConnectAnswer Read(const TProtoResult<T>& Result)
	{
		return Result.bOk ? EConnectAnswer::Result : Read(false, Result.Error(), Result.Headers.Num() > 0);
	}

	/** What the upload store's answer to a PUT says, by its status (0 or less: none came): a 2xx took the bytes, a 429 is
	 *  the store busy, a front's 502, 503 or 504 or none at all no word of the store's, any other status its refusal. */
	static EConnectAnswer ReadStoreStatus(int32 HttpStatus);

	/** The error is the service's own refusal that settles the call (Read gives Refusal). A code read from a front's
	 *  status is none, and neither is the service's resource exhausted, which says it is busy. */
	static bool IsRefusal(const FZizevaProtoError& Error);

	/**
	 * The error is a front's page in the service's place: its code was read from the answer's HTTP status (a proxy's or
	 * gateway's page, JSON or not, whatever code of its own it names; a success outside the call's content type), not
	 * from an error body of the protocol's. What a caller asks that must tell such a page from the service's own answer
	 * of the same code: a front's 401 or 403 is no refusal of the service's, and no sign that it answers.
	 */
	static bool IsFrontsPage(const FZizevaProtoError& Error);

	/** The error says the service is busy, whether or not an answer came with it: the service's own resource exhausted,
	 *  or a front's 429 (too many requests, which the protocol's table reads as unavailable). Read tells the service's
	 *  own unavailable apart, which needs to know that an answer came. */
	static bool IsResourceExhausted(const FZizevaProtoError& Error);

	/**
	 * The outcome shows the service serving calls: a result, or its refusal of that call (Read gives Result or Refusal).
	 * Not its word that it is busy, a front's page, no answer, nor the plugin's own end of a call. What tells that the line
	 * is back after a break.
	 */
	static bool ShowsServing(bool bOk, const FZizevaProtoError& Error);
};
