// The runtime codec on hand-made structs of Data/codec_test.proto: presence, oneofs, arrays, maps, shared
// pointer members and the well-known types in binary and JSON, what has no JSON form, what JSON input is
// refused, and cross-checks against protoc --encode/--decode and libprotobuf's own JSON.
#include "ProtoCodecFixture.h"
#include "ProtoTestUtil.h"
#include "ZizevaProtoReflection.h"
#include "ZizevaProtoRuntime.h"
#include "ZizevaUpbProtocolRegistry.h"

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/type_resolver.h>
#include <google/protobuf/util/type_resolver_util.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using ZizevaProtoTest::FromHex;
using ZizevaProtoTest::Hex;
using ZizevaProtoTest::Utf8;

namespace
{
	using FAll = FCodecTestAllKinds;
	using FSharedStruct = TSharedPtr<FCodecTestStruct, ESPMode::ThreadSafe>;
	using FSharedList = TSharedPtr<FCodecTestListValue, ESPMode::ThreadSafe>;

	class ProtoCodec : public ::testing::Test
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

	std::string BytesOf(const FAll& Message)
	{
		TArray<uint8> Bytes;
		EXPECT_TRUE(CodecFixture::ToBytes(Message, Bytes));
		return Hex(Bytes);
	}

	FAll FromHexBytes(const std::string& HexText, bool bExpectOk = true)
	{
		FAll Message;
		const TArray<uint8> Bytes = FromHex(HexText);
		EXPECT_EQ(bExpectOk, CodecFixture::FromBytes(Bytes, Message)) << HexText;
		return Message;
	}

	FSharedStruct MakeStruct(std::initializer_list<TPair<FString, FCodecTestValue>> Entries)
	{
		FSharedStruct Struct = MakeShared<FCodecTestStruct, ESPMode::ThreadSafe>();
		for (const TPair<FString, FCodecTestValue>& Entry : Entries)
		{
			Struct->Fields.Add(Entry.Key, Entry.Value);
		}
		return Struct;
	}

	FSharedList MakeList(std::initializer_list<FCodecTestValue> Values)
	{
		FSharedList List = MakeShared<FCodecTestListValue, ESPMode::ThreadSafe>();
		for (const FCodecTestValue& Value : Values)
		{
			List->Values.Add(Value);
		}
		return List;
	}

	/** A message with every field set to something other than its default. */
	FAll Full()
	{
		using namespace CodecFixture;
		FAll M;
		M.Int32Value = -7;
		M.Int64Value = -9007199254740993LL;
		M.Uint32Value = 4000000000LL;
		M.Uint64Value = std::numeric_limits<uint64>::max();
		M.Sint32Value = -300;
		M.Sint64Value = -5000000000LL;
		M.Fixed32Value = 4294967295LL;
		M.Fixed64Value = 1ULL << 63;
		M.Sfixed32Value = -2;
		M.Sfixed64Value = -3;
		M.FloatValue = 0.5f;
		M.DoubleValue = 2.25;
		M.BoolValue = true;
		M.Colour = 2;
		M.Text = TEXT("h\u00e9llo \"world\" \\ \U0001F600");
		M.Blob = {0x00, 0x01, 0xFF};
		M.Child = {TEXT("kid"), 3};
		M.bHasChild = true;
		M.OptCount = 0;
		M.bHasOptCount = true;
		M.bHasOptText = true;
		M.OptChild = {TEXT("opt"), 1};
		M.bHasOptChild = true;
		M.ChoiceCase = 22;
		M.ChoiceNumber = 42;
		M.Tags = {TEXT("a"), TEXT("")};
		M.Children = {{TEXT("x"), 1}, {}};
		M.Samples = {1.5, -0.25};
		M.Colours = {1, 7};
		M.Labels.Add(TEXT("k"), TEXT("v"));
		M.Switches.Add(TEXT("on"), true);
		M.Switches.Add(TEXT("off"), false);
		M.Counters.Add(TEXT("one"), 1);
		M.Counters.Add(TEXT("zero"), 0);
		M.NamedChildren.Add(TEXT("first"), {TEXT("f"), 1});
		M.CreatedAt = {1700000000, 500000000};
		M.bHasCreatedAt = true;
		M.Metadata.Fields.Add(TEXT("n"), NumberValue(1.5));
		M.Metadata.Fields.Add(TEXT("l"), ListValue(MakeList({StringValue(TEXT("x")), BoolValue(true), NullValue()})));
		M.Metadata.Fields.Add(TEXT("s"), StructValue(MakeStruct({{TEXT("d"), StringValue(TEXT("e"))}})));
		M.bHasMetadata = true;
		M.Loose = StringValue(TEXT("loose"));
		M.bHasLoose = true;
		M.Wait = {90, 5};
		M.bHasWait = true;
		M.Mask.Paths = {TEXT("foo_bar"), TEXT("baz")};
		M.bHasMask = true;
		M.List = *MakeList({NumberValue(1), StringValue(TEXT("two"))});
		M.bHasList = true;
		return M;
	}

	void ExpectSameValue(const FCodecTestValue& A, const FCodecTestValue& B, const std::string& Where);

	void ExpectSameStruct(const FCodecTestStruct& A, const FCodecTestStruct& B, const std::string& Where)
	{
		ASSERT_EQ(A.Fields.Num(), B.Fields.Num()) << Where;
		for (const TPair<FString, FCodecTestValue>& Entry : A.Fields)
		{
			const FCodecTestValue* Other = B.Fields.Find(Entry.Key);
			ASSERT_NE(Other, nullptr) << Where << "." << Utf8(Entry.Key);
			ExpectSameValue(Entry.Value, *Other, Where + "." + Utf8(Entry.Key));
		}
	}

	void ExpectSameValue(const FCodecTestValue& A, const FCodecTestValue& B, const std::string& Where)
	{
		ASSERT_EQ(A.KindCase, B.KindCase) << Where;
		EXPECT_EQ(A.NullValue, B.NullValue) << Where;
		EXPECT_EQ(A.NumberValue, B.NumberValue) << Where;
		EXPECT_EQ(Utf8(A.StringValue), Utf8(B.StringValue)) << Where;
		EXPECT_EQ(A.BoolValue, B.BoolValue) << Where;
		ASSERT_EQ(A.StructValue.IsValid(), B.StructValue.IsValid()) << Where;
		if (A.StructValue.IsValid())
		{
			ExpectSameStruct(*A.StructValue, *B.StructValue, Where);
		}
		ASSERT_EQ(A.ListValue.IsValid(), B.ListValue.IsValid()) << Where;
		if (A.ListValue.IsValid())
		{
			ASSERT_EQ(A.ListValue->Values.Num(), B.ListValue->Values.Num()) << Where;
			for (int32 Index = 0; Index < A.ListValue->Values.Num(); ++Index)
			{
				ExpectSameValue(A.ListValue->Values[Index], B.ListValue->Values[Index], Where + "[" + std::to_string(Index) + "]");
			}
		}
	}

	template <typename K, typename V>
	void ExpectSameMap(const TMap<K, V>& A, const TMap<K, V>& B, const char* Name)
	{
		ASSERT_EQ(A.Num(), B.Num()) << Name;
		for (const TPair<K, V>& Entry : A)
		{
			const V* Other = B.Find(Entry.Key);
			ASSERT_NE(Other, nullptr) << Name;
			EXPECT_TRUE(*Other == Entry.Value) << Name;
		}
	}

	void ExpectSame(const FAll& A, const FAll& B)
	{
		EXPECT_EQ(A.ChoiceCase, B.ChoiceCase);
		EXPECT_EQ(A.Int32Value, B.Int32Value);
		EXPECT_EQ(A.Int64Value, B.Int64Value);
		EXPECT_EQ(A.Uint32Value, B.Uint32Value);
		EXPECT_EQ(A.Uint64Value, B.Uint64Value);
		EXPECT_EQ(A.Sint32Value, B.Sint32Value);
		EXPECT_EQ(A.Sint64Value, B.Sint64Value);
		EXPECT_EQ(A.Fixed32Value, B.Fixed32Value);
		EXPECT_EQ(A.Fixed64Value, B.Fixed64Value);
		EXPECT_EQ(A.Sfixed32Value, B.Sfixed32Value);
		EXPECT_EQ(A.Sfixed64Value, B.Sfixed64Value);
		EXPECT_EQ(A.FloatValue, B.FloatValue);
		EXPECT_EQ(A.DoubleValue, B.DoubleValue);
		EXPECT_EQ(A.BoolValue, B.BoolValue);
		EXPECT_EQ(A.Colour, B.Colour);
		EXPECT_EQ(Utf8(A.Text), Utf8(B.Text));
		EXPECT_EQ(Hex(A.Blob), Hex(B.Blob));
		EXPECT_TRUE(A.Child == B.Child);
		EXPECT_EQ(A.bHasChild, B.bHasChild);
		EXPECT_EQ(A.OptCount, B.OptCount);
		EXPECT_EQ(A.bHasOptCount, B.bHasOptCount);
		EXPECT_EQ(Utf8(A.OptText), Utf8(B.OptText));
		EXPECT_EQ(A.bHasOptText, B.bHasOptText);
		EXPECT_TRUE(A.OptChild == B.OptChild);
		EXPECT_EQ(A.bHasOptChild, B.bHasOptChild);
		EXPECT_EQ(Utf8(A.ChoiceText), Utf8(B.ChoiceText));
		EXPECT_EQ(A.ChoiceNumber, B.ChoiceNumber);
		EXPECT_TRUE(A.ChoiceChild == B.ChoiceChild);
		EXPECT_EQ(ZizevaProtoTest::Utf8All(A.Tags), ZizevaProtoTest::Utf8All(B.Tags));
		EXPECT_TRUE(A.Children == B.Children);
		EXPECT_TRUE(A.Samples == B.Samples);
		EXPECT_TRUE(A.Colours == B.Colours);
		ExpectSameMap(A.Labels, B.Labels, "Labels");
		ExpectSameMap(A.Switches, B.Switches, "Switches");
		ExpectSameMap(A.Counters, B.Counters, "Counters");
		ExpectSameMap(A.NamedChildren, B.NamedChildren, "NamedChildren");
		EXPECT_EQ(A.CreatedAt.Seconds, B.CreatedAt.Seconds);
		EXPECT_EQ(A.CreatedAt.Nanos, B.CreatedAt.Nanos);
		EXPECT_EQ(A.bHasCreatedAt, B.bHasCreatedAt);
		ExpectSameStruct(A.Metadata, B.Metadata, "Metadata");
		EXPECT_EQ(A.bHasMetadata, B.bHasMetadata);
		ExpectSameValue(A.Loose, B.Loose, "Loose");
		EXPECT_EQ(A.bHasLoose, B.bHasLoose);
		EXPECT_EQ(A.Wait.Seconds, B.Wait.Seconds);
		EXPECT_EQ(A.Wait.Nanos, B.Wait.Nanos);
		EXPECT_EQ(A.bHasWait, B.bHasWait);
		EXPECT_EQ(ZizevaProtoTest::Utf8All(A.Mask.Paths), ZizevaProtoTest::Utf8All(B.Mask.Paths));
		EXPECT_EQ(A.bHasMask, B.bHasMask);
		ASSERT_EQ(A.List.Values.Num(), B.List.Values.Num());
		for (int32 Index = 0; Index < A.List.Values.Num(); ++Index)
		{
			ExpectSameValue(A.List.Values[Index], B.List.Values[Index], "List");
		}
		EXPECT_EQ(A.bHasList, B.bHasList);
	}

