// The reflection the header tool generates: type names and paths, class flags, the property table
// (kinds, offsets, flags, metadata), enums with display names, struct operations, and functions with the
// properties of their parameters.

#include "UObjectTestFixture.h"

#include "StandIn/StandInFunctions.h"
#include "UObject/Package.h"
#include "UObject/UnrealType.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	std::string Str(const FString& Value)
	{
		return std::string(TCHAR_TO_UTF8(*Value));
	}
}

TEST(UObjectReflection, TypesHaveTheEngineNamesAndPaths)
{
	UScriptStruct* Rule = FFixtureRule::StaticStruct();
	EXPECT_EQ(Rule, StaticStruct<FFixtureRule>());
	EXPECT_EQ(Str(Rule->GetName()), "FixtureRule");
	EXPECT_EQ(Str(Rule->GetStructCPPName()), "FFixtureRule");
	EXPECT_EQ(Str(Rule->GetPathName()), "/Script/UObjectTests.FixtureRule");
	EXPECT_EQ(Rule->GetStructureSize(), (int32)sizeof(FFixtureRule));
	EXPECT_EQ(Rule->GetClass(), UScriptStruct::StaticClass());
	EXPECT_EQ(Str(Rule->GetMetaData(TEXT("BlueprintType"))), "true");
	EXPECT_EQ(Str(Rule->GetMetaData(TEXT("ToolTip"))), "One rule.\nThe first match decides.");
	EXPECT_EQ(Str(Rule->GetMetaData(TEXT("ModuleRelativePath"))), "UObjectTestFixture.h");

	UScriptStruct* Derived = FFixtureDerivedRule::StaticStruct();
	EXPECT_EQ(Derived->GetSuperStruct(), Rule);
	EXPECT_TRUE(Derived->IsChildOf(Rule));
	EXPECT_FALSE(Rule->IsChildOf(Derived));
	EXPECT_NE(Derived->FindPropertyByName(TEXT("Pattern")), nullptr) << "inherited members are found";

	UScriptStruct* Node = FixtureTypes::FFixtureTreeNode::StaticStruct();
	EXPECT_EQ(Str(Node->GetStructCPPName()), "FFixtureTreeNode");
	FArrayProperty* Children = CastField<FArrayProperty>(Node->FindPropertyByName(TEXT("Children")));
	ASSERT_NE(Children, nullptr);
	EXPECT_EQ(CastFieldChecked<FStructProperty>(Children->Inner)->Struct, Node) << "a struct holding its own type refers to itself";

	UClass* Settings = UFixtureSettings::StaticClass();
	EXPECT_EQ(Str(Settings->GetName()), "FixtureSettings");
	EXPECT_EQ(Str(Settings->GetStructCPPName()), "UFixtureSettings");
	EXPECT_EQ(Str(Settings->GetPathName()), "/Script/UObjectTests.FixtureSettings");
	EXPECT_EQ(Str(Settings->GetOuter()->GetPathName()), "/Script/UObjectTests");
	EXPECT_EQ(Settings->GetOuter()->GetClass(), UPackage::StaticClass());
	EXPECT_EQ(Settings->GetSuperClass(), UDeveloperSettings::StaticClass());
	EXPECT_EQ(UDeveloperSettings::StaticClass()->GetSuperClass(), UObject::StaticClass());
	EXPECT_EQ(Str(UDeveloperSettings::StaticClass()->GetPathName()), "/Script/DeveloperSettings.DeveloperSettings");
	EXPECT_EQ(Str(UObject::StaticClass()->GetPathName()), "/Script/CoreUObject.Object");
	EXPECT_EQ(UClass::StaticClass()->GetClass(), UClass::StaticClass());
	EXPECT_TRUE(Settings->IsChildOf(UObject::StaticClass()));
	EXPECT_TRUE(Settings->IsChildOf<UDeveloperSettings>());
	EXPECT_FALSE(UFixturePreferences::StaticClass()->IsChildOf(Settings));

	EXPECT_EQ(StaticEnum<EFixtureEnvironment>()->GetPathName(), FString(TEXT("/Script/UObjectTests.EFixtureEnvironment")));
	EXPECT_EQ(StaticEnum<EFixtureEnvironment>()->CppType, FString(TEXT("EFixtureEnvironment")));

	// Found by path before and after first use.
	EXPECT_EQ(FindObject<UClass>(nullptr, TEXT("/Script/UObjectTests.FixturePreferences")), UFixturePreferences::StaticClass());
	EXPECT_EQ(FindObject<UScriptStruct>(nullptr, TEXT("/Script/UObjectTests.FixtureDerivedRule")), Derived);
	EXPECT_EQ(FindObject<UClass>(nullptr, TEXT("/Script/UObjectTests.FixtureRule")), nullptr) << "the class filter applies";
}

