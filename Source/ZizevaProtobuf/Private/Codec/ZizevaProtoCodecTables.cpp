/*
 * Turns a message descriptor of the generated code and its schema in the descriptor pool into one
 * lookup table, and keeps the tables in a process-wide cache. FindMessageTable is the way in: it
 * looks under a read lock, and on a miss takes the write lock and calls Build, which fills each
 * field through FillField and recurses into message types through Nested. The cache belongs to one
 * pool generation and is emptied when the pool reports another. The rest works on finished tables:
 * name lookups, and clearing a struct or a oneof before decoded values go in.
 */
#include "Codec/ZizevaProtoCodecTables.h"

#include "Misc/ScopeRWLock.h"
#include "ZizevaProtobufLibrary.h"
#include "ZizevaUpbProtocolRegistryInternal.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

using namespace ZizevaProtobufLibrary;

namespace ZizevaProtoCodec
{
	namespace
	{
		// Tests the raw number against Message, so a kind numbered above Message counts as unknown
		// until this bound is moved.
		bool IsKnownKind(EProtoFieldKind Kind)
		{
			return static_cast<uint8>(Kind) <= static_cast<uint8>(EProtoFieldKind::Message);
		}

		/** Whether a member of this kind holds a value of the schema field's type. */
		bool KindMatches(EProtoFieldKind Kind, const FFieldDescriptor* Field)
		{
			// cpp_type groups schema types by their value in memory, so an SInt32 member is
			// accepted for a plain int32 field. The kind settles how the member is stored; the
			// encoding on the wire comes from ScalarOf.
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
				// The library reports one cpp_type for both string and bytes, while the struct
				// holds them as FString and TArray<uint8>, so the exact type has to decide.
				return Field->type() == FFieldDescriptor::TYPE_STRING ? Kind == EProtoFieldKind::String : Kind == EProtoFieldKind::Bytes;
			case FFieldDescriptor::CPPTYPE_MESSAGE:
				return Kind == EProtoFieldKind::Message;
			default:
				return false;
			}
		}

		EScalar ScalarOf(const FFieldDescriptor* Field)
		{
			switch (Field->type())
			{
			case FFieldDescriptor::TYPE_INT32: return EScalar::Int32;
			case FFieldDescriptor::TYPE_INT64: return EScalar::Int64;
			case FFieldDescriptor::TYPE_UINT32: return EScalar::UInt32;
			case FFieldDescriptor::TYPE_UINT64: return EScalar::UInt64;
			case FFieldDescriptor::TYPE_SINT32: return EScalar::SInt32;
			case FFieldDescriptor::TYPE_SINT64: return EScalar::SInt64;
			case FFieldDescriptor::TYPE_FIXED32: return EScalar::Fixed32;
			case FFieldDescriptor::TYPE_FIXED64: return EScalar::Fixed64;
			case FFieldDescriptor::TYPE_SFIXED32: return EScalar::SFixed32;
			case FFieldDescriptor::TYPE_SFIXED64: return EScalar::SFixed64;
			case FFieldDescriptor::TYPE_FLOAT: return EScalar::Float;
			case FFieldDescriptor::TYPE_DOUBLE: return EScalar::Double;
			case FFieldDescriptor::TYPE_BOOL: return EScalar::Bool;
			case FFieldDescriptor::TYPE_ENUM: return EScalar::Enum;
			case FFieldDescriptor::TYPE_STRING: return EScalar::String;
			case FFieldDescriptor::TYPE_BYTES: return EScalar::Bytes;
			default: return EScalar::Message;
			}
		}

