#include "WebSocketsModule.h"

#include "LwsWebSocket.h"
#include "LwsWebSocketsManager.h"
#include "CoreGlobals.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInWebSockets.h"
#include "WebSocketsLog.h"

DEFINE_LOG_CATEGORY(LogWebSockets);

namespace
{
	FStandInWebSockets::FSocketFactory& SocketFactory()
	{
		static FStandInWebSockets::FSocketFactory Factory;
		return Factory;
	}
}

FWebSocketsModule& FWebSocketsModule::Get()
{
	// Loaded on the game thread the first time; other threads get the loaded module.
	const FName ModuleName(TEXT("WebSockets"));
	if (!IsInGameThread())
	{
		if (FWebSocketsModule* Loaded = FModuleManager::GetModulePtr<FWebSocketsModule>(ModuleName))
		{
			return *Loaded;
		}
	}
	return FModuleManager::LoadModuleChecked<FWebSocketsModule>(ModuleName);
}

TSharedRef<IWebSocket> FWebSocketsModule::CreateWebSocket(const FString& Url, const TArray<FString>& Protocols, const TMap<FString, FString>& UpgradeHeaders)
{
	if (SocketFactory())
	{
		return SocketFactory()(Url, Protocols, UpgradeHeaders);
	}
	return MakeShared<FLwsWebSocket>(Url, Protocols, UpgradeHeaders);
}

TSharedRef<IWebSocket> FWebSocketsModule::CreateWebSocket(const FString& Url, const FString& Protocol, const TMap<FString, FString>& UpgradeHeaders)
{
	TArray<FString> Protocols;
	if (!Protocol.IsEmpty())
	{
		Protocols.Add(Protocol);
	}
	return CreateWebSocket(Url, Protocols, UpgradeHeaders);
}

void FWebSocketsModule::StartupModule()
{
}

void FWebSocketsModule::ShutdownModule()
{
	FLwsWebSocketsManager::Get().Shutdown();
}

void FStandInWebSockets::SetSocketFactory(FSocketFactory Factory)
{
	SocketFactory() = MoveTemp(Factory);
}

bool FStandInWebSockets::SetTrustedCertificatesFile(const FString& PemPath)
{
	return FLwsWebSocketsManager::Get().SetTrustedCertificatesFile(std::string(TCHAR_TO_UTF8(*PemPath)));
}

int32 FStandInWebSockets::GetLiveConnectionCount()
{
	return FLwsWebSocketsManager::Get().GetLiveConnectionCount();
}

IMPLEMENT_MODULE(FWebSocketsModule, WebSockets)
