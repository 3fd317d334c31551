// Typed calls of generated messages against the Connect peer (connect-node) over 127.0.0.1: binary and JSON,
// GET for side-effect-free methods, the deadline header, a code 16 answered by a retry hook and retried, and
// what the message logger and the traffic sink see of credentials. Also a request that cannot be encoded.
#include "ConnectCallTestSupport.h"
#include "ConnectTestSupport.h"
#include "Connect/ZizevaConnectAnnounceCalls.h"
#include "Connect/ZizevaConnectAnswers.h"
#include "Connect/ZizevaConnectPendingRequests.h"
#include "HttpModule.h"
#include "Misc/Base64.h"
#include "StandIn/StandInGameThread.h"
#include "ZizevaTestHttpConfig.h"
#include "ZizevaTestLoopback.h"
#include "zizeva/auth/v1/ZizevaAuthV1Auth.h"
#include "zizeva/common/v1/ZizevaCommonV1Pagination.h"
#include "zizeva/documents/v1/ZizevaDocumentsV1Documents.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Projects.h"

#include <gtest/gtest.h>

using namespace ConnectTest;

namespace
{
	using FLoginCall = FConnectCall<FZizevaAuthV1LoginRequest, FZizevaAuthV1LoginResponse>;
	using FGetProjectCall = FConnectCall<FZizevaProjectsV1GetProjectRequest, FZizevaProjectsV1GetProjectResponse>;

	const TCHAR* const LoginPath = TEXT("/zizeva.auth.v1.AuthService/Login");
	const TCHAR* const GetProjectPath = TEXT("/zizeva.projects.v1.ProjectsService/GetProject");
	const TCHAR* const UpdateProjectPath = TEXT("/zizeva.projects.v1.ProjectsService/UpdateProject");

	/** What a generated client shares with each call it makes. */
	struct FClientParts
	{
		TSharedRef<TMap<FString, FString>> Headers = MakeShared<TMap<FString, FString>>();
		TSharedRef<FConnectInterceptorList> Interceptors = MakeShared<FConnectInterceptorList>();
	};

	/** Starts the call and pumps until it completes; returns the number of results it delivered. */
	template <typename Req, typename Resp>
	int32 RunCall(const TSharedRef<FConnectCall<Req, Resp>>& Call, TProtoResult<Resp>& OutResult, double TimeoutSeconds = 15.0)
	{
		int32 Delivered = 0;
		Call->OnComplete.AddLambda([&Delivered, &OutResult](TProtoResult<Resp> Result)
		{
			++Delivered;
			OutResult = MoveTemp(Result);
		});
		Call->Start();
		EXPECT_TRUE(PumpUntil([&] { return Delivered > 0; }, TimeoutSeconds));
		PumpFor(0.05);
		return Delivered;
	}

	FZizevaAuthV1LoginRequest MakeLogin()
	{
		FZizevaAuthV1LoginRequest Request;
		Request.Email = TEXT("ada@example.com");
		Request.Password = TEXT("hunter2-secret");
		return Request;
	}

	/** The request message the peer received, decoded from its echo header. */
	template <typename Req>
	Req EchoedRequest(const FZizevaConnectMetadata& Headers)
	{
		TArray<uint8> Bytes;
		EXPECT_TRUE(FBase64::Decode(Headers.GetFirst(TEXT("x-peer-echo")), Bytes));
		Req Request;
		EXPECT_TRUE(Req::FromProtoBytes(TArrayView<const uint8>(Bytes.GetData(), Bytes.Num()), Request));
		return Request;
	}

	class ConnectCallEndToEnd : public ::testing::Test
	{
	protected:
		static void SetUpTestSuite()
		{
			FStandInGameThread::MarkCurrentThread();
			RegisterSchemaOnce();
			Peer = new ZizevaTest::FNodePeer;
			StartConnectPeer(*Peer);
		}

		static void TearDownTestSuite()
		{
			delete Peer;
			Peer = nullptr;
		}

		virtual void SetUp() override
		{
			FStandInGameThread::MarkCurrentThread();
			ASSERT_TRUE(Peer->IsRunning()) << Peer->GetError();
			Transport = FConnectTransport::Create(FString::Printf(TEXT("http://127.0.0.1:%d"), Peer->GetPort()));
		}

		static ZizevaTest::FNodePeer* Peer;
		TSharedPtr<FConnectTransport> Transport;
		FClientParts Client;
	};

	ZizevaTest::FNodePeer* ConnectCallEndToEnd::Peer = nullptr;
}


namespace
{
	/** A protocol and wire format a call's answer comes in. */
	struct FWireLine
	{
		const char* Name;
		EConnectProtocol::Type Protocol;
		EConnectWireFormat::Type Format;
	};
	const FWireLine EveryWireLine[] = {
		{"connect binary", EConnectProtocol::Connect, EConnectWireFormat::Proto},
		{"connect json", EConnectProtocol::Connect, EConnectWireFormat::Json},
		{"grpc-web", EConnectProtocol::GrpcWeb, EConnectWireFormat::Proto},
	};
}

TEST_F(ConnectCallEndToEnd, ATypedCallTravelsInBinaryAndInJson)
{
	for (const EConnectWireFormat::Type Format : {EConnectWireFormat::Proto, EConnectWireFormat::Json})
	{
		SCOPED_TRACE(Format == EConnectWireFormat::Json ? "json" : "binary");
		Transport->SetWireFormat(Format);
		Client.Headers->Add(TEXT("x-peer-response"), TEXT("{\"tokens\":{\"accessToken\":\"at-1\",\"refreshToken\":\"rt-1\",\"expiresIn\":\"900\"}}"));
		TSharedRef<FLoginCall> Call = MakeShared<FLoginCall>(Transport.ToSharedRef(), LoginPath, MakeLogin(), Client.Headers, false, Client.Interceptors);
		Call->Timeout = FTimespan::FromSeconds(5.0);
		const uint64 RecordsBefore = FProtoTrafficHub::Get().Recorder().LastRecordId();

		TProtoResult<FZizevaAuthV1LoginResponse> Result;
		ASSERT_EQ(RunCall(Call, Result), 1);
		ASSERT_TRUE(Result.bOk) << TCHAR_TO_UTF8(*Result.Error().ToString());
		EXPECT_TRUE(Result.Value().bHasTokens);
		EXPECT_EQ(Result.Value().Tokens.AccessToken, TEXT("at-1"));
		EXPECT_EQ(Result.Value().Tokens.RefreshToken, TEXT("rt-1"));
		EXPECT_EQ(Result.Value().Tokens.ExpiresIn, 900);

		const FZizevaAuthV1LoginRequest Echoed = EchoedRequest<FZizevaAuthV1LoginRequest>(Result.Headers);
		EXPECT_EQ(Echoed.Email, TEXT("ada@example.com"));
		EXPECT_EQ(Echoed.Password, TEXT("hunter2-secret"));
		EXPECT_EQ(Result.Headers.GetFirst(TEXT("x-peer-http-method")), TEXT("POST"));
		const int32 TimeoutSeen = FCString::Atoi(*Result.Headers.GetFirst(TEXT("x-peer-timeout-ms")));
		EXPECT_GT(TimeoutSeen, 4000);
		EXPECT_LE(TimeoutSeen, 5000);
		EXPECT_EQ(Result.Trailers.GetFirst(TEXT("x-peer-trailer")), TEXT("done"));

		// With no sink the hub's recorder keeps the encoded messages; its copies carry the masked JSON texts.
		const FTrafficRedactor& Redactor = FProtoTrafficHub::Get().Recorder().Redactor();
		const TArray<FTrafficRecord> Records = FProtoTrafficHub::Get().Recorder().CopyRecordsSince(RecordsBefore);
		ASSERT_EQ(Records.Num(), 2);
		EXPECT_EQ(Records[0].Payload, Redactor.RedactJson(MakeLogin().ToJson()));
		EXPECT_EQ(Records[1].Payload, Redactor.RedactJson(Result.Value().ToJson()));
		EXPECT_EQ(Records[1].SizeBytes, Result.Value().ToJson().Len());
		EXPECT_FALSE(Records[1].Payload.Contains(TEXT("at-1")));
		Client.Headers->Reset();
	}
}

