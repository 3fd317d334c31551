// The HTTP module against a real HTTP server on 127.0.0.1: verbs, headers and bodies as sent, responses as
// received (undecoded, header lines in arrival order), delivery on the game thread (and by the manager's tick),
// cancel and failures, the shut-down flush refused while a completion is bound, and the module's shut-down, which
// unbinds every pending completion and then waits within the limits the engine configuration gives.
#include "HttpRawPeer.h"
#include "HttpManager.h"
#include "HttpModule.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Misc/Compression.h"
#include "Modules/ModuleManager.h"
#include "PlatformHttp.h"
#include "StandIn/StandInAssert.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInHttp.h"
#include "ZizevaTestHttpConfig.h"
#include "ZizevaTestLoopback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <type_traits>

#include <unistd.h>

using namespace HttpTest;

// The engine's declaration: scoped, one byte.
static_assert(std::is_same_v<std::underlying_type_t<EHttpRequestDelegateThreadPolicy>, uint8>);
static_assert(!std::is_convertible_v<EHttpRequestDelegateThreadPolicy, int32>);

namespace
{
	/** Whether thread Tid of this process sleeps (waits for a lock, say), as /proc tells it. */
	bool IsThreadAsleep(pid_t Tid)
	{
		std::ifstream Stat("/proc/self/task/" + std::to_string(Tid) + "/stat");
		const std::string Text((std::istreambuf_iterator<char>(Stat)), std::istreambuf_iterator<char>());
		// "tid (name) state ...": the name may hold anything, the state follows the last parenthesis.
		const size_t Close = Text.rfind(')');
		return Close != std::string::npos && Close + 2 < Text.size() && Text[Close + 2] == 'S';
	}

	struct FCompletionLog
	{
		int32 Count = 0;
		bool bConnected = false;
		bool bOnGameThread = false;
		FHttpResponsePtr Response;
		/** When the completion ran (FPlatformTime::Seconds). */
		double Seconds = 0.0;
	};

	class HttpModuleTest : public ::testing::Test
	{
	protected:
		static void SetUpTestSuite()
		{
			FStandInGameThread::MarkCurrentThread();
			Peer = new ZizevaTest::FNodePeer;
			StartRawPeer(*Peer, BaseUrl);
		}

		static void TearDownTestSuite()
		{
			delete Peer;
			Peer = nullptr;
		}

		void SetUp() override
		{
			FStandInGameThread::MarkCurrentThread();
			ASSERT_TRUE(Peer->IsRunning()) << Peer->GetError();
		}

		static TSharedRef<FCompletionLog> Track(const FHttpRequestRef& Request)
		{
			TSharedRef<FCompletionLog> Log = MakeShared<FCompletionLog>();
			Request->OnProcessRequestComplete().BindLambda([Log](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected)
			{
				++Log->Count;
				Log->bConnected = bConnected;
				Log->bOnGameThread = IsInGameThread();
				Log->Response = Response;
				Log->Seconds = FPlatformTime::Seconds();
			});
			return Log;
		}

		/** Starts the request and pumps until it completes. */
		static TSharedRef<FCompletionLog> Run(const FHttpRequestRef& Request)
		{
			TSharedRef<FCompletionLog> Log = Track(Request);
			EXPECT_TRUE(Request->ProcessRequest());
			EXPECT_TRUE(PumpUntil([&] { return Log->Count > 0; }));
			return Log;
		}

		static inline ZizevaTest::FNodePeer* Peer = nullptr;
		static inline FString BaseUrl;
	};
}

TEST_F(HttpModuleTest, SendsEachVerbWithItsHeadersAndBodyAndDeliversOnTheGameThread)
{
	struct FCase
	{
		const TCHAR* Verb;
		std::string Body;
	};
	const FCase Cases[] = {
		{TEXT("GET"), ""},
		{TEXT("POST"), std::string("\x00\x01\xff binary", 10)},
		{TEXT("PUT"), "put body"},
		{TEXT("DELETE"), ""},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(ToStd(Case.Verb));
		FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(BaseUrl + TEXT("/echo/path?x=1"));
		Request->SetVerb(Case.Verb);
		Request->SetHeader(TEXT("X-Custom"), TEXT("first"));
		Request->SetHeader(TEXT("x-custom"), TEXT("second"));
		Request->SetHeader(TEXT("Content-Type"), TEXT("application/octet-stream"));
		if (!Case.Body.empty())
		{
			Request->SetContent(StdToBytes(Case.Body));
		}
		TSharedRef<FCompletionLog> Log = Track(Request);
		ASSERT_TRUE(Request->ProcessRequest());
		EXPECT_EQ(Log->Count, 0) << "a completion runs only when the game thread pumps";
		ASSERT_TRUE(PumpUntil([&] { return Log->Count > 0; }));

		EXPECT_TRUE(Log->bConnected);
		EXPECT_TRUE(Log->bOnGameThread);
		EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Succeeded);
		ASSERT_TRUE(Log->Response.IsValid());
		EXPECT_EQ(Log->Response->GetResponseCode(), 200);
		const nlohmann::json Echo = ParseEcho(Log->Response->GetContent());
		ASSERT_FALSE(Echo.is_discarded());
		EXPECT_EQ(Echo["method"], ToStd(Case.Verb));
		EXPECT_EQ(Echo["url"], "/echo/path?x=1");
		EXPECT_EQ(EchoHeader(Echo, "x-custom"), "second");
		EXPECT_EQ(EchoBody(Echo), Case.Body);
		EXPECT_EQ(EchoHeader(Echo, "accept-encoding"), "") << "the module asks for no encoding of its own";
		EXPECT_EQ(EchoHeader(Echo, "expect"), "");
		// The length of what goes after the headers (none after a GET's) goes once, as a length (a PUT is an upload of a
		// known size), never as chunks.
		int32 Lengths = 0;
		for (const auto& Header : EchoHeaders(Echo))
		{
			Lengths += strcasecmp(Header.first.c_str(), "content-length") == 0 ? 1 : 0;
		}
		EXPECT_EQ(Lengths, FString(Case.Verb) == TEXT("GET") ? 0 : 1);
		EXPECT_EQ(EchoHeader(Echo, "transfer-encoding"), "");
	}
}

TEST_F(HttpModuleTest, TransfersFinishWhetherTheGameThreadWaitsForThemOrIsBusy)
{
	// While the game thread is busy (not waiting for queued work) the worker takes the answers in; while it
	// waits, it may take them in itself. Several transfers at once, through both, each complete once with its
	// own answer.
	constexpr int32 NumRequests = 8;
	TArray<FHttpRequestRef> Requests;
	TArray<TSharedRef<FCompletionLog>> Logs;
	for (int32 Index = 0; Index < NumRequests; ++Index)
	{
		FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(BaseUrl + FString::Printf(TEXT("/echo/busy?n=%d"), Index));
		Logs.Add(Track(Request));
		Requests.Add(Request);
	}
	for (int32 Index = 0; Index < NumRequests / 2; ++Index)
	{
		ASSERT_TRUE(Requests[Index]->ProcessRequest());
	}
	// Busy: no wait, no pump; the worker finishes these and queues their completions.
	const double Deadline = FPlatformTime::Seconds() + 20.0;
	while (FStandInGameThread::NumQueued() < NumRequests / 2 && FPlatformTime::Seconds() < Deadline)
	{
		usleep(1000);
	}
	EXPECT_EQ(FStandInGameThread::NumQueued(), NumRequests / 2);
	for (int32 Index = NumRequests / 2; Index < NumRequests; ++Index)
	{
		ASSERT_TRUE(Requests[Index]->ProcessRequest());
	}
	ASSERT_TRUE(PumpUntil([&]
	{
		int32 NumDone = 0;
		for (const TSharedRef<FCompletionLog>& Log : Logs)
		{
			NumDone += Log->Count > 0 ? 1 : 0;
		}
		return NumDone == NumRequests;
	}));
	ZizevaTest::PumpFor(0.05);
	for (int32 Index = 0; Index < NumRequests; ++Index)
	{
		SCOPED_TRACE(Index);
		EXPECT_EQ(Logs[Index]->Count, 1);
		EXPECT_TRUE(Logs[Index]->bOnGameThread);
		ASSERT_TRUE(Logs[Index]->Response.IsValid());
		const nlohmann::json Echo = ParseEcho(Logs[Index]->Response->GetContent());
		ASSERT_FALSE(Echo.is_discarded());
		EXPECT_EQ(Echo["url"], "/echo/busy?n=" + std::to_string(Index));
	}
}

