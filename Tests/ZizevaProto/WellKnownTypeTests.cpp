// The JSON-like value tree of google.protobuf.Struct, Value and ListValue: kind setters, deep copies, shared
// nested objects, moves, assignments whose source lives inside the target, and the JSON forms.

#include "ProtoDynamicCodec.h"
#include "ProtoTestSupport.h"

#include "google/protobuf/ZizevaGoogleProtobufStruct.h"
#include "google/protobuf/ZizevaGoogleProtobufTimestamp.h"
#include "zizeva/unreal/v1/ZizevaUnrealV1Sync.h"
#include "zizeva/users/v1/ZizevaUsersV1Users.h"

using namespace ZizevaProtoTest;

namespace
{
	using FValue = FZizevaGoogleProtobufValue;
	using FStruct = FZizevaGoogleProtobufStruct;
	using FListValue = FZizevaGoogleProtobufListValue;
	using EKind = EZizevaGoogleProtobufValueKindCase;
	using FStructPtr = TSharedPtr<FStruct, ESPMode::ThreadSafe>;
	using FListPtr = TSharedPtr<FListValue, ESPMode::ThreadSafe>;

	FValue Number(double Value)
	{
		FValue Result;
		Result.SetNumberValue(Value);
		return Result;
	}

	/** {"inner": {"n": 1}} as a Value. */
	FValue NestedObject()
	{
		FStructPtr Inner = MakeShared<FStruct, ESPMode::ThreadSafe>();
		Inner->Fields.Add(TEXT("n"), Number(1));
		FValue InnerValue;
		InnerValue.SetStructValue(Inner);
		FStructPtr Outer = MakeShared<FStruct, ESPMode::ThreadSafe>();
		Outer->Fields.Add(TEXT("inner"), InnerValue);
		FValue Result;
		Result.SetStructValue(Outer);
		return Result;
	}

	/** Whether only the member that the case names holds something. */
	void ExpectOnlyMember(const FValue& Value, EKind Kind)
	{
		EXPECT_EQ(Value.GetKindCase(), Kind);
		EXPECT_EQ(Value.NullValue, 0);
		EXPECT_EQ(Value.NumberValue != 0.0, Kind == EKind::NumberValue);
		EXPECT_EQ(!Value.StringValue.IsEmpty(), Kind == EKind::StringValue);
		EXPECT_EQ(Value.BoolValue, Kind == EKind::BoolValue);
		EXPECT_EQ(Value.StructValue.IsValid(), Kind == EKind::StructValue);
		EXPECT_EQ(Value.ListValue.IsValid(), Kind == EKind::ListValue);
	}

	TEST(ValueSetters, EachSetterResetsTheOtherMembers)
	{
		FValue Value;
		ExpectOnlyMember(Value, EKind::NotSet);
		Value.SetNumberValue(2.5);
		ExpectOnlyMember(Value, EKind::NumberValue);
		Value.SetStringValue(TEXT("text"));
		ExpectOnlyMember(Value, EKind::StringValue);
		Value.SetBoolValue(true);
		ExpectOnlyMember(Value, EKind::BoolValue);
		EXPECT_EQ(Value.StringValue.GetAllocatedSize(), 0u);
		Value.SetStructValue(MakeShared<FStruct, ESPMode::ThreadSafe>());
		ExpectOnlyMember(Value, EKind::StructValue);
		Value.SetListValue(MakeShared<FListValue, ESPMode::ThreadSafe>());
		ExpectOnlyMember(Value, EKind::ListValue);
		Value.ClearKind();
		ExpectOnlyMember(Value, EKind::NotSet);

		Value.SetNullValue(7);
		EXPECT_EQ(Value.GetKindCase(), EKind::NullValue);
		EXPECT_EQ(Value.NullValue, 7) << "no number is rejected";

		Value.SetStructValue(nullptr);
		EXPECT_EQ(Value.GetKindCase(), EKind::StructValue);
		EXPECT_FALSE(Value.StructValue.IsValid());

		Value.KindCase = 261;
		EXPECT_EQ(Value.GetKindCase(), EKind::NotSet) << "a case naming no member is not read as another member";
	}

