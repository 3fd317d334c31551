// Static descriptors of the generated message structs: which member holds which field number, in what
// representation, how presence is recorded, and through which functions arrays, maps and shared-pointer
// members are reached. The runtime codec walks them; the generated module instantiates them. Wire types,
// JSON names and enum names are not repeated here: they come from the schema in the descriptor pool, where
// the codec finds each message by FullName and each field by Number.
#pragma once

#include "CoreTypes.h"

/** Wire format of an encoded message. Every value other than Json selects the protobuf binary format. */
namespace EConnectWireFormat
{
	enum Type : uint8
	{
		/** Protobuf binary. */
		Proto = 0,
		/** The protobuf JSON mapping, as UTF-8 text. */
		Json = 1,
	};
}

/** Representation of a field's value in the struct (for a map, of the map's value). */
enum class EProtoFieldKind : uint8
{
	Int32 = 0,    // int32
	Int64 = 1,    // int64
	UInt32 = 2,   // int64; reading zero-extends the 32-bit value, writing sends the low 32 bits
	UInt64 = 3,   // 64-bit integer, copied bit for bit
	SInt32 = 4,   // int32
	SInt64 = 5,   // int64
	Fixed32 = 6,  // int64, as UInt32
	Fixed64 = 7,  // 64-bit integer, copied bit for bit
	SFixed32 = 8, // int32
	SFixed64 = 9, // int64
	Float = 10,   // float
	Double = 11,  // double
	Bool = 12,    // bool
	Enum = 13,    // int32 holding the enum value's number; numbers the enum does not name pass through
	String = 14,  // FString, converted to and from UTF-8
	Bytes = 15,   // TArray<uint8>
	Message = 16, // the message struct by value, or a thread-safe shared pointer to it when bIndirect
};

/** Whether a field holds one value, an array (TArray, through ArrayOps) or a map (TMap, through MapOps). */
enum class EProtoFieldCardinality : uint8
{
	Single = 0,
	Repeated = 1,
	Map = 2,
};

/** How the presence of a single value is recorded. */
enum class EProtoFieldPresence : uint8
{
	/** No presence of its own: plain scalars, strings and bytes, and every repeated and map field. */
	None = 0,
	/** A field declared optional: the bool at HasOffset says whether it is set. */
	Optional = 1,
	/** A member of a real oneof: the int32 at CaseOffset holds the CaseValue of the member that is set, 0 when none. */
	Oneof = 2,
	/** A plain single message field: the bool at HasOffset records that it is set; a clear flag does not hide a non-empty message. */
	SubMessage = 3,
};

/** Operations on a TArray member, one table per element type. Each takes a pointer to the member. */
struct FProtoArrayOps
{
	/** Element count. */
	int32 (*Num)(const void* Array);
	/** The element at Index, which is in range. */
	const void* (*At)(const void* Array, int32 Index);
	/** Appends one default-constructed element and returns it. */
	void* (*AddDefaulted)(void* Array);
	/** Destroys every element; the allocation stays. */
	void (*Reset)(void* Array);
	/** Makes room for at least Count elements in all. */
	void (*Reserve)(void* Array, int32 Count);
	/** The size of one element: element Index lies ElementSize * Index bytes after element 0. */
	uint32 ElementSize;
};

/** Operations on a TMap member, one table per map type. Each takes a pointer to the member. */
struct FProtoMapOps
{
	/** Called once per entry with the key, the value and the caller's context. */
	typedef void (*FVisitor)(const void* Key, const void* Value, void* Context);

