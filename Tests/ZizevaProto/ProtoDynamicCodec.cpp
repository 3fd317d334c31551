// The reference the direct codec is checked against: a generated struct copied into a libprotobuf dynamic
// message of the same schema through its descriptor, and the library's own binary and JSON conversions
// (wrapped as the protobuf module wraps them: strict JSON input, the checks for messages without a JSON form,
// plain escaping). It is the codec the module had before it wrote structs directly.
#include "ProtoDynamicCodec.h"

#include "ZizevaProtobufLibrary.h"
#include "ZizevaUpbProtocolRegistry.h"

#include <cstring>

using namespace ZizevaProtobufLibrary;

namespace
{
	using google::protobuf::Reflection;

	// Offset counts bytes from the start of the struct, and T must be the member's real type. Used
	// for has-flags (bool) and oneof cases (int32).
	template <typename T>
	const T& ConstMember(const void* Struct, uint32 Offset)
	{
		return *reinterpret_cast<const T*>(static_cast<const uint8*>(Struct) + Offset);
	}

	// The writable twin of ConstMember; the read path uses it to raise has-flags and to set oneof
	// cases.
	template <typename T>
	T& MutableMember(void* Struct, uint32 Offset)
	{
		return *reinterpret_cast<T*>(static_cast<uint8*>(Struct) + Offset);
	}

	// Gives the check messages a printable name even when the descriptor has none, since %hs needs
	// a valid string.
	const ANSICHAR* NameOf(const FProtoFieldDesc& Field)
	{
		return Field.ProtoName ? Field.ProtoName : "<unnamed>";
	}

	// Relies on Message being the last enumerator. A kind added after it would count as unknown
	// here until this bound moves.
	bool IsKnownKind(EProtoFieldKind Kind)
	{
		return static_cast<uint8>(Kind) <= static_cast<uint8>(EProtoFieldKind::Message);
	}

	/** Whether a member of this kind converts to and from the field's library type. */
	bool KindMatches(EProtoFieldKind Kind, const FFieldDescriptor* Field)
	{
		// Compares the value type, not the wire encoding: an SInt32 member matches a plain int32
		// field, and the library then picks the encoding from its own schema. String and Bytes
		// both match CPPTYPE_STRING, since the library holds either in a std::string.
		switch (Field->cpp_type())
		{
		case FFieldDescriptor::CPPTYPE_INT32:
			return Kind == EProtoFieldKind::Int32 || Kind == EProtoFieldKind::SInt32 || Kind == EProtoFieldKind::SFixed32;
		case FFieldDescriptor::CPPTYPE_INT64:
			return Kind == EProtoFieldKind::Int64 || Kind == EProtoFieldKind::SInt64 || Kind == EProtoFieldKind::SFixed64;
		case FFieldDescriptor::CPPTYPE_UINT32:
			return Kind == EProtoFieldKind::UInt32 || Kind == EProtoFieldKind::Fixed32;
		case FFieldDescriptor::CPPTYPE_UINT64:
			return Kind == EProtoFieldKind::UInt64 || Kind == EProtoFieldKind::Fixed64;
		case FFieldDescriptor::CPPTYPE_FLOAT:
			return Kind == EProtoFieldKind::Float;
		case FFieldDescriptor::CPPTYPE_DOUBLE:
			return Kind == EProtoFieldKind::Double;
		case FFieldDescriptor::CPPTYPE_BOOL:
			return Kind == EProtoFieldKind::Bool;
		case FFieldDescriptor::CPPTYPE_ENUM:
			return Kind == EProtoFieldKind::Enum;
		case FFieldDescriptor::CPPTYPE_STRING:
			return Kind == EProtoFieldKind::String || Kind == EProtoFieldKind::Bytes;
		case FFieldDescriptor::CPPTYPE_MESSAGE:
			return Kind == EProtoFieldKind::Message;
		default:
			return false;
		}
	}

	/** One scalar value on its way between a struct member and a library message. */
	struct FScalar
	{
		int64 Int = 0;
		uint64 UInt = 0;
		double Double = 0.0;
		float Float = 0.0f;
		bool bBool = false;
		std::string Text;
	};

	/** Copies the UTF-8 form of Text into Out. False when its length cannot be expressed in an engine count. */
	bool StringToUtf8(const FString& Text, std::string& Out)
	{
		// Clearing first means that an empty input gives an empty result and success, whatever Out
		// held before.
		Out.clear();
		const int32 Length = Text.Len();
		// Must return before the conversion, because a converted length of 0 counts as a failure
		// further down.
		if (Length == 0)
		{
			return true;
		}
		// One UTF-16 unit becomes at most three UTF-8 bytes.
		if (Length > MAX_int32 / 3)
		{
			return false;
		}
		// The explicit length makes the conversion cover the whole string, including any null
		// characters inside it.
		FTCHARToUTF8 Converted(*Text, Length);
		// The text is not empty at this point, so a conversion that yields no bytes has failed.
		if (Converted.Length() <= 0)
		{
			return false;
		}
		Out.assign(Converted.Get(), static_cast<size_t>(Converted.Length()));
		return Out.size() == static_cast<size_t>(Converted.Length());
	}