	/** The test schema in a descriptor pool of the library's own, for independent cross-checks. */
	class FLibrarySchema
	{
	public:
		FLibrarySchema()
		{
			std::ifstream File(CodecFixture::TestDescriptorSetPath(), std::ios::binary);
			const std::string Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
			google::protobuf::FileDescriptorSet Set;
			Set.ParseFromString(Bytes);
			for (const google::protobuf::FileDescriptorProto& Proto : Set.file())
			{
				Pool.BuildFile(Proto);
			}
			Resolver.reset(google::protobuf::util::NewTypeResolverForDescriptorPool("type.googleapis.com", &Pool));
		}

		std::string BinaryToJson(const std::string& Type, const std::string& Binary)
		{
			std::string Json;
			const auto Status = google::protobuf::util::BinaryToJsonString(Resolver.get(), "type.googleapis.com/" + Type, Binary, &Json);
			EXPECT_TRUE(Status.ok()) << Status.ToString();
			return Json;
		}

		std::string JsonToBinary(const std::string& Type, const std::string& Json)
		{
			std::string Binary;
			EXPECT_TRUE(TryJsonToBinary(Type, Json, Binary)) << Json;
			return Binary;
		}

		/** The library's reading of the JSON as binary; false when it refuses the text. */
		bool TryJsonToBinary(const std::string& Type, const std::string& Json, std::string& OutBinary)
		{
			OutBinary.clear();
			return google::protobuf::util::JsonToBinaryString(Resolver.get(), "type.googleapis.com/" + Type, Json, &OutBinary).ok();
		}

	private:
		google::protobuf::DescriptorPool Pool;
		std::unique_ptr<google::protobuf::util::TypeResolver> Resolver;
	};

	/** Runs protoc on the test schema with Input on stdin; false when protoc fails. */
	bool RunProtoc(const std::string& Arguments, const std::string& Input, std::string& OutOutput)
	{
		namespace fs = std::filesystem;
		const fs::path Dir = fs::temp_directory_path() / ("zizeva-codec-protoc-" + std::to_string(::getpid()));
		fs::create_directories(Dir);
		const fs::path In = Dir / "in";
		const fs::path Out = Dir / "out";
		{
			std::ofstream File(In, std::ios::binary);
			File.write(Input.data(), static_cast<std::streamsize>(Input.size()));
		}
		const std::string Command = std::string("'") + ZIZEVA_PROTOC + "' -I'" + ZIZEVA_PROTOBUF_TEST_DATA + "' -I'" + ZIZEVA_PROTO_DIR + "' "
			+ Arguments + " codec_test.proto < '" + In.string() + "' > '" + Out.string() + "'";
		const int Status = std::system(Command.c_str());
		std::ifstream File(Out, std::ios::binary);
		OutOutput.assign(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
		fs::remove_all(Dir);
		return Status == 0;
	}

	std::string ToStd(const TArray<uint8>& Bytes)
	{
		return std::string(reinterpret_cast<const char*>(Bytes.GetData()), Bytes.Num());
	}

	TArray<uint8> FromStd(const std::string& Bytes)
	{
		TArray<uint8> Out;
		Out.Append(reinterpret_cast<const uint8*>(Bytes.data()), static_cast<int32>(Bytes.size()));
		return Out;
	}
}

TEST_F(ProtoCodec, EveryKindRoundTripsThroughBinaryAndJson)
{
	const FAll Original = Full();

	TArray<uint8> Bytes;
	ASSERT_TRUE(CodecFixture::ToBytes(Original, Bytes));
	FAll FromBinary;
	ASSERT_TRUE(CodecFixture::FromBytes(Bytes, FromBinary));
	ExpectSame(Original, FromBinary);

	const FString Json = CodecFixture::ToJson(Original);
	ASSERT_FALSE(Json.IsEmpty());
	FAll FromText;
	ASSERT_TRUE(CodecFixture::FromJson(Json, FromText)) << Utf8(Json);
	ExpectSame(Original, FromText);
}

TEST_F(ProtoCodec, BinaryDecodesWithProtocAsTheSchemaSays)
{
	FAll M;
	M.Int32Value = -7;
	M.Uint32Value = 4000000000LL;
	M.Sint64Value = -5000000000LL;
	M.Fixed64Value = 1ULL << 63;
	M.Text = TEXT("hi");
	M.Child = {TEXT("kid"), 3};
	M.bHasOptCount = true;
	M.ChoiceCase = 22;
	M.ChoiceNumber = 42;
	M.ChoiceText = TEXT("not sent");
	M.Tags = {TEXT("a"), TEXT("b")};
	M.Colours = {1, 7};
	M.Counters.Add(TEXT("one"), 1);
	M.bHasWait = true;

	TArray<uint8> Bytes;
	ASSERT_TRUE(CodecFixture::ToBytes(M, Bytes));
	std::string Text;
	ASSERT_TRUE(RunProtoc("--decode=zizeva.codectest.v1.AllKinds", ToStd(Bytes), Text));
	EXPECT_EQ(Text,
		"int32_value: -7\n"
		"uint32_value: 4000000000\n"
		"sint64_value: -5000000000\n"
		"fixed64_value: 9223372036854775808\n"
		"text: \"hi\"\n"
		"child {\n  name: \"kid\"\n  count: 3\n}\n"
		"opt_count: 0\n"
		"choice_number: 42\n"
		"tags: \"a\"\n"
		"tags: \"b\"\n"
		"colours: COLOUR_RED\n"
		"colours: 7\n"
		"counters {\n  key: \"one\"\n  value: 1\n}\n"
		"wait {\n}\n");
}

TEST_F(ProtoCodec, ProtocEncodingDecodesIntoTheStruct)
{
	const std::string Text = R"(
		int32_value: -7
		uint32_value: 4294967295
		uint64_value: 18446744073709551615
		sint32_value: -300
		fixed32_value: 4294967295
		float_value: 0.5
		colour: 9
		blob: "\000\001\377"
		opt_text: ""
		choice_child { name: "c" }
		children { count: 2 }
		children { }
		named_children { key: "first" value { name: "f" count: 1 } }
		switches { key: "on" value: true }
		metadata { fields { key: "n" value { number_value: 1.5 } } }
		loose { list_value { values { string_value: "x" } values { null_value: NULL_VALUE } } }
		created_at { seconds: 10 nanos: 20 }
		mask { paths: "a_b" }
	)";
	std::string Binary;
	ASSERT_TRUE(RunProtoc("--encode=zizeva.codectest.v1.AllKinds", Text, Binary));

	FAll M;
	ASSERT_TRUE(CodecFixture::FromBytes(FromStd(Binary), M));
	EXPECT_EQ(M.Int32Value, -7);
	EXPECT_EQ(M.Uint32Value, 4294967295LL);
	EXPECT_EQ(M.Uint64Value, std::numeric_limits<uint64>::max());
	EXPECT_EQ(M.Sint32Value, -300);
	EXPECT_EQ(M.Fixed32Value, 4294967295LL);
	EXPECT_EQ(M.FloatValue, 0.5f);
	EXPECT_EQ(M.Colour, 9);
	EXPECT_EQ(Hex(M.Blob), "00 01 FF");
	EXPECT_TRUE(M.bHasOptText);
	EXPECT_FALSE(M.bHasOptCount);
	EXPECT_EQ(M.ChoiceCase, 23);
	EXPECT_EQ(Utf8(M.ChoiceChild.Name), "c");
	ASSERT_EQ(M.Children.Num(), 2);
	EXPECT_EQ(M.Children[0].Count, 2);
	ASSERT_NE(M.NamedChildren.Find(TEXT("first")), nullptr);
	EXPECT_EQ(M.NamedChildren[TEXT("first")].Count, 1);
	EXPECT_TRUE(M.Switches[TEXT("on")]);
	EXPECT_TRUE(M.bHasMetadata);
	EXPECT_EQ(M.Metadata.Fields[TEXT("n")].KindCase, 2);
	EXPECT_EQ(M.Metadata.Fields[TEXT("n")].NumberValue, 1.5);
	EXPECT_TRUE(M.bHasLoose);
	ASSERT_EQ(M.Loose.KindCase, 6);
	ASSERT_TRUE(M.Loose.ListValue.IsValid());
	ASSERT_EQ(M.Loose.ListValue->Values.Num(), 2);
	EXPECT_EQ(Utf8(M.Loose.ListValue->Values[0].StringValue), "x");
	EXPECT_EQ(M.Loose.ListValue->Values[1].KindCase, 1);
	EXPECT_EQ(M.CreatedAt.Seconds, 10);
	EXPECT_EQ(M.CreatedAt.Nanos, 20);
	EXPECT_FALSE(M.bHasWait);
	EXPECT_EQ(ZizevaProtoTest::Utf8All(M.Mask.Paths), std::vector<std::string>{"a_b"});
}