TEST(UObjectReflection, ClassFlagsAndConfigNamesFollowTheSpecifiers)
{
	struct FCase
	{
		UClass* Class;
		const char* ConfigName;
		EClassFlags Set;
		EClassFlags Clear;
	};
	const FCase Cases[] = {
		{UFixtureSettings::StaticClass(), "Engine", CLASS_Config | CLASS_DefaultConfig | CLASS_Native, CLASS_Abstract},
		{UFixturePreferences::StaticClass(), "EditorPerProjectUserSettings", CLASS_Config | CLASS_Native, CLASS_DefaultConfig | CLASS_Abstract},
		{UDeveloperSettings::StaticClass(), "None", CLASS_Abstract | CLASS_Native, CLASS_Config},
		{UFixtureListener::StaticClass(), "None", CLASS_Native, CLASS_Config | CLASS_Abstract},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Str(Case.Class->GetName()));
		EXPECT_EQ(Str(Case.Class->ClassConfigName.ToString()), Case.ConfigName);
		EXPECT_TRUE(Case.Class->HasAllClassFlags(Case.Set));
		EXPECT_FALSE(Case.Class->HasAnyClassFlags(Case.Clear));
	}
	EXPECT_EQ(UFixtureSettings::StaticClass()->GetConfigName(), GEngineIni);
	EXPECT_EQ(UFixturePreferences::StaticClass()->GetConfigName(), GEditorPerProjectIni);
	EXPECT_EQ(Str(UFixtureSettings::StaticClass()->GetMetaData(TEXT("DisplayName"))), "Fixture Settings");
	EXPECT_EQ(Str(UFixtureSettings::StaticClass()->GetMetaData(TEXT("IncludePath"))), "UObjectTestFixture.h");
}

