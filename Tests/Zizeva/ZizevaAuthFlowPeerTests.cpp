// The browser sign-in against real peers: scripted HTTP answers (raw-http-peer.mjs) for the token endpoint
// and the service exchange; the OAuth issuer (issuer-peer.mjs, oidc-provider) with the dev service checking
// its tokens; and headless Chromium as the system browser.
#include "ZizevaAuthFlowTestSupport.h"

#include "Connect/ZizevaConnectTransport.h"
#include "ZizevaSession.h"

#include "Dom/JsonObject.h"
#include "HttpModule.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Misc/Base64.h"
#include "Misc/FileHelper.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/StandInLog.h"
#include "StandIn/StandInPlatform.h"
#include "StandIn/StandInStringPrinters.h"
#include "ZizevaHeadlessChromium.h"
#include "ZizevaNodePeer.h"
#include "ZizevaTestHttpConfig.h"
#include "ZizevaTestSkip.h"
#include "ZizevaProtoModules.h"

#include <curl/curl.h>
#include <openssl/sha.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

using namespace ZizevaAuthFlowTest;

namespace
{
	struct FHttpAnswer
	{
		long Status = 0;
		std::string Body;
		std::string FinalUrl;
	};

	size_t CollectBody(char* Data, size_t Size, size_t Count, void* User)
	{
		static_cast<std::string*>(User)->append(Data, Size * Count);
		return Size * Count;
	}

	/**
	 * One HTTP request with libcurl. With bBrowser it behaves like a browser tab: follows redirects and
	 * keeps cookies across them (what the issuer's interaction needs).
	 */
	FHttpAnswer Fetch(const std::string& Url, const std::string& Method = "GET", const std::string& Body = std::string(), bool bBrowser = false)
	{
		FHttpAnswer Answer;
		CURL* Curl = curl_easy_init();
		curl_easy_setopt(Curl, CURLOPT_URL, Url.c_str());
		curl_easy_setopt(Curl, CURLOPT_WRITEFUNCTION, &CollectBody);
		curl_easy_setopt(Curl, CURLOPT_WRITEDATA, &Answer.Body);
		curl_easy_setopt(Curl, CURLOPT_TIMEOUT, 20L);
		curl_slist* Headers = nullptr;
		if (Method != "GET")
		{
			curl_easy_setopt(Curl, CURLOPT_CUSTOMREQUEST, Method.c_str());
			curl_easy_setopt(Curl, CURLOPT_POSTFIELDS, Body.c_str());
			Headers = curl_slist_append(Headers, "Content-Type: application/json");
			curl_easy_setopt(Curl, CURLOPT_HTTPHEADER, Headers);
		}
		if (bBrowser)
		{
			curl_easy_setopt(Curl, CURLOPT_FOLLOWLOCATION, 1L);
			curl_easy_setopt(Curl, CURLOPT_MAXREDIRS, 10L);
			curl_easy_setopt(Curl, CURLOPT_COOKIEFILE, "");
		}
		if (curl_easy_perform(Curl) == CURLE_OK)
		{
			curl_easy_getinfo(Curl, CURLINFO_RESPONSE_CODE, &Answer.Status);
		}
		char* Effective = nullptr;
		curl_easy_getinfo(Curl, CURLINFO_EFFECTIVE_URL, &Effective);
		Answer.FinalUrl = Effective ? Effective : "";
		curl_slist_free_all(Headers);
		curl_easy_cleanup(Curl);
		return Answer;
	}

	TSharedPtr<FJsonValue> ParseJson(const std::string& Text)
	{
		TSharedPtr<FJsonValue> Value;
		FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(UTF8_TO_TCHAR(Text.c_str()))), Value);
		return Value;
	}

	std::string Base64Url(const std::string& Text)
	{
		FString Encoded = FBase64::Encode(reinterpret_cast<const uint8*>(Text.data()), (uint32)Text.size());
		Encoded.ReplaceInline(TEXT("+"), TEXT("-"));
		Encoded.ReplaceInline(TEXT("/"), TEXT("_"));
		Encoded.ReplaceInline(TEXT("="), TEXT(""));
		return Utf8(Encoded);
	}

	std::string DecodeBase64(const FString& Text)
	{
		TArray<uint8> Bytes;
		FBase64::Decode(Text, Bytes);
		return std::string(reinterpret_cast<const char*>(Bytes.GetData()), (size_t)Bytes.Num());
	}

	std::string S256(const std::string& Verifier)
	{
		uint8 Digest[SHA256_DIGEST_LENGTH];
		SHA256(reinterpret_cast<const unsigned char*>(Verifier.data()), Verifier.size(), Digest);
		FString Encoded = FBase64::Encode(Digest, SHA256_DIGEST_LENGTH);
		Encoded.ReplaceInline(TEXT("+"), TEXT("-"));
		Encoded.ReplaceInline(TEXT("/"), TEXT("_"));
		Encoded.ReplaceInline(TEXT("="), TEXT(""));
		return Utf8(Encoded);
	}

	/** Answers LaunchURL by running Opener(Url) on a thread of its own, like a browser that opens a page. */
	class FBrowserStandIn
	{
	public:
		explicit FBrowserStandIn(std::function<void(const std::string&)> InOpener)
			: Opener(std::move(InOpener))
		{
			Previous = FStandInPlatform::SetLaunchURLHandler([this](const FString& Url, const FString&)
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				Threads.emplace_back([this, Target = Utf8(Url)] { Opener(Target); ++Finished; });
				return FString();
			});
		}
		~FBrowserStandIn()
		{
			FStandInPlatform::SetLaunchURLHandler(MoveTemp(Previous));
			std::lock_guard<std::mutex> Lock(Mutex);
			for (std::thread& Thread : Threads)
			{
				Thread.join();
			}
		}
		std::atomic<int> Finished{0};

	private:
		std::function<void(const std::string&)> Opener;
		std::mutex Mutex;
		std::vector<std::thread> Threads;
		FStandInPlatform::FLaunchURLHandler Previous;
	};
}

