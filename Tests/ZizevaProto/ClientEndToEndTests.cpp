// Every RPC of every generated client end to end against the Connect peer (connect-node over the schema):
// in binary and JSON, as GET where the method is free of side effects, with the default retries and offline
// parking of each flag class; and the session's token calls of the auth client, with a code 16 answered by a
// retry hook.
#include "ClientTestSupport.h"
#include "ZizevaTestPump.h"
#include "zizeva/auth/v1/ZizevaAuthV1Auth.h"

#include <gtest/gtest.h>

using namespace ZizevaClientTest;

namespace
{
	// Holds one peer for a whole suite and gives each test its own transport. GoogleTest calls the
	// inherited static set-up and tear-down once for this suite and once for each suite derived
	// from it, so each suite gets a freshly started peer.
	class ClientEndToEndTest : public ::testing::Test
	{
	protected:
		static void SetUpTestSuite()
		{
			Peer = new ZizevaTest::FNodePeer;
			StartConnectPeer(*Peer);
		}

		// Resetting the pointer matters because the derived suites use the same static and assign
		// it again in their own set-up.
		static void TearDownTestSuite()
		{
			delete Peer;
			Peer = nullptr;
		}

		// A fatal failure here keeps GoogleTest from running the test body, so a peer that did not
		// start shows its own error in each test instead of a 60 second wait.
		void SetUp() override
		{
			ASSERT_TRUE(Peer->IsRunning()) << Peer->GetError();
		}

		// The wire format, interceptors, offline gate and queue size are set on the transport, so
		// a new one per test keeps those settings from reaching the next test.
		static TSharedRef<FConnectTransport> NewTransport()
		{
			return FConnectTransport::Create(FString::Printf(TEXT("http://127.0.0.1:%d"), Peer->GetPort()));
		}

		/** One call per row, all in flight at once. */
		struct FRun
		{
			// Points into the table behind AllRpcs, not to a copy.
			const FRpc* Row = nullptr;
			const pb::MethodDescriptor* Method = nullptr;
			// Shared with the call's completion function, so results still arrive in the right
			// place after the run has been moved into the vector.
			TSharedRef<FOutcome> Outcome = MakeShared<FOutcome>();
			FCallView View;
			// The JSON text that ResponseJson must equal, character for character.
			FString ExpectedResponse;
		};

		/** Makes one call per RPC of the schema whose side-effect-free flag passes Filter, with probe values in
		 *  the request and in the response the peer is asked to give. */
		template <typename FilterType>
		static std::vector<FRun> MakeCalls(const TSharedRef<FConnectTransport>& Transport, bool bStarted, FilterType Filter, const TMap<FString, FString>& ExtraHeaders = {})
		{
			std::vector<FRun> Runs;
			for (const FRpc& Row : AllRpcs())
			{
				FRun Run;
				Run.Row = &Row;
				Run.Method = FindSchemaMethod(Row);
				if (Run.Method == nullptr)
				{
					// A row without a schema method is reported and skipped, so the remaining rows
					// are still called.
					ADD_FAILURE() << "no schema method for " << Row.Method;
					continue;
				}
				if (!Filter(IsSideEffectFree(Run.Method)))
				{
					continue;
				}
				FCallSetup Setup;
				// Each call starts from a copy of the extra headers, so the response asked of the
				// peer for one method does not carry over to the next.
				Setup.ClientHeaders = ExtraHeaders;
				// The method name is part of the text given to ProbeJson: Login passes
				// "probe-Login" for its request and "answer-Login" for its response, so the two
				// directions are given different text.
				Setup.RequestJson = ProbeJson(Run.Method->input_type(), "probe-" + Run.Method->name());
				Run.ExpectedResponse = ProbeJson(Run.Method->output_type(), "answer-" + Run.Method->name());
				if (!Run.ExpectedResponse.IsEmpty())
				{
					Setup.ClientHeaders.Add(TEXT("x-peer-response"), Run.ExpectedResponse);
				}
				else
				{
					// With no probe JSON for the response type, no header is sent and the decoded
					// response is expected to print as an empty object.
					Run.ExpectedResponse = TEXT("{}");
				}
				// Either way the client is destroyed when the row returns. An unstarted call then
				// waits for View.Start, while a started one is already under way with the
				// transport's settings, so a test must configure the transport before calling
				// MakeCalls.
				Run.View = bStarted ? Row.MakeStarted(Transport, Setup, Run.Outcome) : Row.Make(Transport, Setup, Run.Outcome);
				Runs.push_back(MoveTemp(Run));
			}
			return Runs;
		}

