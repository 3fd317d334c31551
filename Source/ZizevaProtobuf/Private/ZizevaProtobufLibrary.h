// The one seam between the protobuf module and the protobuf C++ library. Only this header and its source
// include the library; the pool, the codec and reflection reach it through what is declared here. The library's JSON
// conversion is wrapped so that it keeps our contract where the library is more lenient or differs:
// strict JSON syntax and nesting depth on input, the checks for messages that have no JSON form on output,
// and the escaping of the text produced.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaUpbProtocolRegistry.h"

THIRD_PARTY_INCLUDES_START
#pragma push_macro("check")
#pragma push_macro("verify")
#undef check
#undef verify
#include <google/protobuf/arena.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/util/type_resolver.h>
#pragma pop_macro("verify")
#pragma pop_macro("check")
THIRD_PARTY_INCLUDES_END

#include <string>

/** The library objects behind the opaque pool handle. Members are destroyed in reverse order, the pool last. */
struct FZizevaDefPool
{
	FZizevaDefPool();
	~FZizevaDefPool();

	google::protobuf::DescriptorPool Pool;
	/** Makes the messages of the pool's types; thread-safe. */
	TUniquePtr<google::protobuf::DynamicMessageFactory> Factory;
	/** Resolves type URLs against the pool for the JSON conversion; thread-safe. */
	TUniquePtr<google::protobuf::util::TypeResolver> Resolver;
};

namespace ZizevaProtobufLibrary
{
	using FDescriptor = google::protobuf::Descriptor;
	using FFieldDescriptor = google::protobuf::FieldDescriptor;
	using FFileDescriptor = google::protobuf::FileDescriptor;
	using FMessage = google::protobuf::Message;
	using FArena = google::protobuf::Arena;

	inline const FDescriptor* ToDescriptor(const FZizevaMessageDef* Def)
	{
		return reinterpret_cast<const FDescriptor*>(Def);
	}

	inline const FZizevaMessageDef* ToMessageDef(const FDescriptor* Descriptor)
	{
		return reinterpret_cast<const FZizevaMessageDef*>(Descriptor);
	}

	inline const FFileDescriptor* ToFileDescriptor(const FZizevaFileDef* Def)
	{
		return reinterpret_cast<const FFileDescriptor*>(Def);
	}

	inline const FZizevaFileDef* ToFileDef(const FFileDescriptor* File)
	{
		return reinterpret_cast<const FZizevaFileDef*>(File);
	}

	/** A new empty message of Descriptor's type allocated in Arena, or null. */
	FMessage* NewMessage(FZizevaDefPool& Pool, const FDescriptor* Descriptor, FArena& Arena);

	/** Messages nest at most this deep in binary input. */
	constexpr int32 MaxBinaryDepth = 100;

	/** Parses one whole binary message into Message (unknown fields are kept). False on malformed input,
	 *  a string that is not UTF-8, or messages nested deeper than RecursionLimit. Writes no log. */
	bool ParseBinary(FMessage& Message, const uint8* Data, int32 Size, int32 RecursionLimit = MaxBinaryDepth);

	/** Encodes Message in the binary format. False when the encoding would not fit an engine array. */
	bool SerializeBinary(const FMessage& Message, std::string& OutBytes);

	enum class EJsonStyle : uint8
	{
		/** The canonical mapping: lowerCamel JSON names, fields at their default left out, enums by name. */
		Canonical,
		/** Every field without presence written, at its default when unset, under its declared name. */
		Template,
	};

	/**
	 * Encodes Message as compact JSON text. False, with the reason in OutError, when the message has no JSON
	 * form: a Value with no kind or with a number JSON cannot express, a Timestamp or Duration out of range, a
	 * FieldMask path that does not convert to lowerCamel, an Any whose type the pool cannot resolve.
	 */
	bool EncodeJson(FZizevaDefPool& Pool, const FMessage& Message, EJsonStyle Style, std::string& OutText, std::string& OutError);

	/**
	 * Decodes one JSON value (UTF-8) of Message's type into Message, which is empty. Strict RFC 8259 syntax,
	 * at most 64 nested objects and arrays, member names by JSON name or declared name, well-known types in
	 * their own JSON forms only, no empty string for a number. False with the reason in OutError (empty for
	 * empty input).
	 */
	bool DecodeJson(FZizevaDefPool& Pool, const char* Text, int32 Size, FMessage& Message, std::string& OutError);
}
