// How the transport judges a completed exchange: Connect unary answers and their error bodies, the split
// of headers and trailers, and whole gRPC-Web answers.
#include "Connect/ZizevaConnectInternal.h"
#include "ConnectTestSupport.h"

#include <gtest/gtest.h>

using namespace ConnectTest;

namespace
{
	// What the decoder was given. The count is needed beside the bytes, as an empty message that
	// was decoded and a message that was not decoded both leave Bytes empty.
	struct FDecoderLog
	{
		int32 Calls = 0;
		std::string Bytes;
	};

	// Plays the caller's payload decoder. The log is captured by reference and must outlive the
	// call; bAccept is the verdict it returns, so false gives a payload that does not parse
	// although it arrived whole.
	FConnectPayloadDecoder Recording(FDecoderLog& Log, bool bAccept = true)
	{
		return [&Log, bAccept](TArrayView<const uint8> Bytes)
		{
			++Log.Calls;
			// Copied, since the view is good only during the call, and with its length, since a
			// payload may hold zero bytes. A second call would replace the first one's bytes.
			Log.Bytes.assign((const char*)Bytes.GetData(), (size_t)Bytes.Num());
			return bAccept;
		};
	}
}

TEST(ConnectResponseTest, JudgesConnectUnaryAnswers)
{
	const std::string Json = "application/json";
	struct FCase
	{
		const char* Name;
		FHttpResponsePtr Response;
		// Handed over apart from the response, as a request that failed can still carry one. Such
		// a response is not read as an answer, save for a redirect's status.
		bool bConnected;
		bool bDecoderAccepts;
		bool bOk;
		// The code as its number, the way RawCode holds it: 2 is unknown, 12 unimplemented, 13
		// internal, 14 unavailable.
		int32 Code;
		const TCHAR* Message;
		// Zero for a failure found before decoding: an error body does not go to the decoder,
		// whatever its type.
		int32 DecoderCalls;
		std::string Decoded;
		int32 Details;
		/** The status the code was read from, for an answer that gave no code of the protocol's. */
		int32 HttpStatus;
	};
	// HttpStatus tells where the code came from. With a 404, the body's not_found gives 5 and
	// HttpStatus 0, while nope is no name, so the status gives 12 and HttpStatus 404. Broken gzip
	// depends on the status over it: under a 200 it is internal with HttpStatus 0, under a 429 the
	// body is dropped and the status gives 14. In the details row the array has four entries: the
	// number 5 is skipped and the three objects count, even those without a type or a value.
	const FCase Cases[] = {
		{"no response", nullptr, false, true, false, 14, TEXT("HTTP request failed (no response)"), 0, "", 0, 0},
		{"response but not connected", MakeResponse(200, {}, "x"), false, true, false, 14, TEXT("HTTP request failed (no response)"), 0, "", 0, 0},
		// A success is the service's answer only in the call's codec: an empty 200 in it is an empty message, one without
		// a Content-Type (an answer closed inside its headers) no answer at all.
		{"empty 200", MakeResponse(200, {{"Content-Type", "application/proto"}}, ""), true, true, true, 0, TEXT(""), 1, "", 0, 0},
		{"empty 200 without a Content-Type", MakeResponse(200, {}, ""), true, true, false, 2, TEXT("HTTP 200 without a Content-Type, not in the call's application/proto"), 0, "", 0, 200},
		{"plain 200", MakeResponse(200, {{"Content-Type", "application/proto"}}, "\x08\x01"), true, true, true, 0, TEXT(""), 1, "\x08\x01", 0, 0},
		// Only a 200 is a success of Connect's: any other status, a 2xx among them, is read as a failure.
		{"a 201 in the call's codec", MakeResponse(201, {{"Content-Type", "application/proto"}}, "\x08\x01"), true, true, false, 2, TEXT("HTTP 201"), 0, "", 0, 201},
		{"a 204 in JSON naming a code", MakeResponse(204, {{"Content-Type", Json}}, R"({"code":"aborted"})"), true, true, false, 10, TEXT(""), 0, "", 0, 0},
		{"gzip 200 without header", MakeResponse(200, {{"Content-Type", "application/proto"}}, Gzip("payload")), true, true, true, 0, TEXT(""), 1, "payload", 0, 0},
		{"short gzip 200", MakeResponse(200, {{"Content-Type", "application/proto"}}, "\x1f\x8b\x08\x00short"), true, true, false, 13, TEXT("failed to gunzip response body"), 0, "", 0, 0},
		{"decoder refuses", MakeResponse(200, {{"Content-Type", "application/proto"}}, "zz"), true, false, false, 13, TEXT("failed to decode response payload"), 1, "zz", 0, 0},
		{"json error", MakeResponse(404, {{"Content-Type", "application/json; charset=utf-8"}}, R"({"code":"not_found","message":"no such thing"})"), true, true, false, 5, TEXT("no such thing"), 0, "", 0, 0},
		{"json message only", MakeResponse(404, {{"Content-Type", Json}}, R"({"message":"only text"})"), true, true, false, 12, TEXT("only text"), 0, "", 0, 404},
		{"empty json object", MakeResponse(404, {{"Content-Type", Json}}, "{}"), true, true, false, 12, TEXT(""), 0, "", 0, 404},
		{"unknown code name", MakeResponse(404, {{"Content-Type", Json}}, R"({"code":"nope"})"), true, true, false, 12, TEXT(""), 0, "", 0, 404},
		{"details", MakeResponse(400, {{"Content-Type", Json}}, R"({"code":"invalid_argument","details":[{"type":"a.B","value":"CAE"},5,{"value":""},{"type":"c.D"}]})"), true, true, false, 3, TEXT(""), 0, "", 3, 0},
		{"plain 503", MakeResponse(503, {{"Content-Type", "text/plain"}}, "Service Unavailable"), true, true, false, 14, TEXT("HTTP 503"), 0, "", 0, 503},
		{"invalid json 500", MakeResponse(500, {{"Content-Type", Json}}, "not json{"), true, true, false, 2, TEXT("HTTP 500"), 0, "", 0, 500},
		{"json array body", MakeResponse(500, {{"Content-Type", Json}}, "[1,2]"), true, true, false, 2, TEXT("HTTP 500"), 0, "", 0, 500},
		{"json body without json type", MakeResponse(404, {{"Content-Type", "text/plain"}}, R"({"code":"internal"})"), true, true, false, 12, TEXT("HTTP 404"), 0, "", 0, 404},
		// An error body is read only in a JSON type of Connect's own, as the reference client reads one: application/json or
		// application/connect+json, letter case aside, with at most "; charset=utf-8" (or "utf8", the space optional). A type
		// that merely holds "application/json", another charset's among them, is a front's: its status gives the code.
		{"json of another charset", MakeResponse(409, {{"Content-Type", "application/json; charset=iso-8859-1"}}, R"({"code":"aborted"})"), true, true, false, 2, TEXT("HTTP 409"), 0, "", 0, 409},
		{"a problem's json", MakeResponse(403, {{"Content-Type", "application/problem+json"}}, R"({"code":"permission_denied"})"), true, true, false, 7, TEXT("HTTP 403"), 0, "", 0, 403},
		{"json named in a page's parameter", MakeResponse(400, {{"Content-Type", "text/plain; format=application/json"}}, R"({"code":"aborted"})"), true, true, false, 13, TEXT("HTTP 400"), 0, "", 0, 400},
		{"json with a parameter after its charset", MakeResponse(409, {{"Content-Type", "application/json; charset=utf-8; q=1"}}, R"({"code":"aborted"})"), true, true, false, 2, TEXT("HTTP 409"), 0, "", 0, 409},
		{"json of utf-8, written tight and in capitals", MakeResponse(409, {{"Content-Type", "Application/JSON;Charset=UTF8"}}, R"({"code":"aborted"})"), true, true, false, 10, TEXT(""), 0, "", 0, 0},
		{"json of the stream's type", MakeResponse(409, {{"Content-Type", "application/connect+json"}}, R"({"code":"aborted"})"), true, true, false, 10, TEXT(""), 0, "", 0, 0},
		{"redirect", MakeResponse(302, {{"Location", "/elsewhere"}}, ""), true, true, false, 2, TEXT("HTTP 302"), 0, "", 0, 302},
		// The HTTP module follows a redirect by itself; one it cannot follow with the request's body ends the request with
		// the redirect's code and no headers, which is a front's answer. A request a cancel or its timer ended has code 0.
		{"a redirect not followed", MakeResponse(307, {}, ""), false, true, false, 2, TEXT("HTTP 307: a redirect, which the HTTP module cannot follow with the request's body"), 0, "", 0, 307},
		{"a cancelled answer", MakeResponse(0, {{"Content-Type", "text/html"}}, "<ht"), false, true, false, 14, TEXT("HTTP request failed (no response)"), 0, "", 0, 0},
		{"gzip json error", MakeResponse(409, {{"Content-Type", Json}, {"Content-Encoding", "gzip"}}, Gzip(R"({"code":"aborted","message":"conflict"})")), true, true, false, 10, TEXT("conflict"), 0, "", 0, 0},
		{"broken gzip error", MakeResponse(429, {{"Content-Type", Json}}, "\x1f\x8b not really"), true, true, false, 14, TEXT("HTTP 429"), 0, "", 0, 429},
		// A gateway's 504 and the service's own deadline error both come as HTTP 504: only the body's code tells them apart.
		{"the service's deadline error", MakeResponse(504, {{"Content-Type", Json}}, R"({"code":"deadline_exceeded","message":"took too long"})"), true, true, false, 4, TEXT("took too long"), 0, "", 0, 0},
		{"a gateway's JSON 504 without a code", MakeResponse(504, {{"Content-Type", Json}}, R"({"message":"Endpoint request timed out"})"), true, true, false, 14, TEXT("Endpoint request timed out"), 0, "", 0, 504},
		{"a gateway's 504 page", MakeResponse(504, {{"Content-Type", "text/html"}}, "<html>Gateway Timeout</html>"), true, true, false, 14, TEXT("HTTP 504"), 0, "", 0, 504},
		{"a proxy's empty 502", MakeResponse(502, {}, ""), true, true, false, 14, TEXT("HTTP 502"), 0, "", 0, 502},
		// Only a string naming a code as the protocol writes it (lower case) is the answer's code. A front's JSON page
		// with a code of its own (a number, a name the protocol does not have, anything but a string) has the code of
		// its status, and keeps its words.
		{"a gateway's number code, 503", MakeResponse(503, {{"Content-Type", Json}}, R"({"code":503,"message":"no healthy upstream"})"), true, true, false, 14, TEXT("no healthy upstream"), 0, "", 0, 503},
		{"a gateway's number code, 502", MakeResponse(502, {{"Content-Type", Json}}, R"({"code":502,"message":"bad gateway"})"), true, true, false, 14, TEXT("bad gateway"), 0, "", 0, 502},
		{"a gateway's number code, 504", MakeResponse(504, {{"Content-Type", Json}}, R"({"code":504,"message":"upstream request timeout"})"), true, true, false, 14, TEXT("upstream request timeout"), 0, "", 0, 504},
		{"a gateway's number code, 400", MakeResponse(400, {{"Content-Type", Json}}, R"({"code":400,"message":"bad request"})"), true, true, false, 13, TEXT("bad request"), 0, "", 0, 400},
		{"a code's number is no name, 504", MakeResponse(504, {{"Content-Type", Json}}, R"({"code":14,"message":"upstream gone"})"), true, true, false, 14, TEXT("upstream gone"), 0, "", 0, 504},
		{"a code's number is no name, 400", MakeResponse(400, {{"Content-Type", Json}}, R"({"code":"5","message":"no such route"})"), true, true, false, 13, TEXT("no such route"), 0, "", 0, 400},
		{"a gateway's own name, 503", MakeResponse(503, {{"Content-Type", Json}}, R"({"code":"SERVICE_UNAVAILABLE","message":"restarting"})"), true, true, false, 14, TEXT("restarting"), 0, "", 0, 503},
		{"a gateway's own name, 502", MakeResponse(502, {{"Content-Type", Json}}, R"({"code":"BAD_GATEWAY"})"), true, true, false, 14, TEXT(""), 0, "", 0, 502},
		{"a gateway's own name, 504", MakeResponse(504, {{"Content-Type", Json}}, R"({"code":"GATEWAY_TIMEOUT","message":"timed out"})"), true, true, false, 14, TEXT("timed out"), 0, "", 0, 504},
		{"a gateway's own name, 400", MakeResponse(400, {{"Content-Type", Json}}, R"({"code":"BAD_REQUEST","message":"bad request"})"), true, true, false, 13, TEXT("bad request"), 0, "", 0, 400},
		{"ok is no error's code", MakeResponse(500, {{"Content-Type", Json}}, R"({"code":"ok"})"), true, true, false, 2, TEXT(""), 0, "", 0, 500},
		{"an empty code", MakeResponse(503, {{"Content-Type", Json}}, R"({"code":"","message":"down"})"), true, true, false, 14, TEXT("down"), 0, "", 0, 503},
		// A code's name in capitals, or in another letter case, is a name of the front's own: the status says what happened.
		{"the protocol's name in capitals, 503", MakeResponse(503, {{"Content-Type", Json}}, R"({"code":"UNAVAILABLE","message":"draining"})"), true, true, false, 14, TEXT("draining"), 0, "", 0, 503},
		{"the protocol's name in capitals, 504", MakeResponse(504, {{"Content-Type", Json}}, R"({"code":"DEADLINE_EXCEEDED","message":"upstream timed out"})"), true, true, false, 14, TEXT("upstream timed out"), 0, "", 0, 504},
		{"the protocol's name in capitals, 404", MakeResponse(404, {{"Content-Type", Json}}, R"({"code":"NOT_FOUND","message":"no route"})"), true, true, false, 12, TEXT("no route"), 0, "", 0, 404},
		{"the protocol's name in capitals, 401", MakeResponse(401, {{"Content-Type", Json}}, R"({"code":"UNAUTHENTICATED"})"), true, true, false, 16, TEXT(""), 0, "", 0, 401},
		{"the protocol's name in capitals over another status, 403", MakeResponse(403, {{"Content-Type", Json}}, R"({"code":"INVALID_ARGUMENT","message":"denied"})"), true, true, false, 7, TEXT("denied"), 0, "", 0, 403},
		{"the protocol's name in mixed case, 400", MakeResponse(400, {{"Content-Type", Json}}, R"({"code":"Permission_Denied","message":"no"})"), true, true, false, 13, TEXT("no"), 0, "", 0, 400},
		{"the protocol's name over another status, 502", MakeResponse(502, {{"Content-Type", Json}}, R"({"code":"resource_exhausted","message":"quota"})"), true, true, false, 8, TEXT("quota"), 0, "", 0, 0},
		{"the protocol's name over another status, 400", MakeResponse(400, {{"Content-Type", Json}}, R"({"code":"failed_precondition","message":"not yet"})"), true, true, false, 9, TEXT("not yet"), 0, "", 0, 0},
		{"no code, 503", MakeResponse(503, {{"Content-Type", Json}}, R"({"message":"no healthy upstream"})"), true, true, false, 14, TEXT("no healthy upstream"), 0, "", 0, 503},
		{"no code, 502", MakeResponse(502, {{"Content-Type", Json}}, R"({"message":"upstream reset"})"), true, true, false, 14, TEXT("upstream reset"), 0, "", 0, 502},
		{"no code, 400", MakeResponse(400, {{"Content-Type", Json}}, R"({"message":"bad request"})"), true, true, false, 13, TEXT("bad request"), 0, "", 0, 400},
		{"a true code, 503", MakeResponse(503, {{"Content-Type", Json}}, R"({"code":true,"message":"down"})"), true, true, false, 14, TEXT("down"), 0, "", 0, 503},
		{"a null code, 400", MakeResponse(400, {{"Content-Type", Json}}, R"({"code":null,"message":"bad request"})"), true, true, false, 13, TEXT("bad request"), 0, "", 0, 400},
		{"an object code, 502", MakeResponse(502, {{"Content-Type", Json}}, R"({"code":{"name":"unavailable"}})"), true, true, false, 14, TEXT(""), 0, "", 0, 502},
		{"an array code, 504", MakeResponse(504, {{"Content-Type", Json}}, R"({"code":["deadline_exceeded"],"message":"slow"})"), true, true, false, 14, TEXT("slow"), 0, "", 0, 504},
		{"a number code keeps the details", MakeResponse(503, {{"Content-Type", Json}}, R"({"code":503,"details":[{"type":"a.B","value":"CAE"}]})"), true, true, false, 14, TEXT(""), 0, "", 1, 503},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FDecoderLog Log;
		// Starts as the opposite of what is expected, so a call that left it unwritten would fail
		// the row.
		bool bOk = !Case.bOk;
		FZizevaProtoError Error;
		// No format is passed, so the answer is held to the default codec, application/proto; the
		// test of the call's codec below passes one.
		FConnectTransportTestAccess::HandleUnaryComplete(Case.Response, Case.bConnected, Recording(Log, Case.bDecoderAccepts), bOk, Error);
		EXPECT_EQ(bOk, Case.bOk);
		EXPECT_EQ(Error.RawCode, Case.Code);
		// An answer's own words are kept where its JSON object has them, and an object without a
		// message leaves this empty. "HTTP" and the number are put in only where no JSON object
		// could be read from the body.
		EXPECT_EQ(Error.Message, Case.Message);
		// A fresh record's domain, which the judging leaves alone even where no answer came at
		// all.
		EXPECT_EQ(Error.Domain, EZizevaProtoErrorDomain::Rpc);
		EXPECT_EQ(Log.Calls, Case.DecoderCalls);
		EXPECT_EQ(Log.Bytes, Case.Decoded);
		// Details are kept whichever way the code was found: the last row takes its code from the
		// 503 and still has its one detail.
		EXPECT_EQ(Error.Details.Num(), Case.Details);
		// FConnectAnswers::Read depends on this number: permission_denied with 0 is the service's
		// own refusal, but with 403 it is no word of the service's.
		EXPECT_EQ(Error.HttpStatus, Case.HttpStatus);
	}
}

