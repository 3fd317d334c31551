// Reflection by type name: conversions with their error texts, JSON templates, the schema snapshot and the
// method list, on the test schemas and on the plugin's own twenty embedded .proto files.
#include "ProtoCodecFixture.h"
#include "ProtoTestUtil.h"
#include "ZizevaProtoReflection.h"
#include "ZizevaUpbProtocolRegistry.h"
#include "ZizevaUpbProtocolRegistryInternal.h"

#include "Misc/Base64.h"

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.pb.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using ZizevaProtoTest::FromHex;
using ZizevaProtoTest::Hex;
using ZizevaProtoTest::Utf8;

namespace
{
	class ProtoReflection : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			ZizevaProtobuf_ShutdownDescriptors();
			ASSERT_TRUE(CodecFixture::RegisterDescriptorSet(CodecFixture::TestDescriptorSetPath()));
		}

		void TearDown() override
		{
			ZizevaProtobuf_ShutdownDescriptors();
		}
	};

	google::protobuf::FileDescriptorSet ReadSet(const char* Path)
	{
		std::ifstream File(Path, std::ios::binary);
		const std::string Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
		google::protobuf::FileDescriptorSet Set;
		EXPECT_TRUE(Set.ParseFromString(Bytes)) << Path;
		return Set;
	}

	std::string ProtoToJson(const char* Type, const char* HexBytes, bool bPretty = false)
	{
		const TArray<uint8> Bytes = FromHex(HexBytes);
		FString Json = TEXT("unchanged");
		FString Error = TEXT("untouched");
		if (!FProtoReflection::ProtoToJson(FString(Type), Bytes, bPretty, Json, Error))
		{
			EXPECT_EQ(Utf8(Json), "unchanged");
			return "error: " + Utf8(Error);
		}
		EXPECT_EQ(Utf8(Error), "untouched");
		return Utf8(Json);
	}

	std::string JsonToProto(const char* Type, const char* Json)
	{
		TArray<uint8> Bytes = FromHex("EE EE");
		FString Error = TEXT("untouched");
		if (!FProtoReflection::JsonToProto(FString(Type), FString(UTF8_TO_TCHAR(Json)), Bytes, Error))
		{
			EXPECT_EQ(Bytes.Num(), 0);
			return "error: " + Utf8(Error);
		}
		EXPECT_EQ(Utf8(Error), "untouched");
		return Hex(Bytes);
	}

	std::string Template(const char* Type)
	{
		FString Json = TEXT("unchanged");
		if (!FProtoReflection::TemplateJson(FString(Type), Json))
		{
			EXPECT_EQ(Utf8(Json), "unchanged");
			return "error";
		}
		return Utf8(Json);
	}

	const FProtoSchemaFile* FindFile(const FProtoSchemaSnapshot& Snapshot, const char* Name)
	{
		for (const FProtoSchemaFile& File : Snapshot.Files)
		{
			if (Utf8(File.Name) == Name)
			{
				return &File;
			}
		}
		return nullptr;
	}

	const FProtoSchemaMessage* FindMessage(const FProtoSchemaSnapshot& Snapshot, const char* FullName)
	{
		for (const FProtoSchemaFile& File : Snapshot.Files)
		{
			for (const FProtoSchemaMessage& Message : File.Messages)
			{
				if (Utf8(Message.FullName) == FullName)
				{
					return &Message;
				}
			}
		}
		return nullptr;
	}
}

TEST_F(ProtoReflection, HasMessageLooksUpExactFullNames)
{
	EXPECT_TRUE(FProtoReflection::HasMessage(TEXT("zizeva.codectest.v1.AllKinds")));
	EXPECT_TRUE(FProtoReflection::HasMessage(TEXT("google.protobuf.Struct")));
	// Map entries are messages of the pool too, although the snapshot leaves them out.
	EXPECT_TRUE(FProtoReflection::HasMessage(TEXT("zizeva.codectest.v1.AllKinds.LabelsEntry")));
	EXPECT_FALSE(FProtoReflection::HasMessage(TEXT("zizeva.codectest.v1.allkinds")));
	EXPECT_FALSE(FProtoReflection::HasMessage(TEXT("")));
	EXPECT_FALSE(FProtoReflection::HasMessage(TEXT("zizeva.codectest.v1.Colour")));
}

