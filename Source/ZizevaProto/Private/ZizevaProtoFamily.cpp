/*
 * Converts whole messages to and from protobuf binary through the runtime, with a new writer or
 * reader per call.
 */
#include "ZizevaProtoFamily.h"

#include "ZizevaProtoRuntime.h"
#include "ZizevaProtoWire.h"

namespace ZizevaProtoFamily
{
	bool ToProtoBytes(const FProtoMessageDesc& Desc, const void* Message, TArray<uint8>& OutBytes)
	{
		FProtoWriter Writer;
		if (!FProtoRuntime::Serialize(Desc, Message, Writer, EConnectWireFormat::Proto))
		{
			OutBytes.Reset();
			return false;
		}
		// Reached only after Serialize succeeds, so a partial encoding never gets to the caller.
		OutBytes = MoveTemp(Writer.Bytes());
		return true;
	}

	bool FromProtoBytes(const FProtoMessageDesc& Desc, void* Message, TArrayView<const uint8> Bytes)
	{
		FProtoReader Reader(Bytes);
		return FProtoRuntime::Deserialize(Desc, Message, Reader, EConnectWireFormat::Proto);
	}
}