// Every protocol and wire format, with the call's own compression choice over the transport's, on the port
// that gzips every answer: the request arrives whole, the answer decodes, and the two traffic records of the
// attempt describe it.
TEST_F(ConnectCallEndToEnd, ProtocolsFormatsAndTheCallsCompressionChoice)
{
	struct FRow
	{
		const char* Name;
		EConnectProtocol::Type Protocol;
		EConnectWireFormat::Type Format;
		bool bTransportCompression;
		TOptional<bool> CallCompression;
		bool bCompressed;
	};
	const FRow Rows[] = {
		{"connect binary, call compresses", EConnectProtocol::Connect, EConnectWireFormat::Proto, false, TOptional<bool>(true), true},
		{"connect json, call declines", EConnectProtocol::Connect, EConnectWireFormat::Json, true, TOptional<bool>(false), false},
		{"connect json, transport's choice", EConnectProtocol::Connect, EConnectWireFormat::Json, true, TOptional<bool>(), true},
		{"grpc-web, call compresses", EConnectProtocol::GrpcWeb, EConnectWireFormat::Proto, false, TOptional<bool>(true), true},
		{"grpc-web configured for json", EConnectProtocol::GrpcWeb, EConnectWireFormat::Json, false, TOptional<bool>(), false},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		TSharedRef<FConnectTransport> Gzipping = FConnectTransport::Create(FString::Printf(TEXT("http://127.0.0.1:%d"), Peer->GetPort("gzipPort")));
		Gzipping->SetProtocol(Row.Protocol);
		Gzipping->SetWireFormat(Row.Format);
		Gzipping->SetRequestCompression(Row.bTransportCompression);
		TArray<FTrafficRecord> Records;
		Gzipping->SetTrafficSink(FConnectTrafficSink::CreateLambda([&Records](FTrafficRecord Record) { Records.Add(MoveTemp(Record)); }));
		Client.Headers->Add(TEXT("x-peer-response"), TEXT("{\"tokens\":{\"expiresIn\":\"60\"}}"));

		TSharedRef<FLoginCall> Call = MakeShared<FLoginCall>(Gzipping, LoginPath, MakeLogin(), Client.Headers, false, Client.Interceptors);
		Call->RequestCompression = Row.CallCompression;
		TProtoResult<FZizevaAuthV1LoginResponse> Result;
		ASSERT_EQ(RunCall(Call, Result), 1);
		ASSERT_TRUE(Result.bOk) << TCHAR_TO_UTF8(*Result.Error().ToString());
		EXPECT_EQ(Result.Value().Tokens.ExpiresIn, 60);
		EXPECT_EQ(EchoedRequest<FZizevaAuthV1LoginRequest>(Result.Headers).Password, TEXT("hunter2-secret"));

		const bool bJsonBody = Row.Protocol == EConnectProtocol::Connect && Row.Format == EConnectWireFormat::Json;
		const FString Expected = bJsonBody ? MakeLogin().ToJson() : FString();
		ASSERT_EQ(Records.Num(), 2);
		const FTrafficRecord& Out = Records[0];
		const FTrafficRecord& In = Records[1];
		EXPECT_FALSE(Out.bIncoming);
		EXPECT_TRUE(In.bIncoming);
		EXPECT_EQ(Out.bCompressed, Row.bCompressed);
		EXPECT_EQ(Out.MessageType, TEXT("zizeva.auth.v1.LoginRequest"));
		EXPECT_EQ(In.MessageType, TEXT("zizeva.auth.v1.LoginResponse"));
		EXPECT_EQ(Out.WireFormat, bJsonBody ? EConnectWireFormat::Json : EConnectWireFormat::Proto);
		if (bJsonBody)
		{
			EXPECT_EQ(Out.SizeBytes, FTCHARToUTF8(*Expected).Length()) << "the size before compression";
		}
		else
		{
			TArray<uint8> Binary;
			ASSERT_TRUE(MakeLogin().ToProtoBytes(Binary));
			EXPECT_EQ(Out.SizeBytes, Binary.Num()) << "the size before compression";
		}
		EXPECT_EQ(Out.CorrelationId.Len(), 32);
		EXPECT_EQ(Out.CorrelationId, In.CorrelationId);
		EXPECT_EQ(In.Status, 0);
		EXPECT_EQ(In.SizeBytes, Result.Value().ToJson().Len());
		Client.Headers->Reset();
	}
}

TEST_F(ConnectCallEndToEnd, ASideEffectFreeMethodGoesAsGetAndOthersAsPost)
{
	Transport->SetUseGetForNoSideEffects(true);
	for (const EConnectWireFormat::Type Format : {EConnectWireFormat::Proto, EConnectWireFormat::Json})
	{
		SCOPED_TRACE(Format == EConnectWireFormat::Json ? "json" : "binary");
		Transport->SetWireFormat(Format);
		Client.Headers->Add(TEXT("x-peer-response"), TEXT("{\"project\":{\"id\":\"p-1\",\"name\":\"Harbour\"}}"));
		FZizevaProjectsV1GetProjectRequest Request;
		Request.ProjectId = TEXT("p-1");
		TSharedRef<FGetProjectCall> Get = MakeShared<FGetProjectCall>(Transport.ToSharedRef(), GetProjectPath, Request, Client.Headers, true, Client.Interceptors);
		TProtoResult<FZizevaProjectsV1GetProjectResponse> Result;
		ASSERT_EQ(RunCall(Get, Result), 1);
		ASSERT_TRUE(Result.bOk) << TCHAR_TO_UTF8(*Result.Error().ToString());
		EXPECT_EQ(Result.Headers.GetFirst(TEXT("x-peer-http-method")), TEXT("GET"));
		EXPECT_EQ(Result.Value().Project.Name, TEXT("Harbour"));
		EXPECT_EQ(EchoedRequest<FZizevaProjectsV1GetProjectRequest>(Result.Headers).ProjectId, TEXT("p-1"));
		Client.Headers->Reset();
	}

	// A GET whose URL would pass the cap goes as a POST.
	Transport->SetGetUrlLengthCap(40);
	FZizevaProjectsV1GetProjectRequest Long;
	Long.ProjectId = TEXT("p-2");
	TSharedRef<FGetProjectCall> Capped = MakeShared<FGetProjectCall>(Transport.ToSharedRef(), GetProjectPath, Long, Client.Headers, true, Client.Interceptors);
	TProtoResult<FZizevaProjectsV1GetProjectResponse> CappedResult;
	ASSERT_EQ(RunCall(Capped, CappedResult), 1);
	ASSERT_TRUE(CappedResult.bOk) << TCHAR_TO_UTF8(*CappedResult.Error().ToString());
	EXPECT_EQ(CappedResult.Headers.GetFirst(TEXT("x-peer-http-method")), TEXT("POST"));
	EXPECT_EQ(EchoedRequest<FZizevaProjectsV1GetProjectRequest>(CappedResult.Headers).ProjectId, TEXT("p-2"));

	using FUpdateCall = FConnectCall<FZizevaProjectsV1UpdateProjectRequest, FZizevaProjectsV1UpdateProjectResponse>;
	TSharedRef<FUpdateCall> Update = MakeShared<FUpdateCall>(Transport.ToSharedRef(), UpdateProjectPath, FZizevaProjectsV1UpdateProjectRequest(), Client.Headers, false, Client.Interceptors);
	TProtoResult<FZizevaProjectsV1UpdateProjectResponse> Result;
	ASSERT_EQ(RunCall(Update, Result), 1);
	ASSERT_TRUE(Result.bOk) << TCHAR_TO_UTF8(*Result.Error().ToString());
	EXPECT_EQ(Result.Headers.GetFirst(TEXT("x-peer-http-method")), TEXT("POST"));
}

