// The transport end to end over 127.0.0.1: against a Connect server (connect-node) in every protocol and
// wire format, and against a raw HTTP server for answers a conforming server never gives.
#include "Connect/ZizevaConnectInternal.h"
#include "Connect/ZizevaConnectPendingRequests.h"
#include "ConnectTestSupport.h"
#include "HttpModule.h"
#include "Misc/Base64.h"
#include "StandIn/StandInClock.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInHttp.h"
#include "StandIn/StandInLog.h"
#include "ZizevaTestPump.h"

#include <gtest/gtest.h>

using namespace ConnectTest;

namespace
{
	// LoginPath is joined to a transport's base URL and is also the Target a traffic record must
	// carry. The two type names go to BeginUnaryRaw beside the bytes, which by themselves do not
	// say which message they hold.
	const FString LoginPath = TEXT("/zizeva.auth.v1.AuthService/Login");
	const FString LoginRequest = TEXT("zizeva.auth.v1.LoginRequest");
	const FString LoginResponse = TEXT("zizeva.auth.v1.LoginResponse");

	// What a raw send's completion leaves behind. The completion writes through a reference, so an
	// outcome must live until its call has completed or been dropped. Calls is a count and not a
	// flag, so a completion that ran twice shows as 2.
	struct FRawOutcome
	{
		int32 Calls = 0;
		bool bOk = false;
		std::string Bytes;
		FZizevaProtoError Error;
	};

	// Both peers are started once for the suite and shared by its tests, while the tests create
	// their own transports, so settings do not leak from one test to the next. What a peer answers
	// is chosen per request, by x-peer headers for the Connect peer and by the path for the raw
	// one.
	class ConnectEndToEndTest : public ::testing::Test
	{
	protected:
		static void SetUpTestSuite()
		{
			FStandInGameThread::MarkCurrentThread();
			RegisterSchemaOnce();
			ConnectPeer = new ZizevaTest::FNodePeer;
			RawPeer = new ZizevaTest::FNodePeer;
			StartConnectPeer(*ConnectPeer);
			StartRawPeer(*RawPeer, RawBaseUrl);
		}

		static void TearDownTestSuite()
		{
			// The pointers are cleared after the deletes, so a repeated run of the suite starts
			// from null and not from a peer that is gone.
			delete ConnectPeer;
			delete RawPeer;
			ConnectPeer = nullptr;
			RawPeer = nullptr;
		}

		void SetUp() override
		{
			FStandInGameThread::MarkCurrentThread();
			// A fatal failure in SetUp keeps the test's body from running, so a peer that did not
			// start is reported once with its own error and not as a row of timed-out calls.
			ASSERT_TRUE(ConnectPeer->IsRunning()) << ConnectPeer->GetError();
			ASSERT_TRUE(RawPeer->IsRunning()) << RawPeer->GetError();
		}

		// One peer listens on two ports that differ in whether answers are gzipped. Its port
		// numbers are known only once it runs, so the URL is built on demand.
		static FString ConnectUrl(bool bGzipPort)
		{
			return FString::Printf(TEXT("http://127.0.0.1:%d"), ConnectPeer->GetPort(bGzipPort ? "gzipPort" : "port"));
		}

		/** Sends with BeginUnaryRaw and pumps until it completes; the request stays readable afterwards. */
		static FHttpRequestRef SendRaw(FConnectTransport& Transport, const FString& Path, const std::string& Body, const TMap<FString, FString>& Headers, FRawOutcome& Outcome)
		{
			const TArray<uint8> Bytes = StdToBytes(Body);
			// The view points into the local Bytes, which stays alive while the pump below runs.
			// Outcome is captured by reference and belongs to the caller.
			FHttpRequestRef Request = Transport.BeginUnaryRaw(Path, View(Bytes), LoginRequest, LoginResponse, Headers,
				[&Outcome](bool bOk, TArray<uint8> Response, FZizevaProtoError Error)
				{
					++Outcome.Calls;
					Outcome.bOk = bOk;
					Outcome.Bytes = BytesToStd(Response);
					Outcome.Error = MoveTemp(Error);
				});
			// A time-out here is not fatal, because gtest's ASSERT macros cannot be used in a
			// function that returns a value. Callers therefore check the outcome themselves before
			// they rely on it.
			EXPECT_TRUE(PumpUntil([&] { return Outcome.Calls > 0; }, 15.0));
			return Request;
		}

		/** Sends a request built by the test, pumps until it completes and hands back the response. */
		static FHttpResponsePtr Exchange(const FHttpRequestRef& Request, bool& bOutConnected)
		{
			bool bDone = false;
			FHttpResponsePtr Response;
			// Bound before ProcessRequest so that the completion cannot be missed. It captures
			// this function's locals by reference, which holds because the function pumps until
			// bDone. bOutConnected is written only here, so callers give it a starting value.
			Request->OnProcessRequestComplete().BindLambda([&](FHttpRequestPtr, FHttpResponsePtr InResponse, bool bConnected)
			{
				bDone = true;
				bOutConnected = bConnected;
				Response = InResponse;
			});
			Request->ProcessRequest();
			EXPECT_TRUE(PumpUntil([&] { return bDone; }, 15.0));
			return Response;
		}

		// Gives an empty string when there is no response, so a check on a failed exchange fails
		// as a comparison instead of dereferencing null.
		static std::string ResponseHeader(const FHttpRequestRef& Request, const TCHAR* Name)
		{
			FHttpResponsePtr Response = Request->GetResponse();
			return Response.IsValid() ? ToStd(Response->GetHeader(Name)) : std::string();
		}

		/** The request headers the Connect peer saw, from its echo. */
		static nlohmann::json SeenHeaders(const FHttpRequestRef& Request)
		{
			// The echo is JSON packed in base64, which lets it travel in one header value. The
			// last argument of parse turns exceptions off: malformed text gives a discarded value.
			TArray<uint8> Json;
			FBase64::Decode(FromStd(ResponseHeader(Request, TEXT("x-peer-request-headers"))), Json);
			return nlohmann::json::parse(BytesToStd(Json), nullptr, false);
		}

		// Static because the suite's set-up and tear-down are static and run outside any test
		// object. StartRawPeer fills RawBaseUrl, so it has no use before SetUpTestSuite.
		static inline ZizevaTest::FNodePeer* ConnectPeer = nullptr;
		static inline ZizevaTest::FNodePeer* RawPeer = nullptr;
		static inline FString RawBaseUrl;
	};

	// Tells the Connect peer what to answer, written as JSON whatever format the call uses. The
	// token is a marker: the tests look for it in the answer's bytes and check that the traffic
	// record does not show it.
	TMap<FString, FString> ReplyWithToken()
	{
		TMap<FString, FString> Headers;
		Headers.Add(TEXT("x-peer-response"), TEXT("{\"tokens\":{\"accessToken\":\"tok-e2e\",\"expiresIn\":\"60\"}}"));
		return Headers;
	}
}

