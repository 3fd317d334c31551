// The Json module: reading (member order, duplicates, malformed input), the writers' exact output
// (pretty and condensed layout, numbers, escapes), and the value conversions callers rely on.
#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
	std::string Utf8(const FString& String)
	{
		std::string Out;
		for (int32 Index = 0; Index < String.Len(); ++Index)
		{
			uint32 CodePoint = String[Index];
			if (CodePoint >= 0xD800 && CodePoint <= 0xDBFF && Index + 1 < String.Len())
			{
				CodePoint = 0x10000 + ((CodePoint - 0xD800) << 10) + (uint32(String[++Index]) - 0xDC00);
			}
			if (CodePoint < 0x80)
			{
				Out.push_back(char(CodePoint));
			}
			else if (CodePoint < 0x800)
			{
				Out.push_back(char(0xC0 | (CodePoint >> 6)));
				Out.push_back(char(0x80 | (CodePoint & 0x3F)));
			}
			else if (CodePoint < 0x10000)
			{
				Out.push_back(char(0xE0 | (CodePoint >> 12)));
				Out.push_back(char(0x80 | ((CodePoint >> 6) & 0x3F)));
				Out.push_back(char(0x80 | (CodePoint & 0x3F)));
			}
			else
			{
				Out.push_back(char(0xF0 | (CodePoint >> 18)));
				Out.push_back(char(0x80 | ((CodePoint >> 12) & 0x3F)));
				Out.push_back(char(0x80 | ((CodePoint >> 6) & 0x3F)));
				Out.push_back(char(0x80 | (CodePoint & 0x3F)));
			}
		}
		return Out;
	}

	TSharedPtr<FJsonValue> Parse(const FString& Text, FString* OutError = nullptr, FJsonSerializer::EFlags Flags = FJsonSerializer::EFlags::None)
	{
		TSharedRef<TJsonReader<TCHAR>> Reader = TJsonReaderFactory<TCHAR>::Create(Text);
		TSharedPtr<FJsonValue> Value;
		if (!FJsonSerializer::Deserialize(Reader, Value, Flags))
		{
			if (OutError)
			{
				*OutError = Reader->GetErrorMessage();
			}
			return TSharedPtr<FJsonValue>();
		}
		return Value;
	}

	TSharedPtr<FJsonObject> ParseObject(const FString& Text)
	{
		TSharedPtr<FJsonObject> Object;
		EXPECT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Text), Object)) << Utf8(Text);
		return Object;
	}

	std::string Condensed(const TSharedPtr<FJsonValue>& Value)
	{
		FString Out;
		const TSharedRef<TJsonWriter<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Out);
		FJsonSerializer::Serialize(Value, FString(), Writer);
		return Utf8(Out);
	}

	std::string Condensed(const TSharedPtr<FJsonObject>& Object)
	{
		FString Out;
		const TSharedRef<TJsonWriter<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Out);
		EXPECT_TRUE(FJsonSerializer::Serialize(Object.ToSharedRef(), Writer));
		return Utf8(Out);
	}

	std::string Pretty(const TSharedPtr<FJsonObject>& Object)
	{
		FString Out;
		const TSharedRef<TJsonWriter<>> Writer = TJsonWriterFactory<>::Create(&Out);
		EXPECT_TRUE(FJsonSerializer::Serialize(Object.ToSharedRef(), Writer));
		return Utf8(Out);
	}

	std::string Pretty(const TArray<TSharedPtr<FJsonValue>>& Array)
	{
		FString Out;
		const TSharedRef<TJsonWriter<>> Writer = TJsonWriterFactory<>::Create(&Out);
		EXPECT_TRUE(FJsonSerializer::Serialize(Array, Writer));
		return Utf8(Out);
	}
}