// ---------------------------------------------------------------------------------------------------------
// Scripted answers: the token endpoint and the exchange as the flow sends them, and every verdict

class ZizevaAuthFlowScripted : public FAuthFlowFixture
{
protected:
	static void SetUpTestSuite()
	{
		Peer = new ZizevaTest::FNodePeer();
		Peer->Start("raw-http-peer.mjs");
	}

	void SetUp() override
	{
		FAuthFlowFixture::SetUp();
		ASSERT_TRUE(Peer->IsRunning()) << Peer->GetError();
	}

	static void TearDownTestSuite()
	{
		delete Peer;
		Peer = nullptr;
	}

	/** A base URL whose every request is answered with Status and Body; Tag keeps the URL unique. With CutAfter 0 or
	 *  more, the answer announces the whole body and its connection closes after that many bytes of it. */
	static FString ReplyBase(int Status, const std::string& Body, const std::string& Tag, int CutAfter = -1)
	{
		const std::string Answer = "{\"tag\":\"" + Tag + "\",\"status\":" + std::to_string(Status)
			+ ",\"headers\":[[\"content-type\",\"application/json\"]],\"body\":\""
			+ Utf8(FBase64::Encode(reinterpret_cast<const uint8*>(Body.data()), (uint32)Body.size())) + "\""
			+ (CutAfter >= 0 ? ",\"cutAfter\":" + std::to_string(CutAfter) : std::string()) + "}";
		return FString::Printf(TEXT("http://127.0.0.1:%d/reply/%s"), Peer->GetPort(), UTF8_TO_TCHAR(Base64Url(Answer).c_str()));
	}

	/** The requests the peer received whose URL starts with the path of Base. */
	static std::vector<TSharedPtr<FJsonObject>> RequestsTo(const FString& Base)
	{
		const FString Path = Base.RightChop(FString::Printf(TEXT("http://127.0.0.1:%d"), Peer->GetPort()).Len());
		std::vector<TSharedPtr<FJsonObject>> Found;
		const TSharedPtr<FJsonValue> All = ParseJson(Fetch("http://127.0.0.1:" + std::to_string(Peer->GetPort()) + "/requests").Body);
		if (!All.IsValid())
		{
			return Found;
		}
		for (const TSharedPtr<FJsonValue>& Item : All->AsArray())
		{
			const TSharedPtr<FJsonObject> Request = Item->AsObject();
			if (Request->GetStringField(TEXT("url")).StartsWith(Path, ESearchCase::CaseSensitive))
			{
				Found.push_back(Request);
			}
		}
		return Found;
	}

	/** The value of a raw header of a recorded request (empty when absent). */
	static FString HeaderOf(const TSharedPtr<FJsonObject>& Request, const FString& Name)
	{
		const TArray<TSharedPtr<FJsonValue>>& Raw = Request->GetArrayField(TEXT("rawHeaders"));
		for (int32 Index = 0; Index + 1 < Raw.Num(); Index += 2)
		{
			if (Raw[Index]->AsString().Equals(Name, ESearchCase::IgnoreCase))
			{
				return Raw[Index + 1]->AsString();
			}
		}
		return FString();
	}

	void WriteSession(const FString& Issuer, const FString& Token)
	{
		ASSERT_TRUE(FFileHelper::SaveStringToFile(FString::Printf(TEXT("{\"version\":3,\"issuer\":\"%s\",\"hydraRefreshToken\":\"%s\"}"), *Issuer, *Token), *AuthFile()));
	}

	bool WaitForFinal(const FRecorder& Events, int32 Count = 1, double Seconds = 20.0)
	{
		return ZizevaTest::PumpUntil([&] { return Events.FinalCount() >= Count; }, Seconds);
	}

	static ZizevaTest::FNodePeer* Peer;
};

ZizevaTest::FNodePeer* ZizevaAuthFlowScripted::Peer = nullptr;

static const std::string GrantedWithRotation = "{\"access_token\":\"hat-1\",\"refresh_token\":\"hrt-2\",\"token_type\":\"Bearer\",\"expires_in\":3600}";
static const std::string ServicePair = "{\"user\":{\"id\":\"u1\"},\"tokens\":{\"accessToken\":\"sat-1\",\"refreshToken\":\"srt-1\",\"expiresIn\":\"3600\"}}";