// Sends one login through 16 combinations of protocol, format, server compression and request
// compression. For each it checks the answer, what the server received, the metadata and the two
// traffic records, so a fault in one combination is named by its trace.
TEST_F(ConnectEndToEndTest, UnaryCallsInEveryProtocolWireFormatAndCompression)
{
	struct FCase
	{
		const char* Name;
		EConnectProtocol::Type Protocol;
		EConnectWireFormat::Type Format;
		bool bGzipPort;
		bool bCompressRequest;
	};
	TArray<FCase> Cases;
	// Two values in each of four loops give 2 x 2 x 2 x 2 = 16 cases. They include gRPC-Web with
	// JSON configured, where the setting must not change what is sent.
	for (EConnectProtocol::Type Protocol : {EConnectProtocol::Connect, EConnectProtocol::GrpcWeb})
	{
		for (EConnectWireFormat::Type Format : {EConnectWireFormat::Proto, EConnectWireFormat::Json})
		{
			for (bool bGzipPort : {false, true})
			{
				for (bool bCompress : {false, true})
				{
					Cases.Add({"", Protocol, Format, bGzipPort, bCompress});
				}
			}
		}
	}

	// The same message in both encodings. Binary is also the reference for the server's echo,
	// including for calls that were sent as JSON.
	const std::string Binary = LoginRequestBytes("a@b.c", "hunter2");
	const std::string Json = "{\"email\":\"a@b.c\",\"password\":\"hunter2\"}";
	for (const FCase& Case : Cases)
	{
		const bool bGrpcWeb = Case.Protocol == EConnectProtocol::GrpcWeb;
		// JSON goes out only for Connect with the JSON format. For gRPC-Web with JSON configured,
		// bGrpcWeb is true, so this is false and the case expects binary bodies, a proto content
		// type and proto traffic records.
		const bool bJsonOnWire = !bGrpcWeb && Case.Format == EConnectWireFormat::Json;
		SCOPED_TRACE(std::string(bGrpcWeb ? "grpc-web" : "connect") + (Case.Format == EConnectWireFormat::Json ? " json" : " proto") + (Case.bGzipPort ? " gzip-server" : "") + (Case.bCompressRequest ? " gzip-request" : ""));

		// The base URL ends in a slash and LoginPath begins with one, so these calls also cover
		// how the transport joins the two.
		TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(ConnectUrl(Case.bGzipPort) + TEXT("/"));
		Transport->SetProtocol(Case.Protocol);
		Transport->SetWireFormat(Case.Format);
		Transport->SetRequestCompression(Case.bCompressRequest);
		Transport->SetDebugName(TEXT("e2e"));
		TArray<FTrafficRecord> Records;
		// The sink fills Records by reference. Both records are in by the time SendRaw returns,
		// since it pumps the call to its end.
		Transport->SetTrafficSink(FConnectTrafficSink::CreateLambda([&Records](FTrafficRecord Record) { Records.Add(MoveTemp(Record)); }));

		FRawOutcome Outcome;
		// With gRPC-Web the body must be binary whatever the configured format says.
		FHttpRequestRef Request = SendRaw(*Transport, LoginPath, bJsonOnWire ? Json : Binary, ReplyWithToken(), Outcome);
		// Fatal, because the checks below read the response and the records of a call that
		// completed.
		ASSERT_EQ(Outcome.Calls, 1);
		ASSERT_TRUE(Outcome.bOk) << ToStd(Outcome.Error.Message);
		// Both protobuf and JSON keep this ASCII string as plain bytes, so one search fits either
		// format once the answer is unpacked.
		EXPECT_NE(Outcome.Bytes.find("tok-e2e"), std::string::npos);
		if (bJsonOnWire)
		{
			const nlohmann::json Answer = nlohmann::json::parse(Outcome.Bytes, nullptr, false);
			ASSERT_FALSE(Answer.is_discarded());
			EXPECT_EQ(Answer["tokens"]["accessToken"], "tok-e2e");
		}

		// What the server saw.
		EXPECT_EQ(ResponseHeader(Request, TEXT("x-peer-protocol")), bGrpcWeb ? "grpc-web" : "connect");
		EXPECT_EQ(ResponseHeader(Request, TEXT("x-peer-http-method")), "POST");
		// The peer echoes the message it understood as binary protobuf even when it arrived as
		// JSON. Comparing with Binary thus shows that the server decoded the right fields, and not
		// merely that some bytes arrived.
		TArray<uint8> Echo;
		FBase64::Decode(FromStd(ResponseHeader(Request, TEXT("x-peer-echo"))), Echo);
		EXPECT_EQ(BytesToStd(Echo), Binary);
		const nlohmann::json Seen = SeenHeaders(Request);
		EXPECT_EQ(Seen.value("content-type", ""), bGrpcWeb ? "application/grpc-web+proto" : (bJsonOnWire ? "application/json" : "application/proto"));
		// The two protocols name compression in different headers: gRPC-Web compresses the message
		// inside its frame, Connect the whole body. An absent header reads as an empty string
		// here, so an uncompressed case also checks that the header was not sent.
		EXPECT_EQ(Seen.value(bGrpcWeb ? "grpc-encoding" : "content-encoding", ""), Case.bCompressRequest ? "gzip" : "");
		if (Case.bGzipPort)
		{
			EXPECT_EQ(ResponseHeader(Request, bGrpcWeb ? TEXT("grpc-encoding") : TEXT("content-encoding")), "gzip");
		}

		// Headers and trailers as a caller receives them.
		FZizevaConnectMetadata Headers;
		FZizevaConnectMetadata Trailers;
		// SendRaw's completion hands over only bytes and error, so the metadata is read from the
		// finished response a second time. gRPC-Web keeps its trailers in a frame of the body,
		// which takes the full completion handler with a decoder that accepts anything. Connect
		// sends unary trailers as prefixed headers, so the metadata step alone is enough.
		if (bGrpcWeb)
		{
			bool bOk = false;
			FZizevaProtoError Error;
			FConnectTransportTestAccess::HandleUnaryCompleteGrpcWeb(Request->GetResponse(), true, [](TArrayView<const uint8>) { return true; }, bOk, Error, Headers, Trailers);
			EXPECT_TRUE(bOk);
		}
		else
		{
			FConnectTransportTestAccess::HandleUnaryMetadata(Request->GetResponse(), true, Headers, Trailers);
		}
		// A header with two values must come back as two entries in order, and a trailer must
		// appear among the trailers only, though Connect carries both kinds as HTTP headers.
		EXPECT_EQ(Headers.Get(TEXT("x-peer-list")), TArray<FString>({TEXT("alpha"), TEXT("beta")}));
		EXPECT_EQ(Trailers.GetFirst(TEXT("x-peer-trailer")), TEXT("done"));
		EXPECT_FALSE(Headers.Contains(TEXT("x-peer-trailer")));

		// Both traffic records, tied together, with the password masked.
		ASSERT_EQ(Records.Num(), 2);
		EXPECT_FALSE(Records[0].bIncoming);
		EXPECT_TRUE(Records[1].bIncoming);
		// Both records carry one 32-character id, which is how a request and its answer can be
		// paired when calls overlap.
		EXPECT_EQ(Records[0].CorrelationId, Records[1].CorrelationId);
		EXPECT_EQ(Records[0].CorrelationId.Len(), 32);
		EXPECT_EQ(Records[0].Target, LoginPath);
		// The size is that of the message itself: neither gzip nor gRPC-Web's five-byte frame
		// header counts, so the expected value is the same with bCompressRequest on or off.
		EXPECT_EQ(Records[0].SizeBytes, (int32)(bJsonOnWire ? Json.size() : Binary.size()));
		EXPECT_EQ(Records[0].bCompressed, Case.bCompressRequest);
		EXPECT_EQ(Records[0].ProtocolTag, FName(bGrpcWeb ? TEXT("grpc-web") : TEXT("connect")));
		// The email must be readable and the password not, which shows that single fields are
		// masked and the payload is not simply left out.
		EXPECT_TRUE(Records[0].Payload.Contains(TEXT("a@b.c")));
		EXPECT_FALSE(Records[0].Payload.Contains(TEXT("hunter2")));
		EXPECT_EQ(Records[1].Status, 0);
		EXPECT_EQ(Records[1].SizeBytes, (int32)Outcome.Bytes.size());
		// The record names the format that was on the wire: Proto for gRPC-Web even where JSON was
		// configured.
		EXPECT_EQ(Records[1].WireFormat, bJsonOnWire ? EConnectWireFormat::Json : EConnectWireFormat::Proto);
		EXPECT_FALSE(Records[1].Payload.Contains(TEXT("tok-e2e"))) << "the access token is masked";
		EXPECT_GE(Records[1].LatencyMs, 0);
	}
}

