// The static descriptors against the schema, the message family's contract, the module's registrations in
// the descriptor pool and the struct registry, and the lookup of error details by type URL.

#include "ProtoTestMessages.h"
#include "ProtoTestSupport.h"

#include "ZizevaProtoErrorDetails.h"
#include "ZizevaProtoRegistration.h"
#include "ZizevaProtoResult.h"
#include "ZizevaProtoStructRegistry.h"
#include "ZizevaProtoWire.h"
#include "ZizevaUpbProtocolRegistry.h"
#include "google/protobuf/ZizevaGoogleProtobufFieldMask.h"
#include "google/protobuf/ZizevaGoogleProtobufStruct.h"
#include "google/protobuf/ZizevaGoogleProtobufTimestamp.h"
#include "zizeva/auth/v1/ZizevaAuthV1ApiKeys.h"
#include "zizeva/auth/v1/ZizevaAuthV1Auth.h"
#include "zizeva/common/v1/ZizevaCommonV1Errors.h"
#include "zizeva/common/v1/ZizevaCommonV1Pagination.h"
#include "zizeva/users/v1/ZizevaUsersV1Users.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <fstream>
#include <iterator>
#include <set>

using namespace ZizevaProtoTest;

namespace
{
	namespace pb = google::protobuf;

	/** The schema as libprotobuf reads it from the descriptor set, independent of the generated code. */
	const pb::DescriptorPool& SchemaPool()
	{
		static pb::DescriptorPool* Pool = []()
		{
			std::ifstream In(ZIZEVA_DESCRIPTOR_SET_PATH, std::ios::binary);
			const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
			pb::FileDescriptorSet Set;
			EXPECT_TRUE(Set.ParseFromString(Bytes));
			pb::DescriptorPool* NewPool = new pb::DescriptorPool();
			for (const pb::FileDescriptorProto& File : Set.file())
			{
				EXPECT_NE(NewPool->BuildFile(File), nullptr) << File.name();
			}
			return NewPool;
		}();
		return *Pool;
	}

	EProtoFieldKind ExpectedKind(const pb::FieldDescriptor* Field)
	{
		switch (Field->type())
		{
		case pb::FieldDescriptor::TYPE_INT32: return EProtoFieldKind::Int32;
		case pb::FieldDescriptor::TYPE_INT64: return EProtoFieldKind::Int64;
		case pb::FieldDescriptor::TYPE_UINT32: return EProtoFieldKind::UInt32;
		case pb::FieldDescriptor::TYPE_FLOAT: return EProtoFieldKind::Float;
		case pb::FieldDescriptor::TYPE_DOUBLE: return EProtoFieldKind::Double;
		case pb::FieldDescriptor::TYPE_BOOL: return EProtoFieldKind::Bool;
		case pb::FieldDescriptor::TYPE_ENUM: return EProtoFieldKind::Enum;
		case pb::FieldDescriptor::TYPE_STRING: return EProtoFieldKind::String;
		case pb::FieldDescriptor::TYPE_BYTES: return EProtoFieldKind::Bytes;
		case pb::FieldDescriptor::TYPE_MESSAGE: return EProtoFieldKind::Message;
		default: ADD_FAILURE() << "a field type the schema does not use: " << Field->full_name(); return EProtoFieldKind::Int32;
		}
	}

