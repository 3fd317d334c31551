/*
 * Frames gRPC-Web messages and turns a unary answer into either a message or an error.
 * ProcessUnaryResponse drives the reading: header lines, HTTP status, content type, a status among
 * the headers, content coding, then the body's frames and its trailers block; the first step that
 * fails sets the error. InterpretTrailersFrame reads a trailers payload by itself, through the
 * same ParseTrailersBlock. Nothing is kept between calls.
 */
#include "Connect/ZizevaConnectGrpcWeb.h"

#include "Connect/ZizevaConnectCodes.h"
#include "Connect/ZizevaConnectInternal.h"
#include "Connect/ZizevaConnectTransport.h"

namespace
{
	// Gives -1 for a character that is no hex digit, which PercentDecode takes as a sign to leave
	// the text as it stands.
	int32 HexDigitValue(TCHAR Char)
	{
		if (Char >= TEXT('0') && Char <= TEXT('9'))
		{
			return Char - TEXT('0');
		}
		if (Char >= TEXT('a') && Char <= TEXT('f'))
		{
			return Char - TEXT('a') + 10;
		}
		if (Char >= TEXT('A') && Char <= TEXT('F'))
		{
			return Char - TEXT('A') + 10;
		}
		return -1;
	}

	/** The decimal value of an all-digit text, saturated at the largest int32 so that huge values stay large. */
	int32 ParseDigitsSaturated(const FString& Digits)
	{
		int64 Value = 0;
		for (int32 Index = 0; Index < Digits.Len(); ++Index)
		{
			Value = Value * 10 + (Digits[Index] - TEXT('0'));
			// Clamping at each digit keeps the int64 from overflowing: "99999999999" returns
			// 2147483647. The text must have passed IsAllDigits, as nothing is checked here.
			if (Value > MAX_int32)
			{
				return MAX_int32;
			}
		}
		return (int32)Value;
	}

	/** The code of a non-zero status read from a header or a trailer. */
	int32 RawCodeOfStatus(int32 Status)
	{
		return (Status >= 0 && Status <= 16) ? Status : (int32)EZizevaConnectCode::Unknown;
	}

	// Needs four readable bytes. The casts come before the shifts so that a high first byte does
	// not land in a sign bit; 00 00 01 02 gives 258.
	uint32 ReadBigEndian32(const uint8* Bytes)
	{
		return ((uint32)Bytes[0] << 24) | ((uint32)Bytes[1] << 16) | ((uint32)Bytes[2] << 8) | (uint32)Bytes[3];
	}
}

// Writes one flags byte, the payload length as four big-endian bytes, then the payload: flags 0
// with three bytes starts 00 00 00 00 03.
TArray<uint8> ConnectGrpcWeb::BuildEnvelopeFrame(uint8 Flags, TArrayView<const uint8> Payload)
{
	const uint32 Length = (uint32)Payload.Num();
	TArray<uint8> Frame;
	Frame.Reserve(Payload.Num() + 5);
	Frame.Add(Flags);
	Frame.Add((uint8)(Length >> 24));
	Frame.Add((uint8)(Length >> 16));
	Frame.Add((uint8)(Length >> 8));
	Frame.Add((uint8)Length);
	Frame.Append(Payload.GetData(), Payload.Num());
	return Frame;
}

// Picks the finest unit whose number fits in eight digits, trying milliseconds, then seconds, and
// otherwise using hours. Rounding goes up so that the stated timeout is not shorter than the one
// asked for: 99999999 gives "99999999m", 100000001 gives "100001S". A negative timeout becomes
// "0m".
FString ConnectGrpcWeb::FormatGrpcTimeout(int64 TimeoutMs)
{
	const int64 Milliseconds = TimeoutMs < 0 ? 0 : TimeoutMs;
	if (Milliseconds <= 99999999)
	{
		return FString::Printf(TEXT("%lldm"), (long long)Milliseconds);
	}
	const int64 Seconds = Milliseconds / 1000 + (Milliseconds % 1000 != 0 ? 1 : 0);
	if (Seconds <= 99999999)
	{
		return FString::Printf(TEXT("%lldS"), (long long)Seconds);
	}
	const int64 Hours = Seconds / 3600 + (Seconds % 3600 != 0 ? 1 : 0);
	return FString::Printf(TEXT("%lldH"), (long long)Hours);
}

EZizevaConnectCode ConnectGrpcWeb::CodeFromGrpcStatus(int32 Status)
{
	// The cast relies on the enum having gRPC's own numbers for 0 to 16.
	return (Status >= 0 && Status <= 16) ? (EZizevaConnectCode)Status : EZizevaConnectCode::Unknown;
}

