#include "Connect/ZizevaConnectInternal.h"
#include "Connect/ZizevaConnectPendingRequests.h"
#include "Connect/ZizevaConnectTransport.h"
#include "HAL/PlatformTime.h"
#include "HttpModule.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Misc/Guid.h"

FHttpRequestRef FConnectTransport::BeginUnaryTyped(const FString& Path, const FConnectMessageOps& RequestOps, const void* Request, const FConnectMessageOps& ResponseOps, const TMap<FString, FString>& ExtraHeaders, int64 TimeoutMs, TSharedRef<FConnectUnaryReceiver> Receiver, TOptional<bool> RequestCompression, bool bNoSideEffects)
{
	const bool bGrpcWeb = Protocol == EConnectProtocol::GrpcWeb;
	const EConnectWireFormat::Type Format = EffectiveWireFormat();
	const bool bCompress = RequestCompression.IsSet() ? RequestCompression.GetValue() : bRequestCompression;
	const FString RequestType = RequestOps.FullName();

	// The logger the transport keeps masks credentials before the user's delegate sees the JSON.
	if (MessageLogger.IsBound())
	{
		MessageLogger.Execute(EConnectMessageDirection::Outgoing, Path, RequestType, RequestOps.ToJson(Request));
	}

	FProtoWriter Writer;
	if (!RequestOps.Serialize(Request, Writer, Format))
	{
		// An empty body would reach the service as a default request: send nothing and fail the attempt here.
		UE_LOG(LogTemp, Warning, TEXT("[Connect] could not encode %s for %s; request not sent"), *RequestType, *Path);
		FZizevaProtoError Error;
		Error.Domain = EZizevaProtoErrorDomain::Local;
		Error.RawCode = (int32)EZizevaConnectCode::Internal;
		Error.Message = TEXT("failed to encode request");
		Receiver->ResetResponse();
		Receiver->Deliver(false, MoveTemp(Error), FZizevaConnectMetadata(), FZizevaConnectMetadata());
		return FHttpModule::Get().CreateRequest();
	}
	TArray<uint8> Body = MoveTemp(Writer.Bytes());

	const FString CorrelationId = FGuid::NewGuid().ToString(EGuidFormats::Digits);
	const double StartSeconds = FPlatformTime::Seconds();
	const FString ContentType = bGrpcWeb ? FString(TEXT("application/grpc-web+proto")) : (Format == EConnectWireFormat::Json ? FString(TEXT("application/json")) : FString(TEXT("application/proto")));

	bool bGet = false;
	FHttpRequestPtr HttpRequest;
	if (bGrpcWeb)
	{
		HttpRequest = BuildGrpcWebRequest(Path, ContentType);
	}
	else if (bUseGetForNoSideEffects && bNoSideEffects)
	{
		const FString Query = ConnectGetUrl::BuildQueryString(TArrayView<const uint8>(Body.GetData(), Body.Num()), Format);
		bGet = ConnectGetUrl::ShouldUseGet(Protocol, bUseGetForNoSideEffects, bNoSideEffects, BaseUrl, Path, Query, GetUrlLengthCap);
		HttpRequest = bGet ? BuildGetRequest(Path, Query, ContentType) : BuildRequest(Path, ContentType);
	}
	else
	{
		HttpRequest = BuildRequest(Path, ContentType);
	}
	FHttpRequestRef Ref = HttpRequest.ToSharedRef();
	ApplyExtraHeaders(Ref, ExtraHeaders);

	if (TimeoutMs >= 0)
	{
		if (bGrpcWeb)
		{
			Ref->SetHeader(TEXT("grpc-timeout"), ConnectGrpcWeb::FormatGrpcTimeout(TimeoutMs));
		}
		else
		{
			Ref->SetHeader(TEXT("Connect-Timeout-Ms"), FString::Printf(TEXT("%lld"), (long long)TimeoutMs));
		}
	}

	bool bCompressed = false;
	if (!bGet)
	{
		TArray<uint8> Compressed;
		if (bCompress && Body.Num() > 0 && GzipCompress(TArrayView<const uint8>(Body.GetData(), Body.Num()), Compressed))
		{
			bCompressed = true;
			Ref->SetHeader(bGrpcWeb ? TEXT("grpc-encoding") : TEXT("Content-Encoding"), TEXT("gzip"));
		}
		const TArray<uint8>& Payload = bCompressed ? Compressed : Body;
		if (bGrpcWeb)
		{
			Ref->SetContent(ConnectGrpcWeb::BuildEnvelopeFrame(bCompressed ? 1 : 0, TArrayView<const uint8>(Payload.GetData(), Payload.Num())));
		}
		else
		{
			Ref->SetContent(Payload);
		}
	}

	// The record keeps the encoded body; its JSON text is made only if someone reads the record.
	EmitOutgoing(ETrafficKind::ConnectUnary, Path, RequestType, Format, Body.Num(), CorrelationId, bCompressed, FString(),
		ConnectInternal::WantsTraffic(TrafficSink) ? ConnectInternal::MessageWirePayload(RequestOps, Body, Format, true, false) : nullptr);

	const TSharedRef<FConnectRequestSent, ESPMode::ThreadSafe> Sent = FConnectRequestSent::Follow(*Ref, Ref->GetContentLength());
	Receiver->Sent = Sent;
	Ref->OnProcessRequestComplete().BindLambda(
		[Receiver, Logger = MessageLogger, Sink = TrafficSink, Path, Endpoint = DebugName, Tag = ProtocolTag(), CorrelationId, StartSeconds, Sent, bGrpcWeb, Format, ResponseOpsPtr = &ResponseOps](FHttpRequestPtr Completed, FHttpResponsePtr Response, bool bConnectedSuccessfully)
		{
			// The progress reported by now is the request's last.
			Sent->NoteCompleted();
			const FHttpResponsePtr Answer = FConnectPendingRequests::ConnectedResponse(Response, bConnectedSuccessfully);
			const FConnectMessageOps& Ops = *ResponseOpsPtr;
			void* Decoded = Receiver->ResetResponse();
			FZizevaProtoError Error;
			bool bOk = false;
			EConnectWireFormat::Type PayloadFormat = EConnectWireFormat::Proto;
			FZizevaConnectMetadata Headers;
			FZizevaConnectMetadata Trailers;
			// The response's bytes are kept for its traffic record only when someone will read it.
			const bool bTraffic = ConnectInternal::WantsTraffic(Sink);
			TArray<uint8> TrafficBytes;

			if (bGrpcWeb)
			{
				const FConnectPayloadDecoder Decode = [&Ops, Decoded, bTraffic, &TrafficBytes](TArrayView<const uint8> Bytes)
				{
					if (bTraffic)
					{
						TrafficBytes = TArray<uint8>(Bytes.GetData(), Bytes.Num());
					}
					FProtoReader Reader(Bytes);
					return Ops.Deserialize(Reader, Decoded, EConnectWireFormat::Proto);
				};
				HandleUnaryCompleteGrpcWeb(Completed, Response, bConnectedSuccessfully, Decode, bOk, Error, Headers, Trailers);
			}
			else
			{
				// Only an answer in the call's codec is decoded.
				PayloadFormat = Format;
				const FConnectPayloadDecoder Decode = [&Ops, Decoded, PayloadFormat, bTraffic, &TrafficBytes](TArrayView<const uint8> Bytes)
				{
					if (bTraffic)
					{
						TrafficBytes = TArray<uint8>(Bytes.GetData(), Bytes.Num());
					}
					FProtoReader Reader(Bytes);
					return Ops.Deserialize(Reader, Decoded, PayloadFormat);
				};
				HandleUnaryComplete(Completed, Response, bConnectedSuccessfully, Format, Decode, bOk, Error);
				HandleUnaryMetadata(Response, bConnectedSuccessfully, Headers, Trailers);
			}
			// A redirect the HTTP module could not follow is a front's answer, which says nothing of what went on.
			Error.bNeverReachedService = !Answer.IsValid() && Error.HttpStatus == 0 && Sent->NothingLeft();

			const FString ResponseType = Ops.FullName();
			if (bOk && Logger.IsBound())
			{
				Logger.Execute(EConnectMessageDirection::Incoming, Path, ResponseType, Ops.ToJson(Decoded));
			}

			// When ok, the record's size is its JSON text's length, known once the text is rendered.
			const int32 LatencyMs = (int32)((FPlatformTime::Seconds() - StartSeconds) * 1000.0);
			EmitIncoming(Sink, Endpoint, Tag, ETrafficKind::ConnectUnary, Path, ResponseType, PayloadFormat, CorrelationId, LatencyMs,
				bOk ? 0 : Error.RawCode, bOk ? FString() : Error.Message, 0, FString(),
				bOk && bTraffic ? ConnectInternal::MessageWirePayload(Ops, TrafficBytes, PayloadFormat, false, true) : nullptr);

			Receiver->Deliver(bOk, MoveTemp(Error), MoveTemp(Headers), MoveTemp(Trailers));
		});
	FConnectPendingRequests::Process(Ref);
	return Ref;
}
