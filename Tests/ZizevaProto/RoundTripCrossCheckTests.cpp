// Every message struct of the module, filled with random values, against libprotobuf's dynamic messages of
// the same schema: the same random values go into the struct (through its descriptor) and into a libprotobuf
// message (through its reflection). The struct's binary and JSON encodings must parse in libprotobuf to that
// message, and libprotobuf's own encodings must decode into a struct equal to the one filled.
//
// The same random structs also hold the codec to the one it replaced, which went through libprotobuf's dynamic
// messages: the same bytes and the same JSON text out, equal structs in.
//
// The seed is fixed so that a failure reproduces; ZIZEVA_PROTO_SEED in the environment picks another.

#include "ProtoDynamicCodec.h"
#include "ProtoTestMessages.h"
#include "ProtoTestSupport.h"

#include "ZizevaProtoDesc.h"
#include "google/protobuf/ZizevaGoogleProtobufStruct.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Scenes.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/message_differencer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <vector>

using namespace ZizevaProtoTest;

namespace
{
	namespace pb = google::protobuf;

	class FSchema
	{
	public:
		static FSchema& Get()
		{
			static FSchema Schema;
			return Schema;
		}

		const pb::Descriptor* Find(const char* FullName) const { return Pool.FindMessageTypeByName(FullName); }

		std::unique_ptr<pb::Message> New(const pb::Descriptor* Descriptor)
		{
			return std::unique_ptr<pb::Message>(Factory.GetPrototype(Descriptor)->New());
		}

	private:
		FSchema()
			: Factory(&Pool)
		{
			std::ifstream In(ZIZEVA_DESCRIPTOR_SET_PATH, std::ios::binary);
			const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
			pb::FileDescriptorSet Set;
			EXPECT_TRUE(Set.ParseFromString(Bytes));
			for (const pb::FileDescriptorProto& File : Set.file())
			{
				EXPECT_NE(Pool.BuildFile(File), nullptr) << File.name();
			}
		}

		pb::DescriptorPool Pool;
		pb::DynamicMessageFactory Factory;
	};

	template <typename T>
	T& At(void* Struct, uint32 Offset)
	{
		return *reinterpret_cast<T*>(static_cast<uint8*>(Struct) + Offset);
	}

	template <typename T>
	const T& At(const void* Struct, uint32 Offset)
	{
		return *reinterpret_cast<const T*>(static_cast<const uint8*>(Struct) + Offset);
	}

	std::string Utf8Of(const std::u32string& Text)
	{
		std::string Out;
		for (char32_t C : Text)
		{
			if (C < 0x80)
			{
				Out += static_cast<char>(C);
			}
			else if (C < 0x800)
			{
				Out += static_cast<char>(0xC0 | (C >> 6));
				Out += static_cast<char>(0x80 | (C & 0x3F));
			}
			else if (C < 0x10000)
			{
				Out += static_cast<char>(0xE0 | (C >> 12));
				Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
				Out += static_cast<char>(0x80 | (C & 0x3F));
			}
			else
			{
				Out += static_cast<char>(0xF0 | (C >> 18));
				Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
				Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
				Out += static_cast<char>(0x80 | (C & 0x3F));
			}
		}
		return Out;
	}

	/**
	 * Writes the same random content into a message struct (through its descriptor and operation tables) and
	 * into a libprotobuf message. Every state it makes is one that both sides represent alike: a message
	 * field's flag is set exactly when the field is present, and a oneof's other members stay at defaults.
	 */
	class FRandomFiller
	{
	public:
		FRandomFiller(uint32 Seed, bool bInJsonSafe)
			: Random(Seed)
			, bJsonSafe(bInJsonSafe)
		{
		}

		void Fill(const FProtoMessageDesc& Desc, void* Struct, pb::Message& Message, int32 Depth)
		{
			const pb::Descriptor* Schema = Message.GetDescriptor();
			if (Schema->full_name() == "google.protobuf.Timestamp" || Schema->full_name() == "google.protobuf.Duration")
			{
				FillTime(Desc, Struct, Message);
				return;
			}
			if (Schema->full_name() == "google.protobuf.FieldMask" && bJsonSafe)
			{
				FillFieldMask(Desc, Struct, Message);
				return;
			}
			const bool bValue = Schema->full_name() == "google.protobuf.Value";

			// One member (or none) per oneof; a Value always gets a kind, so that it has a JSON form.
			std::map<const pb::OneofDescriptor*, int32> ChosenMember;
			for (int32 Index = 0; Index < Schema->real_oneof_decl_count(); ++Index)
			{
				const pb::OneofDescriptor* Oneof = Schema->oneof_decl(Index);
				int32 Count = Oneof->field_count();
				if (bValue && Depth >= MaxDepth)
				{
					Count = 4; // null, number, string, bool: no further nesting
				}
				const int32 Chosen = bValue || Chance(3, 4) ? Below(Count) : -1;
				ChosenMember[Oneof] = Chosen < 0 ? -1 : Oneof->field(Chosen)->number();
			}

			for (int32 Index = 0; Index < Desc.NumFields; ++Index)
			{
				const FProtoFieldDesc& Field = Desc.Fields[Index];
				const pb::FieldDescriptor* SchemaField = Schema->FindFieldByNumber(Field.Number);
				void* Member = static_cast<uint8*>(Struct) + Field.Offset;
				switch (Field.Cardinality)
				{
				case EProtoFieldCardinality::Repeated:
				{
					const int32 Count = Depth >= MaxDepth && Field.Kind == EProtoFieldKind::Message ? 0 : Below(4);
					for (int32 Element = 0; Element < Count; ++Element)
					{
						AddElement(Field, SchemaField, Field.ArrayOps->AddDefaulted(Member), Message, Depth);
					}
					break;
				}
				case EProtoFieldCardinality::Map:
					FillMap(Field, SchemaField, Member, Message, Depth);
					break;
				case EProtoFieldCardinality::Single:
					if (Field.Presence == EProtoFieldPresence::Oneof)
					{
						if (ChosenMember[SchemaField->real_containing_oneof()] == Field.Number)
						{
							At<int32>(Struct, Field.CaseOffset) = Field.CaseValue;
							SetSingle(Field, SchemaField, Member, Message, Depth, /*bAllowDefault*/ true);
						}
					}
					else if (Field.Presence == EProtoFieldPresence::Optional || Field.Presence == EProtoFieldPresence::SubMessage)
					{
						const bool bNested = Field.Kind == EProtoFieldKind::Message;
						if ((!bNested || Depth < MaxDepth) && Chance(2, 3))
						{
							At<bool>(Struct, Field.HasOffset) = true;
							SetSingle(Field, SchemaField, Member, Message, Depth, /*bAllowDefault*/ true);
						}
					}
					else if (Chance(2, 3))
					{
						SetSingle(Field, SchemaField, Member, Message, Depth, /*bAllowDefault*/ false);
					}
					break;
				}
			}
		}

	private:
		static constexpr int32 MaxDepth = 3;