	// Every descriptor against the schema, field by field, and the invariants the codec relies on.
	TEST(MessageDescriptors, DescribeEveryMessageOfTheSchema)
	{
		int32 Messages = 0;
		int32 Fields = 0;
		std::set<std::string> Indirect;
		std::set<std::string> Oneofs;
		for (const FMessageType& Type : AllMessageTypes())
		{
			++Messages;
			const FProtoMessageDesc& Desc = Type.Desc();
			SCOPED_TRACE(Type.FullName);
			const pb::Descriptor* Schema = SchemaPool().FindMessageTypeByName(Type.FullName);
			ASSERT_NE(Schema, nullptr);
			EXPECT_STREQ(Desc.FullName, Type.FullName);
			EXPECT_EQ(Utf8(Type.ProtoFullName()), std::string(Type.FullName));
			EXPECT_EQ(&Type.Desc(), &Desc) << "one descriptor per struct";
			EXPECT_EQ(std::string(Desc.Name), Schema->name());
			EXPECT_EQ(static_cast<size_t>(Desc.Size), Type.Size);
			ASSERT_EQ(Desc.NumFields, Schema->field_count());
			EXPECT_EQ(Desc.Fields == nullptr, Desc.NumFields == 0);
			EXPECT_EQ(Desc.NumOneofs, Schema->real_oneof_decl_count());
			for (int32 Index = 0; Index < Desc.NumOneofs; ++Index)
			{
				Oneofs.insert(Type.FullName + std::string(".") + Desc.Oneofs[Index].Name);
				EXPECT_EQ(Desc.Oneofs[Index].Reserved, 0u);
			}

			for (int32 Index = 0; Index < Desc.NumFields; ++Index)
			{
				++Fields;
				const FProtoFieldDesc& Field = Desc.Fields[Index];
				const pb::FieldDescriptor* SchemaField = Schema->field(Index);
				SCOPED_TRACE(SchemaField->name());
				EXPECT_EQ(Field.Number, SchemaField->number());
				EXPECT_EQ(std::string(Field.ProtoName), SchemaField->name());
				EXPECT_EQ(std::string(Field.JsonName), SchemaField->json_name());
				EXPECT_LT(Field.Offset, static_cast<uint32>(Desc.Size));

				const pb::FieldDescriptor* Value = SchemaField->is_map() ? SchemaField->message_type()->map_value() : SchemaField;
				EXPECT_EQ(Field.Kind, ExpectedKind(Value));
				const EProtoFieldCardinality Cardinality = SchemaField->is_map() ? EProtoFieldCardinality::Map
					: SchemaField->is_repeated() ? EProtoFieldCardinality::Repeated : EProtoFieldCardinality::Single;
				EXPECT_EQ(Field.Cardinality, Cardinality);

				EProtoFieldPresence Presence = EProtoFieldPresence::None;
				if (SchemaField->real_containing_oneof() != nullptr)
				{
					Presence = EProtoFieldPresence::Oneof;
					EXPECT_EQ(Field.CaseValue, Field.Number);
					EXPECT_EQ(Field.CaseOffset, 0u) << "the case member comes first";
				}
				else if (SchemaField->has_optional_keyword())
				{
					Presence = EProtoFieldPresence::Optional;
				}
				else if (!SchemaField->is_repeated() && SchemaField->type() == pb::FieldDescriptor::TYPE_MESSAGE)
				{
					Presence = EProtoFieldPresence::SubMessage;
				}
				EXPECT_EQ(Field.Presence, Presence);
				if (Presence == EProtoFieldPresence::Optional || Presence == EProtoFieldPresence::SubMessage)
				{
					EXPECT_GT(Field.HasOffset, Field.Offset) << "the flag follows its member";
				}
				else
				{
					EXPECT_EQ(Field.HasOffset, 0u);
				}

				// The invariants the codec checks.
				EXPECT_EQ(Field.ArrayOps != nullptr, Cardinality == EProtoFieldCardinality::Repeated);
				EXPECT_EQ(Field.MapOps != nullptr, Cardinality == EProtoFieldCardinality::Map);
				if (Field.Kind == EProtoFieldKind::Message && Cardinality != EProtoFieldCardinality::Map)
				{
					ASSERT_NE(Field.MessageType, nullptr);
					EXPECT_EQ(std::string(Field.MessageType->FullName), Value->message_type()->full_name());
					EXPECT_STREQ(Field.MessageTypeName, Field.MessageType->FullName);
				}
				else
				{
					EXPECT_EQ(Field.MessageType, nullptr);
				}
				if (Cardinality == EProtoFieldCardinality::Map)
				{
					EXPECT_EQ(Field.MapKeyKind, EProtoFieldKind::String);
					EXPECT_EQ(Field.MapValueKind, Field.Kind);
					EXPECT_NE(Field.MapOps->EmplaceDefaultAt, nullptr);
					if (Field.Kind == EProtoFieldKind::Message)
					{
						ASSERT_NE(Field.MapValueMessageType, nullptr);
						EXPECT_EQ(std::string(Field.MapValueMessageType->FullName), Value->message_type()->full_name());
					}
				}
				EXPECT_EQ(Field.BoxedOps != nullptr, Field.bIndirect);
				if (Field.bIndirect)
				{
					Indirect.insert(Type.FullName + std::string(".") + Field.ProtoName);
				}
			}
		}
		EXPECT_EQ(Messages, 497);
		EXPECT_EQ(Fields, 1980);
		EXPECT_EQ(Indirect, (std::set<std::string>{"google.protobuf.Value.struct_value", "google.protobuf.Value.list_value"}));
		EXPECT_EQ(Oneofs, (std::set<std::string>{"google.protobuf.Value.kind", "zizeva.projects.v1.ProjectEdit.op",
			"zizeva.resources.v1.FinalizeUploadResult.result"}));
	}