	TEST(ValueSetters, SharedObjectsAreSharedAndReleasedWithTheLastReference)
	{
		FStructPtr Shared = MakeShared<FStruct, ESPMode::ThreadSafe>();
		FValue First;
		FValue Second;
		First.SetStructValue(Shared);
		Second.SetStructValue(Shared);
		Shared->Fields.Add(TEXT("seen"), Number(1));
		EXPECT_TRUE(First.StructValue->Fields.Contains(TEXT("seen")));
		EXPECT_TRUE(Second.StructValue->Fields.Contains(TEXT("seen")));

		TWeakPtr<FStruct, ESPMode::ThreadSafe> Weak = Shared;
		Shared.Reset();
		First.ClearKind();
		EXPECT_TRUE(Weak.IsValid()) << "the second value still holds it";
		Second.SetBoolValue(true);
		EXPECT_FALSE(Weak.IsValid());
	}

	TEST(ValueSetters, ArgumentMayLiveInTheTreeTheSetterReleases)
	{
		FValue Value = NestedObject();
		const FStructPtr& Inner = Value.StructValue->Fields.Find(TEXT("inner"))->StructValue;
		Value.SetStructValue(Inner);
		ASSERT_TRUE(Value.StructValue.IsValid());
		EXPECT_TRUE(Value.StructValue->Fields.Contains(TEXT("n")));

		FValue Text;
		FListPtr List = MakeShared<FListValue, ESPMode::ThreadSafe>();
		FValue Element;
		Element.SetStringValue(TEXT("element text long enough to own a buffer"));
		List->Values.Add(Element);
		Text.SetListValue(List);
		List.Reset();
		Text.SetStringValue(Text.ListValue->Values[0].StringValue);
		EXPECT_EQ(Text.StringValue, FString(TEXT("element text long enough to own a buffer")));
		EXPECT_FALSE(Text.ListValue.IsValid());
	}

	TEST(ValueCopies, AreDeepAtEveryDepth)
	{
		const FValue Source = NestedObject();
		FValue Copy = Source;
		FStruct& CopiedInner = *Copy.StructValue->Fields.Find(TEXT("inner"))->StructValue;
		CopiedInner.Fields.Add(TEXT("added"), Number(2));
		const FStruct& SourceInner = *Source.StructValue->Fields.Find(TEXT("inner"))->StructValue;
		EXPECT_FALSE(SourceInner.Fields.Contains(TEXT("added")));
		EXPECT_NE(Copy.StructValue.Get(), Source.StructValue.Get());

		// Through a message that holds a Struct field.
		FZizevaUnrealV1Marker Marker;
		Marker.SetMetadata(*Source.StructValue);
		FZizevaUnrealV1Marker MarkerCopy = Marker;
		MarkerCopy.Metadata.Fields.Find(TEXT("inner"))->StructValue->Fields.Empty();
		EXPECT_EQ(Marker.Metadata.Fields.Find(TEXT("inner"))->StructValue->Fields.Num(), 1);

		// ListValue elements.
		FListPtr List = MakeShared<FListValue, ESPMode::ThreadSafe>();
		List->Values.Add(NestedObject());
		FValue ListHolder;
		ListHolder.SetListValue(List);
		FValue ListCopy(ListHolder);
		ListCopy.ListValue->Values[0].StructValue->Fields.Empty();
		EXPECT_EQ(List->Values[0].StructValue->Fields.Num(), 1);
	}

	TEST(ValueCopies, CopyEveryMemberWhateverTheCase)
	{
		FValue Source;
		Source.SetStringValue(TEXT("kept"));
		Source.KindCase = static_cast<int32>(EKind::NumberValue);
		const FValue Copy(Source);
		EXPECT_EQ(Copy.KindCase, Source.KindCase);
		EXPECT_EQ(Copy.StringValue, Source.StringValue);
	}

	TEST(ValueAssignments, SelfAssignmentChangesNothing)
	{
		FValue Value = NestedObject();
		const FStruct* Before = Value.StructValue.Get();
		FValue& Alias = Value;
		Value = Alias;
		EXPECT_EQ(Value.StructValue.Get(), Before);
		Value = MoveTemp(Alias);
		EXPECT_EQ(Value.StructValue.Get(), Before);
		EXPECT_EQ(Value.GetKindCase(), EKind::StructValue);

		FStruct Object = *Value.StructValue;
		FStruct& ObjectAlias = Object;
		Object = ObjectAlias;
		Object = MoveTemp(ObjectAlias);
		EXPECT_EQ(Object.Fields.Num(), 1);
	}

