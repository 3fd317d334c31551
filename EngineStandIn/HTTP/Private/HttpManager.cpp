#include "HttpManager.h"

#include "HttpModule.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
	/** One transfer on the worker: the round it serves, its easy handle and what has arrived so far. */
	struct FTransfer
	{
		TSharedPtr<FCurlHttpRequest> Request;
		std::shared_ptr<FCurlRound> Round;
		FCurlRequestSnapshot Snapshot;
		CURL* Easy = nullptr;
		curl_slist* HeaderList = nullptr;
		std::string UrlUtf8;
		std::string VerbUtf8;
		TArray<TPair<FString, FString>> ResponseHeaders;
		TArray<uint8> ResponseBody;
		char ErrorBuffer[CURL_ERROR_SIZE] = {};
	};

	size_t OnBody(char* Data, size_t Size, size_t Count, void* User)
	{
		FTransfer* Transfer = static_cast<FTransfer*>(User);
		const size_t Bytes = Size * Count;
		if (Transfer->Round->bAbort.load())
		{
			return 0;
		}
		Transfer->ResponseBody.Append((const uint8*)Data, (int32)Bytes);
		return Bytes;
	}

	size_t OnHeaderLine(char* Data, size_t Size, size_t Count, void* User)
	{
		FTransfer* Transfer = static_cast<FTransfer*>(User);
		const size_t Bytes = Size * Count;
		std::string Line(Data, Bytes);
		while (!Line.empty() && (Line.back() == '\n' || Line.back() == '\r'))
		{
			Line.pop_back();
		}
		if (Line.rfind("HTTP/", 0) == 0)
		{
			// A new status line starts a new header block (after an interim 1xx answer, for instance).
			Transfer->ResponseHeaders.Reset();
			return Bytes;
		}
		const size_t Colon = Line.find(':');
		if (Line.empty() || Colon == std::string::npos || Colon == 0)
		{
			return Bytes;
		}
		FString Name = FString(UTF8_TO_TCHAR(Line.substr(0, Colon).c_str())).TrimStartAndEnd();
		FString Value = FString(UTF8_TO_TCHAR(Line.substr(Colon + 1).c_str())).TrimStartAndEnd();
		if (!Name.IsEmpty())
		{
			Transfer->ResponseHeaders.Emplace(MoveTemp(Name), MoveTemp(Value));
		}
		return Bytes;
	}

	EHttpFailureReason ReasonOf(CURLcode Code)
	{
		switch (Code)
		{
		case CURLE_OPERATION_TIMEDOUT:
			return EHttpFailureReason::TimedOut;
		case CURLE_COULDNT_RESOLVE_PROXY:
		case CURLE_COULDNT_RESOLVE_HOST:
		case CURLE_COULDNT_CONNECT:
		case CURLE_SSL_CONNECT_ERROR:
		case CURLE_PEER_FAILED_VERIFICATION:
		case CURLE_SEND_ERROR:
		case CURLE_RECV_ERROR:
		case CURLE_GOT_NOTHING:
		case CURLE_PARTIAL_FILE:
			return EHttpFailureReason::ConnectionError;
		case CURLE_ABORTED_BY_CALLBACK:
		case CURLE_WRITE_ERROR:
			return EHttpFailureReason::Cancelled;
		default:
			return EHttpFailureReason::Other;
		}
	}
}

struct FHttpManager::FImpl
{
	std::mutex Mutex;
	std::vector<FTransfer*> Incoming;
	bool bStop = false;
	CURLM* Multi = nullptr;
	std::thread Worker;
	std::vector<FTransfer*> Active;

	void Run();
	void Start(FTransfer* Transfer);
	void Finish(FTransfer* Transfer, CURLcode Result);
	void Release(FTransfer* Transfer);
};

FHttpManager::FHttpManager()
	: Impl(new FImpl)
{
	curl_global_init(CURL_GLOBAL_DEFAULT);
	Impl->Multi = curl_multi_init();
	Impl->Worker = std::thread([Impl = Impl]() { Impl->Run(); });
}

FHttpManager::~FHttpManager()
{
	Shutdown();
	curl_multi_cleanup(Impl->Multi);
	delete Impl;
}

