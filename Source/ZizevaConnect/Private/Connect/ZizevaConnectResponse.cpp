#include "Connect/ZizevaConnectInternal.h"
#include "Connect/ZizevaConnectPendingRequests.h"
#include "Connect/ZizevaConnectTransport.h"
#include "Dom/JsonObject.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Misc/Base64.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "ZizevaProtoWire.h"

TSharedRef<FConnectRequestSent, ESPMode::ThreadSafe> FConnectRequestSent::Follow(IHttpRequest& Request, uint64 InBodyBytes)
{
	const TSharedRef<FConnectRequestSent, ESPMode::ThreadSafe> Sent = MakeShared<FConnectRequestSent, ESPMode::ThreadSafe>();
	Sent->BodyBytes = InBodyBytes;
	Request.OnRequestProgress64().BindLambda([Weak = TWeakPtr<FConnectRequestSent, ESPMode::ThreadSafe>(Sent)](FHttpRequestPtr, uint64 SentSoFar, uint64)
		{
			if (const TSharedPtr<FConnectRequestSent, ESPMode::ThreadSafe> Pinned = Weak.Pin())
			{
				Pinned->BytesSent.store(SentSoFar);
			}
		});
	return Sent;
}

FString ConnectInternal::Utf8Text(TArrayView<const uint8> Bytes)
{
	if (Bytes.Num() == 0)
	{
		return FString();
	}
	FUTF8ToTCHAR Converted((const ANSICHAR*)Bytes.GetData(), Bytes.Num());
	return FString(Converted.Length(), Converted.Get());
}

FString ConnectInternal::UnsupportedContentEncoding(const FString& ContentEncoding)
{
	TArray<FString> Codings;
	ContentEncoding.ParseIntoArray(Codings, TEXT(","), true);
	for (FString& Coding : Codings)
	{
		Coding.TrimStartAndEndInline();
		if (!Coding.IsEmpty() && !Coding.Equals(TEXT("gzip"), ESearchCase::IgnoreCase) && !Coding.Equals(TEXT("identity"), ESearchCase::IgnoreCase))
		{
			return Coding;
		}
	}
	return FString();
}

void ConnectInternal::SetUnsupportedEncodingError(const FString& Coding, FZizevaProtoError& Error)
{
	Error.RawCode = (int32)EZizevaConnectCode::Internal;
	Error.Message = FString::Printf(TEXT("unsupported response content-encoding \"%s\""), *Coding);
}

namespace
{
	/** A Content-Type of the protocol's, as its reference client reads it. */
	struct FProtocolType
	{
		/** gRPC-Web's ("application/grpc-web..."), else Connect's. */
		bool bGrpcWeb = false;
		/** Connect's stream type ("application/connect+..."), or gRPC-Web's text form ("application/grpc-web-text..."). */
		bool bFramed = false;
		/** The JSON codec; else binary protobuf (for gRPC-Web, the bare type too). */
		bool bJson = false;
	};

	/** Takes Prefix off the front of Text when it is there. */
	bool TakePrefix(FString& Text, const TCHAR* Prefix)
	{
		if (!Text.StartsWith(Prefix, ESearchCase::CaseSensitive))
		{
			return false;
		}
		Text.RightChopInline(FCString::Strlen(Prefix));
		return true;
	}

	/** "proto", or "json" with at most the parameter "charset=utf-8" (or "utf8"), after a ";" and at most one space. */
	bool ReadCodec(const FString& Text, bool& bOutJson)
	{
		if (Text == TEXT("proto"))
		{
			bOutJson = false;
			return true;
		}
		bOutJson = true;
		for (const TCHAR* Json : {TEXT("json"), TEXT("json;charset=utf-8"), TEXT("json;charset=utf8"), TEXT("json; charset=utf-8"), TEXT("json; charset=utf8")})
		{
			if (Text == Json)
			{
				return true;
			}
		}
		return false;
	}