TEST(UObjectReflection, PropertyTableMatchesTheMembers)
{
	UFixtureSettings* Settings = NewObject<UFixtureSettings>();
	struct FCase
	{
		const TCHAR* Name;
		FFieldClass* Kind;
		const void* Member;
		EPropertyFlags Flags;
	};
	const EPropertyFlags Public = CPF_NativeAccessSpecifierPublic;
	const FCase Cases[] = {
		{TEXT("bEnabled"), FBoolProperty::StaticClass(), &Settings->bEnabled, CPF_Config | CPF_Edit | Public},
		{TEXT("LongEdge"), FIntProperty::StaticClass(), &Settings->LongEdge, CPF_Config | CPF_Edit | CPF_AdvancedDisplay | Public},
		{TEXT("BigNumber"), FInt64Property::StaticClass(), &Settings->BigNumber, CPF_Config | Public},
		{TEXT("SmallNumber"), FByteProperty::StaticClass(), &Settings->SmallNumber, CPF_Config},
		{TEXT("Share"), FFloatProperty::StaticClass(), &Settings->Share, CPF_Config},
		{TEXT("Precise"), FDoubleProperty::StaticClass(), &Settings->Precise, CPF_Config},
		{TEXT("Url"), FStrProperty::StaticClass(), &Settings->Url, CPF_Config | CPF_Edit},
		{TEXT("Tag"), FNameProperty::StaticClass(), &Settings->Tag, CPF_Config},
		{TEXT("Title"), FTextProperty::StaticClass(), &Settings->Title, CPF_Config},
		{TEXT("Environment"), FEnumProperty::StaticClass(), &Settings->Environment, CPF_Config | CPF_Edit},
		{TEXT("Wide"), FEnumProperty::StaticClass(), &Settings->Wide, CPF_Config},
		{TEXT("Passes"), FArrayProperty::StaticClass(), &Settings->Passes, CPF_Config},
		{TEXT("Rules"), FArrayProperty::StaticClass(), &Settings->Rules, CPF_Config | CPF_Edit},
		{TEXT("DefaultRule"), FStructProperty::StaticClass(), &Settings->DefaultRule, CPF_Config},
		{TEXT("Graph"), FStructProperty::StaticClass(), &Settings->Graph, CPF_Config},
		{TEXT("Environments"), FArrayProperty::StaticClass(), &Settings->Environments, CPF_Config},
		{TEXT("bBitFlag"), FBoolProperty::StaticClass(), nullptr, CPF_Config},
		{TEXT("Target"), FObjectProperty::StaticClass(), &Settings->Target, CPF_Transient | CPF_UObjectWrapper},
		{TEXT("WeakTarget"), FWeakObjectProperty::StaticClass(), &Settings->WeakTarget, CPF_None},
		{TEXT("Counts"), FMapProperty::StaticClass(), &Settings->Counts, CPF_None},
		{TEXT("Names"), FSetProperty::StaticClass(), &Settings->Names, CPF_None},
		{TEXT("NotConfig"), FIntProperty::StaticClass(), &Settings->NotConfig, CPF_Edit | CPF_EditConst},
	};

	// Declaration order, then nothing more: UDeveloperSettings reflects no property.
	TArray<FString> Order;
	for (TFieldIterator<FProperty> It(UFixtureSettings::StaticClass()); It; ++It)
	{
		Order.Add(It->GetName());
	}
	ASSERT_EQ(Order.Num(), (int32)UE_ARRAY_COUNT(Cases));
	for (int32 Index = 0; Index < Order.Num(); ++Index)
	{
		const FCase& Case = Cases[Index];
		SCOPED_TRACE(Str(Case.Name));
		EXPECT_EQ(Order[Index], FString(Case.Name));
		FProperty* Property = UFixtureSettings::StaticClass()->FindPropertyByName(Case.Name);
		ASSERT_NE(Property, nullptr);
		EXPECT_EQ(Property->GetClass(), Case.Kind);
		EXPECT_TRUE(Property->HasAllPropertyFlags(Case.Flags));
		EXPECT_EQ(Property->HasAnyPropertyFlags(CPF_Config), (Case.Flags & CPF_Config) != 0);
		EXPECT_EQ(Property->GetOwnerClass(), UFixtureSettings::StaticClass());
		if (Case.Member)
		{
			EXPECT_EQ(Property->ContainerPtrToValuePtr<void>(Settings), Case.Member) << "offset";
		}
	}
	EXPECT_EQ(UFixtureSettings::StaticClass()->FindPropertyByName(TEXT("NotReflected")), nullptr);
	EXPECT_EQ(UFixtureSettings::StaticClass()->FindPropertyByName(TEXT("longedge")), UFixtureSettings::StaticClass()->FindPropertyByName(TEXT("LongEdge"))) << "names ignore case";

	// Inner properties of containers, enums and object references.
	FEnumProperty* Environment = CastField<FEnumProperty>(UFixtureSettings::StaticClass()->FindPropertyByName(TEXT("Environment")));
	EXPECT_EQ(Environment->GetEnum(), StaticEnum<EFixtureEnvironment>());
	EXPECT_TRUE(Environment->GetUnderlyingProperty()->IsA<FByteProperty>());
	EXPECT_TRUE(CastField<FEnumProperty>(UFixtureSettings::StaticClass()->FindPropertyByName(TEXT("Wide")))->GetUnderlyingProperty()->IsA<FIntProperty>());
	FArrayProperty* Rules = CastField<FArrayProperty>(UFixtureSettings::StaticClass()->FindPropertyByName(TEXT("Rules")));
	EXPECT_EQ(Rules->Inner->GetFName(), Rules->GetFName()) << "the element property bears the array's name";
	EXPECT_EQ(CastField<FStructProperty>(Rules->Inner)->Struct, FFixtureRule::StaticStruct());
	EXPECT_EQ(Str(Rules->Inner->GetCPPType()), "FFixtureRule");
	EXPECT_EQ(CastField<FStructProperty>(UFixtureSettings::StaticClass()->FindPropertyByName(TEXT("Graph")))->Struct, FSoftObjectPath::StaticStruct());
	FMapProperty* Counts = CastField<FMapProperty>(UFixtureSettings::StaticClass()->FindPropertyByName(TEXT("Counts")));
	EXPECT_EQ(Str(Counts->KeyProp->GetName()), "Counts_Key");
	EXPECT_EQ(Str(Counts->ValueProp->GetName()), "Counts");
	EXPECT_TRUE(Counts->ValueProp->IsA<FIntProperty>());
	EXPECT_TRUE(CastField<FSetProperty>(UFixtureSettings::StaticClass()->FindPropertyByName(TEXT("Names")))->ElementProp->IsA<FNameProperty>());
	EXPECT_EQ(CastField<FObjectProperty>(UFixtureSettings::StaticClass()->FindPropertyByName(TEXT("Target")))->PropertyClass.Get(), UObject::StaticClass());
	EXPECT_TRUE(UFixtureBroadcaster::StaticClass()->FindPropertyByName(TEXT("OnChanged"))->IsA<FMulticastDelegateProperty>());
	EXPECT_TRUE(UFixtureBroadcaster::StaticClass()->FindPropertyByName(TEXT("OnChanged"))->HasAnyPropertyFlags(CPF_BlueprintAssignable));

	// The bit-field is one bit of its byte.
	FBoolProperty* BitFlag = CastField<FBoolProperty>(UFixtureSettings::StaticClass()->FindPropertyByName(TEXT("bBitFlag")));
	EXPECT_FALSE(BitFlag->IsNativeBool());
	EXPECT_FALSE(BitFlag->GetPropertyValue_InContainer(Settings));
	BitFlag->SetPropertyValue_InContainer(Settings, true);
	EXPECT_EQ(Settings->bBitFlag, 1);
	const uint8 SavedSmallNumber = Settings->SmallNumber;
	Settings->bBitFlag = 0;
	EXPECT_FALSE(BitFlag->GetPropertyValue_InContainer(Settings));
	EXPECT_EQ(Settings->SmallNumber, SavedSmallNumber) << "neighbours untouched";
}