TEST_F(HttpModuleTest, HandsTheBodyOverUndecodedWithHeaderLinesInArrivalOrder)
{
	const std::string Plain = "hello, compressed world";
	TArray<uint8> Gzip;
	Gzip.SetNumUninitialized(FCompression::CompressMemoryBound(NAME_Gzip, Plain.size()));
	int32 GzipSize = Gzip.Num();
	ASSERT_TRUE(FCompression::CompressMemory(NAME_Gzip, Gzip.GetData(), GzipSize, Plain.data(), (int32)Plain.size()));
	Gzip.SetNum(GzipSize);

	FScriptedReply Reply;
	Reply.Headers = {{"Content-Encoding", "gzip"}, {"X-Zeta", "1"}, {"X-Alpha", "2"}, {"x-zeta", "3"}, {"Content-Type", "text/plain"}};
	Reply.Body = BytesToStd(Gzip);

	FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->SetURL(BaseUrl + Reply.Path());
	Request->SetHeader(TEXT("Accept-Encoding"), TEXT("gzip"));
	TSharedRef<FCompletionLog> Log = Run(Request);
	ASSERT_TRUE(Log->Response.IsValid());
	EXPECT_EQ(Log->Response->GetContent(), Gzip);
	EXPECT_EQ(Log->Response->GetContentLength(), (uint64)Gzip.Num());
	EXPECT_EQ(Log->Response->GetHeader(TEXT("x-ZETA")), TEXT("1, 3"));
	EXPECT_EQ(Log->Response->GetContentType(), TEXT("text/plain"));

	const TArray<FString> Lines = Log->Response->GetAllHeaders();
	ASSERT_GE(Lines.Num(), 4);
	EXPECT_EQ(Lines[0], TEXT("Content-Encoding: gzip"));
	EXPECT_EQ(Lines[1], TEXT("X-Zeta: 1, 3"));
	EXPECT_EQ(Lines[2], TEXT("X-Alpha: 2"));
	EXPECT_EQ(Lines[3], TEXT("Content-Type: text/plain"));
}

TEST_F(HttpModuleTest, StatusesAreAnswers)
{
	const int Statuses[] = {204, 404, 503};
	for (int Status : Statuses)
	{
		SCOPED_TRACE(Status);
		FScriptedReply Reply;
		Reply.Status = Status;
		Reply.Headers = {{"Location", "/echo"}};
		Reply.Body = Status == 204 ? "" : "text body";
		FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(BaseUrl + Reply.Path());
		Request->SetVerb(TEXT("POST"));
		TSharedRef<FCompletionLog> Log = Run(Request);
		EXPECT_TRUE(Log->bConnected);
		ASSERT_TRUE(Log->Response.IsValid());
		EXPECT_EQ(Log->Response->GetResponseCode(), Status);
		EXPECT_EQ(ToStd(Log->Response->GetContentAsString()), Reply.Body);
	}
}

// An answer whose connection closes inside its headers completes connected, as the engine reports it (libcurl ends it
// well): its code, none of its headers, no body.
TEST_F(HttpModuleTest, AnAnswerClosedInsideItsHeadersCompletesConnected)
{
	FScriptedReply Cut;
	Cut.Raw = "HTTP/1.1 200 OK\r\nContent-Ty";
	FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->SetURL(BaseUrl + Cut.Path());
	Request->SetVerb(TEXT("POST"));
	Request->SetContent(StdToBytes("body"));
	TSharedRef<FCompletionLog> Log = Run(Request);
	EXPECT_TRUE(Log->bConnected);
	EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Succeeded);
	ASSERT_TRUE(Log->Response.IsValid());
	EXPECT_EQ(Log->Response->GetResponseCode(), 200);
	EXPECT_EQ(Log->Response->GetAllHeaders().Num(), 0);
	EXPECT_EQ(Log->Response->GetContentLength(), 0u);
}

// The module follows a redirect by itself, as the engine's does, and sends the body through a read function that cannot
// go back: a 307 or 308 to a request with a body ends it failed, with the redirect's code and none of its headers, and
// nothing reaches the new address; a 301, 302 or 303 to a POST goes again to the new address as a GET without the body,
// with the POST's Content-Length, and waits there for a body that never comes until the request's time runs out. A
// request without a body follows every redirect to the answer at the new address.
TEST_F(HttpModuleTest, RedirectsAreFollowedAsTheEngineFollowsThem)
{
	struct FRow
	{
		int Status;
		const TCHAR* Verb;
		bool bBody;
		/** The request completes connected with the new address's answer. */
		bool bFollowed;
		/** The request ends at once as one libcurl could not send on (no request reaches the new address). */
		bool bRefused;
	};
	const FRow Rows[] = {
		{307, TEXT("POST"), true, false, true},
		{308, TEXT("POST"), true, false, true},
		{307, TEXT("PUT"), true, false, true},
		{308, TEXT("PUT"), true, false, true},
		{301, TEXT("PUT"), true, false, true},
		{302, TEXT("PUT"), true, false, true},
		{303, TEXT("PUT"), true, false, false},
		{301, TEXT("POST"), true, false, false},
		{302, TEXT("POST"), true, false, false},
		{303, TEXT("POST"), true, false, false},
		{302, TEXT("GET"), false, true, false},
		{307, TEXT("GET"), false, true, false},
	};
	const std::string Body = "a body of 20 bytes!!";
	for (const FRow& Row : Rows)
	{
		const std::string Name = std::to_string(Row.Status) + " to a " + ToStd(Row.Verb);
		SCOPED_TRACE(Name);
		const std::string Target = "/echo/after-" + std::to_string(Row.Status) + "-" + ToStd(Row.Verb);
		FScriptedReply Redirect;
		Redirect.Status = Row.Status;
		Redirect.Headers = {{"Location", Target}, {"X-Front", "edge"}, {"Content-Type", "text/html"}};
		Redirect.Body = "<html>moved</html>";
		FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(BaseUrl + Redirect.Path() + TEXT("/") + FromStd(Name).Replace(TEXT(" "), TEXT("-")));
		Request->SetVerb(Row.Verb);
		Request->SetHeader(TEXT("Content-Type"), TEXT("application/proto"));
		if (Row.bBody)
		{
			Request->SetContent(StdToBytes(Body));
		}
		// Only the request's own time ends one that waits at the new address.
		Request->SetTimeout(1.0f);
		TSharedRef<FCompletionLog> Log = Run(Request);
		ASSERT_EQ(Log->Count, 1);
		if (Row.bFollowed)
		{
			EXPECT_TRUE(Log->bConnected);
			ASSERT_TRUE(Log->Response.IsValid());
			EXPECT_EQ(Log->Response->GetResponseCode(), 200);
			EXPECT_EQ(Log->Response->GetHeader(TEXT("X-Front")), TEXT("")) << "the answer's headers are the new address's";
			const nlohmann::json Echo = ParseEcho(Log->Response->GetContent());
			ASSERT_FALSE(Echo.is_discarded());
			EXPECT_EQ(Echo["url"], Target);
			EXPECT_EQ(Echo["method"], ToStd(Row.Verb));
			continue;
		}
		EXPECT_FALSE(Log->bConnected);
		EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Failed);
		EXPECT_EQ(Request->GetFailureReason(), Row.bRefused ? EHttpFailureReason::Other : EHttpFailureReason::TimedOut);
		ASSERT_TRUE(Log->Response.IsValid()) << "the redirect's answer began";
		// A request its own time ended has no code; one libcurl ended has the redirect's. Neither keeps its headers.
		EXPECT_EQ(Log->Response->GetResponseCode(), Row.bRefused ? Row.Status : 0);
		EXPECT_EQ(Log->Response->GetAllHeaders().Num(), 0);
		EXPECT_EQ(Log->Response->GetContentLength(), 0u);

		// What reached the new address: nothing, or a GET with the POST's length and no body, kept once it went away.
		nlohmann::json Seen;
		const auto ReachedTarget = [&]()
		{
			FHttpRequestRef List = FHttpModule::Get().CreateRequest();
			List->SetURL(BaseUrl + TEXT("/requests"));
			const TSharedRef<FCompletionLog> Listed = Run(List);
			Seen = Listed->Response.IsValid() ? ParseEcho(Listed->Response->GetContent()) : nlohmann::json();
			for (const nlohmann::json& Each : Seen)
			{
				if (Each["url"] == Target)
				{
					return true;
				}
			}
			return false;
		};
		if (Row.bRefused)
		{
			EXPECT_FALSE(ReachedTarget());
			continue;
		}
		// The peer keeps such a request once its connection closes, a moment after the request's time ran out.
		const double Until = FPlatformTime::Seconds() + 10.0;
		bool bReached = ReachedTarget();
		while (!bReached && FPlatformTime::Seconds() < Until)
		{
			PumpFor(0.05);
			bReached = ReachedTarget();
		}
		ASSERT_TRUE(bReached);
		for (const nlohmann::json& Each : Seen)
		{
			if (Each["url"] == Target)
			{
				EXPECT_EQ(Each["method"], "GET");
				EXPECT_EQ(EchoHeader(Each, "content-length"), std::to_string(Body.size()));
				EXPECT_EQ(EchoBody(Each), "");
				EXPECT_TRUE(Each.value("incomplete", false));
			}
		}
	}
}