TEST_F(ProtoCodec, JsonAgreesWithTheLibrarysOwnJson)
{
	FLibrarySchema Library;
	const FAll Original = Full();
	TArray<uint8> Bytes;
	ASSERT_TRUE(CodecFixture::ToBytes(Original, Bytes));

	const std::string LibraryJson = Library.BinaryToJson("zizeva.codectest.v1.AllKinds", ToStd(Bytes));
	EXPECT_EQ(Utf8(CodecFixture::ToJson(Original)), LibraryJson);

	// The other way round: the library's JSON of our bytes decodes back into the same struct.
	FAll Decoded;
	ASSERT_TRUE(CodecFixture::FromJson(FString(UTF8_TO_TCHAR(LibraryJson.c_str())), Decoded));
	ExpectSame(Original, Decoded);
}

TEST_F(ProtoCodec, PresenceDecidesWhatIsSent)
{
	struct FCase
	{
		const char* Name;
		std::function<void(FAll&)> Set;
		const char* Binary;
		const char* Json; // null: the message has no JSON form
	};
	const FCase Cases[] = {
		{"defaults send nothing", [](FAll&) {}, "", "{}"},
		{"optional 7 without its flag", [](FAll& M) { M.OptCount = 7; }, "", "{}"},
		{"optional 0 with its flag", [](FAll& M) { M.bHasOptCount = true; }, "90 01 00", "{\"optCount\":0}"},
		{"optional empty text with its flag", [](FAll& M) { M.bHasOptText = true; }, "9A 01 00", "{\"optText\":\"\"}"},
		{"sub-message with a value and no flag", [](FAll& M) { M.Child.Count = 3; }, "8A 01 02 10 03", "{\"child\":{\"count\":3}}"},
		{"sub-message flagged at defaults", [](FAll& M) { M.bHasChild = true; }, "8A 01 00", "{\"child\":{}}"},
		{"optional message flagged at defaults", [](FAll& M) { M.bHasOptChild = true; }, "A2 01 00", "{\"optChild\":{}}"},
		{"optional message with a value but no flag", [](FAll& M) { M.OptChild.Count = 1; }, "", "{}"},
		{"oneof sends only its case member",
			[](FAll& M) {
				M.ChoiceCase = 21;
				M.ChoiceText = TEXT("t");
				M.ChoiceNumber = 5;
			},
			"AA 01 01 74", "{\"choiceText\":\"t\"}"},
		{"oneof member at its default", [](FAll& M) { M.ChoiceCase = 22; }, "B0 01 00", "{\"choiceNumber\":\"0\"}"},
		{"oneof message member at defaults", [](FAll& M) { M.ChoiceCase = 23; }, "BA 01 00", "{\"choiceChild\":{}}"},
		{"oneof without case", [](FAll& M) { M.ChoiceNumber = 5; }, "", "{}"},
		{"uint32 sends its low 32 bits", [](FAll& M) { M.Uint32Value = 4294967301LL; }, "18 05", "{\"uint32Value\":5}"},
		{"negative int32", [](FAll& M) { M.Int32Value = -1; }, "08 FF FF FF FF FF FF FF FF FF 01", "{\"int32Value\":-1}"},
		{"sint32 zigzag", [](FAll& M) { M.Sint32Value = -1; }, "28 01", "{\"sint32Value\":-1}"},
		{"int64 as a JSON string", [](FAll& M) { M.Int64Value = 5; }, "10 05", "{\"int64Value\":\"5\"}"},
		{"named enum", [](FAll& M) { M.Colour = 1; }, "70 01", "{\"colour\":\"COLOUR_RED\"}"},
		{"unnamed enum number", [](FAll& M) { M.Colour = 9; }, "70 09", "{\"colour\":9}"},
		{"default elements are sent", [](FAll& M) { M.Tags = {TEXT("")}; }, "C2 01 00", "{\"tags\":[\"\"]}"},
		{"map entry at defaults", [](FAll& M) { M.Counters.Add(TEXT(""), 0); }, "F2 01 04 0A 00 10 00", "{\"counters\":{\"\":0}}"},
		{"bytes in base64", [](FAll& M) { M.Blob = {0xFB, 0xFF}; }, "82 01 02 FB FF", "{\"blob\":\"+/8=\"}"},
		{"float shortest form", [](FAll& M) { M.FloatValue = 0.1f; }, "5D CD CC CC 3D", "{\"floatValue\":0.1}"},
		{"value case without its object", [](FAll& M) {
			 M.Loose.KindCase = 5;
			 M.bHasLoose = true;
		 },
			"92 02 00", nullptr},
	};

	for (const FCase& Case : Cases)
	{
		FAll M;
		Case.Set(M);
		EXPECT_EQ(BytesOf(M), Case.Binary) << Case.Name;
		const FString Json = CodecFixture::ToJson(M);
		EXPECT_EQ(Utf8(Json), Case.Json ? Case.Json : "") << Case.Name;
	}
}

TEST_F(ProtoCodec, DecodingWritesOnlyWhatTheInputHolds)
{
	// Absent optional, oneof and sub-message fields leave member and flag as they were.
	FAll Untouched;
	Untouched.OptCount = 4;
	Untouched.ChoiceCase = 21;
	Untouched.ChoiceText = TEXT("kept");
	Untouched.Child.Count = 9;
	ASSERT_TRUE(CodecFixture::FromBytes(FromHex("08 01"), Untouched));
	EXPECT_EQ(Untouched.Int32Value, 1);
	EXPECT_EQ(Untouched.OptCount, 4);
	EXPECT_FALSE(Untouched.bHasOptCount);
	EXPECT_EQ(Untouched.ChoiceCase, 21);
	EXPECT_EQ(Utf8(Untouched.ChoiceText), "kept");
	EXPECT_EQ(Untouched.Child.Count, 9);
	EXPECT_FALSE(Untouched.bHasChild);

	// Present ones set their flag or case even at zero.
	const FAll Present = FromHexBytes("90 01 00 8A 01 00 B0 01 00");
	EXPECT_TRUE(Present.bHasOptCount);
	EXPECT_EQ(Present.OptCount, 0);
	EXPECT_TRUE(Present.bHasChild);
	EXPECT_EQ(Present.ChoiceCase, 22);

	// The last member of a oneof on the wire wins.
	const FAll Last = FromHexBytes("AA 01 01 74 B0 01 05");
	EXPECT_EQ(Last.ChoiceCase, 22);
	EXPECT_EQ(Last.ChoiceNumber, 5);

	// Arrays and maps are replaced as a whole.
	FAll Filled;
	Filled.Tags = {TEXT("old1"), TEXT("old2")};
	Filled.Counters.Add(TEXT("old"), 1);
	Filled.Children = {{TEXT("old"), 1}};
	ASSERT_TRUE(CodecFixture::FromBytes(FromHex("C2 01 01 6E F2 01 05 0A 01 6B 10 02"), Filled));
	EXPECT_EQ(ZizevaProtoTest::Utf8All(Filled.Tags), std::vector<std::string>{"n"});
	ASSERT_EQ(Filled.Counters.Num(), 1);
	EXPECT_EQ(Filled.Counters[TEXT("k")], 2);
	EXPECT_EQ(Filled.Children.Num(), 0);

	// A received uint32 of all ones stays positive in the 64-bit member.
	EXPECT_EQ(FromHexBytes("18 FF FF FF FF 0F").Uint32Value, 4294967295LL);
	// An enum number the schema does not name is kept.
	EXPECT_EQ(FromHexBytes("70 63").Colour, 99);
}

TEST_F(ProtoCodec, MapKeysThatDifferOnlyInCaseBecomeOneEntry)
{
	// counters {key: "a" value: 1} counters {key: "A" value: 2}
	// Which of the two survives follows the decoded map's order, which the wire does not fix.
	const FAll Binary = FromHexBytes("F2 01 05 0A 01 61 10 01 F2 01 05 0A 01 41 10 02");
	ASSERT_EQ(Binary.Counters.Num(), 1);
	ASSERT_NE(Binary.Counters.Find(TEXT("a")), nullptr);

	FAll Json;
	ASSERT_TRUE(CodecFixture::FromJson(TEXT("{\"metadata\":{\"key\":1,\"KEY\":2}}"), Json));
	ASSERT_EQ(Json.Metadata.Fields.Num(), 1);
	EXPECT_NE(Json.Metadata.Fields.Find(TEXT("Key")), nullptr);
}

TEST_F(ProtoCodec, UnknownFieldsAreDroppedAndNotSentAgain)
{
	// Field 99 (varint 5) then int32_value 1.
	const FAll M = FromHexBytes("98 06 05 08 01");
	EXPECT_EQ(M.Int32Value, 1);
	EXPECT_EQ(BytesOf(M), "08 01");
}

TEST_F(ProtoCodec, ReaderMovesToItsEndOnlyOnSuccess)
{
	// A frame header read by hand, then the message in the rest of the view.
	const TArray<uint8> Good = FromHex("0A 02 08 01");
	FProtoReader Reader(Good);
	uint8 WireType = 0;
	uint32 Number = 0;
	uint64 Length = 0;
	ASSERT_TRUE(Reader.ReadTag(Number, WireType));
	ASSERT_TRUE(Reader.ReadVarint(Length));
	FAll M;
	EXPECT_TRUE(FProtoRuntime::Deserialize(FAll::Desc(), &M, Reader, EConnectWireFormat::Proto));
	EXPECT_EQ(M.Int32Value, 1);
	EXPECT_TRUE(Reader.AtEnd());

	const TArray<uint8> Bad = FromHex("08 01 0A 05 61");
	FProtoReader BadReader(Bad);
	FAll Kept;
	Kept.Int32Value = 77;
	EXPECT_FALSE(FProtoRuntime::Deserialize(FAll::Desc(), &Kept, BadReader, EConnectWireFormat::Proto));
	EXPECT_EQ(BadReader.Position(), 0);
	EXPECT_EQ(Kept.Int32Value, 77);

	// Zero bytes are an empty message in binary and no message at all in JSON.
	const TArray<uint8> Empty;
	FProtoReader EmptyReader(Empty);
	EXPECT_TRUE(FProtoRuntime::Deserialize(FAll::Desc(), &M, EmptyReader, EConnectWireFormat::Proto));
	EXPECT_FALSE(FProtoRuntime::Deserialize(FAll::Desc(), &M, EmptyReader, EConnectWireFormat::Json));
	// Any format other than JSON is binary.
	EXPECT_TRUE(FProtoRuntime::Deserialize(FAll::Desc(), &M, EmptyReader, static_cast<EConnectWireFormat::Type>(7)));
}

