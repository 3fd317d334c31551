// Config properties through GConfig: saving and loading in the class's section of its config file,
// reading hand-written engine-style ini text, and updating the project's Default ini.

#include "UObjectTestFixture.h"

#include "HAL/FileManager.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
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

	const TCHAR* const SettingsSection = TEXT("/Script/UObjectTests.FixtureSettings");

	class UObjectConfig : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			DefaultEngineIni = FPaths::ProjectConfigDir() + TEXT("DefaultEngine.ini");
			ResetFiles();
		}

		void TearDown() override { ResetFiles(); }

		void ResetFiles()
		{
			for (const FString& File : {GEngineIni, DefaultEngineIni, GEditorPerProjectIni})
			{
				GConfig->UnloadFile(File);
				IFileManager::Get().Delete(*File, false, true, true);
			}
		}

		void WriteFile(const FString& File, const TCHAR* Text)
		{
			IFileManager::Get().MakeDirectory(*FPaths::GetPath(File), true);
			ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(Text), *File));
			GConfig->UnloadFile(File);
			GConfig->UnloadFile(GEngineIni);
		}

		FString ReadFile(const FString& File)
		{
			FString Text;
			FFileHelper::LoadFileToString(Text, *File);
			return Text;
		}

		/** A settings object with a non-default value in every config property. */
		UFixtureSettings* MakeChangedSettings()
		{
			UFixtureSettings* Settings = NewObject<UFixtureSettings>();
			Settings->bEnabled = false;
			Settings->LongEdge = 2048;
			Settings->BigNumber = -9000000000ll;
			Settings->SmallNumber = 200;
			Settings->Share = 0.25f;
			Settings->Precise = 1.5;
			Settings->Url = TEXT("https://example.test/api");
			Settings->Tag = TEXT("Main");
			Settings->Title = FText::FromString(TEXT("Hello, \"World\""));
			Settings->Environment = EFixtureEnvironment::Custom;
			Settings->Wide = EFixtureWide::Negative;
			Settings->Passes = {TEXT("beauty"), TEXT("depth")};
			FFixtureRule Rule;
			Rule.Match = EFixtureEnvironment::Production;
			Rule.Pattern = TEXT("GEO/*, \"x\"");
			Rule.Weights = {1, 2};
			Settings->Rules = {Rule, FFixtureRule()};
			Settings->DefaultRule.Pattern = TEXT("*Tree*");
			Settings->Graph = FSoftObjectPath(TEXT("/Game/Render/Graph.Graph"));
			Settings->Environments = {EFixtureEnvironment::Production, EFixtureEnvironment::LocalMachine};
			Settings->bBitFlag = 1;
			Settings->NotConfig = 5;
			return Settings;
		}

		FString DefaultEngineIni;
	};

	void ExpectSameConfigValues(UObject* A, UObject* B)
	{
		for (FProperty* Property = A->GetClass()->PropertyLink; Property; Property = Property->PropertyLinkNext)
		{
			if (Property->HasAnyPropertyFlags(CPF_Config))
			{
				EXPECT_TRUE(Property->Identical_InContainer(A, B)) << Str(Property->GetName());
			}
		}
	}
}