TEST_F(HttpModuleTest, CancelCompletesOnceWithoutAResponseAndNothingAfterCompletion)
{
	FHttpRequestRef Hanging = FHttpModule::Get().CreateRequest();
	Hanging->SetURL(BaseUrl + TEXT("/hang"));
	TSharedRef<FCompletionLog> Log = Track(Hanging);
	ASSERT_TRUE(Hanging->ProcessRequest());
	PumpFor(0.2);
	EXPECT_EQ(Log->Count, 0);
	Hanging->CancelRequest();
	Hanging->CancelRequest();
	ASSERT_TRUE(PumpUntil([&] { return Log->Count > 0; }));
	PumpFor(0.2);
	EXPECT_EQ(Log->Count, 1);
	EXPECT_FALSE(Log->bConnected);
	EXPECT_TRUE(Log->bOnGameThread);
	EXPECT_FALSE(Log->Response.IsValid());
	EXPECT_EQ(Hanging->GetStatus(), EHttpRequestStatus::Failed);
	EXPECT_EQ(Hanging->GetFailureReason(), EHttpFailureReason::Cancelled);

	FHttpRequestRef Done = FHttpModule::Get().CreateRequest();
	Done->SetURL(BaseUrl + TEXT("/echo"));
	TSharedRef<FCompletionLog> DoneLog = Run(Done);
	Done->CancelRequest();
	PumpFor(0.1);
	EXPECT_EQ(DoneLog->Count, 1);
	EXPECT_TRUE(DoneLog->bConnected);
	EXPECT_EQ(Done->GetStatus(), EHttpRequestStatus::Succeeded);
}

TEST_F(HttpModuleTest, ExchangesWithoutAnAnswerCompleteWithoutAResponse)
{
	const int32 ClosedPort = ZizevaTest::ClosedLoopbackPort();
	ASSERT_NE(ClosedPort, 0);

	struct FCase
	{
		const char* Name;
		const TCHAR* Verb;
		FString Url;
		EHttpFailureReason Reason;
	};
	const FCase Cases[] = {
		{"refused", TEXT("GET"), FString::Printf(TEXT("http://127.0.0.1:%d/echo"), ClosedPort), EHttpFailureReason::ConnectionError},
		// The connection was made and the request went: whatever happens then is no connection error. Nothing of an
		// answer came, so there is no response. (A body cannot go again, so libcurl does not send it again by itself.)
		{"closed unanswered once it went", TEXT("POST"), BaseUrl + TEXT("/drop-once/no-answer-began"), EHttpFailureReason::Other},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(Case.Url);
		Request->SetVerb(Case.Verb);
		if (FString(Case.Verb) == TEXT("POST"))
		{
			Request->SetContent(StdToBytes("a body"));
		}
		TSharedRef<FCompletionLog> Log = Run(Request);
		EXPECT_EQ(Log->Count, 1);
		EXPECT_FALSE(Log->bConnected);
		EXPECT_FALSE(Log->Response.IsValid());
		EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Failed);
		EXPECT_EQ(Request->GetFailureReason(), Case.Reason);
	}

	FHttpRequestRef NoUrl = FHttpModule::Get().CreateRequest();
	TSharedRef<FCompletionLog> NoUrlLog = Track(NoUrl);
	EXPECT_FALSE(NoUrl->ProcessRequest());
	ASSERT_TRUE(PumpUntil([&] { return NoUrlLog->Count > 0; }));
	EXPECT_FALSE(NoUrlLog->bConnected);
}

// A request that fails, or is cancelled, once its answer has begun completes with the response as far as it came (its
// headers and what of the body arrived, and its status unless a cancel or its own timer ended it), as the engine's curl
// request hands it on; it is still no connected
// completion, and its status is Failed. A front's page cut short after its headers is such a response. A cancelled
// request's completion runs on the thread its delegate policy names: the game thread, or the HTTP thread at once.
TEST_F(HttpModuleTest, ARequestThatFailsDuringItsAnswerCarriesTheResponseItHadBegun)
{
	const ZizevaTest::FScopedHttpConfig ActivityTimeout({{TEXT("HttpActivityTimeout"), 1.0}});
	std::string Page = "<html><body>502 Bad Gateway</body></html>";
	Page.resize(200, ' ');
	FScriptedReply CutPage;
	CutPage.Status = 502;
	CutPage.Headers = {{"Content-Type", "text/html"}, {"X-Front", "edge"}};
	CutPage.Body = Page;
	CutPage.CutAfter = 13;
	// Its headers at once, then nothing for longer than the activity timeout.
	FScriptedReply Stalls;
	Stalls.Headers = {{"Content-Type", "application/json"}, {"X-Front", "edge"}};
	Stalls.Body = "{\"late\":true}";
	Stalls.TrickleMs = 5000;
	FScriptedReply Trickles;
	Trickles.Status = 203;
	Trickles.Headers = {{"Content-Type", "text/plain"}, {"X-Front", "edge"}};
	Trickles.Body = "a body that comes in one byte at a time, slowly";
	Trickles.TrickleMs = 100;

	struct FThreadLog
	{
		std::atomic<int32> Count{0};
		std::atomic<bool> bConnected{true};
		std::atomic<bool> bOnGameThread{false};
		std::atomic<uint64> Received{0};
		std::mutex Mutex;
		FHttpResponsePtr Response;
	};
	struct FRow
	{
		const char* Name;
		FString Url;
		bool bCancel;
		bool bHttpThread;
		int32 Code;
		EHttpFailureReason Reason;
		const TCHAR* ContentType;
		/** What came of the body: exactly this much, or (cancelled) some of it but not all. */
		std::string Body;
	};
	const FRow Rows[] = {
		{"a page cut short after its headers", BaseUrl + CutPage.Path(), false, false, 502, EHttpFailureReason::Other, TEXT("text/html"), Page.substr(0, 13)},
		// The engine's request sets the code only as libcurl reports the transfer done: one that a cancel or the request's
		// own timer ended has code 0, its headers and body as far as they came.
		{"an answer that stalls after its headers", BaseUrl + Stalls.Path(), false, false, 0, EHttpFailureReason::ConnectionError, TEXT("application/json"), ""},
		{"cancelled during the answer", BaseUrl + Trickles.Path() + TEXT("/game"), true, false, 0, EHttpFailureReason::Cancelled, TEXT("text/plain"), Trickles.Body},
		{"cancelled during the answer, of the HTTP-thread policy", BaseUrl + Trickles.Path() + TEXT("/http"), true, true, 0, EHttpFailureReason::Cancelled, TEXT("text/plain"), Trickles.Body},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(Row.Url);
		const TSharedRef<FThreadLog, ESPMode::ThreadSafe> Log = MakeShared<FThreadLog, ESPMode::ThreadSafe>();
		Request->OnRequestProgress64().BindLambda([Log](FHttpRequestPtr, uint64, uint64 Received) { Log->Received = Received; });
		Request->OnProcessRequestComplete().BindLambda([Log](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected)
			{
				{
					std::lock_guard<std::mutex> Guard(Log->Mutex);
					Log->Response = Response;
				}
				Log->bConnected = bConnected;
				Log->bOnGameThread = IsInGameThread();
				++Log->Count;
			});
		if (Row.bHttpThread)
		{
			Request->SetDelegateThreadPolicy(EHttpRequestDelegateThreadPolicy::CompleteOnHttpThread);
		}
		ASSERT_TRUE(Request->ProcessRequest());
		if (Row.bCancel)
		{
			// Some of the body has come: the answer is under way.
			ASSERT_TRUE(PumpUntil([&] { return Log->Received.load() >= 2; }));
			Request->CancelRequest();
		}
		ASSERT_TRUE(PumpUntil([&] { return Log->Count.load() > 0; }));
		PumpFor(0.05);

		EXPECT_EQ(Log->Count.load(), 1);
		EXPECT_FALSE(Log->bConnected.load());
		EXPECT_EQ(Log->bOnGameThread.load(), !Row.bHttpThread);
		EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Failed);
		EXPECT_EQ(Request->GetFailureReason(), Row.Reason);
		std::lock_guard<std::mutex> Guard(Log->Mutex);
		ASSERT_TRUE(Log->Response.IsValid()) << "the response it had begun";
		EXPECT_EQ(Log->Response, Request->GetResponse());
		EXPECT_EQ(Log->Response->GetResponseCode(), Row.Code);
		EXPECT_EQ(Log->Response->GetContentType(), Row.ContentType);
		EXPECT_EQ(Log->Response->GetHeader(TEXT("x-front")), TEXT("edge"));
		const std::string Came = BytesToStd(Log->Response->GetContent());
		if (Row.bCancel)
		{
			EXPECT_GE(Came.size(), 2u);
			EXPECT_LT(Came.size(), Row.Body.size());
			EXPECT_EQ(Came, Row.Body.substr(0, Came.size()));
		}
		else
		{
			EXPECT_EQ(Came, Row.Body);
		}
	}
}