TEST_F(ProtoCodec, SerializeAppendsToTheWriter)
{
	FAll M;
	M.Int32Value = 1;
	FProtoWriter Writer;
	Writer.WriteRawBytes(FromHex("EE").GetData(), 1);
	ASSERT_TRUE(FProtoRuntime::Serialize(FAll::Desc(), &M, Writer, EConnectWireFormat::Proto));
	ASSERT_TRUE(FProtoRuntime::Serialize(FAll::Desc(), &M, Writer, EConnectWireFormat::Proto));
	EXPECT_EQ(Hex(Writer.Bytes()), "EE 08 01 08 01");

	FProtoWriter JsonWriter;
	ASSERT_TRUE(FProtoRuntime::Serialize(FAll::Desc(), &M, JsonWriter, EConnectWireFormat::Json));
	EXPECT_EQ(ToStd(JsonWriter.Bytes()), "{\"int32Value\":1}");
}

TEST_F(ProtoCodec, MessagesWithoutJsonFormFailOnlyInJson)
{
	using namespace CodecFixture;
	struct FCase
	{
		const char* Name;
		std::function<void(FAll&)> Set;
	};
	const FCase Cases[] = {
		{"value without kind", [](FAll& M) { M.bHasLoose = true; }},
		{"value holding NaN", [](FAll& M) { M.Loose = NumberValue(std::nan("")); M.bHasLoose = true; }},
		{"value holding infinity", [](FAll& M) { M.Loose = NumberValue(-INFINITY); M.bHasLoose = true; }},
		{"struct member without kind", [](FAll& M) { M.Metadata.Fields.Add(TEXT("a"), FCodecTestValue()); }},
		{"list element without kind", [](FAll& M) { M.List.Values.Add(FCodecTestValue()); }},
		{"nested list element holding NaN",
			[](FAll& M) { M.Metadata.Fields.Add(TEXT("l"), ListValue(MakeList({NumberValue(std::nan(""))}))); }},
		{"timestamp before year 1", [](FAll& M) { M.CreatedAt.Seconds = -62135596801LL; }},
		{"timestamp after year 9999", [](FAll& M) { M.CreatedAt.Seconds = 253402300800LL; }},
		{"timestamp with negative nanos", [](FAll& M) { M.CreatedAt.Nanos = -1; }},
		{"timestamp with a whole second of nanos", [](FAll& M) { M.CreatedAt.Nanos = 1000000000; }},
		{"duration with mixed signs", [](FAll& M) { M.Wait = {1, -1}; }},
		{"duration beyond 10000 years", [](FAll& M) { M.Wait.Seconds = 315576000001LL; }},
		{"field mask path with a capital", [](FAll& M) { M.Mask.Paths = {TEXT("fooBar")}; }},
		{"field mask path with underscore and digit", [](FAll& M) { M.Mask.Paths = {TEXT("foo_1")}; }},
		{"field mask path ending in underscore", [](FAll& M) { M.Mask.Paths = {TEXT("foo_")}; }},
	};
	for (const FCase& Case : Cases)
	{
		FAll M;
		Case.Set(M);
		FProtoWriter Writer;
		Writer.WriteRawBytes(FromHex("EE").GetData(), 1);
		EXPECT_FALSE(FProtoRuntime::Serialize(FAll::Desc(), &M, Writer, EConnectWireFormat::Json)) << Case.Name;
		EXPECT_EQ(Hex(Writer.Bytes()), "EE") << Case.Name;
		EXPECT_TRUE(CodecFixture::ToJson(M).IsEmpty()) << Case.Name;
		TArray<uint8> Bytes;
		EXPECT_TRUE(CodecFixture::ToBytes(M, Bytes)) << Case.Name;
	}

	// The limits themselves are fine, and paths turn lowerCamel.
	FAll Edges;
	Edges.CreatedAt.Seconds = -62135596800LL;
	Edges.Wait = {-1, -5};
	Edges.Mask.Paths = {TEXT("foo_bar.baz"), TEXT("x")};
	EXPECT_EQ(Utf8(CodecFixture::ToJson(Edges)),
		"{\"createdAt\":\"0001-01-01T00:00:00Z\",\"wait\":\"-1.000000005s\",\"mask\":\"fooBar.baz,x\"}");
	Edges.CreatedAt = {253402300799LL, 999999999};
	EXPECT_EQ(Utf8(CodecFixture::ToJson(Edges)).substr(0, 44), "{\"createdAt\":\"9999-12-31T23:59:59.999999999Z");

	// A default Value has no JSON form at all and encodes to nothing in binary.
	const FCodecTestValue Default;
	EXPECT_TRUE(CodecFixture::ToJson(Default).IsEmpty());
	FProtoWriter ValueWriter;
	EXPECT_TRUE(FProtoRuntime::Serialize(FCodecTestValue::Desc(), &Default, ValueWriter, EConnectWireFormat::Proto));
	EXPECT_EQ(ValueWriter.Bytes().Num(), 0);
}

TEST_F(ProtoCodec, TextIsEscapedOnlyWhereJsonRequires)
{
	FAll M;
	M.Text = TEXT("<a href='x'>&amp;</a> \u2028\u2029 \u00ad\u200b caf\u00e9 \U0001F600 \x7f \"q\" \\ / \t\n\r\b\f \x01\x1f");
	M.Labels.Add(TEXT("<k>"), TEXT("\u2028"));
	const std::string Json = Utf8(CodecFixture::ToJson(M));
	EXPECT_EQ(Json,
		"{\"text\":\"<a href='x'>&amp;</a> \u2028\u2029 \u00ad\u200b caf\u00e9 \U0001F600 \x7f \\\"q\\\" \\\\ / \\t\\n\\r\\b\\f "
		"\\u0001\\u001f\",\"labels\":{\"<k>\":\"\u2028\"}}");

	FAll Back;
	ASSERT_TRUE(CodecFixture::FromJson(FString(UTF8_TO_TCHAR(Json.c_str())), Back));
	EXPECT_EQ(Utf8(Back.Text), Utf8(M.Text));
	EXPECT_EQ(Utf8(Back.Labels[TEXT("<k>")]), Utf8(FString(TEXT("\u2028"))));
}