		int32 Below(int32 Count) { return static_cast<int32>(Random() % static_cast<uint32>(Count)); }
		bool Chance(int32 Numerator, int32 Denominator) { return Below(Denominator) < Numerator; }

		/** A random 64-bit pattern with a bias towards small, boundary and negative numbers. */
		uint64 Bits()
		{
			switch (Below(5))
			{
			case 0: return Below(200);
			case 1: return static_cast<uint64>(-static_cast<int64>(Below(200)) - 1);
			case 2: return static_cast<uint64>(Random()) << 32 | Random();
			case 3: return static_cast<uint64>(INT64_MAX) - Below(2);
			default: return static_cast<uint64>(INT64_MIN) + Below(2);
			}
		}

		double FiniteDouble()
		{
			const double Values[] = {1.0, -1.0, 0.5, 1e-300, 3.141592653589793, -2.5e17, 1.7976931348623157e308};
			return Chance(1, 2) ? Values[Below(7)] : std::ldexp(static_cast<double>(static_cast<int32>(Random())), Below(120) - 60);
		}

		float FiniteFloat()
		{
			const float Values[] = {1.0f, -1.0f, 0.1f, 1e-30f, 3.4028235e38f, 16777217.0f};
			return Chance(1, 2) ? Values[Below(6)] : std::ldexp(static_cast<float>(static_cast<int16>(Random())), Below(40) - 20);
		}

		/** Text of ASCII, Latin-1, CJK and characters beyond the basic plane; empty when allowed. */
		std::u32string Text(bool bAllowEmpty)
		{
			const char32_t Pool[] = {U'a', U'Z', U'0', U' ', U'"', U'\\', U'/', U'\n', U'<', U'\u00e9', U'\u00df', U'\u4e2d',
				U'\u2028', U'\U0001F600', U'\U00010348'};
			const int32 Length = bAllowEmpty ? Below(7) : 1 + Below(6);
			std::u32string Out;
			for (int32 Index = 0; Index < Length; ++Index)
			{
				Out += Pool[Below(static_cast<int32>(sizeof(Pool) / sizeof(Pool[0])))];
			}
			return Out;
		}

		int32 EnumNumber(const pb::FieldDescriptor* Field, bool bAllowDefault)
		{
			const pb::EnumDescriptor* Enum = Field->enum_type();
			if (!bJsonSafe && Chance(1, 5))
			{
				return 40 + Below(200); // a number the enum does not name
			}
			const int32 First = bAllowDefault || Enum->value_count() == 1 ? 0 : 1;
			return Enum->value(First + Below(Enum->value_count() - First))->number();
		}

		void SetSingle(const FProtoFieldDesc& Field, const pb::FieldDescriptor* SchemaField, void* Member, pb::Message& Message,
			int32 Depth, bool bAllowDefault)
		{
			const pb::Reflection* Reflection = Message.GetReflection();
			// A plain field at its default is simply absent, so it is given a value that is not the default.
			const bool bDefault = bAllowDefault && Chance(1, 4);
			switch (Field.Kind)
			{
			case EProtoFieldKind::Int32:
			{
				int32 Value = bDefault ? 0 : static_cast<int32>(Bits());
				Value = Value == 0 && !bDefault ? 1 : Value;
				*static_cast<int32*>(Member) = Value;
				Reflection->SetInt32(&Message, SchemaField, Value);
				break;
			}
			case EProtoFieldKind::Int64:
			{
				int64 Value = bDefault ? 0 : static_cast<int64>(Bits());
				Value = Value == 0 && !bDefault ? 1 : Value;
				*static_cast<int64*>(Member) = Value;
				Reflection->SetInt64(&Message, SchemaField, Value);
				break;
			}
			case EProtoFieldKind::UInt32:
			{
				uint32 Value = bDefault ? 0 : static_cast<uint32>(Bits());
				Value = Value == 0 && !bDefault ? 1 : Value;
				*static_cast<int64*>(Member) = Value;
				Reflection->SetUInt32(&Message, SchemaField, Value);
				break;
			}
			case EProtoFieldKind::Float:
			{
				const float Value = bDefault ? 0.0f : FiniteFloat();
				*static_cast<float*>(Member) = Value;
				Reflection->SetFloat(&Message, SchemaField, Value);
				break;
			}
			case EProtoFieldKind::Double:
			{
				const double Value = bDefault ? 0.0 : FiniteDouble();
				*static_cast<double*>(Member) = Value;
				Reflection->SetDouble(&Message, SchemaField, Value);
				break;
			}
			case EProtoFieldKind::Bool:
			{
				const bool Value = !bDefault;
				*static_cast<bool*>(Member) = Value;
				Reflection->SetBool(&Message, SchemaField, Value);
				break;
			}
			case EProtoFieldKind::Enum:
			{
				const int32 Value = bDefault ? 0 : EnumNumber(SchemaField, false);
				*static_cast<int32*>(Member) = Value;
				Reflection->SetEnumValue(&Message, SchemaField, Value);
				break;
			}
			case EProtoFieldKind::String:
			{
				const std::u32string Value = bDefault ? std::u32string() : Text(false);
				*static_cast<FString*>(Member) = UTF8_TO_TCHAR(Utf8Of(Value).c_str());
				Reflection->SetString(&Message, SchemaField, Utf8Of(Value));
				break;
			}
			case EProtoFieldKind::Bytes:
			{
				std::string Value;
				const int32 Length = bDefault ? 0 : 1 + Below(6);
				for (int32 Index = 0; Index < Length; ++Index)
				{
					Value += static_cast<char>(Random() & 0xFF);
				}
				static_cast<TArray<uint8>*>(Member)->Append(reinterpret_cast<const uint8*>(Value.data()), Value.size());
				Reflection->SetString(&Message, SchemaField, Value);
				break;
			}
			case EProtoFieldKind::Message:
			{
				void* Nested = Field.bIndirect ? Field.BoxedOps->EmplaceDefault(Member) : Member;
				pb::Message* NestedMessage = Reflection->MutableMessage(&Message, SchemaField);
				if (!bDefault)
				{
					Fill(*Field.MessageType, Nested, *NestedMessage, Depth + 1);
				}
				break;
			}
			default:
				ADD_FAILURE() << "a field kind the schema does not use: " << SchemaField->full_name();
				break;
			}
		}