TEST_F(HttpModuleTest, ARequestWithABodyIsNotSentAgainWhenItsKeptAliveConnectionDies)
{
	// libcurl sends a request again on a fresh connection by itself when the kept-alive connection it went out on
	// closes before any answer, while the server may have carried the first one out. It cannot send a body again, which
	// it reads from the request as it goes with no way back: such a request fails, as one whose connection was lost after
	// it went (not a connection error), whatever its verb. One without a body has nothing to read again, and goes again.
	struct FCase
	{
		const TCHAR* Verb;
		bool bBody;
		bool bSentAgain;
	};
	const FCase Cases[] = {
		{TEXT("POST"), true, false},
		{TEXT("PUT"), true, false},
		{TEXT("DELETE"), true, false},
		{TEXT("GET"), false, true},
		{TEXT("POST"), false, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(ToStd(Case.Verb) + (Case.bBody ? " with a body" : " without a body"));
		// A request that leaves its connection open for the next one.
		FHttpRequestRef Before = FHttpModule::Get().CreateRequest();
		Before->SetURL(BaseUrl + TEXT("/echo/keep-alive"));
		const TSharedRef<FCompletionLog> BeforeLog = Run(Before);
		ASSERT_TRUE(BeforeLog->bConnected);

		const FString Path = FString::Printf(TEXT("/drop-once/%s/%s"), Case.Verb, Case.bBody ? TEXT("body") : TEXT("none"));
		FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(BaseUrl + Path);
		Request->SetVerb(Case.Verb);
		if (Case.bBody)
		{
			Request->SetHeader(TEXT("Content-Type"), TEXT("application/json"));
			Request->SetContentAsString(TEXT("{\"name\":\"made once\"}"));
		}
		const TSharedRef<FCompletionLog> Log = Run(Request);

		FHttpRequestRef Seen = FHttpModule::Get().CreateRequest();
		Seen->SetURL(BaseUrl + TEXT("/requests"));
		const TSharedRef<FCompletionLog> SeenLog = Run(Seen);
		ASSERT_TRUE(SeenLog->Response.IsValid());
		const nlohmann::json Requests = nlohmann::json::parse(BytesToStd(SeenLog->Response->GetContent()), nullptr, false);
		int32 Times = 0;
		std::string LastBody;
		for (const nlohmann::json& Each : Requests)
		{
			if (Each.value("url", std::string()) == ToStd(Path))
			{
				++Times;
				LastBody = EchoBody(Each);
			}
		}
		EXPECT_EQ(Log->Count, 1);
		if (Case.bSentAgain)
		{
			EXPECT_EQ(Times, 2) << "sent again on a fresh connection";
			EXPECT_TRUE(Log->bConnected);
			ASSERT_TRUE(Log->Response.IsValid());
			EXPECT_EQ(Log->Response->GetResponseCode(), 200);
		}
		else
		{
			EXPECT_EQ(Times, 1) << "the server got it once";
			EXPECT_EQ(LastBody, "{\"name\":\"made once\"}") << "the body went whole";
			EXPECT_FALSE(Log->bConnected);
			EXPECT_FALSE(Log->Response.IsValid());
			EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Failed);
			EXPECT_EQ(Request->GetFailureReason(), EHttpFailureReason::Other);
		}
	}
}