TEST_F(ZizevaAuthFlowScripted, BrowserSignInSendsTheCodeGrantAndTheExchange)
{
	const FString Issuer = ReplyBase(200, GrantedWithRotation, "browser-issuer");
	const FString Api = ReplyBase(200, ServicePair, "browser-api");
	SetEnvironment(Issuer, Api);
	FRecorder Events;
	FFlowRef Flow = NewFlow(Events);
	Flow->SignInInteractive(false);
	ASSERT_TRUE(Flow->IsAwaitingBrowser()) << Utf8(Events.LastFinalMessage());
	const int Port = FZizevaAuthFlowTestAccess::CallbackPort(*Flow);
	const std::string Challenge = Utf8(QueryValue(Flow->GetAuthorizationUrl(), TEXT("code_challenge")));
	const std::string State = Utf8(FZizevaAuthFlowTestAccess::ExpectedState(*Flow));

	Get(Port, "/callback?code=c%2Bd%20e&state=" + State);
	ASSERT_TRUE(WaitForFinal(Events));

	EXPECT_EQ(Events.LastFinalMessage(), TEXT("Signed in"));
	EXPECT_TRUE(Events.LastFinal()->bSuccess);
	ASSERT_EQ(Events.Pairs.size(), 1u);
	EXPECT_EQ(Events.Pairs[0].first, TEXT("sat-1"));
	EXPECT_EQ(Events.Pairs[0].second, TEXT("srt-1"));
	const std::vector<FString> Expected = {TEXT("Starting sign-in..."), TEXT("Waiting for browser sign-in..."), TEXT("Exchanging authorization code..."), TEXT("Signing in to Zizeva..."), TEXT("Signed in")};
	EXPECT_EQ(Events.Messages(), Expected);
	EXPECT_FALSE(Flow->IsBusy());
	EXPECT_TRUE(Flow->HasPersistedSession());
	EXPECT_EQ(FZizevaAuthFlowTestAccess::RefreshToken(*Flow), TEXT("hrt-2"));

	// The authorization-code grant: exactly these fields, the verifier matching the challenge sent before.
	const std::vector<TSharedPtr<FJsonObject>> Grants = RequestsTo(Issuer);
	ASSERT_EQ(Grants.size(), 1u);
	EXPECT_EQ(Grants[0]->GetStringField(TEXT("method")), TEXT("POST"));
	EXPECT_TRUE(Grants[0]->GetStringField(TEXT("url")).EndsWith(TEXT("/oauth2/token")));
	EXPECT_EQ(HeaderOf(Grants[0], TEXT("Content-Type")), TEXT("application/x-www-form-urlencoded"));
	EXPECT_TRUE(HeaderOf(Grants[0], TEXT("X-Zizeva-Plugin")).IsEmpty());
	EXPECT_TRUE(HeaderOf(Grants[0], TEXT("Authorization")).IsEmpty());
	const std::string Form = DecodeBase64(Grants[0]->GetStringField(TEXT("body")));
	const std::string Verifier = Utf8(FZizevaAuthFlowTestAccess::CodeVerifier(*Flow));
	EXPECT_EQ(Form, "grant_type=authorization_code&code=c%2Bd%20e&redirect_uri=http%3A%2F%2F127.0.0.1%3A" + std::to_string(Port)
		+ "%2Fcallback&client_id=zizeva-unreal-plugin&code_verifier=" + Verifier);
	EXPECT_EQ(S256(Verifier), Challenge);

	// The exchange: JSON with the issuer's access token, the plugin header, to the API's ExchangeToken.
	const std::vector<TSharedPtr<FJsonObject>> Exchanges = RequestsTo(Api);
	ASSERT_EQ(Exchanges.size(), 1u);
	EXPECT_TRUE(Exchanges[0]->GetStringField(TEXT("url")).EndsWith(TEXT("/zizeva.auth.v1.AuthService/ExchangeToken")));
	EXPECT_EQ(HeaderOf(Exchanges[0], TEXT("Content-Type")), TEXT("application/json"));
	EXPECT_TRUE(HeaderOf(Exchanges[0], TEXT("X-Zizeva-Plugin")).EndsWith(TEXT(" ue5.6"))) << Utf8(HeaderOf(Exchanges[0], TEXT("X-Zizeva-Plugin")));
	const TSharedPtr<FJsonValue> Sent = ParseJson(DecodeBase64(Exchanges[0]->GetStringField(TEXT("body"))));
	ASSERT_TRUE(Sent.IsValid());
	EXPECT_EQ(Sent->AsObject()->Values.Num(), 1);
	EXPECT_EQ(Sent->AsObject()->GetStringField(TEXT("hydraAccessToken")), TEXT("hat-1"));

	// The issuer's refresh token is stored sealed.
	FString Saved;
	FFileHelper::LoadFileToString(Saved, *AuthFile());
	EXPECT_FALSE(Saved.Contains(TEXT("hrt-2")));
	EXPECT_TRUE(Saved.Contains(TEXT("hydraRefreshTokenSealed")));
}