TEST(StandInJson, ObjectsKeepMemberOrderAndMatchNamesWithoutCase)
{
	const TSharedPtr<FJsonObject> Object = ParseObject(TEXT("{\"zeta\":1,\"alpha\":[true,false,null],\"Mid\":{\"x\":\"y\"},\"dup\":1,\"last\":0,\"DUP\":2}"));
	ASSERT_TRUE(Object.IsValid());

	// A repeated name keeps its first place and takes the last value.
	EXPECT_EQ(Condensed(Object), "{\"zeta\":1,\"alpha\":[true,false,null],\"Mid\":{\"x\":\"y\"},\"DUP\":2,\"last\":0}");

	EXPECT_TRUE(Object->HasField(TEXT("ZETA")));
	EXPECT_TRUE(Object->HasTypedField<EJson::Array>(TEXT("Alpha")));
	EXPECT_FALSE(Object->HasTypedField<EJson::Object>(TEXT("alpha")));
	EXPECT_TRUE(Object->HasTypedField(TEXT("mid"), EJson::Object));
	EXPECT_EQ(Object->GetNumberField(TEXT("Dup")), 2.0);

	// Setting an existing member replaces it in place, a new one goes to the end.
	Object->SetStringField(TEXT("ALPHA"), TEXT("replaced"));
	Object->SetBoolField(TEXT("new"), true);
	EXPECT_EQ(Condensed(Object), "{\"zeta\":1,\"ALPHA\":\"replaced\",\"Mid\":{\"x\":\"y\"},\"DUP\":2,\"last\":0,\"new\":true}");
	Object->RemoveField(TEXT("Zeta"));
	EXPECT_FALSE(Object->HasField(TEXT("zeta")));
	EXPECT_EQ(Object->Values.Num(), 5);
	EXPECT_FALSE(Object->TryGetField(TEXT("zeta")).IsValid());
}

TEST(StandInJson, PrettyOutputUsesTabsCrLfAndTheEngineLayout)
{
	const TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
	Object->SetNumberField(TEXT("a"), 1);
	TArray<TSharedPtr<FJsonValue>> Numbers;
	Numbers.Add(MakeShared<FJsonValueNumber>(1));
	Numbers.Add(MakeShared<FJsonValueBoolean>(false));
	Numbers.Add(MakeShared<FJsonValueNull>());
	Object->SetArrayField(TEXT("inline"), Numbers);
	TArray<TSharedPtr<FJsonValue>> Strings;
	Strings.Add(MakeShared<FJsonValueString>(TEXT("x")));
	Strings.Add(MakeShared<FJsonValueString>(TEXT("y")));
	Object->SetArrayField(TEXT("lines"), Strings);
	const TSharedPtr<FJsonObject> Inner = MakeShared<FJsonObject>();
	Inner->SetStringField(TEXT("d"), TEXT("e"));
	Object->SetObjectField(TEXT("c"), Inner);
	Object->SetArrayField(TEXT("emptyArray"), TArray<TSharedPtr<FJsonValue>>());
	Object->SetObjectField(TEXT("emptyObject"), MakeShared<FJsonObject>());
	TArray<TSharedPtr<FJsonValue>> Objects;
	Objects.Add(MakeShared<FJsonValueObject>(Inner));
	Objects.Add(MakeShared<FJsonValueNumber>(2));
	Object->SetArrayField(TEXT("mixed"), Objects);

	EXPECT_EQ(Pretty(Object),
		"{\r\n"
		"\t\"a\": 1,\r\n"
		"\t\"inline\": [ 1, false, null ],\r\n"
		"\t\"lines\": [\r\n"
		"\t\t\"x\",\r\n"
		"\t\t\"y\"\r\n"
		"\t],\r\n"
		"\t\"c\":\r\n"
		"\t{\r\n"
		"\t\t\"d\": \"e\"\r\n"
		"\t},\r\n"
		"\t\"emptyArray\": [],\r\n"
		"\t\"emptyObject\":\r\n"
		"\t{\r\n"
		"\t},\r\n"
		"\t\"mixed\": [\r\n"
		"\t\t{\r\n"
		"\t\t\t\"d\": \"e\"\r\n"
		"\t\t},\r\n"
		"\t\t2 ]\r\n"
		"}");

	EXPECT_EQ(Pretty(MakeShared<FJsonObject>()), "{\r\n}");
	EXPECT_EQ(Pretty(TArray<TSharedPtr<FJsonValue>>()), "[]");
	EXPECT_EQ(Pretty(Numbers), "[ 1, false, null ]");
	EXPECT_EQ(Condensed(Object),
		"{\"a\":1,\"inline\":[1,false,null],\"lines\":[\"x\",\"y\"],\"c\":{\"d\":\"e\"},\"emptyArray\":[],\"emptyObject\":{},"
		"\"mixed\":[{\"d\":\"e\"},2]}");
}

