// The protocol rules of the transport as tables: codes, what an answer means, timeouts, GET query strings,
// percent-decoding, gzip limits, envelope frames and trailers blocks.
#include "ConnectTestSupport.h"

#include "Connect/ZizevaConnectAnswers.h"

#include <gtest/gtest.h>

using namespace ConnectTest;

// An answer that names no code of the protocol's gets the code of its status by the protocol's own table: a gateway's
// 504 is unavailable as its 502 and 503 are, a 404 is a procedure the server does not have, and every status the table
// does not name is unknown.
TEST(ConnectCodesTest, HttpStatusesMapToCodes)
{
	// Statuses that look as if they had a code of their own still give unknown: 408 is not
	// deadline_exceeded, 409 not aborted, 499 not canceled. Successes and -1 are here as well,
	// since the lookup has to answer for a number that is no error status.
	const TPair<int32, EZizevaConnectCode> Cases[] = {
		{400, EZizevaConnectCode::Internal}, {401, EZizevaConnectCode::Unauthenticated},
		{403, EZizevaConnectCode::PermissionDenied}, {404, EZizevaConnectCode::Unimplemented},
		{429, EZizevaConnectCode::Unavailable}, {502, EZizevaConnectCode::Unavailable},
		{503, EZizevaConnectCode::Unavailable}, {504, EZizevaConnectCode::Unavailable},
		{408, EZizevaConnectCode::Unknown}, {409, EZizevaConnectCode::Unknown}, {412, EZizevaConnectCode::Unknown},
		{416, EZizevaConnectCode::Unknown}, {499, EZizevaConnectCode::Unknown}, {500, EZizevaConnectCode::Unknown},
		{501, EZizevaConnectCode::Unknown}, {100, EZizevaConnectCode::Unknown}, {200, EZizevaConnectCode::Unknown},
		{201, EZizevaConnectCode::Unknown}, {302, EZizevaConnectCode::Unknown}, {405, EZizevaConnectCode::Unknown},
		{410, EZizevaConnectCode::Unknown}, {413, EZizevaConnectCode::Unknown}, {415, EZizevaConnectCode::Unknown},
		{505, EZizevaConnectCode::Unknown}, {-1, EZizevaConnectCode::Unknown},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(ConnectCodes::FromHttpStatus(Case.Key), Case.Value) << Case.Key;
	}
}