	TEST(MessageDescriptors, ShareOperationTablesAndReferToOtherFilesThroughTheirStructs)
	{
		const FProtoMessageDesc& ApiKey = FZizevaAuthV1ApiKey::StaticProtoDesc();
		ASSERT_EQ(ApiKey.NumFields, 9);
		for (int32 Index : {5, 6, 7})
		{
			EXPECT_EQ(ApiKey.Fields[Index].MessageType, &FZizevaGoogleProtobufTimestamp::StaticProtoDesc());
			EXPECT_EQ(ApiKey.Fields[Index].Presence, EProtoFieldPresence::SubMessage);
		}
		const FProtoMessageDesc& FieldMask = FZizevaGoogleProtobufFieldMask::StaticProtoDesc();
		EXPECT_EQ(ApiKey.Fields[4].ArrayOps, FieldMask.Fields[0].ArrayOps) << "one table for all repeated strings";
		const FProtoMessageDesc& Details = FZizevaCommonV1ErrorDetails::StaticProtoDesc();
		const FProtoMessageDesc& Flags = FZizevaUsersV1GetFeatureFlagsResponse::StaticProtoDesc();
		EXPECT_NE(Details.Fields[1].MapOps, Flags.Fields[0].MapOps) << "one table per map type";

		const FProtoMessageDesc& Logout = FZizevaAuthV1LogoutRequest::StaticProtoDesc();
		EXPECT_EQ(Logout.NumFields, 0);
		EXPECT_EQ(Logout.Fields, nullptr);
		EXPECT_EQ(Logout.Size, 1);
		EXPECT_EQ(Logout.Alignment, 1);

		const FProtoMessageDesc& Value = FZizevaGoogleProtobufValue::StaticProtoDesc();
		EXPECT_EQ(Value.NumOneofs, 1);
		EXPECT_STREQ(Value.Oneofs[0].Name, "kind");
		EXPECT_EQ(Value.Fields[4].MessageType, &FZizevaGoogleProtobufStruct::StaticProtoDesc());
		EXPECT_EQ(Value.Fields[5].MessageType, &FZizevaGoogleProtobufListValue::StaticProtoDesc());

		const FProtoMessageDesc& ModelLimit = FZizevaUsersV1ModelLimit::StaticProtoDesc();
		EXPECT_EQ(ModelLimit.NumOneofs, 0) << "optional fields add no oneof";
	}

	TEST(MessageStructs, AreTriviallyCopyableExactlyWhenAllTheirMembersAre)
	{
		int32 Trivial = 0;
		for (const FMessageType& Type : AllMessageTypes())
		{
			Trivial += Type.bTriviallyCopyable ? 1 : 0;
		}
		EXPECT_EQ(Trivial, 24 + 28);
	}

	// The message family -------------------------------------------------------------------------------------