	/**
	 * Reads a Content-Type as the protocol's reference client @connectrpc/connect (connect-es) reads one: the whole value,
	 * letter case aside, is a type of Connect (application/proto, application/json, application/connect+proto,
	 * application/connect+json) or of gRPC-Web (application/grpc-web, -text, either with +proto or +json); a JSON codec
	 * may carry "; charset=utf-8", and nothing else carries a parameter. False for any other value
	 * ("application/proto; charset=utf-8", "application/xml", a page's text/html, none).
	 */
	bool ReadProtocolType(const FString& ContentType, FProtocolType& Out)
	{
		FString Text = ContentType.TrimStartAndEnd().ToLower();
		if (!TakePrefix(Text, TEXT("application/")))
		{
			return false;
		}
		Out = FProtocolType();
		if (TakePrefix(Text, TEXT("grpc-web")))
		{
			Out.bGrpcWeb = true;
			Out.bFramed = TakePrefix(Text, TEXT("-text"));
			return Text.IsEmpty() || (TakePrefix(Text, TEXT("+")) && ReadCodec(Text, Out.bJson));
		}
		Out.bFramed = TakePrefix(Text, TEXT("connect+"));
		return ReadCodec(Text, Out.bJson);
	}
}

bool ConnectInternal::IsJsonContentType(const FString& ContentType)
{
	// The reference client reads an error body only in a JSON type of Connect's own (application/json or
	// application/connect+json, with at most "; charset=utf-8"); any other, another charset or a type that merely holds
	// "application/json" among them, is a front's, whose status alone says what happened.
	FProtocolType Type;
	return ReadProtocolType(ContentType, Type) && !Type.bGrpcWeb && Type.bJson;
}

bool ConnectInternal::IsSuccessStatus(EConnectProtocol::Type Protocol, int32 Status)
{
	// Connect answers a call with 200 alone. The reference client takes every 2xx of gRPC-Web, as the grpc-web package
	// does.
	return Protocol == EConnectProtocol::GrpcWeb ? Status >= 200 && Status <= 299 : Status == 200;
}

bool ConnectInternal::IsCallsContentType(EConnectProtocol::Type Protocol, EAnswerShape Shape, EConnectWireFormat::Type Format, int32 Status, const FString& ContentType, FZizevaProtoError& Error)
{
	FProtocolType Type;
	bool bProtocolsOwn = ReadProtocolType(ContentType, Type);
	FString Expected;
	bool bMatches = false;
	if (Protocol == EConnectProtocol::GrpcWeb)
	{
		// Binary protobuf only; the bare type is the same codec.
		Expected = TEXT("application/grpc-web+proto");
		bProtocolsOwn = bProtocolsOwn && Type.bGrpcWeb;
		bMatches = bProtocolsOwn && !Type.bFramed && !Type.bJson;
	}
	else
	{
		const bool bStream = Shape == EAnswerShape::Stream;
		const bool bJson = Format == EConnectWireFormat::Json;
		Expected = FString(bStream ? TEXT("application/connect+") : TEXT("application/")) + (bJson ? TEXT("json") : TEXT("proto"));
		bProtocolsOwn = bProtocolsOwn && !Type.bGrpcWeb;
		bMatches = bProtocolsOwn && Type.bFramed == bStream && Type.bJson == bJson;
	}
	if (bMatches)
	{
		return true;
	}
	// Not the service's answer, whatever its body: the code is the one the reference client gives an answer of another
	// type (internal for another type of the protocol's, unknown for any other), and the status is noted as a front's
	// page's is.
	Error.RawCode = (int32)(bProtocolsOwn ? EZizevaConnectCode::Internal : EZizevaConnectCode::Unknown);
	Error.HttpStatus = Status;
	constexpr int32 MaxShownChars = 100;
	const FString Shown = ContentType.Len() > MaxShownChars ? ContentType.Left(MaxShownChars) + TEXT("...") : ContentType;
	Error.Message = ContentType.TrimStartAndEnd().IsEmpty()
		? FString::Printf(TEXT("HTTP %d without a Content-Type, not in the call's %s"), Status, *Expected)
		: FString::Printf(TEXT("HTTP %d in %s, not in the call's %s"), Status, *Shown, *Expected);
	return false;
}

bool ConnectInternal::ReadRedirectNotFollowed(const FHttpResponsePtr& Response, bool bConnectedSuccessfully, FZizevaProtoError& Error)
{
	const int32 Status = FConnectPendingRequests::RedirectNotFollowed(Response, bConnectedSuccessfully);
	if (Status == 0)
	{
		return false;
	}
	ConnectCodes::SetFromHttpStatus(Error, Status);
	Error.Message = FString::Printf(TEXT("HTTP %d: a redirect, which the HTTP module cannot follow with the request's body"), Status);
	return true;
}

