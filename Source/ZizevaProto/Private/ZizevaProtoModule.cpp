#include "Modules/ModuleManager.h"

class FZizevaProtoModule : public IModuleInterface
{
public:
	virtual void StartupModule() override
	{
	}

	virtual void ShutdownModule() override
	{
	}
};

IMPLEMENT_MODULE(FZizevaProtoModule, ZizevaProto)
