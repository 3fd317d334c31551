// The platform's socket layer: creates and destroys sockets and addresses and names socket errors.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Logging/LogMacros.h"
#include "Templates/SharedPointer.h"
#include "UObject/NameTypes.h"
#include "IPAddress.h"
#include "SocketTypes.h"

class FSocket;

SOCKETS_API DECLARE_LOG_CATEGORY_EXTERN(LogSockets, Log, All);

/** The name of the platform's own socket subsystem. */
#ifndef PLATFORM_SOCKETSUBSYSTEM
#define PLATFORM_SOCKETSUBSYSTEM FName(NAME_None)
#endif

class SOCKETS_API ISocketSubsystem
{
public:
	/** The named subsystem; NAME_None (PLATFORM_SOCKETSUBSYSTEM) is the platform's. Null for an unknown name. */
	static ISocketSubsystem* Get(const FName& SubsystemName = NAME_None);

	virtual ~ISocketSubsystem() = default;

	/**
	 * Creates a socket. SocketType is "Stream" (TCP) or "DGram" (UDP); ProtocolName NAME_None or "IPv4"
	 * (this platform layer speaks IPv4 only). Null on failure.
	 */
	virtual FSocket* CreateSocket(const FName& SocketType, const FString& SocketDescription, const FName& ProtocolName) = 0;
	FSocket* CreateSocket(const FName& SocketType, const FString& SocketDescription, bool /*bForceUDP*/ = false)
	{
		return CreateSocket(SocketType, SocketDescription, FName(NAME_None));
	}

	/** Closes and deletes a socket this subsystem created. */
	virtual void DestroySocket(FSocket* Socket) = 0;

	/** A new address (0.0.0.0, port 0). */
	virtual TSharedRef<FInternetAddr> CreateInternetAddr() = 0;

	/** The last socket error of the calling thread. */
	virtual ESocketErrors GetLastErrorCode() = 0;

	/** Maps a platform error number to the engine's code. */
	virtual ESocketErrors TranslateErrorCode(int32 Code) = 0;

	/** The name of an error code ("SE_EADDRINUSE"); SE_GET_LAST_ERROR_CODE names the calling thread's last error. */
	virtual const TCHAR* GetSocketError(ESocketErrors Code = SE_GET_LAST_ERROR_CODE) = 0;

	virtual const TCHAR* GetSocketAPIName() const = 0;

	virtual bool HasNetworkDevice() = 0;
};