	// The source lives inside the target's own tree, which the assignment releases.
	TEST(ValueAssignments, SourceInsideTheTargetsTree)
	{
		{
			FValue Value = NestedObject();
			Value = *Value.StructValue->Fields.Find(TEXT("inner"));
			ASSERT_EQ(Value.GetKindCase(), EKind::StructValue);
			EXPECT_TRUE(Value.StructValue->Fields.Contains(TEXT("n")));
		}
		{
			FValue Value = NestedObject();
			Value = MoveTemp(*Value.StructValue->Fields.Find(TEXT("inner")));
			ASSERT_EQ(Value.GetKindCase(), EKind::StructValue);
			EXPECT_TRUE(Value.StructValue->Fields.Contains(TEXT("n")));
		}
		{
			FValue Value = NestedObject();
			FStruct Outer = *Value.StructValue;
			Outer = *Outer.Fields.Find(TEXT("inner"))->StructValue;
			EXPECT_TRUE(Outer.Fields.Contains(TEXT("n")));
			EXPECT_FALSE(Outer.Fields.Contains(TEXT("inner")));
		}
		{
			FListValue List;
			FListPtr Inner = MakeShared<FListValue, ESPMode::ThreadSafe>();
			Inner->Values.Add(Number(3));
			FValue Holder;
			Holder.SetListValue(Inner);
			Inner.Reset();
			List.Values.Add(Holder);
			List = MoveTemp(*List.Values[0].ListValue);
			ASSERT_EQ(List.Values.Num(), 1);
			EXPECT_EQ(List.Values[0].NumberValue, 3.0);
		}
	}

	TEST(ValueMoves, LeaveTheCaseAndEmptyTheOwnedMembers)
	{
		FValue Source = NestedObject();
		FValue Target(MoveTemp(Source));
		EXPECT_EQ(Source.GetKindCase(), EKind::StructValue);
		EXPECT_FALSE(Source.StructValue.IsValid());
		EXPECT_TRUE(Target.StructValue.IsValid());

		FValue Text;
		Text.SetStringValue(TEXT("moved"));
		FValue Assigned;
		Assigned = MoveTemp(Text);
		EXPECT_EQ(Assigned.StringValue, FString(TEXT("moved")));
		EXPECT_TRUE(Text.StringValue.IsEmpty());
		EXPECT_EQ(Text.GetKindCase(), EKind::StringValue);
	}

	TEST(ValueReset, ReleasesTheLastReference)
	{
		FValue Value = NestedObject();
		TWeakPtr<FStruct, ESPMode::ThreadSafe> Weak = Value.StructValue;
		Value.Reset();
		EXPECT_FALSE(Weak.IsValid());
		ExpectOnlyMember(Value, EKind::NotSet);
	}

	// JSON forms ---------------------------------------------------------------------------------------------

	TEST(ValueJson, EachJsonValueGivesItsKind)
	{
		struct FCase
		{
			const char* Json;
			EKind Kind;
		};
		const FCase Cases[] = {
			{"null", EKind::NullValue},
			{"1.5", EKind::NumberValue},
			{R"("text")", EKind::StringValue},
			{"true", EKind::BoolValue},
			{"{}", EKind::StructValue},
			{"[]", EKind::ListValue},
		};
		for (const FCase& Case : Cases)
		{
			const FValue Value = DecodeJson<FValue>(Case.Json);
			ExpectOnlyMember(Value, Case.Kind);
			EXPECT_EQ(Utf8(Value.ToJson()), std::string(Case.Json));
		}
		EXPECT_EQ(DecodeJson<FValue>("{}").StructValue->Fields.Num(), 0);
		EXPECT_EQ(DecodeJson<FValue>("[]").ListValue->Values.Num(), 0);
	}