FString ConnectInternal::BodyText(TArrayView<const uint8> Body)
{
	TArray<uint8> Inflated;
	if (ConnectGrpcWeb::LooksGzipped(Body) && FConnectTransport::GzipDecompress(Body, Inflated))
	{
		return ConnectInternal::Utf8Text(Inflated);
	}
	return ConnectInternal::Utf8Text(Body);
}

void ConnectInternal::ParseErrorDetails(const FJsonObject& Object, FZizevaProtoError& Error)
{
	const TArray<TSharedPtr<FJsonValue>>* Details = nullptr;
	if (!Object.TryGetArrayField(TEXT("details"), Details) || !Details)
	{
		return;
	}
	for (const TSharedPtr<FJsonValue>& Value : *Details)
	{
		const TSharedPtr<FJsonObject>* DetailObject = nullptr;
		if (!Value.IsValid() || !Value->TryGetObject(DetailObject) || !DetailObject || !DetailObject->IsValid())
		{
			continue;
		}
		FZizevaConnectErrorDetail Detail;
		(*DetailObject)->TryGetStringField(TEXT("type"), Detail.TypeUrl);
		FString Encoded;
		if ((*DetailObject)->TryGetStringField(TEXT("value"), Encoded) && !Encoded.IsEmpty())
		{
			if (!FBase64::Decode(Encoded, Detail.Value))
			{
				Detail.Value.Reset();
			}
		}
		Error.Details.Add(MoveTemp(Detail));
	}
}

bool ConnectInternal::ParseConnectErrorJson(const FString& BodyText, int32 HttpStatus, FZizevaProtoError& Error)
{
	TSharedPtr<FJsonObject> Object;
	TSharedRef<TJsonReader<TCHAR>> Reader = TJsonReaderFactory<TCHAR>::Create(BodyText);
	if (!FJsonSerializer::Deserialize(Reader, Object) || !Object.IsValid())
	{
		return false;
	}
	// A gateway in front of the service may write a JSON page with a "code" of its own (503, "SERVICE_UNAVAILABLE"):
	// that is no answer of the service's, and its status says what happened. The JSON reader hands a number over as
	// text as well, so only a string member counts.
	const TSharedPtr<FJsonValue> CodeValue = Object->TryGetField(TEXT("code"));
	FString CodeName;
	EZizevaConnectCode Code = EZizevaConnectCode::Unknown;
	if (CodeValue.IsValid() && CodeValue->Type == EJson::String && CodeValue->TryGetString(CodeName) && ConnectCodes::TryFromString(CodeName, Code))
	{
		Error.RawCode = (int32)Code;
		Error.HttpStatus = 0;
	}
	else
	{
		ConnectCodes::SetFromHttpStatus(Error, HttpStatus);
	}
	FString Message;
	if (Object->TryGetStringField(TEXT("message"), Message))
	{
		Error.Message = Message;
	}
	ParseErrorDetails(*Object, Error);
	return true;
}

