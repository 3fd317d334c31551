// The service's reasons for a failed call: the reason code it puts in an error's details, whether a retry
// can help, and the sentence to show for the error.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaProtoResult.h"

struct FZizevaCommonV1ErrorDetails;

namespace ZizevaErrors
{
	/**
	 * Fills OutDetails from the first detail of Error that is a zizeva.common.v1.ErrorDetails and decodes; true
	 * when one did. After false OutDetails may hold the reset state of a failed decode.
	 */
	ZIZEVA_API bool GetDetails(const FZizevaProtoError& Error, FZizevaCommonV1ErrorDetails& OutDetails);

	/** The service's reason code of Error (for example "PROJECT_NOT_LINKED"), or empty when it carries none. */
	ZIZEVA_API FString StableCode(const FZizevaProtoError& Error);

	/** True when Error's reason code equals Code, ignoring case (an empty Code matches an error without one). */
	ZIZEVA_API bool HasCode(const FZizevaProtoError& Error, const TCHAR* Code);

	/** True for the reason codes after which the same request can never succeed, ignoring case. */
	ZIZEVA_API bool IsPermanentCode(const FString& Code);

	/**
	 * True when a retry of the same request cannot succeed: a permanent reason code, or the Connect code
	 * InvalidArgument, PermissionDenied, Unauthenticated or NotFound. Never for a front's page in the service's place
	 * (FConnectAnswers::IsFrontsPage), whose code only its status gave.
	 */
	ZIZEVA_API bool IsPermanent(const FZizevaProtoError& Error);

	/**
	 * The service too busy for the call now (FConnectAnswers reads it as busy), unless its reason says that waiting does
	 * not help: a resource exhausted for the storage quota ("STORAGE_EXCEEDED") is its refusal until space is freed.
	 */
	ZIZEVA_API bool IsBusy(const FZizevaProtoError& Error);

	/** The sentence to show for Error: the text of its reason code where there is one, else its own message. */
	ZIZEVA_API FString DisplayText(const FZizevaProtoError& Error);
}
