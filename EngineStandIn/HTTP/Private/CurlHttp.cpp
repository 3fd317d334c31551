#include "CurlHttp.h"

#include "Async/Async.h"
#include "HttpManager.h"
#include "HttpModule.h"
#include "Misc/ScopeLock.h"
#include "StandIn/StandInHttp.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

DEFINE_LOG_CATEGORY_STATIC(LogHttp, Log, All);

const TCHAR* LexToString(EHttpFailureReason Reason)
{
	switch (Reason)
	{
	case EHttpFailureReason::None: return TEXT("None");
	case EHttpFailureReason::ConnectionError: return TEXT("ConnectionError");
	case EHttpFailureReason::Cancelled: return TEXT("Cancelled");
	case EHttpFailureReason::TimedOut: return TEXT("TimedOut");
	case EHttpFailureReason::Other: return TEXT("Other");
	}
	return TEXT("Unknown");
}

namespace
{
	const FName HttpVersionOption(TEXT("HttpVersion"));

	/**
	 * An int32 of Seconds, what follows the point cut off, as C++ converts a float. A value no int32 holds (or not a
	 * number) gives the lowest int32, as the x64 conversion the engine's Windows and Linux builds make does.
	 */
	int32 ToWholeSeconds(float Seconds)
	{
		return Seconds > -2147483648.0f && Seconds < 2147483648.0f ? (int32)Seconds : MIN_int32;
	}

	/** FStandInHttp::HoldHttpThreadCompletions, and the completions held waiting for their release. */
	std::mutex HeldCompletionsMutex;
	std::condition_variable HeldCompletionsReleased;
	bool bHttpThreadCompletionsHeld = false;

	/** FStandInHttp::NumHttpThreadCompletionsRun. */
	std::atomic<int32> HttpThreadCompletionsRun{0};

	bool IsKnownVerb(const FString& Verb)
	{
		return Verb == TEXT("GET") || Verb == TEXT("POST") || Verb == TEXT("PUT") || Verb == TEXT("DELETE") || Verb == TEXT("HEAD");
	}
}

void FStandInHttp::HoldHttpThreadCompletions(bool bHold)
{
	{
		std::lock_guard<std::mutex> Guard(HeldCompletionsMutex);
		bHttpThreadCompletionsHeld = bHold;
	}
	HeldCompletionsReleased.notify_all();
}

bool FStandInHttp::GetConnectionTimeout(const IHttpRequest& Request, int32& OutSeconds)
{
	const FCurlHttpRequest& Curl = static_cast<const FCurlHttpRequest&>(Request);
	FScopeLock ScopeLock(&Curl.Lock);
	OutSeconds = Curl.ConnectionTimeoutSeconds;
	return OutSeconds != 0;
}

int32 FStandInHttp::NumHttpThreadCompletionsRun()
{
	return HttpThreadCompletionsRun.load();
}

FCurlHttpResponse::FCurlHttpResponse(const FString& InUrl, int32 InCode, TArray<TPair<FString, FString>> InHeaderLines, TArray<uint8> InContent,
	EHttpFailureReason InFailureReason)
	: Url(InUrl)
	, Code(InCode)
	, Content(MoveTemp(InContent))
	, FailureReason(InFailureReason)
{
	for (TPair<FString, FString>& Line : InHeaderLines)
	{
		if (FString* Existing = Headers.Find(Line.Key))
		{
			*Existing += TEXT(", ");
			*Existing += Line.Value;
		}
		else
		{
			Headers.Add(MoveTemp(Line.Key), MoveTemp(Line.Value));
		}
	}
}

FString FCurlHttpResponse::GetHeader(const FString& HeaderName) const
{
	const FString* Value = Headers.Find(HeaderName);
	return Value ? *Value : FString();
}

TArray<FString> FCurlHttpResponse::GetAllHeaders() const
{
	TArray<FString> Lines;
	for (const TPair<FString, FString>& Header : Headers)
	{
		Lines.Add(Header.Key + TEXT(": ") + Header.Value);
	}
	return Lines;
}

FString FCurlHttpResponse::GetContentAsString() const
{
	if (Content.Num() == 0)
	{
		return FString();
	}
	FUTF8ToTCHAR Converted((const ANSICHAR*)Content.GetData(), Content.Num());
	return FString(Converted.Length(), Converted.Get());
}

const FString& FCurlHttpRequest::GetURL() const
{
	FScopeLock ScopeLock(&Lock);
	return Url;
}

FString FCurlHttpRequest::GetHeader(const FString& HeaderName) const
{
	FScopeLock ScopeLock(&Lock);
	const FString* Value = Headers.Find(HeaderName);
	return Value ? *Value : FString();
}

