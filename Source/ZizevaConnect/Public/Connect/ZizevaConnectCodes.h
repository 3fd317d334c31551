// Conversions between Connect codes, HTTP statuses and the code names of Connect error bodies.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaProtoResult.h"

namespace ConnectCodes
{
	/**
	 * The code of an HTTP status whose answer names no code of the protocol's, by the protocol's table: 400 internal, 401
	 * unauthenticated, 403 permission denied, 404 unimplemented, 429, 502, 503 and 504 unavailable, every other status
	 * unknown. A front's 429 is read as busy all the same (FConnectAnswers::IsResourceExhausted).
	 */
	ZIZEVACONNECT_API EZizevaConnectCode FromHttpStatus(int32 HttpStatus);

	/** Gives Error the code of an answer's HTTP status, as one that carried no code of its own, and notes the status
	 *  it came from (FZizevaProtoError::HttpStatus). */
	ZIZEVACONNECT_API void SetFromHttpStatus(FZizevaProtoError& Error, int32 HttpStatus);

	/** Whether Name is the wire name of one of codes 1 to 16, as the protocol writes it ("not_found" gives NotFound;
	 *  "NOT_FOUND" is no code's), and that code in OutCode; OutCode is left as it was otherwise. */
	ZIZEVACONNECT_API bool TryFromString(const FString& Name, EZizevaConnectCode& OutCode);

	/** The code whose wire name is Name (TryFromString); Unknown otherwise. */
	ZIZEVACONNECT_API EZizevaConnectCode FromString(const FString& Name);

	/** The wire name of codes 1 to 16; "unknown" for Ok and every other value. */
	ZIZEVACONNECT_API FString ToString(EZizevaConnectCode Code);
}
