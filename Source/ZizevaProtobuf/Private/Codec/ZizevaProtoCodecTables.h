// The tables the direct codec runs on: for each message descriptor of the generated code, built once from
// the descriptor (where each field lives in the struct and how arrays, maps and shared members are reached)
// and the schema in the descriptor pool (wire types, packing, JSON names, enum names, the well-known types).
// Encoding and decoding then walk these tables; no library message is made on the way.
#pragma once

#include "CoreMinimal.h"
#include "HAL/UnrealMemory.h"
#include "ZizevaProtoDesc.h"

#include <string>

namespace ZizevaProtoCodec
{
	/** The protobuf wire types the codec reads and writes. */
	namespace EWire
	{
		enum Type : uint8
		{
			Varint = 0,
			Fixed64 = 1,
			Len = 2,
			StartGroup = 3,
			EndGroup = 4,
			Fixed32 = 5,
		};
	}

	/** How a value is encoded on the wire: the schema's field type, which the struct's kind does not fix. */
	enum class EScalar : uint8
	{
		Int32,
		Int64,
		UInt32,
		UInt64,
		SInt32,
		SInt64,
		Fixed32,
		Fixed64,
		SFixed32,
		SFixed64,
		Float,
		Double,
		Bool,
		Enum,
		String,
		Bytes,
		Message,
	};

	/** Messages whose JSON form is not an object of their fields. */
	enum class EWellKnown : uint8
	{
		None,
		Timestamp,
		Duration,
		FieldMask,
		Struct,
		ListValue,
		Value,
		/** A well-known type the codec has no JSON form for (Any, the wrappers): JSON conversions fail. */
		Unsupported,
	};

	/** What the codec does with a field of the descriptor. */
	enum class EFieldUse : uint8
	{
		/** Converted both ways. */
		Normal,
		/** The schema has no field of this number, or the kind is unknown: written and read as nothing. */
		Skip,
		/** The member's kind does not fit the schema's type: writing fails, reading leaves it alone. */
		Mismatch,
	};

	struct FCodecMessage;

	/**
	 * The binary codec's short ways for the common fields (read and written without presence by oneof
	 * winners, boxes or maps): how the member is held and how it goes on the wire. Generic takes the general way.
	 */
	enum class EFast : uint8
	{
		Generic,
		/** An int32 member as a sign-extended varint (int32, enum). */
		VarInt32,
		/** An int32 member as a zigzag varint (sint32). */
		ZigZag32,
		/** Four bytes of the member as they are (sfixed32, float). */
		Fixed32,
		/** The low 32 bits of a 64-bit member as a varint (uint32). */
		VarUInt32,
		/** The low 32 bits of a 64-bit member as four bytes (fixed32). */
		Fixed32Low,
		/** A 64-bit member as a varint (int64, uint64). */
		VarInt64,
		/** A 64-bit member as a zigzag varint (sint64). */
		ZigZag64,
		/** Eight bytes of the member as they are (fixed64, sfixed64, double). */
		Fixed64,
		Bool,
		String,
		Bytes,
		/** A message held by value. */
		Message,
		/** An array of messages held by value. */
		RepeatedMessage,
		RepeatedString,
	};

	/** The names of an enum's values. */
	struct FCodecEnum
	{
		/** The enum is google.protobuf.NullValue: JSON null. */
		bool bNullValue = false;
		/** (number, name) in declaration order. */
		TArray<TPair<int32, std::string>> Values;

		/** The first name declared for Number, or null. */
		const std::string* NameOf(int32 Number) const;
		/** The number of a name given exactly; false when the enum has no such name. */
		bool NumberOf(const char* Name, int32 Length, int32& OutNumber) const;
	};

