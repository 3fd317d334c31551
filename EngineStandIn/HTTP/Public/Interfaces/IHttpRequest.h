// An HTTP request of the HTTP module: set it up, start it with ProcessRequest, and receive its completion through
// OnProcessRequestComplete, on the game thread unless its delegate thread policy says otherwise.
#pragma once

#include "CoreMinimal.h"
#include "Interfaces/IHttpBase.h"
#include "Interfaces/IHttpResponse.h"

class IHttpRequest;

using FHttpRequestPtr = TSharedPtr<IHttpRequest, ESPMode::ThreadSafe>;
using FHttpRequestRef = TSharedRef<IHttpRequest, ESPMode::ThreadSafe>;
using FHttpResponsePtr = TSharedPtr<IHttpResponse, ESPMode::ThreadSafe>;
using FHttpResponseRef = TSharedRef<IHttpResponse, ESPMode::ThreadSafe>;

/** Which thread runs a request's completion. */
enum class EHttpRequestDelegateThreadPolicy : uint8
{
	/** The game thread, in the HTTP manager's tick (the default). */
	CompleteOnGameThread = 0,
	/** Whichever thread finishes the request (here: the HTTP module's worker), as soon as it is finished. */
	CompleteOnHttpThread,
};

/** (request, response or null, whether a response was received) */
typedef TTSDelegate<void(FHttpRequestPtr, FHttpResponsePtr, bool)> FHttpRequestCompleteDelegate;

/** (request, bytes of its body sent so far, bytes of the response's body received so far) */
typedef TTSDelegate<void(FHttpRequestPtr, uint64, uint64)> FHttpRequestProgressDelegate64;

class HTTP_API IHttpRequest : public IHttpBase, public TSharedFromThis<IHttpRequest, ESPMode::ThreadSafe>
{
public:
	/** The verb as set ("GET" when none was set). */
	virtual FString GetVerb() const = 0;

	/** The value of an option set with SetOption; empty when it was not set. */
	virtual FString GetOption(const FName Option) const = 0;

	virtual void SetVerb(const FString& Verb) = 0;
	virtual void SetURL(const FString& URL) = 0;

	/** Sets a header, replacing a value already set under that name (names compare ignoring case). */
	virtual void SetHeader(const FString& HeaderName, const FString& HeaderValue) = 0;

	/** Appends to a header's value, separated by ", ", or sets it when it has none. */
	virtual void AppendToHeader(const FString& HeaderName, const FString& AdditionalHeaderValue) = 0;

	/** Sets a request option; "HttpVersion" takes "1.1" (HTTP/1.1 only) or "2TLS" (HTTP/2 over TLS where the
	 *  server offers it, HTTP/1.1 otherwise). */
	virtual void SetOption(const FName Option, const FString& OptionValue) = 0;

	virtual void SetContent(const TArray<uint8>& ContentPayload) = 0;
	virtual void SetContent(TArray<uint8>&& ContentPayload) = 0;

	/** Sets the content to the UTF-8 encoding of the text. */
	virtual void SetContentAsString(const FString& ContentString) = 0;

	/** Limits the whole exchange, from ProcessRequest, to this many seconds (it then ends as timed out); without it
	 *  only the module's default timeouts apply. */
	virtual void SetTimeout(float InTimeoutSecs) = 0;
	virtual void ClearTimeout() = 0;
	virtual TOptional<float> GetTimeout() const = 0;

	/**
	 * Starts the request. Returns false, and completes the request as failed, when it cannot start (no URL,
	 * or an unknown verb); false without any completion while it is already processing.
	 */
	virtual bool ProcessRequest() = 0;

	/** Runs once the request completes: on the game thread, in the HTTP manager's tick, or with the
	 *  CompleteOnHttpThread policy on whichever thread finished it. */
	virtual FHttpRequestCompleteDelegate& OnProcessRequestComplete() = 0;

	/**
	 * Reports how much of the request's body has been sent and of the response's body received, when they changed since
	 * the last report: on the game thread in the HTTP manager's tick, before the completions that tick runs; with the
	 * CompleteOnHttpThread policy only as bytes of the response's body come in, on whichever thread takes them, so that
	 * such a request waiting for its answer reports nothing, whatever of its body went; and, for either policy, once more
	 * as the request finishes, before its completion (a cancelled one's too). A count read before the completion may not
	 * have been reported yet. The body counts as sent as libcurl takes it to send, once: it is handed over with no way
	 * back, so libcurl does not send it again on a new connection.
	 */
	virtual FHttpRequestProgressDelegate64& OnRequestProgress64() = 0;

	/**
	 * Sets which thread runs the completion delegate (the default: the game thread). With CompleteOnHttpThread it may
	 * run on any thread, so the delegate must be thread-safe. Set before ProcessRequest.
	 */
	virtual void SetDelegateThreadPolicy(EHttpRequestDelegateThreadPolicy InThreadPolicy) = 0;

	/**
	 * Cancels a request that has not completed: it completes later (on the thread its policy names) without a
	 * response and with the connected flag false. Does nothing once the request has completed.
	 */
	virtual void CancelRequest() = 0;

	/** The response once the request completed with one; null before and after a failure. */
	virtual const FHttpResponsePtr GetResponse() const = 0;
};