	/** Entry count. */
	int32 (*Num)(const void* Map);
	/** Calls Visitor for every entry in the map's iteration order. */
	void (*ForEach)(const void* Map, void* Context, FVisitor Visitor);
	/** Stores copies of Key and Value, replacing an entry with an equal key; returns the stored value. */
	void* (*Add)(void* Map, const void* Key, const void* Value);
	/** Removes every entry. */
	void (*Reset)(void* Map);
	/** Stores Key with a default-constructed value, replacing an entry with an equal key; returns the stored value. */
	void* (*EmplaceDefaultAt)(void* Map, const void* Key);
	/** As Add, moving Key and Value in (they are left valid but unspecified). */
	void* (*AddMoved)(void* Map, void* Key, void* Value);
	/** As EmplaceDefaultAt, moving Key in. */
	void* (*EmplaceDefaultAtMoved)(void* Map, void* Key);
};

/** Operations on a member held through a thread-safe shared pointer (bIndirect). Each takes a pointer to the member. */
struct FProtoBoxedOps
{
	/** The object, or null when the pointer is empty. */
	const void* (*Get)(const void* Ptr);
	/** Stores a new default-constructed object (releasing the one held before) and returns it. */
	void* (*EmplaceDefault)(void* Ptr);
	/** Empties the pointer. */
	void (*Reset)(void* Ptr);
};

struct FProtoMessageDesc;

/** One field of a message. Members that do not apply to the field are zero or null. */
struct FProtoFieldDesc
{
	/** The field number. */
	int32 Number;
	/** The name as declared ("expires_at"). */
	const ANSICHAR* ProtoName;
	/** The JSON name from the schema ("expiresAt"). */
	const ANSICHAR* JsonName;
	/** The struct member's name ("ExpiresAt"). */
	const ANSICHAR* MemberName;
	EProtoFieldKind Kind;
	EProtoFieldCardinality Cardinality;
	EProtoFieldPresence Presence;
	/** Byte offset of the member in the struct. */
	uint32 Offset;
	/** Byte offset of the bool has-flag (presence Optional and SubMessage), else 0. */
	uint32 HasOffset;
	/** Byte offset of the oneof's int32 case member (presence Oneof), else 0. */
	uint32 CaseOffset;
	/** The case value meaning this member is the one set. */
	int32 CaseValue;
	/** The field's message type, for kind Message with cardinality Single or Repeated. */
	const FProtoMessageDesc* MessageType;
	/** Full name of MessageType, or null. */
	const ANSICHAR* MessageTypeName;
	/** Cardinality Repeated only. */
	const FProtoArrayOps* ArrayOps;
	/** Cardinality Map only. */
	const FProtoMapOps* MapOps;
	/** bIndirect only. */
	const FProtoBoxedOps* BoxedOps;
	/** Kind of a map's key. */
	EProtoFieldKind MapKeyKind;
	/** Kind of a map's value, equal to Kind. */
	EProtoFieldKind MapValueKind;
	/** A map's value message type, when MapValueKind is Message. */
	const FProtoMessageDesc* MapValueMessageType;
	/** Full name of MapValueMessageType, or null. */
	const ANSICHAR* MapValueTypeName;
	/** The member holds a thread-safe shared pointer to the message struct instead of the struct itself. */
	bool bIndirect;
};

/** One real oneof of a message (the synthetic oneofs of proto3 optional fields are not listed). */
struct FProtoOneofDesc
{
	/** The oneof's name as declared ("kind"). */
	const ANSICHAR* Name;
	/** Zero in every table; read by no operation. */
	uint64 Reserved;
};

/** One message: its full name, its field table and the layout of its struct. Constant for the life of the module. */
struct FProtoMessageDesc
{
	/** Full protobuf name, package included ("google.protobuf.Value"); the name the codec looks up in the pool. */
	const ANSICHAR* FullName;
	/** Short name ("Value"). */
	const ANSICHAR* Name;
	/** First of NumFields entries; null for a message without fields. */
	const FProtoFieldDesc* Fields;
	int32 NumFields;
	/** First of NumOneofs entries; null when the message has no oneof. */
	const FProtoOneofDesc* Oneofs;
	int32 NumOneofs;
	/** sizeof the struct (1 for a message without fields). */
	int32 Size;
	/** alignof the struct. */
	int32 Alignment;
};
