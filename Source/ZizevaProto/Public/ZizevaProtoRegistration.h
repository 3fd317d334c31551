// Start-up and shut-down work of the ZizevaProto module, exported for the module and for tests.
#pragma once

#include "CoreMinimal.h"

/** Registers the module's .proto files in the descriptor pool, each after the files it imports. A file
 *  registered before (an earlier start-up) is skipped by the pool. */
ZIZEVAPROTO_API void ZizevaProto_RegisterUpbDescriptors();

/** Registers every message struct of the module in FProtoStructRegistry under its message's full name,
 *  replacing entries already registered under those names. Game thread only. */
ZIZEVAPROTO_API void ZizevaProto_RegisterProtoStructs();

/** Removes the entries of ZizevaProto_RegisterProtoStructs by name; the descriptors stay in the pool. Game
 *  thread only. */
ZIZEVAPROTO_API void ZizevaProto_UnregisterProtoStructs();