		// Counts any completion, so a call that completes twice still ends the wait and is caught
		// by the tests that compare Completions with 1. An empty list is done at once, hence the
		// separate checks on the number of calls.
		static bool AllDone(const std::vector<FRun>& Runs)
		{
			return std::all_of(Runs.begin(), Runs.end(), [](const FRun& Run) { return Run.Outcome->Completions > 0; });
		}

		static inline ZizevaTest::FNodePeer* Peer = nullptr;
	};

	auto AnyFlag = [](bool) { return true; };

	// The parameter is the wire format set on the transport.
	class ClientWireFormatTest : public ClientEndToEndTest, public ::testing::WithParamInterface<EConnectWireFormat::Type>
	{
	};

	// The parameter picks the calls: true for the methods free of side effects, false for the
	// others.
	class ClientFlagClassTest : public ClientEndToEndTest, public ::testing::WithParamInterface<bool>
	{
	};
}

TEST_P(ClientWireFormatTest, EveryRpcCarriesItsRequestAndDecodesItsResponse)
{
	const TSharedRef<FConnectTransport> Transport = NewTransport();
	Transport->SetWireFormat(GetParam());
	std::vector<FRun> Runs = MakeCalls(Transport, false, AnyFlag);
	ASSERT_EQ(Runs.size(), 189u);
	for (FRun& Run : Runs)
	{
		// The calls were made unstarted, so this loop is what sends them; all are in flight before
		// the first pump.
		Run.View.Start();
	}
	ASSERT_TRUE(ZizevaTest::PumpUntil([&] { return AllDone(Runs); }, 60.0));

	for (const FRun& Run : Runs)
	{
		SCOPED_TRACE(Run.Method->full_name());
		ASSERT_TRUE(Run.Outcome->bOk) << Utf8(Run.Outcome->Error.ToString());
		EXPECT_EQ(Run.Outcome->Completions, 1);
		// GET has to be switched on at the transport, which this test does not do, so the
		// side-effect-free methods go as POST too.
		EXPECT_EQ(Utf8(Run.Outcome->Headers.GetFirst(TEXT("x-peer-http-method"))), "POST");
		// RequestBytes is protobuf binary in both runs, so the JSON run compares the echo with the
		// same bytes as the binary run.
		EXPECT_EQ(EchoedRequest(*Run.Outcome), Run.View.RequestBytes);
		// ResponseJson is written from the decoded struct, so equality covers the whole way from
		// the peer's answer through decoding and back to JSON.
		EXPECT_EQ(Utf8(Run.Outcome->ResponseJson), Utf8(Run.ExpectedResponse));
		EXPECT_EQ(SeenRequestHeader(*Run.Outcome, "content-type"),
			GetParam() == EConnectWireFormat::Json ? "application/json" : "application/proto");
	}
}

INSTANTIATE_TEST_SUITE_P(BinaryAndJson, ClientWireFormatTest, ::testing::Values(EConnectWireFormat::Proto, EConnectWireFormat::Json),
	[](const ::testing::TestParamInfo<EConnectWireFormat::Type>& Info) { return Info.param == EConnectWireFormat::Json ? "Json" : "Proto"; });

