#include "Modules/ModuleManager.h"

#include "Traffic/ZizevaTrafficConsole.h"
#include "ZizevaProtobufLog.h"
#include "ZizevaUpbProtocolRegistry.h"

DEFINE_LOG_CATEGORY(LogZizevaProtobuf);

class FZizevaProtobufModule : public IModuleInterface
{
public:
	virtual void StartupModule() override
	{
		// The descriptor pool exists before any other module registers its .proto files in it.
		ZizevaProtobuf_RegisterCoreDescriptors();

		DumpCommand = ZizevaTrafficConsole::MakeDumpCommand();
		EnableCommand = ZizevaTrafficConsole::MakeEnableCommand();
		DisableCommand = ZizevaTrafficConsole::MakeDisableCommand();
		ClearCommand = ZizevaTrafficConsole::MakeClearCommand();
	}

	virtual void ShutdownModule() override
	{
		// Destroying a command unregisters it.
		DumpCommand.Reset();
		EnableCommand.Reset();
		DisableCommand.Reset();
		ClearCommand.Reset();

		ZizevaProtobuf_ShutdownDescriptors();
	}

private:
	TUniquePtr<FAutoConsoleCommand> DumpCommand;
	TUniquePtr<FAutoConsoleCommand> EnableCommand;
	TUniquePtr<FAutoConsoleCommand> DisableCommand;
	TUniquePtr<FAutoConsoleCommand> ClearCommand;
};

IMPLEMENT_MODULE(FZizevaProtobufModule, ZizevaProtobuf)