TEST_F(ZizevaAuthFlowScripted, BrowserSignInFailures)
{
	struct FCase
	{
		int GrantStatus;
		std::string GrantBody;
		int ExchangeStatus;
		std::string ExchangeBody;
		const TCHAR* Final;
	};
	const FCase Cases[] = {
		{400, "{\"error\":\"invalid_grant\",\"error_description\":\"code expired\"}", 200, ServicePair, TEXT("Token exchange failed: invalid_grant")},
		{503, "<html>down</html>", 200, ServicePair, TEXT("Token exchange failed: unknown")},
		{200, GrantedWithRotation, 503, "{}", TEXT("ExchangeToken failed (503)")},
		{200, GrantedWithRotation, 201, ServicePair, TEXT("ExchangeToken failed (201)")},
		{200, GrantedWithRotation, 200, "{\"tokens\":{\"accessToken\":\"sat\",\"refreshToken\":\"\"}}", TEXT("ExchangeToken returned an incomplete pair")},
		{200, GrantedWithRotation, 200, "<html>not json</html>", TEXT("ExchangeToken returned no tokens")},
	};
	int Row = 0;
	for (const FCase& Case : Cases)
	{
		const std::string Tag = "browser-fail-" + std::to_string(Row++);
		SetEnvironment(ReplyBase(Case.GrantStatus, Case.GrantBody, Tag), ReplyBase(Case.ExchangeStatus, Case.ExchangeBody, Tag));
		FRecorder Events;
		FFlowRef Flow = NewFlow(Events);
		Flow->SignInInteractive(false);
		ASSERT_TRUE(Flow->IsAwaitingBrowser());
		Get(FZizevaAuthFlowTestAccess::CallbackPort(*Flow), "/callback?code=abc&state=" + Utf8(FZizevaAuthFlowTestAccess::ExpectedState(*Flow)));
		ASSERT_TRUE(WaitForFinal(Events)) << Tag;
		EXPECT_EQ(Events.LastFinalMessage(), Case.Final) << Tag;
		EXPECT_EQ(Events.FinalCount(), 1) << Tag;
		EXPECT_TRUE(Events.Pairs.empty()) << Tag;
		EXPECT_EQ(Events.SilentRetries, 0) << Tag;
		EXPECT_FALSE(Flow->IsBusy()) << Tag;
	}
}

TEST_F(ZizevaAuthFlowScripted, SilentSignInOutcomes)
{
	struct FCase
	{
		int GrantStatus;
		std::string GrantBody;
		int ExchangeStatus;
		std::string ExchangeBody;
		const TCHAR* Final;        // empty: rescheduled instead
		const TCHAR* TokenAfter;
		bool bFileRewritten;
	};
	const FCase Cases[] = {
		{200, GrantedWithRotation, 200, ServicePair, TEXT("Signed in"), TEXT("hrt-2"), true},
		{200, "{\"access_token\":\"hat-1\",\"token_type\":\"Bearer\"}", 200, ServicePair, TEXT("Signed in"), TEXT("hrt-1"), false},
		{400, "{\"error\":\"invalid_grant\"}", 200, ServicePair, TEXT("Session expired \u2014 sign in again"), TEXT(""), true},
		{401, "{\"error\":\"token_inactive\"}", 200, ServicePair, TEXT("Session expired \u2014 sign in again"), TEXT(""), true},
		{503, "{\"error\":\"temporarily_unavailable\"}", 200, ServicePair, TEXT(""), TEXT("hrt-1"), false},
		{429, "{\"error\":\"slow_down\"}", 200, ServicePair, TEXT(""), TEXT("hrt-1"), false},
		{200, GrantedWithRotation, 503, "{}", TEXT(""), TEXT("hrt-2"), true},
		{200, GrantedWithRotation, 429, "{}", TEXT(""), TEXT("hrt-2"), true},
		{200, GrantedWithRotation, 401, "{}", TEXT("ExchangeToken failed (401)"), TEXT("hrt-2"), true},
		{200, GrantedWithRotation, 200, "{\"tokens\":{\"accessToken\":\"\",\"refreshToken\":\"srt\"}}", TEXT("ExchangeToken returned an incomplete pair"), TEXT("hrt-2"), true},
	};
	int Row = 0;
	for (const FCase& Case : Cases)
	{
		const std::string Tag = "silent-" + std::to_string(Row++);
		const FString Issuer = ReplyBase(Case.GrantStatus, Case.GrantBody, Tag);
		SetEnvironment(Issuer, ReplyBase(Case.ExchangeStatus, Case.ExchangeBody, Tag));
		WriteSession(Issuer, TEXT("hrt-1"));
		FRecorder Events;
		FFlowRef Flow = NewFlow(Events);
		ASSERT_TRUE(Flow->HasPersistedSession());
		Flow->TrySilentSignIn();
		EXPECT_TRUE(Flow->IsBusy());
		const bool bRescheduled = FString(Case.Final).IsEmpty();
		ASSERT_TRUE(ZizevaTest::PumpUntil([&] { return Events.FinalCount() > 0 || Events.SilentRetries > 0; }, 20.0)) << Tag;
		ZizevaTest::PumpFor(0.1);
		if (bRescheduled)
		{
			EXPECT_EQ(Events.FinalCount(), 0) << Tag;
			EXPECT_EQ(Events.SilentRetries, 1) << Tag;
			EXPECT_EQ(Events.Statuses.back().Message, TEXT("Zizeva unreachable \u2014 retrying")) << Tag;
			EXPECT_FALSE(Events.Statuses.back().bFinal) << Tag;
		}
		else
		{
			EXPECT_EQ(Events.FinalCount(), 1) << Tag;
			EXPECT_EQ(Events.LastFinalMessage(), Case.Final) << Tag;
			EXPECT_EQ(Events.SilentRetries, 0) << Tag;
		}
		EXPECT_EQ(Events.Pairs.size(), FString(Case.Final) == TEXT("Signed in") ? 1u : 0u) << Tag;
		EXPECT_EQ(Events.Statuses.front().Message, TEXT("Refreshing session...")) << Tag;
		EXPECT_FALSE(Flow->IsBusy()) << Tag;
		EXPECT_EQ(FZizevaAuthFlowTestAccess::RefreshToken(*Flow), Case.TokenAfter) << Tag;
		FString Saved;
		FFileHelper::LoadFileToString(Saved, *AuthFile());
		// The file was only written as a whole when the token changed; then it never holds a token in the clear.
		EXPECT_EQ(!Saved.Contains(TEXT("\"hydraRefreshToken\":\"hrt-1\"")), Case.bFileRewritten) << Tag << " " << Utf8(Saved);
		EXPECT_FALSE(Saved.Contains(TEXT("hrt-2"))) << Tag;
		Flow->CancelSilentRetry();
	}
}