void FHttpManager::AddTransfer(TSharedRef<FCurlHttpRequest> Request, std::shared_ptr<FCurlRound> Round, FCurlRequestSnapshot Snapshot)
{
	FTransfer* Transfer = new FTransfer;
	Transfer->Request = Request;
	Transfer->Round = MoveTemp(Round);
	Transfer->Snapshot = MoveTemp(Snapshot);
	{
		std::lock_guard<std::mutex> Guard(Impl->Mutex);
		if (!Impl->bStop)
		{
			Impl->Incoming.push_back(Transfer);
			Transfer = nullptr;
		}
	}
	if (Transfer)
	{
		FCurlHttpRequest::PostCompletion(Request, Transfer->Round, nullptr, EHttpFailureReason::Cancelled);
		delete Transfer;
		return;
	}
	curl_multi_wakeup(Impl->Multi);
}

void FHttpManager::WakeUp()
{
	curl_multi_wakeup(Impl->Multi);
}

void FHttpManager::Shutdown()
{
	{
		std::lock_guard<std::mutex> Guard(Impl->Mutex);
		if (Impl->bStop)
		{
			return;
		}
		Impl->bStop = true;
	}
	curl_multi_wakeup(Impl->Multi);
	if (Impl->Worker.joinable())
	{
		Impl->Worker.join();
	}
}