		/** Appends one element of a repeated field to the struct's array element and the libprotobuf message. */
		void AddElement(const FProtoFieldDesc& Field, const pb::FieldDescriptor* SchemaField, void* Element, pb::Message& Message,
			int32 Depth)
		{
			const pb::Reflection* Reflection = Message.GetReflection();
			switch (Field.Kind)
			{
			case EProtoFieldKind::String:
			{
				const std::u32string Value = Text(true);
				*static_cast<FString*>(Element) = UTF8_TO_TCHAR(Utf8Of(Value).c_str());
				Reflection->AddString(&Message, SchemaField, Utf8Of(Value));
				break;
			}
			case EProtoFieldKind::Float:
			{
				const float Value = Chance(1, 4) ? 0.0f : FiniteFloat();
				*static_cast<float*>(Element) = Value;
				Reflection->AddFloat(&Message, SchemaField, Value);
				break;
			}
			case EProtoFieldKind::Double:
			{
				const double Value = Chance(1, 4) ? 0.0 : FiniteDouble();
				*static_cast<double*>(Element) = Value;
				Reflection->AddDouble(&Message, SchemaField, Value);
				break;
			}
			case EProtoFieldKind::Message:
				Fill(*Field.MessageType, Element, *Reflection->AddMessage(&Message, SchemaField), Depth + 1);
				break;
			default:
				ADD_FAILURE() << "a repeated kind the schema does not use: " << SchemaField->full_name();
				break;
			}
		}

		void FillMap(const FProtoFieldDesc& Field, const pb::FieldDescriptor* SchemaField, void* Member, pb::Message& Message, int32 Depth)
		{
			const int32 Count = Depth >= MaxDepth && Field.Kind == EProtoFieldKind::Message ? 0 : Below(4);
			std::vector<std::string> Keys;
			for (int32 Index = 0; Index < Count; ++Index)
			{
				std::string Key = Utf8Of(Text(true));
				// Now and then a key that differs from the previous one in letter case only.
				if (!Keys.empty() && Chance(1, 3))
				{
					Key = Keys.back();
					for (char& C : Key)
					{
						C = static_cast<char>(C >= 'a' && C <= 'z' ? C - 32 : C >= 'A' && C <= 'Z' ? C + 32 : C);
					}
				}
				if (std::find(Keys.begin(), Keys.end(), Key) != Keys.end())
				{
					continue;
				}
				Keys.push_back(Key);

				const pb::Reflection* Reflection = Message.GetReflection();
				pb::Message* Entry = Reflection->AddMessage(&Message, SchemaField);
				const pb::Descriptor* EntryType = SchemaField->message_type();
				Entry->GetReflection()->SetString(Entry, EntryType->map_key(), Key);
				const FString StructKey = UTF8_TO_TCHAR(Key.c_str());
				void* Value = Field.MapOps->EmplaceDefaultAt(Member, &StructKey);
				const pb::FieldDescriptor* ValueField = EntryType->map_value();
				const pb::Reflection* EntryReflection = Entry->GetReflection();
				switch (Field.MapValueKind)
				{
				case EProtoFieldKind::String:
				{
					const std::string Text8 = Utf8Of(Text(true));
					*static_cast<FString*>(Value) = UTF8_TO_TCHAR(Text8.c_str());
					EntryReflection->SetString(Entry, ValueField, Text8);
					break;
				}
				case EProtoFieldKind::Bool:
				{
					const bool Flag = Chance(1, 2);
					*static_cast<bool*>(Value) = Flag;
					EntryReflection->SetBool(Entry, ValueField, Flag);
					break;
				}
				case EProtoFieldKind::Int32:
				{
					const int32 Number = static_cast<int32>(Bits());
					*static_cast<int32*>(Value) = Number;
					EntryReflection->SetInt32(Entry, ValueField, Number);
					break;
				}
				case EProtoFieldKind::Message:
					Fill(*Field.MapValueMessageType, Value, *EntryReflection->MutableMessage(Entry, ValueField), Depth + 1);
					break;
				default:
					ADD_FAILURE() << "a map value kind the schema does not use: " << SchemaField->full_name();
					break;
				}
			}
		}

		/** Seconds and nanos within the range that the JSON forms of Timestamp and Duration can express. */
		void FillTime(const FProtoMessageDesc& Desc, void* Struct, pb::Message& Message)
		{
			const bool bDuration = Message.GetDescriptor()->full_name() == "google.protobuf.Duration";
			int64 Seconds = 0;
			int32 Nanos = 0;
			if (Chance(3, 4))
			{
				const int64 Low = bDuration ? -315576000000LL : -62135596800LL;
				const int64 High = bDuration ? 315576000000LL : 253402300799LL;
				Seconds = Low + static_cast<int64>((static_cast<uint64>(Random()) << 32 | Random()) % static_cast<uint64>(High - Low + 1));
				Nanos = Chance(1, 2) ? 0 : static_cast<int32>(Random() % 1000000000u);
				if (bDuration && Seconds < 0)
				{
					Nanos = -Nanos;
				}
				if (bDuration && Seconds == 0 && Chance(1, 2))
				{
					Nanos = -Nanos;
				}
			}
			const pb::Reflection* Reflection = Message.GetReflection();
			const pb::Descriptor* Schema = Message.GetDescriptor();
			At<int64>(Struct, Desc.Fields[0].Offset) = Seconds;
			At<int32>(Struct, Desc.Fields[1].Offset) = Nanos;
			Reflection->SetInt64(&Message, Schema->FindFieldByNumber(1), Seconds);
			Reflection->SetInt32(&Message, Schema->FindFieldByNumber(2), Nanos);
		}

		/** Paths that the JSON form of a FieldMask (lower camel case, joined by commas) can carry. */
		void FillFieldMask(const FProtoMessageDesc& Desc, void* Struct, pb::Message& Message)
		{
			const char* Paths[] = {"title", "scene_id", "render_settings.fps", "keyframe_strip.cover_id"};
			const int32 Count = Below(4);
			for (int32 Index = 0; Index < Count; ++Index)
			{
				const char* Path = Paths[Below(4)];
				*static_cast<FString*>(Desc.Fields[0].ArrayOps->AddDefaulted(static_cast<uint8*>(Struct) + Desc.Fields[0].Offset)) = UTF8_TO_TCHAR(Path);
				Message.GetReflection()->AddString(&Message, Message.GetDescriptor()->FindFieldByNumber(1), Path);
			}
		}

		std::mt19937 Random;
		bool bJsonSafe;
	};

	// Equality of two structs through their descriptor ---------------------------------------------------------

	std::string KeyText(const void* Key)
	{
		return Utf8(*static_cast<const FString*>(Key));
	}

	bool StructsEqual(const FProtoMessageDesc& Desc, const void* A, const void* B, std::string Path, std::string& OutWhere);

	bool ValuesEqual(const FProtoFieldDesc& Field, EProtoFieldKind Kind, const FProtoMessageDesc* MessageType, const void* A,
		const void* B, const std::string& Path, std::string& OutWhere)
	{
		bool bEqual = true;
		switch (Kind)
		{
		case EProtoFieldKind::Int32:
		case EProtoFieldKind::SInt32:
		case EProtoFieldKind::SFixed32:
		case EProtoFieldKind::Enum:
			bEqual = *static_cast<const int32*>(A) == *static_cast<const int32*>(B);
			break;
		case EProtoFieldKind::Float:
			bEqual = std::memcmp(A, B, sizeof(float)) == 0;
			break;
		case EProtoFieldKind::Double:
			bEqual = std::memcmp(A, B, sizeof(double)) == 0;
			break;
		case EProtoFieldKind::Bool:
			bEqual = *static_cast<const bool*>(A) == *static_cast<const bool*>(B);
			break;
		case EProtoFieldKind::String:
			bEqual = static_cast<const FString*>(A)->Equals(*static_cast<const FString*>(B), ESearchCase::CaseSensitive);
			break;
		case EProtoFieldKind::Bytes:
			bEqual = *static_cast<const TArray<uint8>*>(A) == *static_cast<const TArray<uint8>*>(B);
			break;
		case EProtoFieldKind::Message:
			return StructsEqual(*MessageType, A, B, Path, OutWhere);
		default:
			bEqual = *static_cast<const int64*>(A) == *static_cast<const int64*>(B);
			break;
		}
		if (!bEqual)
		{
			OutWhere = Path;
		}
		return bEqual;
	}

