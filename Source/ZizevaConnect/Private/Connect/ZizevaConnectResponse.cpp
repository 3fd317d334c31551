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

bool ConnectInternal::IsJsonContentType(const FString& ContentType)
{
	return ContentType.Contains(TEXT("application/json"), ESearchCase::IgnoreCase);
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

void FConnectTransport::HandleUnaryComplete(FHttpRequestPtr Request, FHttpResponsePtr Response, bool bConnectedSuccessfully, const FConnectPayloadDecoder& Decoder, bool& bOutOk, FZizevaProtoError& InOutError)
{
	bOutOk = false;
	const FHttpResponsePtr Answer = FConnectPendingRequests::ConnectedResponse(Response, bConnectedSuccessfully);
	if (!Answer.IsValid())
	{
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

	if (Status < 200 || Status > 299)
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