TEST_F(ClientEndToEndTest, WithGetEnabledOnlySideEffectFreeMethodsGoAsGet)
{
	const TSharedRef<FConnectTransport> Transport = NewTransport();
	Transport->SetUseGetForNoSideEffects(true);
	// Made through the methods with a completion function, whose clients are gone before any answer.
	std::vector<FRun> Runs = MakeCalls(Transport, true, AnyFlag);
	ASSERT_TRUE(ZizevaTest::PumpUntil([&] { return AllDone(Runs); }, 60.0));
	// Pumps a little longer after every call has completed, so that a second completion has time
	// to show up in the counts checked below.
	ZizevaTest::PumpFor(0.05);

	int Gets = 0;
	for (const FRun& Run : Runs)
	{
		SCOPED_TRACE(Run.Method->full_name());
		ASSERT_TRUE(Run.Outcome->bOk) << Utf8(Run.Outcome->Error.ToString());
		EXPECT_EQ(Run.Outcome->Completions, 1);
		const std::string Verb = Utf8(Run.Outcome->Headers.GetFirst(TEXT("x-peer-http-method")));
		EXPECT_EQ(Verb, IsSideEffectFree(Run.Method) ? "GET" : "POST");
		Gets += Verb == "GET" ? 1 : 0;
		EXPECT_EQ(EchoedRequest(*Run.Outcome), Run.View.RequestBytes);
		EXPECT_EQ(Utf8(Run.Outcome->ResponseJson), Utf8(Run.ExpectedResponse));
	}
	// The loop compares each verb with the schema's flag; this fixes the total as well, 47 GETs
	// and so 142 POSTs among 189 calls.
	EXPECT_EQ(Gets, 47);
}

TEST_P(ClientFlagClassTest, DefaultRetriesRepeatOnlySideEffectFreeCalls)
{
	const bool bSideEffectFree = GetParam();
	const TSharedRef<FConnectTransport> Transport = NewTransport();
	const TSharedRef<FAttemptCounter> Counter = MakeShared<FAttemptCounter>();
	Transport->AddInterceptor(Counter);
	TMap<FString, FString> Fail;
	// Sent as a client header, so every attempt of a call carries it and a retry fails like the
	// first attempt.
	Fail.Add(TEXT("x-peer-fail"), TEXT("unavailable"));
	std::vector<FRun> Runs = MakeCalls(Transport, true, [&](bool bFlag) { return bFlag == bSideEffectFree; }, Fail);
	// The two classes together make up the full list: 47 + 142 = 189.
	ASSERT_EQ(Runs.size(), bSideEffectFree ? 47u : 142u);
	// The default policy waits about 0.1 s and 0.2 s between the attempts of a side-effect-free call.
	ASSERT_TRUE(ZizevaTest::PumpUntil([&] { return AllDone(Runs); }, 60.0));

	for (const FRun& Run : Runs)
	{
		SCOPED_TRACE(Run.Method->full_name());
		EXPECT_FALSE(Run.Outcome->bOk);
		EXPECT_EQ(Run.Outcome->Error.Domain, EZizevaProtoErrorDomain::Rpc);
		EXPECT_EQ(Run.Outcome->Error.RawCode, 14);
		// No policy was set on the client, so the three attempts below come from the built-in
		// default alone.
		EXPECT_EQ(Run.View.Call->RetrySource, EConnectRetrySource::None);
		// Attempts are counted by path. Each RPC is called once on this transport, so the count
		// for a path belongs to a single call.
		EXPECT_EQ(Counter->AttemptsOf(Run.View.Call->Path), bSideEffectFree ? 3 : 1);
	}
}