// What a request sent of its body, and received of the answer's, is reported as its progress: on the game thread in the
// manager's tick while it runs, or, with the HTTP-thread policy, only as bytes of the answer come (a request waiting for
// its answer reports nothing, whatever of its body went); and always as it finishes, before its completion, so that a
// completion never comes before the report of what its request sent. A request libcurl sends again
// by itself after its kept-alive connection closed unanswered, on a connection then refused, ends as a connection error
// though its body went whole: its progress says so. A request after it goes out whole, as every request does.
TEST_F(HttpModuleTest, WhatARequestSentIsReportedAsItsProgressBeforeItsCompletion)
{
	struct FProgressLog
	{
		std::mutex Mutex;
		uint64 Sent = 0;
		uint64 Received = 0;
		int32 Reports = 0;
		bool bOnGameThread = true;
		/** Whether the completion had run when the last report came. */
		bool bAfterCompletion = false;
		std::atomic<int32> Completions{0};
	};
	const auto Follow = [](const FHttpRequestRef& Request)
	{
		const TSharedRef<FProgressLog, ESPMode::ThreadSafe> Log = MakeShared<FProgressLog, ESPMode::ThreadSafe>();
		Request->OnRequestProgress64().BindLambda([Log](FHttpRequestPtr, uint64 Sent, uint64 Received)
			{
				std::lock_guard<std::mutex> Guard(Log->Mutex);
				Log->Sent = Sent;
				Log->Received = Received;
				++Log->Reports;
				Log->bOnGameThread = IsInGameThread();
				Log->bAfterCompletion = Log->Completions.load() > 0;
			});
		Request->OnProcessRequestComplete().BindLambda([Log](FHttpRequestPtr, FHttpResponsePtr, bool) { ++Log->Completions; });
		return Log;
	};
	const std::string Body = "{\"name\":\"sent once\"}";
	const auto MakePost = [&Body](const FString& Url)
	{
		FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(Url);
		Request->SetVerb(TEXT("POST"));
		Request->SetHeader(TEXT("Content-Type"), TEXT("application/json"));
		Request->SetContent(StdToBytes(Body));
		return Request;
	};
	const auto Finish = [](const FHttpRequestRef& Request, const TSharedRef<FProgressLog, ESPMode::ThreadSafe>& Log)
	{
		EXPECT_TRUE(Request->ProcessRequest());
		EXPECT_TRUE(PumpUntil([&] { return Log->Completions.load() > 0; }));
	};

	{
		SCOPED_TRACE("refused");
		const int32 ClosedPort = ZizevaTest::ClosedLoopbackPort();
		ASSERT_NE(ClosedPort, 0);
		const FHttpRequestRef Refused = MakePost(FString::Printf(TEXT("http://127.0.0.1:%d/echo"), ClosedPort));
		const TSharedRef<FProgressLog, ESPMode::ThreadSafe> Log = Follow(Refused);
		Finish(Refused, Log);
		EXPECT_EQ(Refused->GetFailureReason(), EHttpFailureReason::ConnectionError);
		EXPECT_EQ(Log->Reports, 0) << "nothing went, nothing to report";
	}
	{
		SCOPED_TRACE("answered");
		const FHttpRequestRef Answered = MakePost(BaseUrl + TEXT("/echo/progress"));
		const TSharedRef<FProgressLog, ESPMode::ThreadSafe> Log = Follow(Answered);
		Finish(Answered, Log);
		ASSERT_TRUE(Answered->GetResponse().IsValid());
		EXPECT_EQ(Log->Sent, Body.size());
		EXPECT_EQ(Log->Received, Answered->GetResponse()->GetContentLength());
		EXPECT_FALSE(Log->bAfterCompletion);
		EXPECT_TRUE(Log->bOnGameThread);
	}
	{
		SCOPED_TRACE("on its way, on a tick");
		const FHttpRequestRef Hanging = MakePost(BaseUrl + TEXT("/hang/progress"));
		const TSharedRef<FProgressLog, ESPMode::ThreadSafe> Log = Follow(Hanging);
		ASSERT_TRUE(Hanging->ProcessRequest());
		EXPECT_TRUE(PumpUntil([&] { std::lock_guard<std::mutex> Guard(Log->Mutex); return Log->Sent == Body.size(); }));
		EXPECT_EQ(Log->Completions.load(), 0);
		EXPECT_TRUE(Log->bOnGameThread);
		Hanging->CancelRequest();
		EXPECT_TRUE(PumpUntil([&] { return Log->Completions.load() > 0; }));
	}
	// Whether the peer has taken the request to Path with the whole body.
	const auto TakenWhole = [this, &Body](const FString& Path)
	{
		FHttpRequestRef Seen = FHttpModule::Get().CreateRequest();
		Seen->SetURL(BaseUrl + TEXT("/requests"));
		const TSharedRef<FCompletionLog> SeenLog = Run(Seen);
		if (!SeenLog->Response.IsValid())
		{
			return false;
		}
		for (const nlohmann::json& Each : nlohmann::json::parse(BytesToStd(SeenLog->Response->GetContent()), nullptr, false))
		{
			if (Each.value("url", std::string()) == ToStd(Path) && EchoBody(Each) == Body)
			{
				return true;
			}
		}
		return false;
	};
	{
		SCOPED_TRACE("on its way, with the HTTP-thread policy");
		const FString Path = TEXT("/hang/progress-on-the-worker");
		const FHttpRequestRef Hanging = MakePost(BaseUrl + Path);
		const TSharedRef<FProgressLog, ESPMode::ThreadSafe> Log = Follow(Hanging);
		Hanging->SetDelegateThreadPolicy(EHttpRequestDelegateThreadPolicy::CompleteOnHttpThread);
		ASSERT_TRUE(Hanging->ProcessRequest());
		// Taken whole by the server, and waiting for its answer: such a request reports nothing until answer bytes come.
		EXPECT_TRUE(PumpUntil([&] { return TakenWhole(Path); }));
		PumpFor(0.2);
		{
			std::lock_guard<std::mutex> Guard(Log->Mutex);
			EXPECT_EQ(Log->Reports, 0) << "reported before any answer came";
		}
		// Its cancel's completion comes after the report of what it sent.
		Hanging->CancelRequest();
		EXPECT_TRUE(PumpUntil([&] { return Log->Completions.load() > 0; }));
		std::lock_guard<std::mutex> Guard(Log->Mutex);
		EXPECT_EQ(Log->Sent, Body.size());
		EXPECT_FALSE(Log->bAfterCompletion);
	}
	{
		SCOPED_TRACE("answered a byte at a time, with the HTTP-thread policy");
		FScriptedReply Trickled;
		Trickled.Headers = {{"content-type", "text/plain"}};
		Trickled.Body = "answered slowly";
		Trickled.TrickleMs = 40;
		const FHttpRequestRef Answered = MakePost(BaseUrl + Trickled.Path());
		const TSharedRef<FProgressLog, ESPMode::ThreadSafe> Log = Follow(Answered);
		Answered->SetDelegateThreadPolicy(EHttpRequestDelegateThreadPolicy::CompleteOnHttpThread);
		ASSERT_TRUE(Answered->ProcessRequest());
		// Reported as the answer's bytes come, before the completion, with all of the body that went.
		EXPECT_TRUE(PumpUntil([&]
			{
				std::lock_guard<std::mutex> Guard(Log->Mutex);
				return Log->Received > 0 && Log->Received < Trickled.Body.size();
			}));
		{
			std::lock_guard<std::mutex> Guard(Log->Mutex);
			EXPECT_EQ(Log->Sent, Body.size());
			EXPECT_EQ(Log->Completions.load(), 0);
		}
		EXPECT_TRUE(PumpUntil([&] { return Log->Completions.load() > 0; }));
		std::lock_guard<std::mutex> Guard(Log->Mutex);
		EXPECT_EQ(Log->Received, Trickled.Body.size());
		EXPECT_FALSE(Log->bAfterCompletion);
	}
	{
		SCOPED_TRACE("taken whole, its kept-alive connection closed, the connection it goes again on refused");
		FHttpRequestRef Before = FHttpModule::Get().CreateRequest();
		Before->SetURL(BaseUrl + TEXT("/echo/keep-alive-for-the-drop"));
		ASSERT_TRUE(Run(Before)->bConnected);
		const FHttpRequestRef Dropped = MakePost(BaseUrl + TEXT("/drop-and-refuse/progress?ms=300"));
		const TSharedRef<FProgressLog, ESPMode::ThreadSafe> Log = Follow(Dropped);
		Finish(Dropped, Log);
		EXPECT_FALSE(Dropped->GetResponse().IsValid());
		EXPECT_EQ(Dropped->GetFailureReason(), EHttpFailureReason::ConnectionError);
		EXPECT_EQ(Log->Sent, Body.size()) << "the body went whole";
		EXPECT_FALSE(Log->bAfterCompletion);

		// Once the server takes connections again, the next request with a body goes out whole.
		PumpFor(0.5);
		const FHttpRequestRef After = MakePost(BaseUrl + TEXT("/echo/after-the-drop"));
		const TSharedRef<FProgressLog, ESPMode::ThreadSafe> AfterLog = Follow(After);
		Finish(After, AfterLog);
		ASSERT_TRUE(After->GetResponse().IsValid()) << ToStd(LexToString(After->GetFailureReason()));
		EXPECT_EQ(EchoBody(ParseEcho(After->GetResponse()->GetContent())), Body);
	}
}

TEST_F(HttpModuleTest, HttpVersionOptionAndTimeoutAreKept)
{
	const TCHAR* Versions[] = {TEXT("1.1"), TEXT("2TLS")};
	for (const TCHAR* Version : Versions)
	{
		SCOPED_TRACE(ToStd(Version));
		FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(BaseUrl + TEXT("/echo"));
		Request->SetOption(TEXT("HttpVersion"), Version);
		EXPECT_EQ(Request->GetOption(TEXT("HttpVersion")), Version);
		TSharedRef<FCompletionLog> Log = Run(Request);
		ASSERT_TRUE(Log->Response.IsValid());
		// Plain http: HTTP/2 is negotiated only over TLS, so both settings speak HTTP/1.1 here.
		EXPECT_EQ(ParseEcho(Log->Response->GetContent())["httpVersion"], "1.1");
	}

	FHttpRequestRef Slow = FHttpModule::Get().CreateRequest();
	Slow->SetURL(BaseUrl + TEXT("/hang"));
	Slow->SetTimeout(0.3f);
	TSharedRef<FCompletionLog> Log = Run(Slow);
	EXPECT_FALSE(Log->bConnected);
	EXPECT_EQ(Slow->GetFailureReason(), EHttpFailureReason::TimedOut);
}

namespace
{
	/** Thrown by a failed check while a FCheckTrap lives, so that the test sees the check instead of the process
	 *  stopping. */
	struct FFailedCheck
	{
		FString Message;
	};

	struct FCheckTrap
	{
		FStandInAssert::FHandler Previous;

		FCheckTrap()
		{
			Previous = FStandInAssert::SetFailureHandler([](const FStandInFailure& Failure)
				{
					if (Failure.Kind == EStandInFailureKind::Check)
					{
						throw FFailedCheck{Failure.Message};
					}
				});
		}

		~FCheckTrap()
		{
			FStandInAssert::SetFailureHandler(MoveTemp(Previous));
		}
	};

	const FName HttpModuleName(TEXT("HTTP"));

	/** The [HTTP] shut-down flush limits of the engine configuration (a missing value: the key removed), for the
	 *  module's manager to read as it starts again; the defaults come back at the scope's end. */
	struct FScopedShutdownLimits : ZizevaTest::FScopedHttpConfig
	{
		FScopedShutdownLimits(TOptional<double> Soft, TOptional<double> Hard)
			: FScopedHttpConfig({{TEXT("FlushSoftTimeLimitShutdown"), Soft}, {TEXT("FlushHardTimeLimitShutdown"), Hard}})
		{
		}
	};
}

TEST_F(HttpModuleTest, TheManagersTickRunsTheCompletionsOfFinishedRequests)
{
	// The engine loop ticks the manager (a ticker object of the core ticker) each frame; code that waits while no
	// frame runs can tick it itself.
	FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->SetURL(BaseUrl + TEXT("/echo/ticked"));
	const TSharedRef<FCompletionLog> Log = Track(Request);
	const int32 QueuedBefore = FStandInGameThread::NumQueued();
	ASSERT_TRUE(Request->ProcessRequest());
	// No pump: the worker finishes the transfer and queues its completion.
	const double Deadline = FPlatformTime::Seconds() + 20.0;
	while (FStandInGameThread::NumQueued() == QueuedBefore && FPlatformTime::Seconds() < Deadline)
	{
		usleep(1000);
	}
	ASSERT_EQ(Log->Count, 0);
	FTSTickerObjectBase& Ticked = FHttpModule::Get().GetHttpManager();
	EXPECT_TRUE(Ticked.Tick(0.0f));
	EXPECT_EQ(Log->Count, 1);
	EXPECT_TRUE(Log->bConnected);
	EXPECT_TRUE(Log->bOnGameThread);
	PumpFor(0.05);
	EXPECT_EQ(Log->Count, 1) << "the completion runs once";
}

