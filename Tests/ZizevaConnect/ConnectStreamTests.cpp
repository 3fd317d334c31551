// The reading side of server streams in both protocols: frames as they arrive, the closing frame, and the
// single completion.
#include "ConnectTestSupport.h"
#include "StandIn/StandInLog.h"

#include <gtest/gtest.h>

using namespace ConnectTest;

namespace
{
	// Collects what the callbacks of one stream report. Completions is a count and not a flag, so
	// that both a missing completion and a repeated one fail the tests.
	struct FStreamLog
	{
		TArray<std::string> Messages;
		int32 Completions = 0;
		bool bOk = false;
		FZizevaProtoError Error;
		FZizevaConnectMetadata Trailers;
	};

	// Sets up a stream state whose callbacks write into Log. Both callbacks hold Log by reference,
	// so it has to outlive State; the tests declare Log first, which makes it the last of the two
	// to be destroyed.
	void Prepare(FConnectTransport::FStreamState& State, FStreamLog& Log, EConnectProtocol::Type Protocol)
	{
		State.Protocol = Protocol;
		State.ProtocolTag = Protocol == EConnectProtocol::GrpcWeb ? TEXT("grpc-web") : TEXT("connect");
		State.Method = TEXT("/s.S/Stream");
		State.OnMessage = [&Log](TArrayView<const uint8> Bytes, EConnectWireFormat::Type)
		{
			// Copied into a string, so the log does not depend on the view's memory after the
			// callback returns. The copy is taken before the verdict below, so a refused message
			// is counted too: "!bad" leaves one message in the log.
			Log.Messages.Add(std::string((const char*)Bytes.GetData(), (size_t)Bytes.Num()));
			// A message starting with '!' stands for one that the receiver cannot decode. The
			// length is tested first because an empty message has no first byte to read.
			return Bytes.Num() == 0 || Bytes[0] != '!';
		};
		// The third argument goes unnamed and unrecorded; only the trailers, the fourth, are kept
		// for the tests.
		State.OnComplete = [&Log](bool bOk, FZizevaProtoError Error, FZizevaConnectMetadata, FZizevaConnectMetadata Trailers)
		{
			++Log.Completions;
			Log.bOk = bOk;
			Log.Error = MoveTemp(Error);
			Log.Trailers = MoveTemp(Trailers);
		};
	}

	// Plays the arrival of one piece of the body: the bytes join whatever earlier pieces left in
	// Pending, and then the frames are consumed. A piece may stop anywhere, even inside a frame's
	// header.
	void Feed(FConnectTransport::FStreamState& State, const std::string& Bytes)
	{
		State.Pending.Append((const uint8*)Bytes.data(), (int32)Bytes.size());
		FConnectTransportTestAccess::ConsumeStreamFrames(State);
	}
}