// Every answer is one of four: a result, a refusal of the service's own that settles the call, the service busy (not
// carried out; ridden out, and never the line back), or no word of the service's (it may have landed).
TEST(ConnectAnswersTest, EachAnswerIsOneOfFour)
{
	using EAnswer = EConnectAnswer;
	struct FCase
	{
		const char* What;
		bool bOk;
		EZizevaProtoErrorDomain Domain;
		EZizevaConnectCode Code;
		/** The status the code was read from (a front's page); 0 for the service's own code, or no answer. */
		int32 HttpStatus;
		// Tells apart two rows that are otherwise equal: unavailable with HttpStatus 0 is the
		// service's own word when answered (Busy), and a call that got nothing back when not
		// (NoWord).
		bool bAnswered;
		EAnswer Answer;
	};
	// The code alone does not decide. permission_denied is a refusal with HttpStatus 0, yet no
	// word when read from a 403 page; resource_exhausted is busy in the Rpc domain, yet no word in
	// the Local one; unavailable read from a 429 is busy, but from a 502, 503 or 504 it is no
	// word, as the call may have landed.
	const FCase Cases[] = {
		{"a result", true, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Ok, 0, true, EAnswer::Result},
		{"its not_found", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::NotFound, 0, true, EAnswer::Refusal},
		{"its permission_denied", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::PermissionDenied, 0, true, EAnswer::Refusal},
		{"its failed_precondition", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::FailedPrecondition, 0, true, EAnswer::Refusal},
		{"its unauthenticated", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unauthenticated, 0, true, EAnswer::Refusal},
		{"its resource_exhausted", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::ResourceExhausted, 0, true, EAnswer::Busy},
		{"its unavailable", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unavailable, 0, true, EAnswer::Busy},
		{"a front's 429", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unavailable, 429, true, EAnswer::Busy},
		{"no answer at all", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unavailable, 0, false, EAnswer::NoWord},
		{"a front's 502", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unavailable, 502, true, EAnswer::NoWord},
		{"a front's 503", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unavailable, 503, true, EAnswer::NoWord},
		{"a front's 504", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unavailable, 504, true, EAnswer::NoWord},
		{"a front's 404", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unimplemented, 404, true, EAnswer::NoWord},
		{"a front's 400", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Internal, 400, true, EAnswer::NoWord},
		{"a front's 500", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unknown, 500, true, EAnswer::NoWord},
		{"a 201 in the call's codec", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unknown, 201, true, EAnswer::NoWord},
		{"a front's 403", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::PermissionDenied, 403, true, EAnswer::NoWord},
		{"a success not in the call's type", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unknown, 200, true, EAnswer::NoWord},
		{"its internal", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Internal, 0, true, EAnswer::NoWord},
		{"its unknown", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::Unknown, 0, true, EAnswer::NoWord},
		{"its deadline_exceeded", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::DeadlineExceeded, 0, true, EAnswer::NoWord},
		{"its data_loss", false, EZizevaProtoErrorDomain::Rpc, EZizevaConnectCode::DataLoss, 0, true, EAnswer::NoWord},
		{"the client's deadline", false, EZizevaProtoErrorDomain::Local, EZizevaConnectCode::DeadlineExceeded, 0, false, EAnswer::NoWord},
		{"a cancel", false, EZizevaProtoErrorDomain::Local, EZizevaConnectCode::Canceled, 0, false, EAnswer::NoWord},
		{"the plugin's own resource_exhausted", false, EZizevaProtoErrorDomain::Local, EZizevaConnectCode::ResourceExhausted, 0, false, EAnswer::NoWord},
	};
	for (const FCase& Case : Cases)
	{
		FZizevaProtoError Error;
		Error.Domain = Case.Domain;
		Error.RawCode = Case.bOk ? 0 : static_cast<int32>(Case.Code);
		Error.HttpStatus = Case.HttpStatus;
		EXPECT_EQ(FConnectAnswers::Read(Case.bOk, Error, Case.bAnswered), Case.Answer) << Case.What;
		// IsRefusal gets the error by itself, without bOk or bAnswered, so the record has to carry
		// enough to tell: a result's code 0 must not pass for a refusal.
		EXPECT_EQ(FConnectAnswers::IsRefusal(Error), !Case.bOk && Case.Answer == EAnswer::Refusal) << Case.What;
		// Only a result or a refusal shows the service serving: the line back after a break.
		EXPECT_EQ(FConnectAnswers::ShowsServing(Case.bOk, Error), Case.Answer == EAnswer::Result || Case.Answer == EAnswer::Refusal) << Case.What;
	}

	// The upload store's answers, by status.
	const TPair<int32, EAnswer> Store[] = {{200, EAnswer::Result}, {204, EAnswer::Result}, {429, EAnswer::Busy}, {0, EAnswer::NoWord}, {-1, EAnswer::NoWord},
		{502, EAnswer::NoWord}, {503, EAnswer::NoWord}, {504, EAnswer::NoWord}, {403, EAnswer::Refusal}, {500, EAnswer::Refusal}, {404, EAnswer::Refusal}};
	// Here a bare status is all there is, and it reads differently from a call's: the store's 403,
	// 404 and 500 are its own refusals, while those statuses on a call are no word. 0 and -1,
	// which are no HTTP statuses, are no word either.
	for (const TPair<int32, EAnswer>& Case : Store)
	{
		EXPECT_EQ(FConnectAnswers::ReadStoreStatus(Case.Key), Case.Value) << Case.Key;
	}
}