TEST_F(ConnectEndToEndTest, AnEmptyAnswerGzippedByTheServerIsAnEmptyMessage)
{
	// A compressing server gzips even an empty message: 20 bytes that declare 0.
	for (EConnectProtocol::Type Protocol : {EConnectProtocol::Connect, EConnectProtocol::GrpcWeb})
	{
		SCOPED_TRACE((int32)Protocol);
		TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(ConnectUrl(true));
		Transport->SetProtocol(Protocol);
		FRawOutcome Outcome;
		// An empty body is a valid protobuf message with every field at its default. No
		// x-peer-response is sent either, so the answer is empty as well.
		FHttpRequestRef Request = SendRaw(*Transport, LoginPath, "", {}, Outcome);
		ASSERT_EQ(Outcome.Calls, 1);
		EXPECT_TRUE(Outcome.bOk) << ToStd(Outcome.Error.Message);
		EXPECT_TRUE(Outcome.Bytes.empty());
		// Without this check the test would also pass if the server had left the empty answer
		// uncompressed, and the gunzip of a message of length 0 would go untested.
		EXPECT_EQ(ResponseHeader(Request, Protocol == EConnectProtocol::GrpcWeb ? TEXT("grpc-encoding") : TEXT("content-encoding")), "gzip");
	}
}

TEST_F(ConnectEndToEndTest, ErrorsCarryCodesMessagesAndDetails)
{
	// Fail is the name the peer is told to fail with, Code the number a caller must see for it.
	// Connect puts the name in its error JSON and gRPC-Web the number in grpc-status, yet both
	// must end in the same RawCode.
	struct FCase
	{
		const char* Name;
		EConnectProtocol::Type Protocol;
		const TCHAR* Fail;
		int32 Code;
	};
	const FCase Cases[] = {
		{"connect not found", EConnectProtocol::Connect, TEXT("not_found"), 5},
		{"connect unauthenticated", EConnectProtocol::Connect, TEXT("unauthenticated"), 16},
		{"connect data loss", EConnectProtocol::Connect, TEXT("data_loss"), 15},
		{"grpc-web permission denied", EConnectProtocol::GrpcWeb, TEXT("permission_denied"), 7},
		{"grpc-web resource exhausted", EConnectProtocol::GrpcWeb, TEXT("resource_exhausted"), 8},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(ConnectUrl(false));
		Transport->SetProtocol(Case.Protocol);
		TArray<FTrafficRecord> Records;
		Transport->SetTrafficSink(FConnectTrafficSink::CreateLambda([&Records](FTrafficRecord Record) { Records.Add(MoveTemp(Record)); }));
		TMap<FString, FString> Headers;
		Headers.Add(TEXT("x-peer-fail"), Case.Fail);
		Headers.Add(TEXT("x-peer-message"), TEXT("d%C3%A9j%C3%A0 vu, 100%25"));
		// CAE= is base64 for the two bytes 08 01, which the check of the detail's value below
		// expects after decoding.
		Headers.Add(TEXT("x-peer-details"), TEXT("[{\"type\":\"google.protobuf.Duration\",\"value\":\"CAE=\"}]"));
		FRawOutcome Outcome;
		SendRaw(*Transport, LoginPath, LoginRequestBytes("a@b.c", "pw"), Headers, Outcome);
		ASSERT_EQ(Outcome.Calls, 1);
		EXPECT_FALSE(Outcome.bOk);
		EXPECT_TRUE(Outcome.Bytes.empty());
		EXPECT_EQ(Outcome.Error.RawCode, Case.Code);
		EXPECT_EQ(Outcome.Error.Message, TEXT("d\u00e9j\u00e0 vu, 100%"));
		// Details are checked for Connect only, where they are part of the error JSON.
		if (Case.Protocol == EConnectProtocol::Connect)
		{
			ASSERT_EQ(Outcome.Error.Details.Num(), 1);
			EXPECT_EQ(Outcome.Error.Details[0].TypeUrl, TEXT("google.protobuf.Duration"));
			EXPECT_EQ(BytesToStd(Outcome.Error.Details[0].Value), "\x08\x01");
		}
		ASSERT_EQ(Records.Num(), 2);
		// The incoming record repeats the caller's code and message. Its size is 0 and its payload
		// empty although a Connect error has a JSON body: that body is not a response message.
		EXPECT_EQ(Records[1].Status, Case.Code);
		EXPECT_EQ(Records[1].ErrorMessage, Outcome.Error.Message);
		EXPECT_EQ(Records[1].SizeBytes, 0);
		EXPECT_TRUE(Records[1].Payload.IsEmpty());
	}
}

