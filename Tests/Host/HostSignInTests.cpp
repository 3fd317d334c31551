// What in an answer to the host's API-key sign-in ends the wait at once: answers no Zizeva API gives end it (a 501
// and the other statuses that say the server does not do what was asked included), answers a later attempt may get
// past (no answer, a server error, a gateway's 502/503/504, a timeout, too many requests) and the protocol's own
// errors do not. A service that stays down is waited for the sign-in step's limit, said once as its attempts fail alike,
// then named with the last answer. Only a host name is looked up after an attempt that got no answer; an address
// written as one is not.
#include <gtest/gtest.h>

#include "HAL/PlatformTime.h"
#include "HostEditor.h"
#include "HostJob.h"
#include "HostSequence.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInAssetRegistry.h"
#include "StandIn/StandInPlugins.h"
#include "StandIn/StandInSlate.h"
#include "ZizevaEditorModule.h"
#include "ZizevaSessionTestSupport.h"
#include "ZizevaTestLoopback.h"
#include "ZizevaTestPump.h"

#include <string>

namespace
{
	struct FSignInAnswer
	{
		const char* What;
		bool bOk;
		EZizevaConnectCode Code;
		const TCHAR* Message;
		const TCHAR* ContentType;
		/** The status the transport read the code from, for an answer that gave no code of the protocol's. */
		int32 HttpStatus;
		/** The dead end the host names; empty: it waits. */
		const char* DeadEnd;
	};