// Only a name as the protocol writes it, in lower case, is a code's: in capitals, or in any other letter case, it is a
// name of its own (a gateway's "NOT_FOUND").
TEST(ConnectCodesTest, NamesRoundTripAndMatchOnlyAsTheProtocolWritesThem)
{
	// Starts at 1, since Ok has no name of its own: ToString gives unknown for it, and the round
	// trip would end at another code.
	for (int32 Code = 1; Code <= 16; ++Code)
	{
		const FString Name = ConnectCodes::ToString((EZizevaConnectCode)Code);
		EXPECT_EQ(ConnectCodes::FromString(Name), (EZizevaConnectCode)Code) << ToStd(Name);
		// For code 2 this cannot tell a match from a miss, since both give Unknown; TryFromString
		// below tells them apart by its return value.
		EXPECT_EQ(ConnectCodes::FromString(Name.ToUpper()), EZizevaConnectCode::Unknown) << ToStd(Name);
		// A value the failed lookup must leave alone, so that a caller can put its fallback in
		// first and call TryFromString over it.
		EZizevaConnectCode Kept = EZizevaConnectCode::Aborted;
		EXPECT_FALSE(ConnectCodes::TryFromString(Name.ToUpper(), Kept)) << ToStd(Name);
		EXPECT_EQ(Kept, EZizevaConnectCode::Aborted) << ToStd(Name);
	}
	EXPECT_EQ(ConnectCodes::ToString(EZizevaConnectCode::Ok), TEXT("unknown"));
	EXPECT_EQ(ConnectCodes::ToString(EZizevaConnectCode::Unknown), TEXT("unknown"));
	EXPECT_EQ(ConnectCodes::ToString((EZizevaConnectCode)17), TEXT("unknown"));
	EXPECT_EQ(ConnectCodes::ToString(EZizevaConnectCode::FailedPrecondition), TEXT("failed_precondition"));

	// Nothing is trimmed or repaired: a space at either end, a missing underscore or a single
	// capital makes it another name. Nor does ok read as Ok, so an error body that names it cannot
	// pass for a success.
	const TPair<const TCHAR*, EZizevaConnectCode> Names[] = {
		{TEXT("Not_Found"), EZizevaConnectCode::Unknown},
		{TEXT("DEADLINE_EXCEEDED"), EZizevaConnectCode::Unknown},
		{TEXT("Unavailable"), EZizevaConnectCode::Unknown},
		{TEXT("unauthenticateD"), EZizevaConnectCode::Unknown},
		{TEXT(" internal"), EZizevaConnectCode::Unknown},
		{TEXT("internal "), EZizevaConnectCode::Unknown},
		{TEXT("ok"), EZizevaConnectCode::Unknown},
		{TEXT(""), EZizevaConnectCode::Unknown},
		{TEXT("notfound"), EZizevaConnectCode::Unknown},
	};
	for (const auto& Case : Names)
	{
		EXPECT_EQ(ConnectCodes::FromString(Case.Key), Case.Value) << ToStd(Case.Key);
	}
}

TEST(ConnectGrpcWebTest, TimeoutForms)
{
	// The number may have at most eight digits, so a longer timeout moves to a coarser unit and is
	// rounded up, not sent shorter than asked. 100000001 ms is 100000.001 s and becomes 100001S.
	// 99999999001 ms would need 100000000 s, nine digits, so it goes to hours: 99999999.001 / 3600
	// is about 27777.8, sent as 27778H. A negative timeout is sent as 0.
	const TPair<int64, const TCHAR*> Cases[] = {
		{-5, TEXT("0m")}, {0, TEXT("0m")}, {1500, TEXT("1500m")}, {99999999, TEXT("99999999m")},
		{100000000, TEXT("100000S")}, {100000001, TEXT("100001S")},
		{99999999000LL, TEXT("99999999S")}, {99999999001LL, TEXT("27778H")},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(ConnectGrpcWeb::FormatGrpcTimeout(Case.Key), Case.Value) << Case.Key;
	}
}