// The server is told to wait 3000 ms and given a deadline of 100 ms, so it has to end the call
// itself. That happens only if it understood the timeout header of the protocol in use.
TEST_F(ConnectEndToEndTest, DeadlinesTravelInTheProtocolsTimeoutHeader)
{
	for (EConnectProtocol::Type Protocol : {EConnectProtocol::Connect, EConnectProtocol::GrpcWeb})
	{
		SCOPED_TRACE((int32)Protocol);
		TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(ConnectUrl(false));
		Transport->SetProtocol(Protocol);
		const bool bGrpcWeb = Protocol == EConnectProtocol::GrpcWeb;
		const FString ContentType = bGrpcWeb ? TEXT("application/grpc-web+proto") : TEXT("application/proto");
		// The request is put together by hand through the test access, so the test can set the
		// short deadline header itself before sending.
		FHttpRequestRef Request = bGrpcWeb ? FConnectTransportTestAccess::BuildGrpcWebRequest(*Transport, LoginPath, ContentType) : FConnectTransportTestAccess::BuildRequest(*Transport, LoginPath, ContentType);
		TMap<FString, FString> Extra;
		Extra.Add(TEXT("x-peer-delay-ms"), TEXT("3000"));
		FConnectTransportTestAccess::ApplyExtraHeaders(*Transport, Request, Extra);
		if (bGrpcWeb)
		{
			// gRPC writes a timeout as digits with a unit letter, which the formatter adds.
			// Connect takes bare milliseconds, so "100" is enough in the other branch.
			Request->SetHeader(TEXT("grpc-timeout"), ConnectGrpcWeb::FormatGrpcTimeout(100));
			// An empty gRPC-Web message still needs its frame: a flag byte and a length of zero. A
			// Connect body may simply be empty, so the other branch sets none.
			Request->SetContent(ConnectGrpcWeb::BuildEnvelopeFrame(0, TArrayView<const uint8>()));
		}
		else
		{
			Request->SetHeader(TEXT("Connect-Timeout-Ms"), TEXT("100"));
		}
		bool bConnected = false;
		FHttpResponsePtr Response = Exchange(Request, bConnected);
		// The exchange itself must succeed. This tells a deadline error sent by the server from a
		// request that broke off on the client's side.
		ASSERT_TRUE(bConnected);
		// Starts as true so that the check below proves the handler set it to false.
		bool bOk = true;
		FZizevaProtoError Error;
		FZizevaConnectMetadata Headers;
		FZizevaConnectMetadata Trailers;
		if (bGrpcWeb)
		{
			FConnectTransportTestAccess::HandleUnaryCompleteGrpcWeb(Response, bConnected, [](TArrayView<const uint8>) { return true; }, bOk, Error, Headers, Trailers);
		}
		else
		{
			FConnectTransportTestAccess::HandleUnaryComplete(Response, bConnected, [](TArrayView<const uint8>) { return true; }, bOk, Error);
		}
		EXPECT_FALSE(bOk);
		// 4 is deadline_exceeded in the code table that gRPC and Connect share.
		EXPECT_EQ(Error.RawCode, 4);
	}
}

TEST_F(ConnectEndToEndTest, SideEffectFreeMethodsAnswerGet)
{
	for (EConnectWireFormat::Type Format : {EConnectWireFormat::Proto, EConnectWireFormat::Json})
	{
		SCOPED_TRACE((int32)Format);
		TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(ConnectUrl(true));
		Transport->SetUseGetForNoSideEffects(true);
		const FString Path = TEXT("/zizeva.users.v1.UsersService/GetMe");
		// An empty message is zero bytes in protobuf but "{}" in JSON, where zero bytes would not
		// be a valid document.
		const TArray<uint8> Message = StdToBytes(Format == EConnectWireFormat::Json ? "{}" : "");
		const FString Query = ConnectGetUrl::BuildQueryString(View(Message), Format);
		// Asks the transport's own rule with the same path and query that are used below.
		// SetUseGetForNoSideEffects above is part of the answer, and the length cap is checked
		// against the whole URL.
		ASSERT_TRUE(ConnectGetUrl::ShouldUseGet(Transport->GetProtocol(), Transport->GetUseGetForNoSideEffects(), true, Transport->GetBaseUrl(), Path, Query, Transport->GetGetUrlLengthCap()));
		// A GET has no body and so no content type. The wanted answer format is given in Accept,
		// while the query states the format of the message.
		const FString Accept = Format == EConnectWireFormat::Json ? TEXT("application/json") : TEXT("application/proto");
		FHttpRequestRef Request = FConnectTransportTestAccess::BuildGetRequest(*Transport, Path, Query, Accept);
		TMap<FString, FString> Extra;
		Extra.Add(TEXT("x-peer-response"), TEXT("{\"user\":{\"email\":\"get@example.com\"}}"));
		FConnectTransportTestAccess::ApplyExtraHeaders(*Transport, Request, Extra);

		bool bConnected = false;
		FHttpResponsePtr Response = Exchange(Request, bConnected);
		// Fatal because the next line dereferences the response.
		ASSERT_TRUE(Response.IsValid());
		EXPECT_EQ(ToStd(Response->GetHeader(TEXT("x-peer-http-method"))), "GET");
		std::string Decoded;
		bool bOk = false;
		FZizevaProtoError Error;
		// The decoder copies the bytes, since a view need not outlive the callback. Format goes
		// along so that the answer is judged in the codec the request asked for.
		FConnectTransportTestAccess::HandleUnaryComplete(Response, bConnected, [&Decoded](TArrayView<const uint8> Bytes) { Decoded.assign((const char*)Bytes.GetData(), Bytes.Num()); return true; }, bOk, Error,
			Format);
		EXPECT_TRUE(bOk) << ToStd(Error.Message);
		EXPECT_NE(Decoded.find("get@example.com"), std::string::npos);
	}
}

// The peer holds its answer, so cancelling is the only thing that can end the call. The caller
// must still get exactly one completion, with an error.
TEST_F(ConnectEndToEndTest, ACancelledCallCompletesAsUnavailable)
{
	TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(ConnectUrl(false));
	TMap<FString, FString> Headers;
	Headers.Add(TEXT("x-peer-hang"), TEXT("1"));
	FRawOutcome Outcome;
	const TArray<uint8> Bytes = StdToBytes(LoginRequestBytes("a@b.c", "pw"));
	FHttpRequestRef Request = Transport->BeginUnaryRaw(LoginPath, View(Bytes), LoginRequest, LoginResponse, Headers,
		[&Outcome](bool bOk, TArray<uint8>, FZizevaProtoError Error) { ++Outcome.Calls; Outcome.bOk = bOk; Outcome.Error = MoveTemp(Error); });
	// Gives the request time to get under way, so that the cancel meets one in flight. No
	// completion may have run yet.
	PumpFor(0.2);
	EXPECT_EQ(Outcome.Calls, 0);
	Request->CancelRequest();
	ASSERT_TRUE(PumpUntil([&] { return Outcome.Calls > 0; }));
	// Pumps on after the first completion so that a second one, from the cancel and the request's
	// end both reporting, would be counted.
	PumpFor(0.1);
	EXPECT_EQ(Outcome.Calls, 1);
	EXPECT_FALSE(Outcome.bOk);
	// A cancelled request ends without a response, so it is reported as 14, unavailable, like a
	// lost connection, and not as 1, the code for cancelled.
	EXPECT_EQ(Outcome.Error.RawCode, 14);
	EXPECT_EQ(Outcome.Error.Message, TEXT("HTTP request failed (no response)"));
}

