#include "HttpModule.h"

#include "CurlHttp.h"
#include "HttpManager.h"
#include "CoreGlobals.h"
#include "Modules/ModuleManager.h"

IMPLEMENT_MODULE(FHttpModule, HTTP)

FHttpModule& FHttpModule::Get()
{
	// Loaded on the game thread the first time; other threads get the loaded module.
	const FName ModuleName(TEXT("HTTP"));
	if (!IsInGameThread())
	{
		if (FHttpModule* Loaded = FModuleManager::GetModulePtr<FHttpModule>(ModuleName))
		{
			return *Loaded;
		}
	}
	return FModuleManager::LoadModuleChecked<FHttpModule>(ModuleName);
}

void FHttpModule::StartupModule()
{
	HttpManager = new FHttpManager;
}

void FHttpModule::ShutdownModule()
{
	if (HttpManager)
	{
		// The requests still pending finish, or are cancelled, and their completions run before the module goes.
		HttpManager->Flush(EHttpFlushReason::Shutdown);
		HttpManager->Shutdown();
		delete HttpManager;
		HttpManager = nullptr;
	}
}

FHttpManager& FHttpModule::GetHttpManager()
{
	check(HttpManager);
	return *HttpManager;
}

FHttpRequestRef FHttpModule::CreateRequest()
{
	return MakeShared<FCurlHttpRequest>();
}