	/** One field of a message table. */
	struct FCodecField
	{
		const FProtoFieldDesc* Desc = nullptr;
		uint32 Number = 0;
		uint32 Offset = 0;
		uint32 HasOffset = 0;
		uint32 CaseOffset = 0;
		int32 CaseValue = 0;
		EProtoFieldKind Kind = EProtoFieldKind::Int32;
		EProtoFieldCardinality Cardinality = EProtoFieldCardinality::Single;
		EProtoFieldPresence Presence = EProtoFieldPresence::None;
		EFieldUse Use = EFieldUse::Normal;
		bool bIndirect = false;
		/** A singular field the schema tracks presence of: sent whenever it passes the struct's presence. */
		bool bSchemaPresence = false;
		/** Repeated numbers written as one packed block. */
		bool bPacked = false;
		/** The element's encoding on the wire (for a map, the value's). */
		EScalar Scalar = EScalar::Int32;
		/** The index of the field's oneof among the message's oneofs, or -1. */
		int32 Oneof = -1;
		/** The index of the schema's oneof holding the field (a proto3 optional field's own one included), or -1:
		 *  JSON input may set one member of it once. */
		int32 SchemaOneof = -1;
		/** The element, value or map value message; null otherwise. */
		const FCodecMessage* Message = nullptr;
		const FCodecEnum* Enum = nullptr;
		const FProtoArrayOps* ArrayOps = nullptr;
		const FProtoMapOps* MapOps = nullptr;
		const FProtoBoxedOps* BoxedOps = nullptr;
		// Maps
		EProtoFieldKind KeyKind = EProtoFieldKind::String;
		EScalar KeyScalar = EScalar::String;
		/** A map of messages whose value type the descriptor lacks: it cannot be written, and reading it stops the program. */
		bool bMapValueTypeMissing = false;
		/** The map value's kind is unknown: entries keep a default value. */
		bool bMapValueUnknown = false;
		// Wire
		EFast Fast = EFast::Generic;
		/** The wire type the short way of reading takes, or 0xFF when reading takes the general way
		 *  (messages, oneof members and the Generic fields). */
		uint8 FastReadWire = 0xFF;
		uint8 TagSize = 0;
		uint8 Tag[5] = {};
		// JSON
		/** "\"jsonName\":" */
		std::string JsonKey;
		std::string JsonName;
		std::string ProtoName;
	};

	/** One message: its fields in the descriptor's order and what the schema says of it. */
	struct FCodecMessage
	{
		const FProtoMessageDesc* Desc = nullptr;
		EWellKnown WellKnown = EWellKnown::None;
		std::string FullName;
		TArray<FCodecField> Fields;
		/** The field index for each field number below FieldByNumber.Num(); -1 for none. */
		TArray<int16> FieldByNumber;
		int32 NumOneofs = 0;
		/** Whether decoding must stop the program for a broken map table (the engine's fatal check). */
		bool bBrokenForReading = false;

		const FCodecField* FindByNumber(uint32 Number) const
		{
			if (Number < static_cast<uint32>(FieldByNumber.Num()))
			{
				const int16 Index = FieldByNumber[Number];
				return Index >= 0 ? &Fields[Index] : nullptr;
			}
			return nullptr;
		}

		/** The field a JSON member names, by JSON name or declared name. Hint is the index to try first. */
		const FCodecField* FindByJsonName(const char* Name, int32 Length, int32 Hint) const;

		/** Runs the fatal checks of a table that cannot be read (map of messages without its operations). */
		void CheckReadable() const;
	};

	/**
	 * The table of a message descriptor, built on first use and kept while the descriptor pool lives; null
	 * when the pool lacks the message. Descriptors passed at the top are compared with what the table was
	 * built from, so a descriptor changed since (a table made by hand) gets a table of its own.
	 */
	const FCodecMessage* FindMessageTable(const FProtoMessageDesc& Desc);

	/**
	 * Starts a message afresh before a decode writes into it: empties its arrays and maps and sets its fields
	 * without presence to their defaults. Fields with presence stay as they are until the input sets them.
	 */
	void ResetForDecoding(const FCodecMessage& Table, void* Struct);

	/**
	 * Empties the member the struct's oneof (the one Member belongs to) holds, down to every level below it, and
	 * sets the oneof's case to none; nothing when no member is set. Input that switches a oneof to another member
	 * (or back) starts that member afresh, with nothing left from what an earlier member or occurrence held.
	 */
	void ClearOneof(const FCodecMessage& Table, void* Struct, const FCodecField& Member);

