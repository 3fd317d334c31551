/*
 * Decides whether a Connect call may go out as an HTTP GET and builds the query that carries its
 * message; ShouldUseGet takes the finished query because its length counts toward the cap.
 */
#include "Connect/ZizevaConnectGetUrl.h"

#include "Misc/Base64.h"

bool ConnectGetUrl::ShouldUseGet(EConnectProtocol::Type Protocol, bool bUseGet, bool bNoSideEffects, const FString& BaseUrl, const FString& Path, const FString& Query, int32 Cap)
{
	return Protocol == EConnectProtocol::Connect && bUseGet && bNoSideEffects && FitsUrlCap(BaseUrl, Path, Query, Cap);
}

FString ConnectGetUrl::BuildQueryString(TArrayView<const uint8> MessageBytes, EConnectWireFormat::Type WireFormat)
{
	FString Encoded = MessageBytes.Num() > 0 ? FBase64::Encode(MessageBytes.GetData(), (uint32)MessageBytes.Num(), EBase64Mode::UrlSafe) : FString();
	// The message goes unpadded: the single byte 0x01 encodes as "AQ==" and is sent as "AQ".
	while (Encoded.EndsWith(TEXT("=")))
	{
		Encoded.LeftChopInline(1);
	}
	return FString::Printf(TEXT("?connect=v1&encoding=%s&base64=1&message=%s"), WireFormat == EConnectWireFormat::Json ? TEXT("json") : TEXT("proto"), *Encoded);
}

bool ConnectGetUrl::FitsUrlCap(const FString& BaseUrl, const FString& Path, const FString& Query, int32 Cap)
{
	// Counts one more for the slash a Path without one needs.
	const int64 Length = (int64)BaseUrl.Len() + Path.Len() + Query.Len() + (Path.StartsWith(TEXT("/")) ? 0 : 1);
	return Length <= (int64)Cap;
}