// Empty text is refused, so a blank status is not read as 0, which would mean success; a sign or
// an inner space is refused too.
bool ConnectGrpcWeb::IsAllDigits(const FString& Text)
{
	if (Text.IsEmpty())
	{
		return false;
	}
	for (int32 Index = 0; Index < Text.Len(); ++Index)
	{
		if (Text[Index] < TEXT('0') || Text[Index] > TEXT('9'))
		{
			return false;
		}
	}
	return true;
}

// Collects bytes first and decodes them together, because one character may span several escapes:
// "%C3%A9" becomes a single "é". A percent sign without two hex digits after it, as in "50%", is
// kept literally.
FString ConnectGrpcWeb::PercentDecode(const FString& Text)
{
	TArray<uint8> Bytes;
	const int32 Length = Text.Len();
	for (int32 Index = 0; Index < Length; ++Index)
	{
		const TCHAR Char = Text[Index];
		if (Char == TEXT('%') && Index + 2 < Length)
		{
			const int32 High = HexDigitValue(Text[Index + 1]);
			const int32 Low = HexDigitValue(Text[Index + 2]);
			if (High >= 0 && Low >= 0)
			{
				Bytes.Add((uint8)(High * 16 + Low));
				// Passes the two digits; the loop's own increment passes the percent sign.
				Index += 2;
				continue;
			}
		}
		// A surrogate pair is converted as one character.
		const int32 Count = (Char >= 0xD800 && Char <= 0xDBFF && Index + 1 < Length) ? 2 : 1;
		FTCHARToUTF8 Utf8(*Text + Index, Count);
		Bytes.Append((const uint8*)Utf8.Get(), Utf8.Length());
		Index += Count - 1;
	}
	return ConnectInternal::Utf8Text(Bytes);
}

bool ConnectGrpcWeb::LooksGzipped(TArrayView<const uint8> Bytes)
{
	return Bytes.Num() >= 2 && Bytes[0] == 0x1F && Bytes[1] == 0x8B;
}

// Splits at the first colon only, so "a: b:c" gives "a" and "b:c". With an empty name it returns
// false although both outputs have been written.
bool ConnectGrpcWeb::ParseHeaderLine(const FString& Line, FString& OutName, FString& OutValue)
{
	int32 Colon = INDEX_NONE;
	if (!Line.FindChar(TEXT(':'), Colon))
	{
		return false;
	}
	OutName = Line.Left(Colon).TrimStartAndEnd();
	OutValue = Line.Mid(Colon + 1).TrimStartAndEnd();
	return !OutName.IsEmpty();
}

// Accepts at most one message frame and one trailers frame, with the trailers last. The outputs
// may be partly filled when the result is not Ok, so the result must be checked before they are
// used.
ConnectGrpcWeb::EGrpcWebDeframeResult ConnectGrpcWeb::DeframeUnaryBody(TArrayView<const uint8> Body, TArray<uint8>& OutMessage, bool& bOutHasMessage, TArray<uint8>& OutTrailers)
{
	OutMessage.Reset();
	OutTrailers.Reset();
	bOutHasMessage = false;
	if (Body.Num() == 0)
	{
		return EGrpcWebDeframeResult::MissingTrailers;
	}

	bool bTrailersSeen = false;
	int64 Offset = 0;
	const int64 Total = Body.Num();
	while (Offset < Total)
	{
		if (Total - Offset < 5)
		{
			return EGrpcWebDeframeResult::Malformed;
		}
		const uint8 Flags = Body[(int32)Offset];
		const int64 Length = ReadBigEndian32(Body.GetData() + Offset + 1);
		// Length is held in 64 bits, so the whole unsigned range compares correctly, and this
		// check is what makes the int32 cast below lossless. With 10 bytes left, a length of 5
		// fits and 6 is malformed.
		if (Length > MaxFrameBytes || Length > Total - Offset - 5)
		{
			return EGrpcWebDeframeResult::Malformed;
		}
		TArrayView<const uint8> Payload(Body.GetData() + Offset + 5, (int32)Length);
		Offset += 5 + Length;

		// Payload may point into this buffer, which lasts for one pass of the loop; the outputs
		// therefore take copies.
		TArray<uint8> Inflated;
		if (Flags & 0x01)
		{
			if (!FConnectTransport::GzipDecompress(Payload, Inflated))
			{
				return EGrpcWebDeframeResult::Malformed;
			}
			Payload = TArrayView<const uint8>(Inflated.GetData(), Inflated.Num());
		}
		if (bTrailersSeen)
		{
			return EGrpcWebDeframeResult::Malformed;
		}
		// The high bit marks trailers and combines with the compression bit: 0x81 is a compressed
		// trailers frame, already inflated here.
		if (Flags & 0x80)
		{
			OutTrailers.Append(Payload.GetData(), Payload.Num());
			bTrailersSeen = true;
		}
		else
		{
			if (bOutHasMessage)
			{
				return EGrpcWebDeframeResult::Malformed;
			}
			OutMessage.Append(Payload.GetData(), Payload.Num());
			// Set even for a zero-length payload, which is a valid message and differs from having
			// none.
			bOutHasMessage = true;
		}
	}
	return bTrailersSeen ? EGrpcWebDeframeResult::Ok : EGrpcWebDeframeResult::MissingTrailers;
}

