#include "HttpModule.h"

#include "CurlHttp.h"
#include "HttpManager.h"
#include "Modules/ModuleManager.h"

IMPLEMENT_MODULE(FHttpModule, HTTP)

FHttpModule& FHttpModule::Get()
{
	return FModuleManager::LoadModuleChecked<FHttpModule>(TEXT("HTTP"));
}

void FHttpModule::StartupModule()
{
	HttpManager = new FHttpManager;
}

void FHttpModule::ShutdownModule()
{
	if (HttpManager)
	{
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
