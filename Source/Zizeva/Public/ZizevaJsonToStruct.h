// Conversion of a JSON object that the plugin builds for itself (capture facts, command results, upload
// metadata) into a google.protobuf.Struct, for the Struct fields of RPC messages.
#pragma once

#include "CoreMinimal.h"
#include "google/protobuf/ZizevaGoogleProtobufStruct.h"

class FJsonObject;

/**
 * One Struct field per member of the object, kind for kind: strings, numbers (as doubles), booleans, nested
 * objects and arrays; JSON null, and an empty value pointer, become the null value. An empty object pointer
 * gives an empty Struct. The result shares nothing with the input.
 */
ZIZEVA_API FZizevaGoogleProtobufStruct ZizevaJsonToStruct(const TSharedPtr<FJsonObject>& Object);