TEST_F(UObjectConfig, SaveConfigWritesEachPropertyInItsEngineForm)
{
	UFixtureSettings* Settings = MakeChangedSettings();
	Settings->SaveConfig();

	struct FCase
	{
		const TCHAR* Key;
		const char* Value;
	};
	const FCase Scalars[] = {
		{TEXT("bEnabled"), "False"},
		{TEXT("LongEdge"), "2048"},
		{TEXT("BigNumber"), "-9000000000"},
		{TEXT("SmallNumber"), "200"},
		{TEXT("Share"), "0.250000"},
		{TEXT("Precise"), "1.500000"},
		{TEXT("Url"), "https://example.test/api"},
		{TEXT("Tag"), "Main"},
		{TEXT("Title"), "Hello, \"World\""},
		{TEXT("Environment"), "Custom"},
		{TEXT("Wide"), "Negative"},
		{TEXT("DefaultRule"), "(Match=Staging,Pattern=\"*Tree*\",GroupName=\"\",Weights=())"},
		{TEXT("Graph"), "/Game/Render/Graph.Graph"},
		{TEXT("bBitFlag"), "True"},
	};
	for (const FCase& Case : Scalars)
	{
		SCOPED_TRACE(Str(Case.Key));
		FString Value;
		ASSERT_TRUE(GConfig->GetString(SettingsSection, Case.Key, Value, GEngineIni));
		EXPECT_EQ(Str(Value), Case.Value);
	}

	TArray<FString> Values;
	EXPECT_EQ(GConfig->GetArray(SettingsSection, TEXT("Passes"), Values, GEngineIni), 2);
	EXPECT_EQ(Str(FString::Join(Values, TEXT("|"))), "beauty|depth");
	EXPECT_EQ(GConfig->GetArray(SettingsSection, TEXT("Rules"), Values, GEngineIni), 2);
	EXPECT_EQ(Str(Values[0]), "(Match=Production,Pattern=\"GEO/*, \\\"x\\\"\",GroupName=\"\",Weights=(1,2))");
	EXPECT_EQ(Str(Values[1]), "(Match=Staging,Pattern=\"\",GroupName=\"\",Weights=())");
	EXPECT_EQ(GConfig->GetArray(SettingsSection, TEXT("Environments"), Values, GEngineIni), 2);
	EXPECT_EQ(Str(FString::Join(Values, TEXT("|"))), "Production|LocalMachine");

	FString Ignored;
	EXPECT_FALSE(GConfig->GetString(SettingsSection, TEXT("NotConfig"), Ignored, GEngineIni));
	EXPECT_FALSE(GConfig->GetString(SettingsSection, TEXT("Target"), Ignored, GEngineIni));
	EXPECT_FALSE(ReadFile(GEngineIni).IsEmpty()) << "SaveConfig flushes the file";

	// The values survive a fresh read of the file.
	GConfig->UnloadFile(GEngineIni);
	UFixtureSettings* Loaded = NewObject<UFixtureSettings>();
	Loaded->Passes.Reset();
	Loaded->LongEdge = 1;
	Loaded->LoadConfig();
	ExpectSameConfigValues(Loaded, Settings);
	EXPECT_EQ(Loaded->NotConfig, 0) << "only config properties are saved";

	// SaveConfig passes the values to the class default object, and new objects start from it.
	ExpectSameConfigValues(GetMutableDefault<UFixtureSettings>(), Settings);
	ExpectSameConfigValues(NewObject<UFixtureSettings>(), Settings);
}