TEST(ConnectStreamTest, ConnectStreamsInPiecesAndTheirEnd)
{
	struct FCase
	{
		const char* Name;
		std::string Body;
		bool bOk;
		int32 Code;
		const TCHAR* Message;
		// Counts the calls to OnMessage, refused messages included, and not just those that were
		// accepted.
		int32 Messages;
	};
	// In a frame's flags, 1 marks a compressed payload and 2 the end of the stream, so 3 is a
	// compressed end. The refused message and the bad gzip frame are each followed by a good end
	// frame, which must not turn the failure into a success. The frame over the cap is a header
	// alone: its length bytes 04 00 00 01 make 67108865, one more than 64 MiB, and it must be
	// refused without waiting for a payload. Its string is given a length of 5 because it contains
	// zero bytes.
	const FCase Cases[] = {
		{"empty end", Frame(0, "one") + Frame(0, "two") + Frame(2, ""), true, 0, TEXT(""), 2},
		{"end with metadata", Frame(0, "one") + Frame(2, R"({"metadata":{"x-a":["1","2"],"x-b":"3"}})"), true, 0, TEXT(""), 1},
		{"end with error", Frame(2, R"({"error":{"code":"not_found","message":"gone"}})"), false, 5, TEXT("gone"), 0},
		{"error without code", Frame(2, R"({"error":{"message":"what"}})"), false, 2, TEXT("what"), 0},
		// Inside a success there is no status to read a code from: any code but a name of the protocol's is unknown.
		{"error with a number code", Frame(2, R"({"error":{"code":503,"message":"no healthy upstream"}})"), false, 2, TEXT("no healthy upstream"), 0},
		{"error with a name of its own", Frame(2, R"({"error":{"code":"SERVICE_UNAVAILABLE"}})"), false, 2, TEXT(""), 0},
		{"error with the protocol's name in capitals", Frame(2, R"({"error":{"code":"NOT_FOUND","message":"gone"}})"), false, 2, TEXT("gone"), 0},
		{"compressed end", Frame(1, Gzip("zipped")) + Frame(3, Gzip("{}")), true, 0, TEXT(""), 1},
		{"invalid end json", Frame(2, "nope"), false, 13, TEXT("invalid end-stream JSON"), 0},
		{"end nested 200,000 levels", Frame(2, R"({"error":{"code":"not_found","details":)" + std::string(200000, '[') + std::string(200000, ']') + "}}"), false, 13, TEXT("invalid end-stream JSON"), 0},
		{"no end", Frame(0, "one"), false, 13, TEXT("stream ended without end-stream frame"), 1},
		{"message refused", Frame(0, "!bad") + Frame(2, ""), false, 13, TEXT("failed to decode stream message"), 1},
		{"bad gzip frame", Frame(1, "not gzip, not at all, no") + Frame(2, ""), false, 13, TEXT("failed to gunzip stream frame"), 0},
		{"frame over the cap", std::string("\x00\x04\x00\x00\x01", 5), false, 13, TEXT("stream frame length 67108865 exceeds cap"), 0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FStreamLog Log;
		FConnectTransport::FStreamState State;
		Prepare(State, Log, EConnectProtocol::Connect);
		// Arrives a few bytes at a time.
		for (size_t Offset = 0; Offset < Case.Body.size(); Offset += 3)
		{
			// Three bytes are fewer than the five of a frame header, so each header is split
			// between pieces. For the eight-byte frame of "one", the second piece ends the header
			// and brings "o", and the third brings "ne" with the first byte of the next frame. At
			// the end of the body substr gives a shorter piece.
			Feed(State, Case.Body.substr(Offset, 3));
		}
		FConnectTransportTestAccess::FinishStream(State, MakeResponse(200, {{"Content-Type", "application/connect+proto"}}, ""), true);
		// The repeated call must change nothing: Completions has to stay at 1, whether the stream
		// ended well or failed.
		FConnectTransportTestAccess::FinishStream(State, MakeResponse(200, {{"Content-Type", "application/connect+proto"}}, ""), true);
		EXPECT_EQ(Log.Completions, 1);
		EXPECT_EQ(Log.bOk, Case.bOk);
		EXPECT_EQ(Log.Error.RawCode, Case.Code);
		EXPECT_EQ(Log.Error.Message, Case.Message);
		EXPECT_EQ(Log.Messages.Num(), Case.Messages);
		// Only the case "end with metadata" passes this test. The compressed end also succeeds
		// with one message, but the word does not occur in its body.
		if (FCString::Strcmp(Case.Message, TEXT("")) == 0 && Case.bOk && Case.Messages == 1 && Case.Body.find("metadata") != std::string::npos)
		{
			// A JSON array gives one value for each element, in order, while the bare string of
			// x-b gives a single value.
			EXPECT_EQ(Log.Trailers.Get(TEXT("x-a")), TArray<FString>({TEXT("1"), TEXT("2")}));
			EXPECT_EQ(Log.Trailers.GetFirst(TEXT("x-b")), TEXT("3"));
		}
	}
}

TEST(ConnectStreamTest, BytesAfterTheEndAreDroppedWithOneWarning)
{
	// Created before any bytes are fed, so that the warning is raised while the capture exists.
	FStandInLogCapture Capture;
	FStreamLog Log;
	FConnectTransport::FStreamState State;
	Prepare(State, Log, EConnectProtocol::Connect);
	// The late frame comes in the same piece as the end and the next one in a piece of its own, so
	// both the rest of a buffer and a new arrival are covered.
	Feed(State, Frame(2, "") + Frame(0, "late"));
	Feed(State, Frame(0, "later"));
	// Late bytes must be thrown away and not kept as an unfinished frame, or Pending would grow
	// for as long as the peer goes on sending.
	EXPECT_EQ(State.Pending.Num(), 0);
	FConnectTransportTestAccess::FinishStream(State, MakeResponse(200, {{"Content-Type", "application/connect+proto"}}, ""), true);
	EXPECT_TRUE(Log.bOk);
	EXPECT_EQ(Log.Messages.Num(), 0);
	int32 Warnings = 0;
	for (const FStandInLogLine& Line : Capture.GetLines())
	{
		// Matches a part of the text, so whatever else the line holds does not matter. Two late
		// frames in two pieces must still add up to one warning.
		Warnings += Line.Text.Contains(TEXT("[Connect] ignoring stream frame(s) after end-stream")) ? 1 : 0;
	}
	EXPECT_EQ(Warnings, 1);
}

// Runs FinishStream on streams whose bytes are all still waiting, and checks where the final code
// comes from: the trailers, the header status, the JSON error, the HTTP status or the lost
// connection.
TEST(ConnectStreamTest, GrpcWebStreamsAndFailedExchanges)
{
	struct FCase
	{
		const char* Name;
		EConnectProtocol::Type Protocol;
		int32 Status;
		std::vector<std::pair<std::string, std::string>> Headers;
		std::string Body;
		// False with a status other than 0 is an exchange that broke off after its headers; false
		// with status 0 is one that never got a response.
		bool bConnected;
		// This and HeaderStatus are written straight into the stream state; they are not derived
		// from Headers, which only go into the response.
		bool bHeaderStatus;
		int32 HeaderStatus;
		bool bOk;
		int32 Code;
		const TCHAR* Message;
		/** The status the code was read from, for an answer that gave no code of the protocol's. */
		int32 HttpStatus;
	};
	// HttpStatus tells apart cases with equal codes. In "a code's number, 504" the body's 14 is
	// not accepted as a name, and the expected 14 comes from the status, as its 504 shows. With
	// "deadline_exceeded" the body decides, giving 4 and an HttpStatus of 0; the same name in
	// other letter case falls back to 14 and 504.
	const FCase Cases[] = {
		{"trailers ok", EConnectProtocol::GrpcWeb, 200, {}, Frame(0, "m") + Frame(0x80, "grpc-status: 0\r\n"), true, false, 0, true, 0, TEXT(""), 0},
		{"trailers error", EConnectProtocol::GrpcWeb, 200, {}, Frame(0x80, "grpc-status: 9\r\ngrpc-message: a%20b\r\n"), true, false, 0, false, 9, TEXT("a b"), 0},
		{"no trailers", EConnectProtocol::GrpcWeb, 200, {}, Frame(0, "m"), true, false, 0, false, 13, TEXT("stream ended without trailers frame"), 0},
		{"header status 0 and no trailers", EConnectProtocol::GrpcWeb, 200, {}, "", true, true, 0, true, 0, TEXT(""), 0},
		{"header status 8 and no trailers", EConnectProtocol::GrpcWeb, 200, {}, "", true, true, 8, false, 8, TEXT("slow%20down"), 0},
		{"grpc-web http error", EConnectProtocol::GrpcWeb, 503, {}, "", true, false, 0, false, 14, TEXT("HTTP 503"), 503},
		{"connect json error", EConnectProtocol::Connect, 403, {{"Content-Type", "application/json"}}, R"({"code":"unauthenticated","message":"who"})", true, false, 0, false, 16, TEXT("who"), 0},
		{"connect text error", EConnectProtocol::Connect, 404, {{"Content-Type", "text/plain"}}, "nope", true, false, 0, false, 12, TEXT("HTTP 404"), 404},
		{"connect json error of another charset", EConnectProtocol::Connect, 409, {{"Content-Type", "application/json; charset=iso-8859-1"}}, R"({"code":"aborted"})", true, false, 0, false, 2,
			TEXT("HTTP 409"), 409},
		// No status: no answer began, and there is no response.
		{"no connection", EConnectProtocol::Connect, 0, {}, "", false, false, 0, false, 14, TEXT("stream connection failed"), 0},
		// The request failed after its answer began: its completion carries the response as far as it came, which is no
		// answer, whatever its status and headers say.
		{"a front's page cut short after its headers", EConnectProtocol::Connect, 502, {{"Content-Type", "text/html"}}, "<html><body>", false, false, 0, false, 14,
			TEXT("stream connection failed"), 0},
		{"a connect error cut short after its headers", EConnectProtocol::Connect, 403, {{"Content-Type", "application/json"}}, R"({"code":"unauthenticated")", false, false, 0, false, 14,
			TEXT("stream connection failed"), 0},
		{"a grpc-web stream cut short after its headers", EConnectProtocol::GrpcWeb, 200, {{"grpc-status", "0"}}, Frame(0, "m"), false, true, 0, false, 14, TEXT("stream connection failed"), 0},
		// A body in a coding the transport cannot undo is not read: the end names the coding.
		{"grpc-web stream in zstd", EConnectProtocol::GrpcWeb, 200, {{"Content-Encoding", "zstd"}}, std::string("\x28\xb5\x2f\xfd\x04\x58\x11\x00\x00\x08\x01\x6b\x0e\xee\x53", 15), true, false, 0, false, 13,
			TEXT("unsupported response content-encoding \"zstd\""), 0},
		{"connect stream in gzip then br", EConnectProtocol::Connect, 200, {{"Content-Encoding", "gzip, br"}}, Frame(0, "m") + Frame(2, ""), true, false, 0, false, 13,
			TEXT("unsupported response content-encoding \"br\""), 0},
		{"grpc-web stream in identity", EConnectProtocol::GrpcWeb, 200, {{"Content-Encoding", "identity"}}, Frame(0, "m") + Frame(0x80, "grpc-status: 0\r\n"), true, false, 0, true, 0, TEXT(""), 0},
		{"connect json error in zstd", EConnectProtocol::Connect, 403, {{"Content-Type", "application/json"}, {"Content-Encoding", "zstd"}}, R"({"code":"unauthenticated","message":"who"})", true, false, 0, false, 7,
			TEXT("HTTP 403"), 403},
		// A failure status's JSON body gives the code only with a name of the protocol's; a front's own code leaves the
		// status's, with the front's words.
		{"a gateway's number code, 503", EConnectProtocol::Connect, 503, {{"Content-Type", "application/json"}}, R"({"code":503,"message":"no healthy upstream"})", true, false, 0, false, 14,
			TEXT("no healthy upstream"), 503},
		{"a gateway's number code, 400", EConnectProtocol::Connect, 400, {{"Content-Type", "application/json"}}, R"({"code":400,"message":"bad request"})", true, false, 0, false, 13, TEXT("bad request"), 400},
		{"a code's number, 504", EConnectProtocol::Connect, 504, {{"Content-Type", "application/json"}}, R"({"code":14,"message":"upstream gone"})", true, false, 0, false, 14, TEXT("upstream gone"), 504},
		{"a gateway's own name, 502", EConnectProtocol::Connect, 502, {{"Content-Type", "application/json"}}, R"({"code":"SERVICE_UNAVAILABLE","message":"restarting"})", true, false, 0, false, 14,
			TEXT("restarting"), 502},
		{"a true code, 503", EConnectProtocol::Connect, 503, {{"Content-Type", "application/json"}}, R"({"code":true})", true, false, 0, false, 14, TEXT(""), 503},
		{"no code, 504", EConnectProtocol::Connect, 504, {{"Content-Type", "application/json"}}, R"({"message":"Endpoint request timed out"})", true, false, 0, false, 14, TEXT("Endpoint request timed out"), 504},
		{"the protocol's name, 504", EConnectProtocol::Connect, 504, {{"Content-Type", "application/json"}}, R"({"code":"deadline_exceeded","message":"took too long"})", true, false, 0, false, 4,
			TEXT("took too long"), 0},
		{"the protocol's name in another letter case, 504", EConnectProtocol::Connect, 504, {{"Content-Type", "application/json"}}, R"({"code":"Deadline_Exceeded","message":"took too long"})", true, false, 0, false,
			14, TEXT("took too long"), 504},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FStreamLog Log;
		FConnectTransport::FStreamState State;
		Prepare(State, Log, Case.Protocol);
		State.bHeaderStatusSeen = Case.bHeaderStatus;
		State.HeaderStatus = Case.HeaderStatus;
		// Set for each case with a header status, even where it must not surface: with status 0
		// the expected message is empty, and a cut stream reports the failed connection instead.
		State.HeaderMessage = Case.bHeaderStatus ? TEXT("slow%20down") : TEXT("");
		// The bytes are not consumed here, so FinishStream itself has to read the remaining
		// frames. The response is built with an empty body, so a JSON error can be found only in
		// Pending as well.
		State.Pending.Append((const uint8*)Case.Body.data(), (int32)Case.Body.size());
		// Each in the protocol's stream type (ConnectResponseTest.ASuccessIsTheServicesAnswerOnlyInTheCallsCodec has the others).
		std::vector<std::pair<std::string, std::string>> Typed = Case.Headers;
		// Failure statuses keep just the headers of their case, since there the content type
		// decides whether the body is read as a JSON error. No success case lists a content type,
		// so none is doubled.
		if (Case.Status >= 200 && Case.Status <= 299)
		{
			Typed.insert(Typed.begin(), {"Content-Type", Case.Protocol == EConnectProtocol::GrpcWeb ? "application/grpc-web+proto" : "application/connect+proto"});
		}
		// Status 0 passes a null response, which FinishStream must handle by reporting a failed
		// connection.
		FConnectTransportTestAccess::FinishStream(State, Case.Status != 0 ? MakeResponse(Case.Status, Typed, "") : nullptr, Case.bConnected);
		EXPECT_EQ(Log.Completions, 1);
		EXPECT_EQ(Log.bOk, Case.bOk);
		EXPECT_EQ(Log.Error.RawCode, Case.Code);
		// The table holds the header message in its percent-encoded form, while the error must
		// carry it decoded: "slow%20down" becomes "slow down". Other messages are compared as they
		// stand.
		const FString Expected = FString(Case.Message) == TEXT("slow%20down") ? FString(TEXT("slow down")) : FString(Case.Message);
		EXPECT_EQ(Log.Error.Message, Expected);
		EXPECT_EQ(Log.Error.HttpStatus, Case.HttpStatus);
	}
}