	TEST(MessageFamily, DefaultMessagesEncodeToNothingAndDecodeFromNothing)
	{
		for (const FMessageType& Type : AllMessageTypes())
		{
			SCOPED_TRACE(Type.FullName);
			FMessageInstance Message(Type);
			TArray<uint8> Bytes = {1, 2, 3};
			EXPECT_TRUE(Type.ToProtoBytes(Message.Get(), Bytes));
			EXPECT_EQ(Bytes.Num(), 0);
			EXPECT_TRUE(Type.FromProtoBytes(TArrayView<const uint8>(), Message.Get()));

			const FString Json = Type.ToJson(Message.Get());
			const std::string FullName = Type.FullName;
			if (FullName == "google.protobuf.Value")
			{
				EXPECT_TRUE(Json.IsEmpty()) << "a Value without kind has no JSON form";
			}
			else if (FullName == "google.protobuf.Duration" || FullName == "google.protobuf.Timestamp")
			{
				EXPECT_FALSE(Json.IsEmpty());
			}
			else if (FullName == "google.protobuf.ListValue")
			{
				EXPECT_EQ(Utf8(Json), std::string("[]"));
			}
			else if (FullName == "google.protobuf.FieldMask")
			{
				EXPECT_EQ(Utf8(Json), std::string("\"\""));
			}
			else
			{
				EXPECT_EQ(Utf8(Json), std::string("{}"));
				EXPECT_TRUE(Type.FromJson(TEXT("{}"), Message.Get()));
			}
		}
	}

	TEST(MessageFamily, DecodingResetsTheTargetFirstOnEveryPath)
	{
		FZizevaAuthV1CreateApiKeyRequest Filled;
		auto Fill = [&Filled]()
		{
			Filled.Name = TEXT("old");
			Filled.SetExpiresAt(FZizevaGoogleProtobufTimestamp());
		};
		auto ExpectReset = [&Filled](const char* Why)
		{
			EXPECT_TRUE(Filled.Name.IsEmpty()) << Why;
			EXPECT_FALSE(Filled.bHasExpiresAt) << Why;
		};

		Fill();
		EXPECT_TRUE(FZizevaAuthV1CreateApiKeyRequest::FromJson(TEXT("{}"), Filled));
		ExpectReset("FromJson of an empty object");
		Fill();
		EXPECT_FALSE(FZizevaAuthV1CreateApiKeyRequest::FromJson(TEXT("not json"), Filled));
		ExpectReset("failed FromJson");
		Fill();
		EXPECT_TRUE(FZizevaAuthV1CreateApiKeyRequest::FromProtoBytes(TArrayView<const uint8>(), Filled));
		ExpectReset("FromProtoBytes of nothing");
		Fill();
		const TArray<uint8> Broken = FromHex("0A");
		FProtoReader Reader(Broken);
		EXPECT_FALSE(FZizevaAuthV1CreateApiKeyRequest::Deserialize(Reader, Filled, EConnectWireFormat::Proto));
		ExpectReset("failed Deserialize");
	}

	TEST(MessageFamily, SerializeAppendsAndDeserializeReadsToTheEnd)
	{
		FZizevaCommonV1PageRequest Page;
		Page.Page = 2;
		FProtoWriter Writer;
		Writer.WriteRawBytes(FromHex("FF").GetData(), 1);
		ASSERT_TRUE(Page.Serialize(Writer, EConnectWireFormat::Proto));
		ASSERT_TRUE(Page.Serialize(Writer, EConnectWireFormat::Proto));
		EXPECT_EQ(Hex(Writer.Bytes()), std::string("FF 08 02 08 02"));

		FProtoWriter JsonWriter;
		ASSERT_TRUE(Page.Serialize(JsonWriter, EConnectWireFormat::Json));
		EXPECT_EQ(std::string(reinterpret_cast<const char*>(JsonWriter.Bytes().GetData()), JsonWriter.Bytes().Num()),
			std::string(R"({"page":2})"));

		const TArray<uint8> Bytes = FromHex("08 03 10 04");
		FProtoReader Reader(Bytes);
		FZizevaCommonV1PageRequest Decoded;
		ASSERT_TRUE(FZizevaCommonV1PageRequest::Deserialize(Reader, Decoded, EConnectWireFormat::Proto));
		EXPECT_EQ(Decoded.Page, 3);
		EXPECT_EQ(Decoded.PerPage, 4);
		EXPECT_TRUE(Reader.AtEnd());
	}