	TEST(ValueJson, ValueWithoutKindHasNoJsonButAnEmptyBinaryForm)
	{
		const FValue Empty;
		EXPECT_EQ(HexOf(Empty), std::string());
		EXPECT_TRUE(Empty.ToJson().IsEmpty());

		FStruct Holder;
		Holder.Fields.Add(TEXT("empty"), Empty);
		EXPECT_TRUE(Holder.ToJson().IsEmpty());

		FValue Dangling;
		Dangling.SetStructValue(nullptr);
		EXPECT_EQ(HexOf(Dangling), std::string()) << "a struct case without an object is written without member";

		FValue NumberWithLeftover = Number(2);
		NumberWithLeftover.StringValue = TEXT("ignored");
		EXPECT_EQ(Utf8(NumberWithLeftover.ToJson()), std::string("2"));
	}

	TEST(ValueJson, NestedDocumentRoundTrips)
	{
		const char* Json = R"({"a":[1,"two",true,null,{"b":[]}],"c":{"d":-0.5}})";
		const FStruct Decoded = DecodeJson<FStruct>(Json);
		const FStruct Again = DecodeHex<FStruct>(HexOf(Decoded));
		const FStruct FromOwnJson = DecodeJson<FStruct>(Utf8(Again.ToJson()).c_str());
		EXPECT_EQ(HexOf(FromOwnJson), HexOf(Decoded));
		const FValue& List = *Decoded.Fields.Find(TEXT("a"));
		ASSERT_EQ(List.GetKindCase(), EKind::ListValue);
		ASSERT_EQ(List.ListValue->Values.Num(), 5);
		EXPECT_EQ(List.ListValue->Values[1].StringValue, FString(TEXT("two")));
		EXPECT_EQ(List.ListValue->Values[3].GetKindCase(), EKind::NullValue);
	}

	TEST(WellKnownJson, TimestampsAreTextInUtc)
	{
		FZizevaGoogleProtobufTimestamp Time;
		Time.Seconds = 1700000000;
		Time.Nanos = 500000000;
		EXPECT_EQ(Utf8(Time.ToJson()), std::string(R"("2023-11-14T22:13:20.500Z")"));
		const FZizevaGoogleProtobufTimestamp Decoded = DecodeJson<FZizevaGoogleProtobufTimestamp>(R"("2023-11-14T22:13:20.500Z")");
		EXPECT_EQ(Decoded.Seconds, 1700000000);
		EXPECT_EQ(Decoded.Nanos, 500000000);

		FZizevaUsersV1User User;
		User.SetLastLoginAt(FZizevaGoogleProtobufTimestamp());
		EXPECT_EQ(Utf8(User.ToJson()), std::string(R"({"lastLoginAt":"1970-01-01T00:00:00Z"})"));
	}

	// A document as deep as the JSON reader takes is written too: 50 objects nested through Values are 100
	// message levels, beyond the 64 that the library's JSON printer stopped at.
	TEST(ValueJson, AStructNestedOneHundredMessageLevelsWritesAndReadsBack)
	{
		FStruct Root;
		FStruct* Level = &Root;
		for (int32 Depth = 1; Depth < 50; ++Depth)
		{
			FValue Holder;
			Holder.SetStructValue(MakeShared<FStruct, ESPMode::ThreadSafe>());
			// The map keeps a copy, and its Struct is the one to fill next.
			Level = Level->Fields.Add(FString::Printf(TEXT("d%d"), Depth), Holder).StructValue.Get();
		}
		Level->Fields.Add(TEXT("leaf"), Number(7));

		const FString Json = Root.ToJson();
		ASSERT_FALSE(Json.IsEmpty());
		EXPECT_TRUE(FDynamicCodec::ToJson(FStruct::StaticProtoDesc(), &Root).IsEmpty()) << "the library's printer stopped at 64 levels";
		FStruct Back;
		ASSERT_TRUE(FStruct::FromJson(Json, Back));
		EXPECT_EQ(Utf8(Back.ToJson()), Utf8(Json));
		const FStruct* Deepest = &Back;
		for (int32 Depth = 1; Depth < 50; ++Depth)
		{
			const FValue* Holder = Deepest->Fields.Find(FString::Printf(TEXT("d%d"), Depth));
			ASSERT_TRUE(Holder && Holder->StructValue.IsValid()) << Depth;
			Deepest = Holder->StructValue.Get();
		}
		ASSERT_NE(Deepest->Fields.Find(TEXT("leaf")), nullptr);
		EXPECT_EQ(Deepest->Fields.Find(TEXT("leaf"))->NumberValue, 7.0);
	}
}