void FConnectTransport::HandleUnaryComplete(FHttpRequestPtr Request, FHttpResponsePtr Response, bool bConnectedSuccessfully, EConnectWireFormat::Type Format, const FConnectPayloadDecoder& Decoder, bool& bOutOk, FZizevaProtoError& InOutError)
{
	bOutOk = false;
	const FHttpResponsePtr Answer = FConnectPendingRequests::ConnectedResponse(Response, bConnectedSuccessfully);
	if (!Answer.IsValid())
	{
		if (ConnectInternal::ReadRedirectNotFollowed(Response, bConnectedSuccessfully, InOutError))
		{
			return;
		}
		InOutError.RawCode = (int32)EZizevaConnectCode::Unavailable;
		InOutError.Message = TEXT("HTTP request failed (no response)");
		return;
	}

	const int32 Status = Answer->GetResponseCode();
	const FString ContentType = Answer->GetHeader(TEXT("Content-Type"));
	const TArray<uint8>& Content = Answer->GetContent();
	const TArrayView<const uint8> Body(Content.GetData(), Content.Num());
	// A body in a coding this client cannot undo is never read as if it were plain.
	const FString UnsupportedEncoding = ConnectInternal::UnsupportedContentEncoding(Answer->GetHeader(TEXT("Content-Encoding")));

	if (!ConnectInternal::IsSuccessStatus(EConnectProtocol::Connect, Status))
	{
		TArray<uint8> Inflated;
		const FString Text = (ConnectGrpcWeb::LooksGzipped(Body) && GzipDecompress(Body, Inflated)) ? ConnectInternal::Utf8Text(Inflated) : Answer->GetContentAsString();
		if (UnsupportedEncoding.IsEmpty() && ConnectInternal::IsJsonContentType(ContentType) && ConnectInternal::ParseConnectErrorJson(Text, Status, InOutError))
		{
			return;
		}
		ConnectCodes::SetFromHttpStatus(InOutError, Status);
		if (InOutError.Message.IsEmpty())
		{
			InOutError.Message = FString::Printf(TEXT("HTTP %d"), Status);
		}
		return;
	}

	// A success is the service's answer only in the call's codec: an empty 200, a front's page or an answer closed inside
	// its headers decodes as no message.
	if (!ConnectInternal::IsCallsContentType(EConnectProtocol::Connect, ConnectInternal::EAnswerShape::Unary, Format, Status, ContentType, InOutError))
	{
		return;
	}

	if (!UnsupportedEncoding.IsEmpty())
	{
		ConnectInternal::SetUnsupportedEncodingError(UnsupportedEncoding, InOutError);
		return;
	}

	TArray<uint8> Inflated;
	TArrayView<const uint8> Payload = Body;
	if (ConnectGrpcWeb::LooksGzipped(Body))
	{
		if (!GzipDecompress(Body, Inflated))
		{
			InOutError.RawCode = (int32)EZizevaConnectCode::Internal;
			InOutError.Message = TEXT("failed to gunzip response body");
			return;
		}
		Payload = TArrayView<const uint8>(Inflated.GetData(), Inflated.Num());
	}

	if (Decoder && Decoder(Payload))
	{
		bOutOk = true;
		return;
	}
	InOutError.RawCode = (int32)EZizevaConnectCode::Internal;
	InOutError.Message = TEXT("failed to decode response payload");
}

void FConnectTransport::HandleUnaryMetadata(FHttpResponsePtr Response, bool bConnectedSuccessfully, FZizevaConnectMetadata& OutHeaders, FZizevaConnectMetadata& OutTrailers)
{
	const FHttpResponsePtr Answer = FConnectPendingRequests::ConnectedResponse(Response, bConnectedSuccessfully);
	if (!Answer.IsValid())
	{
		return;
	}
	for (const FString& Line : Answer->GetAllHeaders())
	{
		FString Name;
		FString Value;
		if (!ConnectGrpcWeb::ParseHeaderLine(Line, Name, Value))
		{
			continue;
		}
		if (Name.StartsWith(TEXT("trailer-"), ESearchCase::IgnoreCase))
		{
			OutTrailers.AddSplit(Name.Mid(8), Value);
		}
		else
		{
			OutHeaders.AddSplit(Name, Value);
		}
	}
}

void FConnectTransport::HandleUnaryCompleteGrpcWeb(FHttpRequestPtr Request, FHttpResponsePtr Response, bool bConnectedSuccessfully, const FConnectPayloadDecoder& Decoder, bool& bOutOk, FZizevaProtoError& OutError, FZizevaConnectMetadata& OutHeaders, FZizevaConnectMetadata& OutTrailers)
{
	bOutOk = false;
	const FHttpResponsePtr Answer = FConnectPendingRequests::ConnectedResponse(Response, bConnectedSuccessfully);
	if (!Answer.IsValid())
	{
		if (ConnectInternal::ReadRedirectNotFollowed(Response, bConnectedSuccessfully, OutError))
		{
			return;
		}
		OutError.RawCode = (int32)EZizevaConnectCode::Unavailable;
		OutError.Message = TEXT("HTTP request failed (no response)");
		return;
	}
	const TArray<uint8>& Content = Answer->GetContent();
	TArray<uint8> Message;
	if (!ConnectGrpcWeb::ProcessUnaryResponse(Answer->GetResponseCode(), Answer->GetAllHeaders(), TArrayView<const uint8>(Content.GetData(), Content.Num()), Message, OutError, OutHeaders, OutTrailers))
	{
		return;
	}
	if (Decoder && Decoder(TArrayView<const uint8>(Message.GetData(), Message.Num())))
	{
		bOutOk = true;
		return;
	}
	OutError.RawCode = (int32)EZizevaConnectCode::Internal;
	OutError.Message = TEXT("failed to decode response payload");
}