// An answer cut short after its headers completes its request failed, with the response it had begun, however whole the
// JSON that came of it looks (a body padded beyond it, cut after the JSON): no answer. The silent sign-in takes it as the
// service away and goes again later, and keeps the refresh token it had; a refusal so cut does not end the session.
TEST_F(ZizevaAuthFlowScripted, AnAnswerCutShortAfterItsHeadersIsNoAnswer)
{
	const std::string Padding(200, ' ');
	const std::string Refusal = "{\"error\":\"invalid_grant\"}";
	struct FCase
	{
		const char* Name;
		int GrantStatus;
		std::string GrantBody;
		int GrantCut;
		int ExchangeStatus;
		std::string ExchangeBody;
		int ExchangeCut;
		const TCHAR* TokenAfter;
	};
	const FCase Cases[] = {
		{"a refusal of the refresh grant, cut short", 400, Refusal + Padding, (int)Refusal.size() + 2, 200, ServicePair, -1, TEXT("hrt-1")},
		{"the refresh grant, cut short", 200, GrantedWithRotation + Padding, (int)GrantedWithRotation.size() + 2, 200, ServicePair, -1, TEXT("hrt-1")},
		{"the exchange's pair, cut short", 200, GrantedWithRotation, -1, 200, ServicePair + Padding, (int)ServicePair.size() + 2, TEXT("hrt-2")},
	};
	int Row = 0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const std::string Tag = "cut-" + std::to_string(Row++);
		const FString Issuer = ReplyBase(Case.GrantStatus, Case.GrantBody, Tag, Case.GrantCut);
		const FString Api = ReplyBase(Case.ExchangeStatus, Case.ExchangeBody, Tag, Case.ExchangeCut);

		// The HTTP module hands such a request the response it had begun: its status, and the JSON before the cut.
		const FString CutUrl = Case.GrantCut >= 0 ? Issuer + TEXT("/oauth2/token") : Api + TEXT("/zizeva.auth.v1.AuthService/ExchangeToken");
		FHttpRequestRef Probe = FHttpModule::Get().CreateRequest();
		Probe->SetURL(CutUrl + TEXT("?probe"));
		Probe->SetVerb(TEXT("POST"));
		Probe->SetContentAsString(TEXT("probe"));
		bool bProbed = false;
		Probe->OnProcessRequestComplete().BindLambda([&bProbed](FHttpRequestPtr, FHttpResponsePtr, bool) { bProbed = true; });
		ASSERT_TRUE(Probe->ProcessRequest());
		ASSERT_TRUE(ZizevaTest::PumpUntil([&] { return bProbed; }, 20.0));
		ASSERT_TRUE(Probe->GetResponse().IsValid()) << "the response the request had begun";
		EXPECT_EQ(Probe->GetStatus(), EHttpRequestStatus::Failed);
		EXPECT_EQ(Probe->GetResponse()->GetResponseCode(), Case.GrantCut >= 0 ? Case.GrantStatus : Case.ExchangeStatus);

		SetEnvironment(Issuer, Api);
		WriteSession(Issuer, TEXT("hrt-1"));
		FRecorder Events;
		FFlowRef Flow = NewFlow(Events);
		Flow->TrySilentSignIn();
		ASSERT_TRUE(ZizevaTest::PumpUntil([&] { return Events.FinalCount() > 0 || Events.SilentRetries > 0; }, 20.0));
		ZizevaTest::PumpFor(0.1);
		EXPECT_EQ(Events.FinalCount(), 0) << (Events.FinalCount() > 0 ? Utf8(Events.LastFinalMessage()) : std::string());
		EXPECT_EQ(Events.SilentRetries, 1);
		EXPECT_EQ(Events.Statuses.back().Message, TEXT("Zizeva unreachable \u2014 retrying"));
		EXPECT_TRUE(Events.Pairs.empty());
		EXPECT_FALSE(Flow->IsBusy());
		EXPECT_EQ(FZizevaAuthFlowTestAccess::RefreshToken(*Flow), Case.TokenAfter);
		Flow->CancelSilentRetry();
	}
}