	TEST(MessageFamily, ToProtoBytesReplacesTheOutputAndEmptiesItOnFailure)
	{
		FZizevaCommonV1PageRequest Page;
		Page.Page = 1;
		TArray<uint8> Bytes = FromHex("01 02 03 04 05");
		ASSERT_TRUE(Page.ToProtoBytes(Bytes));
		EXPECT_EQ(Hex(Bytes), std::string("08 01"));

		// Without the schema in the pool nothing can be encoded.
		ZizevaProtobuf_ShutdownDescriptors();
		EXPECT_FALSE(Page.ToProtoBytes(Bytes));
		EXPECT_EQ(Bytes.Num(), 0);
		EXPECT_TRUE(Page.ToJson().IsEmpty());
		ZizevaProtobuf_RegisterCoreDescriptors();
		ZizevaProto_RegisterUpbDescriptors();
		EXPECT_TRUE(Page.ToProtoBytes(Bytes));
	}

	// Registrations -------------------------------------------------------------------------------------------

	TEST(ModuleRegistration, EveryMessageAndMapEntryResolvesInThePool)
	{
		for (const FMessageType& Type : AllMessageTypes())
		{
			EXPECT_NE(ZizevaProtobuf_FindMessageDef(Type.FullName), nullptr) << Type.FullName;
		}
		EXPECT_NE(ZizevaProtobuf_FindMessageDef("google.protobuf.Struct.FieldsEntry"), nullptr);
		EXPECT_NE(ZizevaProtobuf_FindMessageDef("zizeva.common.v1.ErrorDetails.ContextEntry"), nullptr);
	}

	TEST(ModuleRegistration, EveryStructIsFoundByNameAndByStruct)
	{
		std::set<std::string> LowerNames;
		for (const FMessageType& Type : AllMessageTypes())
		{
			SCOPED_TRACE(Type.FullName);
			const FString FullName = UTF8_TO_TCHAR(Type.FullName);
			const FProtoStructEntry* Entry = FProtoStructRegistry::Find(FullName);
			ASSERT_NE(Entry, nullptr);
			EXPECT_EQ(Entry->Struct, Type.StaticStruct());
			ASSERT_NE(Entry->ToProtoBytes, nullptr);
			ASSERT_NE(Entry->FromProtoBytes, nullptr);
			ASSERT_NE(Entry->ToJson, nullptr);
			ASSERT_NE(Entry->FromJson, nullptr);
			FString FoundName;
			EXPECT_NE(FProtoStructRegistry::FindByStruct(Type.StaticStruct(), &FoundName), nullptr);
			EXPECT_TRUE(FoundName.Equals(FullName, ESearchCase::CaseSensitive));
			EXPECT_TRUE(LowerNames.insert(Utf8(FullName.ToLower())).second) << "keys differ also ignoring case";

			// The entry's conversions reach this struct.
			FMessageInstance Message(Type);
			TArray<uint8> Bytes;
			EXPECT_TRUE(Entry->ToProtoBytes(Message.Get(), Bytes));
			EXPECT_TRUE(Entry->FromProtoBytes(Bytes, Message.Get()));
		}
		EXPECT_NE(FProtoStructRegistry::Find(TEXT("GOOGLE.protobuf.duration")), nullptr);
		EXPECT_EQ(FProtoStructRegistry::Find(TEXT("zizeva.common.v1.ErrorDetails.ContextEntry")), nullptr);
		EXPECT_EQ(FProtoStructRegistry::Find(TEXT("google.protobuf.NullValue")), nullptr);
	}