		EWellKnown WellKnownOf(const FDescriptor* Descriptor)
		{
			switch (Descriptor->well_known_type())
			{
			case FDescriptor::WELLKNOWNTYPE_TIMESTAMP: return EWellKnown::Timestamp;
			case FDescriptor::WELLKNOWNTYPE_DURATION: return EWellKnown::Duration;
			case FDescriptor::WELLKNOWNTYPE_FIELDMASK: return EWellKnown::FieldMask;
			case FDescriptor::WELLKNOWNTYPE_STRUCT: return EWellKnown::Struct;
			case FDescriptor::WELLKNOWNTYPE_LISTVALUE: return EWellKnown::ListValue;
			case FDescriptor::WELLKNOWNTYPE_VALUE: return EWellKnown::Value;
			case FDescriptor::WELLKNOWNTYPE_UNSPECIFIED: return EWellKnown::None;
			default: return EWellKnown::Unsupported;
			}
		}

		// Stores the field's tag as a ready-made varint, low seven bits first. Number 16 with Len
		// gives (16 << 3) | 2 = 130, stored as 0x82 0x01 with TagSize 2; number 1 with Varint
		// gives the single byte 0x08. The loop stops after four bytes, so the last byte still fits
		// the five-byte array.
		void MakeTag(FCodecField& Field, EWire::Type Wire)
		{
			uint64 Value = (static_cast<uint64>(Field.Number) << 3) | Wire;
			Field.TagSize = 0;
			while (Value >= 0x80 && Field.TagSize < 4)
			{
				Field.Tag[Field.TagSize++] = static_cast<uint8>((Value & 0x7F) | 0x80);
				Value >>= 7;
			}
			Field.Tag[Field.TagSize++] = static_cast<uint8>(Value);
		}

		/** The tables of one descriptor pool. */
		struct FTableCache
		{
			// Lookups share this lock. Building and resetting need it for writing, since both
			// change the containers below.
			FRWLock Lock;
			uint32 Generation = MAX_uint32;
			/** The latest table of each descriptor, with what it was built from. */
			struct FEntry
			{
				// Not owned: it points at a table held by Tables, so erasing an entry leaves the
				// table itself alive.
				FCodecMessage* Table = nullptr;
				FProtoMessageDesc DescCopy;
				std::vector<FProtoFieldDesc> FieldsCopy;
			};
			// Keyed by the descriptor's address. The address alone does not prove a match, because
			// the content behind it may have changed, so FindMessageTable also asks SameAsBuilt.
			std::map<const FProtoMessageDesc*, FEntry> Entries;
			/** Every table and enum built from this pool, replaced ones included: other tables may point at them. */
			std::vector<std::unique_ptr<FCodecMessage>> Tables;
			// Keyed by the enum's full name, so fields of different messages with the same enum
			// share one table.
			std::map<std::string, std::unique_ptr<FCodecEnum>> Enums;

			// Frees the tables, so a table pointer obtained under an earlier generation is dead
			// after this. The caller holds the write lock.
			void Reset(uint32 InGeneration)
			{
				Entries.clear();
				Tables.clear();
				Enums.clear();
				Generation = InGeneration;
			}
		};

		FTableCache& Cache()
		{
			static FTableCache Instance;
			return Instance;
		}

		// Compares bytes, so pointers count by address: text or nested descriptors behind an
		// unchanged pointer are taken as unchanged. The field descriptors are the exception, as
		// their content was copied and is compared too.
		bool SameAsBuilt(const FTableCache::FEntry& Entry, const FProtoMessageDesc& Desc)
		{
			if (std::memcmp(&Entry.DescCopy, &Desc, sizeof(FProtoMessageDesc)) != 0)
			{
				return false;
			}
			// A negative count is taken as zero; cast directly to size_t it would become a huge
			// length for the memcmp.
			const size_t Count = Desc.NumFields > 0 ? static_cast<size_t>(Desc.NumFields) : 0;
			return Entry.FieldsCopy.size() == Count
				&& (Count == 0 || std::memcmp(Entry.FieldsCopy.data(), Desc.Fields, Count * sizeof(FProtoFieldDesc)) == 0);
		}