TEST(UObjectReflection, StructBitFieldsAreFoundOnARealValue)
{
	UScriptStruct* Struct = FFixtureFlags::StaticStruct();
	FBoolProperty* First = CastField<FBoolProperty>(Struct->FindPropertyByName(TEXT("bFirst")));
	FBoolProperty* Second = CastField<FBoolProperty>(Struct->FindPropertyByName(TEXT("bSecond")));
	FBoolProperty* Wide = CastField<FBoolProperty>(Struct->FindPropertyByName(TEXT("bWide")));
	ASSERT_TRUE(First && Second && Wide);
	EXPECT_EQ(Wide->GetElementSize(), 4);

	FFixtureFlags Flags;
	EXPECT_TRUE(First->GetPropertyValue_InContainer(&Flags));
	EXPECT_FALSE(Second->GetPropertyValue_InContainer(&Flags));
	EXPECT_TRUE(Wide->GetPropertyValue_InContainer(&Flags));
	Second->SetPropertyValue_InContainer(&Flags, true);
	First->SetPropertyValue_InContainer(&Flags, false);
	Wide->SetPropertyValue_InContainer(&Flags, false);
	EXPECT_EQ(Flags.bFirst, 0);
	EXPECT_EQ(Flags.bSecond, 1);
	EXPECT_EQ(Flags.bWide, 0u);
	EXPECT_EQ(Flags.Name, TEXT("flags")) << "neighbours untouched";
}

TEST(UObjectReflection, PropertyMetadataComesFromSpecifiersAndComments)
{
	UClass* Settings = UFixtureSettings::StaticClass();
	FProperty* LongEdge = Settings->FindPropertyByName(TEXT("LongEdge"));
	EXPECT_EQ(Str(LongEdge->GetMetaData(TEXT("Category"))), "Kinds");
	EXPECT_EQ(Str(LongEdge->GetMetaData(TEXT("ClampMin"))), "0");
	EXPECT_EQ(Str(LongEdge->GetMetaData(TEXT("ClampMax"))), "4096");
	EXPECT_EQ(Str(LongEdge->GetMetaData(TEXT("ToolTip"))), "Long edge in pixels; 0 uses the preset.");
	EXPECT_EQ(Str(LongEdge->GetMetaData(TEXT("Comment"))), "/** Long edge in pixels; 0 uses the preset. */");
	EXPECT_FALSE(LongEdge->HasMetaData(TEXT("DisplayName")));
	EXPECT_EQ(Str(LongEdge->GetDisplayNameText().ToString()), "Long Edge");

	FProperty* Enabled = Settings->FindPropertyByName(TEXT("bEnabled"));
	EXPECT_EQ(Str(Enabled->GetDisplayNameText().ToString()), "Enabled") << "a bool's b prefix is dropped";
	FProperty* Toasts = UFixturePreferences::StaticClass()->FindPropertyByName(TEXT("bShowToasts"));
	EXPECT_EQ(Str(Toasts->GetDisplayNameText().ToString()), "Show success notifications");

	FProperty* GroupName = FFixtureRule::StaticStruct()->FindPropertyByName(TEXT("GroupName"));
	EXPECT_EQ(Str(GroupName->GetMetaData(TEXT("EditCondition"))), "Match == EFixtureEnvironment::Custom");
	EXPECT_TRUE(GroupName->HasMetaData(TEXT("EditConditionHides")));
	EXPECT_EQ(Str(GroupName->GetMetaData(TEXT("EditConditionHides"))), "");
	EXPECT_EQ(Str(FFixtureRule::StaticStruct()->FindPropertyByName(TEXT("Pattern"))->GetMetaData(TEXT("ToolTip"))), "Wildcard pattern, not case sensitive.");
	EXPECT_EQ(Str(Settings->FindPropertyByName(TEXT("Graph"))->GetMetaData(TEXT("AllowedClasses"))), "/Script/Engine.World");
}