	bool StructsEqual(const FProtoMessageDesc& Desc, const void* A, const void* B, std::string Path, std::string& OutWhere)
	{
		for (int32 Index = 0; Index < Desc.NumFields; ++Index)
		{
			const FProtoFieldDesc& Field = Desc.Fields[Index];
			const std::string FieldPath = Path + "." + Field.ProtoName;
			if (Field.HasOffset != 0 && At<bool>(A, Field.HasOffset) != At<bool>(B, Field.HasOffset))
			{
				OutWhere = FieldPath + " (presence flag)";
				return false;
			}
			if (Field.Presence == EProtoFieldPresence::Oneof && At<int32>(A, Field.CaseOffset) != At<int32>(B, Field.CaseOffset))
			{
				OutWhere = FieldPath + " (oneof case)";
				return false;
			}
			const void* MemberA = static_cast<const uint8*>(A) + Field.Offset;
			const void* MemberB = static_cast<const uint8*>(B) + Field.Offset;
			if (Field.Cardinality == EProtoFieldCardinality::Repeated)
			{
				const int32 Num = Field.ArrayOps->Num(MemberA);
				if (Num != Field.ArrayOps->Num(MemberB))
				{
					OutWhere = FieldPath + " (element count)";
					return false;
				}
				for (int32 Element = 0; Element < Num; ++Element)
				{
					if (!ValuesEqual(Field, Field.Kind, Field.MessageType, Field.ArrayOps->At(MemberA, Element),
						Field.ArrayOps->At(MemberB, Element), FieldPath + "[" + std::to_string(Element) + "]", OutWhere))
					{
						return false;
					}
				}
			}
			else if (Field.Cardinality == EProtoFieldCardinality::Map)
			{
				using FEntries = std::map<std::string, const void*>;
				FEntries EntriesA;
				FEntries EntriesB;
				auto Collect = [](const void* Key, const void* Value, void* Context)
				{
					(*static_cast<FEntries*>(Context))[KeyText(Key)] = Value;
				};
				Field.MapOps->ForEach(MemberA, &EntriesA, Collect);
				Field.MapOps->ForEach(MemberB, &EntriesB, Collect);
				if (EntriesA.size() != EntriesB.size())
				{
					OutWhere = FieldPath + " (entry count)";
					return false;
				}
				for (const auto& [Key, Value] : EntriesA)
				{
					const auto Other = EntriesB.find(Key);
					if (Other == EntriesB.end())
					{
						OutWhere = FieldPath + "[" + Key + "] (missing)";
						return false;
					}
					if (!ValuesEqual(Field, Field.MapValueKind, Field.MapValueMessageType, Value, Other->second,
						FieldPath + "[" + Key + "]", OutWhere))
					{
						return false;
					}
				}
			}
			else if (Field.bIndirect)
			{
				const void* ObjectA = Field.BoxedOps->Get(MemberA);
				const void* ObjectB = Field.BoxedOps->Get(MemberB);
				if ((ObjectA == nullptr) != (ObjectB == nullptr))
				{
					OutWhere = FieldPath + " (object held)";
					return false;
				}
				if (ObjectA != nullptr && !StructsEqual(*Field.MessageType, ObjectA, ObjectB, FieldPath, OutWhere))
				{
					return false;
				}
			}
			else if (!ValuesEqual(Field, Field.Kind, Field.MessageType, MemberA, MemberB, FieldPath, OutWhere))
			{
				return false;
			}
		}
		return true;
	}

	uint32 BaseSeed()
	{
		const char* Text = std::getenv("ZIZEVA_PROTO_SEED");
		return Text != nullptr ? static_cast<uint32>(std::strtoul(Text, nullptr, 10)) : 20240601u;
	}

	constexpr int32 RoundsPerMessage = 4;

	/** Runs Check for every message type and round with a filled struct and its libprotobuf twin. */
	template <typename CheckType>
	void ForEveryFilledMessage(bool bJsonSafe, CheckType&& Check)
	{
		uint32 Seed = BaseSeed() + (bJsonSafe ? 7919u : 0u);
		for (const FMessageType& Type : AllMessageTypes())
		{
			const pb::Descriptor* Schema = FSchema::Get().Find(Type.FullName);
			ASSERT_NE(Schema, nullptr) << Type.FullName;
			for (int32 Round = 0; Round < RoundsPerMessage; ++Round)
			{
				++Seed;
				FMessageInstance Struct(Type);
				std::unique_ptr<pb::Message> Expected = FSchema::Get().New(Schema);
				FRandomFiller(Seed, bJsonSafe).Fill(Type.Desc(), Struct.Get(), *Expected, 0);
				SCOPED_TRACE(std::string(Type.FullName) + " with seed " + std::to_string(Seed));
				Check(Type, Schema, Struct.Get(), *Expected);
				if (testing::Test::HasFatalFailure())
				{
					return;
				}
			}
		}
	}

	TEST(RandomRoundTrip, BinaryAgreesWithLibprotobuf)
	{
		ForEveryFilledMessage(false, [](const FMessageType& Type, const pb::Descriptor* Schema, void* Struct, const pb::Message& Expected)
		{
			TArray<uint8> Ours;
			ASSERT_TRUE(Type.ToProtoBytes(Struct, Ours));
			std::unique_ptr<pb::Message> Parsed = FSchema::Get().New(Schema);
			ASSERT_TRUE(Parsed->ParseFromArray(Ours.GetData(), Ours.Num())) << "libprotobuf parses our encoding";
			std::string Difference;
			pb::util::MessageDifferencer Differencer;
			Differencer.ReportDifferencesToString(&Difference);
			EXPECT_TRUE(Differencer.Compare(Expected, *Parsed)) << "our encoding holds the values filled in:\n" << Difference;

			std::string Theirs;
			ASSERT_TRUE(Expected.SerializeToString(&Theirs));
			FMessageInstance Decoded(Type);
			ASSERT_TRUE(Type.FromProtoBytes(TArrayView<const uint8>(reinterpret_cast<const uint8*>(Theirs.data()), Theirs.size()), Decoded.Get()))
				<< "we decode libprotobuf's encoding";
			std::string Where;
			EXPECT_TRUE(StructsEqual(Type.Desc(), Struct, Decoded.Get(), Type.FullName, Where)) << "decoded differs at " << Where;
		});
	}

