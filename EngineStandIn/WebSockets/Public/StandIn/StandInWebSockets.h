// Settings of the WebSockets stand-in that a test or the host chooses.
#pragma once

#include "CoreMinimal.h"

class IWebSocket;

struct WEBSOCKETS_API FStandInWebSockets
{
	using FSocketFactory = TFunction<TSharedRef<IWebSocket>(const FString& Url, const TArray<FString>& Protocols, const TMap<FString, FString>& UpgradeHeaders)>;

	/**
	 * Makes FWebSocketsModule::CreateWebSocket hand out the factory's sockets instead of real ones (a test's
	 * scripted peer); an unbound factory restores the real sockets. Game thread.
	 */
	static void SetSocketFactory(FSocketFactory Factory);

	/**
	 * The PEM file of the certificate authorities that wss:// servers are verified against, instead of the
	 * system's bundle (an empty path goes back to the system's). An idle service is stopped so that the next
	 * Connect starts it with the new file; with connections still live it returns false and the file applies
	 * from the next restart of the module.
	 */
	static bool SetTrustedCertificatesFile(const FString& PemPath);

	/** The number of connections the service thread still holds (open, opening or closing). */
	static int32 GetLiveConnectionCount();
};