// Checks that CancelOthers unbinds the callers' completions before the requests end, so that no
// caller's code runs during the exit, and that the requests still leave the pending count
// afterwards.
TEST_F(ConnectEndToEndTest, AtTheExitARequestNothingWaitsForIsCancelledWithItsCompletionUnbound)
{
	// A raw send and a request sent by the plugin's other code (an upload, a thumbnail), both held by their peers.
	FConnectPendingRequests::CancelAll();
	TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(ConnectUrl(false));
	TMap<FString, FString> Headers;
	Headers.Add(TEXT("x-peer-hang"), TEXT("1"));
	FRawOutcome Outcome;
	const TArray<uint8> Bytes = StdToBytes(LoginRequestBytes("a@b.c", "pw"));
	const FHttpRequestRef Raw = Transport->BeginUnaryRaw(LoginPath, View(Bytes), LoginRequest, LoginResponse, Headers,
		[&Outcome](bool bOk, TArray<uint8>, FZizevaProtoError Error) { ++Outcome.Calls; });
	const FHttpRequestRef Put = FHttpModule::Get().CreateRequest();
	Put->SetURL(RawBaseUrl + TEXT("/hang/upload"));
	Put->SetVerb(TEXT("PUT"));
	int32 PutCompletions = 0;
	Put->OnProcessRequestComplete().BindLambda([&PutCompletions](FHttpRequestPtr, FHttpResponsePtr, bool) { ++PutCompletions; });
	// Started through FConnectPendingRequests and not with its own ProcessRequest, which is what
	// makes it count as pending beside the raw send.
	EXPECT_TRUE(FConnectPendingRequests::Process(Put));
	PumpFor(0.2);
	EXPECT_EQ(FConnectPendingRequests::NumPendingRequests(), 2);

	FConnectPendingRequests::CancelOthers();
	EXPECT_EQ(FConnectPendingRequests::NumPendingRequests(), 2) << "cancelled, they complete on the game thread";
	PumpFor(0.3);
	// Both went as cancelled requests go, with nothing of the caller's bound to run.
	EXPECT_EQ(Outcome.Calls, 0);
	EXPECT_EQ(PutCompletions, 0);
	for (const FHttpRequestRef& Request : {Raw, Put})
	{
		// The status and reason show that the requests really ended as cancelled. The zero counts
		// above could otherwise come from requests that are still hanging.
		EXPECT_FALSE(Request->OnProcessRequestComplete().IsBound());
		EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Failed);
		EXPECT_EQ(Request->GetFailureReason(), EHttpFailureReason::Cancelled);
	}
	EXPECT_EQ(FConnectPendingRequests::NumPendingRequests(), 0);
}

TEST_F(ConnectEndToEndTest, AnExitRequestIsAnsweredOnTheHttpThreadAndReachesItsCompletionOnTheGameThreadWithoutATick)
{
	FConnectPendingRequests::CancelAll();
	TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(ConnectUrl(false));
	const TArray<uint8> Bytes = StdToBytes(LoginRequestBytes("a@b.c", "pw"));
	// The completion writes through a reference to one of these, so it must outlive its call.
	// bOnGameThread is recorded inside the completion, the one place where the running thread can
	// be seen.
	struct FExitOutcome
	{
		int32 Calls = 0;
		bool bOk = false;
		bool bOnGameThread = false;
	};
	const auto Begin = [&](FExitOutcome& Outcome)
	{
		// The scope covers the send alone. It ends as the lambda returns, so the module request
		// created below is an ordinary one.
		const FConnectPendingRequests::FExitScope ExitScope;
		return Transport->BeginUnaryRaw(LoginPath, View(Bytes), LoginRequest, LoginResponse, TMap<FString, FString>(),
			[&Outcome](bool bOk, TArray<uint8>, FZizevaProtoError)
			{
				++Outcome.Calls;
				Outcome.bOk = bOk;
				Outcome.bOnGameThread = IsInGameThread();
			});
	};
	const auto WaitForTheAnswer = [](const FHttpRequestRef& Request)
	{
		// Waits for the request's status without running a frame. A pump would run queued
		// completions and hide which thread delivered the answer.
		return ZizevaTest::WaitWithoutAFrame([&] { return EHttpRequestStatus::IsFinished(Request->GetStatus()); });
	};
	// Another module's request, answered meanwhile: its completion waits for the game thread's next frame.
	int32 OtherCompletions = 0;
	const FHttpRequestRef Other = FHttpModule::Get().CreateRequest();
	Other->SetURL(RawBaseUrl + TEXT("/echo/other-module"));
	Other->OnProcessRequestComplete().BindLambda([&OtherCompletions](FHttpRequestPtr, FHttpResponsePtr, bool) { ++OtherCompletions; });
	// The queue's length from before the send is the baseline: growth shows that the other
	// module's completion is queued and has not run.
	const int32 QueuedBefore = FStandInGameThread::NumQueued();
	ASSERT_TRUE(Other->ProcessRequest());
	ZizevaTest::WaitWithoutAFrame([&] { return FStandInGameThread::NumQueued() > QueuedBefore; });
	ASSERT_GT(FStandInGameThread::NumQueued(), QueuedBefore) << "the other module's request was not answered";

	// The exit's request is finished by the HTTP module's thread; the plugin's completion runs only on the game
	// thread, when the exit's wait hands it the answer. Nothing else runs there.
	FExitOutcome Waited;
	const FHttpRequestRef WaitedFor = Begin(Waited);
	ASSERT_TRUE(WaitForTheAnswer(WaitedFor));
	// The HTTP thread has finished the request, yet the plugin's completion has not run: an answer
	// is only noted until the game thread takes it.
	EXPECT_EQ(Waited.Calls, 0);
	// (The exit's time counts from its first call: ample here, the wait ends as the answer is handed on.)
	EXPECT_TRUE(FConnectPendingRequests::WaitForExitCalls(2.0));
	EXPECT_EQ(Waited.Calls, 1);
	EXPECT_TRUE(Waited.bOk);
	EXPECT_TRUE(Waited.bOnGameThread);
	// The queued completion must still be waiting. Had the wait worked off the game thread's
	// queue, this would be 1.
	EXPECT_EQ(OtherCompletions, 0) << "the exit's wait ran another module's completion";

	// In a frame before the exit waits, an answer reaches its completion all the same.
	FExitOutcome Framed;
	Begin(Framed);
	// PumpUntil runs real frames, so this delivers the second exit answer and also the other
	// module's completion queued earlier. That is why the check for 0 has to come before it.
	ASSERT_TRUE(PumpUntil([&] { return Framed.Calls > 0; }));
	EXPECT_TRUE(Framed.bOk);
	EXPECT_EQ(OtherCompletions, 1);

	// An answer that came but was not handed on when the exit ends is dropped: nothing of the plugin runs for it.
	FExitOutcome Dropped;
	ASSERT_TRUE(WaitForTheAnswer(Begin(Dropped)));
	// The answer is in but nobody has taken it. CancelAll must discard it, and the pump afterwards
	// gives a wrongly kept one the chance to show itself.
	FConnectPendingRequests::CancelAll();
	PumpFor(0.1);
	EXPECT_EQ(Dropped.Calls, 0);
	EXPECT_EQ(Waited.Calls + Framed.Calls, 2) << "each completion runs once";
}

/** Holds the HTTP thread's completions of finished requests while it lives (a test releases them earlier itself). */
struct FHeldHttpThreadCompletions
{
	// Tied to a scope so that an ASSERT that leaves a test early does not keep the HTTP thread
	// held for the tests after it. A test may release first; the destructor then repeats the
	// release.
	FHeldHttpThreadCompletions() { FStandInHttp::HoldHttpThreadCompletions(true); }
	~FHeldHttpThreadCompletions() { FStandInHttp::HoldHttpThreadCompletions(false); }
};