	TEST(RandomRoundTrip, JsonAgreesWithLibprotobuf)
	{
		ForEveryFilledMessage(true, [](const FMessageType& Type, const pb::Descriptor* Schema, void* Struct, const pb::Message& Expected)
		{
			const std::string Ours = Utf8(Type.ToJson(Struct));
			ASSERT_FALSE(Ours.empty()) << "every filled message has a JSON form";
			std::unique_ptr<pb::Message> Parsed = FSchema::Get().New(Schema);
			const pb::util::Status ParseStatus = pb::util::JsonStringToMessage(Ours, Parsed.get());
			ASSERT_TRUE(ParseStatus.ok()) << "libprotobuf parses our JSON: " << ParseStatus.ToString() << "\n" << Ours;
			std::string Difference;
			pb::util::MessageDifferencer Differencer;
			Differencer.ReportDifferencesToString(&Difference);
			EXPECT_TRUE(Differencer.Compare(Expected, *Parsed)) << "our JSON holds the values filled in:\n" << Difference << Ours;

			std::string Theirs;
			ASSERT_TRUE(pb::util::MessageToJsonString(Expected, &Theirs).ok());
			FMessageInstance Decoded(Type);
			ASSERT_TRUE(Type.FromJson(UTF8_TO_TCHAR(Theirs.c_str()), Decoded.Get())) << "we decode libprotobuf's JSON:\n" << Theirs;
			std::string Where;
			EXPECT_TRUE(StructsEqual(Type.Desc(), Struct, Decoded.Get(), Type.FullName, Where))
				<< "decoded differs at " << Where << "\n" << Theirs;
		});
	}

	TEST(RandomRoundTrip, CopiesEqualTheirSource)
	{
		ForEveryFilledMessage(true, [](const FMessageType& Type, const pb::Descriptor*, void* Struct, const pb::Message&)
		{
			void* Copy = Type.NewCopy(Struct);
			std::string Where;
			EXPECT_TRUE(StructsEqual(Type.Desc(), Struct, Copy, Type.FullName, Where)) << "copy differs at " << Where;
			TArray<uint8> Before;
			ASSERT_TRUE(Type.ToProtoBytes(Struct, Before));
			Type.Reset(Copy);
			TArray<uint8> After;
			ASSERT_TRUE(Type.ToProtoBytes(Struct, After));
			EXPECT_EQ(Hex(Before), Hex(After)) << "resetting the copy leaves the source as it was";
			Type.Delete(Copy);
		});
	}

	TEST(RandomRoundTrip, TheDirectCodecAgreesWithTheDynamicPathInBothFormats)
	{
		for (const bool bJsonSafe : {false, true})
		{
			ForEveryFilledMessage(bJsonSafe, [](const FMessageType& Type, const pb::Descriptor*, void* Struct, const pb::Message&)
			{
				const FProtoMessageDesc& Desc = Type.Desc();

				TArray<uint8> Direct;
				ASSERT_TRUE(Type.ToProtoBytes(Struct, Direct));
				FProtoWriter Writer;
				ASSERT_TRUE(FDynamicCodec::Serialize(Desc, Struct, Writer, EConnectWireFormat::Proto));
				EXPECT_EQ(Hex(Direct), Hex(Writer.Bytes())) << "the same bytes";

				FMessageInstance FromDirect(Type);
				ASSERT_TRUE(Type.FromProtoBytes(Writer.Bytes(), FromDirect.Get()));
				FMessageInstance FromDynamic(Type);
				FProtoReader Reader(Writer.Bytes());
				ASSERT_TRUE(FDynamicCodec::Deserialize(Desc, FromDynamic.Get(), Reader, EConnectWireFormat::Proto));
				std::string Where;
				EXPECT_TRUE(StructsEqual(Desc, FromDynamic.Get(), FromDirect.Get(), Type.FullName, Where)) << "binary decoded differs at " << Where;

				// Both have the same JSON text, or both find that the message has none.
				const FString Json = Type.ToJson(Struct);
				EXPECT_EQ(Utf8(Json), Utf8(FDynamicCodec::ToJson(Desc, Struct))) << "the same JSON";
				if (Json.IsEmpty())
				{
					return;
				}
				FMessageInstance JsonDirect(Type);
				ASSERT_TRUE(Type.FromJson(Json, JsonDirect.Get())) << Utf8(Json);
				FMessageInstance JsonDynamic(Type);
				ASSERT_TRUE(FDynamicCodec::FromJson(Desc, JsonDynamic.Get(), Json)) << Utf8(Json);
				EXPECT_TRUE(StructsEqual(Desc, JsonDynamic.Get(), JsonDirect.Get(), Type.FullName, Where)) << "JSON decoded differs at " << Where;
			});
		}
	}

	// A message field that occurs more than once in one input ----------------------------------------------------

	/**
	 * Decodes Bytes as Type with our codec into Decoded and expects what libprotobuf reads from them: its message
	 * written out once more (each field once, map entries in the order read) decodes into a struct equal to ours,
	 * every member, presence flag and oneof case included.
	 */
	void ExpectDecodedAsLibprotobuf(const FMessageType& Type, const pb::Descriptor* Schema, const std::string& Bytes, FMessageInstance& Decoded)
	{
		std::unique_ptr<pb::Message> Theirs = FSchema::Get().New(Schema);
		ASSERT_TRUE(Theirs->ParseFromString(Bytes)) << "libprotobuf reads the input";
		ASSERT_TRUE(Type.FromProtoBytes(TArrayView<const uint8>(reinterpret_cast<const uint8*>(Bytes.data()), Bytes.size()), Decoded.Get()))
			<< "we read the input";
		std::string Merged;
		ASSERT_TRUE(Theirs->SerializeToString(&Merged));
		FMessageInstance Expected(Type);
		ASSERT_TRUE(Type.FromProtoBytes(TArrayView<const uint8>(reinterpret_cast<const uint8*>(Merged.data()), Merged.size()), Expected.Get()));
		std::string Where;
		EXPECT_TRUE(StructsEqual(Type.Desc(), Expected.Get(), Decoded.Get(), Type.FullName, Where))
			<< "decoded differs at " << Where << "\nlibprotobuf read: " << Theirs->ShortDebugString();
	}

	/** The encoding of a message of the type given in libprotobuf's text form. */
	std::string EncodingOf(const char* Type, const char* Text)
	{
		const pb::Descriptor* Schema = FSchema::Get().Find(Type);
		EXPECT_NE(Schema, nullptr) << Type;
		std::unique_ptr<pb::Message> Message = FSchema::Get().New(Schema);
		EXPECT_TRUE(pb::TextFormat::ParseFromString(Text, Message.get())) << Text;
		return Message->SerializeAsString();
	}

	/** A field of a message on the wire: its tag, its length and Body (for bodies under 128 bytes). */
	std::string LengthDelimited(uint32 Number, const std::string& Body)
	{
		EXPECT_LT(Body.size(), 128u);
		return std::string(1, static_cast<char>(Number << 3 | 2)) + static_cast<char>(Body.size()) + Body;
	}

