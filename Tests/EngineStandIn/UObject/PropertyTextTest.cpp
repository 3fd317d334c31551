// The engine's text form of property values (what config files and struct texts hold): reading,
// writing, and refusing text that is not a value of the property.

#include "UObjectTestFixture.h"

#include "StandIn/StandInLog.h"
#include "UObject/UnrealType.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	std::string Str(const FString& Value)
	{
		return std::string(TCHAR_TO_UTF8(*Value));
	}

	FString ExportValue(UObject* Object, const TCHAR* PropertyName, int32 PortFlags = PPF_None)
	{
		FProperty* Property = Object->GetClass()->FindPropertyByName(PropertyName);
		FString Text;
		Property->ExportText_InContainer(0, Text, Object, Object, Object, PortFlags);
		return Text;
	}
}

TEST(UObjectPropertyText, ValuesReadAndWriteTheEngineForms)
{
	struct FCase
	{
		const TCHAR* Property;
		const TCHAR* Text;
		/** The value's text after reading; null when the text must be refused. */
		const char* Expected;
	};
	const FCase Cases[] = {
		{TEXT("bEnabled"), TEXT("False"), "False"},
		{TEXT("bEnabled"), TEXT("true"), "True"},
		{TEXT("bEnabled"), TEXT("Yes"), "True"},
		{TEXT("bEnabled"), TEXT("0"), "False"},
		{TEXT("bEnabled"), TEXT("maybe"), nullptr},
		{TEXT("LongEdge"), TEXT("2048"), "2048"},
		{TEXT("LongEdge"), TEXT("-7"), "-7"},
		{TEXT("LongEdge"), TEXT("0x10"), "16"},
		{TEXT("LongEdge"), TEXT("abc"), nullptr},
		{TEXT("LongEdge"), TEXT("1.5"), nullptr},
		{TEXT("LongEdge"), TEXT("99999999999"), nullptr},
		{TEXT("BigNumber"), TEXT("-9000000000"), "-9000000000"},
		{TEXT("SmallNumber"), TEXT("255"), "255"},
		{TEXT("SmallNumber"), TEXT("256"), nullptr},
		{TEXT("SmallNumber"), TEXT("-1"), nullptr},
		{TEXT("Share"), TEXT("0.25"), "0.250000"},
		{TEXT("Share"), TEXT("1e-3"), "0.001000"},
		{TEXT("Share"), TEXT("fast"), nullptr},
		{TEXT("Precise"), TEXT("-2.5"), "-2.500000"},
		{TEXT("Url"), TEXT("https://example.test/a b"), "https://example.test/a b"},
		{TEXT("Tag"), TEXT("Main"), "Main"},
		{TEXT("Title"), TEXT("Hello, World"), "Hello, World"},
		{TEXT("Title"), TEXT("NSLOCTEXT(\"Ns\", \"Key\", \"Localized\")"), "Localized"},
		{TEXT("Title"), TEXT("INVTEXT(\"Invariant\")"), "Invariant"},
		{TEXT("Environment"), TEXT("Custom"), "Custom"},
		{TEXT("Environment"), TEXT("EFixtureEnvironment::LocalMachine"), "LocalMachine"},
		{TEXT("Environment"), TEXT("production"), "Production"},
		{TEXT("Environment"), TEXT("5"), "LocalMachine"},
		{TEXT("Environment"), TEXT("2"), nullptr},
		{TEXT("Environment"), TEXT("Nope"), nullptr},
		{TEXT("Wide"), TEXT("Negative"), "Negative"},
		{TEXT("Passes"), TEXT("(\"beauty\",\"depth, clay\")"), "(\"beauty\",\"depth, clay\")"},
		{TEXT("Passes"), TEXT("()"), "()"},
		{TEXT("Passes"), TEXT("(beauty)"), nullptr},
		{TEXT("Passes"), TEXT("(\"unclosed)"), nullptr},
		{TEXT("Rules"), TEXT("((Pattern=\"A\",Match=Custom),(Weights=(1,2)))"),
			"((Match=Custom,Pattern=\"A\",GroupName=\"\",Weights=()),(Match=Staging,Pattern=\"\",GroupName=\"\",Weights=(1,2)))"},
		{TEXT("DefaultRule"), TEXT("(Pattern=\"say \\\"hi\\\"\\\\\")"), "(Match=Staging,Pattern=\"say \\\"hi\\\"\\\\\",GroupName=\"\",Weights=())"},
		{TEXT("DefaultRule"), TEXT("(Pattern=\"x\",Unknown=(1,2),GroupName=\"g\")"), "(Match=Staging,Pattern=\"x\",GroupName=\"g\",Weights=())"},
		{TEXT("DefaultRule"), TEXT("(Match=Nope,Pattern=\"kept\")"), "(Match=Staging,Pattern=\"kept\",GroupName=\"\",Weights=())"},
		{TEXT("DefaultRule"), TEXT("Pattern=\"x\""), nullptr},
		{TEXT("Graph"), TEXT("/Game/Render/Graph.Graph"), "/Game/Render/Graph.Graph"},
		{TEXT("Graph"), TEXT("/Game/Map.Map:PersistentLevel.Door"), "/Game/Map.Map:PersistentLevel.Door"},
		{TEXT("Graph"), TEXT("World'/Game/Maps/Main.Main'"), "/Game/Maps/Main.Main"},
		{TEXT("Graph"), TEXT(""), ""},
		{TEXT("Environments"), TEXT("(Production,Custom)"), "(Production,Custom)"},
		{TEXT("Counts"), TEXT("((\"a\", 1),(\"b\", 2))"), "((\"a\", 1),(\"b\", 2))"},
		{TEXT("Names"), TEXT("(One,\"Two\")"), "(\"One\",\"Two\")"},
	};

	FStandInLogCapture Log;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Str(FString(Case.Property) + TEXT(" <- ") + Case.Text));
		UFixtureSettings* Settings = NewObject<UFixtureSettings>();
		FProperty* Property = Settings->GetClass()->FindPropertyByName(Case.Property);
		ASSERT_NE(Property, nullptr);
		const FString Before = ExportValue(Settings, Case.Property);
		const TCHAR* End = Property->ImportText_InContainer(Case.Text, Settings, Settings, PPF_None);
		if (Case.Expected)
		{
			EXPECT_NE(End, nullptr);
			EXPECT_EQ(Str(ExportValue(Settings, Case.Property)), Case.Expected);
		}
		else
		{
			EXPECT_EQ(End, nullptr);
			EXPECT_EQ(ExportValue(Settings, Case.Property), Before) << "a refused text leaves the value as it was";
		}
	}
}