	/** Reads a non-message member of kind Kind. */
	bool LoadScalar(EProtoFieldKind Kind, const void* Member, FScalar& Out)
	{
		switch (Kind)
		{
		case EProtoFieldKind::Int32:
		case EProtoFieldKind::SInt32:
		case EProtoFieldKind::SFixed32:
		case EProtoFieldKind::Enum:
			// Enums travel as their raw number, so one the enum does not name is carried like any
			// other.
			Out.Int = *static_cast<const int32*>(Member);
			return true;
		case EProtoFieldKind::Int64:
		case EProtoFieldKind::SInt64:
		case EProtoFieldKind::SFixed64:
			Out.Int = *static_cast<const int64*>(Member);
			return true;
		// Example: a member of -1 is sent as 4294967295, and 4294967296 is sent as 0.
		case EProtoFieldKind::UInt32:
		case EProtoFieldKind::Fixed32:
			// The member is 64 bits wide; the field carries its low 32 bits.
			Out.UInt = static_cast<uint32>(static_cast<uint64>(*static_cast<const int64*>(Member)));
			return true;
		case EProtoFieldKind::UInt64:
		case EProtoFieldKind::Fixed64:
			// Copies the bit pattern, so the top bit survives. A member with the bits of -1
			// becomes 18446744073709551615.
			memcpy(&Out.UInt, Member, sizeof(uint64));
			return true;
		case EProtoFieldKind::Float:
			Out.Float = *static_cast<const float*>(Member);
			return true;
		case EProtoFieldKind::Double:
			Out.Double = *static_cast<const double*>(Member);
			return true;
		case EProtoFieldKind::Bool:
			Out.bBool = *static_cast<const bool*>(Member);
			return true;
		case EProtoFieldKind::String:
			return StringToUtf8(*static_cast<const FString*>(Member), Out.Text);
		case EProtoFieldKind::Bytes:
		{
			const TArray<uint8>& Bytes = *static_cast<const TArray<uint8>*>(Member);
			// Binary data goes into Text with its exact length, so zero bytes are kept.
			Out.Text.assign(reinterpret_cast<const char*>(Bytes.GetData()), static_cast<size_t>(Bytes.Num()));
			return Out.Text.size() == static_cast<size_t>(Bytes.Num());
		}
		default:
			// Message members are handled by recursion in the callers. Where checks are compiled
			// out, a Message kind falls through to the failure return, as does an unknown kind.
			checkf(Kind != EProtoFieldKind::Message, TEXT("MakeScalarValue: Message kind must be handled by caller"));
			return false;
		}
	}

	/** Sets the singular field, or appends to the repeated field, from Value. The kind was matched before. */
	void StoreScalar(FMessage& Message, const FFieldDescriptor* Field, FScalar& Value)
	{
		const Reflection* Refl = Message.GetReflection();
		const bool bRepeated = Field->is_repeated();
		// Switches on the library's type and not on the member's kind. The caller must have passed
		// KindMatches first, because reflection treats a call of the wrong type as a fatal usage
		// error.
		switch (Field->cpp_type())
		{
		case FFieldDescriptor::CPPTYPE_INT32:
			// The cast loses nothing: LoadScalar filled Int from an int32 member for the kinds
			// that match this type.
			bRepeated ? Refl->AddInt32(&Message, Field, static_cast<int32>(Value.Int)) : Refl->SetInt32(&Message, Field, static_cast<int32>(Value.Int));
			break;
		case FFieldDescriptor::CPPTYPE_INT64:
			bRepeated ? Refl->AddInt64(&Message, Field, Value.Int) : Refl->SetInt64(&Message, Field, Value.Int);
			break;
		case FFieldDescriptor::CPPTYPE_UINT32:
			bRepeated ? Refl->AddUInt32(&Message, Field, static_cast<uint32>(Value.UInt)) : Refl->SetUInt32(&Message, Field, static_cast<uint32>(Value.UInt));
			break;
		case FFieldDescriptor::CPPTYPE_UINT64:
			bRepeated ? Refl->AddUInt64(&Message, Field, Value.UInt) : Refl->SetUInt64(&Message, Field, Value.UInt);
			break;
		case FFieldDescriptor::CPPTYPE_FLOAT:
			bRepeated ? Refl->AddFloat(&Message, Field, Value.Float) : Refl->SetFloat(&Message, Field, Value.Float);
			break;
		case FFieldDescriptor::CPPTYPE_DOUBLE:
			bRepeated ? Refl->AddDouble(&Message, Field, Value.Double) : Refl->SetDouble(&Message, Field, Value.Double);
			break;
		case FFieldDescriptor::CPPTYPE_BOOL:
			bRepeated ? Refl->AddBool(&Message, Field, Value.bBool) : Refl->SetBool(&Message, Field, Value.bBool);
			break;
		case FFieldDescriptor::CPPTYPE_ENUM:
			// The EnumValue calls take a number instead of an enumerator descriptor, so the
			// member's raw number can be passed without a lookup.
			bRepeated ? Refl->AddEnumValue(&Message, Field, static_cast<int32>(Value.Int))
					  : Refl->SetEnumValue(&Message, Field, static_cast<int32>(Value.Int));
			break;
		case FFieldDescriptor::CPPTYPE_STRING:
			// Moves the text out, which is why Value is not const. The callers use a fresh FScalar
			// for each value and do not read it afterwards.
			bRepeated ? Refl->AddString(&Message, Field, MoveTemp(Value.Text)) : Refl->SetString(&Message, Field, MoveTemp(Value.Text));
			break;
		default:
			break;
		}
	}