void FHttpManager::FImpl::Start(FTransfer* Transfer)
{
	const FCurlRequestSnapshot& Snapshot = Transfer->Snapshot;
	CURL* Easy = curl_easy_init();
	Transfer->Easy = Easy;
	Transfer->UrlUtf8 = TCHAR_TO_UTF8(*Snapshot.Url);
	Transfer->VerbUtf8 = TCHAR_TO_UTF8(*Snapshot.Verb);

	curl_easy_setopt(Easy, CURLOPT_PRIVATE, Transfer);
	curl_easy_setopt(Easy, CURLOPT_URL, Transfer->UrlUtf8.c_str());
	curl_easy_setopt(Easy, CURLOPT_NOSIGNAL, 1L);
	curl_easy_setopt(Easy, CURLOPT_ERRORBUFFER, Transfer->ErrorBuffer);
	// Redirects are answers like any other; the body arrives as sent, with no Content-Encoding decoding.
	curl_easy_setopt(Easy, CURLOPT_FOLLOWLOCATION, 0L);
	curl_easy_setopt(Easy, CURLOPT_PROTOCOLS_STR, "http,https");
	curl_easy_setopt(Easy, CURLOPT_WRITEFUNCTION, &OnBody);
	curl_easy_setopt(Easy, CURLOPT_WRITEDATA, Transfer);
	curl_easy_setopt(Easy, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
	curl_easy_setopt(Easy, CURLOPT_HEADERDATA, Transfer);

	if (Snapshot.ConnectTimeout > 0.0f)
	{
		curl_easy_setopt(Easy, CURLOPT_CONNECTTIMEOUT_MS, (long)(Snapshot.ConnectTimeout * 1000.0f));
	}
	if (Snapshot.ActivityTimeout > 0.0f)
	{
		curl_easy_setopt(Easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
		curl_easy_setopt(Easy, CURLOPT_LOW_SPEED_TIME, (long)FMath::Max(1.0f, Snapshot.ActivityTimeout));
	}
	if (Snapshot.TotalTimeout > 0.0f)
	{
		curl_easy_setopt(Easy, CURLOPT_TIMEOUT_MS, (long)(Snapshot.TotalTimeout * 1000.0f));
	}

	if (Snapshot.HttpVersion == FHttpConstants::VERSION_2TLS)
	{
		curl_easy_setopt(Easy, CURLOPT_HTTP_VERSION, (long)CURL_HTTP_VERSION_2TLS);
	}
	else if (Snapshot.HttpVersion == FHttpConstants::VERSION_1_1)
	{
		curl_easy_setopt(Easy, CURLOPT_HTTP_VERSION, (long)CURL_HTTP_VERSION_1_1);
	}

	const bool bHasBody = Snapshot.Verb != TEXT("GET") && Snapshot.Verb != TEXT("HEAD");
	if (Snapshot.Verb == TEXT("GET"))
	{
		curl_easy_setopt(Easy, CURLOPT_HTTPGET, 1L);
	}
	else if (Snapshot.Verb == TEXT("HEAD"))
	{
		curl_easy_setopt(Easy, CURLOPT_NOBODY, 1L);
	}
	else
	{
		curl_easy_setopt(Easy, CURLOPT_POST, 1L);
		curl_easy_setopt(Easy, CURLOPT_POSTFIELDS, (const char*)Transfer->Snapshot.Content.GetData());
		curl_easy_setopt(Easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)Transfer->Snapshot.Content.Num());
		if (Snapshot.Verb != TEXT("POST"))
		{
			curl_easy_setopt(Easy, CURLOPT_CUSTOMREQUEST, Transfer->VerbUtf8.c_str());
		}
	}

	bool bHasContentType = false;
	for (const TPair<FString, FString>& Header : Snapshot.Headers)
	{
		bHasContentType |= Header.Key.Equals(TEXT("Content-Type"), ESearchCase::IgnoreCase);
		// "Name;" is libcurl's way of sending a header with an empty value.
		const FString Line = Header.Value.IsEmpty() ? Header.Key + TEXT(";") : Header.Key + TEXT(": ") + Header.Value;
		Transfer->HeaderList = curl_slist_append(Transfer->HeaderList, TCHAR_TO_UTF8(*Line));
	}
	if (bHasBody && !bHasContentType)
	{
		// No made-up form content type for a body whose type the caller did not name.
		Transfer->HeaderList = curl_slist_append(Transfer->HeaderList, "Content-Type:");
	}
	Transfer->HeaderList = curl_slist_append(Transfer->HeaderList, "Expect:");
	curl_easy_setopt(Easy, CURLOPT_HTTPHEADER, Transfer->HeaderList);

	curl_multi_add_handle(Multi, Easy);
	Active.push_back(Transfer);
}

void FHttpManager::FImpl::Finish(FTransfer* Transfer, CURLcode Result)
{
	TSharedRef<FCurlHttpRequest> Request = Transfer->Request.ToSharedRef();
	if (Transfer->Round->bAbort.load())
	{
		FCurlHttpRequest::PostCompletion(Request, Transfer->Round, nullptr, EHttpFailureReason::Cancelled);
	}
	else if (Result == CURLE_OK)
	{
		long Code = 0;
		curl_easy_getinfo(Transfer->Easy, CURLINFO_RESPONSE_CODE, &Code);
		FHttpResponsePtr Response = MakeShared<FCurlHttpResponse>(Transfer->Snapshot.Url, (int32)Code, MoveTemp(Transfer->ResponseHeaders), MoveTemp(Transfer->ResponseBody));
		FCurlHttpRequest::PostCompletion(Request, Transfer->Round, MoveTemp(Response), EHttpFailureReason::None);
	}
	else
	{
		FCurlHttpRequest::PostCompletion(Request, Transfer->Round, nullptr, ReasonOf(Result));
	}
	Release(Transfer);
}

void FHttpManager::FImpl::Release(FTransfer* Transfer)
{
	if (Transfer->Easy)
	{
		curl_multi_remove_handle(Multi, Transfer->Easy);
		curl_easy_cleanup(Transfer->Easy);
	}
	curl_slist_free_all(Transfer->HeaderList);
	Active.erase(std::remove(Active.begin(), Active.end(), Transfer), Active.end());
	delete Transfer;
}

void FHttpManager::FImpl::Run()
{
	for (;;)
	{
		std::vector<FTransfer*> NewTransfers;
		bool bStopping = false;
		{
			std::lock_guard<std::mutex> Guard(Mutex);
			NewTransfers.swap(Incoming);
			bStopping = bStop;
		}
		for (FTransfer* Transfer : NewTransfers)
		{
			Start(Transfer);
		}
		if (bStopping)
		{
			for (FTransfer* Transfer : std::vector<FTransfer*>(Active))
			{
				Transfer->Round->bAbort = true;
				Finish(Transfer, CURLE_ABORTED_BY_CALLBACK);
			}
			return;
		}

		// Transfers whose round was cancelled are dropped at once.
		for (FTransfer* Transfer : std::vector<FTransfer*>(Active))
		{
			if (Transfer->Round->bAbort.load())
			{
				Finish(Transfer, CURLE_ABORTED_BY_CALLBACK);
			}
		}

		int Running = 0;
		curl_multi_perform(Multi, &Running);
		int Queued = 0;
		while (CURLMsg* Message = curl_multi_info_read(Multi, &Queued))
		{
			if (Message->msg == CURLMSG_DONE)
			{
				FTransfer* Transfer = nullptr;
				curl_easy_getinfo(Message->easy_handle, CURLINFO_PRIVATE, &Transfer);
				Finish(Transfer, Message->data.result);
			}
		}
		curl_multi_poll(Multi, nullptr, 0, 1000, nullptr);
	}
}