TEST(StandInJson, NumbersAreWrittenWithSeventeenSignificantDigits)
{
	struct FCase
	{
		double Value;
		const char* Expected;
	};
	const FCase Cases[] = {
		{ 0.0, "0" },
		{ 1.0, "1" },
		{ -1.5, "-1.5" },
		{ 3.0, "3" },
		{ 0.1, "0.10000000000000001" },
		{ 0.5, "0.5" },
		{ 1.0e20, "1e+20" },
		{ 123456789012345678.0, "1.2345678901234568e+17" },
		{ 9007199254740993.0, "9007199254740992" },
		{ 1.0e-7, "9.9999999999999995e-08" },
		{ -0.0, "-0" },
	};
	for (const FCase& Case : Cases)
	{
		TArray<TSharedPtr<FJsonValue>> Array;
		Array.Add(MakeShared<FJsonValueNumber>(Case.Value));
		EXPECT_EQ(Condensed(MakeShared<FJsonValueArray>(Array)), std::string("[") + Case.Expected + "]") << Case.Expected;
	}

	// Read numbers are doubles; kept as strings they come back exactly.
	EXPECT_EQ(Condensed(Parse(TEXT("[12345678901234567890,0.1,12]"))), "[1.2345678901234567e+19,0.10000000000000001,12]");
	EXPECT_EQ(Condensed(Parse(TEXT("[12345678901234567890,0.1,1E+2,-7]"), nullptr, FJsonSerializer::EFlags::StoreNumbersAsStrings)), "[12345678901234567890,0.1,1E+2,-7]");
	const TSharedPtr<FJsonValue> AsStrings = Parse(TEXT("[18446744073709551615, 2.5e1]"), nullptr, FJsonSerializer::EFlags::StoreNumbersAsStrings);
	ASSERT_TRUE(AsStrings.IsValid());
	uint64 Exact = 0;
	EXPECT_TRUE(AsStrings->AsArray()[0]->TryGetNumber(Exact));
	EXPECT_EQ(Exact, 18446744073709551615ull);
	int32 FromExponent = 0;
	EXPECT_TRUE(AsStrings->AsArray()[1]->TryGetNumber(FromExponent));
	EXPECT_EQ(FromExponent, 25);
	EXPECT_EQ(AsStrings->AsArray()[1]->Type, EJson::Number);
}

