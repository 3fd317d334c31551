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

	/** How long the loopback listener waits for a request's first line, and for the browser to close its end after
	 *  the page. */
	constexpr double RequestWaitSeconds = 5.0;
	constexpr double CloseWaitSeconds = 1.0;
	/** How long the listener's thread waits for a connection before it looks at its stop flag again. */
	constexpr double ListenerPollSeconds = 0.05;
	/** The longest a stopped listener's thread takes to end: its wait for a connection, then the connection it may
	 *  be serving. */
	constexpr double ListenerEndSeconds = ListenerPollSeconds + RequestWaitSeconds + CloseWaitSeconds + 1.0;

	/** The OAuth client of the plugin: a public native client, so there is no secret. */
	inline const TCHAR* ClientId = TEXT("zizeva-unreal-plugin");
	inline const TCHAR* Scopes = TEXT("openid offline_access zizeva.read zizeva.generate");
}
