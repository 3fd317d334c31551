// Shared pieces of the transport's tests: access to the transport's and the exit wait's private members, a response object
// for handler tests, the schema in the descriptor pool, the Connect peer, and small byte helpers.
#pragma once

#include "CoreMinimal.h"
#include "Connect/ZizevaConnectPendingRequests.h"
#include "Connect/ZizevaConnectTransport.h"
#include "HttpRawPeer.h"
#include "HttpTestSupport.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "ZizevaNodePeer.h"

#include <string>
#include <utility>
#include <vector>

struct FConnectTransportTestAccess
{
	static EConnectWireFormat::Type EffectiveWireFormat(const FConnectTransport& T) { return T.EffectiveWireFormat(); }
	static const TCHAR* ProtocolTag(const FConnectTransport& T) { return T.ProtocolTag(); }
	static FString AssembleUrl(const FConnectTransport& T, const FString& Path) { return T.AssembleUrl(Path); }
	static FHttpRequestRef BuildRequest(const FConnectTransport& T, const FString& Path, const FString& ContentType) { return T.BuildRequest(Path, ContentType); }
	static FHttpRequestRef BuildGetRequest(const FConnectTransport& T, const FString& Path, const FString& Query, const FString& Accept) { return T.BuildGetRequest(Path, Query, Accept); }
	static FHttpRequestRef BuildGrpcWebRequest(const FConnectTransport& T, const FString& Path, const FString& ContentType) { return T.BuildGrpcWebRequest(Path, ContentType); }
	static void ApplyExtraHeaders(const FConnectTransport& T, const FHttpRequestRef& Request, const TMap<FString, FString>& Extra) { T.ApplyExtraHeaders(Request, Extra); }

	static void HandleUnaryComplete(FHttpResponsePtr Response, bool bConnected, const FConnectPayloadDecoder& Decoder, bool& bOk, FZizevaProtoError& Error,
		EConnectWireFormat::Type Format = EConnectWireFormat::Proto)
	{
		FConnectTransport::HandleUnaryComplete(nullptr, Response, bConnected, Format, Decoder, bOk, Error);
	}
	static void HandleUnaryMetadata(FHttpResponsePtr Response, bool bConnected, FZizevaConnectMetadata& Headers, FZizevaConnectMetadata& Trailers)
	{
		FConnectTransport::HandleUnaryMetadata(Response, bConnected, Headers, Trailers);
	}
	static void HandleUnaryCompleteGrpcWeb(FHttpResponsePtr Response, bool bConnected, const FConnectPayloadDecoder& Decoder, bool& bOk, FZizevaProtoError& Error, FZizevaConnectMetadata& Headers, FZizevaConnectMetadata& Trailers)
	{
		FConnectTransport::HandleUnaryCompleteGrpcWeb(nullptr, Response, bConnected, Decoder, bOk, Error, Headers, Trailers);
	}

	static void EmitOutgoing(const FConnectTransport& T, const FString& Method, const FString& Type, EConnectWireFormat::Type Format, int32 Size, const FString& Id, bool bCompressed, FString Payload)
	{
		T.EmitOutgoing(ETrafficKind::ConnectUnary, Method, Type, Format, Size, Id, bCompressed, MoveTemp(Payload));
	}
	static void EmitIncoming(const FConnectTrafficSink& Sink, const FString& Endpoint, const TCHAR* Tag, const FString& Method, const FString& Type, const FString& Id, int32 Latency, int32 Status, FString StatusMessage, int32 Size, FString Payload)
	{
		FConnectTransport::EmitIncoming(Sink, Endpoint, Tag, ETrafficKind::ConnectUnary, Method, Type, EConnectWireFormat::Json, Id, Latency, Status, MoveTemp(StatusMessage), Size, MoveTemp(Payload));
	}

	static void ConsumeStreamFrames(FConnectTransport::FStreamState& State) { FConnectTransport::ConsumeStreamFrames(State); }
	static void FinishStream(FConnectTransport::FStreamState& State, FHttpResponsePtr Response, bool bConnected) { FConnectTransport::FinishStream(State, Response, bConnected); }
};