TEST(StandInJson, StringsAreEscapedAsTheEngineDoes)
{
	const TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
	Object->SetStringField(TEXT("s"), TEXT("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f \u00e9\u20ac\U0001F600"));
	EXPECT_EQ(Condensed(Object), "{\"s\":\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f \u00e9\u20ac\U0001F600\"}");

	// Escapes read back to the same characters, surrogate pairs included.
	const TSharedPtr<FJsonObject> Read = ParseObject(TEXT("{\"s\":\"\\u00e9\\ud83d\\ude00\\/\\\"\\n\\u0001\",\"k\\u0041\":1}"));
	ASSERT_TRUE(Read.IsValid());
	EXPECT_EQ(Utf8(Read->GetStringField(TEXT("s"))), "\u00e9\U0001F600/\"\n\x01");
	EXPECT_TRUE(Read->HasField(TEXT("kA")));

	// U+0000 is a character like any other: it reads, keeps what follows it, and is written escaped.
	const FString WithNul = TEXT("{\"\\u0000k\":\"a\\u0000b\\u0000\"}");
	const TSharedPtr<FJsonObject> ReadNul = ParseObject(WithNul);
	ASSERT_TRUE(ReadNul.IsValid());
	ASSERT_EQ(ReadNul->Values.Num(), 1);
	for (const TPair<FString, TSharedPtr<FJsonValue>>& Member : ReadNul->Values)
	{
		EXPECT_EQ(Member.Key.Len(), 2);
		EXPECT_EQ(Member.Value->AsString().Len(), 4);
	}
	EXPECT_EQ(Condensed(ReadNul), Utf8(WithNul));

	// Raw non-ASCII text survives a round trip unchanged.
	const FString Raw = TEXT("{\"name\":\"Caf\u00e9 \u00b7 \u6f22\u5b57 \U0001F600\"}");
	EXPECT_EQ(Condensed(ParseObject(Raw)), Utf8(Raw));
}

TEST(StandInJson, ValuesConvertBetweenKindsAsTheEngineDoes)
{
	const TSharedPtr<FJsonObject> Object = ParseObject(TEXT(
		"{\"num\":12.5,\"int\":3,\"tiny\":1e-7,\"yes\":true,\"no\":false,\"numText\":\"42\",\"fracText\":\"4.5\",\"word\":\"abc\","
		"\"expText\":\"1e3\",\"boolText\":\"TRUE\",\"zeroText\":\"0\",\"nothing\":null,\"list\":[\"a\",1,true],\"obj\":{\"k\":1},"
		"\"mixedList\":[\"a\",{}]}"));
	ASSERT_TRUE(Object.IsValid());

	struct FCase
	{
		const TCHAR* Field;
		bool bHasString;
		const char* String;
		bool bHasNumber;
		double Number;
		bool bHasBool;
		bool Bool;
	};
	const FCase Cases[] = {
		{ TEXT("num"), true, "12.5", true, 12.5, true, true },
		{ TEXT("int"), true, "3", true, 3.0, true, true },
		{ TEXT("tiny"), true, "0", true, 1e-7, true, true },
		{ TEXT("yes"), true, "true", true, 1.0, true, true },
		{ TEXT("no"), true, "false", true, 0.0, true, false },
		{ TEXT("numText"), true, "42", true, 42.0, true, true },
		{ TEXT("fracText"), true, "4.5", true, 4.5, true, true },
		{ TEXT("word"), true, "abc", false, 0.0, true, false },
		{ TEXT("expText"), true, "1e3", false, 0.0, true, true },
		{ TEXT("boolText"), true, "TRUE", false, 0.0, true, true },
		{ TEXT("zeroText"), true, "0", true, 0.0, true, false },
		{ TEXT("nothing"), false, "", false, 0.0, false, false },
		{ TEXT("list"), false, "", false, 0.0, false, false },
		{ TEXT("obj"), false, "", false, 0.0, false, false },
		{ TEXT("missing"), false, "", false, 0.0, false, false },
	};
	for (const FCase& Case : Cases)
	{
		const std::string Name = Utf8(Case.Field);
		FString String;
		double Number = -1.0;
		bool Bool = false;
		EXPECT_EQ(Object->TryGetStringField(Case.Field, String), Case.bHasString) << Name;
		EXPECT_EQ(Utf8(String), Case.String) << Name;
		EXPECT_EQ(Object->TryGetNumberField(Case.Field, Number), Case.bHasNumber) << Name;
		if (Case.bHasNumber)
		{
			EXPECT_EQ(Number, Case.Number) << Name;
		}
		EXPECT_EQ(Object->TryGetBoolField(Case.Field, Bool), Case.bHasBool) << Name;
		if (Case.bHasBool)
		{
			EXPECT_EQ(Bool, Case.Bool) << Name;
		}
		// The getters fall back to defaults where the Try form fails.
		EXPECT_EQ(Utf8(Object->GetStringField(Case.Field)), Case.String) << Name;
	}

	int32 Integer = 0;
	EXPECT_TRUE(Object->TryGetNumberField(TEXT("numText"), Integer));
	EXPECT_EQ(Integer, 42);
	EXPECT_FALSE(Object->TryGetNumberField(TEXT("fracText"), Integer));
	EXPECT_FALSE(Object->TryGetNumberField(TEXT("word"), Integer));
	EXPECT_EQ(Object->GetIntegerField(TEXT("num")), 13);

	TArray<FString> Texts;
	EXPECT_TRUE(Object->TryGetStringArrayField(TEXT("list"), Texts));
	ASSERT_EQ(Texts.Num(), 3);
	EXPECT_EQ(Utf8(Texts[1]), "1");
	EXPECT_EQ(Utf8(Texts[2]), "true");
	TArray<FString> NotAllTexts;
	EXPECT_FALSE(Object->TryGetStringArrayField(TEXT("mixedList"), NotAllTexts));

	const TArray<TSharedPtr<FJsonValue>>* List = nullptr;
	EXPECT_TRUE(Object->TryGetArrayField(TEXT("list"), List));
	EXPECT_FALSE(Object->TryGetArrayField(TEXT("obj"), List));
	const TSharedPtr<FJsonObject>* Inner = nullptr;
	EXPECT_TRUE(Object->TryGetObjectField(TEXT("obj"), Inner));
	EXPECT_EQ((*Inner)->GetNumberField(TEXT("k")), 1.0);
	EXPECT_FALSE(Object->TryGetObjectField(TEXT("list"), Inner));

	// Missing or mistyped members give empty defaults.
	EXPECT_EQ(Object->GetArrayField(TEXT("obj")).Num(), 0);
	EXPECT_TRUE(Object->GetObjectField(TEXT("missing")).IsValid());
	EXPECT_EQ(Object->GetObjectField(TEXT("missing"))->Values.Num(), 0);
	EXPECT_EQ(Object->GetNumberField(TEXT("word")), 0.0);
	EXPECT_FALSE(Object->GetBoolField(TEXT("missing")));
	EXPECT_TRUE(Object->GetField<EJson::None>(TEXT("missing"))->IsNull());
	EXPECT_TRUE(Object->GetField<EJson::String>(TEXT("num"))->IsNull());
	EXPECT_EQ(Object->GetField<EJson::Number>(TEXT("num"))->AsNumber(), 12.5);
}