TEST_F(HttpModuleTest, ARequestOfTheHttpThreadPolicyCompletesOnTheWorkerWithoutATick)
{
	struct FThreadLog
	{
		std::atomic<int32> Count{0};
		std::atomic<bool> bConnected{false};
		std::atomic<bool> bOnGameThread{true};
	};
	const auto TrackOnWorker = [](const FHttpRequestRef& Request)
	{
		TSharedRef<FThreadLog, ESPMode::ThreadSafe> Log = MakeShared<FThreadLog, ESPMode::ThreadSafe>();
		Request->OnProcessRequestComplete().BindLambda([Log](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected)
			{
				Log->bConnected = bConnected && Response.IsValid();
				Log->bOnGameThread = IsInGameThread();
				++Log->Count;
			});
		Request->SetDelegateThreadPolicy(EHttpRequestDelegateThreadPolicy::CompleteOnHttpThread);
		return Log;
	};
	const auto WaitWithoutPumping = [](const TSharedRef<FThreadLog, ESPMode::ThreadSafe>& Log)
	{
		const double Deadline = FPlatformTime::Seconds() + 20.0;
		while (Log->Count.load() == 0 && FPlatformTime::Seconds() < Deadline)
		{
			usleep(1000);
		}
		return Log->Count.load() > 0;
	};

	// Answered: the completion runs on the worker as soon as the answer is in, with no tick or pump of the game
	// thread, and once.
	FHttpRequestRef Answered = FHttpModule::Get().CreateRequest();
	Answered->SetURL(BaseUrl + TEXT("/echo/on-the-worker"));
	const TSharedRef<FThreadLog, ESPMode::ThreadSafe> AnsweredLog = TrackOnWorker(Answered);
	ASSERT_TRUE(Answered->ProcessRequest());
	ASSERT_TRUE(WaitWithoutPumping(AnsweredLog));
	EXPECT_TRUE(AnsweredLog->bConnected);
	EXPECT_FALSE(AnsweredLog->bOnGameThread);
	EXPECT_EQ(Answered->GetStatus(), EHttpRequestStatus::Succeeded);
	EXPECT_TRUE(static_cast<FTSTickerObjectBase&>(FHttpModule::Get().GetHttpManager()).Tick(0.0f));
	PumpFor(0.05);
	EXPECT_EQ(AnsweredLog->Count.load(), 1);

	// Cancelled: it completes on the worker too, without a response.
	FHttpRequestRef Cancelled = FHttpModule::Get().CreateRequest();
	Cancelled->SetURL(BaseUrl + TEXT("/hang/cancelled-on-the-worker"));
	const TSharedRef<FThreadLog, ESPMode::ThreadSafe> CancelledLog = TrackOnWorker(Cancelled);
	ASSERT_TRUE(Cancelled->ProcessRequest());
	Cancelled->CancelRequest();
	ASSERT_TRUE(WaitWithoutPumping(CancelledLog));
	EXPECT_FALSE(CancelledLog->bConnected);
	EXPECT_FALSE(CancelledLog->bOnGameThread);
	EXPECT_EQ(Cancelled->GetFailureReason(), EHttpFailureReason::Cancelled);

	// A request of the game-thread policy beside them still waits for the game thread.
	FHttpRequestRef OnGameThread = FHttpModule::Get().CreateRequest();
	OnGameThread->SetURL(BaseUrl + TEXT("/echo/on-the-game-thread"));
	const TSharedRef<FCompletionLog> GameLog = Run(OnGameThread);
	EXPECT_TRUE(GameLog->bOnGameThread);
}

TEST_F(HttpModuleTest, AnUnbindWaitsForTheCompletionThatTheHttpThreadIsRunning)
{
	struct FState
	{
		std::atomic<bool> bStarted{false};
		std::atomic<pid_t> Unbinder{0};
		std::atomic<bool> bUnbound{false};
		std::atomic<bool> bUnboundWhileRunning{false};
		std::atomic<bool> bFinished{false};
	};
	const TSharedRef<FState, ESPMode::ThreadSafe> State = MakeShared<FState, ESPMode::ThreadSafe>();
	FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->SetURL(BaseUrl + TEXT("/echo/unbound-while-it-runs"));
	Request->OnProcessRequestComplete().BindLambda([State](FHttpRequestPtr, FHttpResponsePtr, bool)
		{
			State->bStarted = true;
			// Runs on until the game thread is seen asleep in its Unbind, or that Unbind has returned.
			const double Deadline = FPlatformTime::Seconds() + 20.0;
			while (!State->bUnbound.load() && FPlatformTime::Seconds() < Deadline)
			{
				const pid_t Unbinder = State->Unbinder.load();
				if (Unbinder != 0 && IsThreadAsleep(Unbinder))
				{
					break;
				}
				usleep(1000);
			}
			State->bUnboundWhileRunning = State->bUnbound.load();
			State->bFinished = true;
		});
	Request->SetDelegateThreadPolicy(EHttpRequestDelegateThreadPolicy::CompleteOnHttpThread);
	ASSERT_TRUE(Request->ProcessRequest());
	const auto WaitFor = [](const std::atomic<bool>& Flag)
	{
		const double Deadline = FPlatformTime::Seconds() + 20.0;
		while (!Flag.load() && FPlatformTime::Seconds() < Deadline)
		{
			usleep(1000);
		}
		return Flag.load();
	};
	ASSERT_TRUE(WaitFor(State->bStarted));

	// From here nothing sleeps on the game thread but a wait inside Unbind.
	State->Unbinder = gettid();
	Request->OnProcessRequestComplete().Unbind();
	const bool bFinishedWhenUnbound = State->bFinished.load();
	State->bUnbound = true;
	EXPECT_TRUE(bFinishedWhenUnbound) << "Unbind returned while the completion was still running";
	ASSERT_TRUE(WaitFor(State->bFinished));
	EXPECT_FALSE(State->bUnboundWhileRunning.load());
	EXPECT_FALSE(Request->OnProcessRequestComplete().IsBound());
}

TEST_F(HttpModuleTest, AShutDownFlushIsRefusedWhileAPendingCompletionIsBound)
{
	FHttpRequestRef Hanging = FHttpModule::Get().CreateRequest();
	Hanging->SetURL(BaseUrl + TEXT("/hang/refused-flush"));
	const TSharedRef<FCompletionLog> Log = Track(Hanging);
	ASSERT_TRUE(Hanging->ProcessRequest());
	{
		const FCheckTrap Trap;
		try
		{
			FHttpModule::Get().GetHttpManager().Flush(EHttpFlushReason::Shutdown);
			ADD_FAILURE() << "Flush(Shutdown) ran with a bound completion pending";
		}
		catch (const FFailedCheck& Failed)
		{
			EXPECT_TRUE(Failed.Message.StartsWith(TEXT("Use Shutdown() instead of Flush(EHttpFlushReason::Shutdown) directly"))) << ToStd(Failed.Message);
		}
	}
	EXPECT_EQ(Log->Count, 0) << "a refused flush runs nothing";
	EXPECT_EQ(Hanging->GetStatus(), EHttpRequestStatus::Processing);

	// Unbound, the same request is no reason to refuse: the flush waits for it (here it is cancelled first).
	Hanging->OnProcessRequestComplete().Unbind();
	Hanging->CancelRequest();
	FHttpModule::Get().GetHttpManager().Flush(EHttpFlushReason::Shutdown);
	EXPECT_EQ(Hanging->GetStatus(), EHttpRequestStatus::Failed);
	EXPECT_EQ(Hanging->GetFailureReason(), EHttpFailureReason::Cancelled);
	EXPECT_EQ(Log->Count, 0);
}

