// Connect GET for side-effect-free methods: the query string that carries the message and the decision to
// use GET at all.
#pragma once

#include "CoreMinimal.h"
#include "Connect/ZizevaConnectProtocol.h"

namespace ConnectGetUrl
{
	/** True for a Connect call of a side-effect-free method, with GET allowed, whose URL fits the cap. */
	ZIZEVACONNECT_API bool ShouldUseGet(EConnectProtocol::Type Protocol, bool bUseGet, bool bNoSideEffects, const FString& BaseUrl, const FString& Path, const FString& Query, int32 Cap);

	/** "?connect=v1&encoding=<proto|json>&base64=1&message=<unpadded URL-safe base64>". */
	ZIZEVACONNECT_API FString BuildQueryString(TArrayView<const uint8> MessageBytes, EConnectWireFormat::Type WireFormat);

	/** True when base URL, path (with the "/" put between them when missing) and query are at most Cap characters. */
	ZIZEVACONNECT_API bool FitsUrlCap(const FString& BaseUrl, const FString& Path, const FString& Query, int32 Cap);
}