TEST(UObjectReflection, EnumsKnowNamesValuesAndDisplayNames)
{
	UEnum* Enum = StaticEnum<EFixtureEnvironment>();
	ASSERT_NE(Enum, nullptr);
	EXPECT_EQ(Enum->GetCppForm(), UEnum::ECppForm::EnumClass);

	struct FCase
	{
		int64 Value;
		const char* FullName;
		const char* ShortName;
		const char* DisplayName;
	};
	const FCase Cases[] = {
		{0, "EFixtureEnvironment::Production", "Production", "Production"},
		{1, "EFixtureEnvironment::Staging", "Staging", "Staging Service"},
		{5, "EFixtureEnvironment::LocalMachine", "LocalMachine", "Local Machine"},
		{6, "EFixtureEnvironment::Custom", "Custom", "Custom URLs"},
		{7, "EFixtureEnvironment::EFixtureEnvironment_MAX", "EFixtureEnvironment_MAX", "EFixture Environment MAX"},
	};
	ASSERT_EQ(Enum->NumEnums(), (int32)UE_ARRAY_COUNT(Cases)) << "the generated _MAX entry counts";
	for (int32 Index = 0; Index < Enum->NumEnums(); ++Index)
	{
		const FCase& Case = Cases[Index];
		SCOPED_TRACE(Case.FullName);
		EXPECT_EQ(Enum->GetValueByIndex(Index), Case.Value);
		EXPECT_EQ(Str(Enum->GetNameByIndex(Index).ToString()), Case.FullName);
		EXPECT_EQ(Str(Enum->GetNameStringByValue(Case.Value)), Case.ShortName);
		EXPECT_EQ(Str(Enum->GetDisplayNameTextByValue(Case.Value).ToString()), Case.DisplayName);
		EXPECT_EQ(Enum->GetValueByNameString(FString(UTF8_TO_TCHAR(Case.ShortName))), Case.Value);
		EXPECT_EQ(Enum->GetValueByNameString(FString(UTF8_TO_TCHAR(Case.FullName))), Case.Value);
		EXPECT_TRUE(Enum->IsValidEnumValue(Case.Value));
	}
	EXPECT_EQ(Enum->GetMaxEnumValue(), 7);
	EXPECT_EQ(Enum->GetValueByNameString(TEXT("staging")), 1) << "names ignore case";
	EXPECT_EQ(Enum->GetValueByNameString(TEXT("staging"), EGetByNameFlags::CaseSensitive), INDEX_NONE);
	EXPECT_EQ(Enum->GetValueByNameString(TEXT("Nope")), INDEX_NONE);
	EXPECT_EQ(Enum->GetValueByNameString(TEXT("")), INDEX_NONE);
	EXPECT_FALSE(Enum->IsValidEnumValue(2));
	EXPECT_EQ(Str(Enum->GetNameStringByValue(2)), "");
	EXPECT_TRUE(Enum->GetDisplayNameTextByValue(2).IsEmpty());

	EXPECT_EQ(Str(Enum->GetMetaData(TEXT("ToolTip"))), "Which deployment the fixture talks to.");
	EXPECT_EQ(Str(Enum->GetMetaData(TEXT("ToolTip"), 0)), "The public service.");
	EXPECT_EQ(Str(Enum->GetMetaData(TEXT("ToolTip"), 3)), "Enter the \"URLs\" below.");
	EXPECT_EQ(Str(Enum->GetMetaData(TEXT("Name"), 2)), "EFixtureEnvironment::LocalMachine");
	EXPECT_FALSE(Enum->HasMetaData(TEXT("DisplayName"), 2));
	EXPECT_EQ(Str(UEnum::GetValueAsString(EFixtureEnvironment::Custom)), "EFixtureEnvironment::Custom");

	UEnum* Wide = StaticEnum<EFixtureWide>();
	EXPECT_EQ(Wide->GetValueByNameString(TEXT("Negative")), -2);
	EXPECT_EQ(Wide->GetMaxEnumValue(), 100001);
	EXPECT_EQ(Str(Wide->GetNameStringByIndex(2)), "EFixtureWide_MAX");
}

TEST(UObjectReflection, StructOperationsWorkOnRawMemory)
{
	UScriptStruct* Struct = FFixtureRule::StaticStruct();
	alignas(FFixtureRule) uint8 A[sizeof(FFixtureRule)];
	alignas(FFixtureRule) uint8 B[sizeof(FFixtureRule)];
	Struct->InitializeStruct(A);
	Struct->InitializeStruct(B);
	FFixtureRule& RuleA = *(FFixtureRule*)A;
	FFixtureRule& RuleB = *(FFixtureRule*)B;
	EXPECT_EQ(RuleA.Match, EFixtureEnvironment::Staging) << "default member initializers run";
	EXPECT_TRUE(Struct->CompareScriptStruct(A, B, 0));

	RuleA.Pattern = TEXT("GEO/*");
	RuleA.Weights = {1, 2, 3};
	EXPECT_FALSE(Struct->CompareScriptStruct(A, B, 0));
	Struct->CopyScriptStruct(B, A);
	EXPECT_EQ(RuleB.Pattern, FString(TEXT("GEO/*")));
	EXPECT_EQ(RuleB.Weights.Num(), 3);
	EXPECT_TRUE(Struct->CompareScriptStruct(A, B, 0));

	RuleB.Pattern = TEXT("geo/*");
	EXPECT_FALSE(Struct->CompareScriptStruct(A, B, 0)) << "a change of letter case is a change";

	Struct->ClearScriptStruct(B);
	EXPECT_TRUE(RuleB.Pattern.IsEmpty());
	EXPECT_EQ(RuleB.Weights.Num(), 0);
	Struct->DestroyStruct(A);
	Struct->DestroyStruct(B);

	// The generated operations of a derived struct construct the whole struct.
	UScriptStruct* Derived = FFixtureDerivedRule::StaticStruct();
	alignas(FFixtureDerivedRule) uint8 C[sizeof(FFixtureDerivedRule)];
	Derived->InitializeStruct(C);
	EXPECT_EQ(((FFixtureDerivedRule*)C)->Scale, 1.5f);
	EXPECT_EQ(((FFixtureDerivedRule*)C)->Match, EFixtureEnvironment::Staging);
	Derived->DestroyStruct(C);
}

