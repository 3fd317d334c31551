// Run-time lookup of generated message structs by protobuf full name or by engine reflection struct, with
// type-erased conversions to and from protobuf binary and JSON.
#pragma once

#include "CoreMinimal.h"

class UScriptStruct;

/** A registered message struct: its reflection struct and four conversions on an untyped instance of it. */
struct FProtoStructEntry
{
	/** The message's engine reflection struct; an entry without one cannot be found by struct. */
	UScriptStruct* Struct = nullptr;

	/** Encodes the message at Message into protobuf binary; false with OutBytes emptied on failure. */
	bool (*ToProtoBytes)(const void* Message, TArray<uint8>& OutBytes) = nullptr;

	/** Resets the message at Message and decodes protobuf binary into it. */
	bool (*FromProtoBytes)(TArrayView<const uint8> Bytes, void* Message) = nullptr;

	/** Renders the message at Message as JSON text. */
	FString (*ToJson)(const void* Message) = nullptr;

	/** Resets the message at Message and parses JSON text into it. */
	bool (*FromJson)(const FString& Json, void* Message) = nullptr;
};

/**
 * The process's registry of message structs, keyed by protobuf full name (compared ignoring case). Game
 * thread only. A returned entry pointer stays valid until the next Register or Unregister; keep a copy.
 */
namespace FProtoStructRegistry
{
	/** Stores a copy of Entry under FullName, replacing any entry under that name in any letter case. */
	ZIZEVAPROTOBUF_API void Register(const FString& FullName, const FProtoStructEntry& Entry);

	/** Removes the entry under FullName, if any. */
	ZIZEVAPROTOBUF_API void Unregister(const FString& FullName);

	/** The entry under FullName, or null. */
	ZIZEVAPROTOBUF_API const FProtoStructEntry* Find(const FString& FullName);

	/** The entry last registered with Struct, or null; on success OutFullName (when given) receives its name. */
	ZIZEVAPROTOBUF_API const FProtoStructEntry* FindByStruct(const UScriptStruct* Struct, FString* OutFullName = nullptr);
}