	/** Reads the singular field, or element Index of the repeated field, into Out. */
	void FetchScalar(const FMessage& Message, const FFieldDescriptor* Field, int32 Index, FScalar& Out)
	{
		const Reflection* Refl = Message.GetReflection();
		// For a singular field Index is ignored; callers pass -1 there.
		const bool bRepeated = Field->is_repeated();
		switch (Field->cpp_type())
		{
		case FFieldDescriptor::CPPTYPE_INT32:
			Out.Int = bRepeated ? Refl->GetRepeatedInt32(Message, Field, Index) : Refl->GetInt32(Message, Field);
			break;
		case FFieldDescriptor::CPPTYPE_INT64:
			Out.Int = bRepeated ? Refl->GetRepeatedInt64(Message, Field, Index) : Refl->GetInt64(Message, Field);
			break;
		case FFieldDescriptor::CPPTYPE_UINT32:
			Out.UInt = bRepeated ? Refl->GetRepeatedUInt32(Message, Field, Index) : Refl->GetUInt32(Message, Field);
			break;
		case FFieldDescriptor::CPPTYPE_UINT64:
			Out.UInt = bRepeated ? Refl->GetRepeatedUInt64(Message, Field, Index) : Refl->GetUInt64(Message, Field);
			break;
		case FFieldDescriptor::CPPTYPE_FLOAT:
			Out.Float = bRepeated ? Refl->GetRepeatedFloat(Message, Field, Index) : Refl->GetFloat(Message, Field);
			break;
		case FFieldDescriptor::CPPTYPE_DOUBLE:
			Out.Double = bRepeated ? Refl->GetRepeatedDouble(Message, Field, Index) : Refl->GetDouble(Message, Field);
			break;
		case FFieldDescriptor::CPPTYPE_BOOL:
			Out.bBool = bRepeated ? Refl->GetRepeatedBool(Message, Field, Index) : Refl->GetBool(Message, Field);
			break;
		case FFieldDescriptor::CPPTYPE_ENUM:
			// Fetches the number, so a value without an enumerator still reaches the struct.
			Out.Int = bRepeated ? Refl->GetRepeatedEnumValue(Message, Field, Index) : Refl->GetEnumValue(Message, Field);
			break;
		case FFieldDescriptor::CPPTYPE_STRING:
			Out.Text = bRepeated ? Refl->GetRepeatedString(Message, Field, Index) : Refl->GetString(Message, Field);
			break;
		default:
			break;
		}
	}

	/** Writes Value into a non-message member of kind Kind. A value too large for an engine container is left out. */
	void StoreMember(EProtoFieldKind Kind, const FScalar& Value, void* Member)
	{
		// The inverse of LoadScalar: for each kind it writes the same member type that LoadScalar
		// reads.
		switch (Kind)
		{
		case EProtoFieldKind::Int32:
		case EProtoFieldKind::SInt32:
		case EProtoFieldKind::SFixed32:
		case EProtoFieldKind::Enum:
			*static_cast<int32*>(Member) = static_cast<int32>(Value.Int);
			break;
		case EProtoFieldKind::Int64:
		case EProtoFieldKind::SInt64:
		case EProtoFieldKind::SFixed64:
			*static_cast<int64*>(Member) = Value.Int;
			break;
		case EProtoFieldKind::UInt32:
		case EProtoFieldKind::Fixed32:
			// Zero-extended: 4294967295 stays 4294967295.
			*static_cast<int64*>(Member) = static_cast<int64>(static_cast<uint32>(Value.UInt));
			break;
		case EProtoFieldKind::UInt64:
		case EProtoFieldKind::Fixed64:
			// Keeps the bits as they are, so a value above the int64 range is not altered on its
			// way into the 64-bit member.
			memcpy(Member, &Value.UInt, sizeof(uint64));
			break;
		case EProtoFieldKind::Float:
			*static_cast<float*>(Member) = Value.Float;
			break;
		case EProtoFieldKind::Double:
			*static_cast<double*>(Member) = Value.Double;
			break;
		case EProtoFieldKind::Bool:
			*static_cast<bool*>(Member) = Value.bBool;
			break;
		case EProtoFieldKind::String:
			// The engine counts in int32. A longer text is skipped, and the member keeps the value
			// it had.
			if (Value.Text.size() <= static_cast<size_t>(MAX_int32))
			{
				*static_cast<FString*>(Member) = ProtoText::Utf8ToString(
					TArrayView<const uint8>(reinterpret_cast<const uint8*>(Value.Text.data()), static_cast<int32>(Value.Text.size())));
			}
			break;
		case EProtoFieldKind::Bytes:
			if (Value.Text.size() <= static_cast<size_t>(MAX_int32))
			{
				const int32 Count = static_cast<int32>(Value.Text.size());
				// Builds the array aside and moves it in at the end, so the member changes in one
				// step or not at all.
				TArray<uint8> Copy;
				Copy.SetNumUninitialized(Count);
				if (Copy.Num() == Count)
				{
					// Skipped for an empty value, since an empty array may have a null data
					// pointer and memcpy must not be given one.
					if (Count > 0)
					{
						memcpy(Copy.GetData(), Value.Text.data(), static_cast<size_t>(Count));
					}
					*static_cast<TArray<uint8>*>(Member) = MoveTemp(Copy);
				}
			}
			break;
		default:
			checkf(Kind != EProtoFieldKind::Message, TEXT("WriteScalarFromValue: Message kind must be handled by caller"));
			break;
		}
	}

	/** Typed storage for one map key or value read from a message, in the member representation of its kind. */
	struct FMemberSlot
	{
		int32 Int32 = 0;
		int64 Int64 = 0;
		float Float = 0.0f;
		double Double = 0.0;
		bool bBool = false;
		FString String;
		TArray<uint8> Bytes;