TEST_F(HttpModuleTest, TheShutDownLimitsComeFromTheHttpSectionOfTheEngineConfiguration)
{
	struct FCase
	{
		const char* Name;
		TOptional<double> Soft;
		TOptional<double> Hard;
		double ExpectedSoft;
		double ExpectedHard;
	};
	const FCase Cases[] = {
		{"unset: 2 s, then 4 s in all", {}, {}, 2.0, 4.0},
		{"both set", 0.25, 3.0, 0.25, 3.0},
		{"only the soft limit", 1.0, {}, 1.0, 4.0},
		{"a soft limit not below the hard one is half of it", 5.0, 3.0, 1.5, 3.0},
		{"the same", 3.0, 3.0, 1.5, 3.0},
		{"no soft limit but a hard one", -1.0, 1.0, 0.5, 1.0},
		{"no limits", -1.0, -1.0, -1.0, -1.0},
		{"a hard limit of 0 leaves a moment, and cancels at once", 1.0, 0.0, 0.0, 0.05},
		{"a hard limit of 0 and no soft limit", -1.0, 0.0, 0.0, 0.05},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FScopedShutdownLimits Limits(Case.Soft, Case.Hard);
		double Soft = 0.0;
		double Hard = 0.0;
		ASSERT_TRUE(FStandInHttp::GetShutdownFlushLimits(Soft, Hard));
		EXPECT_DOUBLE_EQ(Soft, Case.ExpectedSoft);
		EXPECT_DOUBLE_EQ(Hard, Case.ExpectedHard);
	}
}

TEST_F(HttpModuleTest, TheActivityTimeoutComesFromTheHttpSectionOfTheEngineConfiguration)
{
	EXPECT_FLOAT_EQ(FHttpModule::Get().GetHttpActivityTimeout(), 30.0f) << "unset: 30 s";
	// The module reads it when it starts.
	{
		const ZizevaTest::FScopedHttpConfig Key({{TEXT("HttpActivityTimeout"), 1.0}});
		EXPECT_FLOAT_EQ(FHttpModule::Get().GetHttpActivityTimeout(), 1.0f);

		// A server that accepts the request and then sends nothing: the request ends when that second has passed.
		FHttpRequestRef Hanging = FHttpModule::Get().CreateRequest();
		Hanging->SetURL(BaseUrl + TEXT("/hang/past-the-activity-timeout"));
		const TSharedRef<FCompletionLog> Log = Track(Hanging);
		ASSERT_TRUE(Hanging->ProcessRequest());
		EXPECT_TRUE(PumpUntil([&] { return Log->Count > 0; }, 15.0));
		EXPECT_FALSE(Log->bConnected);
		// The engine's request ends a request its activity timer stops as a connection error.
		EXPECT_EQ(Hanging->GetFailureReason(), EHttpFailureReason::ConnectionError);
	}
	EXPECT_FLOAT_EQ(FHttpModule::Get().GetHttpActivityTimeout(), 30.0f);
}

TEST_F(HttpModuleTest, TheActivityTimerEndsAStalledRequestAsAConnectionErrorButNotOneThatTrickles)
{
	// Once connected, a request may go a second without sending or receiving anything.
	const ZizevaTest::FScopedHttpConfig Key({{TEXT("HttpActivityTimeout"), 1.0}});
	FScriptedReply Trickling;
	Trickling.Body = "one byte at a time";
	Trickling.TrickleMs = 150;
	const std::string PostBody(64 * 1024, 'p');

	struct FCase
	{
		const char* Name;
		const TCHAR* Verb;
		FString Url;
		std::string Body;
		bool bAnswered;
	};
	const FCase Cases[] = {
		{"a GET without an answer", TEXT("GET"), BaseUrl + TEXT("/hang/stalled-get"), std::string(), false},
		{"a POST whose body was sent, without an answer", TEXT("POST"), BaseUrl + TEXT("/hang/stalled-post"), PostBody, false},
		{"an answer that trickles in for longer than the timeout", TEXT("GET"), BaseUrl + Trickling.Path(), std::string(), true},
	};
	struct FRun
	{
		FHttpRequestRef Request;
		TSharedRef<FCompletionLog> Log;
	};
	// All at once: each runs its own timer.
	TArray<FRun> Runs;
	const double StartedAt = FPlatformTime::Seconds();
	for (const FCase& Case : Cases)
	{
		FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
		Request->SetVerb(Case.Verb);
		Request->SetURL(Case.Url);
		if (!Case.Body.empty())
		{
			Request->SetContent(StdToBytes(Case.Body));
		}
		Runs.Add(FRun{Request, Track(Request)});
		ASSERT_TRUE(Request->ProcessRequest()) << Case.Name;
	}
	ASSERT_TRUE(PumpUntil([&] { return Runs.FindByPredicate([](const FRun& Each) { return Each.Log->Count == 0; }) == nullptr; }, 15.0));

	for (int32 Index = 0; Index < Runs.Num(); ++Index)
	{
		const FCase& Case = Cases[Index];
		const FRun& Done = Runs[Index];
		SCOPED_TRACE(Case.Name);
		const double Seconds = Done.Log->Seconds - StartedAt;
		EXPECT_EQ(Done.Log->Count, 1);
		EXPECT_EQ(Done.Log->bConnected, Case.bAnswered);
		if (Case.bAnswered)
		{
			ASSERT_TRUE(Done.Log->Response.IsValid());
			EXPECT_EQ(BytesToStd(Done.Log->Response->GetContent()), Trickling.Body);
			EXPECT_GT(Seconds, 2.0) << "the answer took longer than the activity timeout";
		}
		else
		{
			EXPECT_EQ(Done.Request->GetFailureReason(), EHttpFailureReason::ConnectionError);
			// The timer runs from the connection: at the timeout and a little more, however much was sent before.
			EXPECT_GE(Seconds, 1.0);
			EXPECT_LT(Seconds, 1.0 + ZizevaTest::WorkSeconds(0.6));
		}
	}

	// The POST's body had reached the peer.
	FHttpRequestRef Seen = FHttpModule::Get().CreateRequest();
	Seen->SetURL(BaseUrl + TEXT("/requests"));
	const TSharedRef<FCompletionLog> SeenLog = Run(Seen);
	ASSERT_TRUE(SeenLog->Response.IsValid());
	const nlohmann::json Requests = nlohmann::json::parse(BytesToStd(SeenLog->Response->GetContent()), nullptr, false);
	bool bPostSeen = false;
	for (const nlohmann::json& Request : Requests)
	{
		if (Request.value("url", std::string()) == "/hang/stalled-post")
		{
			bPostSeen = true;
			EXPECT_EQ(EchoBody(Request), PostBody);
		}
	}
	EXPECT_TRUE(bPostSeen);
}

namespace
{
	/** HttpConnectionTimeout of the engine configuration as its text gives it (none: the key removed), for the module
	 *  to read as it starts again; removed at the scope's end. */
	struct FScopedConnectionTimeoutText
	{
		explicit FScopedConnectionTimeoutText(const TCHAR* Text)
		{
			if (Text)
			{
				GConfig->SetString(TEXT("HTTP"), TEXT("HttpConnectionTimeout"), Text, GEngineIni);
			}
			else
			{
				GConfig->RemoveKey(TEXT("HTTP"), TEXT("HttpConnectionTimeout"), GEngineIni);
			}
			RestartModule();
		}

		~FScopedConnectionTimeoutText()
		{
			GConfig->RemoveKey(TEXT("HTTP"), TEXT("HttpConnectionTimeout"), GEngineIni);
			RestartModule();
		}

		static void RestartModule()
		{
			FModuleManager::Get().UnloadModule(HttpModuleName);
			FModuleManager::Get().LoadModule(HttpModuleName);
		}
	};
}

TEST_F(HttpModuleTest, EachRequestTakesTheWholeSecondsOfTheConnectionTimeoutWhichMustBeAboveZero)
{
	// The module reads HttpConnectionTimeout as a float (30 where it is not set), and each request, as it is processed,
	// takes an int32 of it for libcurl's connect timeout (what follows the point cut off), checking that it is above 0:
	// a configuration that gives less than a second stops the program at the first request, as the engine does.
	struct FCase
	{
		const char* Name;
		const TCHAR* Configured;
		/** The request's seconds; 0: its processing fails the check. */
		int32 Seconds;
	};
	const FCase Cases[] = {
		{"unset", nullptr, 30},
		{"whole seconds", TEXT("4"), 4},
		{"a fraction is cut off", TEXT("1.9"), 1},
		{"a float's exponent", TEXT("1e1"), 10},
		{"less than a second", TEXT("0.5"), 0},
		{"0", TEXT("0"), 0},
		{"below 0", TEXT("-2"), 0},
		{"more seconds than an int32 holds", TEXT("1e10"), 0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FScopedConnectionTimeoutText Configured(Case.Configured);
		FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(BaseUrl + TEXT("/echo/connection-timeout"));
		const TSharedRef<FCompletionLog> Log = Track(Request);
		bool bChecked = false;
		{
			const FCheckTrap Trap;
			try
			{
				EXPECT_TRUE(Request->ProcessRequest());
			}
			catch (const FFailedCheck&)
			{
				bChecked = true;
			}
		}
		int32 Seconds = 0;
		if (Case.Seconds == 0)
		{
			EXPECT_TRUE(bChecked) << "a request was processed with a connection timeout of no whole second";
			EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::NotStarted);
			EXPECT_FALSE(FStandInHttp::GetConnectionTimeout(*Request, Seconds));
			continue;
		}
		ASSERT_FALSE(bChecked);
		ASSERT_TRUE(FStandInHttp::GetConnectionTimeout(*Request, Seconds));
		EXPECT_EQ(Seconds, Case.Seconds);
		ASSERT_TRUE(PumpUntil([&] { return Log->Count > 0; }));
		EXPECT_TRUE(Log->bConnected);
	}
}