TEST_F(ZizevaAuthFlowScripted, SilentRetryBacksOff)
{
	ZizevaTest::FScopedVirtualClock Clock;
	const FString Down = ReplyBase(503, "{}", "retry-down");
	SetEnvironment(Down, ReplyBase(200, ServicePair, "retry-api"));
	WriteSession(Down, TEXT("hrt-1"));
	FRecorder Events;
	FFlowRef Flow = NewFlow(Events);
	Flow->TrySilentSignIn();
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([&] { return Events.SilentRetries == 1; }, 1.0));

	// The next attempt comes 5 s later, the one after that 10 s after the second failure.
	ZizevaTest::StepVirtual(4.9, 0.1);
	EXPECT_EQ(RequestsTo(Down).size(), 1u);
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([&] { return Events.SilentRetries == 2; }, 1.0, 0.1));
	EXPECT_EQ(RequestsTo(Down).size(), 2u);
	ZizevaTest::StepVirtual(9.8, 0.1);
	EXPECT_EQ(RequestsTo(Down).size(), 2u);
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([&] { return Events.SilentRetries == 3; }, 1.0, 0.1));
	EXPECT_EQ(Events.FinalCount(), 0);

	// Cancelled, the pending retry never fires.
	Flow->CancelSilentRetry();
	ZizevaTest::StepVirtual(60.0, 1.0);
	EXPECT_EQ(RequestsTo(Down).size(), 3u);
	EXPECT_FALSE(Flow->IsBusy());
}

TEST_F(ZizevaAuthFlowScripted, ThePairStaysInTheEnvironmentTheSignInStartedIn)
{
	const FString IssuerA = ReplyBase(200, GrantedWithRotation, "env-issuer-a");
	const FString ApiA = ReplyBase(200, ServicePair, "env-api-a");
	const FString ApiB = ReplyBase(200, ServicePair, "env-api-b");
	SetEnvironment(IssuerA, ApiA);
	WriteSession(IssuerA, TEXT("hrt-1"));
	FRecorder Events;
	FFlowRef Flow = NewFlow(Events);
	Flow->TrySilentSignIn();
	// The preferences switch to another API while the refresh grant is out.
	SetEnvironment(IssuerA, ApiB);
	ASSERT_TRUE(WaitForFinal(Events));
	EXPECT_EQ(RequestsTo(ApiA).size(), 1u);
	EXPECT_EQ(RequestsTo(ApiB).size(), 0u);
	EXPECT_EQ(Events.LastFinalMessage(), TEXT("The Zizeva environment changed during sign-in; sign in again"));
	EXPECT_TRUE(Events.Pairs.empty());
	EXPECT_FALSE(Flow->IsBusy());
}

TEST_F(ZizevaAuthFlowScripted, AHungIssuerEndsWithinTheHttpTimeouts)
{
	// The HTTP module's activity timeout (30 s without data unless the engine configuration's [HTTP]
	// HttpActivityTimeout says otherwise), here 1 s; the module reads it when it starts.
	const ZizevaTest::FScopedHttpConfig ActivityTimeout({{TEXT("HttpActivityTimeout"), 1.0}});
	ASSERT_FLOAT_EQ(FHttpModule::Get().GetHttpActivityTimeout(), 1.0f);

	const FString Hung = FString::Printf(TEXT("http://127.0.0.1:%d/hang/issuer"), Peer->GetPort());
	SetEnvironment(Hung, ReplyBase(200, ServicePair, "hung-api"));
	WriteSession(Hung, TEXT("hrt-1"));
	FRecorder Events;
	FFlowRef Flow = NewFlow(Events);
	Flow->TrySilentSignIn();
	// The module's activity timer ends the request a second after the form went out, and the attempt is
	// rescheduled.
	ASSERT_TRUE(ZizevaTest::PumpUntil([&] { return Events.SilentRetries > 0 || Events.FinalCount() > 0; }, 20.0));
	EXPECT_EQ(Events.SilentRetries, 1);
	EXPECT_EQ(Events.FinalCount(), 0);
	EXPECT_EQ(RequestsTo(Hung).size(), 1u);
	EXPECT_FALSE(Flow->IsBusy());
	Flow->CancelSilentRetry();
}

// ---------------------------------------------------------------------------------------------------------
// The real issuer (oidc-provider) and the dev service that checks its tokens

class ZizevaAuthFlowIssuer : public FAuthFlowFixture
{
protected:
	static void SetUpTestSuite()
	{
		IssuerPeer = new ZizevaTest::FNodePeer();
		DevService = new ZizevaTest::FNodePeer();
		if (IssuerPeer->Start("issuer-peer.mjs"))
		{
			const std::string Issuer = "http://127.0.0.1:" + std::to_string(IssuerPeer->GetPort());
			DevService->Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET, "--issuer-url", Issuer});
		}
	}

	static void TearDownTestSuite()
	{
		delete DevService;
		delete IssuerPeer;
		DevService = nullptr;
		IssuerPeer = nullptr;
	}

	void SetUp() override
	{
		FAuthFlowFixture::SetUp();
		ASSERT_TRUE(IssuerPeer->IsRunning()) << IssuerPeer->GetError();
		ASSERT_TRUE(DevService->IsRunning()) << DevService->GetError();
		SetEnvironment(IssuerUrl(), DevUrl());
		Fetch(Utf8(IssuerUrl()) + "/__issuer/reset", "POST", "{}");
		Fetch(Utf8(DevUrl()) + "/__dev/reset", "POST", "{}");
	}

	static FString IssuerUrl() { return FString::Printf(TEXT("http://127.0.0.1:%d"), IssuerPeer->GetPort()); }
	static FString DevUrl() { return FString::Printf(TEXT("http://127.0.0.1:%d"), DevService->GetPort()); }

	/** Signs in through the browser, played by libcurl; returns the flow's final message. */
	FString BrowserSignIn(FFlowRef& Flow, FRecorder& Events)
	{
		FBrowserStandIn Browser([](const std::string& Url) { Fetch(Url, "GET", std::string(), true); });
		Flow->SignInInteractive(true);
		ZizevaTest::PumpUntil([&] { return Events.FinalCount() > 0; }, 30.0);
		return Events.LastFinalMessage();
	}

	static ZizevaTest::FNodePeer* IssuerPeer;
	static ZizevaTest::FNodePeer* DevService;
};

