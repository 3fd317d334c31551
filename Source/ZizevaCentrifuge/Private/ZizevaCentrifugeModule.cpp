#include "Modules/ModuleManager.h"

class FZizevaCentrifugeModule : public IModuleInterface
{
public:
	virtual void StartupModule() override
	{
	}

	virtual void ShutdownModule() override
	{
	}
};

IMPLEMENT_MODULE(FZizevaCentrifugeModule, ZizevaCentrifuge)