	// Each error as the Connect transport words it for that answer.
	const FSignInAnswer Answers[] = {
		{"no answer (connection refused)", false, EZizevaConnectCode::Unavailable, TEXT("HTTP request failed (no response)"), TEXT(""), 0, ""},
		{"HTTP 500, plain text", false, EZizevaConnectCode::Unknown, TEXT("HTTP 500"), TEXT("text/plain"), 500, ""},
		{"HTTP 502 from a proxy, a page", false, EZizevaConnectCode::Unavailable, TEXT("HTTP 502"), TEXT("text/html"), 502, ""},
		{"HTTP 503, no body", false, EZizevaConnectCode::Unavailable, TEXT("HTTP 503"), TEXT(""), 503, ""},
		{"HTTP 504", false, EZizevaConnectCode::Unavailable, TEXT("HTTP 504"), TEXT("text/html"), 504, ""},
		{"HTTP 429", false, EZizevaConnectCode::Unavailable, TEXT("HTTP 429"), TEXT("text/plain"), 429, ""},
		{"HTTP 408", false, EZizevaConnectCode::Unknown, TEXT("HTTP 408"), TEXT("text/plain"), 408, ""},
		{"the protocol's internal error", false, EZizevaConnectCode::Internal, TEXT("database is restarting"), TEXT("application/json"), 0, ""},
		{"the protocol's unavailable error", false, EZizevaConnectCode::Unavailable, TEXT("draining"), TEXT("application/json; charset=utf-8"), 0, ""},
		{"the protocol's refusal of the key", false, EZizevaConnectCode::Unauthenticated, TEXT("the API key is not valid"), TEXT("application/json"), 0, ""},
		{"HTTP 404, a page", false, EZizevaConnectCode::Unimplemented, TEXT("HTTP 404"), TEXT("text/html"), 404, "HTTP 404, text/html"},
		{"HTTP 501 from a plain web server, a page", false, EZizevaConnectCode::Unknown, TEXT("HTTP 501"), TEXT("text/html"), 501, "HTTP 501, text/html"},
		{"HTTP 505", false, EZizevaConnectCode::Unknown, TEXT("HTTP 505"), TEXT("text/plain"), 505, "HTTP 505, text/plain"},
		{"HTTP 511 from a captive portal", false, EZizevaConnectCode::Unknown, TEXT("HTTP 511"), TEXT("text/html"), 511, "HTTP 511, text/html"},
		{"HTTP 507", false, EZizevaConnectCode::Unknown, TEXT("HTTP 507"), TEXT("text/plain"), 507, ""},
		{"HTTP 404, no body", false, EZizevaConnectCode::Unimplemented, TEXT("HTTP 404"), TEXT(""), 404, "HTTP 404, no Content-Type"},
		{"HTTP 405, a page", false, EZizevaConnectCode::Unknown, TEXT("HTTP 405"), TEXT("text/html"), 405, "HTTP 405, text/html"},
		// A front's 401 or 403 in the service's place is no word of the service's on the key: asked again, as after no answer.
		{"HTTP 401 without the protocol's error", false, EZizevaConnectCode::Unauthenticated, TEXT("HTTP 401"), TEXT("text/plain"), 401, ""},
		{"HTTP 403 without the protocol's error, a page", false, EZizevaConnectCode::PermissionDenied, TEXT("HTTP 403"), TEXT("text/html"), 403, ""},
		{"HTTP 404 with a JSON body of another API", false, EZizevaConnectCode::Unimplemented, TEXT(""), TEXT("application/json"), 404, "HTTP 404, application/json"},
		// A front's JSON page with a code of its own, or none, is judged by its status as any other page of the front's.
		{"HTTP 503, a gateway's JSON with a number code", false, EZizevaConnectCode::Unavailable, TEXT("no healthy upstream"), TEXT("application/json"), 503, ""},
		{"HTTP 504, a gateway's JSON with a name of its own", false, EZizevaConnectCode::Unavailable, TEXT("timed out"), TEXT("application/json"), 504, ""},
		{"HTTP 405, a gateway's JSON with a number code", false, EZizevaConnectCode::Unknown, TEXT("Method Not Allowed"), TEXT("application/json"), 405, "HTTP 405, application/json"},
		{"HTTP 401, a gateway's JSON without a code", false, EZizevaConnectCode::Unauthenticated, TEXT("Unauthorized"), TEXT("application/json"), 401, ""},
		{"HTTP 400, a gateway's JSON without a code", false, EZizevaConnectCode::Internal, TEXT("Bad Request"), TEXT("application/json"), 400, "HTTP 400, application/json"},
		{"the protocol's not_found", false, EZizevaConnectCode::NotFound, TEXT("no such procedure"), TEXT("application/json"), 0, "not_found: no such procedure"},
		{"the protocol's unimplemented", false, EZizevaConnectCode::Unimplemented, TEXT("zizeva.auth.v1.AuthService/ExchangeApiKey is not implemented"), TEXT("application/json"), 0,
			"unimplemented: zizeva.auth.v1.AuthService/ExchangeApiKey is not implemented"},
		// A success status not in the call's codec is a front's answer, read with its status.
		{"a success status with a page", false, EZizevaConnectCode::Unknown, TEXT("HTTP 200 in text/html; charset=utf-8, not in the call's application/proto"), TEXT("text/html; charset=utf-8"),
			200, "an answer with text/html; charset=utf-8 instead of the protocol's"},
		{"a success status without a Content-Type", false, EZizevaConnectCode::Unknown, TEXT("HTTP 200 without a Content-Type, not in the call's application/proto"), TEXT(""), 200,
			"an answer with no Content-Type instead of the protocol's"},
		{"a success status in the protocol's other codec", false, EZizevaConnectCode::Internal, TEXT("HTTP 200 in application/json, not in the call's application/proto"),
			TEXT("application/json"), 200, "an answer with application/json that is not the sign-in's"},
		// A redirect the HTTP module could not follow with the sign-in's body, and one answered as it is (no Location).
		{"a redirect not followed", false, EZizevaConnectCode::Unknown, TEXT("HTTP 307: a redirect, which the HTTP module cannot follow with the request's body"), TEXT(""), 307,
			"HTTP 307, a redirect, which the sign-in does not follow"},
		{"a redirect answered", false, EZizevaConnectCode::Unknown, TEXT("HTTP 302"), TEXT("text/html"), 302, "HTTP 302, a redirect, which the sign-in does not follow"},
		{"a success status with JSON of another API", false, EZizevaConnectCode::Internal, TEXT("failed to decode response payload"), TEXT("application/json"), 0,
			"an answer with application/json that is not the sign-in's"},
		{"a success without an access token", true, EZizevaConnectCode::Ok, TEXT(""), TEXT("application/json"), 0, "an answer without an access token"},
	};
}

TEST(HostSignIn, AnswersNoZizevaApiGivesEndTheWaitAndOthersDoNot)
{
	for (const FSignInAnswer& Answer : Answers)
	{
		FHostCallWatcher::FAttempt Attempt;
		Attempt.bOk = Answer.bOk;
		Attempt.Error.Domain = EZizevaProtoErrorDomain::Rpc;
		Attempt.Error.RawCode = static_cast<int32>(Answer.Code);
		Attempt.Error.Message = Answer.Message;
		Attempt.ContentType = Answer.ContentType;
		Attempt.Error.HttpStatus = Answer.HttpStatus;
		EXPECT_EQ(std::string(TCHAR_TO_UTF8(*FHostJob::SignInDeadEnd(Attempt))), Answer.DeadEnd) << Answer.What;
	}

	// The plugin's own errors (a cancelled call, a deadline it set) are no answer of the URL.
	FHostCallWatcher::FAttempt Local;
	Local.Error.Domain = EZizevaProtoErrorDomain::Local;
	Local.Error.RawCode = static_cast<int32>(EZizevaConnectCode::DeadlineExceeded);
	Local.Error.Message = TEXT("deadline exceeded");
	EXPECT_TRUE(FHostJob::SignInDeadEnd(Local).IsEmpty());
}