ZizevaTest::FNodePeer* ZizevaAuthFlowIssuer::IssuerPeer = nullptr;
ZizevaTest::FNodePeer* ZizevaAuthFlowIssuer::DevService = nullptr;

TEST_F(ZizevaAuthFlowIssuer, SignInThenSilentSignInWithTheRotatedToken)
{
	FRecorder Events;
	FFlowRef Flow = NewFlow(Events);
	ASSERT_EQ(BrowserSignIn(Flow, Events), TEXT("Signed in"));
	ASSERT_EQ(Events.Pairs.size(), 1u);
	EXPECT_TRUE(Events.Pairs[0].first.StartsWith(TEXT("dev_access_")));
	EXPECT_TRUE(Events.Pairs[0].second.StartsWith(TEXT("dev_refresh_")));
	EXPECT_TRUE(Flow->HasPersistedSession());
	const FString FirstToken = FZizevaAuthFlowTestAccess::RefreshToken(*Flow);
	FString FirstFile;
	FFileHelper::LoadFileToString(FirstFile, *AuthFile());

	// The next editor run: the stored session signs in without a browser, and the issuer rotates the token.
	FRecorder NextEvents;
	FFlowRef Next = NewFlow(NextEvents);
	ASSERT_TRUE(Next->HasPersistedSession());
	Next->TrySilentSignIn();
	ASSERT_TRUE(ZizevaTest::PumpUntil([&] { return NextEvents.FinalCount() > 0; }, 20.0));
	EXPECT_EQ(NextEvents.LastFinalMessage(), TEXT("Signed in"));
	ASSERT_EQ(NextEvents.Pairs.size(), 1u);
	EXPECT_NE(NextEvents.Pairs[0].first, Events.Pairs[0].first);
	EXPECT_NE(FZizevaAuthFlowTestAccess::RefreshToken(*Next), FirstToken);

	// A copy of the older file holds a used token: the issuer refuses it and the session is forgotten.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FirstFile, *AuthFile()));
	FRecorder StaleEvents;
	FFlowRef Stale = NewFlow(StaleEvents);
	ASSERT_TRUE(Stale->HasPersistedSession());
	Stale->TrySilentSignIn();
	ASSERT_TRUE(ZizevaTest::PumpUntil([&] { return StaleEvents.FinalCount() > 0; }, 20.0));
	EXPECT_EQ(StaleEvents.LastFinalMessage(), TEXT("Session expired \u2014 sign in again"));
	EXPECT_FALSE(Stale->HasPersistedSession());
	EXPECT_FALSE(NewFlow(StaleEvents)->HasPersistedSession());
}

TEST_F(ZizevaAuthFlowIssuer, NoFrameIsHeldUpFromTheRedirectToSignedIn)
{
	FRecorder Events;
	FFlowRef Flow = NewFlow(Events);
	FBrowserStandIn Browser([](const std::string& Url) { Fetch(Url, "GET", std::string(), true); });
	Flow->SignInInteractive(true);
	FFrameGaps Gaps;
	ASSERT_TRUE(ZizevaTest::PumpUntil([&] { Gaps.Frame(); return Events.FinalCount() > 0; }, 30.0));
	EXPECT_EQ(Events.LastFinalMessage(), TEXT("Signed in"));
	EXPECT_LT(Gaps.LongestMs(), FrameBoundMs()) << "the longest frame of the sign-in";
	RecordProperty("longest_frame_ms", std::to_string(Gaps.LongestMs()));
}

TEST_F(ZizevaAuthFlowIssuer, TheUserDeclines)
{
	Fetch(Utf8(IssuerUrl()) + "/__issuer/decision", "POST", "{\"decision\":\"deny\"}");
	FRecorder Events;
	FFlowRef Flow = NewFlow(Events);
	EXPECT_EQ(BrowserSignIn(Flow, Events), TEXT("Sign-in failed: access_denied"));
	EXPECT_TRUE(Events.Pairs.empty());
	EXPECT_FALSE(Flow->HasPersistedSession());
}