TEST_F(ConnectCallEndToEnd, AnUnauthenticatedAttemptIsRetriedAfterTheHookRefreshes)
{
	// The session's policy as the client default: code 16 added, and a hook that "refreshes" by changing the
	// client's headers (here: the peer stops failing) before it answers.
	Client.Headers->Add(TEXT("x-peer-fail"), TEXT("unauthenticated"));
	Client.Headers->Add(TEXT("x-peer-message"), TEXT("token%20expired"));
	TArray<EZizevaConnectCode> Asked;
	FConnectRetryPolicy Policy;
	Policy.RetryableCodes.Add(16);
	Policy.RetryHook = [&Asked, Headers = Client.Headers](EZizevaConnectCode Code, TFunction<void(EConnectRetryAnswer)> Done)
	{
		Asked.Add(Code);
		Headers->Remove(TEXT("x-peer-fail"));
		Headers->Add(TEXT("x-peer-response"), TEXT("{\"tokens\":{\"accessToken\":\"fresh\"}}"));
		Done(EConnectRetryAnswer::Retry);
	};

	TSharedRef<FLoginCall> Call = MakeShared<FLoginCall>(Transport.ToSharedRef(), LoginPath, MakeLogin(), Client.Headers, false, Client.Interceptors);
	Call->RetryPolicy = Policy;
	Call->RetrySource = EConnectRetrySource::ClientDefault;
	TProtoResult<FZizevaAuthV1LoginResponse> Result;
	ASSERT_EQ(RunCall(Call, Result), 1);
	ASSERT_TRUE(Result.bOk) << TCHAR_TO_UTF8(*Result.Error().ToString());
	EXPECT_EQ(Result.Value().Tokens.AccessToken, TEXT("fresh"));
	EXPECT_EQ(Call->Attempt, 2);
	ASSERT_EQ(Asked.Num(), 1);
	EXPECT_EQ(Asked[0], EZizevaConnectCode::Unauthenticated);
	EXPECT_EQ(Call->LastError.RawCode, 16);
	EXPECT_EQ(Call->LastError.Message, TEXT("token expired"));

	// The same failure on a policy without the hook's code: one attempt, the service's error as it came.
	Client.Headers->Add(TEXT("x-peer-fail"), TEXT("unauthenticated"));
	TSharedRef<FLoginCall> Plain = MakeShared<FLoginCall>(Transport.ToSharedRef(), LoginPath, MakeLogin(), Client.Headers, false, Client.Interceptors);
	ASSERT_EQ(RunCall(Plain, Result), 1);
	EXPECT_FALSE(Result.bOk);
	EXPECT_EQ(Result.Error().Domain, EZizevaProtoErrorDomain::Rpc);
	EXPECT_EQ(Result.Error().RawCode, 16);
	EXPECT_EQ(Plain->Attempt, 1);
}

namespace
{
	/** Has each attempt of a call fail with the code named for its number (1 first), or answered when none is. */
	class FFailByAttempt final : public IConnectInterceptor
	{
	public:
		explicit FFailByAttempt(TArray<const TCHAR*> InFails) : Fails(MoveTemp(InFails)) {}

		virtual void OnRequest(FConnectRequestContext& Context, FConnectInterceptorContinue Continue) override
		{
			++Sent;
			Context.Headers->Remove(TEXT("x-peer-fail"));
			const int32 Index = Context.Attempt - 1;
			const TCHAR* const Fail = Index < Fails.Num() ? Fails[Index] : Fails.Last();
			if (Fail != nullptr)
			{
				Context.Headers->Add(TEXT("x-peer-fail"), Fail);
			}
			Continue(TOptional<FZizevaProtoError>());
		}

		/** Attempts sent. */
		int32 Sent = 0;

	private:
		/** The last one stands for every attempt after it. */
		TArray<const TCHAR*> Fails;
	};
}

// A refusal for a token the service no longer knows goes to the retry hook (a new sign-in) whatever attempt it ended,
// and the call goes again once the hook's sign-in got through; the attempts of the line (3) do not count the sends that
// followed a new sign-in, and the hook's asks have a bound of their own. A sign-in that found the service away is tried
// again after the backoff, the call not sent meanwhile; once the asks are spent the call ends with the refusal.
TEST_F(ConnectCallEndToEnd, ARefusalForTheTokenGoesAgainAfterTheNewSignInWhateverAttemptItEnded)
{
	using EAnswer = EConnectRetryAnswer;
	const TCHAR* const Away = TEXT("unavailable");
	const TCHAR* const Refused = TEXT("unauthenticated");
	const TCHAR* const Answered = nullptr;
	struct FCase
	{
		const char* Name;
		bool bNoSideEffects;
		/** How each attempt ends; the last for every later one. */
		TArray<const TCHAR*> Attempts;
		/** The hook's answer to each new sign-in; the last for every later one. */
		TArray<EAnswer> SignIns;
		bool bOk;
		int32 Sent;
		int32 SignInsAsked;
	};
	const FCase Cases[] = {
		{"the line away twice, then the token refused", true, {Away, Away, Refused, Answered}, {EAnswer::Retry}, true, 4, 1},
		{"the line away, the token refused, the line away again", true, {Away, Refused, Away, Answered}, {EAnswer::Retry}, true, 4, 1},
		{"refused three times in a row, with side effects", false, {Refused, Refused, Refused, Answered}, {EAnswer::Retry}, true, 4, 3},
		{"every new token refused", true, {Refused}, {EAnswer::Retry}, false, 6, 5},
		{"the new sign-in away twice, then through", false, {Refused, Answered}, {EAnswer::Away, EAnswer::Away, EAnswer::Retry}, true, 2, 3},
		{"the new sign-in away for good", false, {Refused}, {EAnswer::Away}, false, 1, 5},
		{"the new sign-in refused", true, {Refused}, {EAnswer::GiveUp}, false, 1, 1},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FClientParts Calls;
		const TSharedRef<FFailByAttempt> Attempts = MakeShared<FFailByAttempt>(Case.Attempts);
		Calls.Interceptors->Add(Attempts);
		int32 SignIns = 0;
		// The session's policy, as every client of the API holder has it by default: code 16 added, and a hook that
		// signs in again for it and answers the line's failures at once.
		FConnectRetryPolicy Policy;
		Policy.InitialBackoff = FTimespan::FromMilliseconds(20.0);
		Policy.RetryableCodes.Add(16);
		Policy.RetryHook = [&SignIns, &Case](EZizevaConnectCode Code, TFunction<void(EAnswer)> Done)
		{
			if (Code != EZizevaConnectCode::Unauthenticated)
			{
				Done(EAnswer::Retry);
				return;
			}
			Done(Case.SignIns[FMath::Min(SignIns, Case.SignIns.Num() - 1)]);
			++SignIns;
		};
		const double Began = FPlatformTime::Seconds();
		TSharedRef<FGetProjectCall> Call = MakeShared<FGetProjectCall>(Transport.ToSharedRef(), GetProjectPath, FZizevaProjectsV1GetProjectRequest(), Calls.Headers,
			Case.bNoSideEffects, Calls.Interceptors);
		Call->RetryPolicy = Policy;
		Call->RetrySource = EConnectRetrySource::ClientDefault;
		TProtoResult<FZizevaProjectsV1GetProjectResponse> Result;
		ASSERT_EQ(RunCall(Call, Result), 1);
		EXPECT_EQ(Result.bOk, Case.bOk) << TCHAR_TO_UTF8(*Result.Error().ToString());
		if (!Case.bOk)
		{
			EXPECT_EQ(Result.Error().RawCode, 16) << "the refusal as it came";
		}
		EXPECT_EQ(Attempts->Sent, Case.Sent);
		EXPECT_EQ(SignIns, Case.SignInsAsked);
		if (Case.SignIns[0] == EAnswer::Away && !Case.bOk)
		{
			// Asked again after each backoff (20, 40, 80 and 160 ms here, each at least 80 % of itself).
			EXPECT_GE(FPlatformTime::Seconds() - Began, 0.8 * 0.3);
		}
	}
}