		// Gives the address that StoreMember fills and that the map operations then read; both
		// must ask with the same kind. The pointer is into this slot and ends with it. Message and
		// unknown kinds give null.
		void* For(EProtoFieldKind Kind)
		{
			switch (Kind)
			{
			case EProtoFieldKind::Int32:
			case EProtoFieldKind::SInt32:
			case EProtoFieldKind::SFixed32:
			case EProtoFieldKind::Enum:
				return &Int32;
			case EProtoFieldKind::Int64:
			case EProtoFieldKind::SInt64:
			case EProtoFieldKind::SFixed64:
			// Unsigned 32-bit values share the 64-bit slot, because the members that hold them are
			// int64.
			case EProtoFieldKind::UInt32:
			case EProtoFieldKind::Fixed32:
			case EProtoFieldKind::UInt64:
			case EProtoFieldKind::Fixed64:
				return &Int64;
			case EProtoFieldKind::Float:
				return &Float;
			case EProtoFieldKind::Double:
				return &Double;
			case EProtoFieldKind::Bool:
				return &bBool;
			case EProtoFieldKind::String:
				return &String;
			case EProtoFieldKind::Bytes:
				return &Bytes;
			default:
				return nullptr;
			}
		}
	};

	// Protobuf forbids float, double, bytes, enum and message keys. The read path checks this
	// before it asks a slot for the key's address.
	bool IsValidMapKeyKind(EProtoFieldKind Kind)
	{
		switch (Kind)
		{
		case EProtoFieldKind::Int32:
		case EProtoFieldKind::SInt32:
		case EProtoFieldKind::SFixed32:
		case EProtoFieldKind::Int64:
		case EProtoFieldKind::SInt64:
		case EProtoFieldKind::SFixed64:
		case EProtoFieldKind::UInt64:
		case EProtoFieldKind::Fixed64:
		case EProtoFieldKind::UInt32:
		case EProtoFieldKind::Fixed32:
		case EProtoFieldKind::Bool:
		case EProtoFieldKind::String:
			return true;
		default:
			return false;
		}
	}

	// ListFields reports the fields that are set. A field without presence that holds 0 is not
	// listed, while an optional field set to 0 is, so a message with just the latter is not empty.
	bool IsEmptyMessage(const FMessage& Message)
	{
		std::vector<const FFieldDescriptor*> Fields;
		Message.GetReflection()->ListFields(Message, &Fields);
		return Fields.empty();
	}

	// Declared ahead because the two walks are recursive: the map, repeated and single-field
	// helpers call back into them for nested messages.
	bool StructToMessage(const FProtoMessageDesc& Desc, const void* Struct, FMessage& Message);
	void MessageToStruct(const FProtoMessageDesc& Desc, void* Struct, const FMessage& Message);

	// State for WriteMapEntry. ForEach takes a plain function and one untyped pointer, so
	// everything an entry needs travels in here. The pointers are borrowed for the duration of
	// that call.
	struct FMapWriteContext
	{
		FMessage* Message = nullptr;
		const FFieldDescriptor* Field = nullptr;
		const FFieldDescriptor* KeyField = nullptr;
		const FFieldDescriptor* ValueField = nullptr;
		const FProtoFieldDesc* Desc = nullptr;
		// The callback returns nothing, so a failure is parked here and WriteMapField reads it
		// after the walk.
		bool bFailed = false;
	};

	void WriteMapEntry(const void* Key, const void* Value, void* Context)
	{
		FMapWriteContext& Ctx = *static_cast<FMapWriteContext*>(Context);
		// The callback cannot stop the walk, so after a failure the remaining entries are passed
		// over without work.
		if (Ctx.bFailed)
		{
			return;
		}
		// Through reflection a map is a repeated field of entry messages, each with a key and a
		// value field, so adding an entry means appending a message.
		FMessage* Entry = Ctx.Message->GetReflection()->AddMessage(Ctx.Message, Ctx.Field);
		FScalar KeyValue;
		if (!Entry || !LoadScalar(Ctx.Desc->MapKeyKind, Key, KeyValue))
		{
			Ctx.bFailed = true;
			return;
		}
		StoreScalar(*Entry, Ctx.KeyField, KeyValue);

		const EProtoFieldKind ValueKind = Ctx.Desc->MapValueKind;
		if (ValueKind == EProtoFieldKind::Message)
		{
			if (!Ctx.Desc->MapValueMessageType)
			{
				Ctx.bFailed = true;
				return;
			}
			// Creates the value even if the struct behind it is empty, so an entry with an empty
			// message keeps its key and a present value.
			FMessage* Sub = Entry->GetReflection()->MutableMessage(Entry, Ctx.ValueField);
			if (!Sub || !StructToMessage(*Ctx.Desc->MapValueMessageType, Value, *Sub))
			{
				Ctx.bFailed = true;
			}
			return;
		}
		// Tested before LoadScalar, which would report an unknown kind as a failure and abort the
		// whole message.
		if (!IsKnownKind(ValueKind))
		{
			// A kind the codec does not know leaves the entry's value at its default.
			return;
		}
		FScalar MapValue;
		if (!LoadScalar(ValueKind, Value, MapValue))
		{
			Ctx.bFailed = true;
			return;
		}
		StoreScalar(*Entry, Ctx.ValueField, MapValue);
	}