TEST_F(ProtoCodec, StringsKeepEveryCharacterOfTheirLengthNulIncluded)
{
	using namespace std::string_literals;
	FLibrarySchema Library;
	struct FCase
	{
		const char* Name;
		std::string Text;
		const char* Hex;
		const char* Json;
	};
	const FCase Cases[] = {
		{"inside", "a\0b"s, "7A 03 61 00 62", R"({"text":"a\u0000b"})"},
		{"leading", "\0a"s, "7A 02 00 61", R"({"text":"\u0000a"})"},
		{"several", "\0\0x\0\0y"s, "7A 06 00 00 78 00 00 79", R"({"text":"\u0000\u0000x\u0000\u0000y"})"},
		{"with non-ASCII after", "\0\xC3\xA9"s, "7A 03 00 C3 A9", "{\"text\":\"\\u0000\xC3\xA9\"}"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FAll Message;
		Message.Text = FString(int32(Case.Text.size()), reinterpret_cast<const UTF8CHAR*>(Case.Text.data()));
		Message.Tags.Add(Message.Text);
		Message.Labels.Add(Message.Text, Message.Text);

		TArray<uint8> Bytes;
		ASSERT_TRUE(CodecFixture::ToBytes(Message, Bytes));
		EXPECT_EQ(Hex(Bytes).rfind(Case.Hex, 0), 0u) << Hex(Bytes);
		FAll FromBinary;
		ASSERT_TRUE(CodecFixture::FromBytes(Bytes, FromBinary));
		EXPECT_EQ(Utf8(FromBinary.Text), Case.Text);
		ASSERT_EQ(FromBinary.Tags.Num(), 1);
		EXPECT_EQ(Utf8(FromBinary.Tags[0]), Case.Text);
		ASSERT_NE(FromBinary.Labels.Find(Message.Text), nullptr);
		EXPECT_EQ(Utf8(*FromBinary.Labels.Find(Message.Text)), Case.Text);

		FAll TextOnly;
		TextOnly.Text = Message.Text;
		const std::string Json = Utf8(CodecFixture::ToJson(TextOnly));
		EXPECT_EQ(Json, Case.Json);
		EXPECT_EQ(Library.BinaryToJson("zizeva.codectest.v1.AllKinds", ToStd(FromHex(Case.Hex))), Case.Json) << "as libprotobuf has it";
		FAll FromJson;
		ASSERT_TRUE(CodecFixture::FromJson(CodecFixture::ToJson(TextOnly), FromJson));
		EXPECT_EQ(Utf8(FromJson.Text), Case.Text);

		const TArray<uint8> Field = FromHex(std::string(Case.Hex).substr(3));
		FProtoReader Reader(Field);
		FString Read;
		ASSERT_TRUE(Reader.ReadString(Read));
		EXPECT_EQ(Utf8(Read), Case.Text);
	}

	// One trailing NUL byte is still left out of a decoded string; a second one is kept.
	EXPECT_EQ(Utf8(FromHexBytes("7A 02 61 00").Text), "a");
	EXPECT_EQ(Utf8(FromHexBytes("7A 03 61 00 00").Text), "a\0"s);
}

TEST_F(ProtoCodec, JsonInputIsHeldToStrictSyntaxAndTheSchema)
{
	auto Nested = [](int32 Depth) {
		// The outer object counts as one level; the rest are arrays inside "loose".
		std::string Text = "{\"loose\":";
		for (int32 Level = 1; Level < Depth; ++Level)
		{
			Text += "[";
		}
		Text += "1";
		for (int32 Level = 1; Level < Depth; ++Level)
		{
			Text += "]";
		}
		return Text + "}";
	};

	const std::string Refused[] = {
		"",
		" \n",
		"[]",
		"{} x",
		"{\"int32Value\":1}{}",
		"{'text':'x'}",
		"{text:\"x\"}",
		"{\"int32Value\":1,}",
		"{\"tags\":[\"a\",]}",
		"/*c*/{}",
		"{\"text\":\"a\tb\"}",
		"{\"text\":\"\\x\"}",
		"{\"text\":\"\\ud800\"}",
		"{\"text\":\"\\udc00\"}",
		"{\"int32Value\":01}",
		"{\"int32Value\":+1}",
		"{\"int32Value\":.5}",
		"{\"int32Value\":NaN}",
		"{\"doubleValue\":Infinity}",
		"{\"int32Value\":1.5}",
		"{\"int32Value\":\"\"}",
		"{\"doubleValue\":\"\"}",
		"{\"samples\":[\"\"]}",
		"{\"nope\":1}",
		"{\"Int32Value\":1}",
		"{\"colour\":\"NOPE\"}",
		"{\"choiceText\":\"a\",\"choiceNumber\":\"1\"}",
		"{\"wait\":{}}",
		"{\"createdAt\":{\"seconds\":1}}",
		"{\"mask\":{}}",
		"{\"mask\":\"foo_bar\"}",
		"{\"metadata\":[]}",
		"{\"list\":{}}",
		"{\"child\":5}",
		"{\"counters\":{\"a\":null}}",
		"{\"tags\":[\"a\",null]}",
		"{\"children\":[null]}",
		Nested(65),
	};
	for (const std::string& Text : Refused)
	{
		FAll M;
		M.Int32Value = 3;
		EXPECT_FALSE(CodecFixture::FromJson(FString(UTF8_TO_TCHAR(Text.c_str())), M)) << Text;
		EXPECT_EQ(M.Int32Value, 3) << Text;
	}

	struct FAccepted
	{
		std::string Text;
		std::function<void(const FAll&)> Check;
	};
	const FAccepted Accepted[] = {
		{"{}", [](const FAll& M) { EXPECT_EQ(M.Int32Value, 0); }},
		{" {\"int32_value\" : 1 } \r\n", [](const FAll& M) { EXPECT_EQ(M.Int32Value, 1); }},
		{"{\"int32Value\":\"12\"}", [](const FAll& M) { EXPECT_EQ(M.Int32Value, 12); }},
		{"{\"int32Value\":1e2}", [](const FAll& M) { EXPECT_EQ(M.Int32Value, 100); }},
		{"{\"int32Value\":null,\"optCount\":null}", [](const FAll& M) { EXPECT_FALSE(M.bHasOptCount); }},
		{"{\"optCount\":0}", [](const FAll& M) { EXPECT_TRUE(M.bHasOptCount); }},
		{"{\"loose\":null}", [](const FAll& M) {
			 EXPECT_TRUE(M.bHasLoose);
			 EXPECT_EQ(M.Loose.KindCase, 1);
		 }},
		{"{\"colour\":7}", [](const FAll& M) { EXPECT_EQ(M.Colour, 7); }},
		{"{\"child\":null,\"metadata\":{\"a\":null},\"list\":[null]}", [](const FAll& M) {
			 EXPECT_FALSE(M.bHasChild);
			 EXPECT_EQ(M.Metadata.Fields[TEXT("a")].KindCase, 1);
			 ASSERT_EQ(M.List.Values.Num(), 1);
			 EXPECT_EQ(M.List.Values[0].KindCase, 1);
		 }},
		{"{\"text\":\"\\u00e9\\ud83d\\ude00\\/\"}", [](const FAll& M) { EXPECT_EQ(Utf8(M.Text), "\u00e9\U0001F600/"); }},
		{"{\"uint64Value\":\"18446744073709551615\"}", [](const FAll& M) { EXPECT_EQ(M.Uint64Value, std::numeric_limits<uint64>::max()); }},
		{"{\"wait\":\"1.5s\",\"createdAt\":\"1970-01-01T00:00:01.5Z\",\"mask\":\"fooBar,x\"}", [](const FAll& M) {
			 EXPECT_EQ(M.Wait.Seconds, 1);
			 EXPECT_EQ(M.Wait.Nanos, 500000000);
			 EXPECT_EQ(M.CreatedAt.Seconds, 1);
			 EXPECT_EQ(ZizevaProtoTest::Utf8All(M.Mask.Paths), (std::vector<std::string>{"foo_bar", "x"}));
		 }},
		{"{\"blob\":\"+/8=\"}", [](const FAll& M) { EXPECT_EQ(Hex(M.Blob), "FB FF"); }},
		{Nested(64), [](const FAll& M) { EXPECT_EQ(M.Loose.KindCase, 6); }},
	};
	for (const FAccepted& Case : Accepted)
	{
		FAll M;
		ASSERT_TRUE(CodecFixture::FromJson(FString(UTF8_TO_TCHAR(Case.Text.c_str())), M)) << Case.Text;
		Case.Check(M);
	}
}

// A quoted integer may take any form its number may: "1e5" reads as 1e5 does, which libprotobuf's reading of the
// number unquoted decides for every integral kind (range, fraction, sign). Digits alone stay exact.
TEST_F(ProtoCodec, QuotedIntegersReadAsTheirNumbers)
{
	FLibrarySchema Library;
	const char* const Members[] = {"int32Value", "int64Value", "uint32Value", "uint64Value", "sint32Value", "sint64Value", "fixed32Value",
		"fixed64Value", "sfixed32Value", "sfixed64Value", "optCount", "choiceNumber"};
	const char* const Numbers[] = {"1e5", "1E2", "1e+2", "-1e0", "1.0", "100e-2", "-0.0", "0e0", "-0e0", "2.5e1", "1e-1", "1.5", "-2.147483648e9",
		"2.147483648e9", "4.294967295e9", "4.294967296e9", "1e18", "-9.2e18", "9.3e18", "1.8e19", "1.9e19", "1e400"};
	int32 Accepted = 0;
	for (const char* Member : Members)
	{
		for (const char* Number : Numbers)
		{
			const std::string Quoted = std::string("{\"") + Member + "\":\"" + Number + "\"}";
			const std::string Unquoted = std::string("{\"") + Member + "\":" + Number + "}";
			SCOPED_TRACE(Quoted);
			std::string Binary;
			const bool bLibrary = Library.TryJsonToBinary("zizeva.codectest.v1.AllKinds", Unquoted, Binary);
			FAll Ours;
			ASSERT_EQ(CodecFixture::FromJson(FString(UTF8_TO_TCHAR(Quoted.c_str())), Ours), bLibrary) << "libprotobuf on " << Unquoted;
			if (bLibrary)
			{
				++Accepted;
				FAll Theirs;
				ASSERT_TRUE(CodecFixture::FromBytes(FromStd(Binary), Theirs));
				ExpectSame(Theirs, Ours);
			}
		}
	}
	EXPECT_GT(Accepted, 50) << "the table reaches the accepted forms";

	// Digits alone are taken exactly, so one past the range is refused rather than rounded into it.
	struct FCase
	{
		const char* Json;
		bool bAccepted;
		std::function<void(const FAll&)> Check;
	};
	const FCase Cases[] = {
		{R"({"int64Value":"9223372036854775807"})", true, [](const FAll& M) { EXPECT_EQ(M.Int64Value, MAX_int64); }},
		{R"({"int64Value":"-9223372036854775808"})", true, [](const FAll& M) { EXPECT_EQ(M.Int64Value, MIN_int64); }},
		{R"({"uint64Value":"18446744073709551615"})", true, [](const FAll& M) { EXPECT_EQ(M.Uint64Value, MAX_uint64); }},
		{R"({"int64Value":"9223372036854775808"})", false, nullptr},
		{R"({"int64Value":"-9223372036854775809"})", false, nullptr},
		{R"({"uint64Value":"18446744073709551616"})", false, nullptr},
		{R"({"uint32Value":"4294967296"})", false, nullptr},
		{R"({"int32Value":"+12"})", true, [](const FAll& M) { EXPECT_EQ(M.Int32Value, 12); }},
		{R"({"int32Value":"012"})", true, [](const FAll& M) { EXPECT_EQ(M.Int32Value, 12); }},
		{R"({"counters":{"a":"3e1"}})", true, [](const FAll& M) { EXPECT_EQ(M.Counters.FindRef(TEXT("a")), 30); }},
		{R"({"int32Value":"1e"})", false, nullptr},
		{R"({"int32Value":"e5"})", false, nullptr},
		{R"({"int32Value":" 1e5"})", false, nullptr},
		{R"({"int32Value":"1e5 "})", false, nullptr},
		{R"({"int32Value":"0x10"})", false, nullptr},
		{R"({"int32Value":"Infinity"})", false, nullptr},
		{R"({"int32Value":"NaN"})", false, nullptr},
		{R"({"int32Value":"1e5e5"})", false, nullptr},
		{R"({"int32Value":"--1e0"})", false, nullptr},
	};
	for (const FCase& Case : Cases)
	{
		FAll M;
		M.Int32Value = 3;
		ASSERT_EQ(CodecFixture::FromJson(FString(UTF8_TO_TCHAR(Case.Json)), M), Case.bAccepted) << Case.Json;
		if (Case.Check)
		{
			Case.Check(M);
		}
		else
		{
			EXPECT_EQ(M.Int32Value, 3) << Case.Json;
		}
	}
}

// The codec and reflection's JsonToProto take one number in all its forms alike, quoted or not: the same texts
// give the same value in both, and the same texts are refused. A float or double is the text's nearest double, for
// a float rounded to a float, sign of zero kept; the words are NaN, Infinity and -Infinity, for floats and doubles
// only; no hexadecimal form. An integer's digits are exact ("-0" is zero for unsigned types too); a fraction or an
// exponent goes through a double. Where libprotobuf 3.21 reads the same text as well, it must give the same value;
// the rows it reads otherwise follow the JSON mapping and current libprotobuf (bLibrary false, with the reason).
TEST_F(ProtoCodec, BothJsonPathsReadANumberAlikeInEveryForm)
{
	const std::string Refused = "refused";
	struct FCase
	{
		const char* Member;
		const char* Value;
		std::string Expected;
		bool bLibrary = true;
	};
	const FCase Cases[] = {
		// The largest float, quoted or not, and by a longer text that still rounds to it (3.21 refuses the quoted ones).
		{"floatValue", "3.4028235e38", "5D FF FF 7F 7F"},
		{"floatValue", "\"3.4028235e38\"", "5D FF FF 7F 7F", false},
		{"floatValue", "\"-3.4028235e38\"", "5D FF FF 7F FF", false},
		{"floatValue", "3.4028234663852886e38", "5D FF FF 7F 7F"},
		{"floatValue", "3.4028235677973362e38", "5D FF FF 7F 7F"},
		{"floatValue", "\"3.4028235677973362e38\"", "5D FF FF 7F 7F", false},
		// Just past it, and beyond the double range.
		{"floatValue", "3.40282357e38", Refused},
		{"floatValue", "3.4028236e38", Refused},
		{"floatValue", "\"3.4028236e38\"", Refused},
		{"floatValue", "-1e39", Refused},
		{"floatValue", "1e400", Refused},
		{"floatValue", "\"1e400\"", Refused},
		{"doubleValue", "3.4028236e38", "61 BC A7 14 F5 FF FF EF 47"},
		{"doubleValue", "\"1.7976931348623157e308\"", "61 FF FF FF FF FF FF EF 7F"},
		{"doubleValue", "1.7976931348623159e308", Refused},
		{"doubleValue", "\"1.7976931348623159e308\"", Refused},
		{"doubleValue", "\"-1e400\"", Refused},
		// Rounding to a float: the nearest double first, in every form (3.21 rounds unquoted digits once, to 2^60 + 2^37).
		{"floatValue", "0.1", "5D CD CC CC 3D"},
		{"floatValue", "\"0.1\"", "5D CD CC CC 3D"},
		{"floatValue", "\"1e-1\"", "5D CD CC CC 3D"},
		{"floatValue", "16777217", "5D 00 00 80 4B"},
		{"floatValue", "\"16777217\"", "5D 00 00 80 4B"},
		{"floatValue", "1152921573326323713", "5D 00 00 80 5D", false},
		{"floatValue", "\"1152921573326323713\"", "5D 00 00 80 5D"},
		{"floatValue", "1.4e-45", "5D 01 00 00 00"},
		{"floatValue", "1e-46", ""},
		{"doubleValue", "9007199254740993", "61 00 00 00 00 00 00 40 43"},
		{"doubleValue", "\"9007199254740993\"", "61 00 00 00 00 00 00 40 43"},
		{"doubleValue", "4.9e-324", "61 01 00 00 00 00 00 00 00"},
		{"doubleValue", "2e-324", ""},
		// Decimal text in a string may start or end at the point, carry a '+' or leading zeros, or come escaped.
		{"floatValue", "\".5\"", "5D 00 00 00 3F"},
		{"floatValue", "\"+1.\"", "5D 00 00 80 3F"},
		{"floatValue", "\"08\"", "5D 00 00 00 41"},
		{"floatValue", "\"\\u0031e5\"", "5D 00 50 C3 47"},
		{"floatValue", "\" 1\"", Refused},
		{"floatValue", "\"1 \"", Refused},
		{"floatValue", "\"1e\"", Refused},
		// No hexadecimal form (3.21 takes it in a string).
		{"floatValue", "\"0x1p3\"", Refused, false},
		{"floatValue", "\"0x10\"", Refused, false},
		{"doubleValue", "\"0x1p3\"", Refused, false},
		{"doubleValue", "\"-0x1p3\"", Refused, false},
		{"int32Value", "\"0x10\"", Refused},
		// Minus zero keeps its sign in a float, a double and a Value (3.21 reads an unquoted -0 as the integer 0).
		{"floatValue", "-0", "5D 00 00 00 80", false},
		{"floatValue", "\"-0\"", "5D 00 00 00 80"},
		{"floatValue", "-0.0", "5D 00 00 00 80"},
		{"floatValue", "\"-0e0\"", "5D 00 00 00 80"},
		{"floatValue", "-1e-46", "5D 00 00 00 80"},
		{"doubleValue", "-0", "61 00 00 00 00 00 00 00 80", false},
		{"doubleValue", "\"-0\"", "61 00 00 00 00 00 00 00 80"},
		{"samples", "[-0,0]", "D2 01 10 00 00 00 00 00 00 00 80 00 00 00 00 00 00 00 00", false},
		{"loose", "-0", "92 02 09 11 00 00 00 00 00 00 00 80", false},
		{"loose", "-0.0", "92 02 09 11 00 00 00 00 00 00 00 80"},
		// ... and is zero in every integral type, in every form (3.21 refuses the quoted ones for unsigned types).
		{"uint32Value", "-0", ""},
		{"uint32Value", "\"-0\"", "", false},
		{"uint32Value", "\"-00\"", "", false},
		{"uint32Value", "-0.0", ""},
		{"uint32Value", "\"-0.0\"", "", false},
		{"uint32Value", "\"-0e5\"", "", false},
		{"uint64Value", "\"-0\"", "", false},
		{"fixed32Value", "\"-0\"", "", false},
		{"int32Value", "\"-0\"", ""},
		{"uint32Value", "\"-1\"", Refused},
		{"uint32Value", "-1e0", Refused},
		{"uint64Value", "\"-0.5\"", Refused},
		// Words: the three of the mapping for floats and doubles, nothing for integers; a Value keeps any as a string.
		{"floatValue", "\"NaN\"", "5D 00 00 C0 7F"},
		{"floatValue", "\"Infinity\"", "5D 00 00 80 7F"},
		{"floatValue", "\"-Infinity\"", "5D 00 00 80 FF"},
		{"doubleValue", "\"NaN\"", "61 00 00 00 00 00 00 F8 7F"},
		{"doubleValue", "\"-Infinity\"", "61 00 00 00 00 00 00 F0 FF"},
		{"floatValue", "Infinity", Refused},
		{"floatValue", "\"inf\"", Refused},
		{"floatValue", "\"nan\"", Refused},
		{"doubleValue", "\"infinity\"", Refused},
		{"doubleValue", "\"+Infinity\"", Refused},
		{"doubleValue", "\"INFINITY\"", Refused},
		{"int32Value", "\"Infinity\"", Refused},
		{"int64Value", "\"NaN\"", Refused},
		{"loose", "\"NaN\"", "92 02 05 1A 03 4E 61 4E"},
		{"loose", "\"1e400\"", "92 02 07 1A 05 31 65 34 30 30"},
		{"loose", "1e400", Refused},
		// An integer's digits are exact, quoted or not: one past the range is refused, never rounded into it (3.21
		// takes the unquoted one as the smallest int64).
		{"int64Value", "-9223372036854775808", "10 80 80 80 80 80 80 80 80 80 01"},
		{"int64Value", "\"-9223372036854775808\"", "10 80 80 80 80 80 80 80 80 80 01"},
		{"int64Value", "-9223372036854775809", Refused, false},
		{"int64Value", "\"-9223372036854775809\"", Refused},
		{"int64Value", "9223372036854775808", Refused},
		{"uint64Value", "18446744073709551615", "20 FF FF FF FF FF FF FF FF FF 01"},
		{"uint64Value", "18446744073709551616", Refused},
		{"uint64Value", "\"18446744073709551616\"", Refused},
		{"int32Value", "1e5", "08 A0 8D 06"},
		{"int32Value", "\"1e5\"", "08 A0 8D 06", false},
		{"int32Value", "1e400", Refused},
		{"int32Value", "\"1e400\"", Refused},
		// With a fraction or an exponent just as exactly, never through a double, which would round one past the
		// smallest int64 into the range and the largest out of it, and a fraction to a whole number (3.21 reads these
		// through a double).
		{"int64Value", "9223372036854775807e0", "10 FF FF FF FF FF FF FF FF 7F", false},
		{"int64Value", "9223372036854775807.0", "10 FF FF FF FF FF FF FF FF 7F", false},
		{"int64Value", "9.223372036854775807e18", "10 FF FF FF FF FF FF FF FF 7F", false},
		{"int64Value", "\"9.223372036854775807e18\"", "10 FF FF FF FF FF FF FF FF 7F", false},
		{"int64Value", "-9223372036854775808e0", "10 80 80 80 80 80 80 80 80 80 01"},
		{"int64Value", "\"-9.223372036854775808e18\"", "10 80 80 80 80 80 80 80 80 80 01", false},
		{"int64Value", "-9223372036854775809e0", Refused, false},
		{"int64Value", "-9223372036854775809.0", Refused, false},
		{"int64Value", "-9.223372036854775809e18", Refused, false},
		{"int64Value", "\"-9.223372036854775809e18\"", Refused},
		{"int64Value", "\"-9223372036854775809.0\"", Refused},
		{"int64Value", "9223372036854775808e0", Refused},
		{"int64Value", "\"9.223372036854775808e18\"", Refused},
		{"int64Value", "\"12345678901234567.89e2\"", "10 95 82 A6 EF C7 9E 84 91 11", false},
		{"int64Value", "100000000000000000000e-2", "10 80 80 90 BB BA D6 AD F0 0D"},
		{"int64Value", "-0.00000000000000000001e38", "10 80 80 F0 C4 C5 A9 D2 8F F2 01"},
		{"uint64Value", "18446744073709551615e0", "20 FF FF FF FF FF FF FF FF FF 01", false},
		{"uint64Value", "1.8446744073709551615e19", "20 FF FF FF FF FF FF FF FF FF 01", false},
		{"uint64Value", "\"1844674407370955161.5e1\"", "20 FF FF FF FF FF FF FF FF FF 01", false},
		{"uint64Value", "184467440737095516150e-1", "20 FF FF FF FF FF FF FF FF FF 01", false},
		{"uint64Value", "18446744073709551616e0", Refused},
		{"uint64Value", "1.8446744073709551616e19", Refused},
		{"uint64Value", "\"1.8446744073709551616e19\"", Refused},
		{"uint64Value", "1e20", Refused},
		{"int64Value", "9007199254740993.5", Refused, false},
		{"int32Value", "1.0000000000000000001", Refused, false},
		{"int32Value", "\"1e-400\"", Refused},
		{"int32Value", "0.000e99999999999999999999", ""},
		{"int32Value", "1e99999999999999999999", Refused},
		{"int32Value", "-1.5e0", Refused},
		{"uint32Value", "4.294967295e9", "18 FF FF FF FF 0F"},
		{"uint32Value", "4.294967296e9", Refused},
		// Digits alone in a double, a float or a Value: the same number as with a point, whatever the library would
		// make of them as an integer.
		{"samples", "[1,-2,0.5,9007199254740991]", "D2 01 20 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 C0 00 00 00 00 00 00 E0 3F FF FF FF FF FF FF 3F 43"},
		{"doubleValue", "-9007199254740993", "61 00 00 00 00 00 00 40 C3"},
		{"floatValue", "9007199254740993", "5D 00 00 00 5A"},
		{"floatValue", "9007199254740991", "5D 00 00 00 5A"},
		{"loose", "42", "92 02 09 11 00 00 00 00 00 00 45 40"},
		{"loose", "9007199254740993", "92 02 09 11 00 00 00 00 00 00 40 43"},
		{"loose", "-9007199254740993", "92 02 09 11 00 00 00 00 00 00 40 C3"},
		{"loose", "9223372036854775807", "92 02 09 11 00 00 00 00 00 00 E0 43"},
		{"doubleValue", "9223372036854775807", "61 00 00 00 00 00 00 E0 43"},
		{"floatValue", "9223372036854775807", "5D 00 00 00 5F"},
		// A repeated field's element is one number, not an array of them (3.21 takes the inner array's numbers).
		{"samples", "[[1.5]]", Refused, false},
		{"samples", "[[]]", Refused, false},
	};

	FLibrarySchema Library;
	for (const FCase& Case : Cases)
	{
		const std::string Json = std::string("{\"") + Case.Member + "\":" + Case.Value + "}";
		SCOPED_TRACE(Json);
		const FString Text(UTF8_TO_TCHAR(Json.c_str()));

		FAll Decoded;
		Decoded.Int32Value = 3;
		std::string Codec = Refused;
		if (CodecFixture::FromJson(Text, Decoded))
		{
			Codec = BytesOf(Decoded);
		}
		else
		{
			EXPECT_EQ(Decoded.Int32Value, 3) << "a refused text changes nothing";
		}

		TArray<uint8> Bytes = FromHex("EE");
		FString Error;
		std::string Reflection = Refused;
		if (FProtoReflection::JsonToProto(TEXT("zizeva.codectest.v1.AllKinds"), Text, Bytes, Error))
		{
			Reflection = Hex(Bytes);
		}
		else
		{
			EXPECT_EQ(Bytes.Num(), 0);
			EXPECT_EQ(Utf8(Error).rfind("JSON decode failed: ", 0), 0u) << Utf8(Error);
		}

		EXPECT_EQ(Codec, Case.Expected) << "the codec";
		EXPECT_EQ(Reflection, Case.Expected) << "JsonToProto";
		if (Case.bLibrary)
		{
			std::string Binary;
			std::string Theirs = Refused;
			FAll FromLibrary;
			if (Library.TryJsonToBinary("zizeva.codectest.v1.AllKinds", Json, Binary))
			{
				ASSERT_TRUE(CodecFixture::FromBytes(FromStd(Binary), FromLibrary));
				Theirs = BytesOf(FromLibrary);
			}
			EXPECT_EQ(Theirs, Case.Expected) << "libprotobuf";
		}
	}
}

// A member is given at most once, by either of its names: a second value is refused, not merged or taken in
// place of the first. A null gives no value, so it may stand beside one.
TEST_F(ProtoCodec, AMemberGivenTwiceIsRefused)
{
	const char* const Refused[] = {
		R"({"int32Value":1,"int32Value":2})",
		R"({"int32Value":1,"int32_value":1})",
		R"({"int32_value":1,"int32Value":2})",
		R"({"text":"a","blob":"AA==","text":"b"})",
		R"({"child":{"name":"a"},"child":{"count":2}})",
		R"({"child":{"name":"a","name":"b"}})",
		R"({"children":[{"count":1,"count":2}]})",
		R"({"namedChildren":{"k":{"count":1,"count":2}}})",
		R"({"tags":["a"],"tags":["b"]})",
		R"({"tags":[],"tags":[]})",
		R"({"labels":{"a":"1"},"labels":{"b":"2"}})",
		R"({"optCount":1,"optCount":1})",
		R"({"choiceText":"a","choiceText":"b"})",
		R"({"createdAt":"1970-01-01T00:00:01Z","createdAt":"1970-01-01T00:00:02Z"})",
		R"({"wait":"1s","wait":"1s"})",
		R"({"metadata":{"a":1},"metadata":{"b":2}})",
		R"({"loose":1,"loose":"x"})",
		R"({"loose":null,"loose":1})",
		R"({"loose":{"a":1},"loose":{"b":2}})",
		R"({"list":[1],"list":[2]})",
	};
	for (const char* Text : Refused)
	{
		FAll M;
		M.Int32Value = 3;
		EXPECT_FALSE(CodecFixture::FromJson(FString(UTF8_TO_TCHAR(Text)), M)) << Text;
		EXPECT_EQ(M.Int32Value, 3) << Text;
	}

	struct FAccepted
	{
		const char* Text;
		std::function<void(const FAll&)> Check;
	};
	const FAccepted Accepted[] = {
		{R"({"int32Value":null,"int32Value":1})", [](const FAll& M) { EXPECT_EQ(M.Int32Value, 1); }},
		{R"({"int32Value":1,"int32Value":null})", [](const FAll& M) { EXPECT_EQ(M.Int32Value, 1); }},
		{R"({"optCount":null,"optCount":0})", [](const FAll& M) { EXPECT_TRUE(M.bHasOptCount); }},
		{R"({"child":null,"child":{"count":2}})", [](const FAll& M) { EXPECT_EQ(M.Child.Count, 2); }},
		{R"({"children":[{"name":"a"},{"name":"b"}],"child":{"name":"c"}})", [](const FAll& M) {
			 ASSERT_EQ(M.Children.Num(), 2);
			 EXPECT_EQ(Utf8(M.Children[1].Name), "b");
			 EXPECT_EQ(Utf8(M.Child.Name), "c");
		 }},
		{R"({"labels":{"labels":"x","text":"y"},"text":"z"})", [](const FAll& M) {
			 EXPECT_EQ(M.Labels.Num(), 2);
			 EXPECT_EQ(Utf8(M.Text), "z");
		 }},
	};
	for (const FAccepted& Case : Accepted)
	{
		FAll M;
		ASSERT_TRUE(CodecFixture::FromJson(FString(UTF8_TO_TCHAR(Case.Text)), M)) << Case.Text;
		Case.Check(M);
	}

	// Members past the 64th are held to it too; each given once, they read as libprotobuf reads them.
	FLibrarySchema Library;
	std::string Every = "{";
	for (int32 Number = 1; Number <= FCodecTestWide::NumFields; ++Number)
	{
		Every += (Number > 1 ? ",\"f" : "\"f") + std::to_string(Number) + "\":" + std::to_string(Number * 10);
	}
	Every += "}";
	FCodecTestWide Wide;
	ASSERT_TRUE(CodecFixture::FromJson(FString(UTF8_TO_TCHAR(Every.c_str())), Wide));
	TArray<uint8> Bytes;
	ASSERT_TRUE(CodecFixture::ToBytes(Wide, Bytes));
	EXPECT_EQ(ToStd(Bytes), Library.JsonToBinary("zizeva.codectest.v1.Wide", Every));
	EXPECT_EQ(Wide.Values[FCodecTestWide::NumFields - 1], FCodecTestWide::NumFields * 10);
	const char* const WideRefused[] = {
		R"({"f64":1,"f64":2})",
		R"({"f65":1,"f65":2})",
		R"({"f1":1,"f66":2,"f2":3,"f66":4})",
	};
	for (const char* Text : WideRefused)
	{
		FCodecTestWide Untouched;
		Untouched.Values[0] = 7;
		EXPECT_FALSE(CodecFixture::FromJson(FString(UTF8_TO_TCHAR(Text)), Untouched)) << Text;
		EXPECT_EQ(Untouched.Values[0], 7) << Text;
	}
}

// A bool is the JSON literal true or false; a string is not a bool, whatever word it holds.
TEST_F(ProtoCodec, BoolsAreTheLiteralsOnly)
{
	const char* const Words[] = {"true", "false", "TRUE", "False", "t", "f", "yes", "no", "Y", "n", "1", "0", ""};
	for (const char* Word : Words)
	{
		for (const std::string& Text : {R"({"boolValue":")" + std::string(Word) + "\"}", R"({"switches":{"a":")" + std::string(Word) + "\"}}"})
		{
			FAll M;
			M.Int32Value = 3;
			EXPECT_FALSE(CodecFixture::FromJson(FString(UTF8_TO_TCHAR(Text.c_str())), M)) << Text;
			EXPECT_EQ(M.Int32Value, 3) << Text;
		}
	}
	FAll M;
	ASSERT_TRUE(CodecFixture::FromJson(TEXT("{\"boolValue\":true,\"switches\":{\"a\":false,\"b\":true},\"loose\":\"true\"}"), M));
	EXPECT_TRUE(M.BoolValue);
	EXPECT_FALSE(M.Switches.FindRef(TEXT("a")));
	EXPECT_TRUE(M.Switches.FindRef(TEXT("b")));
	EXPECT_EQ(M.Loose.KindCase, 3) << "a Value keeps the string";
	EXPECT_EQ(Utf8(M.Loose.StringValue), "true");
}

