#include "HttpModule.h"
#include "Modules/ModuleManager.h"

class FZizevaConnectModule : public IModuleInterface
{
public:
	virtual void StartupModule() override
	{
		// The calls still on their way at the exit are finished or cancelled through the HTTP module: loaded here,
		// it starts before this module and so shuts down after it.
		FModuleManager::LoadModuleChecked<FHttpModule>(TEXT("HTTP"));
	}

	virtual void ShutdownModule() override
	{
	}
};

IMPLEMENT_MODULE(FZizevaConnectModule, ZizevaConnect)