	bool WriteMapField(const FProtoFieldDesc& Field, const void* Member, const FFieldDescriptor* FieldDef, FMessage& Message)
	{
		checkf(Field.MapOps, TEXT("Map field '%hs' has no MapOps"), NameOf(Field));
		// An empty map is a success with nothing written, and it returns before the schema checks.
		// Missing MapOps is a failure even where checks are compiled out.
		if (!Field.MapOps || Field.MapOps->Num(Member) <= 0)
		{
			return Field.MapOps != nullptr;
		}
		if (!FieldDef->is_map())
		{
			return false;
		}
		const FDescriptor* EntryDef = FieldDef->message_type();
		FMapWriteContext Ctx;
		Ctx.Message = &Message;
		Ctx.Field = FieldDef;
		Ctx.KeyField = EntryDef->map_key();
		Ctx.ValueField = EntryDef->map_value();
		Ctx.Desc = &Field;
		// The key kind must match the schema. A value kind is compared just when it is known,
		// since an unknown one writes the key alone.
		if (!Ctx.KeyField || !Ctx.ValueField || !KindMatches(Field.MapKeyKind, Ctx.KeyField)
			|| (IsKnownKind(Field.MapValueKind) && !KindMatches(Field.MapValueKind, Ctx.ValueField)))
		{
			return false;
		}
		// Runs synchronously, so Ctx can live on the stack and bFailed is final when the call
		// returns.
		Field.MapOps->ForEach(Member, &Ctx, &WriteMapEntry);
		return !Ctx.bFailed;
	}

	bool WriteRepeatedField(const FProtoFieldDesc& Field, const void* Member, const FFieldDescriptor* FieldDef, FMessage& Message)
	{
		checkf(Field.ArrayOps, TEXT("Repeated field '%hs' has no ArrayOps"), NameOf(Field));
		if (!Field.ArrayOps)
		{
			return false;
		}
		const int32 Count = Field.ArrayOps->Num(Member);
		// An empty array needs no schema check: there is nothing to store and so no type that
		// could clash.
		if (Count < 1)
		{
			return true;
		}
		// A map also reports is_repeated, so it has to be excluded by name; its entries need the
		// map path.
		if (!FieldDef->is_repeated() || FieldDef->is_map() || !IsKnownKind(Field.Kind) || !KindMatches(Field.Kind, FieldDef))
		{
			return false;
		}
		const Reflection* Refl = Message.GetReflection();
		for (int32 Index = 0; Index < Count; ++Index)
		{
			const void* Element = Field.ArrayOps->At(Member, Index);
			if (Field.Kind == EProtoFieldKind::Message)
			{
				checkf(Field.MessageType, TEXT("Repeated message field '%hs' has no MessageType"), NameOf(Field));
				FMessage* Sub = Field.MessageType ? Refl->AddMessage(&Message, FieldDef) : nullptr;
				// The element is appended first and filled in place. After a failure the message
				// stays half filled, which is harmless because Encode then discards it.
				if (!Sub || !StructToMessage(*Field.MessageType, Element, *Sub))
				{
					return false;
				}
				continue;
			}
			FScalar Value;
			if (!LoadScalar(Field.Kind, Element, Value))
			{
				return false;
			}
			StoreScalar(Message, FieldDef, Value);
		}
		return true;
	}

	bool WriteSingleField(const FProtoFieldDesc& Field, const void* Struct, const FFieldDescriptor* FieldDef, FMessage& Message)
	{
		if (FieldDef->is_repeated())
		{
			return false;
		}
		const void* Member = static_cast<const uint8*>(Struct) + Field.Offset;
		// Comes before KindMatches, which rejects an unknown kind and would turn a skipped field
		// into a failed message.
		if (!IsKnownKind(Field.Kind))
		{
			// A kind the codec does not know writes nothing.
			return true;
		}
		if (!KindMatches(Field.Kind, FieldDef))
		{
			return false;
		}
		if (Field.Kind != EProtoFieldKind::Message)
		{
			FScalar Value;
			if (!LoadScalar(Field.Kind, Member, Value))
			{
				return false;
			}
			// A value at its default is stored too. For a field without presence the library
			// leaves it out when it encodes.
			StoreScalar(Message, FieldDef, Value);
			return true;
		}

		checkf(Field.MessageType, TEXT("Message field '%hs' has no MessageType"), NameOf(Field));
		if (!Field.MessageType)
		{
			return false;
		}
		const void* Object = Member;
		// An indirect member holds a box around the sub-message, not the sub-message itself. An
		// empty box means absent, so nothing is written and the field still succeeds.
		if (Field.bIndirect)
		{
			checkf(Field.BoxedOps, TEXT("Indirected message field '%hs' has no BoxedOps"), NameOf(Field));
			if (!Field.BoxedOps)
			{
				return false;
			}
			Object = Field.BoxedOps->Get(Member);
			if (!Object)
			{
				return true;
			}
		}

		const Reflection* Refl = Message.GetReflection();
		// This call alone marks the field as present, even if the struct then writes nothing into
		// it. The block below undoes that where needed.
		FMessage* Sub = Refl->MutableMessage(&Message, FieldDef);
		if (!Sub || !StructToMessage(*Field.MessageType, Object, *Sub))
		{
			return false;
		}
		// Optional and oneof messages are left out of this test because StructToMessage has
		// already checked their flag or case. A boxed message is left out because a filled box is
		// itself the presence. For those, an empty message is still sent.
		if (!Field.bIndirect && (Field.Presence == EProtoFieldPresence::SubMessage || Field.Presence == EProtoFieldPresence::None)
			&& IsEmptyMessage(*Sub))
		{
			// An empty sub-message is sent only when its has-flag says it was set.
			const bool bFlagged = Field.Presence == EProtoFieldPresence::SubMessage && ConstMember<bool>(Struct, Field.HasOffset);
			if (!bFlagged)
			{
				// A SubMessage field with content is sent even when its flag is false; it is the
				// empty, unflagged one that is dropped here.
				Refl->ClearField(&Message, FieldDef);
			}
		}
		return true;
	}