	/** The fatal-check name of a field. */
	inline const ANSICHAR* NameOf(const FProtoFieldDesc& Field)
	{
		return Field.ProtoName ? Field.ProtoName : "<unnamed>";
	}

	template <typename T>
	FORCEINLINE const T& MemberAt(const void* Struct, uint32 Offset)
	{
		return *reinterpret_cast<const T*>(static_cast<const uint8*>(Struct) + Offset);
	}

	template <typename T>
	FORCEINLINE T& MemberAt(void* Struct, uint32 Offset)
	{
		return *reinterpret_cast<T*>(static_cast<uint8*>(Struct) + Offset);
	}

	/**
	 * The value a non-message member of Kind holds, as an integer: the number itself for the integral kinds
	 * (an unsigned 32-bit member's low 32 bits), 0 or 1 for bool, and the bit pattern of a float or double.
	 */
	FORCEINLINE int64 ReadIntegral(EProtoFieldKind Kind, const void* Member)
	{
		switch (Kind)
		{
		case EProtoFieldKind::Int32:
		case EProtoFieldKind::SInt32:
		case EProtoFieldKind::SFixed32:
		case EProtoFieldKind::Enum:
			return *static_cast<const int32*>(Member);
		case EProtoFieldKind::UInt32:
		case EProtoFieldKind::Fixed32:
			// The member is 64 bits wide; the field carries its low 32 bits.
			return static_cast<int64>(static_cast<uint32>(*static_cast<const int64*>(Member)));
		case EProtoFieldKind::Bool:
			return *static_cast<const bool*>(Member) ? 1 : 0;
		case EProtoFieldKind::Float:
		{
			uint32 Bits;
			FMemory::Memcpy(&Bits, Member, 4);
			return Bits;
		}
		default:
		{
			int64 Bits;
			FMemory::Memcpy(&Bits, Member, 8);
			return Bits;
		}
		}
	}

	/** The inverse of ReadIntegral: stores an integer, 0 or 1, or a bit pattern into a non-message member of Kind. */
	FORCEINLINE void WriteIntegral(EProtoFieldKind Kind, int64 Value, void* Member)
	{
		switch (Kind)
		{
		case EProtoFieldKind::Int32:
		case EProtoFieldKind::SInt32:
		case EProtoFieldKind::SFixed32:
		case EProtoFieldKind::Enum:
			*static_cast<int32*>(Member) = static_cast<int32>(Value);
			break;
		case EProtoFieldKind::UInt32:
		case EProtoFieldKind::Fixed32:
			// Zero-extended: 4294967295 stays 4294967295.
			*static_cast<int64*>(Member) = static_cast<int64>(static_cast<uint32>(Value));
			break;
		case EProtoFieldKind::Bool:
			*static_cast<bool*>(Member) = Value != 0;
			break;
		case EProtoFieldKind::Float:
		{
			const uint32 Bits = static_cast<uint32>(Value);
			FMemory::Memcpy(Member, &Bits, 4);
			break;
		}
		default:
			FMemory::Memcpy(Member, &Value, 8);
			break;
		}
	}

	/** The wire type of one value encoded as Scalar. */
	inline EWire::Type WireOf(EScalar Scalar)
	{
		switch (Scalar)
		{
		case EScalar::Fixed64:
		case EScalar::SFixed64:
		case EScalar::Double:
			return EWire::Fixed64;
		case EScalar::Fixed32:
		case EScalar::SFixed32:
		case EScalar::Float:
			return EWire::Fixed32;
		case EScalar::String:
		case EScalar::Bytes:
		case EScalar::Message:
			return EWire::Len;
		default:
			return EWire::Varint;
		}
	}

	/** Messages nest at most this deep in binary input. */
	constexpr int32 MaxBinaryDepth = 100;
	/** Objects and arrays nest at most this deep in JSON input. */
	constexpr int32 MaxJsonDepth = 64;
	/** Messages built in code nest at most this deep when written; deeper ones fail rather than exhaust the stack. */
	constexpr int32 MaxWriteDepth = 2000;
}