TArray<FString> FCurlHttpRequest::GetAllHeaders() const
{
	FScopeLock ScopeLock(&Lock);
	TArray<FString> Lines;
	for (const TPair<FString, FString>& Header : Headers)
	{
		Lines.Add(Header.Key + TEXT(": ") + Header.Value);
	}
	return Lines;
}

uint64 FCurlHttpRequest::GetContentLength() const
{
	FScopeLock ScopeLock(&Lock);
	return (uint64)Content.Num();
}

const TArray<uint8>& FCurlHttpRequest::GetContent() const
{
	FScopeLock ScopeLock(&Lock);
	return Content;
}

FString FCurlHttpRequest::GetVerb() const
{
	FScopeLock ScopeLock(&Lock);
	return Verb.IsEmpty() ? FString(TEXT("GET")) : Verb;
}

FString FCurlHttpRequest::GetOption(const FName Option) const
{
	FScopeLock ScopeLock(&Lock);
	const FString* Value = Options.Find(Option);
	return Value ? *Value : FString();
}

void FCurlHttpRequest::SetVerb(const FString& InVerb)
{
	FScopeLock ScopeLock(&Lock);
	Verb = InVerb.ToUpper();
}

void FCurlHttpRequest::SetURL(const FString& InUrl)
{
	FScopeLock ScopeLock(&Lock);
	Url = InUrl;
}

void FCurlHttpRequest::SetHeader(const FString& HeaderName, const FString& HeaderValue)
{
	FScopeLock ScopeLock(&Lock);
	Headers.Add(HeaderName, HeaderValue);
}

void FCurlHttpRequest::AppendToHeader(const FString& HeaderName, const FString& AdditionalHeaderValue)
{
	FScopeLock ScopeLock(&Lock);
	if (FString* Existing = Headers.Find(HeaderName); Existing && !Existing->IsEmpty())
	{
		*Existing += TEXT(", ");
		*Existing += AdditionalHeaderValue;
	}
	else
	{
		Headers.Add(HeaderName, AdditionalHeaderValue);
	}
}

void FCurlHttpRequest::SetOption(const FName Option, const FString& OptionValue)
{
	FScopeLock ScopeLock(&Lock);
	Options.Add(Option, OptionValue);
}

void FCurlHttpRequest::SetContent(const TArray<uint8>& ContentPayload)
{
	FScopeLock ScopeLock(&Lock);
	Content = ContentPayload;
}

void FCurlHttpRequest::SetContent(TArray<uint8>&& ContentPayload)
{
	FScopeLock ScopeLock(&Lock);
	Content = MoveTemp(ContentPayload);
}

void FCurlHttpRequest::SetContentAsString(const FString& ContentString)
{
	FTCHARToUTF8 Converted(*ContentString, ContentString.Len());
	FScopeLock ScopeLock(&Lock);
	Content.Reset();
	Content.Append((const uint8*)Converted.Get(), Converted.Length());
}

void FCurlHttpRequest::SetTimeout(float InTimeoutSecs)
{
	FScopeLock ScopeLock(&Lock);
	Timeout = InTimeoutSecs;
}

void FCurlHttpRequest::ClearTimeout()
{
	FScopeLock ScopeLock(&Lock);
	Timeout.Reset();
}

TOptional<float> FCurlHttpRequest::GetTimeout() const
{
	FScopeLock ScopeLock(&Lock);
	return Timeout;
}

EHttpFailureReason FCurlHttpRequest::GetFailureReason() const
{
	FScopeLock ScopeLock(&Lock);
	return FailureReason;
}

const FHttpResponsePtr FCurlHttpRequest::GetResponse() const
{
	FScopeLock ScopeLock(&Lock);
	return Response;
}