TEST(UObjectReflection, HeaderToolReadsNestedTypesConditionsAndTrickyText)
{
	UClass* Outer = UFixtureOuter::StaticClass();
	TArray<FString> Names;
	for (TFieldIterator<FProperty> It(Outer); It; ++It)
	{
		Names.Add(It->GetName());
	}
	EXPECT_EQ(Str(FString::Join(Names, TEXT(" "))), "Inner InnersByName EditorOnlyNote PrivateCount");

	UScriptStruct* Inner = UFixtureOuter::FInner::StaticStruct();
	EXPECT_EQ(Str(Inner->GetStructCPPName()), "FInner");
	EXPECT_EQ(CastField<FStructProperty>(Outer->FindPropertyByName(TEXT("Inner")))->Struct, Inner);
	FMapProperty* Map = CastField<FMapProperty>(Outer->FindPropertyByName(TEXT("InnersByName")));
	ASSERT_NE(Map, nullptr);
	EXPECT_EQ(CastField<FStructProperty>(CastField<FArrayProperty>(Map->ValueProp)->Inner)->Struct, Inner);

	FProperty* InnerProperty = Outer->FindPropertyByName(TEXT("Inner"));
	EXPECT_EQ(Str(InnerProperty->GetMetaData(TEXT("Category"))), "Nested");
	EXPECT_EQ(Str(InnerProperty->GetMetaData(TEXT("ToolTip"))), "Braces { and ( inside strings are text");
	EXPECT_EQ(Str(InnerProperty->GetDisplayNameText().ToString()), "Inner value");
	EXPECT_EQ(Str(InnerProperty->GetMetaData(TEXT("Comment"))), "// A comment that mentions UPROPERTY(Config) int32 NotAProperty; is only a comment.");

	FProperty* EditorOnly = Outer->FindPropertyByName(TEXT("EditorOnlyNote"));
	EXPECT_TRUE(EditorOnly->HasAnyPropertyFlags(CPF_EditorOnly));
	UFixtureOuter* Object = NewObject<UFixtureOuter>();
	EXPECT_EQ(Str(*EditorOnly->ContainerPtrToValuePtr<FString>(Object)), "UCLASS(\"not markup\")");

	FProperty* Private = Outer->FindPropertyByName(TEXT("PrivateCount"));
	EXPECT_TRUE(Private->HasAnyPropertyFlags(CPF_NativeAccessSpecifierPrivate));
	EXPECT_EQ(*Private->ContainerPtrToValuePtr<int32>(Object), 4);
}

TEST(UObjectReflection, ProcessEventCallsAFunctionWithItsParametersLaidOutAsAStruct)
{
	UFixtureQuietListener* Listener = NewObject<UFixtureQuietListener>(GetTransientPackage(), TEXT("ReflectedListener"));

	// Found by name in any case, and through the class a function is inherited by.
	UFunction* Twice = Listener->FindFunction(TEXT("twice"));
	ASSERT_NE(Twice, nullptr);
	EXPECT_EQ(Twice->GetClass(), UFunction::StaticClass());
	EXPECT_EQ(Twice->GetOuterUClass(), UFixtureListener::StaticClass());
	EXPECT_EQ(UFixtureQuietListener::StaticClass()->FindFunctionByName(TEXT("Twice"), EIncludeSuperFlag::ExcludeSuper), nullptr);
	EXPECT_TRUE(Twice->HasAnyFunctionFlags(FUNC_Native | FUNC_Const));
	EXPECT_FALSE(Twice->HasAnyFunctionFlags(FUNC_Static));
	struct FTwiceParms
	{
		int32 Input;
		int32 ReturnValue;
	} TwiceParms{21, 0};
	EXPECT_EQ(Twice->ParmsSize, sizeof(FTwiceParms));
	Listener->ProcessEvent(Twice, &TwiceParms);
	EXPECT_EQ(TwiceParms.ReturnValue, 42);

	// A protected function runs too, and its out parameters come back in the block.
	UFunction* Split = Listener->FindFunctionChecked(TEXT("SplitAtComma"));
	EXPECT_TRUE(Split->HasAnyFunctionFlags(FUNC_Protected | FUNC_BlueprintCallable));
	struct FSplitParms
	{
		FString Text;
		FString OutLeft;
		FString OutRight;
		bool ReturnValue;
	} SplitParms{TEXT("left,right"), FString(), FString(), false};
	Listener->ProcessEvent(Split, &SplitParms);
	EXPECT_TRUE(SplitParms.ReturnValue);
	EXPECT_EQ(Str(SplitParms.OutLeft), "left");
	EXPECT_EQ(Str(SplitParms.OutRight), "right");
	ASSERT_EQ(Listener->Calls.Num(), 1);
	EXPECT_EQ(Str(Listener->Calls[0]), "ReflectedListener:Split:left,right");

	// A static function is called on the class default object.
	UFunction* Joined = UFixtureListener::StaticClass()->FindFunctionByName(TEXT("Joined"));
	ASSERT_NE(Joined, nullptr);
	EXPECT_TRUE(Joined->HasAnyFunctionFlags(FUNC_Static | FUNC_BlueprintPure));
	struct FJoinedParms
	{
		TArray<FString> Parts;
		FString Separator;
		FString ReturnValue;
	} JoinedParms{{TEXT("a"), TEXT("b"), TEXT("c")}, TEXT("+"), FString()};
	UFixtureListener::StaticClass()->GetDefaultObject()->ProcessEvent(Joined, &JoinedParms);
	EXPECT_EQ(Str(JoinedParms.ReturnValue), "a+b+c");

	// Only UFUNCTIONs are reflected.
	EXPECT_EQ(Listener->FindFunction(TEXT("OnNative")), nullptr);
	EXPECT_EQ(Listener->FindFunction(TEXT("Missing")), nullptr);
}