TEST_F(UObjectConfig, LoadConfigReadsHandWrittenIniAndKeepsValuesItCannotRead)
{
	WriteFile(GEngineIni,
		TEXT("[/Script/UObjectTests.FixtureSettings]\n")
		TEXT("bEnabled=false\n")
		TEXT("LongEdge=abc\n")
		TEXT("SmallNumber=300\n")
		TEXT("Share=1e-3\n")
		TEXT("Environment=EFixtureEnvironment::LocalMachine\n")
		TEXT("Wide=Nope\n")
		TEXT("+Passes=clay\n")
		TEXT("+Passes=object_id\n")
		TEXT("+Rules=(Pattern=\"a\",Match=Custom)\n")
		TEXT("+Rules=(Pattern=\"b\",Unknown=1,GroupName=\"g\")\n")
		TEXT("DefaultRule=(Weights=(3,4))\n")
		TEXT("Graph=\"/Game/Map.Map:PersistentLevel.Door\"\n")
		TEXT("\n")
		TEXT("[/Script/UObjectTests.FixturePreferences]\n")
		TEXT("SendProjectId=wrong-section\n"));

	FStandInLogCapture Log;
	UFixtureSettings* Settings = NewObject<UFixtureSettings>();
	// Known starting values (new objects start from the class default object, which other tests may have changed).
	Settings->LongEdge = 77;
	Settings->SmallNumber = 9;
	Settings->Wide = EFixtureWide::Big;
	Settings->Url.Reset();
	Settings->LoadConfig();

	EXPECT_FALSE(Settings->bEnabled);
	EXPECT_EQ(Settings->LongEdge, 77) << "an unreadable value keeps the old one";
	EXPECT_EQ(Settings->SmallNumber, 9) << "an out-of-range value keeps the old one";
	EXPECT_FLOAT_EQ(Settings->Share, 0.001f);
	EXPECT_EQ(Settings->Environment, EFixtureEnvironment::LocalMachine);
	EXPECT_EQ(Settings->Wide, EFixtureWide::Big);
	ASSERT_EQ(Settings->Passes.Num(), 2) << "the file's array replaces the default one";
	EXPECT_EQ(Settings->Passes[0], FString(TEXT("clay")));
	EXPECT_EQ(Settings->Passes[1], FString(TEXT("object_id")));
	ASSERT_EQ(Settings->Rules.Num(), 2);
	EXPECT_EQ(Settings->Rules[0].Match, EFixtureEnvironment::Custom);
	EXPECT_EQ(Settings->Rules[0].Pattern, FString(TEXT("a")));
	EXPECT_EQ(Settings->Rules[1].Match, EFixtureEnvironment::Staging);
	EXPECT_EQ(Settings->Rules[1].GroupName, FString(TEXT("g")));
	EXPECT_EQ(Settings->DefaultRule.Weights.Num(), 2);
	EXPECT_EQ(Settings->Graph.GetLongPackageName(), FString(TEXT("/Game/Map")));
	EXPECT_EQ(Settings->Graph.GetSubPathString(), FString(TEXT("PersistentLevel.Door")));
	EXPECT_TRUE(Settings->Url.IsEmpty());
	EXPECT_TRUE(Log.Contains(TEXT("import failed for LongEdge")));
	EXPECT_TRUE(Log.Contains(TEXT("import failed for SmallNumber")));
}

TEST_F(UObjectConfig, ClassDefaultObjectLoadsItsConfigFile)
{
	if (UFixturePreferences::StaticClass()->GetDefaultObject(false) != nullptr)
	{
		GTEST_SKIP() << "the class default object was made by an earlier test in this process";
	}
	WriteFile(GEditorPerProjectIni,
		TEXT("[/Script/UObjectTests.FixturePreferences]\n")
		TEXT("bShowToasts=False\n")
		TEXT("SendProjectId=proj-42\n"));
	GConfig->UnloadFile(GEditorPerProjectIni);

	const UFixturePreferences* Preferences = GetDefault<UFixturePreferences>();
	ASSERT_NE(Preferences, nullptr);
	EXPECT_TRUE(Preferences->HasAnyFlags(RF_ClassDefaultObject));
	EXPECT_EQ(Str(Preferences->GetName()), "Default__FixturePreferences");
	EXPECT_FALSE(Preferences->bShowToasts);
	EXPECT_EQ(Preferences->SendProjectId, FString(TEXT("proj-42")));
	EXPECT_EQ(NewObject<UFixturePreferences>()->SendProjectId, FString(TEXT("proj-42"))) << "new objects start from the default object";
}