	bool StructToMessage(const FProtoMessageDesc& Desc, const void* Struct, FMessage& Message)
	{
		const FDescriptor* Def = Message.GetDescriptor();
		for (int32 Index = 0; Index < Desc.NumFields; ++Index)
		{
			const FProtoFieldDesc& Field = Desc.Fields[Index];
			// Presence is read from the flag alone: a set flag sends a default value, and a
			// cleared flag hides whatever the member holds.
			if (Field.Presence == EProtoFieldPresence::Optional && !ConstMember<bool>(Struct, Field.HasOffset))
			{
				continue;
			}
			// Compares the full int32 case. With a stored case of 257, a member whose CaseValue is
			// 1 is not sent.
			if (Field.Presence == EProtoFieldPresence::Oneof && ConstMember<int32>(Struct, Field.CaseOffset) != Field.CaseValue)
			{
				continue;
			}
			// Fields are paired by number, not by name. A number the schema lacks is skipped and
			// does not fail the message.
			const FFieldDescriptor* FieldDef = Def->FindFieldByNumber(Field.Number);
			if (!FieldDef)
			{
				continue;
			}
			const void* Member = static_cast<const uint8*>(Struct) + Field.Offset;
			bool bOk = false;
			// Maps and arrays need just the member's address. The single-field path gets the whole
			// struct, because it may have to read the has-flag as well.
			switch (Field.Cardinality)
			{
			case EProtoFieldCardinality::Map:
				bOk = WriteMapField(Field, Member, FieldDef, Message);
				break;
			case EProtoFieldCardinality::Repeated:
				bOk = WriteRepeatedField(Field, Member, FieldDef, Message);
				break;
			default:
				bOk = WriteSingleField(Field, Struct, FieldDef, Message);
				break;
			}
			// Stops at the first failure; Encode then reports failure for the whole message.
			if (!bOk)
			{
				return false;
			}
		}
		return true;
	}

	void ReadMapField(const FProtoFieldDesc& Field, void* Member, const FFieldDescriptor* FieldDef, const FMessage& Message)
	{
		checkf(Field.MapOps, TEXT("Map field '%hs' has no MapOps"), NameOf(Field));
		if (!Field.MapOps)
		{
			return;
		}
		const bool bMessageValues = Field.MapValueKind == EProtoFieldKind::Message;
		if (bMessageValues)
		{
			checkf(Field.MapValueMessageType, TEXT("Map<...,Message> field '%hs' has no MapValueMessageType"), NameOf(Field));
			checkf(Field.MapOps->EmplaceDefaultAt, TEXT("Map<...,Message> field '%hs' MapOps has no EmplaceDefaultAt"), NameOf(Field));
		}
		// Resets before the schema checks, so a mismatch leaves an empty map instead of stale
		// entries.
		Field.MapOps->Reset(Member);
		if (!FieldDef->is_map())
		{
			return;
		}
		const FDescriptor* EntryDef = FieldDef->message_type();
		const FFieldDescriptor* KeyField = EntryDef->map_key();
		const FFieldDescriptor* ValueField = EntryDef->map_value();
		// The kind check also guarantees that KeySlot.For gives a real address in the loop below.
		if (!KeyField || !ValueField || !IsValidMapKeyKind(Field.MapKeyKind) || !KindMatches(Field.MapKeyKind, KeyField))
		{
			return;
		}
		// Message values also need the descriptor and the emplace function, tested again here for
		// builds without checks. A scalar value of unknown kind leaves the map empty.
		if (bMessageValues ? (!Field.MapValueMessageType || !Field.MapOps->EmplaceDefaultAt || !KindMatches(Field.MapValueKind, ValueField))
						   : (!IsKnownKind(Field.MapValueKind) || !KindMatches(Field.MapValueKind, ValueField)))
		{
			return;
		}

		const Reflection* Refl = Message.GetReflection();
		const int32 Count = Refl->FieldSize(Message, FieldDef);
		for (int32 Index = 0; Index < Count; ++Index)
		{
			const FMessage& Entry = Refl->GetRepeatedMessage(Message, FieldDef, Index);
			FScalar KeyValue;
			FetchScalar(Entry, KeyField, -1, KeyValue);
			// Fresh for each entry, so a key that StoreMember leaves out becomes a default key and
			// not the previous entry's.
			FMemberSlot KeySlot;
			StoreMember(Field.MapKeyKind, KeyValue, KeySlot.For(Field.MapKeyKind));

			if (bMessageValues)
			{
				// Creates the value inside the map and fills it there, which avoids building a
				// struct of unknown type outside it.
				void* Target = Field.MapOps->EmplaceDefaultAt(Member, KeySlot.For(Field.MapKeyKind));
				if (Target)
				{
					MessageToStruct(*Field.MapValueMessageType, Target, Entry.GetReflection()->GetMessage(Entry, ValueField));
				}
				continue;
			}
			FScalar MapValue;
			FetchScalar(Entry, ValueField, -1, MapValue);
			FMemberSlot ValueSlot;
			StoreMember(Field.MapValueKind, MapValue, ValueSlot.For(Field.MapValueKind));
			Field.MapOps->Add(Member, KeySlot.For(Field.MapKeyKind), ValueSlot.For(Field.MapValueKind));
		}
	}