TEST(ConnectResponseTest, ErrorBodyDetailsAndCallerState)
{
	FZizevaProtoError Error;
	// The status 403 and the body's code both lead to 7, so what this call shows is the details,
	// whose values come as base64 and have to be stored as bytes.
	ASSERT_TRUE(ConnectInternal::ParseConnectErrorJson(TEXT(R"({"code":"permission_denied","details":[{"type":"google.rpc.ErrorInfo","value":"CgVyZWFzb24="},{"type":"x.Y","value":"CAE"}]})"), 403, Error));
	EXPECT_EQ(Error.RawCode, 7);
	ASSERT_EQ(Error.Details.Num(), 2);
	EXPECT_EQ(Error.Details[0].TypeUrl, TEXT("google.rpc.ErrorInfo"));
	// Twelve characters with one = of padding are 12 / 4 * 3 - 1 = 8 bytes: 0x0a, 0x05 and the six
	// letters. They are kept raw, without being read as the type that TypeUrl names.
	EXPECT_EQ(BytesToStd(Error.Details[0].Value), "\x0a\x05reason");
	// Three characters carry 18 bits, enough for two whole bytes, so the missing fourth loses
	// nothing.
	EXPECT_EQ(BytesToStd(Error.Details[1].Value), "\x08\x01") << "unpadded base64 decodes";

	// The message keeps every character, U+0000 and what follows it included.
	FZizevaProtoError WithNul;
	ASSERT_TRUE(ConnectInternal::ParseConnectErrorJson(TEXT(R"({"code":"internal","message":"no\u0000 such"})"), 500, WithNul));
	// 2 + 1 + 5: the letters of "no", the U+0000, and the space with "such". Length and tail are
	// checked apart, since a comparison with a plain literal would end at the U+0000.
	ASSERT_EQ(WithNul.Message.Len(), 8);
	EXPECT_EQ(WithNul.Message.Mid(3), TEXT(" such"));

	// Not an object: the record is left as it was.
	FZizevaProtoError Kept;
	// Values a fresh record does not have, so a write to any of them would show. The same record
	// goes on to the non-JSON case below.
	Kept.Domain = EZizevaProtoErrorDomain::Local;
	Kept.RawCode = 4;
	Kept.Message = TEXT("kept");
	// Valid JSON, but a string and no object. The false return leaves the code to the status, as
	// the "json array body" row shows with its HTTP 500.
	EXPECT_FALSE(ConnectInternal::ParseConnectErrorJson(TEXT("\"just a string\""), 500, Kept));
	EXPECT_EQ(Kept.RawCode, 4);
	EXPECT_EQ(Kept.Message, TEXT("kept"));

	// A non-JSON error keeps a message the caller's record already held, and never touches the domain.
	bool bOk = true;
	FHttpResponsePtr Plain = MakeResponse(502, {{"Content-Type", "text/html"}}, "<html>");
	// Kept goes in with code 4 and its message. A null decoder will do, since a failed status is
	// judged without decoding anything.
	FConnectTransportTestAccess::HandleUnaryComplete(Plain, true, nullptr, bOk, Kept);
	EXPECT_FALSE(bOk);
	// The code is replaced, 4 by the 14 of a 502, while the message stays: "HTTP 502" would be put
	// in only where the record had no words yet.
	EXPECT_EQ(Kept.RawCode, 14);
	EXPECT_EQ(Kept.Message, TEXT("kept"));
	EXPECT_EQ(Kept.Domain, EZizevaProtoErrorDomain::Local);
}