TEST(ConnectGrpcWebTest, StatusesAndDigits)
{
	// The codes and gRPC's statuses share their numbers, 0 to 16; a number outside that range
	// becomes Unknown instead of being cast.
	EXPECT_EQ(ConnectGrpcWeb::CodeFromGrpcStatus(0), EZizevaConnectCode::Ok);
	EXPECT_EQ(ConnectGrpcWeb::CodeFromGrpcStatus(16), EZizevaConnectCode::Unauthenticated);
	EXPECT_EQ(ConnectGrpcWeb::CodeFromGrpcStatus(17), EZizevaConnectCode::Unknown);
	EXPECT_EQ(ConnectGrpcWeb::CodeFromGrpcStatus(-1), EZizevaConnectCode::Unknown);
	// Guards the reading of a status as a number. A sign or a trailing space refuses it, and so
	// does a value left blank, which must not become 0, the success.
	EXPECT_TRUE(ConnectGrpcWeb::IsAllDigits(TEXT("0123")));
	EXPECT_FALSE(ConnectGrpcWeb::IsAllDigits(TEXT("")));
	EXPECT_FALSE(ConnectGrpcWeb::IsAllDigits(TEXT("1 ")));
	EXPECT_FALSE(ConnectGrpcWeb::IsAllDigits(TEXT("-1")));
}

TEST(ConnectGrpcWebTest, PercentDecoding)
{
	// Decoding gathers bytes first and reads them as UTF-8 after: %C3%A9 is two bytes and one
	// character. It makes one pass, so %2541 gives %41 and not A. An escape that is cut short or
	// not hex stays as written instead of spoiling the whole text, and characters already beyond
	// ASCII pass through.
	const TPair<const TCHAR*, const TCHAR*> Cases[] = {
		{TEXT("%41"), TEXT("A")},
		{TEXT("a%2"), TEXT("a%2")},
		{TEXT("%zz!"), TEXT("%zz!")},
		{TEXT("100%"), TEXT("100%")},
		{TEXT("%C3%A9t%C3%A9"), TEXT("\u00e9t\u00e9")},
		{TEXT("%2541"), TEXT("%41")},
		{TEXT("caf\u00e9 \U0001F600"), TEXT("caf\u00e9 \U0001F600")},
		{TEXT("no%20such%20thing"), TEXT("no such thing")},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(ConnectGrpcWeb::PercentDecode(Case.Key), Case.Value) << ToStd(Case.Key);
	}
}

TEST(ConnectGetUrlTest, QueryStringEncodesUnpaddedUrlSafeBase64)
{
	struct FCase
	{
		std::string Bytes;
		EConnectWireFormat::Type Format;
		const TCHAR* Expected;
	};
	// The bytes 0xfb 0xff 0xbf split into the six-bit values 62, 63, 62, 63, which plain base64
	// writes as +/+/; here + becomes - and / becomes _, so the URL needs no escaping. Padding is
	// dropped: 0x08 is CA and not CA==, and {} is e30 and not e30=.
	const FCase Cases[] = {
		{"", EConnectWireFormat::Proto, TEXT("?connect=v1&encoding=proto&base64=1&message=")},
		{"\x08", EConnectWireFormat::Proto, TEXT("?connect=v1&encoding=proto&base64=1&message=CA")},
		{"\xfb\xff\xbf", EConnectWireFormat::Proto, TEXT("?connect=v1&encoding=proto&base64=1&message=-_-_")},
		{"{}", EConnectWireFormat::Json, TEXT("?connect=v1&encoding=json&base64=1&message=e30")},
	};
	for (const FCase& Case : Cases)
	{
		const TArray<uint8> Bytes = StdToBytes(Case.Bytes);
		EXPECT_EQ(ConnectGetUrl::BuildQueryString(View(Bytes), Case.Format), Case.Expected);
	}
}