TEST(StandInJson, IntegerReadsRoundAndCheckTheirRange)
{
	const auto Number = [](double Value) { return MakeShared<FJsonValueNumber>(Value); };
	int32 I32 = 7;
	uint32 U32 = 7;
	int64 I64 = 7;
	uint64 U64 = 7;
	uint8 U8 = 7;

	EXPECT_TRUE(Number(2.5)->TryGetNumber(I32));
	EXPECT_EQ(I32, 3);
	EXPECT_TRUE(Number(-2.5)->TryGetNumber(I32));
	EXPECT_EQ(I32, -3);
	EXPECT_TRUE(Number(2147483647.0)->TryGetNumber(I32));
	EXPECT_EQ(I32, 2147483647);
	EXPECT_FALSE(Number(2147483648.0)->TryGetNumber(I32));
	EXPECT_TRUE(Number(-2147483648.0)->TryGetNumber(I32));
	EXPECT_EQ(I32, -2147483647 - 1);
	EXPECT_FALSE(Number(-1.0)->TryGetNumber(U32));
	EXPECT_TRUE(Number(4294967295.0)->TryGetNumber(U32));
	EXPECT_EQ(U32, 4294967295u);
	EXPECT_FALSE(Number(9223372036854775808.0)->TryGetNumber(I64));
	EXPECT_TRUE(Number(-9223372036854775808.0)->TryGetNumber(I64));
	EXPECT_FALSE(Number(18446744073709551616.0)->TryGetNumber(U64));
	EXPECT_TRUE(Number(18446744073709549568.0)->TryGetNumber(U64));
	EXPECT_EQ(U64, 18446744073709549568ull);
	EXPECT_FALSE(Number(256.0)->TryGetNumber(U8));
	EXPECT_FALSE(Number(std::nan(""))->TryGetNumber(I32));
	EXPECT_TRUE(MakeShared<FJsonValueBoolean>(true)->TryGetNumber(I32));
	EXPECT_EQ(I32, 1);

	const auto Text = [](const TCHAR* Value) { return MakeShared<FJsonValueString>(FString(Value)); };
	EXPECT_TRUE(Text(TEXT("-9223372036854775808"))->TryGetNumber(I64));
	EXPECT_EQ(I64, std::numeric_limits<int64>::min());
	EXPECT_TRUE(Text(TEXT("18446744073709551615"))->TryGetNumber(U64));
	EXPECT_EQ(U64, std::numeric_limits<uint64>::max());
	EXPECT_FALSE(Text(TEXT("18446744073709551616"))->TryGetNumber(U64));
	EXPECT_FALSE(Text(TEXT("2147483648"))->TryGetNumber(I32));
	EXPECT_FALSE(Text(TEXT("-1"))->TryGetNumber(U32));
	EXPECT_TRUE(Text(TEXT("+12"))->TryGetNumber(I32));
	EXPECT_EQ(I32, 12);
	EXPECT_TRUE(Text(TEXT("12.0"))->TryGetNumber(I32));
	EXPECT_EQ(I32, 12);
	EXPECT_FALSE(Text(TEXT(" 12"))->TryGetNumber(I32));
	EXPECT_FALSE(Text(TEXT(""))->TryGetNumber(I32));
}

