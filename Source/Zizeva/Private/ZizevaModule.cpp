#include "Modules/ModuleManager.h"

class FZizevaModule : public IModuleInterface
{
public:
	virtual void StartupModule() override
	{
	}

	virtual void ShutdownModule() override
	{
	}
};

IMPLEMENT_MODULE(FZizevaModule, Zizeva)