TEST(ConnectGetUrlTest, UrlCapAndEligibility)
{
	const FString Base = TEXT("http://h");           // 8 characters
	const FString Path = TEXT("/s.S/M");             // 6
	const FString Query = TEXT("?connect=v1");        // 11
	// 8 + 6 + 11 = 25: the cap is the greatest length allowed, not the first one refused.
	EXPECT_TRUE(ConnectGetUrl::FitsUrlCap(Base, Path, Query, 25));
	EXPECT_FALSE(ConnectGetUrl::FitsUrlCap(Base, Path, Query, 24));
	EXPECT_TRUE(ConnectGetUrl::FitsUrlCap(Base, TEXT("s.S/M"), Query, 25)) << "the missing slash counts";
	// Six characters without the slash make seven with it: 8 + 7 + 11 = 26, one over.
	EXPECT_FALSE(ConnectGetUrl::FitsUrlCap(Base, TEXT("s.S/MX"), Query, 25));

	struct FCase
	{
		EConnectProtocol::Type Protocol;
		bool bUseGet;
		bool bNoSideEffects;
		int32 Cap;
		bool bExpected;
	};
	// The first row meets every condition and each other row breaks one. The last three have the
	// ample cap of 8192, so length cannot be what refuses them: a GET takes the Connect protocol,
	// bUseGet, a method without side effects and a URL that fits.
	const FCase Cases[] = {
		{EConnectProtocol::Connect, true, true, 25, true},
		{EConnectProtocol::Connect, true, true, 24, false},
		{EConnectProtocol::GrpcWeb, true, true, 8192, false},
		{EConnectProtocol::Connect, false, true, 8192, false},
		{EConnectProtocol::Connect, true, false, 8192, false},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ConnectGetUrl::ShouldUseGet(Case.Protocol, Case.bUseGet, Case.bNoSideEffects, Base, Path, Query, Case.Cap), Case.bExpected);
	}
}