// Returns true only when a numeric grpc-status was found. A status that is not all digits stops
// the parse at once, leaving later lines unread; when the status is repeated, the last one wins.
bool ConnectGrpcWeb::ParseTrailersBlock(TArrayView<const uint8> TrailerBytes, int32& OutStatus, FString& OutMessage, FZizevaConnectMetadata& OutTrailers)
{
	OutStatus = 0;
	OutMessage.Reset();
	OutTrailers.Reset();
	bool bStatusSeen = false;

	const FString Text = ConnectInternal::Utf8Text(TrailerBytes);
	TArray<FString> Lines;
	Text.ParseIntoArray(Lines, TEXT("\n"), false);
	for (FString& Line : Lines)
	{
		Line.TrimEndInline();
		FString Name;
		FString Value;
		if (Line.IsEmpty() || !ParseHeaderLine(Line, Name, Value))
		{
			continue;
		}
		const FString LowerName = Name.ToLower();
		if (LowerName == TEXT("grpc-status"))
		{
			if (!IsAllDigits(Value))
			{
				return false;
			}
			OutStatus = ParseDigitsSaturated(Value);
			bStatusSeen = true;
		}
		else if (LowerName == TEXT("grpc-message"))
		{
			OutMessage = PercentDecode(Value);
		}
		else
		{
			OutTrailers.Add(LowerName, Value);
		}
	}
	return bStatusSeen;
}

// The return value says whether the trailers could be read, bOutOk whether the status was zero: a
// service's error gives true with bOutOk false. On success OutError is left untouched.
bool ConnectGrpcWeb::InterpretTrailersFrame(TArrayView<const uint8> TrailerBytes, bool& bOutOk, FZizevaProtoError& OutError, FZizevaConnectMetadata& OutTrailers)
{
	int32 Status = 0;
	FString Message;
	// Parsed into a local so that OutTrailers stays as it was when the block is unreadable.
	FZizevaConnectMetadata Parsed;
	if (!ParseTrailersBlock(TrailerBytes, Status, Message, Parsed))
	{
		bOutOk = false;
		OutError.RawCode = (int32)EZizevaConnectCode::Internal;
		OutError.Message = TEXT("grpc-web trailers missing grpc-status");
		return false;
	}
	OutTrailers = MoveTemp(Parsed);
	if (Status != 0)
	{
		bOutOk = false;
		OutError.RawCode = (int32)CodeFromGrpcStatus(Status);
		OutError.Message = Message;
	}
	else
	{
		bOutOk = true;
	}
	return true;
}

