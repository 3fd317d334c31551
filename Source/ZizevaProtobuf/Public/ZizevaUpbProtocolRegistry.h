// The process-wide descriptor pool: the schema of every .proto file the plugin speaks. Modules register
// their serialized FileDescriptorProto messages at start-up; the codec and reflection find message
// definitions in it by full name. The handles are opaque: they stay valid until
// ZizevaProtobuf_ShutdownDescriptors frees the pool, and callers never free them.
#pragma once

#include "CoreMinimal.h"

/** The descriptor pool. */
struct FZizevaDefPool;
/** One message definition of the pool. */
struct FZizevaMessageDef;
/** One file of the pool. */
struct FZizevaFileDef;

/** The pool, or null before the first creating call and after shut-down. Never creates the pool. */
ZIZEVAPROTOBUF_API FZizevaDefPool* ZizevaProtobuf_DefPool();

/**
 * The definition of the message with this full protobuf name ("google.protobuf.Duration"; exact,
 * case-sensitive), or null when the pool holds none. Creates the pool if needed. FullName must not be null.
 */
ZIZEVAPROTOBUF_API const FZizevaMessageDef* ZizevaProtobuf_FindMessageDef(const ANSICHAR* FullName);

/** Creates the pool if it does not exist yet. Registers no file. */
ZIZEVAPROTOBUF_API void ZizevaProtobuf_RegisterCoreDescriptors();

/**
 * Adds one serialized FileDescriptorProto to the pool unless a file was registered under the same name
 * before (names compare without regard to case; a null or empty name is keyed by the data's address).
 * Its imports must be registered first. A descriptor that does not parse or that the pool refuses stops
 * the process: registered descriptors are compiled into the plugin. Null data or Size <= 0 adds nothing.
 */
ZIZEVAPROTOBUF_API void ZizevaProtobuf_RegisterFileDescriptor(const uint8* Data, int32 Size, const ANSICHAR* Name);

/** As ZizevaProtobuf_RegisterFileDescriptor, for the standard base64 text of the descriptor. */
ZIZEVAPROTOBUF_API void ZizevaProtobuf_RegisterFileDescriptorBase64(const ANSICHAR* Base64, int32 Length, const ANSICHAR* Name);

/** Forgets every registration and frees the pool; a later creating call starts a new, empty pool. */
ZIZEVAPROTOBUF_API void ZizevaProtobuf_ShutdownDescriptors();