TEST(UObjectReflection, AFunctionsPropertiesAreItsParametersAtTheirPlacesInTheBlock)
{
	struct FExpected
	{
		const char* Name;
		FFieldClass* Kind;
		int32 Offset;
		int32 Size;
		EPropertyFlags Flags;
	};
	struct FCase
	{
		const TCHAR* Function;
		/** Where the last parameter ends: the padding of a struct of them after it is not counted. */
		int32 ParmsSize;
		TArray<FExpected> Parameters;
	};
	// A const reference is an input passed by reference; a const FString reference a plain input.
	const EPropertyFlags ConstRef = CPF_Parm | CPF_ConstParm | CPF_ReferenceParm | CPF_OutParm;
	const EPropertyFlags Result = CPF_Parm | CPF_OutParm | CPF_ReturnParm;
	struct FTwice
	{
		int32 Input;
		int32 ReturnValue;
	};
	struct FSplit
	{
		FString Text;
		FString OutLeft;
		FString OutRight;
		bool ReturnValue;
	};
	struct FJoined
	{
		TArray<FString> Parts;
		FString Separator;
		FString ReturnValue;
	};
	struct FDefault
	{
		TSubclassOf<UFixtureListener> Class;
		const UObject* Outer;
		bool bExact;
		UObject* ReturnValue;
	};
	struct FOnValue
	{
		int32 Value;
		FString Text;
	};
	const FCase Cases[] = {
		{TEXT("Twice"), (int32)(offsetof(FTwice, ReturnValue) + sizeof(int32)),
			{{"Input", FIntProperty::StaticClass(), (int32)offsetof(FTwice, Input), 4, CPF_Parm},
				{"ReturnValue", FIntProperty::StaticClass(), (int32)offsetof(FTwice, ReturnValue), 4, Result}}},
		{TEXT("SplitAtComma"), (int32)(offsetof(FSplit, ReturnValue) + sizeof(bool)),
			{{"Text", FStrProperty::StaticClass(), 0, (int32)sizeof(FString), CPF_Parm},
				{"OutLeft", FStrProperty::StaticClass(), (int32)sizeof(FString), (int32)sizeof(FString), CPF_Parm | CPF_OutParm},
				{"OutRight", FStrProperty::StaticClass(), 2 * (int32)sizeof(FString), (int32)sizeof(FString), CPF_Parm | CPF_OutParm},
				{"ReturnValue", FBoolProperty::StaticClass(), 3 * (int32)sizeof(FString), 1, Result}}},
		{TEXT("Joined"), (int32)(offsetof(FJoined, ReturnValue) + sizeof(FString)),
			{{"Parts", FArrayProperty::StaticClass(), 0, (int32)sizeof(TArray<FString>), ConstRef},
				{"Separator", FStrProperty::StaticClass(), (int32)sizeof(TArray<FString>), (int32)sizeof(FString), CPF_Parm},
				{"ReturnValue", FStrProperty::StaticClass(), (int32)(sizeof(TArray<FString>) + sizeof(FString)), (int32)sizeof(FString), Result}}},
		{TEXT("DefaultOfOuter"), (int32)(offsetof(FDefault, ReturnValue) + sizeof(UObject*)),
			{{"Class", FClassProperty::StaticClass(), (int32)offsetof(FDefault, Class), (int32)sizeof(UClass*), CPF_Parm | CPF_UObjectWrapper},
				{"Outer", FObjectProperty::StaticClass(), (int32)offsetof(FDefault, Outer), (int32)sizeof(UObject*), CPF_Parm},
				{"bExact", FBoolProperty::StaticClass(), (int32)offsetof(FDefault, bExact), 1, CPF_Parm | CPF_ConstParm},
				{"ReturnValue", FObjectProperty::StaticClass(), (int32)offsetof(FDefault, ReturnValue), (int32)sizeof(UObject*), Result}}},
		{TEXT("OnValue"), (int32)(offsetof(FOnValue, Text) + sizeof(FString)),
			{{"Value", FIntProperty::StaticClass(), 0, 4, CPF_Parm}, {"Text", FStrProperty::StaticClass(), (int32)offsetof(FOnValue, Text), (int32)sizeof(FString), CPF_Parm}}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Str(Case.Function));
		const UFunction* Function = UFixtureListener::StaticClass()->FindFunctionByName(Case.Function);
		ASSERT_NE(Function, nullptr);
		EXPECT_EQ(Function->ParmsSize, Case.ParmsSize);
		EXPECT_EQ(Function->NumParms, Case.Parameters.Num());
		const FExpected* Return = Case.Parameters.FindByPredicate([](const FExpected& Each) { return (Each.Flags & CPF_ReturnParm) != 0; });
		EXPECT_EQ(Function->ReturnValueOffset, Return ? Return->Offset : MAX_uint16);
		int32 Index = 0;
		for (TFieldIterator<FProperty> It(Function); It && It->HasAnyPropertyFlags(CPF_Parm); ++It, ++Index)
		{
			ASSERT_LT(Index, Case.Parameters.Num());
			const FExpected& Expected = Case.Parameters[Index];
			SCOPED_TRACE(Expected.Name);
			EXPECT_EQ(Str(It->GetName()), Expected.Name);
			EXPECT_EQ(It->GetClass(), Expected.Kind);
			EXPECT_EQ(It->GetOffset_ForUFunction(), Expected.Offset);
			EXPECT_EQ(It->GetSize(), Expected.Size);
			EXPECT_EQ(It->GetPropertyFlags() & (CPF_ParmFlags | CPF_UObjectWrapper), Expected.Flags);
		}
		EXPECT_EQ(Index, Case.Parameters.Num());
	}

	// The kinds carry what they refer to: the class of an object, the meta class of a class, the element of an array.
	const UFunction* Default = UFixtureListener::StaticClass()->FindFunctionByName(TEXT("DefaultOfOuter"));
	const FClassProperty* Class = CastField<FClassProperty>(Default->FindPropertyByName(TEXT("Class")));
	ASSERT_NE(Class, nullptr);
	EXPECT_EQ(Class->MetaClass.Get(), UFixtureListener::StaticClass());
	EXPECT_EQ(Class->PropertyClass.Get(), UClass::StaticClass());
	EXPECT_EQ(Str(Class->GetCPPType()), "TSubclassOf<UFixtureListener>");
	EXPECT_EQ(CastField<FObjectProperty>(Default->FindPropertyByName(TEXT("Outer")))->PropertyClass.Get(), UObject::StaticClass());
	const FArrayProperty* Parts = CastField<FArrayProperty>(UFixtureListener::StaticClass()->FindFunctionByName(TEXT("Joined"))->FindPropertyByName(TEXT("Parts")));
	ASSERT_NE(Parts, nullptr);
	EXPECT_NE(CastField<FStrProperty>(Parts->Inner), nullptr);

	// A class is passed in its block as the TSubclassOf holds it.
	UFixtureListener* Listener = NewObject<UFixtureListener>();
	FDefault Parms{UFixtureListener::StaticClass(), Listener, true, nullptr};
	UFixtureListener::StaticClass()->GetDefaultObject()->ProcessEvent(const_cast<UFunction*>(Default), &Parms);
	EXPECT_EQ(Parms.ReturnValue, UFixtureListener::StaticClass()->GetDefaultObject());
}

