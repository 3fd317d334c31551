// The JSON object to protobuf Struct conversion: kind for kind, nulls kept as fields, nested objects and
// arrays as new heap objects that share nothing with the input.
#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "ZizevaJsonToStruct.h"

#include <gtest/gtest.h>

namespace
{
	// On bad JSON this records a failure and may return null. The converter accepts null as an
	// empty object, so the test then goes on to fail at its field checks instead of crashing.
	TSharedPtr<FJsonObject> ParseObject(const TCHAR* Text)
	{
		TSharedPtr<FJsonObject> Object;
		const TSharedRef<TJsonReader<>> Reader = TJsonReaderFactory<>::Create(Text);
		EXPECT_TRUE(FJsonSerializer::Deserialize(Reader, Object)) << TCHAR_TO_UTF8(Text);
		return Object;
	}

	// Returns a reference into Struct, so Struct must outlive it. For an absent name it records a
	// failure and returns a static empty value, which keeps the reference valid and lets the
	// remaining checks run.
	const FZizevaGoogleProtobufValue& Field(const FZizevaGoogleProtobufStruct& Struct, const TCHAR* Name)
	{
		const FZizevaGoogleProtobufValue* Value = Struct.Fields.Find(Name);
		static const FZizevaGoogleProtobufValue Missing;
		EXPECT_NE(Value, nullptr) << "no field " << TCHAR_TO_UTF8(Name);
		return Value != nullptr ? *Value : Missing;
	}

	using EKind = EZizevaGoogleProtobufValueKindCase;
}

TEST(ZizevaJsonToStruct, ConvertsEveryMemberKindForKind)
{
	const FZizevaGoogleProtobufStruct Struct = ZizevaJsonToStruct(ParseObject(TEXT(R"({"metadata": {"kind": "viewport"}, "ghost": true, "width": 1280})")));

	// The count comes first so that an extra field would be noticed; the lookups below find only
	// what they ask for.
	ASSERT_EQ(Struct.Fields.Num(), 3);
	EXPECT_EQ(Field(Struct, TEXT("width")).GetKindCase(), EKind::NumberValue);
	EXPECT_EQ(Field(Struct, TEXT("width")).NumberValue, 1280.0);
	EXPECT_EQ(Field(Struct, TEXT("ghost")).GetKindCase(), EKind::BoolValue);
	EXPECT_TRUE(Field(Struct, TEXT("ghost")).BoolValue);

	const FZizevaGoogleProtobufValue& Metadata = Field(Struct, TEXT("metadata"));
	// Nested values sit behind a pointer that belongs to the kind. Both the kind and the pointer
	// are asserted before it is followed, since an EXPECT would carry on into a null dereference.
	ASSERT_EQ(Metadata.GetKindCase(), EKind::StructValue);
	ASSERT_TRUE(Metadata.StructValue.IsValid());
	ASSERT_EQ(Metadata.StructValue->Fields.Num(), 1);
	EXPECT_EQ(Field(*Metadata.StructValue, TEXT("kind")).GetKindCase(), EKind::StringValue);
	EXPECT_EQ(Field(*Metadata.StructValue, TEXT("kind")).StringValue, TEXT("viewport"));
}

