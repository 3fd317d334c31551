// The browser sign-in without outside peers: PKCE values, the authorization URL, the loopback listener
// over real sockets, the browser wait and its end, the stored issuer session, the token-answer verdicts.
#include "ZizevaAuthFlowTestSupport.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "StandIn/StandInLog.h"
#include "StandIn/StandInPlatform.h"
#include "StandIn/StandInStringPrinters.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/rand.h>
#pragma GCC diagnostic pop

#include <chrono>
#include <filesystem>
#include <thread>

using namespace ZizevaAuthFlowTest;

namespace
{
	// The suites also spell the callback ports out as the literals 47391 to 47395, in stored state
	// files, port blockers and one expected message, so a change of the range in the flow has to
	// be followed there too.
	constexpr int First = FZizevaAuthFlow::FirstCallbackPort;
	constexpr int Last = FZizevaAuthFlow::LastCallbackPort;

	/** Makes OpenSSL's random generator fail while it lives. */
	class FFailingRandom
	{
	public:
		// Copies the current method table and swaps one entry, so the other calls of the generator
		// keep working. OpenSSL keeps the pointer it is given, not a copy of the table: Method has
		// to be a member that stays at its address until the destructor has put Previous back.
		FFailingRandom()
		{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
			Previous = RAND_get_rand_method();
			Method = *Previous;
			// RAND_bytes reports success as 1, so 0 is its failure; the buffer is left as it was.
			Method.bytes = [](unsigned char*, int) { return 0; };
			RAND_set_rand_method(&Method);
#pragma GCC diagnostic pop
		}
		~FFailingRandom()
		{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
			RAND_set_rand_method(Previous);
#pragma GCC diagnostic pop
		}

	private:
		const RAND_METHOD* Previous = nullptr;
		RAND_METHOD Method{};
	};

	/** Counts LaunchURL calls while it lives and answers each with Error. */
	class FLaunchRecorder
	{
	public:
		// The handler captures this object, so it must stay where it was built until its
		// destructor hands the earlier handler back. Two recorders alive at once have to end in
		// reverse order, or the wrong handler would stay installed.
		explicit FLaunchRecorder(FString InError = FString())
			: Error(MoveTemp(InError))
		{
			Previous = FStandInPlatform::SetLaunchURLHandler([this](const FString& Url, const FString&)
			{
				Urls.Add(Url);
				return Error;
			});
		}
		~FLaunchRecorder() { FStandInPlatform::SetLaunchURLHandler(MoveTemp(Previous)); }
		TArray<FString> Urls;

	private:
		FString Error;
		FStandInPlatform::FLaunchURLHandler Previous;
	};

	/**
	 * Whether every callback port can be listened on, waiting for a taken port to come free. Tests running
	 * beside these make outgoing connections, and the system picks their local ports from a range that holds
	 * the callback ports: a port can be taken with nothing listening on it, for as long as the connection
	 * lives and for a minute after it closes (TIME_WAIT), and the sign-in's listener does not bind over such a
	 * connection. So each port is tried with a bind as the listener's, for a while.
	 */
	bool AllFree()
	{
		// Ten seconds more than the minute a closed connection can hold a port, so one that closed
		// just before the test still comes free within the wait.
		const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(70);
		for (;;)
		{
			bool bAll = true;
			// Each blocker is a temporary that closes its socket at the end of the statement, so
			// no port stays held by the check itself. The pass stops at the first taken port, as
			// the answer is then known.
			for (int Port = First; Port <= Last && bAll; ++Port)
			{
				bAll = FPortBlocker(Port, FPortBlocker::EMode::Exclusive).IsHeld();
			}
			// The deadline is looked at after a pass over the ports, so there is at least one
			// pass. The result is true for that moment only: nothing reserves the ports between
			// this return and the start of the sign-in.
			if (bAll || std::chrono::steady_clock::now() >= Deadline)
			{
				return bAll;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(200));
		}
	}

	FString ReadText(const FString& Path)
	{
		// The result of the load is dropped, so a file that is not there reads as empty text. A
		// check that some text is absent therefore also holds when there is no file.
		FString Text;
		FFileHelper::LoadFileToString(Text, *Path);
		return Text;
	}

	// Returns void because ASSERT_TRUE needs that. A failed write leaves this helper alone and
	// marks the test as failed; the calling test runs on.
	void WriteText(const FString& Path, const FString& Text)
	{
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, *Path));
	}

	// Gives an empty text both for an answer without the blank line that ends the headers and for
	// one whose body is empty.
	std::string HttpBody(const std::string& Answer)
	{
		const size_t At = Answer.find("\r\n\r\n");
		return At == std::string::npos ? std::string() : Answer.substr(At + 4);
	}
}

// ---------------------------------------------------------------------------------------------------------
// PKCE values and the verdicts on token answers

TEST(ZizevaAuthFlowPkce, RandomTextIsBase64UrlOfTheRightLength)
{
	// Base64url without padding takes 4 characters for 3 bytes and one more than the bytes left
	// over. 16 bytes are five groups and one byte: 20 + 2 = 22. 32 bytes are ten groups and two
	// bytes: 40 + 3 = 43. Zero bytes are no failure: the old text has to be replaced by an empty
	// one.
	const std::pair<int32, int32> Cases[] = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {16, 22}, {32, 43}};
	for (const auto& [Bytes, Chars] : Cases)
	{
		FString Text = TEXT("unchanged");
		ASSERT_TRUE(FZizevaAuthFlowTestAccess::RandomUrlSafe(Bytes, Text));
		EXPECT_EQ(Text.Len(), Chars) << Bytes;
		EXPECT_TRUE(IsUrlSafe(Text)) << Utf8(Text);
	}
	// With 32 random bytes each, two equal draws are out of the question in practice, so equality
	// would mean a generator that repeats itself.
	FString A, B;
	ASSERT_TRUE(FZizevaAuthFlowTestAccess::RandomUrlSafe(32, A));
	ASSERT_TRUE(FZizevaAuthFlowTestAccess::RandomUrlSafe(32, B));
	EXPECT_NE(A, B);
}