TEST(StandInJson, MalformedDocumentsAreRefusedWithAReason)
{
	const TCHAR* const Cases[] = {
		TEXT(""),
		TEXT("   "),
		TEXT("{"),
		TEXT("{\"a\":1,}"),
		TEXT("[1,2,]"),
		TEXT("{'a':1}"),
		TEXT("{a:1}"),
		TEXT("{\"a\":1} x"),
		TEXT("{\"a\":1}}"),
		TEXT("{\"a\":1}{}"),
		TEXT("[1 2]"),
		TEXT("{\"a\" 1}"),
		TEXT("{\"a\":01}"),
		TEXT("{\"a\":NaN}"),
		TEXT("{\"a\":.5}"),
		TEXT("[\"\\x\"]"),
		TEXT("{\"a\":\"abc"),
		TEXT("{\"a\":[1,{\"b\":2]}"),
		TEXT("{\"a\":tru}"),
		TEXT("[\"tab\tinside\"]"),
		TEXT("// comment\n{}"),
		TEXT("\"just a string\""),
		TEXT("42"),
		TEXT("true"),
		TEXT("null"),
	};
	for (const TCHAR* Case : Cases)
	{
		FString Error;
		EXPECT_FALSE(Parse(Case, &Error).IsValid()) << Utf8(Case);
		EXPECT_FALSE(Error.IsEmpty()) << Utf8(Case);

		TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
		TArray<TSharedPtr<FJsonValue>> Array;
		EXPECT_FALSE(FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Case), Object)) << Utf8(Case);
		EXPECT_FALSE(FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Case), Array)) << Utf8(Case);
	}

	FString Error;
	EXPECT_FALSE(Parse(TEXT("{\n  \"a\": 1,\n  \"b\": x\n}"), &Error).IsValid());
	EXPECT_NE(Utf8(Error).find("line 3"), std::string::npos) << Utf8(Error);
	const TSharedRef<TJsonReader<TCHAR>> Reader = TJsonReaderFactory<TCHAR>::Create(TEXT("7"));
	TSharedPtr<FJsonObject> Object;
	EXPECT_FALSE(FJsonSerializer::Deserialize(Reader, Object));
	EXPECT_EQ(Utf8(Reader->GetErrorMessage()).rfind("Open Curly or Square Brace token expected", 0), 0u);

	// White space and a byte order mark around the document are fine.
	EXPECT_TRUE(Parse(TEXT(" \r\n\t{\"a\":1}\r\n\t ")).IsValid());
	EXPECT_TRUE(Parse(TEXT("\uFEFF{}")).IsValid());
}