// Returns true only with a zero status and a message frame; on failure OutMessage is empty and
// OutError is set. Headers are filled in for failures too.
bool ConnectGrpcWeb::ProcessUnaryResponse(int32 HttpStatus, const TArray<FString>& HeaderLines, TArrayView<const uint8> Body, TArray<uint8>& OutMessage, FZizevaProtoError& OutError, FZizevaConnectMetadata& OutHeaders, FZizevaConnectMetadata& OutTrailers)
{
	OutMessage.Reset();
	OutError = FZizevaProtoError();
	OutHeaders.Reset();
	OutTrailers.Reset();

	bool bHeaderStatusSeen = false;
	int32 HeaderStatus = 0;
	FString HeaderMessage;
	FString ContentEncoding;
	FString ContentType;
	for (const FString& Line : HeaderLines)
	{
		FString Name;
		FString Value;
		if (!ParseHeaderLine(Line, Name, Value))
		{
			continue;
		}
		const FString LowerName = Name.ToLower();
		if (LowerName == TEXT("content-type") && ContentType.IsEmpty())
		{
			ContentType = Value;
		}
		// Repeated lines are joined, "gzip" and "br" giving "gzip,br", so that no coding escapes
		// the check further down.
		if (LowerName == TEXT("content-encoding"))
		{
			// Read here and still handed on among the headers below.
			ContentEncoding += (ContentEncoding.IsEmpty() ? TEXT("") : TEXT(",")) + Value;
		}
		if (LowerName == TEXT("grpc-status"))
		{
			// A non-numeric status here is ignored, leaving the body's trailers to decide, whereas
			// in the trailers block it is an error.
			if (IsAllDigits(Value))
			{
				HeaderStatus = ParseDigitsSaturated(Value);
				bHeaderStatusSeen = true;
			}
		}
		else if (LowerName == TEXT("grpc-message"))
		{
			HeaderMessage = Value;
		}
		else if (LowerName != TEXT("content-type") && LowerName != TEXT("grpc-encoding") && LowerName != TEXT("grpc-accept-encoding"))
		{
			OutHeaders.AddSplit(Name, Value);
		}
	}

	if (!ConnectInternal::IsSuccessStatus(EConnectProtocol::GrpcWeb, HttpStatus))
	{
		ConnectCodes::SetFromHttpStatus(OutError, HttpStatus);
		OutError.Message = FString::Printf(TEXT("HTTP %d"), HttpStatus);
		return false;
	}

	// A success is the service's answer only in the protocol's type, a status in its headers included.
	if (!ConnectInternal::IsCallsContentType(EConnectProtocol::GrpcWeb, ConnectInternal::EAnswerShape::Unary, EConnectWireFormat::Proto, HttpStatus, ContentType, OutError))
	{
		return false;
	}

	// A status among the headers ends the call without reading the body. Zero is an error as well,
	// since a successful unary call must bring a message.
	if (bHeaderStatusSeen)
	{
		if (HeaderStatus != 0)
		{
			OutError.RawCode = RawCodeOfStatus(HeaderStatus);
			OutError.Message = PercentDecode(HeaderMessage);
		}
		else
		{
			OutError.RawCode = (int32)EZizevaConnectCode::Internal;
			OutError.Message = TEXT("trailers-only response for unary with OK status");
		}
		return false;
	}

	// A body in a coding this client cannot undo is never read as if it were plain.
	const FString UnsupportedEncoding = ConnectInternal::UnsupportedContentEncoding(ContentEncoding);
	if (!UnsupportedEncoding.IsEmpty())
	{
		ConnectInternal::SetUnsupportedEncodingError(UnsupportedEncoding, OutError);
		return false;
	}

	TArray<uint8> Inflated;
	// Goes by the bytes, not the header. A framed body cannot be mistaken for gzip: a length
	// starting with 0x8B exceeds what an int32-sized body can hold.
	if (LooksGzipped(Body))
	{
		if (!FConnectTransport::GzipDecompress(Body, Inflated))
		{
			OutError.RawCode = (int32)EZizevaConnectCode::Internal;
			OutError.Message = TEXT("failed to gunzip response body");
			return false;
		}
		// Body now points into Inflated, which must outlive the deframing below.
		Body = TArrayView<const uint8>(Inflated.GetData(), Inflated.Num());
	}

	TArray<uint8> Message;
	bool bHasMessage = false;
	TArray<uint8> TrailerBytes;
	switch (DeframeUnaryBody(Body, Message, bHasMessage, TrailerBytes))
	{
	case EGrpcWebDeframeResult::Malformed:
		OutError.RawCode = (int32)EZizevaConnectCode::Internal;
		OutError.Message = TEXT("malformed grpc-web response body");
		return false;
	case EGrpcWebDeframeResult::MissingTrailers:
		OutError.RawCode = (int32)EZizevaConnectCode::Internal;
		OutError.Message = TEXT("grpc-web response missing trailers frame");
		return false;
	case EGrpcWebDeframeResult::Ok:
		break;
	}

	int32 Status = 0;
	FString StatusMessage;
	FZizevaConnectMetadata Trailers;
	if (!ParseTrailersBlock(TrailerBytes, Status, StatusMessage, Trailers))
	{
		OutError.RawCode = (int32)EZizevaConnectCode::Internal;
		OutError.Message = TEXT("grpc-web trailers missing grpc-status");
		return false;
	}
	// Handed over before the status is judged, so that a failed call's trailers reach the caller
	// too.
	OutTrailers = MoveTemp(Trailers);
	if (Status != 0)
	{
		OutError.RawCode = RawCodeOfStatus(Status);
		// ParseTrailersBlock has already decoded this text; decoding again would turn "%2541" into
		// "A" instead of "%41".
		OutError.Message = StatusMessage;
		return false;
	}
	// Checked after the status, so that an error sent without a message frame keeps its own code.
	if (!bHasMessage)
	{
		OutError.RawCode = (int32)EZizevaConnectCode::Internal;
		OutError.Message = TEXT("grpc-web response missing message frame");
		return false;
	}
	OutMessage = MoveTemp(Message);
	return true;
}