TEST_F(ProtoReflection, JsonToProtoConvertsOrSaysWhy)
{
	struct FCase
	{
		const char* Type;
		const char* Json;
		std::string Expected;
	};
	const FCase Cases[] = {
		{"zizeva.codectest.v1.AllKinds", "{}", ""},
		{"zizeva.codectest.v1.AllKinds", "{\"int32Value\":2}", "08 02"},
		{"zizeva.codectest.v1.AllKinds", "{\"int32_value\":2,\"child\":{\"count\":3}}", "08 02 8A 01 02 10 03"},
		{"zizeva.codectest.v1.Child", "{\"name\":\"\\u00e9\"}", "0A 02 C3 A9"},
		{"nope.Missing", "{}", "error: unknown message type 'nope.Missing'"},
		{"", "{}", "error: unknown message type ''"},
		{"zizeva.codectest.v1.AllKinds", "", "error: JSON decode failed: "},
		{"zizeva.codectest.v1.AllKinds", "{\"nope\":1}", "error: JSON decode failed: No such field: nope"},
		{"zizeva.codectest.v1.AllKinds", "{\"int32Value\":\"\"}",
			"error: JSON decode failed: Empty string is not a valid number (field: zizeva.codectest.v1.AllKinds.int32_value). This will be "
			"an error in a future version."},
		// A number its field's type cannot hold is named with the field.
		{"zizeva.codectest.v1.AllKinds", "{\"floatValue\":\"0x1p3\"}",
			"error: JSON decode failed: invalid value \"0x1p3\" for type float (field: zizeva.codectest.v1.AllKinds.float_value)"},
		{"zizeva.codectest.v1.AllKinds", "{\"counters\":{\"a\":3e9}}",
			"error: JSON decode failed: invalid value 3e9 for type int32 (field: zizeva.codectest.v1.AllKinds.CountersEntry.value)"},
		{"zizeva.codectest.v1.AllKinds", "{\"list\":[1,-1e400]}", "error: JSON decode failed: invalid value -1e400 for type double"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(JsonToProto(Case.Type, Case.Json), Case.Expected) << Case.Type << " " << Case.Json;
	}
	// Other refusals carry the decoder's reason after the prefix.
	EXPECT_EQ(JsonToProto("zizeva.codectest.v1.AllKinds", "{'text':1}").rfind("error: JSON decode failed: ", 0), 0u);
	EXPECT_EQ(JsonToProto("zizeva.codectest.v1.AllKinds", "{\"int32Value\":1.5}").rfind("error: JSON decode failed: ", 0), 0u);
}

// The forms of the JSON mapping where the protobuf library of the build reads otherwise: an integer quoted with a
// fraction or an exponent, a member given twice, a quoted bool, and base64 whose last character has bits no byte
// takes. "refused" stands for any reason after the prefix.
TEST_F(ProtoReflection, JsonToProtoReadsQuotedNumbersRepeatedMembersBoolsAndBase64AsTheMappingHasThem)
{
	struct FCase
	{
		const char* Json;
		std::string Expected;
		const char* Type = "zizeva.codectest.v1.AllKinds";
	};
	const char* const Wide = "zizeva.codectest.v1.Wide";
	const std::string Refused = "refused";
	const FCase Cases[] = {
		// A quoted integer in exponent or fraction form is the whole number it stands for, within the field's range.
		{R"({"int32Value":"1e5"})", "08 A0 8D 06"},
		{R"({"int32Value":"1E5","text":"1e5"})", "08 A0 8D 06 7A 03 31 65 35"},
		{R"({"int32Value":"1\u00655"})", "08 A0 8D 06"},
		{R"({"int64Value":"-2.5e1"})", "10 E7 FF FF FF FF FF FF FF FF 01"},
		{R"({"uint32Value":"4294967295.0"})", "18 FF FF FF FF 0F"},
		{R"({"uint64Value":"1.8e19"})", "20 80 80 A0 A8 9C 94 B6 E6 F9 01"},
		{R"({"counters":{"a":"3.0E0"}})", "F2 01 05 0A 01 61 10 03"},
		{R"({"int32Value":"-0.0"})", ""},
		{R"({"int32Value":"1.5"})", Refused},
		{R"({"int32Value":"3e9"})", Refused},
		{R"({"uint32Value":"-1e0"})", Refused},
		{R"({"int32Value":"1e5x"})", Refused},
		{R"({"int32Value":"1e5","int64Value":"1e"})", Refused},
		// A member is given a value once, by either of its names; a null gives none, except where null is the value.
		{R"({"int32Value":1,"int32_value":2})", "error: JSON decode failed: 'int32_value' has already been set"},
		{R"({"child":{"count":1},"child":{"name":"x"}})", "error: JSON decode failed: 'child' has already been set"},
		{R"({"tags":["a"],"tags":["b"]})", "error: JSON decode failed: 'tags' has already been set"},
		{R"({"counters":{"a":1},"counters":{"b":2}})", "error: JSON decode failed: 'counters' has already been set"},
		{R"({"children":[{"count":1,"count":2}]})", "error: JSON decode failed: 'count' has already been set"},
		{R"({"loose":null,"loose":1})", "error: JSON decode failed: 'loose' has already been set"},
		{R"({"int32Value":1,"int32Value":null})", "08 01"},
		{R"({"child":null,"child":{"count":3}})", "8A 01 02 10 03"},
		{R"({"child":{"count":3},"children":[{"count":3}]})", "8A 01 02 10 03 CA 01 02 10 03"},
		{R"({"f66":1,"f2":2,"f66":2})", "error: JSON decode failed: 'f66' has already been set", Wide},
		{R"({"f1":1,"f65":1,"f66":2,"f1":null})", "08 01 88 04 01 90 04 02", Wide},
		// A bool is the literal true or false; a Value takes "true" as its string.
		{R"({"boolValue":"true"})", "error: JSON decode failed: expected 'true' or 'false' (field: zizeva.codectest.v1.AllKinds.bool_value)"},
		{R"({"boolValue":"1"})", "error: JSON decode failed: expected 'true' or 'false' (field: zizeva.codectest.v1.AllKinds.bool_value)"},
		{R"({"switches":{"a":"false"}})", "error: JSON decode failed: expected 'true' or 'false' (field: zizeva.codectest.v1.AllKinds.SwitchesEntry.value)"},
		{R"({"boolValue":true})", "68 01"},
		{R"({"loose":"true"})", "92 02 06 1A 04 74 72 75 65"},
		// The bits of base64's last character that no byte takes are dropped; the alphabets still do not mix.
		{R"({"blob":"-_"})", "82 01 01 FB"},
		{R"({"blob":"+/"})", "82 01 01 FB"},
		{R"({"blob":"\u002d_"})", "82 01 01 FB"},
		{R"({"blob":"AB=="})", "82 01 01 00"},
		{R"({"blob":"AQIDBB"})", "82 01 04 01 02 03 04"},
		{R"({"blob":"AQIDBB","text":"-_"})", "7A 02 2D 5F 82 01 04 01 02 03 04"},
		{R"({"blob":"-/"})", Refused},
		{R"({"blob":"A"})", Refused},
		{R"({"blob":"AB="})", Refused},
	};
	for (const FCase& Case : Cases)
	{
		const std::string Result = JsonToProto(Case.Type, Case.Json);
		if (Case.Expected == Refused)
		{
			EXPECT_EQ(Result.rfind("error: JSON decode failed: ", 0), 0u) << Case.Json << " gave " << Result;
		}
		else
		{
			EXPECT_EQ(Result, Case.Expected) << Case.Json;
		}
	}
}

TEST_F(ProtoReflection, ProtoToJsonConvertsOrSaysWhy)
{
	struct FCase
	{
		const char* Type;
		const char* Bytes;
		std::string Expected;
	};
	const FCase Cases[] = {
		{"zizeva.codectest.v1.AllKinds", "", "{}"},
		{"zizeva.codectest.v1.AllKinds", "08 02", "{\"int32Value\":2}"},
		{"zizeva.codectest.v1.AllKinds", "08 02 10 00", "{\"int32Value\":2}"},
		{"zizeva.codectest.v1.AllKinds", "98 06 05 08 02", "{\"int32Value\":2}"},
		{"google.protobuf.Duration", "08 01", "\"1s\""},
		{"nope.Missing", "", "error: unknown message type 'nope.Missing'"},
		{"zizeva.codectest.v1.AllKinds", "0A 05 61", "error: proto decode failed"},
		{"zizeva.codectest.v1.AllKinds", "7A 02 FF FE", "error: proto decode failed"},
		// Messages without a JSON form fail instead of passing as empty text.
		{"zizeva.codectest.v1.AllKinds", "92 02 00", "error: JSON encode failed: No value set in Value proto"},
		{"google.protobuf.Value", "", "error: JSON encode failed: No value set in Value proto"},
		{"google.protobuf.Timestamp", "08 80 80 80 80 80 80 80 80 80 01",
			"error: JSON encode failed: error formatting timestamp as JSON: minimum acceptable value is 0001-01-01T00:00:00Z"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ProtoToJson(Case.Type, Case.Bytes), Case.Expected) << Case.Type << " " << Case.Bytes;
	}
}

TEST_F(ProtoReflection, PrettyOutputUsesTheEngineWriterForObjectsOnly)
{
	EXPECT_EQ(ProtoToJson("zizeva.codectest.v1.Child", "0A 01 61 10 02", true), "{\r\n\t\"name\": \"a\",\r\n\t\"count\": 2\r\n}");
	// Numbers are rewritten with 17 significant digits.
	EXPECT_EQ(ProtoToJson("zizeva.codectest.v1.AllKinds", "61 9A 99 99 99 99 99 B9 3F"), "{\"doubleValue\":0.1}");
	EXPECT_EQ(ProtoToJson("zizeva.codectest.v1.AllKinds", "61 9A 99 99 99 99 99 B9 3F", true), "{\r\n\t\"doubleValue\": 0.10000000000000001\r\n}");
	// The engine's JSON objects hold neither an empty member name nor two names differing only in case;
	// such text stays compact rather than stopping the writer or losing a member.
	EXPECT_EQ(ProtoToJson("google.protobuf.Struct", "0A 06 0A 00 12 02 2A 00", true), "{\"\":{}}");
	EXPECT_EQ(ProtoToJson("google.protobuf.Struct",
				  "0A 0E 0A 01 61 12 09 11 00 00 00 00 00 00 F0 3F 0A 0E 0A 01 41 12 09 11 00 00 00 00 00 00 00 40", true),
		"{\"a\":1,\"A\":2}");
	EXPECT_EQ(ProtoToJson("google.protobuf.Struct", "0A 0E 0A 01 61 12 09 11 00 00 00 00 00 00 F0 3F", true), "{\r\n\t\"a\": 1\r\n}");
	// Forms that are not objects or arrays stay as they are.
	EXPECT_EQ(ProtoToJson("google.protobuf.Duration", "08 01", true), "\"1s\"");
	EXPECT_EQ(ProtoToJson("google.protobuf.Timestamp", "08 01", true), "\"1970-01-01T00:00:01Z\"");
}

TEST_F(ProtoReflection, TemplateListsFieldsWithoutPresenceUnderTheirDeclaredNames)
{
	EXPECT_EQ(Template("zizeva.codectest.v1.Child"), "{\r\n\t\"name\": \"\",\r\n\t\"count\": 0\r\n}");
	EXPECT_EQ(Template("google.protobuf.Duration"), "\"0s\"");
	EXPECT_EQ(Template("nope.Missing"), "error");
	// A type whose empty message has no JSON form has no template either.
	EXPECT_EQ(Template("google.protobuf.Value"), "error");

	const std::string AllKinds = Template("zizeva.codectest.v1.AllKinds");
	for (const char* Present : {"\"int32_value\": 0", "\"int64_value\": \"0\"", "\"uint64_value\": \"0\"", "\"bool_value\": false",
			 "\"colour\": \"COLOUR_UNSPECIFIED\"", "\"text\": \"\"", "\"blob\": \"\"", "\"tags\":", "\"labels\":", "\"named_children\":"})
	{
		EXPECT_NE(AllKinds.find(Present), std::string::npos) << Present << " in " << AllKinds;
	}
	for (const char* Absent : {"child\"", "opt_count", "opt_text", "choice_", "created_at", "metadata", "loose", "int32Value"})
	{
		EXPECT_EQ(AllKinds.find(Absent), std::string::npos) << Absent << " in " << AllKinds;
	}
}

TEST_F(ProtoReflection, SnapshotDescribesEveryRegisteredFile)
{
	const google::protobuf::FileDescriptorSet Set = ReadSet(CodecFixture::TestDescriptorSetPath());
	const FProtoSchemaSnapshot Snapshot = FProtoReflection::GetSchemaSnapshot();
	ASSERT_EQ(Snapshot.Files.Num(), Set.file_size());
	for (int32 Index = 0; Index < Set.file_size(); ++Index)
	{
		EXPECT_EQ(Utf8(Snapshot.Files[Index].Name), Set.file(Index).name());
	}

	const FProtoSchemaFile* File = FindFile(Snapshot, "reflection_test.proto");
	ASSERT_NE(File, nullptr);
	EXPECT_EQ(Utf8(File->Package), "zizeva.reflecttest.v1");

	std::vector<std::string> Messages;
	for (const FProtoSchemaMessage& Message : File->Messages)
	{
		Messages.push_back(Utf8(Message.FullName) + "|" + Utf8(Message.Name) + (Message.bDeprecated ? "|deprecated" : ""));
		EXPECT_FALSE(Message.bMapEntry);
	}
	EXPECT_EQ(Messages, (std::vector<std::string>{"zizeva.reflecttest.v1.Outer|Outer|deprecated", "zizeva.reflecttest.v1.Outer.Inner|Inner",
							"zizeva.reflecttest.v1.Outer.Inner.Deepest|Deepest", "zizeva.reflecttest.v1.Second|Second"}));

	std::vector<std::string> Enums;
	for (const FProtoSchemaEnum& Enum : File->Enums)
	{
		std::string Text = Utf8(Enum.FullName) + "|" + Utf8(Enum.Name);
		for (const FProtoSchemaEnumValue& Value : Enum.Values)
		{
			Text += "|" + Utf8(Value.Name) + "=" + std::to_string(Value.Number) + (Value.bDeprecated ? "!" : "");
		}
		Enums.push_back(Text);
	}
	EXPECT_EQ(Enums, (std::vector<std::string>{"zizeva.reflecttest.v1.Outer.Kind|Kind|KIND_UNSPECIFIED=0",
						 "zizeva.reflecttest.v1.Outer.Inner.Level|Level|LEVEL_UNSPECIFIED=0|LEVEL_HIGH=1",
						 "zizeva.reflecttest.v1.Mood|Mood|MOOD_UNSPECIFIED=0|MOOD_HAPPY=1|MOOD_OLD=2!"}));

	const FProtoSchemaMessage* Outer = FindMessage(Snapshot, "zizeva.reflecttest.v1.Outer");
	ASSERT_NE(Outer, nullptr);
	std::vector<std::string> Fields;
	for (const FProtoSchemaField& Field : Outer->Fields)
	{
		Fields.push_back(std::to_string(Field.Number) + " " + Utf8(Field.Name) + " | " + Utf8(Field.TypeName) + " | " + Utf8(Field.MessageType) + " | "
			+ Utf8(Field.EnumType) + " | " + Utf8(Field.OneofName) + (Field.bDeprecated ? " | deprecated" : ""));
	}
	EXPECT_EQ(Fields, (std::vector<std::string>{
						  "1 names | repeated string |  |  | ",
						  "2 total | int64 |  |  |  | deprecated",
						  "3 counts | map<string, int32> |  |  | ",
						  "4 inners | map<string, zizeva.reflecttest.v1.Outer.Inner> | zizeva.reflecttest.v1.Outer.Inner |  | ",
						  "5 moods | map<string, zizeva.reflecttest.v1.Mood> |  | zizeva.reflecttest.v1.Mood | ",
						  "6 expires_at | message google.protobuf.Timestamp | google.protobuf.Timestamp |  | ",
						  "7 limit | int32 |  |  | ",
						  "8 label | string |  |  | pick",
						  "9 inner | message zizeva.reflecttest.v1.Outer.Inner | zizeva.reflecttest.v1.Outer.Inner |  | pick",
						  "10 checksum | uint32 |  |  | ",
						  "11 data | bytes |  |  | ",
						  "12 levels | repeated enum zizeva.reflecttest.v1.Outer.Inner.Level |  | zizeva.reflecttest.v1.Outer.Inner.Level | ",
					  }));

	ASSERT_EQ(File->Services.Num(), 1);
	const FProtoSchemaService& Service = File->Services[0];
	EXPECT_EQ(Utf8(Service.FullName), "zizeva.reflecttest.v1.ThingsService");
	EXPECT_EQ(Utf8(Service.Name), "ThingsService");
	EXPECT_TRUE(Service.bDeprecated);
	std::vector<std::string> Methods;
	for (const FProtoSchemaMethod& Method : Service.Methods)
	{
		Methods.push_back(Utf8(Method.Name) + " " + Utf8(Method.Path) + " " + Utf8(Method.InputType) + " -> " + Utf8(Method.OutputType)
			+ (Method.bClientStreaming ? " client-stream" : "") + (Method.bServerStreaming ? " server-stream" : "")
			+ (Method.bDeprecated ? " deprecated" : ""));
	}
	EXPECT_EQ(Methods, (std::vector<std::string>{
						   "GetThing /zizeva.reflecttest.v1.ThingsService/GetThing zizeva.reflecttest.v1.Outer -> zizeva.reflecttest.v1.Second",
						   "WatchThings /zizeva.reflecttest.v1.ThingsService/WatchThings zizeva.reflecttest.v1.Second -> "
						   "zizeva.reflecttest.v1.Outer server-stream deprecated",
						   "UploadThings /zizeva.reflecttest.v1.ThingsService/UploadThings zizeva.reflecttest.v1.Outer -> "
						   "zizeva.reflecttest.v1.Second client-stream",
						   "ChatThings /zizeva.reflecttest.v1.ThingsService/ChatThings zizeva.reflecttest.v1.Second -> "
						   "zizeva.reflecttest.v1.Second client-stream server-stream",
					   }));

	const TArray<FProtoReflection::FMethodEntry> Entries = FProtoReflection::GetMethods();
	ASSERT_EQ(Entries.Num(), 4);
	EXPECT_EQ(Utf8(Entries[1].Service), "zizeva.reflecttest.v1.ThingsService");
	EXPECT_EQ(Utf8(Entries[1].Method), "WatchThings");
	EXPECT_EQ(Utf8(Entries[1].Path), "/zizeva.reflecttest.v1.ThingsService/WatchThings");
	EXPECT_EQ(Utf8(Entries[1].InputType), "zizeva.reflecttest.v1.Second");
	EXPECT_EQ(Utf8(Entries[1].OutputType), "zizeva.reflecttest.v1.Outer");
	EXPECT_TRUE(Entries[1].bServerStreaming);
	EXPECT_FALSE(Entries[1].bClientStreaming);
}

TEST_F(ProtoReflection, NothingIsKnownAfterShutDown)
{
	ZizevaProtobuf_ShutdownDescriptors();
	EXPECT_EQ(FProtoReflection::GetSchemaSnapshot().Files.Num(), 0);
	EXPECT_EQ(FProtoReflection::GetMethods().Num(), 0);
	// Neither of them creates a pool; a lookup does.
	EXPECT_EQ(ZizevaProtobuf_DefPool(), nullptr);
	EXPECT_FALSE(FProtoReflection::HasMessage(TEXT("zizeva.codectest.v1.AllKinds")));
	EXPECT_NE(ZizevaProtobuf_DefPool(), nullptr);
	EXPECT_EQ(ProtoToJson("zizeva.codectest.v1.AllKinds", ""), "error: unknown message type 'zizeva.codectest.v1.AllKinds'");
}

// The plugin's own schema, registered the way the generated module registers it.
TEST(ProtoReflectionSchema, DescribesTheEmbeddedSchema)
{
	ZizevaProtobuf_ShutdownDescriptors();
	const google::protobuf::FileDescriptorSet Set = ReadSet(ZIZEVA_EMBEDDED_DESCRIPTORS);
	ASSERT_EQ(Set.file_size(), 20);
	for (const google::protobuf::FileDescriptorProto& File : Set.file())
	{
		const std::string Bytes = File.SerializeAsString();
		ZizevaProtobuf_RegisterFileDescriptor(reinterpret_cast<const uint8*>(Bytes.data()), static_cast<int32>(Bytes.size()), File.name().c_str());
	}
	EXPECT_EQ(ZizevaProtobuf_GetRegisteredFiles().Num(), 20);

	const FProtoSchemaSnapshot Snapshot = FProtoReflection::GetSchemaSnapshot();
	ASSERT_EQ(Snapshot.Files.Num(), 20);
	int32 Messages = 0;
	int32 Services = 0;
	for (int32 Index = 0; Index < 20; ++Index)
	{
		EXPECT_EQ(Utf8(Snapshot.Files[Index].Name), Set.file(Index).name());
		Messages += Snapshot.Files[Index].Messages.Num();
		Services += Snapshot.Files[Index].Services.Num();
	}
	EXPECT_EQ(Messages, 497);
	EXPECT_EQ(Services, 15);

	const TArray<FProtoReflection::FMethodEntry> Methods = FProtoReflection::GetMethods();
	EXPECT_EQ(Methods.Num(), 189);
	const FProtoReflection::FMethodEntry* CreateApiKey = Methods.FindByPredicate(
		[](const FProtoReflection::FMethodEntry& Entry) { return Entry.Method == TEXT("CreateApiKey"); });
	ASSERT_NE(CreateApiKey, nullptr);
	EXPECT_EQ(Utf8(CreateApiKey->Path), "/zizeva.auth.v1.ApiKeysService/CreateApiKey");
	EXPECT_FALSE(CreateApiKey->bServerStreaming);
	EXPECT_FALSE(CreateApiKey->bClientStreaming);

	const FProtoSchemaMessage* Request = FindMessage(Snapshot, "zizeva.auth.v1.CreateApiKeyRequest");
	ASSERT_NE(Request, nullptr);
	const FProtoSchemaField* ExpiresAt = Request->Fields.FindByPredicate([](const FProtoSchemaField& Field) { return Field.Name == TEXT("expires_at"); });
	ASSERT_NE(ExpiresAt, nullptr);
	EXPECT_EQ(Utf8(ExpiresAt->TypeName), "message google.protobuf.Timestamp");
	EXPECT_EQ(Utf8(ExpiresAt->MessageType), "google.protobuf.Timestamp");

	EXPECT_TRUE(FProtoReflection::HasMessage(TEXT("zizeva.common.v1.PageRequest")));
	EXPECT_TRUE(FProtoReflection::HasMessage(TEXT("google.protobuf.Struct.FieldsEntry")));
	EXPECT_NE(ZizevaProtobuf_FindMessageDef("zizeva.unreal.v1.ListSequenceLeasesResponse"), nullptr);
	EXPECT_EQ(FindMessage(Snapshot, "google.protobuf.Struct.FieldsEntry"), nullptr);

	EXPECT_EQ(JsonToProto("zizeva.common.v1.PageRequest", "{}"), "");
	EXPECT_EQ(JsonToProto("zizeva.common.v1.PageRequest", "{\"page\":2}"), "08 02");
	EXPECT_EQ(ProtoToJson("zizeva.common.v1.PageRequest", ""), "{}");
	EXPECT_EQ(ProtoToJson("zizeva.common.v1.PageRequest", "08 02"), "{\"page\":2}");
	EXPECT_EQ(ProtoToJson("zizeva.common.v1.PageRequest", "08 02 10 05"), "{\"page\":2,\"perPage\":5}");
	EXPECT_EQ(Template("zizeva.common.v1.PageRequest"), "{\r\n\t\"page\": 0,\r\n\t\"per_page\": 0\r\n}");

	const std::string CreateTemplate = Template("zizeva.auth.v1.CreateApiKeyRequest");
	EXPECT_NE(CreateTemplate.find("\"name\": \"\""), std::string::npos) << CreateTemplate;
	EXPECT_NE(CreateTemplate.find("\"organization_id\": \"\""), std::string::npos) << CreateTemplate;
	EXPECT_NE(CreateTemplate.find("\"project_ids\":"), std::string::npos) << CreateTemplate;
	EXPECT_EQ(CreateTemplate.find("expires_at"), std::string::npos) << CreateTemplate;

	// The Centrifuge client registers its own file from base64 text; it follows the twenty.
	std::ifstream Centrifuge(ZIZEVA_CENTRIFUGE_DESCRIPTOR, std::ios::binary);
	const std::string CentrifugeBytes((std::istreambuf_iterator<char>(Centrifuge)), std::istreambuf_iterator<char>());
	ASSERT_FALSE(CentrifugeBytes.empty());
	const std::string Text = Utf8(FBase64::Encode(reinterpret_cast<const uint8*>(CentrifugeBytes.data()), static_cast<uint32>(CentrifugeBytes.size())));
	ZizevaProtobuf_RegisterFileDescriptorBase64(Text.c_str(), static_cast<int32>(Text.size()), "client.proto");
	const FProtoSchemaSnapshot WithCentrifuge = FProtoReflection::GetSchemaSnapshot();
	ASSERT_EQ(WithCentrifuge.Files.Num(), 21);
	EXPECT_EQ(Utf8(WithCentrifuge.Files[20].Name), "client.proto");
	EXPECT_EQ(WithCentrifuge.Files[20].Services.Num(), 0);
	EXPECT_EQ(FProtoReflection::GetMethods().Num(), 189);

	ZizevaProtobuf_ShutdownDescriptors();
}