TEST(ConnectResponseTest, SplitsHeadersAndTrailers)
{
	// The prefix "trailer-", in any letter case, sends a header to the trailers and is cut off:
	// "Trailer-X-Result: a, b" becomes x-result with the values a and b. A comma splits a value
	// into a list except where it is part of the value, as in a date or inside quotes.
	FHttpResponsePtr Response = MakeResponse(200, {
		{"Content-Type", "application/proto"},
		{"Trailer-X-Result", "a, b"},
		{"TRAILER-Mixed-Case", "v"},
		{"X-List", "one, two"},
		{"Date", "Wed, 21 Oct 2015 07:28:00 GMT"},
		{"X-Quoted", "\"a, b\""},
		{"trailer-", "empty name after the prefix"},
	}, "");
	FZizevaConnectMetadata Headers;
	FZizevaConnectMetadata Trailers;
	Headers.Add(TEXT("kept"), TEXT("already there"));
	FConnectTransportTestAccess::HandleUnaryMetadata(Response, true, Headers, Trailers);

	EXPECT_EQ(Headers.Get(TEXT("kept")).Num(), 1) << "outputs are not cleared";
	EXPECT_EQ(Headers.Get(TEXT("x-list")), TArray<FString>({TEXT("one"), TEXT("two")}));
	EXPECT_EQ(Headers.Get(TEXT("date")), TArray<FString>({TEXT("Wed, 21 Oct 2015 07:28:00 GMT")}));
	EXPECT_EQ(Headers.Get(TEXT("x-quoted")).Num(), 1);
	// Moved, not copied: a trailer does not show among the headers as well.
	EXPECT_FALSE(Headers.Contains(TEXT("trailer-x-result")));
	EXPECT_EQ(Trailers.Get(TEXT("x-result")), TArray<FString>({TEXT("a"), TEXT("b")}));
	// Looked up in lower case, with the sender's spelling kept beside it; the prefix is gone from
	// both.
	EXPECT_EQ(Trailers.OriginalKeys.FindRef(TEXT("mixed-case")), TEXT("Mixed-Case"));

	FZizevaConnectMetadata None;
	// A null response is allowed when nothing connected, and adds nothing to either output.
	FConnectTransportTestAccess::HandleUnaryMetadata(nullptr, false, None, None);
	EXPECT_EQ(None.Num(), 0);
	// A request that failed after its answer began carries the response as far as it came: its headers are no answer.
	FConnectTransportTestAccess::HandleUnaryMetadata(Response, false, None, None);
	EXPECT_EQ(None.Num(), 0);
}