// Reproduces a race by hand: the request's status already says finished, but its completion has
// not noted the answer yet. In the three orders below the wait must go on until the answer is
// delivered, and not take an empty list of answers for the end.
TEST_F(ConnectEndToEndTest, TheExitWaitHandsOnAnAnswerWhoseCompletionRunsJustAfterItsRequestFinished)
{
	// The HTTP thread runs a request's completion a while after the request's status says it finished; that
	// completion notes the answer at any moment of the exit's wait. A raw send is not a call: only its request says
	// that an answer is still to come.
	enum class ENoted
	{
		/** After the wait has looked for answers still on their way. */
		AfterTheLook,
		/** Between the wait's delivery of the answers that are in and its look for those on their way. */
		BetweenDeliveryAndLook,
		/** Between a delivery and a look that the game thread, held meanwhile, makes only once the exit's time is up. */
		BetweenDeliveryAndALookAfterTheEnd,
	};
	struct FCase
	{
		const char* Name;
		ENoted Noted;
	};
	const FCase Cases[] = {
		{"noted after the wait looked", ENoted::AfterTheLook},
		{"noted between delivery and look", ENoted::BetweenDeliveryAndLook},
		{"noted between delivery and a look after the exit's time", ENoted::BetweenDeliveryAndALookAfterTheEnd},
	};
	const double Limit = 2.0;
	TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(ConnectUrl(false));
	const TArray<uint8> Bytes = StdToBytes(LoginRequestBytes("a@b.c", "pw"));
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// On the virtual clock, the answer is noted within the exit's time, which the clock then passes before the look.
		const bool bLookAfterTheEnd = Case.Noted == ENoted::BetweenDeliveryAndALookAfterTheEnd;
		// Only the last case needs to move time. The clock is put in place before the send because
		// the exit's time counts from there, and leaving the loop's scope ends it before the next
		// case.
		TOptional<ZizevaTest::FScopedVirtualClock> Clock;
		if (bLookAfterTheEnd)
		{
			Clock.Emplace();
		}
		FConnectPendingRequests::CancelAll();
		// In place before the send, so the completion cannot slip through early. RunBefore is
		// taken at the same point and later tells whether it has run.
		const FHeldHttpThreadCompletions Held;
		const int32 RunBefore = FStandInHttp::NumHttpThreadCompletionsRun();
		int32 Calls = 0;
		bool bOk = false;
		// The lambda is called on the spot only to keep the exit scope around the send and nothing
		// else.
		FHttpRequestRef Request = [&]()
		{
			const FConnectPendingRequests::FExitScope ExitScope;
			return Transport->BeginUnaryRaw(LoginPath, View(Bytes), LoginRequest, LoginResponse, TMap<FString, FString>(),
				[&Calls, &bOk](bool bInOk, TArray<uint8>, FZizevaProtoError)
				{
					++Calls;
					bOk = bInOk;
				});
		}();
		ZizevaTest::WaitWithoutAFrame([&] { return EHttpRequestStatus::IsFinished(Request->GetStatus()); });
		// Sets up the race: finished by its status, while the completion is still held.
		ASSERT_TRUE(EHttpRequestStatus::IsFinished(Request->GetStatus()));

		int32 Deliveries = 0;
		bool bHeldAtFirstDelivery = false;
		const FConnectPendingRequestsTestAccess::FAfterExitWaitDelivery Hook([&]()
			{
				++Deliveries;
				if (Deliveries == 1)
				{
					// Stored and checked after the wait. Without it a case could pass because the
					// answer was already in, with no race at all.
					bHeldAtFirstDelivery = FStandInHttp::NumHttpThreadCompletionsRun() == RunBefore && Calls == 0;
				}
				const bool bBeforeTheLook = Case.Noted != ENoted::AfterTheLook;
				// For the two "before the look" cases the release comes in the first delivery's
				// hook, ahead of the look. For AfterTheLook the first delivery passes, the look
				// finds an answer still to come, and the release follows at the second delivery.
				const bool bRelease = bBeforeTheLook ? Deliveries == 1 : Deliveries == 2;
				if (bRelease)
				{
					FStandInHttp::HoldHttpThreadCompletions(false);
				}
				if (bRelease && bBeforeTheLook)
				{
					// Waits until the completion has run, so the answer is surely noted before the
					// look. AfterTheLook skips this: there the answer may arrive at any later
					// moment.
					ZizevaTest::WaitWithoutAFrame([&] { return FStandInHttp::NumHttpThreadCompletionsRun() > RunBefore; });
				}
				if (bRelease && bLookAfterTheEnd)
				{
					// Moves the clock by 3 seconds against a limit of 2, and only once the answer
					// is noted. The answer thus came in time although the look happens too late,
					// and it must still be delivered.
					FStandInClock::Advance(Limit + 1.0);
				}
			});
		// True is expected in all three cases, including the one where the time is up by the look:
		// what counts is when the answer came.
		EXPECT_TRUE(FConnectPendingRequests::WaitForExitCalls(Limit));
		EXPECT_TRUE(bHeldAtFirstDelivery) << "the completion ran before the wait began";
		EXPECT_GT(FStandInHttp::NumHttpThreadCompletionsRun(), RunBefore);
		EXPECT_EQ(Calls, 1) << "the wait ended before the finished request's answer reached its completion";
		EXPECT_TRUE(bOk);
	}
}

// The exit's calls get the exit's time from when they were sent, not from when its wait begins: what the shut-down did
// in between counts, and an answer that came once that time was up is not taken (the exit did not wait for it), however
// late the wait comes to look.
TEST_F(ConnectEndToEndTest, TheExitsTimeCountsFromItsCallsAndAnAnswerAfterItIsNotTaken)
{
	FConnectPendingRequests::CancelAll();
	// Must exist before the send, since the exit's time starts there. Elapsed time is then exactly
	// what the test advances.
	const ZizevaTest::FScopedVirtualClock Clock;
	TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(ConnectUrl(false));
	const TArray<uint8> Bytes = StdToBytes(LoginRequestBytes("a@b.c", "pw"));
	// The answer reaches the completion after the request finished, once the clock below has moved on.
	const FHeldHttpThreadCompletions Held;
	// Baseline for telling, further down, that the held completion has run.
	const int32 RunBefore = FStandInHttp::NumHttpThreadCompletionsRun();
	int32 Calls = 0;
	FHttpRequestRef Request = [&]()
	{
		const FConnectPendingRequests::FExitScope ExitScope;
		return Transport->BeginUnaryRaw(LoginPath, View(Bytes), LoginRequest, LoginResponse, TMap<FString, FString>(),
			[&Calls](bool, TArray<uint8>, FZizevaProtoError) { ++Calls; });
	}();
	// The rest of the shut-down takes longer than the exit's time before the wait begins.
	const double Limit = 2.0;
	// With a limit of 2 seconds this puts the clock at 3 while the completion is still held, so
	// whatever is noted from here on is late.
	FStandInClock::Advance(Limit + 1.0);
	ASSERT_TRUE(ZizevaTest::WaitWithoutAFrame([&] { return EHttpRequestStatus::IsFinished(Request->GetStatus()); }));
	// Released only after the clock has moved. The wait that follows makes sure the late answer is
	// already noted when WaitForExitCalls looks, so false means it was refused and not merely
	// absent.
	FStandInHttp::HoldHttpThreadCompletions(false);
	ASSERT_TRUE(ZizevaTest::WaitWithoutAFrame([&] { return FStandInHttp::NumHttpThreadCompletionsRun() > RunBefore; }));
	EXPECT_FALSE(FConnectPendingRequests::WaitForExitCalls(Limit)) << "the wait took an answer that came after the exit's time";
	EXPECT_EQ(Calls, 0);
	// Discards the refused answer. The frames pumped next would run the completion if it were
	// still queued.
	FConnectPendingRequests::CancelAll();
	PumpFor(0.3);
	EXPECT_EQ(Calls, 0) << "nothing of the plugin runs for an answer the exit did not take";
}