TEST(UObjectReflection, AFunctionChangeRemovesOrReplacesAFunctionWhileItLives)
{
	UClass* Listener = UFixtureListener::StaticClass();
	UClass* Quiet = UFixtureQuietListener::StaticClass();
	UFunction* Twice = Listener->FindFunctionByName(TEXT("Twice"));
	UFunction* Joined = Listener->FindFunctionByName(TEXT("Joined"));
	{
		// Asked of a derived class, the change is made where the function is declared.
		FStandInFunctionChange Removed(Quiet, TEXT("Twice"));
		EXPECT_EQ(Listener->FindFunctionByName(TEXT("Twice")), nullptr);
		EXPECT_EQ(NewObject<UFixtureQuietListener>()->FindFunction(TEXT("twice")), nullptr);
		EXPECT_EQ(Listener->FindFunctionByName(TEXT("Joined")), Joined);
	}
	EXPECT_EQ(Quiet->FindFunctionByName(TEXT("Twice")), Twice);
	{
		FStandInFunctionChange Replaced(Listener, TEXT("Twice"), Joined);
		EXPECT_EQ(Quiet->FindFunctionByName(TEXT("Twice")), Joined);
	}
	EXPECT_EQ(Listener->FindFunctionByName(TEXT("Twice")), Twice);
}