	TEST(ModuleRegistration, UnregisterRemovesEveryStructAndRegisterRestoresThemOnce)
	{
		ZizevaProto_UnregisterProtoStructs();
		for (const FMessageType& Type : AllMessageTypes())
		{
			EXPECT_EQ(FProtoStructRegistry::Find(UTF8_TO_TCHAR(Type.FullName)), nullptr) << Type.FullName;
			EXPECT_EQ(FProtoStructRegistry::FindByStruct(Type.StaticStruct()), nullptr) << Type.FullName;
		}
		ZizevaProto_UnregisterProtoStructs();

		ZizevaProto_RegisterUpbDescriptors();
		ZizevaProto_RegisterProtoStructs();
		ZizevaProto_RegisterProtoStructs();
		for (const FMessageType& Type : AllMessageTypes())
		{
			FString Name;
			ASSERT_NE(FProtoStructRegistry::FindByStruct(Type.StaticStruct(), &Name), nullptr) << Type.FullName;
			EXPECT_EQ(Utf8(Name), std::string(Type.FullName));
		}
	}

	// Error details -------------------------------------------------------------------------------------------

	TEST(ErrorDetails, MatchTheirTypeUrlAfterTheLastSlashIgnoringCase)
	{
		struct FCase
		{
			const TCHAR* TypeUrl;
			bool bMatches;
		};
		const FCase Cases[] = {
			{TEXT("type.googleapis.com/zizeva.common.v1.ErrorDetails"), true},
			{TEXT("zizeva.common.v1.ErrorDetails"), true},
			{TEXT("type.googleapis.com/ZIZEVA.COMMON.V1.ERRORDETAILS"), true},
			{TEXT("example.com/a/b/zizeva.common.v1.ErrorDetails"), true},
			{TEXT("type.googleapis.com/zizeva.common.v1.ErrorDetail"), false},
			{TEXT("zizeva.common.v1.ErrorDetails/"), false},
			{TEXT(""), false},
		};
		for (const FCase& Case : Cases)
		{
			EXPECT_EQ(ZizevaProtoErrorDetails::IsTypeUrl(Case.TypeUrl), Case.bMatches) << Utf8(Case.TypeUrl);
		}
		EXPECT_EQ(Utf8(ZizevaProtoErrorDetails::TypeUrl()), std::string("type.googleapis.com/zizeva.common.v1.ErrorDetails"));
	}

	TEST(ErrorDetails, FindDecodesTheFirstMatchingDetailThatDecodes)
	{
		FZizevaCommonV1ErrorDetails Sent;
		Sent.Code = TEXT("STORAGE_EXCEEDED");
		Sent.Context.Add(TEXT("required"), TEXT("10"));
		Sent.Context.Add(TEXT("available"), TEXT("3"));

		FZizevaConnectErrorDetail Other;
		Other.TypeUrl = TEXT("type.googleapis.com/google.rpc.RetryInfo");
		Other.Value = FromHex("0A 02 08 01");
		FZizevaConnectErrorDetail Undecodable;
		Undecodable.TypeUrl = ZizevaProtoErrorDetails::TypeUrl();
		Undecodable.Value = FromHex("0A");
		const TArray<FZizevaConnectErrorDetail> Details = {Other, Undecodable, ZizevaProtoErrorDetails::MakeDetail(Sent)};

		FZizevaCommonV1ErrorDetails Found;
		ASSERT_TRUE(ZizevaProtoErrorDetails::Find(Details, Found));
		EXPECT_EQ(Found.Code, Sent.Code);
		EXPECT_EQ(Found.Context.Num(), 2);
		EXPECT_EQ(Found.Context.FindRef(TEXT("required")), FString(TEXT("10")));

		Found.Code = TEXT("left over");
		EXPECT_FALSE(ZizevaProtoErrorDetails::Find(TArrayView<const FZizevaConnectErrorDetail>(Details).Left(2), Found));
		EXPECT_TRUE(Found.Code.IsEmpty());
	}
}