struct FConnectPendingRequestsTestAccess
{
	/** Hook runs in the exit's wait after each delivery of the answers that are in, for its lifetime. */
	struct FAfterExitWaitDelivery
	{
		explicit FAfterExitWaitDelivery(TFunction<void()> Hook) { FConnectPendingRequests::SetAfterExitWaitDelivery(MoveTemp(Hook)); }
		~FAfterExitWaitDelivery() { FConnectPendingRequests::SetAfterExitWaitDelivery(nullptr); }
	};
};

namespace ConnectTest
{
	using namespace HttpTest;

	/** A completed response as a handler sees it. */
	class FFakeHttpResponse final : public IHttpResponse
	{
	public:
		int32 Code = 200;
		TArray<TPair<FString, FString>> Headers;
		TArray<uint8> Body;
		FString Url = TEXT("http://127.0.0.1/test");

		virtual const FString& GetURL() const override { return Url; }
		virtual FString GetHeader(const FString& Name) const override
		{
			for (const TPair<FString, FString>& Header : Headers)
			{
				if (Header.Key.Equals(Name, ESearchCase::IgnoreCase))
				{
					return Header.Value;
				}
			}
			return FString();
		}
		virtual TArray<FString> GetAllHeaders() const override
		{
			TArray<FString> Lines;
			for (const TPair<FString, FString>& Header : Headers)
			{
				Lines.Add(Header.Key + TEXT(": ") + Header.Value);
			}
			return Lines;
		}
		virtual FString GetContentType() const override { return GetHeader(TEXT("Content-Type")); }
		virtual uint64 GetContentLength() const override { return (uint64)Body.Num(); }
		virtual const TArray<uint8>& GetContent() const override { return Body; }
		virtual EHttpRequestStatus::Type GetStatus() const override { return EHttpRequestStatus::Succeeded; }
		virtual EHttpFailureReason GetFailureReason() const override { return EHttpFailureReason::None; }
		virtual int32 GetResponseCode() const override { return Code; }
		virtual FString GetContentAsString() const override
		{
			FUTF8ToTCHAR Text((const ANSICHAR*)Body.GetData(), Body.Num());
			return FString(Text.Length(), Text.Get());
		}
	};

	inline FHttpResponsePtr MakeResponse(int32 Code, std::vector<std::pair<std::string, std::string>> Headers, const std::string& Body)
	{
		TSharedRef<FFakeHttpResponse> Response = MakeShared<FFakeHttpResponse>();
		Response->Code = Code;
		for (const auto& Header : Headers)
		{
			Response->Headers.Emplace(FromStd(Header.first), FromStd(Header.second));
		}
		Response->Body = StdToBytes(Body);
		return Response;
	}

	inline std::string Gzip(const std::string& Plain)
	{
		TArray<uint8> Out;
		const TArray<uint8> In = StdToBytes(Plain);
		FConnectTransport::GzipCompress(TArrayView<const uint8>(In.GetData(), In.Num()), Out);
		return BytesToStd(Out);
	}

	/** A gRPC-Web frame. */
	inline std::string Frame(uint8 Flags, const std::string& Payload)
	{
		const TArray<uint8> Bytes = StdToBytes(Payload);
		return BytesToStd(ConnectGrpcWeb::BuildEnvelopeFrame(Flags, TArrayView<const uint8>(Bytes.GetData(), Bytes.Num())));
	}

	inline TArrayView<const uint8> View(const TArray<uint8>& Bytes)
	{
		return TArrayView<const uint8>(Bytes.GetData(), Bytes.Num());
	}

	/** Registers the plugin's schema files in the process-wide descriptor pool (once per process). */
	void RegisterSchemaOnce();

	/** Starts the Connect peer on the schema's descriptor set; false when it cannot (the peer's GetError says why). */
	bool StartConnectPeer(ZizevaTest::FNodePeer& Peer);

	/** The protobuf binary of a zizeva.auth.v1.LoginRequest. */
	std::string LoginRequestBytes(const std::string& Email, const std::string& Password);
}