// Feeds scripted replies to the transport and checks which error, or which bytes, a caller gets.
// The rows cover broken framing, content encodings, redirects, pages from something other than the
// service, and error bodies that cannot be read.
TEST_F(ConnectEndToEndTest, AnswersNoConformingServerGives)
{
	const std::string GrpcCt = "application/grpc-web+proto";
	// Flag 0x80 marks a gRPC-Web trailers frame. A well-formed body is a message frame followed by
	// this one, which the "frames swapped" row turns round.
	const std::string OkTrailers = Frame(0x80, "grpc-status: 0\r\n");
	// Reply is what the raw peer must send. The other fields are the caller's view: a success has
	// code 0, an empty message and the unpacked Bytes, a failure has empty Bytes.
	struct FCase
	{
		const char* Name;
		EConnectProtocol::Type Protocol;
		FScriptedReply Reply;
		bool bOk;
		int32 Code;
		const TCHAR* Message;
		std::string Bytes;
	};
	// A broken gRPC-Web body or an encoding that cannot be unpacked gives 13; where the error body
	// is unreadable the HTTP status decides, so 503 gives 14 and 500 gives 2. "truncated frame"
	// keeps 7 of 12 bytes: the five-byte header and two of the seven it promises. A grpc-status in
	// the headers wins over an unsupported encoding, since there is no body to unpack. Literals
	// with zero bytes inside that must be kept are given an explicit length, as a plain char
	// pointer would end at the first zero.
	const FCase Cases[] = {
		{"trailers-only error", EConnectProtocol::GrpcWeb, {200, {{"content-type", GrpcCt}, {"grpc-status", "9"}, {"grpc-message", "not%20now"}}, ""}, false, 9, TEXT("not now"), ""},
		{"trailers-only ok", EConnectProtocol::GrpcWeb, {200, {{"content-type", GrpcCt}, {"grpc-status", "0"}}, ""}, false, 13, TEXT("trailers-only response for unary with OK status"), ""},
		{"truncated frame", EConnectProtocol::GrpcWeb, {200, {{"content-type", GrpcCt}}, Frame(0, "message").substr(0, 7)}, false, 13, TEXT("malformed grpc-web response body"), ""},
		{"frames swapped", EConnectProtocol::GrpcWeb, {200, {{"content-type", GrpcCt}}, OkTrailers + Frame(0, "m")}, false, 13, TEXT("malformed grpc-web response body"), ""},
		{"no trailers", EConnectProtocol::GrpcWeb, {200, {{"content-type", GrpcCt}}, Frame(0, "m")}, false, 13, TEXT("grpc-web response missing trailers frame"), ""},
		{"compressed frame", EConnectProtocol::GrpcWeb, {200, {{"content-type", GrpcCt}, {"grpc-encoding", "gzip"}}, Frame(1, Gzip("payload")) + OkTrailers}, true, 0, TEXT(""), "payload"},
		{"zstd grpc-web body", EConnectProtocol::GrpcWeb, {200, {{"content-type", GrpcCt}, {"content-encoding", "zstd"}}, std::string("\x28\xb5\x2f\xfd\x04\x58\x11\x00\x00\x08\x01\x6b\x0e\xee\x53", 15)}, false, 13, TEXT("unsupported response content-encoding \"zstd\""), ""},
		{"grpc-web gzip then br", EConnectProtocol::GrpcWeb, {200, {{"content-type", GrpcCt}, {"content-encoding", "gzip, BR"}}, Gzip(Frame(0, "m") + OkTrailers)}, false, 13, TEXT("unsupported response content-encoding \"BR\""), ""},
		{"grpc-web gzip body", EConnectProtocol::GrpcWeb, {200, {{"content-type", GrpcCt}, {"content-encoding", "gzip"}}, Gzip(Frame(0, "payload") + OkTrailers)}, true, 0, TEXT(""), "payload"},
		{"grpc-web identity", EConnectProtocol::GrpcWeb, {200, {{"content-type", GrpcCt}, {"content-encoding", "identity"}}, Frame(0, "payload") + OkTrailers}, true, 0, TEXT(""), "payload"},
		{"trailers-only error in zstd", EConnectProtocol::GrpcWeb, {200, {{"content-type", GrpcCt}, {"content-encoding", "zstd"}, {"grpc-status", "9"}, {"grpc-message", "not%20now"}}, ""}, false, 9, TEXT("not now"), ""},
		{"non-json error body", EConnectProtocol::Connect, {500, {{"content-type", "application/json"}}, "<html>oops</html>"}, false, 2, TEXT("HTTP 500"), ""},
		{"short gzip body", EConnectProtocol::Connect, {200, {{"content-type", "application/proto"}, {"content-encoding", "gzip"}}, "\x1f\x8b\x08\x00\x00"}, false, 13, TEXT("failed to gunzip response body"), ""},
		{"gzip body, no header", EConnectProtocol::Connect, {200, {{"content-type", "application/proto"}}, Gzip("\x08\x01")}, true, 0, TEXT(""), "\x08\x01"},
		{"raw bytes kept", EConnectProtocol::Connect, {200, {{"content-type", "application/proto"}}, std::string("\x00\x1f\x8b", 3)}, true, 0, TEXT(""), std::string("\x00\x1f\x8b", 3)},
		{"zstd body", EConnectProtocol::Connect, {200, {{"content-type", "application/proto"}, {"content-encoding", "zstd"}}, std::string("\x28\xb5\x2f\xfd\x04\x58\x11\x00\x00\x08\x01\x6b\x0e\xee\x53", 15)}, false, 13, TEXT("unsupported response content-encoding \"zstd\""), ""},
		{"gzip then br", EConnectProtocol::Connect, {200, {{"content-type", "application/proto"}, {"content-encoding", "GZIP, br"}}, Gzip("\x08\x01")}, false, 13, TEXT("unsupported response content-encoding \"br\""), ""},
		{"identity", EConnectProtocol::Connect, {200, {{"content-type", "application/proto"}, {"content-encoding", "identity"}}, "\x08\x01"}, true, 0, TEXT(""), "\x08\x01"},
		{"zstd error body", EConnectProtocol::Connect, {503, {{"content-type", "application/json"}, {"content-encoding", "zstd"}}, "(\xb5/\xfd"}, false, 14, TEXT("HTTP 503"), ""},
		// The HTTP module follows a redirect by itself and cannot send the body again: a 307 or 308 ends the request with
		// the redirect's code and no headers, a front's answer of that status.
		{"a 307 redirect", EConnectProtocol::Connect, {307, {{"location", "/echo/elsewhere"}}, ""}, false, 2, TEXT("HTTP 307: a redirect, which the HTTP module cannot follow with the request's body"), ""},
		{"a 308 redirect, grpc-web", EConnectProtocol::GrpcWeb, {308, {{"location", "/echo/elsewhere"}}, ""}, false, 2, TEXT("HTTP 308: a redirect, which the HTTP module cannot follow with the request's body"), ""},
		// The HTTP module reports these as successes; they are none of the service's answers.
		{"an empty page", EConnectProtocol::Connect, {200, {{"content-type", "text/html"}}, ""}, false, 2, TEXT("HTTP 200 in text/html, not in the call's application/proto"), ""},
		{"an empty page, grpc-web", EConnectProtocol::GrpcWeb, {200, {{"content-type", "text/html"}}, ""}, false, 2, TEXT("HTTP 200 in text/html, not in the call's application/grpc-web+proto"), ""},
		{"plain-text 503", EConnectProtocol::Connect, {503, {{"content-type", "text/plain"}}, "Service Unavailable"}, false, 14, TEXT("HTTP 503"), ""},
		{"error body nested 200,000 levels", EConnectProtocol::Connect, {503, {{"content-type", "application/json"}}, R"({"code":"internal","message":"boom","details":@NEST@})", false, 200000}, false, 14, TEXT("HTTP 503"), ""},
		{"gzip json error", EConnectProtocol::Connect, {401, {{"content-type", "application/json"}, {"content-encoding", "gzip"}}, Gzip(R"({"code":"unauthenticated","message":"sign in"})")}, false, 16, TEXT("sign in"), ""},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The scripted reply is part of the base URL, and the transport adds LoginPath behind it.
		// The peer can thus answer from the path alone and keeps no script between cases.
		TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(RawBaseUrl + Case.Reply.Path());
		Transport->SetProtocol(Case.Protocol);
		FRawOutcome Outcome;
		SendRaw(*Transport, LoginPath, LoginRequestBytes("a@b.c", "pw"), {}, Outcome);
		ASSERT_EQ(Outcome.Calls, 1);
		EXPECT_EQ(Outcome.bOk, Case.bOk);
		EXPECT_EQ(Outcome.Error.RawCode, Case.Code);
		EXPECT_EQ(Outcome.Error.Message, Case.Message);
		// Also compared for failures, where a caller must not receive part of a broken body.
		EXPECT_EQ(Outcome.Bytes, Case.Bytes);
	}
}