// At the editor's exit no frame runs: a call of the exit that the service refused for a token it no longer knows is
// sent again from the exit's wait once the new sign-in (a call the hook makes, answered in the wait) has answered and
// the backoff has passed, and its answer reaches the caller within the exit's time. A new sign-in that found the
// service away is made again from the wait after the backoff, within the exit's time. When the new sign-in is refused,
// or its asks are spent, the call ends with the refusal as it came, its headers with it.
TEST_F(ConnectCallEndToEnd, AnExitCallRefusedForItsTokenGoesAgainFromTheExitsWait)
{
	struct FCase
	{
		const char* Name;
		/** How each new sign-in ends (null: signed in); the last for every later one. */
		TArray<const TCHAR*> SignIns;
		int32 MaxHookAsks;
		bool bCleared;
		int32 SignInsMade;
	};
	const FCase Cases[] = {
		{"signed in again", {nullptr}, 5, true, 1},
		{"the new sign-in refused", {TEXT("permission_denied")}, 5, false, 1},
		{"the new sign-in away once", {TEXT("unavailable"), nullptr}, 5, true, 2},
		{"the new sign-in away twice", {TEXT("unavailable"), TEXT("unavailable"), nullptr}, 5, true, 3},
		{"the new sign-in away for good", {TEXT("unavailable")}, 3, false, 3},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FConnectPendingRequests::CancelAll();
		FClientParts Calls;
		Calls.Headers->Add(TEXT("x-peer-fail"), TEXT("unauthenticated"));
		Calls.Headers->Add(TEXT("x-peer-message"), TEXT("token%20unknown"));
		int32 SignIns = 0;
		FConnectRetryPolicy Policy;
		Policy.RetryableCodes.Add(16);
		Policy.MaxHookAsks = Case.MaxHookAsks;
		Policy.RetryHook = [this, &SignIns, &Case, Headers = Calls.Headers](EZizevaConnectCode, TFunction<void(EConnectRetryAnswer)> Done)
		{
			// The session signs in again with a call of its own, begun in the exit's wait; its answer decides.
			TSharedRef<FLoginCall> SignIn = MakeShared<FLoginCall>(Transport.ToSharedRef(), LoginPath, MakeLogin(), Client.Headers, false, Client.Interceptors);
			if (const TCHAR* const Fail = Case.SignIns[FMath::Min(SignIns, Case.SignIns.Num() - 1)])
			{
				SignIn->Headers.Add(TEXT("x-peer-fail"), Fail);
			}
			SignIn->OnComplete.AddLambda([&SignIns, Headers, Done](const TProtoResult<FZizevaAuthV1LoginResponse>& Result)
				{
					++SignIns;
					if (Result.bOk)
					{
						Headers->Remove(TEXT("x-peer-fail"));
					}
					Done(Result.bOk ? EConnectRetryAnswer::Retry
						: Result.Error().GetConnectCode() == EZizevaConnectCode::Unavailable ? EConnectRetryAnswer::Away
																							: EConnectRetryAnswer::GiveUp);
				});
			SignIn->Start();
		};
		TSharedRef<FLoginCall> Clear = MakeShared<FLoginCall>(Transport.ToSharedRef(), LoginPath, MakeLogin(), Calls.Headers, false, Calls.Interceptors);
		Clear->RetryPolicy = Policy;
		Clear->RetrySource = EConnectRetrySource::ClientDefault;
		int32 Delivered = 0;
		TProtoResult<FZizevaAuthV1LoginResponse> Result;
		Clear->OnComplete.AddLambda([&Delivered, &Result](const TProtoResult<FZizevaAuthV1LoginResponse>& InResult)
			{
				++Delivered;
				Result = InResult;
			});
		{
			const FConnectPendingRequests::FExitScope ExitScope;
			Clear->Start();
		}
		EXPECT_EQ(FConnectPendingRequests::WaitForExitCalls(2.0), true);
		ASSERT_EQ(Delivered, 1);
		EXPECT_EQ(SignIns, Case.SignInsMade);
		if (Case.bCleared)
		{
			EXPECT_TRUE(Result.bOk) << TCHAR_TO_UTF8(*Result.Error().ToString());
			EXPECT_EQ(Clear->Attempt, 2);
		}
		else
		{
			ASSERT_FALSE(Result.bOk);
			EXPECT_EQ(Result.Error().RawCode, 16);
			EXPECT_EQ(Result.Error().Message, TEXT("token unknown"));
			EXPECT_TRUE(Result.Headers.GetFirst(TEXT("content-type")).Contains(TEXT("json"))) << "the refusal's headers are its answer's";
			EXPECT_EQ(Clear->Attempt, 1);
		}
		FConnectPendingRequests::CancelAll();
	}
}

// At the editor's exit no frame runs, so the answer of a call begun before it reaches the plugin only when that call's
// request completes through the exit's relay. An announce the service holds, which the exit's withdrawal of it goes
// after: the exit waits for the announce's answer and sends the withdrawal once it is in, within the exit's time. An
// announce the service never answers keeps the withdrawal from going at all, and both end with the exit's time.
TEST_F(ConnectCallEndToEnd, AtTheExitAWithdrawalGoesOnlyAfterTheAnswerOfAnAnnounceBegunBeforeIt)
{
	for (const bool bAnswered : {true, false})
	{
		SCOPED_TRACE(bAnswered ? "the announce answered after 300 ms" : "the announce never answered");
		FConnectPendingRequests::CancelAll();
		FConnectAnnounceCalls Announces;
		const TSharedRef<FLoginCall> Announce = MakeShared<FLoginCall>(Transport.ToSharedRef(), LoginPath, MakeLogin(), Client.Headers, false, Client.Interceptors);
		Announce->Headers.Add(bAnswered ? TEXT("x-peer-delay-ms") : TEXT("x-peer-hang"), bAnswered ? TEXT("300") : TEXT("1"));
		const TSharedRef<FLoginCall> Withdrawal = MakeShared<FLoginCall>(Transport.ToSharedRef(), LoginPath, MakeLogin(), Client.Headers, false, Client.Interceptors);
		TArray<int32> AnnounceCodes;
		TArray<int32> WithdrawalCodes;
		bool bWithdrawalSentBeforeTheAnnounceEnded = false;
		Announce->OnComplete.AddLambda([&AnnounceCodes, &bWithdrawalSentBeforeTheAnnounceEnded, Withdrawal](const TProtoResult<FZizevaAuthV1LoginResponse>& Result)
			{
				AnnounceCodes.Add(Result.bOk ? 0 : Result.Error().RawCode);
				bWithdrawalSentBeforeTheAnnounceEnded = Withdrawal->HttpRequest.IsValid();
			});
		Withdrawal->OnComplete.AddLambda([&WithdrawalCodes](const TProtoResult<FZizevaAuthV1LoginResponse>& Result) { WithdrawalCodes.Add(Result.bOk ? 0 : Result.Error().RawCode); });
		Announces.Announce(TEXT("session"), Announce);
		Announce->Start();
		PumpFor(0.05);
		{
			const FConnectPendingRequests::FExitScope ExitScope;
			Announces.Withdraw(TEXT("session"), Withdrawal);
			Withdrawal->Start();
		}
		FConnectPendingRequests::CancelOthers();
		EXPECT_FALSE(Withdrawal->HttpRequest.IsValid()) << "the withdrawal went while the announce was on its way";
		EXPECT_EQ(FConnectPendingRequests::WaitForExitCalls(bAnswered ? 2.0 : 0.4), bAnswered);
		if (bAnswered)
		{
			EXPECT_EQ(AnnounceCodes, TArray<int32>({0})) << "the announce's answer did not reach it in the exit";
			EXPECT_FALSE(bWithdrawalSentBeforeTheAnnounceEnded);
			EXPECT_EQ(WithdrawalCodes, TArray<int32>({0}));
		}
		FConnectPendingRequests::CancelAll();
		if (!bAnswered)
		{
			EXPECT_EQ(AnnounceCodes, TArray<int32>({1}));
			EXPECT_EQ(WithdrawalCodes, TArray<int32>({1}));
			EXPECT_FALSE(bWithdrawalSentBeforeTheAnnounceEnded);
		}
		PumpFor(0.1);
		EXPECT_EQ(AnnounceCodes.Num() + WithdrawalCodes.Num(), 2) << "each call completes once";
	}
}

// An announce (a claim) asked after a withdrawal (a release) of the same thing that the service holds a while reaches
// the service after it: it goes once the withdrawal is answered, so that the service takes the two in the order they
// were asked, and what the announce set stays set. Sent at once, its answer would come first.
TEST_F(ConnectCallEndToEnd, AnAnnounceAskedAfterAWithdrawalOfTheSameThingReachesTheServiceAfterIt)
{
	FConnectAnnounceCalls Announces;
	const TSharedRef<FLoginCall> Withdrawal = MakeShared<FLoginCall>(Transport.ToSharedRef(), LoginPath, MakeLogin(), Client.Headers, false, Client.Interceptors);
	Withdrawal->Headers.Add(TEXT("x-peer-delay-ms"), TEXT("400"));
	const TSharedRef<FLoginCall> Announce = MakeShared<FLoginCall>(Transport.ToSharedRef(), LoginPath, MakeLogin(), Client.Headers, false, Client.Interceptors);
	TArray<FString> Ended;
	Withdrawal->OnComplete.AddLambda([&Ended](const TProtoResult<FZizevaAuthV1LoginResponse>& Result) { Ended.Add(Result.bOk ? TEXT("withdrawal") : TEXT("withdrawal failed")); });
	Announce->OnComplete.AddLambda([&Ended](const TProtoResult<FZizevaAuthV1LoginResponse>& Result) { Ended.Add(Result.bOk ? TEXT("announce") : TEXT("announce failed")); });
	Announces.Withdraw(TEXT("lease p1|s1|e1"), Withdrawal);
	Withdrawal->Start();
	Announces.Announce(TEXT("lease p1|s1|e1"), Announce);
	Announce->Start();
	EXPECT_FALSE(Announce->HttpRequest.IsValid()) << "the announce went while the withdrawal asked before it was on its way";
	EXPECT_TRUE(PumpUntil([&] { return Ended.Num() == 2; }, 10.0));
	EXPECT_EQ(Ended, TArray<FString>({TEXT("withdrawal"), TEXT("announce")}));
	PumpFor(0.05);
}