TEST_P(ClientFlagClassTest, OnlySideEffectFreeCallsParkWhileTheTransportIsOffline)
{
	const bool bSideEffectFree = GetParam();
	const TSharedRef<FConnectTransport> Transport = NewTransport();
	const TSharedRef<FAttemptCounter> Counter = MakeShared<FAttemptCounter>();
	Transport->AddInterceptor(Counter);
	// Leaves room for every parked call: 47 are expected, well under 200.
	Transport->GetOfflineQueue().SetMaxSize(200);
	// The gate only reports offline; the peer stays reachable, which is how the calls with side
	// effects can succeed below while it is still set.
	Transport->SetOfflineGate([] { return true; });

	std::vector<FRun> Runs = MakeCalls(Transport, true, [&](bool bFlag) { return bFlag == bSideEffectFree; });
	if (bSideEffectFree)
	{
		EXPECT_EQ(Transport->GetOfflineQueue().Num(), static_cast<int32>(Runs.size()));
		// The interceptor has seen nothing, so parking happens before a first attempt and not
		// after a failed one.
		EXPECT_EQ(Counter->Total(), 0);
		ZizevaTest::PumpFor(0.1);
		EXPECT_EQ(Counter->Total(), 0);
		EXPECT_TRUE(std::none_of(Runs.begin(), Runs.end(), [](const FRun& Run) { return Run.Outcome->Completions > 0; }));
		// The gate is cleared before the flush, so the released calls meet a transport that no
		// longer reports offline.
		Transport->SetOfflineGate(nullptr);
		Transport->FlushOfflineQueue();
	}
	else
	{
		EXPECT_EQ(Transport->GetOfflineQueue().Num(), 0);
	}
	ASSERT_TRUE(ZizevaTest::PumpUntil([&] { return AllDone(Runs); }, 60.0));
	for (const FRun& Run : Runs)
	{
		SCOPED_TRACE(Run.Method->full_name());
		EXPECT_TRUE(Run.Outcome->bOk) << Utf8(Run.Outcome->Error.ToString());
		// Time spent parked does not count as an attempt: parked and unparked calls both reach the
		// interceptor once.
		EXPECT_EQ(Counter->AttemptsOf(Run.View.Call->Path), 1);
	}
}

INSTANTIATE_TEST_SUITE_P(ByFlag, ClientFlagClassTest, ::testing::Bool(),
	[](const ::testing::TestParamInfo<bool>& Info) { return Info.param ? "SideEffectFree" : "WithSideEffects"; });