bool FCurlHttpRequest::ProcessRequest()
{
	TSharedRef<FCurlHttpRequest> Self = StaticCastSharedRef<FCurlHttpRequest>(AsShared());
	FHttpModule& Module = FHttpModule::Get();
	// As the engine's curl request sets itself up: libcurl's connect timeout is an int32 of the module's value, which
	// must be above 0.
	const int32 ConnectionSeconds = ToWholeSeconds(Module.GetHttpConnectionTimeout());
	check(ConnectionSeconds > 0);

	std::shared_ptr<FCurlRound> Round = std::make_shared<FCurlRound>();
	FCurlRequestSnapshot Snapshot;
	{
		FScopeLock ScopeLock(&Lock);
		if (Status.load() == EHttpRequestStatus::Processing)
		{
			UE_LOG(LogHttp, Warning, TEXT("ProcessRequest failed: the request is already being processed (%s)"), *Url);
			return false;
		}
		Status = EHttpRequestStatus::Processing;
		Response.Reset();
		FailureReason = EHttpFailureReason::None;
		CurrentRound = Round;
		BytesSent = 0;
		BytesReceived = 0;
		{
			std::lock_guard<std::mutex> Reported(ReportLock);
			ReportedSent = 0;
			ReportedReceived = 0;
		}

		Snapshot.Url = Url;
		Snapshot.Verb = Verb.IsEmpty() ? FString(Content.Num() > 0 ? TEXT("POST") : TEXT("GET")) : Verb;
		for (const TPair<FString, FString>& Header : Headers)
		{
			Snapshot.Headers.Emplace(Header.Key, Header.Value);
		}
		Snapshot.Content = Content;
		if (const FString* Version = Options.Find(HttpVersionOption))
		{
			Snapshot.HttpVersion = *Version;
		}
		Snapshot.ActivityTimeout = Module.GetHttpActivityTimeout();
		Snapshot.TotalTimeout = Timeout.IsSet() ? Timeout.GetValue() : Module.GetHttpTotalTimeout();
		Snapshot.ConnectionTimeoutSeconds = ConnectionSeconds;
		ConnectionTimeoutSeconds = ConnectionSeconds;
	}

	// Pending from here until its completion runs, whether it starts or fails at once.
	Module.GetHttpManager().GetCompletions().AddPending(Self, Round);
	if (Snapshot.Url.IsEmpty() || !IsKnownVerb(Snapshot.Verb))
	{
		UE_LOG(LogHttp, Warning, TEXT("ProcessRequest failed: %s"), Snapshot.Url.IsEmpty() ? TEXT("no URL") : *FString::Printf(TEXT("unsupported verb %s"), *Snapshot.Verb));
		PostCompletion(Module.GetHttpManager().GetCompletions(), Self, Round, nullptr, EHttpFailureReason::Other);
		return false;
	}

	Module.GetHttpManager().AddTransfer(Self, Round, MoveTemp(Snapshot));
	return true;
}

void FCurlHttpRequest::CancelRequest()
{
	std::shared_ptr<FCurlRound> Round;
	{
		FScopeLock ScopeLock(&Lock);
		const EHttpRequestStatus::Type Current = Status.load();
		if (EHttpRequestStatus::IsFinished(Current))
		{
			return;
		}
		if (Current == EHttpRequestStatus::NotStarted)
		{
			// Never started: it completes as cancelled all the same, and cannot be started again by mistake.
			Status = EHttpRequestStatus::Processing;
			CurrentRound = std::make_shared<FCurlRound>();
		}
		Round = CurrentRound;
	}
	if (!Round)
	{
		return;
	}
	FHttpManager& Manager = FHttpModule::Get().GetHttpManager();
	// Under the manager's lock, which libcurl's callbacks run under: nothing more of the body goes after this. A cancel
	// during the answer hands on what of it came, as a failure does.
	FHttpResponsePtr Begun = Manager.Abort(*Round);
	PostCompletion(Manager.GetCompletions(), StaticCastSharedRef<FCurlHttpRequest>(AsShared()), Round, MoveTemp(Begun), EHttpFailureReason::Cancelled);
	Manager.WakeUp();
}

void FCurlCompletions::AddPending(const TSharedRef<FCurlHttpRequest>& Request, const std::shared_ptr<FCurlRound>& Round)
{
	std::lock_guard<std::mutex> Guard(Mutex);
	Pending.push_back(FPending{Request, Round});
}

TArray<TSharedRef<FCurlHttpRequest>> FCurlCompletions::GetPending()
{
	std::lock_guard<std::mutex> Guard(Mutex);
	TArray<TSharedRef<FCurlHttpRequest>> Requests;
	for (const FPending& Entry : Pending)
	{
		Requests.Add(Entry.Request);
	}
	return Requests;
}

void FCurlCompletions::Post(const std::shared_ptr<FCurlRound>& Round, TUniqueFunction<void()> Completion, bool bOnHttpThread)
{
	if (bOnHttpThread)
	{
		std::function<void()> WakeWorker;
		{
			std::lock_guard<std::mutex> Guard(Mutex);
			if (Wake)
			{
				HttpThreadQueued.push_back(FQueued{Round, MoveTemp(Completion)});
				WakeWorker = Wake;
			}
			else
			{
				Unpend(Round);
			}
		}
		if (WakeWorker)
		{
			WakeWorker();
		}
		else if (Completion)
		{
			// No worker any more: the posting thread is the one that finished the request.
			Completion();
		}
		return;
	}
	{
		std::lock_guard<std::mutex> Guard(Mutex);
		Queued.push_back(FQueued{Round, MoveTemp(Completion)});
	}
	Posted.notify_all();
	AsyncTask(ENamedThreads::GameThread, [Self = shared_from_this()]() { Self->RunOne(); });
}

void FCurlCompletions::Unpend(const std::shared_ptr<FCurlRound>& Round)
{
	Pending.erase(std::remove_if(Pending.begin(), Pending.end(), [&Round](const FPending& Entry) { return Entry.Round == Round; }), Pending.end());
}