TEST_F(ConnectEndToEndTest, RawSendPutsTheRequestOnTheWireAsConfigured)
{
	// Starts before the first send, so that a warning from either round is captured.
	FStandInLogCapture Capture;
	TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(RawBaseUrl + TEXT("/echo"));
	Transport->SetProtocol(EConnectProtocol::GrpcWeb);
	// JSON contradicts gRPC-Web, which is sent as binary here. The transport must send protobuf
	// all the same and log the conflict.
	Transport->SetWireFormat(EConnectWireFormat::Json);
	Transport->SetRequestCompression(true);
	Transport->SetDefaultHeader(TEXT("X-Plugin-Version"), TEXT("1.2.3"));
	Transport->SetAllowHttp2(false);

	const std::string Binary = LoginRequestBytes("a@b.c", "pw");
	// Two sends over one transport, so that the count below can tell a warning given once from one
	// given per call.
	for (int32 Round = 0; Round < 2; ++Round)
	{
		FRawOutcome Outcome;
		SendRaw(*Transport, LoginPath, Binary, {}, Outcome);
		// The echo is no gRPC-Web answer; what matters is what the peer recorded.
		EXPECT_FALSE(Outcome.bOk);
	}
	int32 Warnings = 0;
	for (const FStandInLogLine& Line : Capture.GetLines())
	{
		Warnings += Line.Text.Contains(TEXT("gRPC-Web is binary-proto-only")) ? 1 : 0;
	}
	EXPECT_EQ(Warnings, 1);

	FHttpRequestRef List = FHttpModule::Get().CreateRequest();
	// This address lists the requests the peer has recorded, which is the only way to see the sent
	// bytes: the gRPC-Web calls above failed on the echo and returned nothing.
	List->SetURL(RawBaseUrl + TEXT("/requests"));
	bool bConnected = false;
	FHttpResponsePtr Response = Exchange(List, bConnected);
	ASSERT_TRUE(Response.IsValid());
	const nlohmann::json Seen = nlohmann::json::parse(BytesToStd(Response->GetContent()));
	ASSERT_GE(Seen.size(), 1u);
	// The newest entry is the second round's send. The POST and the URL checked next confirm that
	// the listing request has not put itself there.
	const nlohmann::json& Last = Seen.back();
	EXPECT_EQ(Last["method"], "POST");
	EXPECT_EQ(Last["url"], "/echo/zizeva.auth.v1.AuthService/Login");
	// Follows from SetAllowHttp2(false) above.
	EXPECT_EQ(Last["httpVersion"], "1.1");
	EXPECT_EQ(EchoHeader(Last, "content-type"), "application/grpc-web+proto");
	EXPECT_EQ(EchoHeader(Last, "grpc-encoding"), "gzip");
	EXPECT_EQ(EchoHeader(Last, "x-plugin-version"), "1.2.3");
	const std::string Body = EchoBody(Last);
	// Fatal, as the flag is read from index 0 and the payload from offset 5.
	ASSERT_GE(Body.size(), 5u);
	EXPECT_EQ((uint8)Body[0], 1) << "compressed flag";
	TArray<uint8> Inflated;
	// Skips the frame header, one flag byte and four length bytes. Only the message behind it is
	// gzipped, so the whole body would not inflate.
	ASSERT_TRUE(FConnectTransport::GzipDecompress(View(StdToBytes(Body.substr(5))), Inflated));
	EXPECT_EQ(BytesToStd(Inflated), Binary);

	// Connect with compression: an empty body goes as it is. The echo answers in JSON, which the call's codec is here.
	TSharedRef<FConnectTransport> Connect = FConnectTransport::Create(RawBaseUrl + TEXT("/echo"));
	// With the default format the echo's JSON would be refused as an answer in the wrong content
	// type, as the text/html rows of the table above are.
	Connect->SetWireFormat(EConnectWireFormat::Json);
	Connect->SetRequestCompression(true);
	FRawOutcome Empty;
	FHttpRequestRef Sent = SendRaw(*Connect, LoginPath, "", {}, Empty);
	ASSERT_TRUE(Empty.bOk);
	const nlohmann::json Echo = nlohmann::json::parse(Empty.Bytes);
	// Compression is on, but for an empty body no content-encoding may be announced: the server
	// would try to gunzip zero bytes.
	EXPECT_EQ(EchoHeader(Echo, "content-encoding"), "");
	EXPECT_EQ(EchoHeader(Echo, "connect-protocol-version"), "1");
	EXPECT_EQ(EchoBody(Echo), "");
}