TEST_F(ClientEndToEndTest, SessionTokenCallsAnswerThroughTheRequestOnlyMethods)
{
	FZizevaAuthV1AuthServiceClient Client(NewTransport());

	// Each is made, given a deadline and a listener, and started by its caller, as the session does.
	TOptional<TProtoResult<FZizevaAuthV1RefreshResponse>> Refreshed;
	FZizevaAuthV1RefreshRequest RefreshRequest;
	RefreshRequest.RefreshToken = TEXT("rt-1");
	const auto Refresh = Client.Refresh(RefreshRequest);
	Refresh->Timeout = FTimespan::FromSeconds(30);
	// Set on the call and not on the client, because three calls share this client and each needs
	// a different answer. The quoted "900" is how protobuf JSON writes 64-bit integers and must
	// decode to the number 900.
	Refresh->Headers.Add(TEXT("x-peer-response"), TEXT("{\"tokens\":{\"accessToken\":\"at-2\",\"refreshToken\":\"rt-2\",\"expiresIn\":\"900\"}}"));
	Refresh->OnComplete.AddLambda([&](TProtoResult<FZizevaAuthV1RefreshResponse> Result) { Refreshed = Result; });
	Refresh->Start();

	TOptional<TProtoResult<FZizevaAuthV1ExchangeApiKeyResponse>> Exchanged;
	FZizevaAuthV1ExchangeApiKeyRequest ExchangeRequest;
	ExchangeRequest.ApiKey = TEXT("zz_key_secret");
	const auto Exchange = Client.ExchangeApiKey(ExchangeRequest);
	Exchange->Timeout = FTimespan::FromSeconds(30);
	Exchange->Headers.Add(TEXT("x-peer-response"), TEXT("{\"user\":{\"id\":\"u-1\"},\"accessToken\":\"at-key\",\"expiresIn\":\"3600\"}"));
	Exchange->OnComplete.AddLambda([&](TProtoResult<FZizevaAuthV1ExchangeApiKeyResponse> Result) { Exchanged = Result; });
	Exchange->Start();

	TOptional<TProtoResult<FZizevaAuthV1RealtimeTokenResponse>> Realtime;
	const auto Token = Client.RealtimeToken(FZizevaAuthV1RealtimeTokenRequest());
	Token->Timeout = FTimespan::FromSeconds(30);
	Token->Headers.Add(TEXT("Authorization"), TEXT("Bearer at-2"));
	Token->Headers.Add(TEXT("x-peer-response"), TEXT("{\"token\":\"jwt-rt\",\"expiresAt\":\"2030-01-02T03:04:05Z\"}"));
	Token->OnComplete.AddLambda([&](TProtoResult<FZizevaAuthV1RealtimeTokenResponse> Result) { Realtime = Result; });
	Token->Start();

	ASSERT_TRUE(ZizevaTest::PumpUntil([&] { return Refreshed.IsSet() && Exchanged.IsSet() && Realtime.IsSet(); }, 15.0));

	ASSERT_TRUE(Refreshed->bOk) << Utf8(Refreshed->Error().ToString());
	// Presence of a message field is kept in a flag beside the value, so it is checked apart from
	// the contents.
	EXPECT_TRUE(Refreshed->Value().bHasTokens);
	EXPECT_EQ(Refreshed->Value().Tokens.AccessToken, TEXT("at-2"));
	EXPECT_EQ(Refreshed->Value().Tokens.RefreshToken, TEXT("rt-2"));
	EXPECT_EQ(Refreshed->Value().Tokens.ExpiresIn, 900);
	EXPECT_EQ(Utf8(Refreshed->Headers.GetFirst(TEXT("x-peer-http-method"))), "POST");
	// Only a carrier: the helpers read the peer's report from an outcome's headers, so no other
	// member is filled.
	FOutcome RefreshSeen;
	RefreshSeen.Headers = Refreshed->Headers;
	// The deadline travels as the protocol's timeout.
	EXPECT_EQ(SeenRequestHeader(RefreshSeen, "connect-timeout-ms"), "30000");
	// 0x0A is field 1 with wire type 2 (1 * 8 + 2 = 10), 0x04 is the length, and the four
	// characters of "rt-1" follow.
	EXPECT_EQ(EchoedRequest(RefreshSeen), TArray<uint8>({0x0A, 0x04, 'r', 't', '-', '1'}));

	ASSERT_TRUE(Exchanged->bOk) << Utf8(Exchanged->Error().ToString());
	EXPECT_EQ(Exchanged->Value().AccessToken, TEXT("at-key"));
	EXPECT_EQ(Exchanged->Value().ExpiresIn, 3600);
	EXPECT_TRUE(Exchanged->Value().bHasUser);
	EXPECT_EQ(Exchanged->Value().User.Id, TEXT("u-1"));

	ASSERT_TRUE(Realtime->bOk) << Utf8(Realtime->Error().ToString());
	EXPECT_EQ(Realtime->Value().Token, TEXT("jwt-rt"));
	EXPECT_TRUE(Realtime->Value().bHasExpiresAt);
	// Midnight on 2030-01-01 UTC is 1893456000; one day (86400) and 03:04:05 (11045) added give
	// 1893553445.
	EXPECT_EQ(Realtime->Value().ExpiresAt.Seconds, 1893553445);
	FOutcome Seen;
	Seen.Headers = Realtime->Headers;
	EXPECT_EQ(SeenRequestHeader(Seen, "authorization"), "Bearer at-2");
	// The request has no fields and goes as an empty body.
	EXPECT_TRUE(EchoedRequest(Seen).IsEmpty());
}

