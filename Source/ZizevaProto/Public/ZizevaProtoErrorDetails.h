// The service's error details (zizeva.common.v1.ErrorDetails) as an entry of a Connect error's details: a
// packed google.protobuf.Any whose type is the standard type URL of the message.
#pragma once

#include "CoreMinimal.h"

struct FZizevaCommonV1ErrorDetails;
struct FZizevaConnectErrorDetail;

namespace ZizevaProtoErrorDetails
{
	/** The type URL of the details: the standard Any prefix, then the message's full name. */
	ZIZEVAPROTO_API FString TypeUrl();

	/** Whether a detail's type names the error details: the text after its last '/' (all of it when it has
	 *  none) equals the message's full name, ignoring letter case. */
	ZIZEVAPROTO_API bool IsTypeUrl(const FString& DetailTypeUrl);

	/** Packs Details as a detail: the type URL above and the message's protobuf binary bytes. */
	ZIZEVAPROTO_API FZizevaConnectErrorDetail MakeDetail(const FZizevaCommonV1ErrorDetails& Details);

	/**
	 * Decodes into OutDetails the first detail whose type names the error details and whose bytes decode;
	 * a detail whose bytes do not decode is passed over. False when no detail does; OutDetails is then reset.
	 */
	ZIZEVAPROTO_API bool Find(TArrayView<const FZizevaConnectErrorDetail> Details, FZizevaCommonV1ErrorDetails& OutDetails);
}
