#include "Modules/ModuleManager.h"
#include "WebSocketsModule.h"
#include "ZizevaUpbProtocolRegistry.h"

#include "Centrifuge/ZizevaCentrifugeLog.h"
#include "Centrifuge/ZizevaCentrifugeSchema.inl"

DEFINE_LOG_CATEGORY(LogZizevaCentrifuge);

class FZizevaCentrifugeModule : public IModuleInterface
{
public:
	virtual void StartupModule() override
	{
		// A realtime connection closes at the exit with a close frame through the WebSockets module: loaded here, it
		// starts before this module and so shuts down after it.
		FModuleManager::LoadModuleChecked<FWebSocketsModule>(TEXT("WebSockets"));

		// The published Centrifuge client protocol, so that its messages can be found by full name (traffic
		// views, JSON renderings). The client itself reads and writes the wire by hand.
		ZizevaProtobuf_RegisterFileDescriptorBase64(ZizevaCentrifugeClientProtoBase64, ZizevaCentrifugeClientProtoBase64Length, "centrifuge/client.proto");
	}

	virtual void ShutdownModule() override
	{
		// The schema stays in the pool until the protobuf module frees it.
	}
};

IMPLEMENT_MODULE(FZizevaCentrifugeModule, ZizevaCentrifuge)