TEST_F(ClientEndToEndTest, UnauthenticatedIsRetriedThroughTheRetryHookButUnavailableIsNot)
{
	const TSharedRef<FConnectTransport> Transport = NewTransport();
	const TSharedRef<FAttemptCounter> Counter = MakeShared<FAttemptCounter>();
	Transport->AddInterceptor(Counter);
	FZizevaAuthV1AuthServiceClient Client(Transport);
	Client.AddDefaultHeader(TEXT("Authorization"), TEXT("Bearer expired"));
	Client.AddDefaultHeader(TEXT("x-peer-fail"), TEXT("unauthenticated"));

	// The session's policy: code 16 is retried after a token refresh, which here swaps the client's headers.
	TArray<EZizevaConnectCode> HookCodes;
	FConnectRetryPolicy Policy;
	Policy.RetryableCodes.Add(16);
	// The hook refers to the client and the local array, so both must outlive any call that may
	// still ask it.
	Policy.RetryHook = [&HookCodes, &Client](EZizevaConnectCode Code, TFunction<void(EConnectRetryAnswer)> Done)
	{
		HookCodes.Add(Code);
		if (Code == EZizevaConnectCode::Unauthenticated)
		{
			// Header names match ignoring case, so this removes "x-peer-fail", and the next line
			// replaces "Authorization" instead of adding a second entry. The waiting call shares
			// the client's header map, so its next attempt is sent with the changed headers.
			Client.ClearHeader(TEXT("X-Peer-Fail"));
			Client.AddDefaultHeader(TEXT("authorization"), TEXT("Bearer refreshed"));
		}
		Done(EConnectRetryAnswer::Retry);
	};
	// A call copies the policy when it is made, so this has to come before RealtimeToken.
	Client.SetDefaultRetryPolicy(Policy);

	TOptional<TProtoResult<FZizevaAuthV1RealtimeTokenResponse>> Result;
	Client.RealtimeToken(FZizevaAuthV1RealtimeTokenRequest(), [&Result](const TProtoResult<FZizevaAuthV1RealtimeTokenResponse>& InResult) { Result = InResult; });
	ASSERT_TRUE(ZizevaTest::PumpUntil([&] { return Result.IsSet(); }, 15.0));
	ASSERT_TRUE(Result->bOk) << Utf8(Result->Error().ToString());
	EXPECT_EQ(HookCodes, TArray<EZizevaConnectCode>({EZizevaConnectCode::Unauthenticated}));
	// One attempt refused with code 16, then one with the refreshed header.
	EXPECT_EQ(Counter->AttemptsOf(TEXT("/zizeva.auth.v1.AuthService/RealtimeToken")), 2);
	FOutcome Seen;
	Seen.Headers = Result->Headers;
	EXPECT_EQ(SeenRequestHeader(Seen, "authorization"), "Bearer refreshed");

	// Code 14 on a method with side effects: the client's policy gives no retry, and the hook is not asked.
	Client.AddDefaultHeader(TEXT("x-peer-fail"), TEXT("unavailable"));
	TOptional<TProtoResult<FZizevaAuthV1RefreshResponse>> Failed;
	Client.Refresh(FZizevaAuthV1RefreshRequest(), [&Failed](const TProtoResult<FZizevaAuthV1RefreshResponse>& InResult) { Failed = InResult; });
	ASSERT_TRUE(ZizevaTest::PumpUntil([&] { return Failed.IsSet(); }, 15.0));
	ASSERT_FALSE(Failed->bOk);
	EXPECT_EQ(Failed->Error().RawCode, 14);
	EXPECT_EQ(Counter->AttemptsOf(TEXT("/zizeva.auth.v1.AuthService/Refresh")), 1);
	// Still the single entry from the first call, so the failed Refresh never reached the hook.
	EXPECT_EQ(HookCodes.Num(), 1);
}
