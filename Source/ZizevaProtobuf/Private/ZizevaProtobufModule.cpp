#include "Modules/ModuleManager.h"

class FZizevaProtobufModule : public IModuleInterface
{
public:
	virtual void StartupModule() override
	{
	}

	virtual void ShutdownModule() override
	{
	}
};

IMPLEMENT_MODULE(FZizevaProtobufModule, ZizevaProtobuf)