// Bytes take base64 in either alphabet, padded or not, and drop the bits of the last character that no byte
// takes, whatever they hold: "-_" is 0xFB as "-w" is.
TEST_F(ProtoCodec, BytesDropTheBitsNoByteTakes)
{
	const struct
	{
		const char* Base64;
		const char* Hex;
	} Decoded[] = {
		{"-w", "FB"}, {"-_", "FB"}, {"+/", "FB"}, {"+w==", "FB"}, {"+/==", "FB"}, {"/x", "FF"}, {"AB", "00"}, {"AB==", "00"},
		{"ABA", "00 10"}, {"ABD", "00 10"}, {"ABD=", "00 10"}, {"AQIDBB", "01 02 03 04"}, {"-_-_", "FB FF BF"}, {"", ""},
	};
	for (const auto& Case : Decoded)
	{
		const std::string Text = std::string("{\"blob\":\"") + Case.Base64 + "\"}";
		FAll M;
		ASSERT_TRUE(CodecFixture::FromJson(FString(UTF8_TO_TCHAR(Text.c_str())), M)) << Text;
		EXPECT_EQ(Hex(M.Blob), Case.Hex) << Text;
	}
	for (const char* Base64 : {"A", "ABCDE", "AB=", "A===", "ABC==", "AB=A", "A B=", "+_", "-/", "AB\\u0000="})
	{
		const std::string Text = std::string("{\"blob\":\"") + Base64 + "\"}";
		FAll M;
		M.Int32Value = 3;
		EXPECT_FALSE(CodecFixture::FromJson(FString(UTF8_TO_TCHAR(Text.c_str())), M)) << Text;
		EXPECT_EQ(M.Int32Value, 3) << Text;
	}
}

