// What the generated sources of the module share: the bodies of the family methods that are more than a
// forwarding call, the operation table of the case-sensitive map members, the struct registry's adapters
// and the registration row.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaProtoDesc.h"
#include "ZizevaProtoMapKeys.h"

class UScriptStruct;

// The generated descriptor tables take member offsets with offsetof. The message structs hold engine
// containers, which need not have standard layout; offsetof is exact for them on the engine's compilers.
#if defined(__GNUC__)
#define ZIZEVA_PROTO_BEGIN_STRUCT_OFFSETS \
	_Pragma("GCC diagnostic push") \
	_Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
#define ZIZEVA_PROTO_END_STRUCT_OFFSETS _Pragma("GCC diagnostic pop")
#else
#define ZIZEVA_PROTO_BEGIN_STRUCT_OFFSETS
#define ZIZEVA_PROTO_END_STRUCT_OFFSETS
#endif

namespace ZizevaProtoFamily
{
	/** Encodes the message in protobuf binary into a fresh writer and moves its bytes into OutBytes; on
	 *  failure OutBytes is emptied (its allocation kept) and the result is false. */
	bool ToProtoBytes(const FProtoMessageDesc& Desc, const void* Message, TArray<uint8>& OutBytes);

	/** Decodes the whole of Bytes, read in place, as protobuf binary into the message (which the caller
	 *  has reset). */
	bool FromProtoBytes(const FProtoMessageDesc& Desc, void* Message, TArrayView<const uint8> Bytes);
}

/** The operation table of a map member keyed by FString with exact key matching. */
template <typename ValueType>
struct TProtoCaseSensitiveMapOps
{
	using FMap = TMap<FString, ValueType, FDefaultSetAllocator, TProtoCaseSensitiveKeyFuncs<ValueType>>;

	static int32 Num(const void* Map)
	{
		return static_cast<const FMap*>(Map)->Num();
	}

	static void ForEach(const void* Map, void* Context, FProtoMapOps::FVisitor Visitor)
	{
		for (const auto& Pair : *static_cast<const FMap*>(Map))
		{
			Visitor(&Pair.Key, &Pair.Value, Context);
		}
	}

	static void* Add(void* Map, const void* Key, const void* Value)
	{
		return &static_cast<FMap*>(Map)->Add(*static_cast<const FString*>(Key), *static_cast<const ValueType*>(Value));
	}

	static void Reset(void* Map)
	{
		static_cast<FMap*>(Map)->Reset();
	}

	static void* EmplaceDefaultAt(void* Map, const void* Key)
	{
		return &static_cast<FMap*>(Map)->Add(*static_cast<const FString*>(Key));
	}

	static void* AddMoved(void* Map, void* Key, void* Value)
	{
		return &static_cast<FMap*>(Map)->Add(MoveTemp(*static_cast<FString*>(Key)), MoveTemp(*static_cast<ValueType*>(Value)));
	}

	static void* EmplaceDefaultAtMoved(void* Map, void* Key)
	{
		return &static_cast<FMap*>(Map)->Add(MoveTemp(*static_cast<FString*>(Key)));
	}

	static constexpr FProtoMapOps Table = {&Num, &ForEach, &Add, &Reset, &EmplaceDefaultAt, &AddMoved, &EmplaceDefaultAtMoved};
};

/** The four conversions of a struct registry entry, on an untyped pointer to a MessageType. */
template <typename MessageType>
struct TZizevaProtoStructAdapters
{
	static bool ToProtoBytes(const void* Message, TArray<uint8>& OutBytes)
	{
		return static_cast<const MessageType*>(Message)->ToProtoBytes(OutBytes);
	}

	static bool FromProtoBytes(TArrayView<const uint8> Bytes, void* Message)
	{
		return MessageType::FromProtoBytes(Bytes, *static_cast<MessageType*>(Message));
	}

	static FString ToJson(const void* Message)
	{
		return static_cast<const MessageType*>(Message)->ToJson();
	}

	static bool FromJson(const FString& Json, void* Message)
	{
		return MessageType::FromJson(Json, *static_cast<MessageType*>(Message));
	}
};

/** One message struct of the registration list. */
struct FZizevaProtoStructRow
{
	const TCHAR* FullName;
	UScriptStruct* (*StaticStruct)();
	bool (*ToProtoBytes)(const void* Message, TArray<uint8>& OutBytes);
	bool (*FromProtoBytes)(TArrayView<const uint8> Bytes, void* Message);
	FString (*ToJson)(const void* Message);
	bool (*FromJson)(const FString& Json, void* Message);
};