		const FCodecEnum* EnumTable(FTableCache& C, const google::protobuf::EnumDescriptor* Enum)
		{
			// Indexing creates an empty slot on first use, which is then filled in place. Later
			// calls with the same name return the same table.
			std::unique_ptr<FCodecEnum>& Slot = C.Enums[Enum->full_name()];
			if (!Slot)
			{
				Slot = std::make_unique<FCodecEnum>();
				Slot->bNullValue = Enum->full_name() == "google.protobuf.NullValue";
				for (int32 Index = 0; Index < Enum->value_count(); ++Index)
				{
					Slot->Values.Add(TPair<int32, std::string>(Enum->value(Index)->number(), Enum->value(Index)->name()));
				}
			}
			return Slot.get();
		}

		/** The binary codec's short way for a field filled in by FillField. */
		EFast FastOf(const FCodecField& Field)
		{
			// Needs Use, Message and Scalar settled, so Build calls this after FillField. Fields
			// that are skipped or mismatched take the general way.
			if (Field.Use != EFieldUse::Normal)
			{
				return EFast::Generic;
			}
			if (Field.Cardinality == EProtoFieldCardinality::Repeated)
			{
				if (Field.Kind == EProtoFieldKind::Message && Field.Message && !Field.bIndirect)
				{
					return EFast::RepeatedMessage;
				}
				// Repeated numbers and repeated bytes have no short way, nor do repeated messages
				// that are held indirectly.
				return Field.Kind == EProtoFieldKind::String ? EFast::RepeatedString : EFast::Generic;
			}
			if (Field.Cardinality != EProtoFieldCardinality::Single)
			{
				return EFast::Generic;
			}
			switch (Field.Kind)
			{
			case EProtoFieldKind::Message:
				return Field.bIndirect || !Field.Message ? EFast::Generic : EFast::Message;
			case EProtoFieldKind::String:
				return EFast::String;
			case EProtoFieldKind::Bytes:
				return EFast::Bytes;
			case EProtoFieldKind::Bool:
				return Field.Scalar == EScalar::Bool ? EFast::Bool : EFast::Generic;
			case EProtoFieldKind::Float:
				return Field.Scalar == EScalar::Float ? EFast::Fixed32 : EFast::Generic;
			case EProtoFieldKind::Int32:
			case EProtoFieldKind::SInt32:
			case EProtoFieldKind::SFixed32:
			case EProtoFieldKind::Enum:
				// The kind gives the width in memory and the schema's scalar gives the encoding,
				// so both are needed: an Int32 member whose schema type is sint32 becomes
				// ZigZag32, and with sfixed32 it becomes Fixed32.
				switch (Field.Scalar)
				{
				case EScalar::Int32:
				case EScalar::Enum: return EFast::VarInt32;
				case EScalar::SInt32: return EFast::ZigZag32;
				case EScalar::SFixed32: return EFast::Fixed32;
				default: return EFast::Generic;
				}
			case EProtoFieldKind::UInt32:
			case EProtoFieldKind::Fixed32:
				// These members are 64 bits wide although the field carries 32, so they need ways
				// of their own that use the low half.
				switch (Field.Scalar)
				{
				case EScalar::UInt32: return EFast::VarUInt32;
				case EScalar::Fixed32: return EFast::Fixed32Low;
				default: return EFast::Generic;
				}
			case EProtoFieldKind::Int64:
			case EProtoFieldKind::UInt64:
			case EProtoFieldKind::SInt64:
			case EProtoFieldKind::Fixed64:
			case EProtoFieldKind::SFixed64:
			case EProtoFieldKind::Double:
				switch (Field.Scalar)
				{
				case EScalar::Int64:
				case EScalar::UInt64: return EFast::VarInt64;
				case EScalar::SInt64: return EFast::ZigZag64;
				case EScalar::Fixed64:
				case EScalar::SFixed64:
				case EScalar::Double: return EFast::Fixed64;
				default: return EFast::Generic;
				}
			default:
				return EFast::Generic;
			}
		}

