#include "Connect/ZizevaConnectInternal.h"
#include "Connect/ZizevaConnectPendingRequests.h"
#include "Connect/ZizevaConnectTransport.h"
#include "HAL/PlatformTime.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Misc/Guid.h"

FHttpRequestRef FConnectTransport::BeginUnaryRaw(const FString& Path, TArrayView<const uint8> RequestBytes, const FString& RequestTypeName, const FString& ResponseTypeName, const TMap<FString, FString>& ExtraHeaders, TFunction<void(bool, TArray<uint8>, FZizevaProtoError)> OnComplete)
{
	const bool bGrpcWeb = Protocol == EConnectProtocol::GrpcWeb;
	const EConnectWireFormat::Type Format = EffectiveWireFormat();
	const FString ContentType = bGrpcWeb ? FString(TEXT("application/grpc-web+proto")) : (Format == EConnectWireFormat::Json ? FString(TEXT("application/json")) : FString(TEXT("application/proto")));

	TArray<uint8> Body(RequestBytes.GetData(), RequestBytes.Num());
	const FString CorrelationId = FGuid::NewGuid().ToString(EGuidFormats::Digits);
	const double StartSeconds = FPlatformTime::Seconds();

	FHttpRequestRef Request = bGrpcWeb ? BuildGrpcWebRequest(Path, ContentType) : BuildRequest(Path, ContentType);
	ApplyExtraHeaders(Request, ExtraHeaders);

	bool bCompressed = false;
	TArray<uint8> Compressed;
	if (bRequestCompression && Body.Num() > 0 && GzipCompress(Body, Compressed))
	{
		bCompressed = true;
		Request->SetHeader(bGrpcWeb ? TEXT("grpc-encoding") : TEXT("Content-Encoding"), TEXT("gzip"));
	}
	if (bGrpcWeb)
	{
		const TArray<uint8>& Payload = bCompressed ? Compressed : Body;
		Request->SetContent(ConnectGrpcWeb::BuildEnvelopeFrame(bCompressed ? 1 : 0, TArrayView<const uint8>(Payload.GetData(), Payload.Num())));
	}
	else
	{
		Request->SetContent(bCompressed ? Compressed : Body);
	}

	EmitOutgoing(ETrafficKind::ConnectUnary, Path, RequestTypeName, Format, Body.Num(), CorrelationId, bCompressed, FString(),
		ConnectInternal::WantsTraffic(TrafficSink) ? ConnectInternal::RawWirePayload(Body, Format) : nullptr);

	const TSharedRef<FConnectRequestSent, ESPMode::ThreadSafe> Sent = FConnectRequestSent::Follow(*Request, Request->GetContentLength());
	Request->OnProcessRequestComplete().BindLambda(
		[Sink = TrafficSink, Endpoint = DebugName, Path, ResponseTypeName, Tag = ProtocolTag(), CorrelationId, StartSeconds, Sent, bGrpcWeb, Format, OnComplete = MoveTemp(OnComplete)](FHttpRequestPtr HttpRequest, FHttpResponsePtr Response, bool bConnectedSuccessfully)
		{
			// The progress reported by now is the request's last.
			Sent->NoteCompleted();
			const FHttpResponsePtr Answer = FConnectPendingRequests::ConnectedResponse(Response, bConnectedSuccessfully);
			bool bOk = false;
			FZizevaProtoError Error;
			TArray<uint8> ResponseBytes;
			const FConnectPayloadDecoder CopyBytes = [&ResponseBytes](TArrayView<const uint8> Bytes)
			{
				ResponseBytes = TArray<uint8>(Bytes.GetData(), Bytes.Num());
				return true;
			};
			EConnectWireFormat::Type ResponseFormat = EConnectWireFormat::Proto;
			if (bGrpcWeb)
			{
				FZizevaConnectMetadata Headers;
				FZizevaConnectMetadata Trailers;
				HandleUnaryCompleteGrpcWeb(HttpRequest, Response, bConnectedSuccessfully, CopyBytes, bOk, Error, Headers, Trailers);
			}
			else
			{
				// Only an answer in the call's codec is handed back.
				ResponseFormat = Format;
				HandleUnaryComplete(HttpRequest, Response, bConnectedSuccessfully, Format, CopyBytes, bOk, Error);
			}
			// A redirect the HTTP module could not follow is a front's answer, which says nothing of what went on.
			Error.bNeverReachedService = !Answer.IsValid() && Error.HttpStatus == 0 && Sent->NothingLeft();
			if (!bOk)
			{
				ResponseBytes.Reset();
			}

			const int32 LatencyMs = (int32)((FPlatformTime::Seconds() - StartSeconds) * 1000.0);
			EmitIncoming(Sink, Endpoint, Tag, ETrafficKind::ConnectUnary, Path, ResponseTypeName, ResponseFormat, CorrelationId, LatencyMs,
				bOk ? 0 : Error.RawCode,
				bOk ? FString() : Error.Message,
				bOk ? ResponseBytes.Num() : 0,
				FString(),
				bOk && ConnectInternal::WantsTraffic(Sink) ? ConnectInternal::RawWirePayload(ResponseBytes, ResponseFormat) : nullptr);

			if (OnComplete)
			{
				OnComplete(bOk, MoveTemp(ResponseBytes), MoveTemp(Error));
			}
		});
	FConnectPendingRequests::Process(Request);
	return Request;
}
