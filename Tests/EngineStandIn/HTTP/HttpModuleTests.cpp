// The HTTP module against a real HTTP server on 127.0.0.1: verbs, headers and bodies as sent, responses as
// received (undecoded, header lines in arrival order), delivery on the game thread, cancel and failures, and the
// flush of what is pending when the module shuts down.
#include "HttpRawPeer.h"
#include "HttpModule.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Misc/Compression.h"
#include "Modules/ModuleManager.h"
#include "PlatformHttp.h"
#include "StandIn/StandInHttp.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

using namespace HttpTest;

namespace
{
	struct FCompletionLog
	{
		int32 Count = 0;
		bool bConnected = false;
		bool bOnGameThread = false;
		FHttpResponsePtr Response;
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

TEST_F(HttpModuleTest, StatusesAreAnswersAndRedirectsAreNotFollowed)
{
	const int Statuses[] = {204, 302, 404, 503};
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
	// A port that nothing listens on: bind one, then close it.
	const int Socket = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in Address = {};
	Address.sin_family = AF_INET;
	Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	ASSERT_EQ(bind(Socket, (sockaddr*)&Address, sizeof(Address)), 0);
	socklen_t Length = sizeof(Address);
	getsockname(Socket, (sockaddr*)&Address, &Length);
	close(Socket);

	FScriptedReply Cut;
	Cut.Body = "only part of the body";
	Cut.bCut = true;

	struct FCase
	{
		const char* Name;
		FString Url;
		EHttpFailureReason Reason;
	};
	const FCase Cases[] = {
		{"refused", FString::Printf(TEXT("http://127.0.0.1:%d/echo"), (int32)ntohs(Address.sin_port)), EHttpFailureReason::ConnectionError},
		{"cut short", BaseUrl + Cut.Path(), EHttpFailureReason::ConnectionError},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(Case.Url);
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

TEST_F(HttpModuleTest, ShuttingDownWaitsForThePendingRequestsAndRunsEveryCompletion)
{
	// What is pending gets half a second to finish; then it is cancelled.
	FStandInHttp::SetShutdownFlushLimits(0.5, 1.0);
	FScriptedReply Slow;
	Slow.Body = "late but in time";
	Slow.DelayMs = 200;
	FHttpRequestRef Answered = FHttpModule::Get().CreateRequest();
	Answered->SetURL(BaseUrl + Slow.Path());
	FHttpRequestRef Hanging = FHttpModule::Get().CreateRequest();
	Hanging->SetURL(BaseUrl + TEXT("/hang/at-shutdown"));
	// A request that a completion starts while the module shuts down: it is not sent, and completes at once.
	FHttpRequestRef Late = FHttpModule::Get().CreateRequest();
	Late->SetURL(BaseUrl + TEXT("/echo/started-at-shutdown"));
	const TSharedRef<FCompletionLog> AnsweredLog = Track(Answered);
	const TSharedRef<FCompletionLog> HangingLog = Track(Hanging);
	const TSharedRef<FCompletionLog> LateLog = Track(Late);
	Answered->OnProcessRequestComplete().BindLambda([AnsweredLog, Late](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected)
		{
			++AnsweredLog->Count;
			AnsweredLog->bConnected = bConnected;
			AnsweredLog->bOnGameThread = IsInGameThread();
			AnsweredLog->Response = Response;
			Late->ProcessRequest();
		});
	ASSERT_TRUE(Answered->ProcessRequest());
	ASSERT_TRUE(Hanging->ProcessRequest());

	EXPECT_TRUE(FModuleManager::Get().UnloadModule(FName(TEXT("HTTP"))));
	FStandInHttp::ResetShutdownFlushLimits();
	// Every completion ran inside the shut-down, on the game thread, without a pump.
	EXPECT_EQ(AnsweredLog->Count, 1);
	EXPECT_TRUE(AnsweredLog->bConnected);
	EXPECT_TRUE(AnsweredLog->bOnGameThread);
	ASSERT_TRUE(AnsweredLog->Response.IsValid());
	EXPECT_EQ(BytesToStd(AnsweredLog->Response->GetContent()), "late but in time");
	EXPECT_EQ(HangingLog->Count, 1);
	EXPECT_FALSE(HangingLog->bConnected);
	EXPECT_TRUE(HangingLog->bOnGameThread);
	EXPECT_EQ(Hanging->GetFailureReason(), EHttpFailureReason::Cancelled);
	EXPECT_EQ(LateLog->Count, 1);
	EXPECT_FALSE(LateLog->bConnected);
	EXPECT_EQ(Late->GetFailureReason(), EHttpFailureReason::Cancelled);
	PumpFor(0.2);
	EXPECT_EQ(AnsweredLog->Count + HangingLog->Count + LateLog->Count, 3) << "each completion runs once";

	// The next use loads the module again; the request started during the shut-down never reached the peer.
	FHttpRequestRef Seen = FHttpModule::Get().CreateRequest();
	Seen->SetURL(BaseUrl + TEXT("/requests"));
	const TSharedRef<FCompletionLog> SeenLog = Run(Seen);
	ASSERT_TRUE(SeenLog->Response.IsValid());
	const std::string Requests = BytesToStd(SeenLog->Response->GetContent());
	EXPECT_NE(Requests.find("/hang/at-shutdown"), std::string::npos) << Requests;
	EXPECT_EQ(Requests.find("/echo/started-at-shutdown"), std::string::npos) << Requests;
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