TEST(ConnectResponseTest, JudgesGrpcWebUnaryAnswers)
{
	const std::string Ct = "application/grpc-web+proto";
	// Carries x-trailer besides the status, so that the success rows, which all end with this
	// frame, can show that the trailers reached the caller.
	const std::string Ok = Frame(0x80, "grpc-status: 0\r\nx-trailer: t\r\n");
	struct FCase
	{
		const char* Name;
		int32 Status;
		std::vector<std::pair<std::string, std::string>> Headers;
		// The frames as they arrive. A whole body may be gzipped too, and has to be recognised
		// from its bytes, as that row sends no Content-Encoding.
		std::string Body;
		bool bOk;
		// A status past 16 has no code of its own: 42 becomes 2, unknown.
		int32 Code;
		const TCHAR* Message;
		// Empty for each failing row, although several of them hold a good message frame: the
		// trailers have to be found and to say 0 before the message is decoded.
		std::string Decoded;
	};
	// The rows show the order of judging. The HTTP status goes first: a 503 is 14 whatever its
	// grpc-status header says. A grpc-status header in digits then settles the call without a
	// body, while 5a is passed over and the body is read. Last come the frames, where the trailers
	// have the final say. A unary success needs its message: status 0 without one is 13, whether
	// it stood in the headers or in the trailers.
	const FCase Cases[] = {
		{"message and ok trailers", 200, {{"Content-Type", Ct}}, Frame(0, "m") + Ok, true, 0, TEXT(""), "m"},
		{"compressed frame", 200, {{"grpc-encoding", "gzip"}}, Frame(1, Gzip("zipped")) + Ok, true, 0, TEXT(""), "zipped"},
		{"whole body gzipped", 200, {}, Gzip(Frame(0, "m") + Ok), true, 0, TEXT(""), "m"},
		{"trailers-only error", 200, {{"grpc-status", "5"}, {"grpc-message", "gone%20away"}}, "", false, 5, TEXT("gone away"), ""},
		{"trailers-only ok", 200, {{"grpc-status", "0"}}, "", false, 13, TEXT("trailers-only response for unary with OK status"), ""},
		{"trailers-only status above 16", 200, {{"grpc-status", "42"}}, "", false, 2, TEXT(""), ""},
		{"non-digit header status is ignored", 200, {{"grpc-status", "5a"}}, Frame(0, "m") + Ok, true, 0, TEXT(""), "m"},
		{"http error", 503, {{"grpc-status", "5"}}, Frame(0, "m") + Ok, false, 14, TEXT("HTTP 503"), ""},
		{"bad whole-body gzip", 200, {}, "\x1f\x8b\x08 broken", false, 13, TEXT("failed to gunzip response body"), ""},
		{"swapped frames", 200, {}, Ok + Frame(0, "m"), false, 13, TEXT("malformed grpc-web response body"), ""},
		{"message alone", 200, {}, Frame(0, "m"), false, 13, TEXT("grpc-web response missing trailers frame"), ""},
		{"empty body", 200, {}, "", false, 13, TEXT("grpc-web response missing trailers frame"), ""},
		{"trailers without status", 200, {}, Frame(0, "m") + Frame(0x80, "x: y\r\n"), false, 13, TEXT("grpc-web trailers missing grpc-status"), ""},
		{"trailers with bad status", 200, {}, Frame(0, "m") + Frame(0x80, "grpc-status: 1x\r\n"), false, 13, TEXT("grpc-web trailers missing grpc-status"), ""},
		{"error in trailers", 200, {}, Frame(0x80, "grpc-status: 7\r\ngrpc-message: %E2%9C%93 denied\r\n"), false, 7, TEXT("\u2713 denied"), ""},
		{"ok without message", 200, {}, Ok, false, 13, TEXT("grpc-web response missing message frame"), ""},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FDecoderLog Log;
		bool bOk = !Case.bOk;
		FZizevaProtoError Error;
		FZizevaConnectMetadata Headers;
		FZizevaConnectMetadata Trailers;
		// Each in the protocol's type (ASuccessIsTheServicesAnswerOnlyInTheCallsCodec has the others).
		std::vector<std::pair<std::string, std::string>> Typed = Case.Headers;
		// Looks at the first header only, so a row that brings its own Content-Type has to list it
		// first; the others get the protocol's type put in front.
		if (Case.Headers.empty() || Case.Headers[0].first != "Content-Type")
		{
			Typed.insert(Typed.begin(), {"Content-Type", Ct});
		}
		FConnectTransportTestAccess::HandleUnaryCompleteGrpcWeb(MakeResponse(Case.Status, Typed, Case.Body), true, Recording(Log), bOk, Error, Headers, Trailers);
		EXPECT_EQ(bOk, Case.bOk);
		EXPECT_EQ(Error.RawCode, Case.Code);
		EXPECT_EQ(Error.Message, Case.Message);
		EXPECT_EQ(Log.Bytes, Case.Decoded);
		// The protocol reads this header and grpc-status itself and holds them back, so that a
		// caller gets only the others.
		EXPECT_FALSE(Headers.Contains(TEXT("content-type")));
		EXPECT_FALSE(Headers.Contains(TEXT("grpc-status")));
		if (Case.bOk)
		{
			// Checked for successes alone, since rows that fail may have no trailers to give.
			EXPECT_EQ(Trailers.GetFirst(TEXT("x-trailer")), TEXT("t"));
		}
	}

	// The trailers say 0, but a message the decoder refuses fails the call all the same, as
	// internal. bOk starts true here and has to be cleared.
	FDecoderLog Refusing;
	bool bOk = true;
	FZizevaProtoError Error;
	FZizevaConnectMetadata Headers;
	FZizevaConnectMetadata Trailers;
	FConnectTransportTestAccess::HandleUnaryCompleteGrpcWeb(MakeResponse(200, {{"Content-Type", Ct}, {"X-Header", "1, 2"}}, Frame(0, "m") + Ok), true, Recording(Refusing, false), bOk, Error, Headers,
		Trailers);
	EXPECT_FALSE(bOk);
	EXPECT_EQ(Error.RawCode, 13);
	EXPECT_EQ(Error.Message, TEXT("failed to decode response payload"));
	// The headers are filled for a failed call too, with the same split at commas as a Connect
	// answer's.
	EXPECT_EQ(Headers.Get(TEXT("x-header")), TArray<FString>({TEXT("1"), TEXT("2")}));

	FConnectTransportTestAccess::HandleUnaryCompleteGrpcWeb(nullptr, false, Recording(Refusing), bOk, Error, Headers, Trailers);
	// Error still held the failed decode from the call before, so code and message must both be
	// written anew.
	EXPECT_EQ(Error.RawCode, 14);
	EXPECT_EQ(Error.Message, TEXT("HTTP request failed (no response)"));
}