		// Declared ahead because building is recursive: Build calls FillField, which calls Nested,
		// which calls Build again for a message type not seen yet.
		const FCodecMessage* Build(FTableCache& C, const FProtoMessageDesc& Desc);

		/** The table of a nested message descriptor: the one built before, or a new one. */
		const FCodecMessage* Nested(FTableCache& C, const FProtoMessageDesc* Desc)
		{
			if (!Desc)
			{
				return nullptr;
			}
			// The table found may still be under construction when message types refer to each
			// other, so during a build its address may be kept but its content must not be relied
			// on.
			const auto Found = C.Entries.find(Desc);
			return Found != C.Entries.end() ? Found->second.Table : Build(C, *Desc);
		}

		// Copies the layout from the descriptor first, then adds what the schema knows. Where it
		// returns early with Skip or Mismatch, no tag has been made and TagSize stays 0.
		void FillField(FTableCache& C, FCodecMessage& Table, FCodecField& Out, const FProtoFieldDesc& Field, const FDescriptor* Schema)
		{
			Out.Desc = &Field;
			Out.Number = static_cast<uint32>(Field.Number);
			Out.Offset = Field.Offset;
			Out.HasOffset = Field.HasOffset;
			Out.CaseOffset = Field.CaseOffset;
			Out.CaseValue = Field.CaseValue;
			Out.Kind = Field.Kind;
			Out.Cardinality = Field.Cardinality;
			Out.Presence = Field.Presence;
			Out.bIndirect = Field.bIndirect;
			Out.ArrayOps = Field.ArrayOps;
			Out.MapOps = Field.MapOps;
			Out.BoxedOps = Field.BoxedOps;
			// Building a std::string from a null pointer is undefined, so an unnamed field keeps
			// an empty name unless the schema supplies one below.
			if (Field.ProtoName)
			{
				Out.ProtoName = Field.ProtoName;
			}

			const FFieldDescriptor* SchemaField = Field.Number > 0 ? Schema->FindFieldByNumber(Field.Number) : nullptr;
			if (!SchemaField)
			{
				Out.Use = EFieldUse::Skip;
				return;
			}
			Out.ProtoName = SchemaField->name();
			Out.JsonName = SchemaField->json_name();
			Out.JsonKey = "\"" + Out.JsonName + "\":";
			Out.Scalar = ScalarOf(SchemaField);
			if (const google::protobuf::OneofDescriptor* Oneof = SchemaField->containing_oneof())
			{
				Out.SchemaOneof = Oneof->index();
			}

			switch (Field.Cardinality)
			{
			case EProtoFieldCardinality::Map:
			{
				checkf(Field.MapOps, TEXT("Map field '%hs' has no MapOps"), NameOf(Field));
				const FDescriptor* Entry = SchemaField->is_map() ? SchemaField->message_type() : nullptr;
				const FFieldDescriptor* Key = Entry ? Entry->map_key() : nullptr;
				const FFieldDescriptor* Value = Entry ? Entry->map_value() : nullptr;
				Out.KeyKind = Field.MapKeyKind;
				Out.Kind = Field.MapValueKind;
				// Map keys must be strings on both sides: a schema map keyed by int32 becomes a
				// mismatch even when the member's key kind agrees with it.
				if (!Key || !Value || !KindMatches(Field.MapKeyKind, Key) || Key->cpp_type() != FFieldDescriptor::CPPTYPE_STRING)
				{
					Out.Use = EFieldUse::Mismatch;
				}
				else if (!IsKnownKind(Field.MapValueKind))
				{
					Out.bMapValueUnknown = true;
				}
				else if (!KindMatches(Field.MapValueKind, Value))
				{
					Out.Use = EFieldUse::Mismatch;
				}
				// A mismatched map leaves through the shared end of the function and still gets a
				// tag from its schema type, unlike mismatched single and repeated fields, which
				// return before that.
				if (Out.Use == EFieldUse::Mismatch)
				{
					break;
				}
				Out.KeyScalar = ScalarOf(Key);
				Out.Scalar = ScalarOf(Value);
				if (Field.MapValueKind == EProtoFieldKind::Message)
				{
					// Recorded here instead of checked at once, so that building the table
					// succeeds and the fatal check waits for CheckReadable.
					Out.bMapValueTypeMissing = !Field.MapValueMessageType || !Field.MapOps->EmplaceDefaultAt;
					Table.bBrokenForReading |= Out.bMapValueTypeMissing;
					Out.Message = Nested(C, Field.MapValueMessageType);
					// A missing value type is already covered by its own flag. This case is a
					// value type that is given but for which no table can be built.
					if (!Out.Message && !Out.bMapValueTypeMissing)
					{
						Out.Use = EFieldUse::Mismatch;
					}
				}
				if (Value->cpp_type() == FFieldDescriptor::CPPTYPE_ENUM)
				{
					Out.Enum = EnumTable(C, Value->enum_type());
				}
				// Map entries go on the wire as length-delimited messages whatever the value is,
				// while Scalar now describes the value. The shared ending would give a map of
				// string to int32 the varint wire type, so the map makes its own tag and returns.
				MakeTag(Out, EWire::Len);
				return;
			}
			case EProtoFieldCardinality::Repeated:
				checkf(Field.ArrayOps, TEXT("Repeated field '%hs' has no ArrayOps"), NameOf(Field));
				// In the schema a map is also a repeated field, of entry messages, so it has to be
				// ruled out explicitly. An unknown kind is a mismatch here, whereas a single field
				// with an unknown kind is skipped.
				if (!SchemaField->is_repeated() || SchemaField->is_map() || !IsKnownKind(Field.Kind) || !KindMatches(Field.Kind, SchemaField))
				{
					Out.Use = EFieldUse::Mismatch;
					return;
				}
				Out.bPacked = SchemaField->is_packed();
				if (Field.Kind == EProtoFieldKind::Message)
				{
					checkf(Field.MessageType, TEXT("Repeated message field '%hs' has no MessageType"), NameOf(Field));
					Out.Message = Nested(C, Field.MessageType);
					if (!Out.Message)
					{
						Out.Use = EFieldUse::Mismatch;
						return;
					}
				}
				break;
			default:
				if (!IsKnownKind(Field.Kind))
				{
					Out.Use = EFieldUse::Skip;
					return;
				}
				if (SchemaField->is_repeated() || !KindMatches(Field.Kind, SchemaField))
				{
					Out.Use = EFieldUse::Mismatch;
					return;
				}
				Out.bSchemaPresence = SchemaField->has_presence();
				if (Field.Kind == EProtoFieldKind::Message)
				{
					checkf(Field.MessageType, TEXT("Message field '%hs' has no MessageType"), NameOf(Field));
					if (Field.bIndirect)
					{
						checkf(Field.BoxedOps, TEXT("Indirected message field '%hs' has no BoxedOps"), NameOf(Field));
					}
					Out.Message = Nested(C, Field.MessageType);
					if (!Out.Message)
					{
						Out.Use = EFieldUse::Mismatch;
						return;
					}
				}
				break;
			}
			if (SchemaField->cpp_type() == FFieldDescriptor::CPPTYPE_ENUM)
			{
				Out.Enum = EnumTable(C, SchemaField->enum_type());
			}
			// A packed field is one length-delimited block, so its tag does not use the element's
			// wire type: field 4 of packed int32 gets 0x22, unpacked it gets 0x20.
			MakeTag(Out, Out.bPacked ? EWire::Len : WireOf(Out.Scalar));
		}