TEST_F(ConnectCallEndToEnd, TheDeadlineEndsAHangingCall)
{
	// A server that never answers and keeps no deadline of its own, so that only the call's deadline can end it.
	ZizevaTest::FNodePeer Raw;
	FString RawBaseUrl;
	ASSERT_TRUE(StartRawPeer(Raw, RawBaseUrl)) << Raw.GetError();
	TSharedRef<FConnectTransport> Hanging = FConnectTransport::Create(RawBaseUrl + TEXT("/hang"));
	TSharedRef<FLoginCall> Call = MakeShared<FLoginCall>(Hanging, LoginPath, MakeLogin(), Client.Headers, false, Client.Interceptors);
	Call->Timeout = FTimespan::FromMilliseconds(300.0);
	TProtoResult<FZizevaAuthV1LoginResponse> Result;
	ASSERT_EQ(RunCall(Call, Result, 10.0), 1);
	EXPECT_EQ(Result.Error().Domain, EZizevaProtoErrorDomain::Local);
	EXPECT_EQ(Result.Error().RawCode, 4);
	EXPECT_EQ(Result.Error().Message, TEXT("client deadline exceeded"));
}

// Whether an announce whose attempt had no answer of the service's may still be carried out is read from what its request
// sent by its completion, whatever ended it: one of which nothing went out (its connection refused, or not made before its
// deadline) never reached the service; one whose request went may have, whether a gateway's page, a connection closed
// after it went, the activity timer or the deadline ended it, and also when libcurl sent it again by itself on a new
// connection that was refused, which ends it as a connection error. A request completing on the HTTP thread reports
// nothing of what it sent before its answer or its completion: a call whose deadline passes waits for that completion,
// while a cancel, which ends the call at once, cannot, and the request may have gone. A clear that could not connect says
// that it did not clear.
TEST_F(ConnectCallEndToEnd, AnAnnounceOfWhichNothingWentOutNeverReachedTheService)
{
	ZizevaTest::FNodePeer Raw;
	FString RawBaseUrl;
	ASSERT_TRUE(StartRawPeer(Raw, RawBaseUrl)) << Raw.GetError();
	const int32 ClosedPort = ZizevaTest::ClosedLoopbackPort();
	ASSERT_NE(ClosedPort, 0);
	const ZizevaTest::FUnansweredLoopbackListener Unanswered;
	ASSERT_NE(Unanswered.GetPort(), 0);
	const FString Refused = FString::Printf(TEXT("http://127.0.0.1:%d"), ClosedPort);
	const FString NeverConnects = FString::Printf(TEXT("http://127.0.0.1:%d"), Unanswered.GetPort());
	FScriptedReply Gateway;
	Gateway.Status = 504;
	Gateway.Headers = {{"content-type", "text/plain"}};
	Gateway.Body = "upstream request timeout";
	enum class EEnd { ItsOwn, Deadline, Cancel };
	struct FRow
	{
		const char* Name;
		FString BaseUrl;
		EEnd End;
		/** The HTTP module's activity timeout for the row, in seconds; 0: the default. */
		double ActivityTimeout;
		/** A request to the raw peer goes first, and leaves its connection open for the announce. */
		bool bKeptAlive;
		/** The call is an announce, whose requests complete on the HTTP thread (the exit may take their answers); the
		 *  others complete on the game thread. */
		bool bAnnounce;
		bool bNeverReached;
	};
	const FRow Rows[] = {
		{"refused", Refused, EEnd::ItsOwn, 0.0, false, true, true},
		{"not connected before its deadline", NeverConnects, EEnd::Deadline, 0.0, false, true, true},
		{"not connected before its deadline, on the game thread", NeverConnects, EEnd::Deadline, 0.0, false, false, true},
		// A cancel ends the call at once, before its request's completion, which alone says what it sent.
		{"not connected before a cancel", NeverConnects, EEnd::Cancel, 0.0, false, true, false},
		{"closed unanswered once the request went", RawBaseUrl + TEXT("/drop-once"), EEnd::ItsOwn, 0.0, false, true, false},
		{"a gateway's 504", RawBaseUrl + Gateway.Path(), EEnd::ItsOwn, 0.0, false, true, false},
		{"stopped by the activity timer", RawBaseUrl + TEXT("/hang"), EEnd::ItsOwn, 0.5, false, true, false},
		{"unanswered until its deadline", RawBaseUrl + TEXT("/hang"), EEnd::Deadline, 0.0, false, true, false},
		{"unanswered until its deadline, on the game thread", RawBaseUrl + TEXT("/hang"), EEnd::Deadline, 0.0, false, false, false},
		{"taken whole on a kept-alive connection, sent again on one refused", RawBaseUrl + TEXT("/drop-and-refuse?ms=300"), EEnd::ItsOwn, 0.0, true, true, false},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		const TUniquePtr<ZizevaTest::FScopedHttpConfig> Config = Row.ActivityTimeout > 0.0
			? MakeUnique<ZizevaTest::FScopedHttpConfig>(std::initializer_list<TPair<const TCHAR*, TOptional<double>>>{{TEXT("HttpActivityTimeout"), Row.ActivityTimeout}})
			: nullptr;
		if (Row.bKeptAlive)
		{
			FHttpRequestRef Before = FHttpModule::Get().CreateRequest();
			Before->SetURL(RawBaseUrl + TEXT("/echo/keep-alive"));
			bool bDone = false;
			Before->OnProcessRequestComplete().BindLambda([&bDone](FHttpRequestPtr, FHttpResponsePtr, bool) { bDone = true; });
			ASSERT_TRUE(Before->ProcessRequest());
			ASSERT_TRUE(PumpUntil([&] { return bDone; }));
		}
		FConnectAnnounceCalls Announces;
		const TSharedRef<FLoginCall> Announce = MakeShared<FLoginCall>(FConnectTransport::Create(Row.BaseUrl), LoginPath, MakeLogin(), Client.Headers, false, Client.Interceptors);
		if (Row.End == EEnd::Deadline)
		{
			Announce->Timeout = FTimespan::FromMilliseconds(300.0);
		}
		if (Row.bAnnounce)
		{
			Announces.Announce(TEXT("session"), Announce);
		}
		TProtoResult<FZizevaAuthV1LoginResponse> Result;
		if (Row.End == EEnd::Cancel)
		{
			Announce->OnComplete.AddLambda([&Result](TProtoResult<FZizevaAuthV1LoginResponse> Ended) { Result = MoveTemp(Ended); });
			Announce->Start();
			PumpFor(0.3);
			ASSERT_FALSE(Announce->IsFinished());
			Announce->Cancel();
		}
		else
		{
			ASSERT_EQ(RunCall(Announce, Result), 1);
		}
		ASSERT_FALSE(Result.bOk);
		EXPECT_EQ(Result.Error().bNeverReachedService, Row.bNeverReached);
		EXPECT_EQ(Announce->MayLandLate(), !Row.bNeverReached);
		EXPECT_EQ(Announce->MayHaveReachedService(), !Row.bNeverReached);
		if (Row.End == EEnd::Deadline)
		{
			EXPECT_EQ(Result.Error().Message, TEXT("client deadline exceeded"));
		}
	}

	// The clears of an announce that never reached the service and of one the service answered, each refused: the first
	// had nothing to clear, the second did not clear.
	FConnectAnnounceCalls Announces;
	const TPair<const TCHAR*, TSharedRef<FConnectTransport>> Announced[] = {{TEXT("never reached"), FConnectTransport::Create(Refused)}, {TEXT("answered"), Transport.ToSharedRef()}};
	for (const TPair<const TCHAR*, TSharedRef<FConnectTransport>>& Each : Announced)
	{
		const TSharedRef<FLoginCall> Announce = MakeShared<FLoginCall>(Each.Value, LoginPath, MakeLogin(), Client.Headers, false, Client.Interceptors);
		Announces.Announce(Each.Key, Announce);
		TProtoResult<FZizevaAuthV1LoginResponse> Ignored;
		ASSERT_EQ(RunCall(Announce, Ignored), 1);
	}
	const TPair<const TCHAR*, const TCHAR*> Said[] = {
		{TEXT("never reached"), TEXT("presence: nothing to clear (no update of it reached the service)")},
		{TEXT("answered"), TEXT("presence not cleared (could not connect: [rpc:unavailable] HTTP request failed (no response))")},
	};
	for (const TPair<const TCHAR*, const TCHAR*>& Each : Said)
	{
		const TSharedRef<FLoginCall> Clear = MakeShared<FLoginCall>(FConnectTransport::Create(Refused), LoginPath, MakeLogin(), Client.Headers, false, Client.Interceptors);
		Announces.Withdraw(Each.Key, Clear);
		TProtoResult<FZizevaAuthV1LoginResponse> Cleared;
		ASSERT_EQ(RunCall(Clear, Cleared), 1);
		EXPECT_EQ(Announces.DescribeWithdrawal(Each.Key, *Clear, false, Cleared.Error(), false, TEXT("presence"), TEXT("clear"), TEXT("cleared"), TEXT("an update")), Each.Value);
	}
}

