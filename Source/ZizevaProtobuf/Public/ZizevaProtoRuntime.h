// The runtime codec: converts any generated message struct to and from protobuf binary and the protobuf JSON
// mapping by walking the struct's static descriptor against the schema in the descriptor pool. No message
// has conversion code of its own. A conversion reports failure only by its result and never logs.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaProtoDesc.h"
#include "ZizevaProtoWire.h"

namespace FProtoRuntime
{
	/**
	 * Encodes the struct at Struct (described by Desc) and appends the encoding to Writer: the binary message,
	 * or the JSON text's UTF-8 bytes without a terminator. On failure nothing is appended.
	 */
	ZIZEVAPROTOBUF_API bool Serialize(const FProtoMessageDesc& Desc, const void* Struct, FProtoWriter& Writer, EConnectWireFormat::Type Format);

	/**
	 * Decodes the reader's remaining bytes as one whole message into the struct. Writes only what the input
	 * holds (callers reset the struct first). On success the reader is moved to its end; on failure the
	 * struct and the reader's position are untouched.
	 */
	ZIZEVAPROTOBUF_API bool Deserialize(const FProtoMessageDesc& Desc, void* Struct, FProtoReader& Reader, EConnectWireFormat::Type Format);

	/** The struct as compact JSON text, or an empty string when it cannot be encoded. */
	ZIZEVAPROTOBUF_API FString ToJson(const FProtoMessageDesc& Desc, const void* Struct);

	/** Deserialize with the JSON format over Json converted to UTF-8. */
	ZIZEVAPROTOBUF_API bool FromJson(const FProtoMessageDesc& Desc, void* Struct, const FString& Json);
}