TEST_F(ProtoCodec, ValueTakesEveryJsonForm)
{
	const char* Texts[] = {"null", "1.5", "\"x\"", "true", "{}", "[]"};
	for (int32 Index = 0; Index < 6; ++Index)
	{
		FCodecTestValue Value;
		ASSERT_TRUE(CodecFixture::FromJson(FString(UTF8_TO_TCHAR(Texts[Index])), Value)) << Texts[Index];
		EXPECT_EQ(Value.KindCase, Index + 1) << Texts[Index];
		EXPECT_EQ(Value.NumberValue, Index == 1 ? 1.5 : 0.0);
		EXPECT_EQ(Utf8(Value.StringValue), Index == 2 ? "x" : "");
		EXPECT_EQ(Value.BoolValue, Index == 3);
		EXPECT_EQ(Value.StructValue.IsValid(), Index == 4);
		EXPECT_EQ(Value.ListValue.IsValid(), Index == 5);
		if (Value.StructValue.IsValid())
		{
			EXPECT_EQ(Value.StructValue->Fields.Num(), 0);
		}
		if (Value.ListValue.IsValid())
		{
			EXPECT_EQ(Value.ListValue->Values.Num(), 0);
		}
		EXPECT_EQ(Utf8(CodecFixture::ToJson(Value)), Texts[Index]);
	}

	// Decoding makes a new object for a struct value instead of filling one it shares.
	FSharedStruct Shared = MakeStruct({{TEXT("old"), CodecFixture::NumberValue(1)}});
	FCodecTestValue Target = CodecFixture::StructValue(Shared);
	ASSERT_TRUE(CodecFixture::FromJson(TEXT("{\"new\":2}"), Target));
	EXPECT_NE(Target.StructValue.Get(), Shared.Get());
	EXPECT_EQ(Shared->Fields.Num(), 1);
	EXPECT_NE(Target.StructValue->Fields.Find(TEXT("new")), nullptr);

	FCodecTestDuration Duration;
	EXPECT_FALSE(CodecFixture::FromJson(TEXT("{}"), Duration));
	EXPECT_TRUE(CodecFixture::FromJson(TEXT("\"-0.5s\""), Duration));
	EXPECT_EQ(Duration.Nanos, -500000000);
}