TEST(StandInJson, TheTopLevelKindDecidesWhatEachDeserializeGives)
{
	TSharedPtr<FJsonObject> Object;
	TArray<TSharedPtr<FJsonValue>> Array;
	TSharedPtr<FJsonValue> Value;

	// An array read as an object succeeds with no object; an object read as an array gives no elements.
	EXPECT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(TEXT("[1]")), Object));
	EXPECT_FALSE(Object.IsValid());
	EXPECT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(TEXT("{\"a\":1}")), Array));
	EXPECT_EQ(Array.Num(), 0);

	EXPECT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(TEXT("[1,[2]]")), Array));
	ASSERT_EQ(Array.Num(), 2);
	EXPECT_EQ(Array[1]->AsArray()[0]->AsNumber(), 2.0);
	EXPECT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(TEXT("{\"a\":{}}")), Value));
	EXPECT_EQ(Value->Type, EJson::Object);
	EXPECT_TRUE(Value->AsObject()->HasTypedField<EJson::Object>(TEXT("a")));
	EXPECT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(TEXT("[]")), Value));
	EXPECT_EQ(Value->Type, EJson::Array);

	// UTF-8 input as received.
	const char Bytes[] = "{\"caf\xC3\xA9\":\"\xF0\x9F\x98\x80\"}";
	EXPECT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<UTF8CHAR>::CreateFromView(FUtf8StringView(reinterpret_cast<const UTF8CHAR*>(Bytes), int32(sizeof(Bytes) - 1))), Object));
	ASSERT_TRUE(Object.IsValid());
	EXPECT_EQ(Utf8(Object->GetStringField(TEXT("caf\u00e9"))), "\U0001F600");
	const char Broken[] = "{\"a\":\"\xC3\"}";
	EXPECT_FALSE(FJsonSerializer::Deserialize(TJsonReaderFactory<UTF8CHAR>::CreateFromView(FUtf8StringView(reinterpret_cast<const UTF8CHAR*>(Broken), int32(sizeof(Broken) - 1))), Object));
}

TEST(StandInJson, NestingUpToTheBoundRoundTripsAndDeeperIsRefused)
{
	// Objects and arrays alternate; brackets inside strings do not count.
	const auto Nested = [](int32 Depth)
	{
		FString Text;
		for (int32 Index = 0; Index < Depth; ++Index)
		{
			Text += Index % 2 == 0 ? TEXT("{\"a[{\":") : TEXT("[");
		}
		Text += TEXT("1");
		for (int32 Index = Depth - 1; Index >= 0; --Index)
		{
			Text += Index % 2 == 0 ? TEXT("}") : TEXT("]");
		}
		return Text;
	};

	const FString Deepest = Nested(UE::Json::MaxNestingDepth);
	const TSharedPtr<FJsonObject> Object = ParseObject(Deepest);
	ASSERT_TRUE(Object.IsValid());
	EXPECT_EQ(Condensed(Object), Utf8(Deepest));

	// A document 200,000 levels deep (as sent by a hostile peer) is refused quickly, in both readers,
	// without exhausting the stack while reading or while freeing what was read.
	for (const int32 Depth : {UE::Json::MaxNestingDepth + 1, 200000})
	{
		const FString Text = Nested(Depth);
		FString Error;
		EXPECT_FALSE(Parse(Text, &Error).IsValid()) << Depth;
		EXPECT_EQ(Utf8(Error), "Nested more than 512 levels deep. Line: 1 Ch: " + std::to_string(7 * 256 + 256 + 1)) << Depth;

		const std::string Bytes = Utf8(Text);
		TSharedPtr<FJsonValue> Value;
		const TSharedRef<TJsonReader<UTF8CHAR>> Reader = TJsonReaderFactory<UTF8CHAR>::CreateFromView(FUtf8StringView(reinterpret_cast<const UTF8CHAR*>(Bytes.data()), int32(Bytes.size())));
		EXPECT_FALSE(FJsonSerializer::Deserialize(Reader, Value)) << Depth;
		EXPECT_FALSE(Value.IsValid());
		EXPECT_EQ(Reader->GetLineNumber(), 1u);
	}
}