TEST_F(ZizevaAuthFlowIssuer, AnAnswerAfterSignOutChangesNothing)
{
	FRecorder Events;
	FFlowRef Flow = NewFlow(Events);
	ASSERT_EQ(BrowserSignIn(Flow, Events), TEXT("Signed in"));

	// The service takes its time with the next exchange; the user signs out meanwhile.
	Fetch(Utf8(DevUrl()) + "/__dev/script", "POST", "{\"method\":\"zizeva.auth.v1.AuthService/ExchangeToken\",\"delayMs\":1500}");
	FRecorder Later;
	Later.Attach(*Flow);
	Flow->TrySilentSignIn();
	ASSERT_TRUE(ZizevaTest::PumpUntil([&] {
		const std::vector<FString> Messages = Later.Messages();
		return std::find(Messages.begin(), Messages.end(), FString(TEXT("Signing in to Zizeva..."))) != Messages.end();
	}, 20.0));
	Flow->SignOut();
	EXPECT_EQ(Later.LastFinalMessage(), TEXT("Signed out"));
	ZizevaTest::PumpFor(2.5);
	EXPECT_EQ(Later.FinalCount(), 1);
	EXPECT_TRUE(Later.Pairs.empty());
	EXPECT_EQ(Later.SilentRetries, 0);
	EXPECT_FALSE(Flow->HasPersistedSession());
	EXPECT_FALSE(NewFlow(Later)->HasPersistedSession());
}

TEST_F(ZizevaAuthFlowIssuer, TheSessionKeepsThePairOfABrowserSignIn)
{
	TSharedRef<FZizevaSession> Session = FZizevaSession::Create();
	Session->Initialize();
	Session->AttachTransport(FConnectTransport::Create(DevUrl()));
	std::vector<FStatus> Statuses;
	Session->OnAuthStatus.AddLambda([&](bool bFinal, bool bSuccess, const FString& Message) { Statuses.push_back({bFinal, bSuccess, Message}); });
	const auto Finals = [&] { return std::count_if(Statuses.begin(), Statuses.end(), [](const FStatus& Status) { return Status.bFinal; }); };
	{
		FBrowserStandIn Browser([](const std::string& Url) { Fetch(Url, "GET", std::string(), true); });
		Session->SignInInteractive(true);
		ASSERT_TRUE(ZizevaTest::PumpUntil([&] { return Finals() > 0; }, 30.0));
	}
	EXPECT_EQ(Statuses.back().Message, TEXT("Signed in"));
	ASSERT_TRUE(Session->HasTokens());
	EXPECT_FALSE(Session->IsBusy());

	// The service accepts the exchanged pair: its refresh token buys the next pair.
	const FString FirstAccess = Session->GetAccessToken();
	TOptional<bool> Refreshed;
	Session->RefreshTokens([&](bool bOk) { Refreshed = bOk; });
	ASSERT_TRUE(ZizevaTest::PumpUntil([&] { return Refreshed.IsSet(); }, 20.0));
	EXPECT_TRUE(Refreshed.GetValue());
	EXPECT_NE(Session->GetAccessToken(), FirstAccess);

	// Signing out forgets the issuer session too: the next start has nothing to sign in with.
	Session->SignOut();
	EXPECT_FALSE(Session->HasTokens());
	EXPECT_EQ(Statuses.back().Message, TEXT("Signed out"));
	FRecorder Events;
	EXPECT_FALSE(NewFlow(Events)->HasPersistedSession());
}

TEST_F(ZizevaAuthFlowIssuer, HeadlessChromiumSignsIn)
{
	const std::string Chromium = ZizevaTest::FindChromium();
	ZIZEVA_SKIP_UNLESS_INSTALLED(!Chromium.empty(), "chromium (apt-get install chromium)");
	ZizevaTest::FTempDir Profile;
	std::atomic<pid_t> BrowserPid{0};
	std::string DumpPath = Utf8(Profile.File(TEXT("dom.html")));
	FBrowserStandIn Browser([&](const std::string& Url)
	{
		ZizevaTest::RunHeadlessChromium(Chromium, Url, Utf8(Profile.File(TEXT("profile"))), DumpPath, BrowserPid);
	});

	FRecorder Events;
	FFlowRef Flow = NewFlow(Events);
	Flow->SignInInteractive(true);
	FFrameGaps Gaps;
	const bool bEnded = ZizevaTest::PumpUntil([&] { Gaps.Frame(); return Events.FinalCount() > 0; }, 90.0);
	if (const pid_t Pid = BrowserPid.load(); Pid > 0)
	{
		kill(Pid, SIGTERM);
	}
	ASSERT_TRUE(bEnded) << ZizevaTest::HeadlessChromiumReport(DumpPath);
	EXPECT_EQ(Events.LastFinalMessage(), TEXT("Signed in")) << ZizevaTest::HeadlessChromiumReport(DumpPath);
	// Chromium's own connections to the listener (a speculative one it sends nothing on) hold up no frame either.
	EXPECT_LT(Gaps.LongestMs(), FrameBoundMs()) << "the longest frame of the sign-in";
	RecordProperty("longest_frame_ms", std::to_string(Gaps.LongestMs()));
	ASSERT_EQ(Events.Pairs.size(), 1u);
	EXPECT_TRUE(Events.Pairs[0].first.StartsWith(TEXT("dev_access_")));
	EXPECT_TRUE(Flow->HasPersistedSession());
	// Chromium followed the issuer's redirects to the listener and got the success page.
	ZizevaTest::PumpUntil([&] { return Browser.Finished.load() > 0; }, 30.0);
	std::string Dom;
	{
		std::ifstream Stream(DumpPath);
		Dom.assign(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
	}
	// Chromium now and then ends --dump-dom without printing; what it printed must be the success page.
	if (!Dom.empty())
	{
		EXPECT_NE(Dom.find("Signed in to Zizeva"), std::string::npos) << Dom;
	}
}
