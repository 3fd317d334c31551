// Settings of the WebSockets stand-in that a test or the host chooses.
#pragma once

#include "CoreMinimal.h"

struct WEBSOCKETS_API FStandInWebSockets
{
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