TEST_F(ProtoCodec, SharedPointerMembersNestAndRoundTrip)
{
	FCodecTestTreeNode Root;
	Root.Label = TEXT("a");
	Root.Next = MakeShared<FCodecTestTreeNode, ESPMode::ThreadSafe>();
	Root.Next->Label = TEXT("b");
	Root.Next->Next = MakeShared<FCodecTestTreeNode, ESPMode::ThreadSafe>();

	FProtoWriter Writer;
	ASSERT_TRUE(FProtoRuntime::Serialize(FCodecTestTreeNode::Desc(), &Root, Writer, EConnectWireFormat::Proto));
	// An object held by pointer is sent even when it is empty; an empty pointer is not sent.
	EXPECT_EQ(Hex(Writer.Bytes()), "0A 01 61 12 05 0A 01 62 12 00");
	EXPECT_EQ(Utf8(CodecFixture::ToJson(Root)), "{\"label\":\"a\",\"next\":{\"label\":\"b\",\"next\":{}}}");

	FCodecTestTreeNode Back;
	FProtoReader Reader(Writer.Bytes());
	ASSERT_TRUE(FProtoRuntime::Deserialize(FCodecTestTreeNode::Desc(), &Back, Reader, EConnectWireFormat::Proto));
	ASSERT_TRUE(Back.Next.IsValid());
	EXPECT_TRUE(Back.bHasNext);
	EXPECT_EQ(Utf8(Back.Next->Label), "b");
	ASSERT_TRUE(Back.Next->Next.IsValid());
	EXPECT_TRUE(Back.Next->bHasNext);
	EXPECT_FALSE(Back.Next->Next->Next.IsValid());
	EXPECT_FALSE(Back.Next->Next->bHasNext);
}

TEST_F(ProtoCodec, ConvertsOnManyThreadsAtOnce)
{
	// Decoded maps may list their entries in another order, so sizes are compared.
	TArray<uint8> Expected;
	ASSERT_TRUE(CodecFixture::ToBytes(Full(), Expected));
	const FString ExpectedJson = CodecFixture::ToJson(Full());
	std::atomic<int32> Failures{0};
	std::vector<std::thread> Threads;
	for (int32 Thread = 0; Thread < 6; ++Thread)
	{
		Threads.emplace_back([&]() {
			for (int32 Round = 0; Round < 100; ++Round)
			{
				FAll Decoded;
				TArray<uint8> Bytes;
				if (!CodecFixture::FromBytes(Expected, Decoded) || !CodecFixture::ToBytes(Decoded, Bytes) || Bytes.Num() != Expected.Num()
					|| !CodecFixture::FromJson(ExpectedJson, Decoded) || CodecFixture::ToJson(Decoded).Len() != ExpectedJson.Len())
				{
					++Failures;
				}
			}
		});
	}
	for (std::thread& Thread : Threads)
	{
		Thread.join();
	}
	EXPECT_EQ(Failures.load(), 0);
}

TEST_F(ProtoCodec, EveryFunctionFailsForATypeThePoolLacks)
{
	ZizevaProtobuf_ShutdownDescriptors();
	FAll M;
	M.Int32Value = 1;
	FProtoWriter Writer;
	EXPECT_FALSE(FProtoRuntime::Serialize(FAll::Desc(), &M, Writer, EConnectWireFormat::Proto));
	EXPECT_FALSE(FProtoRuntime::Serialize(FAll::Desc(), &M, Writer, EConnectWireFormat::Json));
	EXPECT_EQ(Writer.Bytes().Num(), 0);
	EXPECT_TRUE(CodecFixture::ToJson(M).IsEmpty());
	const TArray<uint8> Bytes = FromHex("08 01");
	EXPECT_FALSE(CodecFixture::FromBytes(Bytes, M));
	EXPECT_FALSE(CodecFixture::FromJson(TEXT("{}"), M));

	// A message without fields is as known as any other once its file is registered.
	ASSERT_TRUE(CodecFixture::RegisterDescriptorSet(CodecFixture::TestDescriptorSetPath()));
	FCodecTestNothing Nothing;
	EXPECT_EQ(Utf8(CodecFixture::ToJson(Nothing)), "{}");
	TArray<uint8> NothingBytes = {0xFF};
	EXPECT_TRUE(CodecFixture::ToBytes(Nothing, NothingBytes));
	EXPECT_EQ(NothingBytes.Num(), 0);
}

TEST_F(ProtoCodec, TablesThatDoNotFitTheSchemaFailTheConversion)
{
	// A map of messages without the value's descriptor cannot be written.
	FProtoFieldDesc Fields[1] = {FAll::Desc().Fields[30]};
	ASSERT_EQ(Fields[0].Number, 31);
	Fields[0].MapValueMessageType = nullptr;
	FProtoMessageDesc Broken = FAll::Desc();
	Broken.Fields = Fields;
	Broken.NumFields = 1;
	FAll M;
	M.NamedChildren.Add(TEXT("a"), {TEXT("x"), 1});
	FProtoWriter Writer;
	EXPECT_FALSE(FProtoRuntime::Serialize(Broken, &M, Writer, EConnectWireFormat::Proto));

	// A member kind that does not match the schema's field type is refused, not reinterpreted.
	Fields[0] = FAll::Desc().Fields[14]; // text
	Fields[0].Kind = EProtoFieldKind::Int32;
	M.Text = TEXT("abc");
	EXPECT_FALSE(FProtoRuntime::Serialize(Broken, &M, Writer, EConnectWireFormat::Proto));
	EXPECT_EQ(Writer.Bytes().Num(), 0);
}

TEST_F(ProtoCodec, BrokenTablesStopTheProgram)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	FAll M;
	M.Tags = {TEXT("a")};
	M.Counters.Add(TEXT("a"), 1);
	M.Children = {{}};

	auto Broken = [](int32 Index, TFunction<void(FProtoFieldDesc&)> Break, FProtoFieldDesc* Storage) {
		Storage[0] = FAll::Desc().Fields[Index];
		Break(Storage[0]);
		FProtoMessageDesc Desc = FAll::Desc();
		Desc.Fields = Storage;
		Desc.NumFields = 1;
		return Desc;
	};
	FProtoFieldDesc Storage[1];
	FProtoWriter Writer;

	const FProtoMessageDesc NoArrayOps = Broken(23, [](FProtoFieldDesc& F) { F.ArrayOps = nullptr; }, Storage);
	EXPECT_DEATH(FProtoRuntime::Serialize(NoArrayOps, &M, Writer, EConnectWireFormat::Proto), "Repeated field 'tags' has no ArrayOps");

	const FProtoMessageDesc NoMapOps = Broken(29, [](FProtoFieldDesc& F) { F.MapOps = nullptr; }, Storage);
	EXPECT_DEATH(FProtoRuntime::Serialize(NoMapOps, &M, Writer, EConnectWireFormat::Proto), "Map field 'counters' has no MapOps");

	const FProtoMessageDesc NoElementType = Broken(24, [](FProtoFieldDesc& F) { F.MessageType = nullptr; }, Storage);
	EXPECT_DEATH(FProtoRuntime::Serialize(NoElementType, &M, Writer, EConnectWireFormat::Proto), "Repeated message field 'children' has no MessageType");

	const FProtoMessageDesc NoMessageType = Broken(16, [](FProtoFieldDesc& F) { F.MessageType = nullptr; }, Storage);
	const TArray<uint8> Child = FromHex("8A 01 00");
	FProtoReader Reader(Child);
	EXPECT_DEATH(FProtoRuntime::Deserialize(NoMessageType, &M, Reader, EConnectWireFormat::Proto), "Message field 'child' has no MessageType");
}