TEST(UObjectPropertyText, InsideStructTextsStringsAreQuotedAndEscaped)
{
	UFixtureSettings* Settings = NewObject<UFixtureSettings>();
	Settings->Url = TEXT("a \"b\", c\\d\ne");
	Settings->Tag = TEXT("Tag");
	Settings->Environment = EFixtureEnvironment::Custom;
	EXPECT_EQ(Str(ExportValue(Settings, TEXT("Url"))), "a \"b\", c\\d\ne");
	EXPECT_EQ(Str(ExportValue(Settings, TEXT("Url"), PPF_Delimited)), "\"a \\\"b\\\", c\\\\d\\ne\"");
	EXPECT_EQ(Str(ExportValue(Settings, TEXT("Tag"), PPF_Delimited)), "\"Tag\"");

	// Reading a delimited string back gives the same text.
	FProperty* Url = Settings->GetClass()->FindPropertyByName(TEXT("Url"));
	UFixtureSettings* Copy = NewObject<UFixtureSettings>();
	const FString Quoted = ExportValue(Settings, TEXT("Url"), PPF_Delimited);
	EXPECT_NE(Url->ImportText_InContainer(*Quoted, Copy, Copy, PPF_Delimited), nullptr);
	EXPECT_EQ(Copy->Url, Settings->Url);

	// An out-of-range enum value has no name.
	Settings->Environment = (EFixtureEnvironment)2;
	EXPECT_EQ(Str(ExportValue(Settings, TEXT("Environment"))), "(INVALID)");
	Settings->Environment = (EFixtureEnvironment)7;
	EXPECT_EQ(Str(ExportValue(Settings, TEXT("Environment"))), "(INVALID)") << "the generated _MAX is not a value";
}

TEST(UObjectPropertyText, DisplayNamesFollowTheEditorsRules)
{
	struct FCase
	{
		const TCHAR* Name;
		bool bIsBool;
		const char* Expected;
	};
	const FCase Cases[] = {
		{TEXT("bShowToasts"), true, "Show Toasts"},
		{TEXT("bShowToasts"), false, "B Show Toasts"},
		{TEXT("bytes"), true, "Bytes"},
		{TEXT("CaptureLongEdge"), false, "Capture Long Edge"},
		{TEXT("DrawScale3D"), false, "Draw Scale 3D"},
		{TEXT("SnapToGrid"), false, "Snap to Grid"},
		{TEXT("URLForAPI"), false, "URLFor API"},
		{TEXT("Max_Count"), false, "Max Count"},
		{TEXT("Offset-1.5"), false, "Offset-1.5"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Str(Case.Name));
		// Display names are reached through fields; a property of the right kind carries the name here.
		FIntProperty Int(nullptr, FName(Case.Name), RF_NoFlags, 0, CPF_None);
		FBoolProperty Bool(nullptr, FName(Case.Name), RF_NoFlags, 0, CPF_None, 1, 1, true);
		const FText Text = Case.bIsBool ? Bool.GetDisplayNameText() : Int.GetDisplayNameText();
		EXPECT_EQ(Str(Text.ToString()), Case.Expected);
	}
}