bool FCurlCompletions::RunOne()
{
	TUniqueFunction<void()> Completion;
	{
		std::lock_guard<std::mutex> Guard(Mutex);
		if (Queued.empty())
		{
			return false;
		}
		FQueued Next = MoveTemp(Queued.front());
		Queued.pop_front();
		Completion = MoveTemp(Next.Completion);
		Unpend(Next.Round);
	}
	Completion();
	return true;
}

void FCurlCompletions::SetWorker(std::function<void()> InWake)
{
	std::lock_guard<std::mutex> Guard(Mutex);
	Wake = MoveTemp(InWake);
}

void FCurlCompletions::ClearWorker()
{
	{
		std::lock_guard<std::mutex> Guard(Mutex);
		Wake = nullptr;
	}
	// What the worker did not run before it stopped runs here.
	RunHttpThreadQueued();
}

bool FCurlCompletions::HasHttpThreadQueued()
{
	std::lock_guard<std::mutex> Guard(Mutex);
	return !HttpThreadQueued.empty();
}

void FCurlCompletions::RunHttpThreadQueued()
{
	for (;;)
	{
		TUniqueFunction<void()> Completion;
		{
			std::lock_guard<std::mutex> Guard(Mutex);
			if (HttpThreadQueued.empty())
			{
				return;
			}
			FQueued Next = MoveTemp(HttpThreadQueued.front());
			HttpThreadQueued.pop_front();
			Completion = MoveTemp(Next.Completion);
			Unpend(Next.Round);
		}
		Completion();
	}
}

int32 FCurlCompletions::NumQueued()
{
	std::lock_guard<std::mutex> Guard(Mutex);
	return (int32)Queued.size();
}

bool FCurlCompletions::WaitUntil(std::chrono::steady_clock::time_point Until)
{
	std::unique_lock<std::mutex> Guard(Mutex);
	return Posted.wait_until(Guard, Until, [this]() { return !Queued.empty(); });
}

void FCurlHttpRequest::PostCompletion(FCurlCompletions& Completions, const TSharedRef<FCurlHttpRequest>& Request, const std::shared_ptr<FCurlRound>& Round, FHttpResponsePtr InResponse, EHttpFailureReason Reason)
{
	if (Round->bClaimed.exchange(true))
	{
		return;
	}
	const bool bOnHttpThread = Request->ThreadPolicy.load() == EHttpRequestDelegateThreadPolicy::CompleteOnHttpThread;
	Completions.Post(Round, [Request, Round, InResponse = MoveTemp(InResponse), Reason]() mutable
	{
		Request->FinishRequest(Round, MoveTemp(InResponse), Reason);
	}, bOnHttpThread);
}

void FCurlHttpRequest::FinishRequest(const std::shared_ptr<FCurlRound>& Round, FHttpResponsePtr InResponse, EHttpFailureReason Reason)
{
	// A failed request may carry the response it had begun: connected is the request's outcome, not the response's being.
	const bool bConnected = Reason == EHttpFailureReason::None && InResponse.IsValid();
	{
		FScopeLock ScopeLock(&Lock);
		if (CurrentRound != Round)
		{
			return;
		}
		CurrentRound.reset();
		Response = InResponse;
		FailureReason = bConnected ? EHttpFailureReason::None : Reason;
		Status = bConnected ? EHttpRequestStatus::Succeeded : EHttpRequestStatus::Failed;
	}
	const bool bOnHttpThread = CompletesOnHttpThread();
	// The last counts come before the completion, so that it never precedes the report of what the request sent.
	ReportProgress();
	if (bOnHttpThread)
	{
		std::unique_lock<std::mutex> Guard(HeldCompletionsMutex);
		HeldCompletionsReleased.wait(Guard, []() { return !bHttpThreadCompletionsHeld; });
	}
	// Run in place, as the engine runs it: under the delegate's own lock, so that an Unbind from another thread waits
	// for a completion that is running, and one that comes first leaves nothing to run.
	CompleteDelegate.ExecuteIfBound(AsShared(), MoveTemp(InResponse), bConnected);
	if (bOnHttpThread)
	{
		++HttpThreadCompletionsRun;
	}
}

bool FCurlHttpRequest::HasUnreportedBytesReceived() const
{
	std::lock_guard<std::mutex> Reported(ReportLock);
	return BytesReceived.load() != ReportedReceived;
}

void FCurlHttpRequest::ReportProgress()
{
	uint64 Sent = 0;
	uint64 Received = 0;
	{
		std::lock_guard<std::mutex> Reported(ReportLock);
		Sent = BytesSent.load();
		Received = BytesReceived.load();
		if (Sent == ReportedSent && Received == ReportedReceived)
		{
			return;
		}
		ReportedSent = Sent;
		ReportedReceived = Received;
	}
	ProgressDelegate.ExecuteIfBound(AsShared(), Sent, Received);
}
