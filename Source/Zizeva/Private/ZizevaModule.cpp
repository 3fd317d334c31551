#include "Zizeva.h"

#include "HttpModule.h"
#include "Modules/ModuleManager.h"

DEFINE_LOG_CATEGORY(LogZizeva);

/**
 * The runtime module does no work of its own: the editor module creates and releases the runtime services
 * (session, API holder, realtime channel, sync service, sequence lease); loading this module only makes
 * their code available.
 */
class FZizevaModule : public IModuleInterface
{
public:
	virtual void StartupModule() override
	{
		// Uploads, the sign-in's requests and thumbnail downloads are cancelled at the exit through the HTTP module:
		// loaded here, it starts before this module and so shuts down after it.
		FModuleManager::LoadModuleChecked<FHttpModule>(TEXT("HTTP"));
	}
};

IMPLEMENT_MODULE(FZizevaModule, Zizeva)
