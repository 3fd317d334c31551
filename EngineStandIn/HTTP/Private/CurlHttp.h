// The request and response objects of the HTTP module over libcurl.
#pragma once

#include "CoreMinimal.h"
#include "HAL/CriticalSection.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/**
 * One answer as received: the status, the header lines in arrival order and the undecoded body. A request that failed
 * (or was cancelled) after its answer began gets the response as far as it came, with its request's failure reason;
 * one whose answer never began gets none.
 */
class FCurlHttpResponse final : public IHttpResponse
{
public:
	FCurlHttpResponse(const FString& InUrl, int32 InCode, TArray<TPair<FString, FString>> InHeaderLines, TArray<uint8> InContent,
		EHttpFailureReason InFailureReason = EHttpFailureReason::None);

	virtual const FString& GetURL() const override { return Url; }
	virtual FString GetHeader(const FString& HeaderName) const override;
	virtual TArray<FString> GetAllHeaders() const override;
	virtual FString GetContentType() const override { return GetHeader(TEXT("Content-Type")); }
	virtual uint64 GetContentLength() const override { return (uint64)Content.Num(); }
	virtual const TArray<uint8>& GetContent() const override { return Content; }
	/** Its request's outcome. */
	virtual EHttpRequestStatus::Type GetStatus() const override { return FailureReason == EHttpFailureReason::None ? EHttpRequestStatus::Succeeded : EHttpRequestStatus::Failed; }
	virtual EHttpFailureReason GetFailureReason() const override { return FailureReason; }
	virtual int32 GetResponseCode() const override { return Code; }
	virtual FString GetContentAsString() const override;

private:
	FString Url;
	int32 Code = 0;
	/** Header name (first spelling) to value; a repeated header's values are joined with ", ". */
	TMap<FString, FString> Headers;
	TArray<uint8> Content;
	EHttpFailureReason FailureReason = EHttpFailureReason::None;
};

class FCurlHttpRequest;

/** One round of a request, from ProcessRequest to its completion; whoever claims it first completes it. */
struct FCurlRound
{
	std::atomic<bool> bClaimed{false};
	std::atomic<bool> bAbort{false};
};

/**
 * The requests of the module that are pending (from ProcessRequest until their completion runs), and their
 * completions, in the order they were posted. A completion of the game-thread policy runs once on the game thread:
 * by the game-thread task posted with it, or earlier, by the manager's Tick or a flush that runs them while it waits.
 * One of the HTTP-thread policy runs on the manager's worker, outside the manager's lock, or on the posting thread
 * once the worker has stopped. Outlives the manager: the tasks posted hold it.
 */
class FCurlCompletions : public std::enable_shared_from_this<FCurlCompletions>
{
public:
	/** Notes Round of Request as pending until its completion runs; any thread. */
	void AddPending(const TSharedRef<FCurlHttpRequest>& Request, const std::shared_ptr<FCurlRound>& Round);

	/** The requests pending now, in the order they started. */
	TArray<TSharedRef<FCurlHttpRequest>> GetPending();

	/**
	 * Queues the completion of Round; any thread. For the game thread (bOnHttpThread false) with a game-thread task
	 * that runs the oldest one queued; for the HTTP thread with a wake-up of the worker, which runs it.
	 */
	void Post(const std::shared_ptr<FCurlRound>& Round, TUniqueFunction<void()> Completion, bool bOnHttpThread);

	/** Runs the oldest game-thread completion queued, if any (game thread); false when there was none. Its round is
	 *  no longer pending from then on. */
	bool RunOne();

	/** How many game-thread completions are queued. */
	int32 NumQueued();

	/** Blocks until a game-thread completion is queued or Until passes; true when one is queued. */
	bool WaitUntil(std::chrono::steady_clock::time_point Until);

	/** The worker that runs the HTTP-thread completions: Wake makes it look. Cleared once it has stopped, after which
	 *  such a completion runs on the thread that posts it. */
	void SetWorker(std::function<void()> InWake);
	void ClearWorker();

	/** Whether HTTP-thread completions are queued. */
	bool HasHttpThreadQueued();

	/** Runs the HTTP-thread completions queued, oldest first, with no lock held (the worker). */
	void RunHttpThreadQueued();

private:
	struct FQueued
	{
		std::shared_ptr<FCurlRound> Round;
		TUniqueFunction<void()> Completion;
	};
	struct FPending
	{
		TSharedRef<FCurlHttpRequest> Request;
		std::shared_ptr<FCurlRound> Round;
	};

	/** Takes the completion's round off the pending list; Mutex is held. */
	void Unpend(const std::shared_ptr<FCurlRound>& Round);

	std::mutex Mutex;
	std::condition_variable Posted;
	std::deque<FQueued> Queued;
	std::deque<FQueued> HttpThreadQueued;
	std::vector<FPending> Pending;
	std::function<void()> Wake;
};

