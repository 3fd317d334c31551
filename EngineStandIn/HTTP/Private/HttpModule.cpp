#include "HttpModule.h"

#include "CurlHttp.h"
#include "HttpManager.h"
#include "CoreGlobals.h"
#include "Misc/ConfigCacheIni.h"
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
	// The [HTTP] section of the engine configuration may give other timeouts, as floats; they are read here, and each
	// request takes the module's values as it is processed. (The engine's module reads them again when that section
	// changes, as a hotfix changes it; nothing changes the configuration of a running module here, and a test that
	// changes it starts the module again.)
	if (GConfig)
	{
		GConfig->GetFloat(TEXT("HTTP"), TEXT("HttpConnectionTimeout"), HttpConnectionTimeout, GEngineIni);
		GConfig->GetFloat(TEXT("HTTP"), TEXT("HttpActivityTimeout"), HttpActivityTimeout, GEngineIni);
		GConfig->GetFloat(TEXT("HTTP"), TEXT("HttpTotalTimeout"), HttpTotalTimeout, GEngineIni);
	}
	HttpManager = new FHttpManager;
}

void FHttpModule::ShutdownModule()
{
	if (HttpManager)
	{
		// As the engine's module does: the manager's Shutdown unbinds the completions of what is still pending, waits
		// for it within the shut-down's limits and stops; no completion runs in a module that shut down before.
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
