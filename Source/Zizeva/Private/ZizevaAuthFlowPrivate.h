// What the sign-in flow's source files share.
#pragma once

#include "CoreMinimal.h"
#include "Logging/LogMacros.h"

DECLARE_LOG_CATEGORY_EXTERN(LogZizevaAuth, Log, All);

namespace ZizevaAuthFlowPrivate
{
	/** What the browser's redirect to the loopback listener carries. */
	struct FRedirectValues
	{
		FString Code;
		FString State;
		FString Error;
	};

	/**
	 * Reads a request head as the loopback listener received it (UTF-8, up to a NUL byte): the values "code",
	 * "state" and "error" of a GET request's query. Any other request carries none.
	 */
	ZIZEVA_API FRedirectValues ReadRedirect(TArrayView<const uint8> Head);

	/** The OAuth client of the plugin: a public native client, so there is no secret. */
	inline const TCHAR* ClientId = TEXT("zizeva-unreal-plugin");
	inline const TCHAR* Scopes = TEXT("openid offline_access zizeva.read zizeva.generate");
}