/** What the worker needs of a request, copied when it starts. */
struct FCurlRequestSnapshot
{
	FString Url;
	FString Verb;
	TArray<TPair<FString, FString>> Headers;
	TArray<uint8> Content;
	FString HttpVersion;
	float ActivityTimeout = 0.0f;
	float TotalTimeout = 0.0f;
	/** The whole seconds libcurl gets to make the connection. */
	int32 ConnectionTimeoutSeconds = 0;
};

class FCurlHttpRequest final : public IHttpRequest
{
public:
	FCurlHttpRequest() = default;

	virtual const FString& GetURL() const override;
	virtual FString GetHeader(const FString& HeaderName) const override;
	virtual TArray<FString> GetAllHeaders() const override;
	virtual FString GetContentType() const override { return GetHeader(TEXT("Content-Type")); }
	virtual uint64 GetContentLength() const override;
	virtual const TArray<uint8>& GetContent() const override;

	virtual FString GetVerb() const override;
	virtual FString GetOption(const FName Option) const override;
	virtual void SetVerb(const FString& InVerb) override;
	virtual void SetURL(const FString& InUrl) override;
	virtual void SetHeader(const FString& HeaderName, const FString& HeaderValue) override;
	virtual void AppendToHeader(const FString& HeaderName, const FString& AdditionalHeaderValue) override;
	virtual void SetOption(const FName Option, const FString& OptionValue) override;
	virtual void SetContent(const TArray<uint8>& ContentPayload) override;
	virtual void SetContent(TArray<uint8>&& ContentPayload) override;
	virtual void SetContentAsString(const FString& ContentString) override;
	virtual void SetTimeout(float InTimeoutSecs) override;
	virtual void ClearTimeout() override;
	virtual TOptional<float> GetTimeout() const override;
	virtual bool ProcessRequest() override;
	virtual FHttpRequestCompleteDelegate& OnProcessRequestComplete() override { return CompleteDelegate; }
	virtual FHttpRequestProgressDelegate64& OnRequestProgress64() override { return ProgressDelegate; }
	virtual void SetDelegateThreadPolicy(EHttpRequestDelegateThreadPolicy InThreadPolicy) override { ThreadPolicy = InThreadPolicy; }
	virtual void CancelRequest() override;
	virtual EHttpRequestStatus::Type GetStatus() const override { return Status.load(); }
	virtual EHttpFailureReason GetFailureReason() const override;
	virtual const FHttpResponsePtr GetResponse() const override;

	/**
	 * Claims Round's completion and queues it in Completions for the thread the request's policy names. Called by
	 * the worker when a transfer ends and by CancelRequest; only the first caller for a round gets through. Reason None
	 * is a request that completed connected, with its whole answer; any other completes failed, with the response it
	 * had begun or none.
	 */
	static void PostCompletion(FCurlCompletions& Completions, const TSharedRef<FCurlHttpRequest>& Request, const std::shared_ptr<FCurlRound>& Round, FHttpResponsePtr Response, EHttpFailureReason Reason);

	/** The transfer's worker counts what went out of the body and what came in of the response's body, as libcurl takes
	 *  and hands it over. */
	void AddBytesSent(uint64 Bytes) { BytesSent += Bytes; }
	void AddBytesReceived(uint64 Bytes) { BytesReceived += Bytes; }

	/** Whether answer bytes came since the counts were last reported: a request of the HTTP-thread policy reports its
	 *  progress only then (and once in finishing), whatever of its body went meanwhile. */
	bool HasUnreportedBytesReceived() const;

	/** Reports the counts through the progress delegate when they changed since the last report, on the calling thread. */
	void ReportProgress();

	bool CompletesOnHttpThread() const { return ThreadPolicy.load() == EHttpRequestDelegateThreadPolicy::CompleteOnHttpThread; }

private:
	friend struct FStandInHttp;

	/** Sets the outcome and runs the completion delegate, on the thread the policy names. */
	void FinishRequest(const std::shared_ptr<FCurlRound>& Round, FHttpResponsePtr InResponse, EHttpFailureReason Reason);

	mutable FCriticalSection Lock;
	FString Url;
	FString Verb;
	TMap<FString, FString> Headers;
	TArray<uint8> Content;
	TMap<FName, FString> Options;
	TOptional<float> Timeout;
	/** What the last ProcessRequest took of the module's connection timeout; 0 before. */
	int32 ConnectionTimeoutSeconds = 0;
	FHttpResponsePtr Response;
	EHttpFailureReason FailureReason = EHttpFailureReason::None;
	std::shared_ptr<FCurlRound> CurrentRound;
	std::atomic<EHttpRequestStatus::Type> Status{EHttpRequestStatus::NotStarted};
	std::atomic<EHttpRequestDelegateThreadPolicy> ThreadPolicy{EHttpRequestDelegateThreadPolicy::CompleteOnGameThread};
	FHttpRequestCompleteDelegate CompleteDelegate;
	FHttpRequestProgressDelegate64 ProgressDelegate;
	/** What the current round sent and received of the bodies, and what of it was last reported (under ReportLock). */
	std::atomic<uint64> BytesSent{0};
	std::atomic<uint64> BytesReceived{0};
	mutable std::mutex ReportLock;
	uint64 ReportedSent = 0;
	uint64 ReportedReceived = 0;
};