	// A message given in pieces reads as libprotobuf reads it: the occurrences of a message field merge, at every
	// depth (maps keep the entries of both, the later value winning a key; arrays append; the later scalar wins),
	// and a oneof's member merges while the input keeps it, and starts afresh when the input switches members.
	TEST(MessageOccurrences, MergeAsInLibprotobuf)
	{
		const char* const Scene = "zizeva.projects.v1.Scene";
		const char* const Edit = "zizeva.projects.v1.ApplyEditRequest";
		const char* const Op = "zizeva.projects.v1.ProjectEdit";
		const char* const Key = "zizeva.unreal.v1.MarkerKey";
		const struct
		{
			const char* What;
			const char* Type;
			std::string Bytes;
		} Cases[] = {
			{"the metadata of a binding in two pieces", Scene,
				EncodingOf(Scene, R"(binding { metadata { fields { key: "a" value { number_value: 1 } } } })")
					+ EncodingOf(Scene, R"(binding { metadata { fields { key: "b" value { string_value: "x" } } } })")},
			{"maps, arrays and scalars of a binding", Scene,
				EncodingOf(Scene, R"(name: "first" binding { marker_id: "m1" passes { key: "beauty" value: "r1" } passes { key: "depth" value: "d1" } camera { focal_length_mm: 35 motion: "pan" } })")
					+ EncodingOf(Scene, R"(name: "second" binding { passes { key: "beauty" value: "r2" } passes { key: "clay" value: "c2" } camera { sensor_width_mm: 36 } } dirty_reasons: "t")")
					+ EncodingOf(Scene, R"(binding { metadata { fields { key: "deep" value { struct_value { fields { key: "x" value { bool_value: true } } } } } } })")
					+ EncodingOf(Scene, R"(binding { metadata { fields { key: "deep" value { struct_value { fields { key: "y" value { null_value: NULL_VALUE } } } } } } })")},
			{"a struct and its passes", Key,
				EncodingOf(Key, R"(metadata { fields { key: "a" value { list_value { values { number_value: 1 } } } } } passes { key: "beauty" value: "r" })")
					+ EncodingOf(Key, R"(metadata { fields { key: "a" value { list_value { values { number_value: 2 } } } } fields { key: "b" value { bool_value: false } } })")},
			{"a oneof member given again", Edit,
				EncodingOf(Edit, R"(edit { update_scene { scene_id: "s" old_name: "a" } })") + EncodingOf(Edit, R"(edit { update_scene { new_name: "b" } })")},
			{"another oneof member", Edit,
				EncodingOf(Edit, R"(edit { update_scene { scene_id: "s" old_name: "a" } })") + EncodingOf(Edit, R"(edit { add_scene { scene_id: "n" position: 2 } })")},
			{"the first member again after another in the same piece", Edit,
				EncodingOf(Edit, R"(edit { update_scene { scene_id: "s" old_name: "a" } } base_version: 3)")
					+ LengthDelimited(2, EncodingOf(Op, R"(add_scene { scene_id: "n" })") + EncodingOf(Op, R"(update_scene { new_name: "b" })"))},
			{"the first member again after another piece switched it", Edit,
				EncodingOf(Edit, R"(edit { update_scene { scene_id: "s" old_name: "a" } })") + EncodingOf(Edit, R"(edit { add_scene { scene_id: "n" } })")
					+ EncodingOf(Edit, R"(edit { update_scene { new_name: "b" } })")},
		};
		for (const auto& Case : Cases)
		{
			SCOPED_TRACE(Case.What);
			const FMessageType* Type = FindMessageType(UTF8_TO_TCHAR(Case.Type));
			ASSERT_NE(Type, nullptr);
			const pb::Descriptor* Schema = FSchema::Get().Find(Case.Type);
			ASSERT_NE(Schema, nullptr);
			FMessageInstance Decoded(*Type);
			ExpectDecodedAsLibprotobuf(*Type, Schema, Case.Bytes, Decoded);
		}

		// The binding of the first case, as the editor reads it.
		FZizevaProjectsV1Scene Decoded;
		const std::string& Bytes = Cases[0].Bytes;
		ASSERT_TRUE(FZizevaProjectsV1Scene::FromProtoBytes(TArrayView<const uint8>(reinterpret_cast<const uint8*>(Bytes.data()), Bytes.size()), Decoded));
		const auto& Fields = Decoded.Binding.Metadata.Fields;
		ASSERT_EQ(Fields.Num(), 2);
		EXPECT_EQ(Fields.FindChecked(TEXT("a")).NumberValue, 1.0);
		EXPECT_EQ(Utf8(Fields.FindChecked(TEXT("b")).StringValue), "x");
	}

	// Every message type, twice filled at random and given as the two encodings one after the other, reads as
	// libprotobuf reads it.
	TEST(MessageOccurrences, TwoRandomEncodingsOfEveryMessageMergeAsInLibprotobuf)
	{
		uint32 Seed = BaseSeed() + 15485863u;
		for (const FMessageType& Type : AllMessageTypes())
		{
			const pb::Descriptor* Schema = FSchema::Get().Find(Type.FullName);
			ASSERT_NE(Schema, nullptr) << Type.FullName;
			for (int32 Round = 0; Round < RoundsPerMessage; ++Round)
			{
				std::string Bytes;
				for (int32 Piece = 0; Piece < 2; ++Piece)
				{
					FMessageInstance Struct(Type);
					std::unique_ptr<pb::Message> Message = FSchema::Get().New(Schema);
					FRandomFiller(++Seed, false).Fill(Type.Desc(), Struct.Get(), *Message, 0);
					Bytes += Message->SerializeAsString();
				}
				SCOPED_TRACE(std::string(Type.FullName) + " with seeds up to " + std::to_string(Seed));
				FMessageInstance Decoded(Type);
				ExpectDecodedAsLibprotobuf(Type, Schema, Bytes, Decoded);
				if (testing::Test::HasFailure())
				{
					return;
				}
			}
		}
	}