TEST(StandInJson, WritersBuildDocumentsCallByCall)
{
	FString Out;
	const TSharedRef<TJsonWriter<>> Writer = TJsonWriterFactory<>::Create(&Out);
	Writer->WriteObjectStart();
	Writer->WriteValue(TEXT("name"), TEXT("x"));
	Writer->WriteValue(TEXT("count"), 3);
	Writer->WriteValue(TEXT("big"), int64(9007199254740993));
	Writer->WriteValue(TEXT("ratio"), 0.25);
	Writer->WriteValue(TEXT("flag"), false);
	Writer->WriteNull(TEXT("none"));
	Writer->WriteArrayStart(TEXT("list"));
	Writer->WriteValue(1);
	Writer->WriteValue(TEXT("two"));
	Writer->WriteArrayEnd();
	TArray<FString> Tags;
	Tags.Add(TEXT("t"));
	Writer->WriteValue(TEXT("tags"), Tags);
	Writer->WriteObjectStart(TEXT("child"));
	Writer->WriteRawJSONValue(TEXT("raw"), TEXT("[1,2]"));
	Writer->WriteObjectEnd();
	Writer->WriteObjectEnd();
	// The text is in the string once the top-level object is closed.
	EXPECT_EQ(Utf8(Out),
		"{\r\n"
		"\t\"name\": \"x\",\r\n"
		"\t\"count\": 3,\r\n"
		"\t\"big\": 9007199254740993,\r\n"
		"\t\"ratio\": 0.25,\r\n"
		"\t\"flag\": false,\r\n"
		"\t\"none\": null,\r\n"
		"\t\"list\": [ 1,\r\n"
		"\t\t\"two\"\r\n"
		"\t],\r\n"
		"\t\"tags\": [\r\n"
		"\t\t\"t\"\r\n"
		"\t],\r\n"
		"\t\"child\":\r\n"
		"\t{\r\n"
		"\t\t\"raw\": [1,2]\r\n"
		"\t}\r\n"
		"}");
	EXPECT_TRUE(Writer->Close());

	FString Unfinished;
	const TSharedRef<TJsonWriter<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>> Open = TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Unfinished);
	Open->WriteArrayStart();
	Open->WriteValue(TEXT("a"));
	EXPECT_FALSE(Open->Close());
	EXPECT_EQ(Utf8(Unfinished), "[\"a\"");
}

TEST(StandInJson, DuplicatesAreDeepAndCompareByContent)
{
	const TSharedPtr<FJsonObject> Original = ParseObject(TEXT("{\"a\":{\"b\":[1,\"x\",true,null]},\"n\":2}"));
	ASSERT_TRUE(Original.IsValid());
	TSharedPtr<FJsonObject> Copy = MakeShared<FJsonObject>();
	FJsonObject::Duplicate(Original, Copy);
	EXPECT_EQ(Condensed(Copy), Condensed(Original));
	EXPECT_TRUE(FJsonValue::CompareEqual(FJsonValueObject(Original), FJsonValueObject(Copy)));

	Copy->GetObjectField(TEXT("a"))->SetNumberField(TEXT("b"), 5);
	EXPECT_EQ(Condensed(Original), "{\"a\":{\"b\":[1,\"x\",true,null]},\"n\":2}");
	EXPECT_FALSE(FJsonValue::CompareEqual(FJsonValueObject(Original), FJsonValueObject(Copy)));
}