TEST_F(HttpModuleTest, TheConnectionAndWholeRequestTimeoutsComeFromTheHttpSectionOfTheEngineConfiguration)
{
	EXPECT_FLOAT_EQ(FHttpModule::Get().GetHttpConnectionTimeout(), 30.0f) << "unset: 30 s";
	EXPECT_FLOAT_EQ(FHttpModule::Get().GetHttpTotalTimeout(), 0.0f) << "unset: no limit";
	const ZizevaTest::FUnansweredLoopbackListener Unanswered;
	ASSERT_NE(Unanswered.GetPort(), 0);
	{
		// The connection gets the whole second of 1.9 s.
		const ZizevaTest::FScopedHttpConfig Keys({{TEXT("HttpConnectionTimeout"), 1.9}, {TEXT("HttpTotalTimeout"), 1.0}});
		EXPECT_FLOAT_EQ(FHttpModule::Get().GetHttpConnectionTimeout(), 1.9f);
		EXPECT_FLOAT_EQ(FHttpModule::Get().GetHttpTotalTimeout(), 1.0f);

		struct FCase
		{
			const char* Name;
			FString Url;
			/** The request's own timeout, which stands for the module's whole-request one; none when not set. */
			TOptional<float> Timeout;
			EHttpFailureReason Reason;
			double Seconds;
		};
		const FCase Cases[] = {
			{"a connection that is never made", FString::Printf(TEXT("http://127.0.0.1:%d/echo"), Unanswered.GetPort()), {}, EHttpFailureReason::ConnectionError, 1.0},
			{"a connected request without an answer", BaseUrl + TEXT("/hang/past-the-total-timeout"), {}, EHttpFailureReason::TimedOut, 1.0},
			{"a request with a timeout of its own", BaseUrl + TEXT("/hang/past-its-own-timeout"), 0.3f, EHttpFailureReason::TimedOut, 0.3},
		};
		// All at once, each timed from its own start.
		struct FRun
		{
			FHttpRequestRef Request;
			TSharedRef<FCompletionLog> Log;
			double StartedAt;
		};
		TArray<FRun> Runs;
		for (const FCase& Case : Cases)
		{
			FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
			Request->SetURL(Case.Url);
			if (Case.Timeout.IsSet())
			{
				Request->SetTimeout(Case.Timeout.GetValue());
			}
			const TSharedRef<FCompletionLog> Log = Track(Request);
			const double StartedAt = FPlatformTime::Seconds();
			ASSERT_TRUE(Request->ProcessRequest()) << Case.Name;
			Runs.Add(FRun{Request, Log, StartedAt});
		}
		ASSERT_TRUE(PumpUntil([&] { return Runs.FindByPredicate([](const FRun& Each) { return Each.Log->Count == 0; }) == nullptr; }));
		for (int32 Index = 0; Index < Runs.Num(); ++Index)
		{
			const FCase& Case = Cases[Index];
			const FRun& Done = Runs[Index];
			SCOPED_TRACE(Case.Name);
			const double Seconds = Done.Log->Seconds - Done.StartedAt;
			EXPECT_FALSE(Done.Log->bConnected);
			EXPECT_EQ(Done.Request->GetFailureReason(), Case.Reason);
			EXPECT_GE(Seconds, Case.Seconds);
			EXPECT_LT(Seconds, Case.Seconds + ZizevaTest::WorkSeconds(0.6));
		}
	}
	EXPECT_FLOAT_EQ(FHttpModule::Get().GetHttpConnectionTimeout(), 30.0f);
	EXPECT_FLOAT_EQ(FHttpModule::Get().GetHttpTotalTimeout(), 0.0f);
}

TEST_F(HttpModuleTest, ShuttingDownUnbindsEveryPendingCompletionThenWaitsWithinItsLimits)
{
	// What is pending gets half a second before it is cancelled, and a second in all.
	const FScopedShutdownLimits Limits(0.5, 1.0);
	FScriptedReply Slow;
	Slow.Body = "late but in time";
	Slow.DelayMs = 200;
	FHttpRequestRef Answered = FHttpModule::Get().CreateRequest();
	Answered->SetURL(BaseUrl + Slow.Path());
	FHttpRequestRef Hanging = FHttpModule::Get().CreateRequest();
	Hanging->SetURL(BaseUrl + TEXT("/hang/at-shutdown"));
	const TSharedRef<FCompletionLog> AnsweredLog = Track(Answered);
	const TSharedRef<FCompletionLog> HangingLog = Track(Hanging);
	ASSERT_TRUE(Answered->ProcessRequest());
	ASSERT_TRUE(Hanging->ProcessRequest());

	// No check fails (a failed check stops the test program), and no completion runs: what they would reach may
	// be gone by the time the module shuts down.
	const double StartedAt = FPlatformTime::Seconds();
	EXPECT_TRUE(FModuleManager::Get().UnloadModule(HttpModuleName));
	const double Seconds = FPlatformTime::Seconds() - StartedAt;
	PumpFor(0.2);
	EXPECT_EQ(AnsweredLog->Count, 0);
	EXPECT_EQ(HangingLog->Count, 0);
	EXPECT_FALSE(Answered->OnProcessRequestComplete().IsBound());
	EXPECT_FALSE(Hanging->OnProcessRequestComplete().IsBound());
	// The shut-down waited for the answer that came in time, cancelled the other at the soft limit and did not wait
	// past the hard one.
	EXPECT_EQ(Answered->GetStatus(), EHttpRequestStatus::Succeeded);
	ASSERT_TRUE(Answered->GetResponse().IsValid());
	EXPECT_EQ(BytesToStd(Answered->GetResponse()->GetContent()), "late but in time");
	EXPECT_EQ(Hanging->GetStatus(), EHttpRequestStatus::Failed);
	EXPECT_EQ(Hanging->GetFailureReason(), EHttpFailureReason::Cancelled);
	EXPECT_GE(Seconds, 0.45);
	EXPECT_LT(Seconds, 1.0 + ZizevaTest::WorkSeconds(0.5));

	// The next use loads the module again; the hanging request had reached the peer.
	FHttpRequestRef Seen = FHttpModule::Get().CreateRequest();
	Seen->SetURL(BaseUrl + TEXT("/requests"));
	const TSharedRef<FCompletionLog> SeenLog = Run(Seen);
	ASSERT_TRUE(SeenLog->Response.IsValid());
	const std::string Requests = BytesToStd(SeenLog->Response->GetContent());
	EXPECT_NE(Requests.find("/hang/at-shutdown"), std::string::npos) << Requests;
}

TEST(GenericPlatformHttpTest, UrlEncodesAndDecodes)
{
	struct FCase
	{
		const TCHAR* Plain;
		const TCHAR* Encoded;
	};
	const FCase Cases[] = {
		{TEXT("abcXYZ019-_.~"), TEXT("abcXYZ019-_.~")},
		{TEXT("a b&c=d/e?f"), TEXT("a%20b%26c%3Dd%2Fe%3Ff")},
		{TEXT("\u00e9\u20ac"), TEXT("%C3%A9%E2%82%AC")},
		{TEXT("\U0001F600"), TEXT("%F0%9F%98%80")},
		{TEXT(""), TEXT("")},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FPlatformHttp::UrlEncode(Case.Plain), Case.Encoded);
		EXPECT_EQ(FPlatformHttp::UrlDecode(Case.Encoded), Case.Plain);
	}
	EXPECT_EQ(FPlatformHttp::UrlDecode(TEXT("a+b%2")), TEXT("a b%2"));
	EXPECT_EQ(FPlatformHttp::UrlDecode(TEXT("%zz%4a")), TEXT("%zzJ"));
}