TEST(HostSignIn, OnlyAHostNameIsLookedUp)
{
	// Without a proxy the HTTP module resolves the URL's host itself.
	ZizevaSessionTest::FScopedEnv AllProxy("all_proxy", nullptr);
	ZizevaSessionTest::FScopedEnv AllProxyUpper("ALL_PROXY", nullptr);
	ZizevaSessionTest::FScopedEnv HttpProxy("http_proxy", nullptr);
	ZizevaSessionTest::FScopedEnv HttpsProxy("https_proxy", nullptr);
	ZizevaSessionTest::FScopedEnv HttpsProxyUpper("HTTPS_PROXY", nullptr);
	struct FCase
	{
		const TCHAR* Url;
		const char* Name;
	};
	const FCase Cases[] = {
		{TEXT("http://127.0.0.1:8080"), ""},
		{TEXT("http://127.0.0.1"), ""},
		{TEXT("https://10.0.0.7/api"), ""},
		// Other forms of an IPv4 address that the HTTP module takes for one.
		{TEXT("http://127.1:9"), ""},
		{TEXT("http://0x7f000001:9/"), ""},
		{TEXT("http://[::1]:9/"), ""},
		{TEXT("https://api.example.test/v1"), "api.example.test"},
		{TEXT("http://localhost:9"), "localhost"},
		// Names that only look like numbers in part.
		{TEXT("http://1.2.3.4.example:9"), "1.2.3.4.example"},
		{TEXT("http://cafe.dead:9"), "cafe.dead"},
		{TEXT("http://256.1.1.1:9"), "256.1.1.1"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(std::string(TCHAR_TO_UTF8(*FHostJob::NameToResolve(Case.Url))), Case.Name) << TCHAR_TO_UTF8(Case.Url);
	}

	// A proxy for the URL's scheme resolves the name instead; one for the other scheme does not.
	ZizevaSessionTest::FScopedEnv Proxy("http_proxy", "http://127.0.0.1:3128");
	EXPECT_TRUE(FHostJob::NameToResolve(TEXT("http://api.example.test")).IsEmpty());
	EXPECT_EQ(std::string(TCHAR_TO_UTF8(*FHostJob::NameToResolve(TEXT("https://api.example.test")))), "api.example.test");
}

namespace
{
	/** The host's job in front of the editor module, on the virtual clock, with an API key and a service that is down. */
	class FHostSignInWaitTest : public ::testing::Test
	{
	protected:
		FHostSignInWaitTest()
			: ApiKey("ZIZEVA_API_KEY", "zzv_host_sign_in_wait")
			, Url(FString::Printf(TEXT("http://127.0.0.1:%d"), ZizevaTest::ClosedLoopbackPort()))
			, Environment(Url)
		{
		}

		void SetUp() override
		{
			FStandInSlate::Initialize();
			ASSERT_TRUE(FStandInPlugins::AddPlugin(TEXT(ZIZEVA_SOURCE_DIR "/Zizeva.uplugin")));
		}

		void TearDown() override
		{
			if (FModuleManager::Get().IsModuleLoaded(EditorModule))
			{
				FModuleManager::Get().UnloadModule(EditorModule);
			}
			FHostEditor::Stop();
			FStandInAssetRegistry::Reset();
			FStandInSlate::Shutdown();
			FStandInPlugins::RemoveAll();
		}

		const FName EditorModule = FName(TEXT("ZizevaEditor"));
		ZizevaTest::FScopedVirtualClock VirtualClock;
		ZizevaSessionTest::FScopedStateDir StateDir;
		ZizevaSessionTest::FScopedEnv ApiKey;
		FString Url;
		ZizevaSessionTest::FScopedEnvironment Environment;
	};
}

TEST_F(FHostSignInWaitTest, AServiceThatStaysDownIsWaitedForTheSignInStepsLimit)
{
	TSharedRef<FHostSequence> Sequence = MakeShared<FHostSequence>();
	FString Error;
	ASSERT_TRUE(FHostSequence::LoadFromFile(TEXT(ZIZEVA_SOURCE_DIR "/Host/Samples/DemoSequence.json"), *Sequence, Error)) << TCHAR_TO_UTF8(*Error);
	// The runtime modules first, as the host loads them: the protobuf module registers the messages the calls encode.
	for (const TCHAR* Module : {TEXT("ZizevaProtobuf"), TEXT("ZizevaProto"), TEXT("ZizevaConnect"), TEXT("ZizevaCentrifuge"), TEXT("Zizeva")})
	{
		ASSERT_NE(FModuleManager::Get().LoadModule(FName(Module)), nullptr) << TCHAR_TO_UTF8(Module);
	}
	FHostEditor::Start(*Sequence);
	ASSERT_NE(FModuleManager::Get().LoadModule(EditorModule), nullptr);
	ASSERT_TRUE(FZizevaEditorModule::GetServices().IsValid());

	// Each attempt is refused at once; the session tries again and again while the step waits for it.
	const TSharedRef<FHostJob> Job = FHostJob::Create(FZizevaEditorModule::GetServices().ToSharedRef(), Sequence, FHostJob::FOptions());
	const double StartedAt = FPlatformTime::Seconds();
	::testing::internal::CaptureStdout();
	Job->Start();
	const bool bEnded = ZizevaTest::StepVirtualUntil([&Job]() { return Job->IsFinished(); }, 90.0, 0.25);
	const std::string Report = ::testing::internal::GetCapturedStdout();
	ASSERT_TRUE(bEnded) << "the job did not end";
	const double Waited = FPlatformTime::Seconds() - StartedAt;
	EXPECT_GE(Waited, 60.0);
	EXPECT_LT(Waited, 61.0);
	EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Job->Verdict())), "FAILED: no sign-in within 60 s at " + std::string(TCHAR_TO_UTF8(*Url))
		+ " (last answer: [rpc:unavailable] HTTP request failed (no response)); check --api-url, its scheme too (https:// for a service that speaks plain HTTP, or"
		  " the reverse), and that the service runs there");
	// Some sixty attempts failed alike: the report says so once.
	const std::string Retry = "  sign-in: Zizeva unreachable \u2014 retrying (last answer: [rpc:unavailable] HTTP request failed (no response))\n";
	size_t Retries = 0;
	for (size_t At = Report.find("  sign-in: "); At != std::string::npos; At = Report.find("  sign-in: ", At + 1))
	{
		++Retries;
		EXPECT_EQ(Report.compare(At, Retry.size(), Retry), 0) << Report.substr(At, Report.find('\n', At) - At);
	}
	EXPECT_EQ(Retries, 1u) << Report;
}

