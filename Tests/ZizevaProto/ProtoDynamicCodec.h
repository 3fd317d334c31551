// The struct codec the protobuf module had before it wrote structs directly: through libprotobuf dynamic
// messages. The tests hold the direct codec to it, byte for byte and text for text.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaProtoDesc.h"
#include "ZizevaProtoWire.h"

namespace ZizevaProtoTest::FDynamicCodec
{
	bool Serialize(const FProtoMessageDesc& Desc, const void* Struct, FProtoWriter& Writer, EConnectWireFormat::Type Format);
	bool Deserialize(const FProtoMessageDesc& Desc, void* Struct, FProtoReader& Reader, EConnectWireFormat::Type Format);
	FString ToJson(const FProtoMessageDesc& Desc, const void* Struct);
	bool FromJson(const FProtoMessageDesc& Desc, void* Struct, const FString& Json);
}