	/**
	 * A message whose array of messages is long (over a quarter of a megabyte of elements, each with its
	 * own strings, maps and nested messages): the writer reads such an array's elements ahead of writing
	 * them. The bytes must still be the dynamic path's, and libprotobuf must read back what was filled in.
	 */
	TEST(RandomRoundTrip, LongArraysOfMessagesAgreeWithLibprotobufAndTheDynamicPath)
	{
		const struct
		{
			const char* Type;
			const char* Field;
		} Cases[] = {
			{"zizeva.unreal.v1.SyncMarkersRequest", "markers"},
			{"zizeva.documents.v1.Document", "blocks"},
		};
		uint32 Seed = BaseSeed() + 104729u;
		for (const auto& Case : Cases)
		{
			SCOPED_TRACE(Case.Type);
			const TArrayView<const FMessageType> Types = AllMessageTypes();
			const FMessageType* Type = std::find_if(Types.begin(), Types.end(), [&Case](const FMessageType& Candidate)
			{
				return std::strcmp(Candidate.FullName, Case.Type) == 0;
			});
			ASSERT_NE(Type, Types.end());
			const pb::Descriptor* Schema = FSchema::Get().Find(Case.Type);
			ASSERT_NE(Schema, nullptr);
			const pb::FieldDescriptor* SchemaField = Schema->FindFieldByName(Case.Field);
			ASSERT_NE(SchemaField, nullptr);
			const FProtoMessageDesc& Desc = Type->Desc();
			const FProtoFieldDesc* Field = std::find_if(Desc.Fields, Desc.Fields + Desc.NumFields, [SchemaField](const FProtoFieldDesc& Candidate)
			{
				return Candidate.Number == static_cast<uint32>(SchemaField->number());
			});
			ASSERT_NE(Field, Desc.Fields + Desc.NumFields);
			ASSERT_TRUE(Field->ArrayOps && Field->MessageType);

			FMessageInstance Struct(*Type);
			std::unique_ptr<pb::Message> Expected = FSchema::Get().New(Schema);
			FRandomFiller Filler(++Seed, false);
			void* Member = static_cast<uint8*>(Struct.Get()) + Field->Offset;
			const int32 Count = static_cast<int32>((size_t(256) << 10) / Field->ArrayOps->ElementSize) + 1;
			for (int32 Index = 0; Index < Count; ++Index)
			{
				Filler.Fill(*Field->MessageType, Field->ArrayOps->AddDefaulted(Member), *Expected->GetReflection()->AddMessage(Expected.get(), SchemaField), 1);
			}

			TArray<uint8> Ours;
			ASSERT_TRUE(Type->ToProtoBytes(Struct.Get(), Ours));
			std::unique_ptr<pb::Message> Parsed = FSchema::Get().New(Schema);
			ASSERT_TRUE(Parsed->ParseFromArray(Ours.GetData(), Ours.Num()));
			std::string Difference;
			pb::util::MessageDifferencer Differencer;
			Differencer.ReportDifferencesToString(&Difference);
			EXPECT_TRUE(Differencer.Compare(*Expected, *Parsed)) << Difference.substr(0, 2000);

			FProtoWriter Writer;
			ASSERT_TRUE(FDynamicCodec::Serialize(Desc, Struct.Get(), Writer, EConnectWireFormat::Proto));
			ASSERT_EQ(Ours.Num(), Writer.Bytes().Num());
			EXPECT_EQ(std::memcmp(Ours.GetData(), Writer.Bytes().GetData(), Ours.Num()), 0) << "the same bytes";
		}
	}