TEST_F(UObjectConfig, DefaultConfigFileGetsTheEngineFormAndKeepsOtherLines)
{
	WriteFile(DefaultEngineIni,
		TEXT("; Project defaults\n")
		TEXT("[/Script/Other.Section]\n")
		TEXT("Key=Value\n")
		TEXT("\n")
		TEXT("[/Script/UObjectTests.FixtureSettings]\n")
		TEXT("LongEdge=1\n")
		TEXT("+Passes=old\n")
		TEXT("Unrelated=keep\n")
		TEXT("\n")
		TEXT("[/Script/Last.Section]\n")
		TEXT("Other=1\n"));

	UFixtureSettings* Settings = MakeChangedSettings();
	Settings->Passes = {TEXT("beauty"), TEXT(" padded ")};
	ASSERT_TRUE(Settings->TryUpdateDefaultConfigFile());

	const FString Expected = FString(
		TEXT("; Project defaults\n")
		TEXT("[/Script/Other.Section]\n")
		TEXT("Key=Value\n")
		TEXT("\n")
		TEXT("[/Script/UObjectTests.FixtureSettings]\n")
		TEXT("Unrelated=keep\n")
		TEXT("bEnabled=False\n")
		TEXT("LongEdge=2048\n")
		TEXT("BigNumber=-9000000000\n")
		TEXT("SmallNumber=200\n")
		TEXT("Share=0.250000\n")
		TEXT("Precise=1.500000\n")
		TEXT("Url=\"https://example.test/api\"\n")
		TEXT("Tag=Main\n")
		TEXT("Title=Hello, \"World\"\n")
		TEXT("Environment=Custom\n")
		TEXT("Wide=Negative\n")
		TEXT("!Passes=ClearArray\n")
		TEXT("+Passes=beauty\n")
		TEXT("+Passes=\" padded \"\n")
		TEXT("!Rules=ClearArray\n")
		TEXT("+Rules=(Match=Production,Pattern=\"GEO/*, \\\"x\\\"\",GroupName=\"\",Weights=(1,2))\n")
		TEXT("+Rules=(Match=Staging,Pattern=\"\",GroupName=\"\",Weights=())\n")
		TEXT("DefaultRule=(Match=Staging,Pattern=\"*Tree*\",GroupName=\"\",Weights=())\n")
		TEXT("Graph=/Game/Render/Graph.Graph\n")
		TEXT("!Environments=ClearArray\n")
		TEXT("+Environments=Production\n")
		TEXT("+Environments=LocalMachine\n")
		TEXT("bBitFlag=True\n")
		TEXT("\n")
		TEXT("[/Script/Last.Section]\n")
		TEXT("Other=1\n"));
	EXPECT_EQ(Str(ReadFile(DefaultEngineIni)), Str(Expected));
	EXPECT_FALSE(IFileManager::Get().FileExists(*(DefaultEngineIni + TEXT(".tmp"))));

	// The class's config file reads through to the updated default file.
	UFixtureSettings* Loaded = NewObject<UFixtureSettings>();
	Loaded->LoadConfig();
	EXPECT_EQ(Loaded->Passes.Num(), 2);
	EXPECT_EQ(Loaded->Passes[1], FString(TEXT(" padded ")));
	EXPECT_EQ(Loaded->Url, Settings->Url);
	EXPECT_EQ(Loaded->Rules.Num(), 2);
	EXPECT_EQ(Loaded->Rules[0].Pattern, Settings->Rules[0].Pattern);

	// A second update replaces the lines instead of adding to them.
	Settings->Passes = {TEXT("only")};
	ASSERT_TRUE(Settings->TryUpdateDefaultConfigFile());
	const FString Second = ReadFile(DefaultEngineIni);
	EXPECT_EQ(Second.Find(TEXT("+Passes=beauty")), INDEX_NONE);
	EXPECT_NE(Second.Find(TEXT("!Passes=ClearArray\n+Passes=only\n")), INDEX_NONE);
	EXPECT_EQ(Second.Find(TEXT("bEnabled=False"), ESearchCase::CaseSensitive), Second.Find(TEXT("bEnabled=False"), ESearchCase::CaseSensitive, ESearchDir::FromEnd)) << "once";
}

TEST_F(UObjectConfig, DefaultConfigFileIsCreatedWhenMissing)
{
	UFixturePreferences* Preferences = NewObject<UFixturePreferences>();
	Preferences->bShowToasts = true;
	Preferences->SendProjectId = TEXT("p1");
	ASSERT_TRUE(Preferences->TryUpdateDefaultConfigFile());
	EXPECT_EQ(Str(Preferences->GetDefaultConfigFilename()), Str(FPaths::ProjectConfigDir() + TEXT("DefaultEditorPerProjectUserSettings.ini")));
	EXPECT_EQ(Str(ReadFile(Preferences->GetDefaultConfigFilename())),
		"[/Script/UObjectTests.FixturePreferences]\nbShowToasts=True\nSendProjectId=p1\n");
	IFileManager::Get().Delete(*Preferences->GetDefaultConfigFilename(), false, true, true);
}
