#include "Modules/ModuleManager.h"

#include "ZizevaProtoRegistration.h"

class FZizevaProtoModule : public IModuleInterface
{
public:
	virtual void StartupModule() override
	{
		// Descriptors first, so that every struct that can be found in the registry can also be converted.
		ZizevaProto_RegisterUpbDescriptors();
		ZizevaProto_RegisterProtoStructs();
	}

	virtual void ShutdownModule() override
	{
		// The descriptors stay in the pool until the protobuf module frees it.
		ZizevaProto_UnregisterProtoStructs();
	}
};

IMPLEMENT_MODULE(FZizevaProtoModule, ZizevaProto)
