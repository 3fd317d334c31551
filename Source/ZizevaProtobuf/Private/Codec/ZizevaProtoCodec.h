// The direct codec: protobuf binary and the protobuf JSON mapping straight between a generated struct and
// its encoding, driven by the message's table (ZizevaProtoCodecTables.h).
//
// Decoding writes into the struct only once the whole input has been checked, so a failed decode leaves the
// struct as it was. Decoding a message clears its arrays and maps and resets its plain fields before it
// writes what the input holds; fields with presence that the input lacks are left alone.
#pragma once

#include "Codec/ZizevaProtoCodecTables.h"

#include <string>

namespace ZizevaProtoCodec
{
	/** Appends the binary encoding of the struct to Out; on failure Out is as it was. */
	bool EncodeBinary(const FCodecMessage& Table, const void* Struct, TArray<uint8>& Out);

	/** Decodes one whole binary message into the struct. */
	bool DecodeBinary(const FCodecMessage& Table, void* Struct, const uint8* Data, int32 Size);

	/** Writes the struct as compact JSON text (UTF-8) into Out, replacing its content; false when it has no JSON form. */
	bool EncodeJson(const FCodecMessage& Table, const void* Struct, std::string& Out);

	/** Decodes one JSON value (UTF-8) of the message's type into the struct. */
	bool DecodeJson(const FCodecMessage& Table, void* Struct, const char* Text, int32 Size);
}