// A time limit that comes before the sign-in's own names the step and its last failure, and what to check as the step's
// limit does: a wrong scheme is waited out as a service that is down.
TEST_F(FHostSignInWaitTest, ATimeLimitBeforeTheSignInsOwnNamesTheScheme)
{
	TSharedRef<FHostSequence> Sequence = MakeShared<FHostSequence>();
	FString Error;
	ASSERT_TRUE(FHostSequence::LoadFromFile(TEXT(ZIZEVA_SOURCE_DIR "/Host/Samples/DemoSequence.json"), *Sequence, Error)) << TCHAR_TO_UTF8(*Error);
	for (const TCHAR* Module : {TEXT("ZizevaProtobuf"), TEXT("ZizevaProto"), TEXT("ZizevaConnect"), TEXT("ZizevaCentrifuge"), TEXT("Zizeva")})
	{
		ASSERT_NE(FModuleManager::Get().LoadModule(FName(Module)), nullptr) << TCHAR_TO_UTF8(Module);
	}
	FHostEditor::Start(*Sequence);
	ASSERT_NE(FModuleManager::Get().LoadModule(EditorModule), nullptr);
	const TSharedRef<FHostJob> Job = FHostJob::Create(FZizevaEditorModule::GetServices().ToSharedRef(), Sequence, FHostJob::FOptions());
	::testing::internal::CaptureStdout();
	Job->Start();
	ZizevaTest::StepVirtualUntil([]() { return false; }, 10.0, 0.25);
	ASSERT_FALSE(Job->IsFinished());
	Job->StopAtTimeLimit(10.0);
	::testing::internal::GetCapturedStdout();
	ASSERT_TRUE(Job->IsFinished());
	EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Job->Verdict())),
		"FAILED: the job did not finish within 10 s, still waiting for sign-in (the last of its calls to fail: ExchangeApiKey, [rpc:unavailable] HTTP request failed (no response));"
		" check --api-url, its scheme too (https:// for a service that speaks plain HTTP, or the reverse), and that the service runs there");
}
