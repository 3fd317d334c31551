// The two routines behind ZizevaJsonToStruct, for the module's own callers (the uploader's request building).
#pragma once

#include "CoreMinimal.h"
#include "google/protobuf/ZizevaGoogleProtobufStruct.h"

class FJsonObject;
class FJsonValue;

/** The object conversion: one field per member, in the member map's order. */
FZizevaGoogleProtobufStruct JsonObjectToStruct(const TSharedPtr<FJsonObject>& Object);

/** The value conversion: kind for kind; an empty pointer, None and Null give the null value. */
FZizevaGoogleProtobufValue JsonValueToProtoValue(const TSharedPtr<FJsonValue>& Value);