// The hash is taken over the characters of the verifier as they stand, not over the bytes they
// encode. An issuer that computes the challenge by the same standard would otherwise refuse the
// exchange.
TEST(ZizevaAuthFlowPkce, ChallengeIsTheS256TransformOfRfc7636)
{
	// RFC 7636 appendix B.
	EXPECT_EQ(FZizevaAuthFlowTestAccess::Sha256Base64Url(TEXT("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
		TEXT("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
	// SHA-256 of the empty text, base64url without padding.
	EXPECT_EQ(FZizevaAuthFlowTestAccess::Sha256Base64Url(FString()), TEXT("47DEQpj8HBSa-_TImW-5JCeuQeRkm5NMpJWZG3hSuFU"));
}

// On failure the output must keep its old value as well as the call returning false, so a caller
// cannot pick up a partly filled text as a secret.
TEST(ZizevaAuthFlowPkce, GeneratorFailureGivesNoText)
{
	FFailingRandom Failing;
	FString Text = TEXT("unchanged");
	EXPECT_FALSE(FZizevaAuthFlowTestAccess::RandomUrlSafe(32, Text));
	EXPECT_EQ(Text, TEXT("unchanged"));
}

// The verdict comes from status and body together. A 2xx answer is a grant only with a non-empty
// access token. A rejection needs status 400 or 401 and one of the listed error codes, in either
// letter case. The other answers in the table count as passing trouble, which says nothing about
// the grant itself.
TEST(ZizevaAuthFlowTokenAnswers, Verdicts)
{
	using E = EZizevaHydraTokenResult;
	struct FCase
	{
		int32 Status;
		const TCHAR* Body;
		E Expected;
	};
	// The rows with invalid_grant show that the error code alone does not decide: with 400 it is
	// Rejected, with 403, 503 or -1 it is Transient. The reverse holds too: a 400 with
	// temporarily_unavailable, with HTML or without an error field stays Transient.
	const FCase Cases[] = {
		{200, TEXT("{\"access_token\":\"at\",\"refresh_token\":\"rt\",\"token_type\":\"Bearer\"}"), E::Granted},
		{201, TEXT("{\"access_token\":\"at\"}"), E::Granted},
		{200, TEXT("{\"access_token\":\"\"}"), E::Transient},
		{200, TEXT("{\"token_type\":\"Bearer\"}"), E::Transient},
		{200, TEXT("<html>captive portal</html>"), E::Transient},
		{400, TEXT("{\"error\":\"invalid_grant\",\"error_description\":\"grant request is invalid\"}"), E::Rejected},
		{400, TEXT("{\"error\":\"INVALID_GRANT\"}"), E::Rejected},
		{400, TEXT("{\"error\":\"invalid_request\"}"), E::Rejected},
		{400, TEXT("{\"error\":\"unauthorized_client\"}"), E::Rejected},
		{400, TEXT("{\"error\":\"unsupported_grant_type\"}"), E::Rejected},
		{400, TEXT("{\"error\":\"invalid_scope\"}"), E::Rejected},
		{401, TEXT("{\"error\":\"invalid_client\"}"), E::Rejected},
		{401, TEXT("{\"error\":\"invalid_token\"}"), E::Rejected},
		{401, TEXT("{\"error\":\"token_inactive\"}"), E::Rejected},
		{0, TEXT(""), E::Transient},
		{-1, TEXT("{\"error\":\"invalid_grant\"}"), E::Transient},
		{500, TEXT("{\"error\":\"server_error\"}"), E::Transient},
		{502, TEXT("<html>bad gateway</html>"), E::Transient},
		{503, TEXT("{\"error\":\"invalid_grant\"}"), E::Transient},
		{429, TEXT("{\"error\":\"slow_down\"}"), E::Transient},
		{400, TEXT("<html>bad request</html>"), E::Transient},
		{401, TEXT(""), E::Transient},
		{400, TEXT("{\"error\":\"temporarily_unavailable\"}"), E::Transient},
		{400, TEXT("{\"error_description\":\"no code\"}"), E::Transient},
		{403, TEXT("{\"error\":\"invalid_grant\"}"), E::Transient},
		{404, TEXT("{\"error\":\"not_found\"}"), E::Transient},
		{302, TEXT("{}"), E::Transient},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FZizevaAuthFlow::ClassifyTokenResponse(Case.Status, Case.Body), Case.Expected) << Case.Status << " " << Utf8(Case.Body);
	}
}

TEST(ZizevaAuthFlowSilentRetry, DelaysDoubleUpToTheCap)
{
	// The delay is 5 s times 2 to the power of the attempt, at most 120 s: attempt 4 gives 80,
	// attempt 5 would give 160 and is cut to 120. Negative attempts count as 0. The huge ones make
	// sure that the doubling neither overflows nor wraps round to a short delay.
	const std::pair<int32, float> Cases[] = {{-3, 5.f}, {0, 5.f}, {1, 10.f}, {2, 20.f}, {3, 40.f}, {4, 80.f}, {5, 120.f}, {6, 120.f}, {7, 120.f}, {1000, 120.f}, {MAX_int32, 120.f}};
	for (const auto& [Attempt, Seconds] : Cases)
	{
		EXPECT_FLOAT_EQ(FZizevaAuthFlow::SilentRetryDelay(Attempt), Seconds) << Attempt;
	}
}

// ---------------------------------------------------------------------------------------------------------
// The browser wait: start, URL, listener, its ends

class ZizevaAuthFlowBrowser : public FAuthFlowFixture
{
};

TEST_F(ZizevaAuthFlowBrowser, StartPreparesTheUrlAndWaitsWithoutABrowser)
{
	// The fixture's lock only makes copies of this suite take turns. Another program can still sit
	// on a port, and the checks for First below would then fail for a reason outside the flow.
	if (!AllFree())
	{
		GTEST_SKIP() << "a sign-in callback port is taken by another program";
	}
	FLaunchRecorder Launches;
	// Attach gives the flow lambdas that point at this recorder. It is declared before the flow
	// because locals end in reverse order, so the reference to the flow goes first.
	FRecorder Events;
	FFlowRef Flow = NewFlow(Events);
	EXPECT_FALSE(Flow->IsBusy());
	EXPECT_FALSE(Flow->IsAwaitingBrowser());
	EXPECT_TRUE(Flow->GetAuthorizationUrl().IsEmpty());

	Flow->SignInInteractive(false);

	// Nothing has been pumped since the call: both statuses have to be reported before
	// SignInInteractive returns, and neither is final.
	ASSERT_EQ(Events.Statuses.size(), 2u);
	EXPECT_EQ(Events.Statuses[0].Message, TEXT("Starting sign-in..."));
	EXPECT_EQ(Events.Statuses[1].Message, TEXT("Waiting for browser sign-in..."));
	EXPECT_EQ(Events.FinalCount(), 0);
	EXPECT_EQ(Launches.Urls.Num(), 0);
	EXPECT_TRUE(Flow->IsBusy());
	EXPECT_TRUE(Flow->IsAwaitingBrowser());

	const FString Url = Flow->GetAuthorizationUrl();
	EXPECT_TRUE(Url.StartsWith(TEXT("http://127.0.0.1:9/issuer/oauth2/auth?client_id=zizeva-unreal-plugin&response_type=code&redirect_uri="), ESearchCase::CaseSensitive)) << Utf8(Url);
	EXPECT_TRUE(Url.EndsWith(TEXT("&code_challenge_method=S256"), ESearchCase::CaseSensitive)) << Utf8(Url);
	EXPECT_EQ(QueryValue(Url, TEXT("redirect_uri")), FString::Printf(TEXT("http%%3A%%2F%%2F127.0.0.1%%3A%d%%2Fcallback"), First));
	EXPECT_EQ(QueryValue(Url, TEXT("scope")), TEXT("openid%20offline_access%20zizeva.read%20zizeva.generate"));
	const FString State = QueryValue(Url, TEXT("state"));
	const FString Challenge = QueryValue(Url, TEXT("code_challenge"));
	// 22 characters are the encoded length of 16 bytes, 43 that of a 32-byte SHA-256 digest.
	EXPECT_EQ(State.Len(), 22);
	EXPECT_EQ(Challenge.Len(), 43);
	EXPECT_TRUE(IsUrlSafe(State) && IsUrlSafe(Challenge));
	EXPECT_EQ(State, FZizevaAuthFlowTestAccess::ExpectedState(*Flow));
	// The URL carries only the hash. The verifier stays in the flow, and hashing it again shows
	// that the two belong together.
	EXPECT_EQ(Challenge, FZizevaAuthFlowTestAccess::Sha256Base64Url(FZizevaAuthFlowTestAccess::CodeVerifier(*Flow)));
	// The probe is a real connection that closes without sending a request. It must not end the
	// wait: the next attempt still finds this one running and cancels it.
	EXPECT_TRUE(IsListening(First));

	// The callback port is recorded as soon as the listener is up.
	EXPECT_TRUE(ReadText(AuthFile()).Contains(FString::Printf(TEXT("\"callbackPort\": %d"), First)));

	// A second attempt cancels the first and uses new values, on the same port.
	Flow->SignInInteractive(false);
	// Two statuses from the first start, one for its cancellation and two from the second start
	// make five. The cancellation has to come before the new start, so that listeners see one
	// attempt end before the next begins.
	ASSERT_GE(Events.Statuses.size(), 5u);
	EXPECT_TRUE(Events.Statuses[2].bFinal);
	EXPECT_EQ(Events.Statuses[2].Message, TEXT("Sign-in cancelled"));
	EXPECT_EQ(Events.Statuses[3].Message, TEXT("Starting sign-in..."));
	EXPECT_NE(QueryValue(Flow->GetAuthorizationUrl(), TEXT("state")), State);
	EXPECT_NE(QueryValue(Flow->GetAuthorizationUrl(), TEXT("code_challenge")), Challenge);
	// There is no wait for the stopped listener between the attempts, so the flow itself has to
	// get the port back from the cancelled one instead of moving on to the next in the range.
	EXPECT_EQ(FZizevaAuthFlowTestAccess::CallbackPort(*Flow), First);

	Flow->CancelSignIn();
	EXPECT_EQ(Events.LastFinalMessage(), TEXT("Sign-in cancelled"));
	EXPECT_FALSE(Flow->IsBusy());
	EXPECT_FALSE(Flow->IsAwaitingBrowser());
	EXPECT_TRUE(Flow->GetAuthorizationUrl().IsEmpty());
	// A stopped listener ends on a worker, so a plain IsListening here could still reach it. The
	// helper waits for that end first.
	EXPECT_FALSE(IsListeningAfterStop(*Flow, First));

	// Idle: cancelling again says nothing.
	const size_t Before = Events.Statuses.size();
	Flow->CancelSignIn();
	EXPECT_EQ(Events.Statuses.size(), Before);
}

TEST_F(ZizevaAuthFlowBrowser, BrowserLaunchAndItsFailure)
{
	if (!AllFree())
	{
		GTEST_SKIP() << "a sign-in callback port is taken by another program";
	}
	{
		// This block has its own recorder and flow so that both are gone before the failing launch
		// is set up: the launch handlers then nest properly and the first flow no longer holds the
		// port.
		FLaunchRecorder Launches;
		FRecorder Events;
		FFlowRef Flow = NewFlow(Events);
		Flow->SignInInteractive(true);
		ASSERT_EQ(Launches.Urls.Num(), 1);
		EXPECT_EQ(Launches.Urls[0], Flow->GetAuthorizationUrl());
		Flow->CancelSignIn();
	}
	// The URL handed to the browser names the callback port, so by the time the launch fails there
	// is a whole attempt to undo. The checks below go through what must be gone: the busy state,
	// the browser wait, the URL and the listener.
	FLaunchRecorder Launches(TEXT("no browser installed"));
	FRecorder Events;
	FFlowRef Flow = NewFlow(Events);
	Flow->SignInInteractive(true);
	EXPECT_EQ(Events.LastFinalMessage(), TEXT("Could not open browser: no browser installed"));
	EXPECT_FALSE(Flow->IsBusy());
	EXPECT_FALSE(Flow->IsAwaitingBrowser());
	EXPECT_TRUE(Flow->GetAuthorizationUrl().IsEmpty());
	EXPECT_FALSE(IsListeningAfterStop(*Flow, First));
}

TEST_F(ZizevaAuthFlowBrowser, RandomGeneratorFailureFailsTheSignIn)
{
	FRecorder Events;
	FFlowRef Flow = NewFlow(Events);
	{
		// The generator is replaced for the whole process, so the scope covers just the call that
		// has to see it fail.
		FFailingRandom Failing;
		Flow->SignInInteractive(false);
	}
	ASSERT_EQ(Events.FinalCount(), 1);
	EXPECT_EQ(Events.LastFinalMessage(), TEXT("Could not start sign-in: the system's secure random generator failed"));
	EXPECT_FALSE(Flow->IsBusy());
	EXPECT_FALSE(Flow->IsAwaitingBrowser());
	EXPECT_TRUE(Flow->GetAuthorizationUrl().IsEmpty());
	EXPECT_FALSE(FZizevaAuthFlowTestAccess::HasListener(*Flow));
	// State and verifier are made from random text; after a failure neither may be left over for a
	// later attempt to use.
	EXPECT_TRUE(FZizevaAuthFlowTestAccess::CodeVerifier(*Flow).IsEmpty());
	EXPECT_TRUE(FZizevaAuthFlowTestAccess::ExpectedState(*Flow).IsEmpty());
}

TEST_F(ZizevaAuthFlowBrowser, PortsInUse)
{
	if (!AllFree())
	{
		GTEST_SKIP() << "a sign-in callback port is taken by another program";
	}
	{
		// The port used last (from the state file) is tried first; when it is taken the range follows in order.
		WriteText(AuthFile(), TEXT("{\"version\":3,\"issuer\":\"http://127.0.0.1:9/issuer\",\"callbackPort\":47393}"));
		FRecorder Events;
		FFlowRef Flow = NewFlow(Events);
		// The flow takes the port from the state file when it is built, so the file has to be
		// written before NewFlow.
		EXPECT_EQ(FZizevaAuthFlowTestAccess::CallbackPort(*Flow), 47393);
		Flow->SignInInteractive(false);
		EXPECT_EQ(FZizevaAuthFlowTestAccess::CallbackPort(*Flow), 47393);
		Flow->CancelSignIn();
		// Without this wait the blocker below could find the port still held by the flow's own
		// listener and fail to bind.
		FZizevaAuthFlowTestAccess::AwaitStoppedListeners(*Flow);

		// The other program lets reusable sockets share its port: the listener, which is not reusable, still
		// finds it taken, so the browser's redirect cannot reach that program.
		FPortBlocker Taken(47393);
		ASSERT_TRUE(Taken.IsHeld());
		Flow->SignInInteractive(false);
		// The search starts again at the beginning of the range, not after the taken port: with
		// 47393 blocked the flow gets 47391, not 47394.
		EXPECT_EQ(FZizevaAuthFlowTestAccess::CallbackPort(*Flow), First);
		EXPECT_TRUE(Flow->GetAuthorizationUrl().Contains(FString::Printf(TEXT("127.0.0.1%%3A%d%%2Fcallback"), First)));
		Flow->CancelSignIn();
	}
	{
		// Four of the five ports are held, so the flow has to walk the range to its end to find
		// the free one.
		FPortBlocker A(47391), B(47392), C(47393), D(47394);
		ASSERT_TRUE(A.IsHeld() && B.IsHeld() && C.IsHeld() && D.IsHeld());
		FRecorder Events;
		FFlowRef Flow = NewFlow(Events);
		Flow->SignInInteractive(false);
		EXPECT_EQ(FZizevaAuthFlowTestAccess::CallbackPort(*Flow), Last);
		Flow->CancelSignIn();
		FZizevaAuthFlowTestAccess::AwaitStoppedListeners(*Flow);

		FPortBlocker E(Last);
		ASSERT_TRUE(E.IsHeld());
		Flow->SignInInteractive(false);
		// The first final status is the cancellation above, the second the failure to listen; both
		// attempts report to the same recorder.
		EXPECT_EQ(Events.FinalCount(), 2);
		EXPECT_EQ(Events.LastFinalMessage(), TEXT("Could not listen on 127.0.0.1:47391-47395 (ports in use?)"));
		EXPECT_FALSE(Flow->IsBusy());
		EXPECT_FALSE(Flow->IsAwaitingBrowser());
	}
}

class ZizevaAuthFlowListener : public FAuthFlowFixture
{
protected:
	void SetUp() override
	{
		// The base comes first: it points the state directory and the issuer at the test, and the
		// flow reads its state file from there when it is built.
		FAuthFlowFixture::SetUp();
		Flow = NewFlow(Events);
		Flow->SignInInteractive(false);
		// The port is whichever one the flow got, so these tests also run while another program
		// holds First, and need no AllFree.
		Port = FZizevaAuthFlowTestAccess::CallbackPort(*Flow);
		ASSERT_TRUE(Flow->IsAwaitingBrowser()) << Utf8(Events.LastFinalMessage());
		State = Utf8(FZizevaAuthFlowTestAccess::ExpectedState(*Flow));
	}

	void TearDown() override
	{
		// Cancelled while the environment still points at the test. Flow must not be null here, so
		// a test that drops its flow has to put another in its place.
		Flow->CancelSignIn();
		FAuthFlowFixture::TearDown();
	}

	/** Pumps until the flow reports a final status or the bound passes. */
	bool WaitForFinal(double Seconds = 10.0)
	{
		// Counts the final statuses since the recorder was made, so it returns at once when an
		// earlier attempt has already ended. A test with several attempts has to wait for a higher
		// count.
		return ZizevaTest::PumpUntil([this] { return Events.FinalCount() > 0; }, Seconds);
	}

	// Declared before Flow, so it is destroyed after it: the flow's lambdas point here. Both go
	// before the base class lets go of the lock on the ports.
	FRecorder Events;
	TSharedPtr<FZizevaAuthFlow, ESPMode::ThreadSafe> Flow;
	int Port = 0;
	std::string State;
};

TEST_F(ZizevaAuthFlowListener, CodeWithTheRightStateGoesToTheIssuer)
{
	// Get blocks this thread without pumping, so the page has to come from the listener's own
	// thread. The flow moves on to the exchange only once WaitForFinal pumps.
	const std::string Answer = Get(Port, "/callback?code=abc%2Bdef&state=" + State + "&iss=x");
	// A search from the end that is limited to position 0 tests whether the answer starts with
	// this text, so the header lines and their order are fixed too.
	EXPECT_EQ(Answer.rfind("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 174\r\nConnection: close\r\n\r\n", 0), 0u) << Answer;
	EXPECT_EQ(HttpBody(Answer).size(), 174u);
	EXPECT_NE(Answer.find("Signed in to Zizeva"), std::string::npos);

	ASSERT_TRUE(WaitForFinal());
	const std::vector<FString> Messages = Events.Messages();
	EXPECT_NE(std::find(Messages.begin(), Messages.end(), FString(TEXT("Exchanging authorization code..."))), Messages.end());
	// Nothing answers at the configured issuer: the grant went out and failed without an answer.
	EXPECT_EQ(Events.LastFinalMessage(), TEXT("Token exchange failed: unknown"));
	EXPECT_FALSE(Flow->IsBusy());
	EXPECT_FALSE(IsListeningAfterStop(*Flow, Port));
}

TEST_F(ZizevaAuthFlowListener, StateIsComparedIgnoringCaseOnly)
{
	// Letters change case; digits, '-' and '_' have none and stay. The request below writes the
	// parameter names in capitals as well, so their case must not matter either.
	std::string Flipped = State;
	for (char& Char : Flipped)
	{
		Char = (char)(std::isupper((unsigned char)Char) ? std::tolower((unsigned char)Char) : std::toupper((unsigned char)Char));
	}
	Get(Port, "/callback?CODE=abc&STATE=" + Flipped);
	ASSERT_TRUE(WaitForFinal());
	// A failed exchange is the proof of the match: with a refused state the attempt would end in
	// the mismatch message and send no grant.
	EXPECT_EQ(Events.LastFinalMessage(), TEXT("Token exchange failed: unknown"));
}

TEST_F(ZizevaAuthFlowListener, WrongStateEndsTheAttempt)
{
	FStandInLogCapture Log;
	// The right state with one character more: a comparison that stopped at the expected length
	// would let it pass.
	const std::string Answer = Get(Port, "/callback?code=abc&state=" + State + "x");
	// The browser gets the same 174-byte page as for a good redirect, so the page does not tell
	// what the flow made of the state. The verdict shows in the status alone.
	EXPECT_NE(Answer.find("Content-Length: 174"), std::string::npos) << Answer;
	ASSERT_TRUE(WaitForFinal());
	EXPECT_EQ(Events.LastFinalMessage(), TEXT("State mismatch in OAuth callback"));
	const std::vector<FString> Messages = Events.Messages();
	// A code that came with a wrong state must not be redeemed. Neither the status of the exchange
	// nor the log entry of a token request may appear.
	EXPECT_EQ(std::find(Messages.begin(), Messages.end(), FString(TEXT("Exchanging authorization code..."))), Messages.end());
	EXPECT_FALSE(Log.Contains(TEXT("Hydra token request")));
	EXPECT_FALSE(IsListeningAfterStop(*Flow, Port));
}

TEST_F(ZizevaAuthFlowListener, ErrorFromTheIssuer)
{
	// The description is sent along but is not part of the reported message, which carries the
	// error code alone.
	const std::string Answer = Get(Port, "/callback?error=access_denied&error_description=The+user+declined&state=" + State);
	EXPECT_NE(Answer.find("Content-Length: 153\r\n"), std::string::npos) << Answer;
	EXPECT_EQ(HttpBody(Answer).size(), 153u);
	EXPECT_NE(Answer.find("Sign-in failed"), std::string::npos);
	ASSERT_TRUE(WaitForFinal());
	EXPECT_EQ(Events.LastFinalMessage(), TEXT("Sign-in failed: access_denied"));
	EXPECT_EQ(Events.FinalCount(), 1);
	EXPECT_FALSE(IsListeningAfterStop(*Flow, Port));
}

TEST_F(ZizevaAuthFlowListener, ABrowserThatClosesAfterThePageLeavesThePortFreeForTheNextSignIn)
{
	// A browser keeps the connection until the whole page has come and then closes it. The listener waits for
	// that instead of closing first, so no closed connection holds the port, which the listener (not reusable)
	// could not bind again for a minute.
	const int Fd = ConnectLoopback(Port);
	// Works on the socket directly because Exchange ends its sending side before it reads. Here
	// the connection stays open both ways until the page is complete, as with a browser.
	ASSERT_GE(Fd, 0);
	const std::string Request = "GET /callback?error=access_denied&state=" + State + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
	ASSERT_EQ(send(Fd, Request.data(), Request.size(), 0), (ssize_t)Request.size());
	timeval Timeout{10, 0};
	setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &Timeout, sizeof(Timeout));
	std::string Answer;
	char Buffer[4096];
	// Stops at the known length of the page, not at the end of the stream: reading on would wait
	// for the listener to close first, which is the order this test must avoid. A closed
	// connection or ten seconds of silence fails the assertion inside.
	while (Answer.find("\r\n\r\n") == std::string::npos || HttpBody(Answer).size() < 153u)
	{
		const ssize_t Read = recv(Fd, Buffer, sizeof(Buffer), 0);
		ASSERT_GT(Read, 0) << "the page ended early: " << Answer;
		Answer.append(Buffer, (size_t)Read);
	}
	// The side that closes first is the one left in TIME_WAIT. Closing here puts that on the
	// client's own local port, not on the callback port.
	close(Fd);
	EXPECT_EQ(HttpBody(Answer).size(), 153u) << Answer;
	ASSERT_TRUE(WaitForFinal());
	EXPECT_EQ(Events.LastFinalMessage(), TEXT("Sign-in failed: access_denied"));
	FZizevaAuthFlowTestAccess::AwaitStoppedListeners(*Flow);
	// Binds without address reuse, so it fails for a port that a closed connection still holds,
	// just as the next sign-in's listener would.
	EXPECT_TRUE(FPortBlocker(Port, FPortBlocker::EMode::Exclusive).IsHeld()) << "a closed connection still holds the port";
}

TEST_F(ZizevaAuthFlowListener, StrayRequestsGetTheFailurePageAndTheWaitGoesOn)
{
	const std::string Strays[] = {
		std::string(),                                                   // connects and sends nothing
		"GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",          // no query
		"POST /callback?code=abc&state=" + State + " HTTP/1.1\r\n\r\n",  // another method
		"GET /callback?code=abc&state=" + State,                          // no CR LF
		"GET /callback?codex=1&&=2&state HTTP/1.1\r\n\r\n",              // no value for code
		"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03",                  // a TLS hello
	};
	for (const std::string& Stray : Strays)
	{
		// One after the other on the same listener: each answer also shows that the request before
		// it did not stop the listener. Exchange ends its sending side, so even the connection
		// without data gets its answer promptly.
		const std::string Answer = Exchange(Port, Stray);
		EXPECT_NE(Answer.find("Content-Length: 153\r\n"), std::string::npos) << Stray;
	}
	// There is no condition to wait for when nothing should happen. The short pumping lets
	// anything the listener may have handed to the game thread run before the checks.
	ZizevaTest::PumpFor(0.2);
	EXPECT_EQ(Events.FinalCount(), 0);
	EXPECT_TRUE(Flow->IsAwaitingBrowser());

	// The real redirect still decides the attempt, whatever came before it; later ones change nothing.
	Get(Port, "/callback?x&code=first&code=abc&&state=" + State);
	// The query mixes a name without a value, a repeated code and an empty piece. Reaching the
	// token exchange shows that the state was still found among them.
	ASSERT_TRUE(WaitForFinal());
	EXPECT_EQ(Events.LastFinalMessage(), TEXT("Token exchange failed: unknown"));
	EXPECT_EQ(Events.FinalCount(), 1);
}

TEST_F(ZizevaAuthFlowListener, RedirectAfterTheWaitEndedChangesNothing)
{
	Flow->CancelSignIn();
	ASSERT_EQ(Events.FinalCount(), 1);
	// The port is closed now; a late hand-off straight to the game thread is ignored too.
	EXPECT_FALSE(IsListeningAfterStop(*Flow, Port));
	Flow->SignInInteractive(false);
	Port = FZizevaAuthFlowTestAccess::CallbackPort(*Flow);
	const std::string NewState = Utf8(FZizevaAuthFlowTestAccess::ExpectedState(*Flow));
	Get(Port, "/callback?code=abc&state=" + NewState);
	// Neither Get pumps, so the game thread deals with the first redirect only after both were
	// sent. The error comes second and must not replace the outcome of the code.
	Get(Port, "/callback?error=access_denied");
	// The cancellation above already counts as a final status, so WaitForFinal returns at once;
	// the wait for a count of two is the one that covers the second attempt. The pumping after it
	// gives a third status time to show up.
	ASSERT_TRUE(WaitForFinal(10.0) && ZizevaTest::PumpUntil([this] { return Events.FinalCount() >= 2; }));
	ZizevaTest::PumpFor(0.3);
	EXPECT_EQ(Events.FinalCount(), 2);
	EXPECT_EQ(Events.LastFinalMessage(), TEXT("Token exchange failed: unknown"));
}

TEST_F(ZizevaAuthFlowListener, DestroyingTheFlowFreesThePortAndSaysNothing)
{
	const size_t Before = Events.Statuses.size();
	// Drops the fixture's reference without a cancel before it. The port is then probed with no
	// further wait, so destroying the flow has to end the listener before Reset returns.
	Flow.Reset();
	EXPECT_EQ(Events.Statuses.size(), Before);
	EXPECT_FALSE(IsListening(Port));
	// TearDown calls CancelSignIn through this pointer, so it needs a flow again. This one is idle
	// and reports nothing.
	Flow = NewFlow(Events);
}

TEST_F(ZizevaAuthFlowListener, TheCodesArrivalHoldsUpNoFrame)
{
	// The listener's thread waits for connections in steps and sees the request to stop only between them, or after
	// a connection it serves: a browser that also opens a connection it sends nothing on (as Chromium may) keeps it
	// reading for seconds. The game thread does not wait for either.
	struct FCase
	{
		const char* Name;
		bool bIdleConnection;
	};
	const FCase Cases[] = {
		{"the redirect alone", false},
		{"the redirect and an idle connection after it", true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The first case uses the attempt SetUp started. That one has ended when the second case
		// begins, so a new flow is built for it.
		if (!Flow->IsAwaitingBrowser())
		{
			// Emptied because the final status of the case before would end the pump below at
			// once. The recorder is assigned in place, so the pointer the old flow holds stays
			// valid until that flow is replaced.
			Events = FRecorder();
			Flow = NewFlow(Events);
			Flow->SignInInteractive(false);
			ASSERT_TRUE(Flow->IsAwaitingBrowser()) << Utf8(Events.LastFinalMessage());
			Port = FZizevaAuthFlowTestAccess::CallbackPort(*Flow);
			State = Utf8(FZizevaAuthFlowTestAccess::ExpectedState(*Flow));
		}
		int Idle = -1;
		// The browser is a thread of its own, as the real one is a process of its own.
		std::thread Browser([this, &Case, &Idle] {
			Get(Port, "/callback?code=abc&state=" + State);
			if (Case.bIdleConnection)
			{
				Idle = ConnectLoopback(Port);
			}
		});
		FFrameGaps Gaps;
		// The frame is noted before the count is tested, so the frame that brought the final
		// status is measured too. The first call only sets the starting point.
		const bool bEnded = ZizevaTest::PumpUntil([&] { Gaps.Frame(); return Events.FinalCount() > 0; }, 10.0);
		// Joined before the assertion below: a failed ASSERT leaves the test, and destroying a
		// thread that was not joined ends the whole process.
		Browser.join();
		if (Idle >= 0)
		{
			close(Idle);
		}
		ASSERT_TRUE(bEnded);
		// Nothing answers at the configured issuer: the grant went out and failed without an answer.
		EXPECT_EQ(Events.LastFinalMessage(), TEXT("Token exchange failed: unknown"));
		EXPECT_LT(Gaps.LongestMs(), FrameBoundMs()) << "the longest frame from the redirect to the end";
		// The key differs by case, so the second measurement does not overwrite the first in the
		// report.
		RecordProperty(std::string("longest_frame_ms_") + (Case.bIdleConnection ? "idle" : "alone"), std::to_string(Gaps.LongestMs()));
		EXPECT_FALSE(IsListeningAfterStop(*Flow, Port));
	}
}

class ZizevaAuthFlowTimeout : public FAuthFlowFixture
{
};

TEST_F(ZizevaAuthFlowTimeout, NoRedirectWithinTheBound)
{
	// In place before the sign-in starts, so the wait runs on virtual time from its beginning and
	// five minutes pass without a real delay.
	ZizevaTest::FScopedVirtualClock Clock;
	FRecorder Events;
	FFlowRef Flow = NewFlow(Events);
	Flow->SignInInteractive(false);
	ASSERT_TRUE(Flow->IsAwaitingBrowser());
	const int Port = FZizevaAuthFlowTestAccess::CallbackPort(*Flow);
	// No end after 299 s and one after 301 s: together the two steps place the bound between these
	// values, with a second of room on either side.
	ZizevaTest::StepVirtual(299.0, 1.0);
	EXPECT_EQ(Events.FinalCount(), 0);
	ZizevaTest::StepVirtual(2.0, 1.0);
	EXPECT_EQ(Events.FinalCount(), 1);
	EXPECT_EQ(Events.LastFinalMessage(), TEXT("Sign-in timed out; press Sign in to try again"));
	EXPECT_FALSE(Flow->IsBusy());
	EXPECT_TRUE(Flow->GetAuthorizationUrl().IsEmpty());
	EXPECT_FALSE(IsListeningAfterStop(*Flow, Port));
}

TEST_F(ZizevaAuthFlowTimeout, SignOutDuringTheBrowserWaitEndsIt)
{
	ZizevaTest::FScopedVirtualClock Clock;
	FRecorder Events;
	FFlowRef Flow = NewFlow(Events);
	Flow->SignInInteractive(false);
	const int Port = FZizevaAuthFlowTestAccess::CallbackPort(*Flow);
	Flow->SignOut();
	EXPECT_EQ(Events.LastFinalMessage(), TEXT("Signed out"));
	EXPECT_FALSE(Flow->IsBusy());
	EXPECT_FALSE(Flow->IsAwaitingBrowser());
	EXPECT_TRUE(Flow->GetAuthorizationUrl().IsEmpty());
	EXPECT_FALSE(IsListeningAfterStop(*Flow, Port));
	// 400 s is well past the bound of the browser wait. A timeout left armed by the sign-out would
	// report a second final status here.
	ZizevaTest::StepVirtual(400.0, 1.0);
	EXPECT_EQ(Events.FinalCount(), 1) << Utf8(Events.LastFinalMessage());
}

// ---------------------------------------------------------------------------------------------------------
// The stored issuer session

class ZizevaAuthFlowState : public FAuthFlowFixture
{
protected:
	/** A flow that loads AuthFile() written with Json, and what it took from it. */
	struct FLoaded
	{
		bool bSession = false;
		FString Token;
		int32 Port = 0;
	};

	// The flow reads the file while it is built, so the write comes first. The results are copied
	// into FLoaded before the flow, which owns the token text, goes away at the return.
	FLoaded Load(const FString& Json)
	{
		WriteText(AuthFile(), Json);
		FRecorder Events;
		FFlowRef Flow = NewFlow(Events);
		return {Flow->HasPersistedSession(), FZizevaAuthFlowTestAccess::RefreshToken(*Flow), FZizevaAuthFlowTestAccess::CallbackPort(*Flow)};
	}
};

TEST_F(ZizevaAuthFlowState, WhatIsTakenFromTheFile)
{
	struct FCase
	{
		const TCHAR* Json;
		const TCHAR* Token;
		int32 Port;
	};
	// Another issuer, or none, discards port and token alike. An older or absent version costs the
	// token but keeps the port; a newer one discards both. A port just outside the range, 47390 or
	// 47396, falls back to First. A sealed token that cannot be opened gives no session, even with
	// a plain one beside it.
	const FCase Cases[] = {
		{TEXT("{\"version\":3,\"issuer\":\"http://127.0.0.1:9/issuer\",\"callbackPort\":47394,\"hydraRefreshToken\":\"rt-plain\"}"), TEXT("rt-plain"), 47394},
		{TEXT("{\"version\":3,\"issuer\":\"HTTP://127.0.0.1:9/ISSUER\",\"callbackPort\":47392,\"hydraRefreshToken\":\"rt-case\"}"), TEXT("rt-case"), 47392},
		{TEXT("{\"version\":3,\"issuer\":\"http://other.example\",\"callbackPort\":47394,\"hydraRefreshToken\":\"rt\"}"), TEXT(""), First},
		{TEXT("{\"version\":3,\"callbackPort\":47394,\"hydraRefreshToken\":\"rt\"}"), TEXT(""), First},
		{TEXT("{\"version\":2,\"issuer\":\"http://127.0.0.1:9/issuer\",\"callbackPort\":47394,\"hydraRefreshToken\":\"rt\"}"), TEXT(""), 47394},
		{TEXT("{\"issuer\":\"http://127.0.0.1:9/issuer\",\"callbackPort\":47395,\"hydraRefreshToken\":\"rt\"}"), TEXT(""), 47395},
		{TEXT("{\"version\":4,\"issuer\":\"http://127.0.0.1:9/issuer\",\"callbackPort\":47394,\"hydraRefreshToken\":\"rt\"}"), TEXT(""), First},
		{TEXT("{\"version\":3,\"issuer\":\"http://127.0.0.1:9/issuer\",\"callbackPort\":47396}"), TEXT(""), First},
		{TEXT("{\"version\":3,\"issuer\":\"http://127.0.0.1:9/issuer\",\"callbackPort\":47390}"), TEXT(""), First},
		{TEXT("{\"version\":3,\"issuer\":\"http://127.0.0.1:9/issuer\",\"hydraRefreshTokenSealed\":\"\",\"hydraRefreshToken\":\"rt-fallback\"}"), TEXT("rt-fallback"), First},
		{TEXT("{\"version\":3,\"issuer\":\"http://127.0.0.1:9/issuer\",\"hydraRefreshTokenSealed\":\"bm90IGEgc2VhbGVkIGJsb2I=\",\"hydraRefreshToken\":\"rt\"}"), TEXT(""), First},
		{TEXT("{\"version\":3,\"issuer\":\"http://127.0.0.1:9/issuer\",\"hydraRefreshTokenSealed\":\"%%%\"}"), TEXT(""), First},
		{TEXT("not json at all"), TEXT(""), First},
		{TEXT("[1,2,3]"), TEXT(""), First},
	};
	for (const FCase& Case : Cases)
	{
		const FLoaded Loaded = Load(Case.Json);
		EXPECT_EQ(Loaded.Token, Case.Token) << Utf8(Case.Json);
		// HasPersistedSession has to agree with the token: true exactly when one was taken from
		// the file.
		EXPECT_EQ(Loaded.bSession, FString(Case.Token).Len() > 0) << Utf8(Case.Json);
		EXPECT_EQ(Loaded.Port, Case.Port) << Utf8(Case.Json);
	}
}

TEST_F(ZizevaAuthFlowState, NewerFileIsIgnoredWithAWarning)
{
	// The capture has to be there before Load, because the warning is given while the flow is
	// being built.
	FStandInLogCapture Log;
	Load(TEXT("{\"version\":4,\"issuer\":\"http://127.0.0.1:9/issuer\",\"hydraRefreshToken\":\"rt\"}"));
	EXPECT_TRUE(Log.Contains(TEXT("Zizeva auth state is newer than this plugin (v4); ignoring it")));
}

TEST_F(ZizevaAuthFlowState, SavedTokenIsSealedAndComesBack)
{
	const FString Token = TEXT("rt-secret-4f1c2a");
	WriteText(AuthFile(), FString::Printf(TEXT("{\"version\":3,\"issuer\":\"http://127.0.0.1:9/issuer\",\"hydraRefreshToken\":\"%s\"}"), *Token));
	{
		FRecorder Events;
		FFlowRef Flow = NewFlow(Events);
		ASSERT_TRUE(Flow->HasPersistedSession());
		// Starting a browser sign-in records the port and, with it, the session held in memory.
		Flow->SignInInteractive(false);
		// The flow is destroyed at the end of this block, so the file is read below with no
		// attempt still running.
		Flow->CancelSignIn();
	}
	const FString Saved = ReadText(AuthFile());
	EXPECT_FALSE(Saved.Contains(Token)) << Utf8(Saved);
	// The closing quote matters: without it the text would also match the field
	// hydraRefreshTokenSealed, which has to be there.
	EXPECT_FALSE(Saved.Contains(TEXT("\"hydraRefreshToken\""))) << Utf8(Saved);
	// Fixes the order of the fields, the tabs and the CR LF line ends. The port number is left
	// out, since the sign-in takes whichever port of the range is free.
	EXPECT_TRUE(Saved.StartsWith(TEXT("{\r\n\t\"version\": 3,\r\n\t\"issuer\": \"http://127.0.0.1:9/issuer\",\r\n\t\"callbackPort\": "))) << Utf8(Saved);
	EXPECT_TRUE(Saved.Contains(TEXT("\"hydraRefreshTokenSealed\": \""))) << Utf8(Saved);

	FRecorder Events;
	FFlowRef Again = NewFlow(Events);
	EXPECT_TRUE(Again->HasPersistedSession());
	// A second flow has nothing but the file to go by, so this shows that the sealed form can be
	// opened again to the same text.
	EXPECT_EQ(FZizevaAuthFlowTestAccess::RefreshToken(*Again), Token);

	// No temporary file is left next to the state file.
	int Files = 0;
	for (const auto& Entry : std::filesystem::directory_iterator(Utf8(StateDir.GetPath())))
	{
		(void)Entry;
		++Files;
	}
	EXPECT_EQ(Files, 1);
}

TEST_F(ZizevaAuthFlowState, SignOutForgetsTheSession)
{
	WriteText(AuthFile(), TEXT("{\"version\":3,\"issuer\":\"http://127.0.0.1:9/issuer\",\"callbackPort\":47392,\"hydraRefreshToken\":\"rt-1\"}"));
	FRecorder Events;
	FFlowRef Flow = NewFlow(Events);
	ASSERT_TRUE(Flow->HasPersistedSession());
	Flow->SignOut();
	EXPECT_FALSE(Flow->HasPersistedSession());
	EXPECT_FALSE(Flow->IsBusy());
	// Loading the session reports nothing, so the one status comes from the sign-out. It is final
	// but no success, as the user is no longer signed in.
	ASSERT_EQ(Events.Statuses.size(), 1u);
	EXPECT_TRUE(Events.Statuses[0].bFinal);
	EXPECT_FALSE(Events.Statuses[0].bSuccess);
	EXPECT_EQ(Events.Statuses[0].Message, TEXT("Signed out"));
	EXPECT_FALSE(ReadText(AuthFile()).Contains(TEXT("rt-1")));
	// A new flow reads the file again, which shows that the session is gone from the disk and not
	// just from the first flow's memory.
	EXPECT_FALSE(NewFlow(Events)->HasPersistedSession());
}

TEST_F(ZizevaAuthFlowState, SignOutRemovesTheFileWhenItCannotBeRewritten)
{
	// The state file's directory path is so long that the temporary file next to it cannot be named
	// (beyond PATH_MAX) while the file itself still can: the rewrite fails and nothing else does.
	// The directory path is 4080 bytes long: "<dir>/auth.json" fits within 4095, "<dir>/auth.json.<8 hex digits>.tmp" does not.
	std::filesystem::path Deep = Utf8(StateDir.GetPath());
	// Each round adds 201 bytes, a separator and 200 letters, and stops while the target is still
	// ahead. From a 20-byte directory, twenty rounds give 4040; the last component then fills the
	// rest with a separator and 39 letters. No component exceeds 200 bytes, so the limit on a
	// single name is not what fails.
	while (Deep.string().size() + 201 < 4080)
	{
		Deep /= std::string(200, 'd');
	}
	Deep /= std::string(4080 - Deep.string().size() - 1, 'e');
	// The exact length is the point of the test: "/auth.json" makes 4090 bytes, which fits, while
	// the temporary name adds 23 to the directory and comes to 4103, beyond 4095.
	ASSERT_EQ(Deep.string().size(), 4080u);
	std::filesystem::create_directories(Deep);
	const FString DeepDir = UTF8_TO_TCHAR(Deep.string().c_str());
	// Replaces the directory the fixture set, before the flow is built and looks for its file.
	// TearDown puts back the command line saved in SetUp.
	FCommandLine::Set(*FString::Printf(TEXT("-ZizevaStateDir=\"%s\""), *DeepDir));
	const FString Path = FString::Printf(TEXT("%s/auth.json"), *DeepDir);
	WriteText(Path, TEXT("{\"version\":3,\"issuer\":\"http://127.0.0.1:9/issuer\",\"hydraRefreshToken\":\"rt-stuck\"}"));

	FRecorder Events;
	FFlowRef Flow = NewFlow(Events);
	ASSERT_TRUE(Flow->HasPersistedSession());
	FStandInLogCapture Log;
	Flow->SignOut();
	EXPECT_TRUE(Log.Contains(TEXT("Could not write the sign-in state")));
	EXPECT_TRUE(Log.Contains(TEXT(".tmp: File name too long (errno 36)"))) << "with its reason";
	EXPECT_EQ(Events.LastFinalMessage(), TEXT("Signed out"));
	// With no way to write a state without the token, the old file has to go: left in place, it
	// would sign the user in again at the next start.
	EXPECT_FALSE(IFileManager::Get().FileExists(*Path));
	EXPECT_FALSE(NewFlow(Events)->HasPersistedSession());
}

TEST_F(ZizevaAuthFlowState, SilentSignInWithoutASession)
{
	FRecorder Events;
	FFlowRef Flow = NewFlow(Events);
	Flow->TrySilentSignIn();
	// No pumping is needed: without a stored session there is nothing to send, so the answer is
	// given during the call.
	ASSERT_EQ(Events.Statuses.size(), 1u);
	EXPECT_TRUE(Events.Statuses[0].bFinal);
	EXPECT_FALSE(Events.Statuses[0].bSuccess);
	EXPECT_EQ(Events.Statuses[0].Message, TEXT("Not signed in"));
	EXPECT_FALSE(Flow->IsBusy());
}

TEST_F(ZizevaAuthFlowState, AnotherIssuerIsFollowedAtTheNextAttempt)
{
	WriteText(AuthFile(), TEXT("{\"version\":3,\"issuer\":\"http://127.0.0.1:9/issuer\",\"callbackPort\":47392,\"hydraRefreshToken\":\"rt-a\"}"));
	FRecorder Events;
	FFlowRef Flow = NewFlow(Events);
	ASSERT_TRUE(Flow->HasPersistedSession());

	// Letter case alone is the same issuer.
	SetEnvironment(TEXT("HTTP://127.0.0.1:9/Issuer"), TEXT("http://127.0.0.1:9/api"));
	// The changed preference takes effect here, when an attempt starts, and not at the moment it
	// is set. The session must survive, since the issuer differs in letter case only.
	Flow->SignInInteractive(false);
	EXPECT_TRUE(Flow->HasPersistedSession());
	EXPECT_TRUE(Flow->GetAuthorizationUrl().StartsWith(TEXT("http://127.0.0.1:9/issuer/oauth2/auth?"))) << Utf8(Flow->GetAuthorizationUrl());
	Flow->CancelSignIn();

	SetEnvironment(TEXT("http://127.0.0.1:9/other-issuer"), TEXT("http://127.0.0.1:9/other-api"));
	// A token belongs to the issuer that gave it and must not be sent to another. The flow drops
	// it as the attempt begins, which leaves nothing to sign in with.
	Flow->TrySilentSignIn();
	EXPECT_FALSE(Flow->HasPersistedSession());
	EXPECT_EQ(Events.LastFinalMessage(), TEXT("Not signed in"));
}