// A success is the service's answer only with the protocol's success status (Connect's 200, any 2xx of gRPC-Web's) and
// in the call's codec, read as the protocol's reference client reads a Content-Type: Connect's application/proto or
// application/json as the call's format says, gRPC-Web's application/grpc-web(+proto), a stream's
// application/connect+proto or +json; letter case aside, and only JSON may carry "; charset=utf-8". Any other (a front's
// page, an empty answer with no Content-Type, one closed inside its headers) decodes as nothing and is no word of the
// service's: the code the reference client gives it (internal for another type of the protocol's, unknown for any other
// type) read with its status, as a front's page is.
TEST(ConnectResponseTest, ASuccessIsTheServicesAnswerOnlyInTheCallsCodec)
{
	const EConnectProtocol::Type Connect = EConnectProtocol::Connect;
	const EConnectProtocol::Type GrpcWeb = EConnectProtocol::GrpcWeb;
	const EConnectWireFormat::Type Proto = EConnectWireFormat::Proto;
	const EConnectWireFormat::Type Json = EConnectWireFormat::Json;
	// A whole answer in proper frames. Rows below send it under wrong types as well, so that it is
	// the type that refuses it and not the body.
	const std::string GrpcOk = Frame(0, "m") + Frame(0x80, "grpc-status: 0\r\n");
	// Connect ends a stream with a frame of flag 2 that holds JSON, and {} is an end without an
	// error. A gRPC-Web stream ends with the same trailers frame as a unary answer.
	const std::string StreamEnd = Frame(0, "m") + Frame(2, "{}");
	const std::string GrpcStreamEnd = Frame(0, "m") + Frame(0x80, "grpc-status: 0\r\n");
	struct FCase
	{
		const char* Name;
		EConnectProtocol::Type Protocol;
		// Chooses the path: a stream is judged by FinishStream and a unary call by its protocol's
		// own handler, and the rule about types has to hold in each.
		bool bStream;
		// The codec the call was made in, which decides between proto and JSON for Connect. The
		// unary gRPC-Web handler is not given it, and its rows are all binary.
		EConnectWireFormat::Type Format;
		/** Null: the answer names no Content-Type. */
		const char* ContentType;
		int32 Status;
		std::string Body;
		/** 0: the answer is the call's. */
		int32 Code;
	};
	// A binary call answered in application/json is 13, as that is another type of the protocol's.
	// application/protobuf is 2, since a type is matched whole and not by how it begins. The 203
	// rows show where the protocols differ: with the right type it is refused under Connect and
	// good under gRPC-Web. A stream sent under application/proto is 13 as well, because streams
	// have types of their own.
	const FCase Cases[] = {
		{"binary", Connect, false, Proto, "application/proto", 200, "\x08\x01", 0},
		{"binary, capitals", Connect, false, Proto, "Application/Proto", 200, "\x08\x01", 0},
		{"binary with a charset", Connect, false, Proto, "application/proto; charset=utf-8", 200, "\x08\x01", 2},
		{"binary, a 2xx other than 200", Connect, false, Proto, "application/proto", 203, "", 2},
		{"binary, an empty 200 of a front's", Connect, false, Proto, nullptr, 200, "", 2},
		{"binary, a front's page", Connect, false, Proto, "text/html", 200, "<html>ok</html>", 2},
		{"binary, an empty page", Connect, false, Proto, "text/html; charset=utf-8", 200, "", 2},
		{"binary answered in JSON", Connect, false, Proto, "application/json", 200, "{}", 13},
		{"binary answered in a stream's type", Connect, false, Proto, "application/connect+proto", 200, "\x08\x01", 13},
		{"binary, a near miss", Connect, false, Proto, "application/protobuf", 200, "\x08\x01", 2},
		{"binary, another application type", Connect, false, Proto, "application/xml", 200, "<a/>", 2},
		{"binary, a 204 without a type", Connect, false, Proto, nullptr, 204, "", 2},
		{"json", Connect, false, Json, "application/json; charset=utf-8", 200, "{}", 0},
		{"json, its charset written tight", Connect, false, Json, "Application/JSON;charset=UTF8", 200, "{}", 0},
		{"json with another charset", Connect, false, Json, "application/json; charset=iso-8859-1", 200, "{}", 2},
		{"json, an empty 200 of a front's", Connect, false, Json, nullptr, 200, "", 2},
		{"json, a front's page", Connect, false, Json, "text/html", 200, "", 2},
		{"json answered in binary", Connect, false, Json, "application/proto", 200, "", 13},
		{"grpc-web", GrpcWeb, false, Proto, "application/grpc-web+proto", 200, GrpcOk, 0},
		{"grpc-web, the bare type", GrpcWeb, false, Proto, "application/grpc-web", 200, GrpcOk, 0},
		{"grpc-web, capitals", GrpcWeb, false, Proto, "Application/gRPC-Web+Proto", 200, GrpcOk, 0},
		{"grpc-web, a 2xx other than 200", GrpcWeb, false, Proto, "application/grpc-web+proto", 203, GrpcOk, 0},
		{"grpc-web, an empty 200 of a front's", GrpcWeb, false, Proto, nullptr, 200, "", 2},
		{"grpc-web, a front's page", GrpcWeb, false, Proto, "text/html", 200, GrpcOk, 2},
		{"grpc-web, the text form", GrpcWeb, false, Proto, "application/grpc-web-text", 200, GrpcOk, 13},
		{"grpc-web in JSON", GrpcWeb, false, Proto, "application/grpc-web+json", 200, GrpcOk, 13},
		{"grpc-web, Connect's type", GrpcWeb, false, Proto, "application/proto", 200, GrpcOk, 2},
		{"a stream", Connect, true, Proto, "application/connect+proto", 200, StreamEnd, 0},
		{"a JSON stream", Connect, true, Json, "application/connect+json", 200, StreamEnd, 0},
		{"a stream, a 2xx other than 200", Connect, true, Proto, "application/connect+proto", 201, StreamEnd, 2},
		{"a stream without a type", Connect, true, Proto, nullptr, 200, StreamEnd, 2},
		{"a stream in a unary type", Connect, true, Proto, "application/proto", 200, StreamEnd, 13},
		{"a stream in JSON", Connect, true, Proto, "application/connect+json", 200, StreamEnd, 13},
		{"a stream in a type near the protocol's", Connect, true, Proto, "application/connect+xml", 200, StreamEnd, 2},
		{"a grpc-web stream", GrpcWeb, true, Proto, "application/grpc-web+proto", 200, GrpcStreamEnd, 0},
		{"a grpc-web stream, a front's page", GrpcWeb, true, Proto, "text/html", 200, GrpcStreamEnd, 2},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		std::vector<std::pair<std::string, std::string>> Headers;
		if (Case.ContentType)
		{
			Headers.emplace_back("Content-Type", Case.ContentType);
		}
		bool bOk = false;
		FZizevaProtoError Error;
		// Counted on both paths, so that one set of checks serves streams and unary calls alike.
		int32 Decoded = 0;
		if (Case.bStream)
		{
			// Filled by hand in place of a running stream. FinishStream works from what the state
			// holds, so protocol, format, callbacks and bytes have to be set before it is called.
			FConnectTransport::FStreamState State;
			State.Protocol = Case.Protocol;
			State.WireFormat = Case.Format;
			State.OnMessage = [&Decoded](TArrayView<const uint8>, EConnectWireFormat::Type) { ++Decoded; return true; };
			// The verdict on a stream is taken from this callback, which has to run before
			// FinishStream returns: bOk and Error are checked right after it, and the references
			// captured here end with this round of the loop.
			State.OnComplete = [&bOk, &Error](bool bEnded, FZizevaProtoError Ended, FZizevaConnectMetadata, FZizevaConnectMetadata)
			{
				bOk = bEnded;
				Error = MoveTemp(Ended);
			};
			// The body goes in as bytes received but not yet cut into frames. The response below
			// is made with an empty body, so these are the frames that get read.
			State.Pending.Append((const uint8*)Case.Body.data(), (int32)Case.Body.size());
			FConnectTransportTestAccess::FinishStream(State, MakeResponse(Case.Status, Headers, ""), true);
		}
		else
		{
			FDecoderLog Log;
			FZizevaConnectMetadata ResponseHeaders;
			FZizevaConnectMetadata Trailers;
			const FHttpResponsePtr Response = MakeResponse(Case.Status, Headers, Case.Body);
			if (Case.Protocol == GrpcWeb)
			{
				FConnectTransportTestAccess::HandleUnaryCompleteGrpcWeb(Response, true, Recording(Log), bOk, Error, ResponseHeaders, Trailers);
			}
			else
			{
				// The format is passed since it sets which type the answer must have:
				// application/json is good for a JSON call and 13 for a binary one.
				FConnectTransportTestAccess::HandleUnaryComplete(Response, true, Recording(Log), bOk, Error, Case.Format);
			}
			Decoded = Log.Calls;
		}
		EXPECT_EQ(bOk, Case.Code == 0);
		EXPECT_EQ(Error.Domain, EZizevaProtoErrorDomain::Rpc);
		EXPECT_EQ(Error.RawCode, Case.Code);
		if (Case.Code == 0)
		{
			// Each good body holds exactly one message, so the type check must neither swallow it
			// nor let it be decoded twice.
			EXPECT_EQ(Decoded, 1);
			EXPECT_EQ(Error.HttpStatus, 0);
			continue;
		}
		EXPECT_EQ(Decoded, 0) << "nothing of it is decoded";
		// This is what lets FConnectAnswers::Read call it no word of the service's: its table has
		// unknown with 200 and with 201 as such rows. Without the status, the error would look
		// like one the service had sent.
		EXPECT_EQ(Error.HttpStatus, Case.Status) << "read as a front's page";
		// Only the start is compared, as the words after it differ with the type that came.
		EXPECT_TRUE(Error.Message.StartsWith(FString::Printf(TEXT("HTTP %d"), Case.Status))) << TCHAR_TO_UTF8(*Error.Message);
	}

	// The words name the type, cut short past 100 characters.
	FZizevaProtoError Long;
	bool bOk = true;
	// Long is a fresh record, so the handler's own words go in. The null decoder is not reached,
	// as a text type is refused before any decoding.
	FConnectTransportTestAccess::HandleUnaryComplete(MakeResponse(200, {{"Content-Type", "text/" + std::string(200, 'x')}}, ""), true, nullptr, bOk, Long);
	// The five characters of "text/" and 95 of the 200 make up the 100 that are kept; the three
	// dots come on top. The type wanted is application/proto because no format was passed.
	EXPECT_EQ(Long.Message, FString::Printf(TEXT("HTTP 200 in text/%s..., not in the call's application/proto"), *FString::ChrN(95, TEXT('x'))));
}
