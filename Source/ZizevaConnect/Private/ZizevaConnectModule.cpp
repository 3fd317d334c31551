#include "Modules/ModuleManager.h"

class FZizevaConnectModule : public IModuleInterface
{
public:
	virtual void StartupModule() override
	{
	}

	virtual void ShutdownModule() override
	{
	}
};

IMPLEMENT_MODULE(FZizevaConnectModule, ZizevaConnect)