// A front's page cut short after its headers (a 502 text/html page of 200 bytes whose connection closes after 13 of them)
// completes its request failed, with the response it had begun: its status and headers are no answer of the service's.
// Whatever the protocol and format, the call ends unanswered, without the page's headers, and an announce that so ended
// may still be carried out after a clear of the same thing, which then says so even when the service answered it.
TEST_F(ConnectCallEndToEnd, AFrontsPageCutShortIsNoAnswerOfTheService)
{
	ZizevaTest::FNodePeer Raw;
	FString RawBaseUrl;
	ASSERT_TRUE(StartRawPeer(Raw, RawBaseUrl)) << Raw.GetError();
	std::string Page = "<html><body>502 Bad Gateway</body></html>";
	Page.resize(200, ' ');
	FScriptedReply CutPage;
	CutPage.Status = 502;
	CutPage.Headers = {{"content-type", "text/html"}, {"x-front", "edge"}};
	CutPage.Body = Page;
	CutPage.CutAfter = 13;
	for (const FWireLine& Row : EveryWireLine)
	{
		SCOPED_TRACE(Row.Name);
		const TSharedRef<FConnectTransport> Front = FConnectTransport::Create(RawBaseUrl + CutPage.Path());
		Front->SetProtocol(Row.Protocol);
		Front->SetWireFormat(Row.Format);
		FConnectAnnounceCalls Announces;
		const TSharedRef<FLoginCall> Announce = MakeShared<FLoginCall>(Front, LoginPath, MakeLogin(), Client.Headers, false, Client.Interceptors);
		Announces.Announce(TEXT("presence"), Announce);
		TProtoResult<FZizevaAuthV1LoginResponse> Result;
		ASSERT_EQ(RunCall(Announce, Result), 1);

		// The request's completion had the page as far as it came, as the engine hands it on.
		ASSERT_TRUE(Announce->HttpRequest.IsValid());
		ASSERT_TRUE(Announce->HttpRequest->GetResponse().IsValid()) << "the response the request had begun";
		EXPECT_EQ(Announce->HttpRequest->GetResponse()->GetResponseCode(), 502);
		EXPECT_EQ(Announce->HttpRequest->GetStatus(), EHttpRequestStatus::Failed);

		ASSERT_FALSE(Result.bOk);
		EXPECT_EQ(Result.Error().Domain, EZizevaProtoErrorDomain::Rpc);
		EXPECT_EQ(Result.Error().GetConnectCode(), EZizevaConnectCode::Unavailable);
		EXPECT_EQ(Result.Error().HttpStatus, 0);
		EXPECT_EQ(Result.Error().Message, TEXT("HTTP request failed (no response)"));
		EXPECT_FALSE(Result.Error().bNeverReachedService);
		EXPECT_EQ(Result.Headers.Entries.Num(), 0) << "the page's headers are no answer's";
		EXPECT_TRUE(Announce->MayLandLate());
		EXPECT_TRUE(Announce->MayHaveReachedService());

		const TSharedRef<FLoginCall> Clear = MakeShared<FLoginCall>(Transport.ToSharedRef(), LoginPath, MakeLogin(), Client.Headers, false, Client.Interceptors);
		Announces.Withdraw(TEXT("presence"), Clear);
		TProtoResult<FZizevaAuthV1LoginResponse> Cleared;
		ASSERT_EQ(RunCall(Clear, Cleared), 1);
		ASSERT_TRUE(Cleared.bOk) << TCHAR_TO_UTF8(*Cleared.Error().ToString());
		EXPECT_TRUE(Clear->bMayBeUndone);
		EXPECT_EQ(Announces.DescribeWithdrawal(TEXT("presence"), *Clear, true, FZizevaProtoError(), true, TEXT("presence"), TEXT("clear"), TEXT("cleared"), TEXT("an update")),
			TEXT("presence unconfirmed (cleared, but an update of it sent before had no answer of the service's and may still land after that)"));
	}
}