		// Returns null for a malformed descriptor or a message the pool lacks. Null is not cached,
		// so a later lookup tries again; a parent that met null has the field marked as a mismatch
		// in its own cached table. The caller holds the write lock.
		const FCodecMessage* Build(FTableCache& C, const FProtoMessageDesc& Desc)
		{
			if (!Desc.FullName || Desc.NumFields < 0 || (Desc.NumFields > 0 && !Desc.Fields))
			{
				return nullptr;
			}
			const FZizevaMessageDef* Def = ZizevaProtobuf_FindMessageDef(Desc.FullName);
			if (!Def)
			{
				return nullptr;
			}
			const FDescriptor* Schema = ToDescriptor(Def);

			// Held by pointer because nested builds append to the same vector while this table is
			// being filled; its address must survive the vector growing.
			C.Tables.push_back(std::make_unique<FCodecMessage>());
			FCodecMessage& Table = *C.Tables.back();
			Table.Desc = &Desc;
			Table.FullName = Desc.FullName;
			Table.WellKnown = WellKnownOf(Schema);
			// Registered before its fields, so that a message that holds itself finds its own table.
			FTableCache::FEntry& Entry = C.Entries[&Desc];
			Entry.Table = &Table;
			// Copied as raw bytes, padding included, because SameAsBuilt later compares with
			// memcmp.
			std::memcpy(&Entry.DescCopy, &Desc, sizeof(FProtoMessageDesc));
			Entry.FieldsCopy.assign(Desc.Fields, Desc.Fields + Desc.NumFields);

			// Sized once before filling, so the references taken in the loop stay valid.
			Table.Fields.SetNum(Desc.NumFields);
			TArray<uint32> OneofOffsets;
			uint32 HighestNumber = 0;
			for (int32 Index = 0; Index < Desc.NumFields; ++Index)
			{
				const FProtoFieldDesc& Field = Desc.Fields[Index];
				FCodecField& Out = Table.Fields[Index];
				FillField(C, Table, Out, Field, Schema);
				Out.Fast = FastOf(Out);
				// Messages and oneof members keep their short way in Fast, but FastReadWire stays
				// 0xFF for them, so reading goes the general way.
				if (Out.Fast != EFast::Generic && Out.Fast != EFast::Message && Out.Fast != EFast::RepeatedMessage
					&& Field.Presence != EProtoFieldPresence::Oneof)
				{
					Out.FastReadWire = static_cast<uint8>(WireOf(Out.Scalar));
				}
				if (Field.Presence == EProtoFieldPresence::Oneof)
				{
					// Members of one oneof share a case offset, and AddUnique returns the index of
					// an offset already listed: case offsets 8, 40, 8 give the oneof indices 0, 1,
					// 0.
					Out.Oneof = OneofOffsets.AddUnique(Field.CaseOffset);
				}
				if (Field.Number > 0)
				{
					HighestNumber = FMath::Max(HighestNumber, static_cast<uint32>(Field.Number));
				}
			}
			Table.NumOneofs = OneofOffsets.Num();
			Table.FieldByNumber.Init(-1, static_cast<int32>(FMath::Min<uint32>(HighestNumber, 4095) + 1));
			// Runs backwards so that the first field declared wins a duplicate number: if fields 2
			// and 5 both carry number 7, index 5 is stored first and then replaced by 2.
			for (int32 Index = Desc.NumFields - 1; Index >= 0; --Index)
			{
				const uint32 Number = Table.Fields[Index].Number;
				if (Number < static_cast<uint32>(Table.FieldByNumber.Num()) && Table.Fields[Index].Use != EFieldUse::Skip)
				{
					Table.FieldByNumber[Number] = static_cast<int16>(Index);
				}
			}
			return &Table;
		}
	}

	const std::string* FCodecEnum::NameOf(int32 Number) const
	{
		for (const TPair<int32, std::string>& Value : Values)
		{
			if (Value.Key == Number)
			{
				return &Value.Value;
			}
		}
		return nullptr;
	}

	bool FCodecEnum::NumberOf(const char* Name, int32 Length, int32& OutNumber) const
	{
		for (const TPair<int32, std::string>& Value : Values)
		{
			// Comparing sizes first keeps memcmp within both texts, so Name needs no terminator.
			// OutNumber is untouched when nothing matches.
			if (Value.Value.size() == static_cast<size_t>(Length) && std::memcmp(Value.Value.data(), Name, static_cast<size_t>(Length)) == 0)
			{
				OutNumber = Value.Key;
				return true;
			}
		}
		return false;
	}

	// Tries the hinted field first, which saves the scan when input follows the table's order. A
	// hint outside the array, such as -1, is harmless. Without a match there, the first field in
	// table order that fits by either name is returned.
	const FCodecField* FCodecMessage::FindByJsonName(const char* Name, int32 Length, int32 Hint) const
	{
		auto Matches = [Name, Length](const FCodecField& Field)
		{
			return Field.Use != EFieldUse::Skip
				&& ((Field.JsonName.size() == static_cast<size_t>(Length) && std::memcmp(Field.JsonName.data(), Name, static_cast<size_t>(Length)) == 0)
					|| (Field.ProtoName.size() == static_cast<size_t>(Length) && std::memcmp(Field.ProtoName.data(), Name, static_cast<size_t>(Length)) == 0));
		};
		if (Fields.IsValidIndex(Hint) && Matches(Fields[Hint]))
		{
			return &Fields[Hint];
		}
		for (const FCodecField& Field : Fields)
		{
			if (Matches(Field))
			{
				return &Field;
			}
		}
		return nullptr;
	}

	namespace
	{
		/** Empties a string or bytes member (keeping its buffer for the decode) or zeroes a number or bool. */
		void ClearValue(EProtoFieldKind Kind, void* Member)
		{
			switch (Kind)
			{
			case EProtoFieldKind::String:
				static_cast<FString*>(Member)->Reset();
				break;
			case EProtoFieldKind::Bytes:
				static_cast<TArray<uint8>*>(Member)->Reset();
				break;
			default:
				// Zero is right for each remaining non-message kind: all bits clear also reads as
				// 0.0 for a float or double and as false for a bool.
				WriteIntegral(Kind, 0, Member);
				break;
			}
		}
	}

	void ResetForDecoding(const FCodecMessage& Table, void* Struct)
	{
		for (const FCodecField& Field : Table.Fields)
		{
			// Has to come first: a skipped field left FillField before its array or map operations
			// were checked, so they may be null.
			if (Field.Use == EFieldUse::Skip)
			{
				continue;
			}
			void* Member = static_cast<uint8*>(Struct) + Field.Offset;
			// Maps and arrays are emptied even when the field is a mismatch, since their
			// operations were checked before the mismatch was decided.
			if (Field.Cardinality == EProtoFieldCardinality::Map)
			{
				Field.MapOps->Reset(Member);
				continue;
			}
			if (Field.Cardinality == EProtoFieldCardinality::Repeated)
			{
				Field.ArrayOps->Reset(Member);
				continue;
			}
			// Messages must not reach ClearValue: its default branch would write eight zero bytes
			// over the start of the nested struct.
			if (Field.Use != EFieldUse::Normal || Field.Presence != EProtoFieldPresence::None || Field.Kind == EProtoFieldKind::Message)
			{
				continue;
			}
			ClearValue(Field.Kind, Member);
		}
	}

	namespace
	{
		// ClearField and ClearMessage call each other to descend into messages held by value.
		void ClearMessage(const FCodecMessage& Table, void* Struct);

		/** Sets a member to what a new struct holds, its has-flag or oneof case included. */
		void ClearField(const FCodecField& Field, void* Struct)
		{
			void* Member = static_cast<uint8*>(Struct) + Field.Offset;
			if (Field.Cardinality == EProtoFieldCardinality::Map)
			{
				Field.MapOps->Reset(Member);
			}
			else if (Field.Cardinality == EProtoFieldCardinality::Repeated)
			{
				Field.ArrayOps->Reset(Member);
			}
			else if (Field.Kind != EProtoFieldKind::Message)
			{
				ClearValue(Field.Kind, Member);
			}
			else if (Field.bIndirect)
			{
				// The descent stops at an indirect message, whose own operations empty it. A type
				// can contain itself through such a member, but not by value, so the recursion
				// ends.
				Field.BoxedOps->Reset(Member);
			}
			else if (Field.Message)
			{
				ClearMessage(*Field.Message, Member);
			}
			if (Field.Presence == EProtoFieldPresence::Optional || Field.Presence == EProtoFieldPresence::SubMessage)
			{
				MemberAt<bool>(Struct, Field.HasOffset) = false;
			}
			else if (Field.Presence == EProtoFieldPresence::Oneof)
			{
				MemberAt<int32>(Struct, Field.CaseOffset) = 0;
			}
		}

		/** Every member the codec reads, as in a new struct. Members held by value nest only as deep as the types do. */
		void ClearMessage(const FCodecMessage& Table, void* Struct)
		{
			for (const FCodecField& Field : Table.Fields)
			{
				if (Field.Use == EFieldUse::Normal)
				{
					ClearField(Field, Struct);
				}
			}
		}
	}

	// Member must belong to a oneof, as its CaseOffset is read without a check. It may be any
	// member of that oneof, not necessarily the one currently set.
	void ClearOneof(const FCodecMessage& Table, void* Struct, const FCodecField& Member)
	{
		const int32 Current = MemberAt<int32>(Struct, Member.CaseOffset);
		if (Current == 0)
		{
			return;
		}
		for (const FCodecField& Field : Table.Fields)
		{
			// The oneof index is compared as well as the case value, so a field of another oneof
			// with the same case value is left alone.
			if (Field.Oneof == Member.Oneof && Field.CaseValue == Current && Field.Use == EFieldUse::Normal)
			{
				ClearField(Field, Struct);
			}
		}
		// ClearField has already done this if a field matched. It still matters when the case
		// names a member that is skipped or mismatched, which the loop passes over.
		MemberAt<int32>(Struct, Member.CaseOffset) = 0;
	}

	void FCodecMessage::CheckReadable() const
	{
		for (const FCodecField& Field : Fields)
		{
			if (Field.bMapValueTypeMissing)
			{
				checkf(Field.Desc->MapValueMessageType, TEXT("Map<...,Message> field '%hs' has no MapValueMessageType"), NameOf(*Field.Desc));
				checkf(Field.MapOps->EmplaceDefaultAt, TEXT("Map<...,Message> field '%hs' MapOps has no EmplaceDefaultAt"), NameOf(*Field.Desc));
			}
		}
	}

	const FCodecMessage* FindMessageTable(const FProtoMessageDesc& Desc)
	{
		FTableCache& C = Cache();
		const uint32 Generation = ZizevaProtobuf_PoolGeneration();
		{
			// The inner scope releases the read lock before the write lock is requested; FRWLock
			// cannot be upgraded, and asking for both on one thread would deadlock.
			FReadScopeLock Read(C.Lock);
			if (C.Generation == Generation)
			{
				const auto Found = C.Entries.find(&Desc);
				if (Found != C.Entries.end() && SameAsBuilt(Found->second, Desc))
				{
					return Found->second.Table;
				}
			}
		}
		FWriteScopeLock Write(C.Lock);
		// Generation and entry are tested again because another thread may have reset the cache or
		// built this table between the two locks.
		if (C.Generation != Generation)
		{
			C.Reset(Generation);
		}
		const auto Found = C.Entries.find(&Desc);
		if (Found != C.Entries.end())
		{
			if (SameAsBuilt(Found->second, Desc))
			{
				return Found->second.Table;
			}
			// The descriptor changed since its table was built: build another; the old one stays for the
			// tables that point at it.
			C.Entries.erase(Found);
		}
		// Nested message types that already have an entry are reused as they are; a new table is
		// made for this descriptor and for types not met before.
		return Build(C, Desc);
	}
}
