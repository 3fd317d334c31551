// The WebSockets module: makes client sockets for ws:// and wss:// URLs. The connections run on one service
// thread of the module; their events are handed to the game thread, which runs them when the core ticker
// ticks.
#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"

class IWebSocket;

class WEBSOCKETS_API FWebSocketsModule : public IModuleInterface
{
public:
	/** The module, loaded on first use. */
	static FWebSocketsModule& Get();

	/**
	 * A new socket for Url, not connected. Protocols are offered as the subprotocol list; UpgradeHeaders go
	 * into the opening request.
	 */
	TSharedRef<IWebSocket> CreateWebSocket(const FString& Url, const TArray<FString>& Protocols, const TMap<FString, FString>& UpgradeHeaders = TMap<FString, FString>());

	/** The same with at most one subprotocol (none for an empty Protocol). */
	TSharedRef<IWebSocket> CreateWebSocket(const FString& Url, const FString& Protocol = FString(), const TMap<FString, FString>& UpgradeHeaders = TMap<FString, FString>());

	virtual void StartupModule() override;
	virtual void ShutdownModule() override;
};