TEST(ConnectGzipTest, RoundTripAndLimits)
{
	const std::string Plain = "a body worth compressing, a body worth compressing";
	const std::string Packed = Gzip(Plain);
	ASSERT_FALSE(Packed.empty());
	TArray<uint8> Out;
	ASSERT_TRUE(FConnectTransport::GzipDecompress(View(StdToBytes(Packed)), Out));
	EXPECT_EQ(BytesToStd(Out), Plain);

	// An empty stream declares zero bytes and inflates to nothing.
	TArray<uint8> Nothing = StdToBytes("stale");
	ASSERT_TRUE(FConnectTransport::GzipDecompress(View(StdToBytes(Gzip(""))), Nothing));
	EXPECT_EQ(Nothing.Num(), 0);

	// Shorter than a gzip header and trailer.
	const TArray<uint8> Short = StdToBytes(std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x03\x00\x00\x00\x00\x00\x00", 17));
	// Header and trailer take 10 + 8 = 18 bytes, and this has 17. The refusal leaves the output as
	// it was, which the old contents are here to show.
	TArray<uint8> Untouched = StdToBytes("keep");
	EXPECT_FALSE(FConnectTransport::GzipDecompress(View(Short), Untouched));
	EXPECT_EQ(BytesToStd(Untouched), "keep");

	// Corrupt: the declared size is right, the stream is not.
	std::string Corrupt = Packed;
	// Byte 12 lies past a plain ten-byte header and well before the last eight, which hold the
	// checksum and the size, so the damage is in the compressed data.
	Corrupt[12] ^= 0x55;
	EXPECT_FALSE(FConnectTransport::GzipDecompress(View(StdToBytes(Corrupt)), Out));

	// Exactly 64 MiB inflates; one byte more is refused before inflating.
	const std::string Limit(67108864, '\0');
	TArray<uint8> Big;
	// 64 * 1024 * 1024 = 67108864. A gzip stream names its size in its last four bytes, so the
	// longer one can be refused from these alone. Zeros pack small: the limit is on what comes
	// out, not on what arrives.
	ASSERT_TRUE(FConnectTransport::GzipDecompress(View(StdToBytes(Gzip(Limit))), Big));
	EXPECT_EQ(Big.Num(), 67108864);
	EXPECT_FALSE(FConnectTransport::GzipDecompress(View(StdToBytes(Gzip(Limit + std::string(1, '\0')))), Big));
}

TEST(ConnectGrpcWebTest, EnvelopeBytes)
{
	// A frame is one flag byte and a four-byte length, high byte first, then the data. 300 is
	// 0x012c, so the length bytes are 00 00 01 2c and the whole is 5 + 300 = 305 bytes.
	EXPECT_EQ(Frame(0, ""), std::string("\0\0\0\0\0", 5));
	const std::string Long = Frame(1, std::string(300, 'x'));
	ASSERT_EQ(Long.size(), 305u);
	EXPECT_EQ(Long.substr(0, 5), std::string("\x01\x00\x00\x01\x2c", 5));
}

TEST(ConnectGrpcWebTest, DeframesUnaryBodies)
{
	using ConnectGrpcWeb::EGrpcWebDeframeResult;
	// The first byte tells the frames apart: 0 for a message, 1 for a gzipped message, 0x80 for
	// trailers.
	const std::string Message = Frame(0, "msg");
	const std::string Trailers = Frame(0x80, "grpc-status: 0\r\n");
	// Both frames with the last byte gone: the trailers frame declares 16 bytes and 15 are left.
	std::string Truncated = Message + Trailers;
	Truncated.pop_back();
	std::string Oversized = Frame(0, "");
	// Bytes 1 to 4 are the length, and the two set here make 67108865, one past the 64 MiB that
	// gzip bodies are held to as well.
	Oversized[1] = 0x04;  // 0x04000001 bytes declared
	Oversized[4] = 0x01;

	struct FCase
	{
		const char* Name;
		std::string Body;
		EGrpcWebDeframeResult Result;
		bool bHasMessage;
		std::string Message;
	};
	// A body is at most one message and then the trailers, which end it. Whole frames that stop
	// before the trailers are MissingTrailers; a frame cut short, out of order, repeated, over the
	// cap or not inflating is Malformed. Trailers alone are Ok with bHasMessage false, and it is
	// left to the caller to say what that means.
	const FCase Cases[] = {
		{"message then trailers", Message + Trailers, EGrpcWebDeframeResult::Ok, true, "msg"},
		{"trailers only", Trailers, EGrpcWebDeframeResult::Ok, false, ""},
		{"compressed message", Frame(1, Gzip("inflated")) + Trailers, EGrpcWebDeframeResult::Ok, true, "inflated"},
		{"swapped", Trailers + Message, EGrpcWebDeframeResult::Malformed, false, ""},
		{"two messages", Message + Message + Trailers, EGrpcWebDeframeResult::Malformed, false, ""},
		{"message alone", Message, EGrpcWebDeframeResult::MissingTrailers, false, ""},
		{"empty", "", EGrpcWebDeframeResult::MissingTrailers, false, ""},
		{"truncated", Truncated, EGrpcWebDeframeResult::Malformed, false, ""},
		{"short header", Message + std::string("\x80\x00", 2), EGrpcWebDeframeResult::Malformed, false, ""},
		{"over the cap", Oversized, EGrpcWebDeframeResult::Malformed, false, ""},
		{"bad gzip", Frame(1, "not gzip at all, not at all") + Trailers, EGrpcWebDeframeResult::Malformed, false, ""},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TArray<uint8> Out;
		TArray<uint8> TrailerBytes;
		// Starts true, so the trailers-only row passes only if the call clears it.
		bool bHasMessage = true;
		EXPECT_EQ(ConnectGrpcWeb::DeframeUnaryBody(View(StdToBytes(Case.Body)), Out, bHasMessage, TrailerBytes), Case.Result);
		if (Case.Result == EGrpcWebDeframeResult::Ok)
		{
			EXPECT_EQ(bHasMessage, Case.bHasMessage);
			EXPECT_EQ(BytesToStd(Out), Case.Message);
			EXPECT_EQ(BytesToStd(TrailerBytes), "grpc-status: 0\r\n");
		}
	}
}

TEST(ConnectGrpcWebTest, SplitsTrailersBlocks)
{
	struct FCase
	{
		const char* Name;
		std::string Block;
		bool bResult;
		int32 Status;
		const TCHAR* Message;
		std::vector<std::pair<std::string, std::string>> Trailers;
	};
	// Lines may end in LF or CRLF, and the last needs no ending. A line that is blank, has no
	// colon or has no name before it is skipped without failing the block. Values stay whole: "a,
	// b" is one value here, where a response header's would be split. A status past int32 is held
	// at MAX_int32 and not wrapped round to some real code.
	const FCase Cases[] = {
		{"status and message", "grpc-status: 5\r\ngrpc-message: not%20here\r\n", true, 5, TEXT("not here"), {}},
		{"names lower-cased, values whole", "X-Custom: a, b\nGrpc-Status:0\n\n  \nno colon\n: empty name\n", true, 0, TEXT(""), {{"x-custom", "a, b"}}},
		{"repeated names keep order", "x-a: 1\nx-a: 2\ngrpc-status: 0", true, 0, TEXT(""), {{"x-a", "1"}, {"x-a", "2"}}},
		{"missing status", "grpc-message: hi\r\n", false, 0, TEXT("hi"), {}},
		{"status not all digits", "grpc-status: 5x\r\n", false, 0, TEXT(""), {}},
		{"empty status", "grpc-status:\r\n", false, 0, TEXT(""), {}},
		{"huge status", "grpc-status: 99999999999999\r\n", true, MAX_int32, TEXT(""), {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		int32 Status = -1;
		FString Message;
		FZizevaConnectMetadata Trailers;
		EXPECT_EQ(ConnectGrpcWeb::ParseTrailersBlock(View(StdToBytes(Case.Block)), Status, Message, Trailers), Case.bResult);
		if (!Case.bResult)
		{
			continue;
		}
		EXPECT_EQ(Status, Case.Status);
		EXPECT_EQ(Message, Case.Message);
		for (const auto& Expected : Case.Trailers)
		{
			const TArray<FString>& Values = Trailers.Get(FromStd(Expected.first));
			ASSERT_TRUE(Trailers.Contains(FromStd(Expected.first)));
			EXPECT_TRUE(Values.Contains(FromStd(Expected.second)));
		}
		// Two pairs occur only in the row of repeated names, where the checks above would not show
		// the order.
		if (Case.Trailers.size() == 2)
		{
			EXPECT_EQ(Trailers.Get(TEXT("x-a")), TArray<FString>({TEXT("1"), TEXT("2")}));
		}
		// These two go to Status and Message instead, so a caller does not meet them among the
		// service's own trailers.
		EXPECT_FALSE(Trailers.Contains(TEXT("grpc-status")));
		EXPECT_FALSE(Trailers.Contains(TEXT("grpc-message")));
	}

	// Stored names are lower case, whatever arrived.
	int32 Status = 0;
	FString Message;
	FZizevaConnectMetadata Trailers;
	ASSERT_TRUE(ConnectGrpcWeb::ParseTrailersBlock(View(StdToBytes("X-Custom: v\ngrpc-status: 0")), Status, Message, Trailers));
	// OriginalKeys has the lower-cased name too, whereas HandleUnaryMetadata keeps the sender's
	// spelling of a trailer.
	EXPECT_EQ(Trailers.OriginalKeys.FindRef(TEXT("x-custom")), TEXT("x-custom"));
}