	void ReadRepeatedField(const FProtoFieldDesc& Field, void* Member, const FFieldDescriptor* FieldDef, const FMessage& Message)
	{
		checkf(Field.ArrayOps, TEXT("Repeated field '%hs' has no ArrayOps"), NameOf(Field));
		if (!Field.ArrayOps)
		{
			return;
		}
		// Decoding replaces the array. The reset comes before the schema checks, so a mismatch
		// leaves it empty.
		Field.ArrayOps->Reset(Member);
		if (!FieldDef->is_repeated() || FieldDef->is_map() || !IsKnownKind(Field.Kind) || !KindMatches(Field.Kind, FieldDef))
		{
			return;
		}
		const Reflection* Refl = Message.GetReflection();
		const int32 Count = Refl->FieldSize(Message, FieldDef);
		for (int32 Index = 0; Index < Count; ++Index)
		{
			// The element is added before its value is converted, so the array keeps one element
			// per wire element, in order, even if a value is too large to store.
			void* Element = Field.ArrayOps->AddDefaulted(Member);
			if (Field.Kind == EProtoFieldKind::Message)
			{
				checkf(Field.MessageType, TEXT("Repeated message field '%hs' has no MessageType"), NameOf(Field));
				if (Field.MessageType && Element)
				{
					MessageToStruct(*Field.MessageType, Element, Refl->GetRepeatedMessage(Message, FieldDef, Index));
				}
				continue;
			}
			FScalar Value;
			FetchScalar(Message, FieldDef, Index, Value);
			if (Element)
			{
				StoreMember(Field.Kind, Value, Element);
			}
		}
	}

	void ReadSingleField(const FProtoFieldDesc& Field, void* Struct, const FFieldDescriptor* FieldDef, const FMessage& Message)
	{
		if (FieldDef->is_repeated() || !IsKnownKind(Field.Kind) || !KindMatches(Field.Kind, FieldDef))
		{
			return;
		}
		const Reflection* Refl = Message.GetReflection();
		const bool bPresent = Refl->HasField(Message, FieldDef);
		// A field without presence goes on even when absent, so that its default overwrites the
		// old value: a member at 5 becomes 0 if the message lacks the field. Other absent fields
		// keep both value and flag.
		if (!bPresent && Field.Presence != EProtoFieldPresence::None)
		{
			return;
		}
		void* Member = static_cast<uint8*>(Struct) + Field.Offset;
		if (Field.Kind == EProtoFieldKind::Message)
		{
			checkf(Field.MessageType, TEXT("Message field '%hs' has no MessageType"), NameOf(Field));
			// Needs bPresent as well, because an absent message field without presence gets this
			// far; its member then stays unchanged.
			if (Field.MessageType && bPresent)
			{
				void* Target = Member;
				if (Field.bIndirect)
				{
					checkf(Field.BoxedOps, TEXT("Indirected message field '%hs' has no BoxedOps"), NameOf(Field));
					// Puts a new default sub-message in the box and returns its address, so the
					// recursion fills a clean struct.
					Target = Field.BoxedOps ? Field.BoxedOps->EmplaceDefault(Member) : nullptr;
				}
				if (Target)
				{
					MessageToStruct(*Field.MessageType, Target, Refl->GetMessage(Message, FieldDef));
				}
			}
		}
		else
		{
			FScalar Value;
			FetchScalar(Message, FieldDef, -1, Value);
			StoreMember(Field.Kind, Value, Member);
		}

		// Mirrors the tests in StructToMessage, so a field read as present is written again on the
		// next encode.
		if (Field.Presence == EProtoFieldPresence::Optional || Field.Presence == EProtoFieldPresence::SubMessage)
		{
			MutableMember<bool>(Struct, Field.HasOffset) = true;
		}
		else if (Field.Presence == EProtoFieldPresence::Oneof)
		{
			// A library message holds at most one member of a oneof, and absent ones returned
			// above, so no second member can overwrite this case.
			MutableMember<int32>(Struct, Field.CaseOffset) = Field.CaseValue;
		}
	}

	// Fills the struct field by field without resetting it first. Maps and arrays are replaced and
	// fields without presence overwritten, but absent fields with presence keep what the caller's
	// struct held.
	void MessageToStruct(const FProtoMessageDesc& Desc, void* Struct, const FMessage& Message)
	{
		const FDescriptor* Def = Message.GetDescriptor();
		for (int32 Index = 0; Index < Desc.NumFields; ++Index)
		{
			const FProtoFieldDesc& Field = Desc.Fields[Index];
			const FFieldDescriptor* FieldDef = Def->FindFieldByNumber(Field.Number);
			if (!FieldDef)
			{
				continue;
			}
			switch (Field.Cardinality)
			{
			case EProtoFieldCardinality::Map:
				ReadMapField(Field, static_cast<uint8*>(Struct) + Field.Offset, FieldDef, Message);
				break;
			case EProtoFieldCardinality::Repeated:
				ReadRepeatedField(Field, static_cast<uint8*>(Struct) + Field.Offset, FieldDef, Message);
				break;
			default:
				ReadSingleField(Field, Struct, FieldDef, Message);
				break;
			}
		}
	}