// The HTTP module reports success for an answer closed inside its headers (code 200, nothing more) and for a front's
// empty page. Neither is the service's answer: a success is one only in the call's codec. Whatever the protocol and
// format, the call ends with no word of the service's, read as a front's page of that status (no refusal, and it may
// still be carried out), and a clear of the same thing after it says so; the raw send reads it so too. So does a
// redirect, which the HTTP module follows by itself: a 307 it cannot follow with the body ends the request with its code,
// and a 302 sends the call on as a GET without its body, which waits out the call's deadline.
// A 2xx other than Connect's 200 is none of its answers either.
TEST_F(ConnectCallEndToEnd, ASuccessNotInTheCallsCodecIsNoAnswerOfTheService)
{
	ZizevaTest::FNodePeer Raw;
	FString RawBaseUrl;
	ASSERT_TRUE(StartRawPeer(Raw, RawBaseUrl)) << Raw.GetError();
	FScriptedReply ClosedInHeaders;
	ClosedInHeaders.Raw = "HTTP/1.1 200 OK\r\nContent-Ty";
	FScriptedReply EmptyPage;
	EmptyPage.Headers = {{"content-type", "text/html"}};
	FScriptedReply EmptyOk;
	FScriptedReply Redirect307;
	Redirect307.Status = 307;
	Redirect307.Headers = {{"location", "/echo/moved"}};
	FScriptedReply Redirect302;
	Redirect302.Status = 302;
	Redirect302.Headers = {{"location", "/echo/moved"}};
	struct FFront
	{
		const char* Name;
		FString Path;
		/** The status the call's error notes; 0: it ends at its deadline. */
		int32 HttpStatus;
	};
	const FFront Fronts[] = {
		{"closed inside its headers", ClosedInHeaders.Path(), 200},
		{"an empty page", EmptyPage.Path(), 200},
		{"an empty 200 without a Content-Type", EmptyOk.Path(), 200},
		{"a 307 redirect", Redirect307.Path(), 307},
		{"a 302 redirect", Redirect302.Path(), 0},
	};
	for (const FFront& Front : Fronts)
	{
		for (const FWireLine& Line : EveryWireLine)
		{
			SCOPED_TRACE(std::string(Front.Name) + ", " + Line.Name);
			const TSharedRef<FConnectTransport> Through = FConnectTransport::Create(RawBaseUrl + Front.Path);
			Through->SetProtocol(Line.Protocol);
			Through->SetWireFormat(Line.Format);
			FConnectAnnounceCalls Announces;
			const TSharedRef<FLoginCall> Announce = MakeShared<FLoginCall>(Through, LoginPath, MakeLogin(), Client.Headers, false, Client.Interceptors);
			Announce->Timeout = FTimespan::FromMilliseconds(500.0);
			Announces.Announce(TEXT("presence"), Announce);
			TProtoResult<FZizevaAuthV1LoginResponse> Result;
			ASSERT_EQ(RunCall(Announce, Result), 1);

			ASSERT_FALSE(Result.bOk) << "no message is decoded from it";
			if (Front.HttpStatus == 0)
			{
				EXPECT_EQ(Result.Error().Message, TEXT("client deadline exceeded"));
			}
			else
			{
				EXPECT_EQ(Result.Error().Domain, EZizevaProtoErrorDomain::Rpc);
				EXPECT_EQ(Result.Error().HttpStatus, Front.HttpStatus) << TCHAR_TO_UTF8(*Result.Error().ToString());
				EXPECT_FALSE(FConnectAnswers::IsRefusal(Result.Error()));
			}
			EXPECT_FALSE(Result.Error().bNeverReachedService);
			EXPECT_TRUE(Announce->MayLandLate());
			EXPECT_TRUE(Announce->MayHaveReachedService());

			const TSharedRef<FLoginCall> Clear = MakeShared<FLoginCall>(Transport.ToSharedRef(), LoginPath, MakeLogin(), Client.Headers, false, Client.Interceptors);
			Announces.Withdraw(TEXT("presence"), Clear);
			TProtoResult<FZizevaAuthV1LoginResponse> Cleared;
			ASSERT_EQ(RunCall(Clear, Cleared), 1);
			ASSERT_TRUE(Cleared.bOk) << TCHAR_TO_UTF8(*Cleared.Error().ToString());
			EXPECT_TRUE(Clear->bMayBeUndone);

			if (Front.HttpStatus == 0)
			{
				continue;
			}
			bool bRawDone = false;
			bool bRawOk = true;
			FZizevaProtoError RawError;
			TArray<uint8> Bytes;
			ASSERT_TRUE(MakeLogin().ToProtoBytes(Bytes));
			Through->BeginUnaryRaw(LoginPath, TArrayView<const uint8>(Bytes.GetData(), Bytes.Num()), TEXT("zizeva.auth.v1.LoginRequest"), TEXT("zizeva.auth.v1.LoginResponse"), {},
				[&](bool bOk, TArray<uint8>, FZizevaProtoError Error)
				{
					bRawDone = true;
					bRawOk = bOk;
					RawError = MoveTemp(Error);
				});
			ASSERT_TRUE(PumpUntil([&] { return bRawDone; }));
			EXPECT_FALSE(bRawOk);
			EXPECT_EQ(RawError.HttpStatus, Front.HttpStatus);
			EXPECT_EQ(RawError.RawCode, Result.Error().RawCode);
			EXPECT_FALSE(RawError.bNeverReachedService);
		}
	}

	// Connect's success is a 200 in the call's codec, read as the protocol's reference client reads a Content-Type: a
	// 201 in the codec, or a codec's type with a parameter the client does not take, is no answer of the service's.
	struct FTyped
	{
		const char* Name;
		EConnectWireFormat::Type Format;
		int Status;
		const char* ContentType;
		std::string Body;
		/** 0: the call's answer. */
		int32 Code;
	};
	const FTyped Typed[] = {
		{"a 201 in binary", EConnectWireFormat::Proto, 201, "application/proto", "", 2},
		{"a 201 in JSON", EConnectWireFormat::Json, 201, "application/json", "{}", 2},
		{"binary with a charset", EConnectWireFormat::Proto, 200, "application/proto; charset=utf-8", "", 2},
		{"another application type", EConnectWireFormat::Proto, 200, "application/octet-stream", "", 2},
		{"JSON with its charset", EConnectWireFormat::Json, 200, "application/json; charset=utf-8", "{}", 0},
	};
	for (const FTyped& Row : Typed)
	{
		SCOPED_TRACE(Row.Name);
		FScriptedReply Reply;
		Reply.Status = Row.Status;
		Reply.Headers = {{"content-type", Row.ContentType}};
		Reply.Body = Row.Body;
		const TSharedRef<FConnectTransport> Through = FConnectTransport::Create(RawBaseUrl + Reply.Path());
		Through->SetWireFormat(Row.Format);
		const TSharedRef<FLoginCall> Call = MakeShared<FLoginCall>(Through, LoginPath, MakeLogin(), Client.Headers, false, Client.Interceptors);
		TProtoResult<FZizevaAuthV1LoginResponse> Result;
		ASSERT_EQ(RunCall(Call, Result), 1);
		if (Row.Code == 0)
		{
			EXPECT_TRUE(Result.bOk) << TCHAR_TO_UTF8(*Result.Error().ToString());
			continue;
		}
		EXPECT_FALSE(Result.bOk) << "taken as the service's answer";
		EXPECT_EQ(Result.Error().RawCode, Row.Code) << TCHAR_TO_UTF8(*Result.Error().ToString());
		EXPECT_EQ(Result.Error().HttpStatus, Row.Status);
		EXPECT_EQ(FConnectAnswers::Read(Result), EConnectAnswer::NoWord);
		EXPECT_TRUE(Call->MayLandLate());
	}
}

namespace
{
	/** How many requests the raw peer at BaseUrl has seen whose path starts with Prefix. */
	int32 RequestsSeen(const FString& BaseUrl, const FString& Prefix)
	{
		FHttpRequestRef List = FHttpModule::Get().CreateRequest();
		List->SetURL(BaseUrl + TEXT("/requests"));
		FHttpResponsePtr Listed;
		bool bDone = false;
		List->OnProcessRequestComplete().BindLambda([&](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected)
			{
				Listed = bConnected ? Response : nullptr;
				bDone = true;
			});
		EXPECT_TRUE(List->ProcessRequest());
		EXPECT_TRUE(PumpUntil([&] { return bDone; }));
		if (!Listed.IsValid())
		{
			ADD_FAILURE() << "the raw peer did not list its requests";
			return -1;
		}
		int32 Count = 0;
		for (const nlohmann::json& Each : nlohmann::json::parse(BytesToStd(Listed->GetContent())))
		{
			Count += Each["url"].get<std::string>().rfind(ToStd(Prefix), 0) == 0 ? 1 : 0;
		}
		return Count;
	}
}

// A front's page names no code of the protocol's: its status gives the code by the protocol's own table. A gateway's
// 502, 503 and 504, and a rate limit's 429, are the protocol's unavailable, which every retry of the line rides out (a
// side-effect-free call under the client's default codes, and a call that rides out a busy service without retrying
// after a deadline, as the link state and the unlink do); the 429 reads as the service busy, the others as no word of
// it. A status the table does not name (a 500) is unknown, ridden out as well; a front's 400 (internal) or 404 (a
// procedure the server does not have) is no reason to send the call again.
TEST_F(ConnectCallEndToEnd, AFrontsStatusIsReadByTheProtocolsTableAndItsUnavailableIsRiddenOut)
{
	ZizevaTest::FNodePeer Raw;
	FString RawBaseUrl;
	ASSERT_TRUE(StartRawPeer(Raw, RawBaseUrl)) << Raw.GetError();
	struct FRow
	{
		int Status;
		EZizevaConnectCode Code;
		bool bRiddenOut;
		EConnectAnswer Answer;
	};
	const FRow Rows[] = {
		{502, EZizevaConnectCode::Unavailable, true, EConnectAnswer::NoWord},
		{503, EZizevaConnectCode::Unavailable, true, EConnectAnswer::NoWord},
		{504, EZizevaConnectCode::Unavailable, true, EConnectAnswer::NoWord},
		{429, EZizevaConnectCode::Unavailable, true, EConnectAnswer::Busy},
		{400, EZizevaConnectCode::Internal, false, EConnectAnswer::NoWord},
		{404, EZizevaConnectCode::Unimplemented, false, EConnectAnswer::NoWord},
		{500, EZizevaConnectCode::Unknown, true, EConnectAnswer::NoWord},
	};
	constexpr int32 Attempts = 3;
	int32 Case = 0;
	for (const FRow& Row : Rows)
	{
		for (const bool bRideOutBusy : {false, true})
		{
			SCOPED_TRACE(std::to_string(Row.Status) + (bRideOutBusy ? ", a call that rides out a busy service" : ", a side-effect-free call"));
			FScriptedReply Page;
			Page.Status = Row.Status;
			Page.Headers = {{"content-type", "text/html"}};
			Page.Body = "<html>the front's own page</html>";
			const FString Base = Page.Path() + FString::Printf(TEXT("/case-%d"), ++Case);
			const TSharedRef<FConnectTransport> Front = FConnectTransport::Create(RawBaseUrl + Base);
			const TSharedRef<FGetProjectCall> Call = MakeShared<FGetProjectCall>(Front, GetProjectPath, FZizevaProjectsV1GetProjectRequest(), Client.Headers, !bRideOutBusy, Client.Interceptors);
			if (bRideOutBusy)
			{
				Call->RideOutBusy(Attempts, false);
				// The ride-out's codes, with short waits.
				Call->RetryPolicy.InitialBackoff = FTimespan::FromMilliseconds(50.0);
				Call->RetryPolicy.MaxBackoff = FTimespan::FromMilliseconds(100.0);
				Call->RetryPolicy.Jitter = 0.0;
			}
			else
			{
				// The client's default policy, with short waits.
				Call->RetrySource = EConnectRetrySource::ClientDefault;
				Call->RetryPolicy = FConnectRetryPolicy();
				Call->RetryPolicy.MaxAttempts = Attempts;
				Call->RetryPolicy.InitialBackoff = FTimespan::FromMilliseconds(50.0);
				Call->RetryPolicy.Jitter = 0.0;
			}
			TProtoResult<FZizevaProjectsV1GetProjectResponse> Result;
			ASSERT_EQ(RunCall(Call, Result), 1);
			ASSERT_FALSE(Result.bOk);
			EXPECT_EQ(Result.Error().Domain, EZizevaProtoErrorDomain::Rpc);
			EXPECT_EQ(Result.Error().GetConnectCode(), Row.Code) << TCHAR_TO_UTF8(*Result.Error().ToString());
			EXPECT_EQ(Result.Error().HttpStatus, Row.Status);
			EXPECT_EQ(Result.Error().Message, FString::Printf(TEXT("HTTP %d"), Row.Status));
			EXPECT_EQ(FConnectAnswers::Read(Result), Row.Answer);
			EXPECT_EQ(RequestsSeen(RawBaseUrl, Base), Row.bRiddenOut ? Attempts : 1);
		}
	}
}

