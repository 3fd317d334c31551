#include "Zizeva.h"

#include "Modules/ModuleManager.h"

DEFINE_LOG_CATEGORY(LogZizeva);

/**
 * The runtime module does no work of its own: the editor module creates and releases the runtime services
 * (session, API holder, realtime channel, sync service, sequence lease); loading this module only makes
 * their code available.
 */
class FZizevaModule : public IModuleInterface
{
};

IMPLEMENT_MODULE(FZizevaModule, Zizeva)