TEST(ZizevaJsonToStruct, EmptyInputsGiveEmptyStructsAndNullsStayFields)
{
	// A null pointer and an object without members give the same result, so callers need no check
	// of their own before converting.
	EXPECT_EQ(ZizevaJsonToStruct(nullptr).Fields.Num(), 0);
	EXPECT_EQ(ZizevaJsonToStruct(MakeShared<FJsonObject>()).Fields.Num(), 0);

	TSharedPtr<FJsonObject> Object = ParseObject(TEXT(R"({"gone": null, "empty": {}, "list": []})"));
	// JSON text can only produce a null value object, not a null pointer in the map, so this entry
	// is added by hand. With the three parsed members it makes the four fields counted below.
	Object->Values.Add(TEXT("unset"), TSharedPtr<FJsonValue>());
	const FZizevaGoogleProtobufStruct Struct = ZizevaJsonToStruct(Object);

	ASSERT_EQ(Struct.Fields.Num(), 4);
	// Both kinds of null must come out as a NullValue field. Dropping them would lose the
	// difference between a member that is null and one that is not there. 0 is protobuf's only
	// NullValue number.
	for (const TCHAR* Name : { TEXT("gone"), TEXT("unset") })
	{
		EXPECT_EQ(Field(Struct, Name).GetKindCase(), EKind::NullValue) << TCHAR_TO_UTF8(Name);
		EXPECT_EQ(Field(Struct, Name).NullValue, 0);
	}
	// An empty object is an empty Struct, and an empty array an empty list, not null.
	ASSERT_EQ(Field(Struct, TEXT("empty")).GetKindCase(), EKind::StructValue);
	EXPECT_EQ(Field(Struct, TEXT("empty")).StructValue->Fields.Num(), 0);
	ASSERT_EQ(Field(Struct, TEXT("list")).GetKindCase(), EKind::ListValue);
	EXPECT_EQ(Field(Struct, TEXT("list")).ListValue->Values.Num(), 0);

	// An object value that holds no object still becomes a struct value.
	TSharedPtr<FJsonObject> Hollow = MakeShared<FJsonObject>();
	// Here the value exists and says it is an object, but its object pointer is null. The result
	// must still point to an empty Struct, so that readers may follow StructValue once they have
	// seen the kind.
	Hollow->Values.Add(TEXT("inner"), MakeShared<FJsonValueObject>(TSharedPtr<FJsonObject>()));
	const FZizevaGoogleProtobufStruct HollowStruct = ZizevaJsonToStruct(Hollow);
	ASSERT_EQ(Field(HollowStruct, TEXT("inner")).GetKindCase(), EKind::StructValue);
	ASSERT_TRUE(Field(HollowStruct, TEXT("inner")).StructValue.IsValid());
	EXPECT_EQ(Field(HollowStruct, TEXT("inner")).StructValue->Fields.Num(), 0);
}

TEST(ZizevaJsonToStruct, ArraysKeepOrderAndNesting)
{
	const FZizevaGoogleProtobufStruct Struct = ZizevaJsonToStruct(ParseObject(TEXT(R"({"a": [1, "a", [true], {}], "big": 9007199254740993})")));

	const FZizevaGoogleProtobufValue& List = Field(Struct, TEXT("a"));
	ASSERT_EQ(List.GetKindCase(), EKind::ListValue);
	// Refers into the list held by Struct and copies nothing. The count is asserted before the
	// indexing, as an index past the end would stop the run.
	const TArray<FZizevaGoogleProtobufValue>& Values = List.ListValue->Values;
	ASSERT_EQ(Values.Num(), 4);
	EXPECT_EQ(Values[0].GetKindCase(), EKind::NumberValue);
	EXPECT_EQ(Values[0].NumberValue, 1.0);
	// The string "a" equals the name of the field that holds the list, yet it must arrive as a
	// plain element at its own index. The nested list and the empty object after it show that
	// elements of different kinds can stand side by side.
	EXPECT_EQ(Values[1].GetKindCase(), EKind::StringValue);
	EXPECT_EQ(Values[1].StringValue, TEXT("a"));
	ASSERT_EQ(Values[2].GetKindCase(), EKind::ListValue);
	ASSERT_EQ(Values[2].ListValue->Values.Num(), 1);
	EXPECT_EQ(Values[2].ListValue->Values[0].GetKindCase(), EKind::BoolValue);
	EXPECT_TRUE(Values[2].ListValue->Values[0].BoolValue);
	ASSERT_EQ(Values[3].GetKindCase(), EKind::StructValue);
	EXPECT_EQ(Values[3].StructValue->Fields.Num(), 0);

	// Integers become doubles, with a double's precision.
	EXPECT_EQ(Field(Struct, TEXT("big")).NumberValue, 9007199254740992.0);
}

TEST(ZizevaJsonToStruct, ResultSharesNothingWithTheInput)
{
	TSharedPtr<FJsonObject> Object = ParseObject(TEXT(R"({"facts": {"pass": "beauty"}, "keys": ["a"]})"));
	const FZizevaGoogleProtobufStruct Struct = ZizevaJsonToStruct(Object);

	// The nested object is changed first, while it can still be reached through its parent. If the
	// result shared it, "depth" would show up below. Emptying the map and dropping the pointer
	// then release the input, so the checks read only what the result itself owns.
	Object->GetObjectField(TEXT("facts"))->SetStringField(TEXT("pass"), TEXT("depth"));
	Object->Values.Empty();
	Object.Reset();

	EXPECT_EQ(Field(*Field(Struct, TEXT("facts")).StructValue, TEXT("pass")).StringValue, TEXT("beauty"));
	// Covers the array path, which builds its elements separately from nested objects: the string
	// must survive the release of the input array.
	EXPECT_EQ(Field(Struct, TEXT("keys")).ListValue->Values[0].StringValue, TEXT("a"));
}