TEST_F(ConnectCallEndToEnd, CredentialsReachTheLoggerAndTheSinkMaskedForEveryService)
{
	TArray<FString> Logged;
	TArray<FString> Recorded;
	Transport->SetMessageLogger(FConnectMessageLogger::CreateLambda([&Logged](EConnectMessageDirection::Type, FString, FString, FString Json) { Logged.Add(Json); }));
	Transport->SetTrafficSink(FConnectTrafficSink::CreateLambda([&Recorded](FTrafficRecord Record) { Recorded.Add(Record.Payload); }));

	Client.Headers->Add(TEXT("x-peer-response"), TEXT("{\"tokens\":{\"accessToken\":\"at-secret-1\",\"refreshToken\":\"rt-secret-1\"}}"));
	TSharedRef<FLoginCall> Login = MakeShared<FLoginCall>(Transport.ToSharedRef(), LoginPath, MakeLogin(), Client.Headers, false, Client.Interceptors);
	TProtoResult<FZizevaAuthV1LoginResponse> LoginResult;
	ASSERT_EQ(RunCall(Login, LoginResult), 1);
	ASSERT_TRUE(LoginResult.bOk);

	using FCollabCall = FConnectCall<FZizevaDocumentsV1CollabTokenRequest, FZizevaDocumentsV1CollabTokenResponse>;
	Client.Headers->Add(TEXT("x-peer-response"), TEXT("{\"token\":\"collab-secret-1\"}"));
	FZizevaDocumentsV1CollabTokenRequest CollabRequest;
	CollabRequest.DocumentId = TEXT("d-1");
	TSharedRef<FCollabCall> Collab = MakeShared<FCollabCall>(Transport.ToSharedRef(), TEXT("/zizeva.documents.v1.DocumentsService/CollabToken"), CollabRequest, Client.Headers, false, Client.Interceptors);
	TProtoResult<FZizevaDocumentsV1CollabTokenResponse> CollabResult;
	ASSERT_EQ(RunCall(Collab, CollabResult), 1);
	ASSERT_TRUE(CollabResult.bOk);
	EXPECT_EQ(CollabResult.Value().Token, TEXT("collab-secret-1")) << "the caller gets the real value";

	ASSERT_EQ(Logged.Num(), 4);
	ASSERT_EQ(Recorded.Num(), 4);
	for (const TArray<FString>* Seen : {&Logged, &Recorded})
	{
		for (const FString& Json : *Seen)
		{
			for (const TCHAR* Secret : {TEXT("hunter2-secret"), TEXT("at-secret-1"), TEXT("rt-secret-1"), TEXT("collab-secret-1")})
			{
				EXPECT_FALSE(Json.Contains(Secret)) << TCHAR_TO_UTF8(*Json);
			}
		}
	}
	EXPECT_TRUE(Logged[0].Contains(TEXT("ada@example.com")));
	EXPECT_TRUE(Logged[0].Contains(TEXT("[REDACTED]")));
	EXPECT_TRUE(Logged[3].Contains(TEXT("[REDACTED]")));
}

namespace
{
	/** A request type whose encoding always fails. */
	struct FUnencodableRequest
	{
		static UScriptStruct* StaticStruct() { return nullptr; }
		static FString ProtoFullName() { return TEXT("zizeva.test.Unencodable"); }
		bool Serialize(FProtoWriter& Writer, EConnectWireFormat::Type Format) const { return false; }
		static bool Deserialize(FProtoReader& Reader, FUnencodableRequest& Target, EConnectWireFormat::Type Format) { return false; }
		FString ToJson() const { return TEXT("{}"); }
	};
}

TEST_F(ConnectCallEndToEnd, ARequestThatCannotBeEncodedFailsLocallyAndSendsNothing)
{
	int32 Records = 0;
	Transport->SetTrafficSink(FConnectTrafficSink::CreateLambda([&Records](FTrafficRecord) { ++Records; }));
	using FCall = FConnectCall<FUnencodableRequest, FZizevaCommonV1PageInfo>;
	TSharedRef<FCall> Call = MakeShared<FCall>(Transport.ToSharedRef(), TEXT("/zizeva.projects.v1.ProjectsService/ListProjects"), FUnencodableRequest(), Client.Headers, true, Client.Interceptors);
	TProtoResult<FZizevaCommonV1PageInfo> Result;
	ASSERT_EQ(RunCall(Call, Result), 1);
	EXPECT_FALSE(Result.bOk);
	EXPECT_EQ(Result.Error().Domain, EZizevaProtoErrorDomain::Local);
	EXPECT_EQ(Result.Error().RawCode, 13);
	EXPECT_EQ(Result.Error().Message, TEXT("failed to encode request"));
	EXPECT_EQ(Call->Attempt, 1) << "an encoding failure is not retried";
	EXPECT_EQ(Records, 0);
}

// The transport's typed send used on its own: the deadline header by the timeout given, the decoded answer,
// one completion per exchange.
TEST_F(ConnectCallEndToEnd, TheTypedSendCarriesTheTimeoutAndDecodesTheAnswer)
{
	struct FRow
	{
		int64 TimeoutMs;
		int32 PeerMin;
		int32 PeerMax;
	};
	const FRow Rows[] = {{-1, -1, -1}, {1500, 1000, 1500}};
	TMap<FString, FString> Headers;
	Headers.Add(TEXT("x-peer-response"), TEXT("{\"tokens\":{\"accessToken\":\"typed\"}}"));
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.TimeoutMs);
		int32 Completions = 0;
		FZizevaAuthV1LoginResponse Response;
		FZizevaConnectMetadata ResponseHeaders;
		bool bOk = false;
		Transport->BeginUnary<FZizevaAuthV1LoginRequest, FZizevaAuthV1LoginResponse>(LoginPath, MakeLogin(), Headers, Row.TimeoutMs,
			[&](bool bInOk, FZizevaAuthV1LoginResponse InResponse, FZizevaProtoError, FZizevaConnectMetadata InHeaders, FZizevaConnectMetadata)
			{
				++Completions;
				bOk = bInOk;
				Response = MoveTemp(InResponse);
				ResponseHeaders = MoveTemp(InHeaders);
			},
			TOptional<bool>(), false);
		ASSERT_TRUE(PumpUntil([&] { return Completions > 0; }, 15.0));
		PumpFor(0.05);
		EXPECT_EQ(Completions, 1);
		ASSERT_TRUE(bOk);
		EXPECT_EQ(Response.Tokens.AccessToken, TEXT("typed"));
		const int32 Seen = FCString::Atoi(*ResponseHeaders.GetFirst(TEXT("x-peer-timeout-ms")));
		EXPECT_GE(Seen, Row.PeerMin);
		EXPECT_LE(Seen, Row.PeerMax);
	}
}