	// JSON input that is not the canonical form: the codec judges it as the dynamic path judged it, and where
	// both accept it, decodes the same struct. The rows marked otherwise are where the codec is stricter (or, for
	// a float's text, as lenient as for its number) on purpose.
	TEST(RandomRoundTrip, JsonInputIsJudgedAsTheDynamicPathJudgedIt)
	{
		enum class EDirect : uint8
		{
			AsDynamic,
			Refuses,
			Accepts,
		};
		struct FRow
		{
			const char* Type;
			const char* Json;
			EDirect Direct = EDirect::AsDynamic;
		};
		auto Deep = [](int32 Depth)
		{
			std::string Text;
			for (int32 Level = 0; Level < Depth; ++Level)
			{
				Text += "[";
			}
			Text += "1";
			for (int32 Level = 0; Level < Depth; ++Level)
			{
				Text += "]";
			}
			return Text;
		};
		const std::string Deep64 = Deep(64);
		const std::string Deep65 = Deep(65);
		const char* const Key = "zizeva.unreal.v1.MarkerKey";
		const char* const ApiKey = "zizeva.auth.v1.ApiKey";
		const char* const Box = "zizeva.documents.v1.StoryboardPreviewBox";
		const char* const Share = "zizeva.projects.v1.ShareInfo";
		const char* const Comment = "zizeva.documents.v1.DocumentComment";
		const char* const Scene = "zizeva.projects.v1.Scene";
		const char* const Edit = "zizeva.projects.v1.ApplyEditRequest";
		const FRow Rows[] = {
			{Key, R"({"keyId":"k","frame":"12","passes":{"beauty":"r"},"contentHash":"h","metadata":{"a":[1,{"b":null}],"c":"x"},"cover":true})"},
			{Key, R"({"key_id":"k","frame":12,"content_hash":"h"})"},
			{Key, R"({"frame":1e2})"}, {Key, R"({"frame":"1e2"})"}, {Key, R"({"frame":1.0})"}, {Key, R"({"frame":"1.0"})"},
			{Key, R"({"frame":"-1.2e1"})"}, {Key, R"({"frame":"1.5"})"}, {Key, R"({"frame":"1e19"})"},
			{Key, R"({"frame":9223372036854775807})"}, {Key, R"({"frame":9223372036854775808})"}, {Key, R"({"frame":-9223372036854775809})"},
			{Key, R"({"frame":"+12"})"}, {Key, R"({"frame":"012"})"}, {Key, R"({"frame":" 12"})"}, {Key, R"({"frame":true})"},
			{Key, R"({"frame":null})"}, {Key, R"({"frame":""})"}, {Key, R"({"frame":01})"}, {Key, R"({"frame":-0})"},
			{Key, R"({"cover":"true"})"}, {Key, R"({"cover":"yes"})"}, {Key, R"({"cover":1})"}, {Key, R"({"cover":null})"},
			{Key, R"({"passes":{"a":"1","a":"2"}})"}, {Key, R"({"passes":{"a":"1"},"passes":{"a":"2"}})"}, {Key, R"({"passes":{"a":null}})"},
			{Key, R"({"passes":[]})"}, {Key, R"({"passes":null})"},
			{Key, R"({"metadata":{"a":1,"a":2}})"}, {Key, R"({"metadata":{"a":1},"metadata":{"b":2}})"}, {Key, R"({"metadata":null})"},
			{Key, R"({"metadata":{"a":1e400}})"}, {Key, R"({"metadata":{"a":{"b":1}},"metadata":{"a":{"c":2}}})"},
			{Key, R"({"keyId":"a","keyId":"b"})"}, {Key, R"({"keyId":null,"key_id":"b"})"}, {Key, R"({"nope":1})"}, {Key, R"({"KeyId":"x"})"}, {Key, R"({"keyId":5})"},
			{Key, R"({"keyId":"\u00e9\ud83d\ude00\/"})"}, {Key, R"({"keyId":"\ud800"})"}, {Key, R"({"keyId":"a\u0000"})"}, {Key, "{\"keyId\":\"a\tb\"}"},
			{Key, "{} x"}, {Key, "[]"}, {Key, " "}, {Key, "{,}"}, {Key, R"({"keyId":"a",})"}, {Key, R"({'keyId':'a'})"}, {Key, "null"},
			{ApiKey, R"({"createdAt":"1970-01-01T00:00:01.5Z","projectIds":["a","b"]})"}, {ApiKey, R"({"createdAt":"1970-01-01T00:00:01+01:00"})"},
			{ApiKey, R"({"createdAt":"1970-01-01t00:00:01z"})"}, {ApiKey, R"({"createdAt":"0000-12-31T23:59:59Z"})"},
			{ApiKey, R"({"createdAt":"1970-02-30T00:00:00Z"})"}, {ApiKey, R"({"createdAt":"1972-02-29T23:59:59.000000001Z"})"},
			{ApiKey, R"({"createdAt":"1970-01-01T00:00:01.1234567891Z"})"}, {ApiKey, R"({"createdAt":{"seconds":1}})"},
			{ApiKey, R"({"createdAt":null})"}, {ApiKey, R"({"createdAt":"1970-01-01T00:00:01Z","createdAt":"1970-01-01T00:00:02Z"})"},
			{ApiKey, R"({"projectIds":["a",null]})"}, {ApiKey, R"({"projectIds":"a"})"},
			{ApiKey, R"({"createdAt":"1970-1-01T00:00:00Z"})", EDirect::Refuses},
			{ApiKey, R"({"createdAt":"1970-01-01T00:00:00+1:00"})", EDirect::Refuses},
			{Box, R"({"x":1e39})"}, {Box, R"({"x":3.4028235e38})"}, {Box, R"({"x":"NaN"})"}, {Box, R"({"x":"-Infinity"})"}, {Box, R"({"x":"1.5"})"},
			{Box, R"({"x":".5"})"}, {Box, R"({"x":"1."})"}, {Box, R"({"x":1e-50})"}, {Box, R"({"x":"nan"})"}, {Box, R"({"x":"1e400"})"},
			{Box, R"({"x":"0x10"})"}, {Box, R"({"x":"3.4028235e38"})"}, {Box, R"({"x":"-0"})"}, {Box, R"({"x":"-0e0"})"},
			{Share, R"({"accessLevel":"ACCESS_LEVEL_EDIT"})"}, {Share, R"({"accessLevel":2})"}, {Share, R"({"accessLevel":"2"})"}, {Share, R"({"accessLevel":"+02"})"}, {Share, R"({"accessLevel":"7"})"},
			{Share, R"({"accessLevel":7})"}, {Share, R"({"accessLevel":-1})"}, {Share, R"({"accessLevel":1.0})"}, {Share, R"({"accessLevel":1.5})"},
			{Share, R"({"accessLevel":"access_level_edit"})"}, {Share, R"({"accessLevel":2147483648})"}, {Share, R"({"accessLevel":null})"},
			{Comment, R"({"rangeStart":"AQIDBA"})"}, {Comment, R"({"rangeStart":"AQIDBA=="})"}, {Comment, R"({"rangeStart":"AQIDBA="})"},
			{Comment, R"({"rangeStart":"AB=="})"}, {Comment, R"({"rangeStart":"-_-_"})"}, {Comment, R"({"rangeStart":"+_"})"},
			{Comment, R"({"rangeStart":"-_"})"}, {Comment, R"({"rangeStart":"AQIDBB"})"}, {Comment, R"({"rangeStart":"-/"})"},
			{Comment, R"({"rangeStart":"A"})"}, {Comment, R"({"rangeStart":""})"}, {Comment, R"({"rangeStart":"A B="})"},
			{"google.protobuf.Value", "1"}, {"google.protobuf.Value", "null"}, {"google.protobuf.Value", R"([1,{"a":[]},"x",true])"},
			{"google.protobuf.Value", "1e400"}, {"google.protobuf.Value", Deep64.c_str()}, {"google.protobuf.Value", Deep65.c_str()},
			{"google.protobuf.Duration", R"("1.5s")"}, {"google.protobuf.Duration", R"("-0.5s")"}, {"google.protobuf.Duration", R"("1.s")"},
			{"google.protobuf.Duration", R"(".5s")"}, {"google.protobuf.Duration", R"("1.1234567891s")"}, {"google.protobuf.Duration", R"("315576000001s")"},
			{"google.protobuf.Duration", R"("01s")"}, {"google.protobuf.Duration", R"("1e2s")"},
			{"google.protobuf.Duration", R"(" 1s")", EDirect::Refuses}, {"google.protobuf.Duration", R"("-+1s")", EDirect::Refuses},
			{"google.protobuf.FieldMask", R"("fooBar,x")"}, {"google.protobuf.FieldMask", R"("a,,b")"}, {"google.protobuf.FieldMask", R"("FooBar")"},
			{"google.protobuf.FieldMask", R"("foo_bar")"}, {"google.protobuf.FieldMask", R"("")"},
			{Scene, R"({"binding":{"metadata":{"a":1},"passes":{"beauty":"r1"}},"binding":{"metadata":{"b":"x"},"passes":{"clay":"r2","beauty":"r3"}}})"},
			{Scene, R"({"binding":{"camera":{"motion":"pan","focalLengthMm":35}},"binding":{"camera":{"sensorWidthMm":36}}})"},
			{Edit, R"({"edit":{"updateScene":{"sceneId":"s","oldName":"a"}},"edit":{"updateScene":{"newName":"b"}}})"},
			{Edit, R"({"edit":{"updateScene":{"sceneId":"s","oldName":"a"}},"edit":{"addScene":{"sceneId":"n"}}})"},
			{Edit, R"({"edit":{"updateScene":{"sceneId":"s"}},"edit":{"addScene":{"sceneId":"n"}},"edit":{"updateScene":{"newName":"b"}}})"},
			{Scene, R"({"binding":{"camera":{"motion":"pan"}},"name":"s","binding":null})"}, {Scene, R"({"binding":null,"binding":{"markerId":"m"}})"},
		};
		for (const FRow& Row : Rows)
		{
			SCOPED_TRACE(std::string(Row.Type) + " " + Row.Json);
			const FMessageType* Type = FindMessageType(UTF8_TO_TCHAR(Row.Type));
			ASSERT_NE(Type, nullptr);
			const FString Json = UTF8_TO_TCHAR(Row.Json);
			FMessageInstance Direct(*Type);
			const bool bDirect = Type->FromJson(Json, Direct.Get());
			FMessageInstance Dynamic(*Type);
			const bool bDynamic = FDynamicCodec::FromJson(Type->Desc(), Dynamic.Get(), Json);
			switch (Row.Direct)
			{
			case EDirect::AsDynamic:
				EXPECT_EQ(bDirect, bDynamic);
				break;
			case EDirect::Refuses:
				EXPECT_FALSE(bDirect);
				EXPECT_TRUE(bDynamic);
				break;
			case EDirect::Accepts:
				EXPECT_TRUE(bDirect);
				EXPECT_FALSE(bDynamic);
				break;
			}
			std::string Where;
			if (bDirect && bDynamic)
			{
				EXPECT_TRUE(StructsEqual(Type->Desc(), Dynamic.Get(), Direct.Get(), Row.Type, Where)) << "decoded differs at " << Where;
			}
		}
	}
}