	/** An empty message of Desc's type in Arena, with its pool, or null when the pool lacks the type. */
	FMessage* MakeMessage(const FProtoMessageDesc& Desc, FArena& Arena, FZizevaDefPool*& OutPool)
	{
		// Without a full name there is nothing to look up. OutPool is then left as the caller
		// initialised it.
		if (!Desc.FullName)
		{
			return nullptr;
		}
		const FZizevaMessageDef* Def = ZizevaProtobuf_FindMessageDef(Desc.FullName);
		// The pool is handed out because the JSON conversions need it besides the message. The
		// message belongs to Arena and must not outlive it.
		OutPool = Def ? ZizevaProtobuf_DefPool() : nullptr;
		return OutPool ? NewMessage(*OutPool, ToDescriptor(Def), Arena) : nullptr;
	}

	/** Encodes the struct into Out (binary, or JSON text as UTF-8). Out never exceeds an engine count. */
	bool Encode(const FProtoMessageDesc& Desc, const void* Struct, bool bJson, std::string& Out)
	{
		// Rejects a null struct and a descriptor whose field count and table disagree, before any
		// offset is used.
		if (!Struct || Desc.NumFields < 0 || (Desc.NumFields > 0 && !Desc.Fields))
		{
			return false;
		}
		// Owns the message, so it has to stay in scope until the encoding is done; Out is a
		// separate string and outlives it.
		FArena Arena;
		FZizevaDefPool* Pool = nullptr;
		FMessage* Message = MakeMessage(Desc, Arena, Pool);
		if (!Message || !StructToMessage(Desc, Struct, *Message))
		{
			return false;
		}
		if (bJson)
		{
			// Receives the library's error text, which is dropped here: callers learn just whether
			// the encoding succeeded.
			std::string Error;
			return EncodeJson(*Pool, *Message, EJsonStyle::Canonical, Out, Error);
		}
		return SerializeBinary(*Message, Out);
	}
}

bool ZizevaProtoTest::FDynamicCodec::Serialize(const FProtoMessageDesc& Desc, const void* Struct, FProtoWriter& Writer, EConnectWireFormat::Type Format)
{
	// Encodes into a temporary first, so a failure leaves the Writer exactly as it was.
	std::string Encoded;
	if (!Encode(Desc, Struct, Format == EConnectWireFormat::Json, Encoded))
	{
		return false;
	}
	const int32 Count = static_cast<int32>(Encoded.size());
	// Written as a subtraction because the sum could overflow int32. With Count at 100, a Writer
	// holding up to 2147483547 bytes still accepts the message.
	if (Writer.Bytes().Num() > MAX_int32 - Count)
	{
		return false;
	}
	Writer.WriteRawBytes(reinterpret_cast<const uint8*>(Encoded.data()), Count);
	return true;
}

bool ZizevaProtoTest::FDynamicCodec::Deserialize(const FProtoMessageDesc& Desc, void* Struct, FProtoReader& Reader, EConnectWireFormat::Type Format)
{
	if (!Struct || Desc.NumFields < 0 || (Desc.NumFields > 0 && !Desc.Fields))
	{
		return false;
	}
	FArena Arena;
	FZizevaDefPool* Pool = nullptr;
	FMessage* Message = MakeMessage(Desc, Arena, Pool);
	if (!Message)
	{
		return false;
	}

	// Looks at the unread input without consuming it, so the Reader keeps its position if parsing
	// fails.
	const TArrayView<const uint8> Bytes = Reader.Remaining();
	if (Format == EConnectWireFormat::Json)
	{
		std::string Error;
		// Parsing goes into the library message and not into the struct, so malformed input leaves
		// the caller's struct untouched.
		if (!DecodeJson(*Pool, reinterpret_cast<const char*>(Bytes.GetData()), Bytes.Num(), *Message, Error))
		{
			return false;
		}
	}
	else if (!ParseBinary(*Message, Bytes.GetData(), Bytes.Num()))
	{
		return false;
	}

	// The message takes all the remaining input, so the Reader is moved to its end, but not until
	// the parse has succeeded.
	Reader.SkipRemaining();
	MessageToStruct(Desc, Struct, *Message);
	return true;
}

FString ZizevaProtoTest::FDynamicCodec::ToJson(const FProtoMessageDesc& Desc, const void* Struct)
{
	std::string Text;
	if (!Encode(Desc, Struct, true, Text))
	{
		// Failure is reported as an empty string, which cannot be confused with a result, since
		// the JSON text of a message is not empty.
		return FString();
	}
	return ProtoText::Utf8ToString(TArrayView<const uint8>(reinterpret_cast<const uint8*>(Text.data()), static_cast<int32>(Text.size())));
}

bool ZizevaProtoTest::FDynamicCodec::FromJson(const FProtoMessageDesc& Desc, void* Struct, const FString& Json)
{
	const int32 Length = Json.Len();
	// One UTF-16 unit becomes at most three UTF-8 bytes.
	if (Length > MAX_int32 / 3)
	{
		return false;
	}
	// The Reader below views this buffer without owning it, so the conversion has to be a named
	// local that lives until Deserialize returns.
	FTCHARToUTF8 Utf8(*Json, Length);
	FProtoReader Reader(TArrayView<const uint8>(reinterpret_cast<const uint8*>(Utf8.Get()), Length > 0 ? Utf8.Length() : 0));
	// Goes through the common path, so JSON from a string follows the same checks and struct rules
	// as JSON from a reader.
	return Deserialize(Desc, Struct, Reader, EConnectWireFormat::Json);
}
