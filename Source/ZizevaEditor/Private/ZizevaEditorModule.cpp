#include "Modules/ModuleManager.h"

class FZizevaEditorModule : public IModuleInterface
{
public:
	virtual void StartupModule() override
	{
	}

	virtual void ShutdownModule() override
	{
	}
};

IMPLEMENT_MODULE(FZizevaEditorModule, ZizevaEditor)
