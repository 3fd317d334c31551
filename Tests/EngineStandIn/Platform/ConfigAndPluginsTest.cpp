// GConfig over ini files, the engine version, the plugin manager and opening URLs.
#include "PlatformTestSupport.h"

#include "CoreGlobals.h"
#include "HAL/PlatformProcess.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/EngineVersion.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "StandIn/StandInPlatform.h"
#include "StandIn/StandInPlugins.h"

#include <gtest/gtest.h>

using namespace PlatformTest;

namespace
{
	/** A project folder of its own for one test; the previous one comes back at the end. */
	struct FProjectScope
	{
		FProjectScope()
			: Previous(FPaths::ProjectDir())
		{
			FStandInPlatform::SetProjectDir(Temp.Path());
		}
		~FProjectScope()
		{
			GConfig->Flush(true);
			FStandInPlatform::SetProjectDir(Previous);
		}
		FTempDir Temp;
		FString Previous;
	};
}

TEST(Config, ReadsThroughToTheDefaultIniAndWritesOnlyWhatChanged)
{
	FProjectScope Project;
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT(
		"; project defaults\n"
		"[Zizeva.ObjectIds]\n"
		"Overlay=1\n"
		"Opacity=0.5\n"
		"Name=\"  padded  \"\n"
		"+Columns=Object\n"
		"+Columns=Class\n"
		"FollowPlayhead=True\n"
		"[Other]\n"
		"Key=Value\n"), *(FPaths::ProjectConfigDir() + TEXT("DefaultEditorPerProjectUserSettings.ini"))));

	int32 Overlay = 0;
	float Opacity = 0.0f;
	bool bFollow = false;
	FString Name;
	EXPECT_TRUE(GConfig->GetInt(TEXT("Zizeva.ObjectIds"), TEXT("Overlay"), Overlay, GEditorPerProjectIni));
	EXPECT_TRUE(GConfig->GetFloat(TEXT("Zizeva.ObjectIds"), TEXT("Opacity"), Opacity, GEditorPerProjectIni));
	EXPECT_TRUE(GConfig->GetBool(TEXT("Zizeva.ObjectIds"), TEXT("FollowPlayhead"), bFollow, GEditorPerProjectIni));
	EXPECT_TRUE(GConfig->GetString(TEXT("Zizeva.ObjectIds"), TEXT("Name"), Name, GEditorPerProjectIni));
	EXPECT_EQ(Overlay, 1);
	EXPECT_FLOAT_EQ(Opacity, 0.5f);
	EXPECT_TRUE(bFollow);
	EXPECT_EQ(U8(Name), "  padded  ");
	TArray<FString> Columns;
	EXPECT_EQ(GConfig->GetArray(TEXT("Zizeva.ObjectIds"), TEXT("Columns"), Columns, GEditorPerProjectIni), 2);
	EXPECT_FALSE(GConfig->GetString(TEXT("Zizeva.ObjectIds"), TEXT("Missing"), Name, GEditorPerProjectIni));
	EXPECT_FALSE(GConfig->GetString(TEXT("NoSection"), TEXT("Overlay"), Name, GEditorPerProjectIni));

	GConfig->SetInt(TEXT("Zizeva.ObjectIds"), TEXT("Overlay"), 2, GEditorPerProjectIni);
	GConfig->SetBool(TEXT("Zizeva.ObjectIds"), TEXT("SortDescending"), true, GEditorPerProjectIni);
	GConfig->SetString(TEXT("Zizeva.ObjectIds"), TEXT("HiddenColumns"), TEXT("Class,Tags"), GEditorPerProjectIni);
	GConfig->SetArray(TEXT("Zizeva.ObjectIds"), TEXT("Columns"), {TEXT("Tags")}, GEditorPerProjectIni);
	EXPECT_TRUE(GConfig->RemoveKey(TEXT("Zizeva.ObjectIds"), TEXT("Opacity"), GEditorPerProjectIni));
	GConfig->Flush(true, GEditorPerProjectIni);

	const std::string Written = ReadBytes(GEditorPerProjectIni);
	EXPECT_EQ(Written.find("[Other]"), std::string::npos) << "untouched sections stay in the default ini";
	EXPECT_EQ(Written.find("FollowPlayhead"), std::string::npos) << Written;

	// Read back from disk: the changes, the removal and the defaults that were left alone.
	EXPECT_TRUE(GConfig->GetInt(TEXT("Zizeva.ObjectIds"), TEXT("Overlay"), Overlay, GEditorPerProjectIni));
	EXPECT_EQ(Overlay, 2);
	EXPECT_FALSE(GConfig->GetFloat(TEXT("Zizeva.ObjectIds"), TEXT("Opacity"), Opacity, GEditorPerProjectIni)) << "removal survives a reload";
	bool bDescending = false;
	EXPECT_TRUE(GConfig->GetBool(TEXT("Zizeva.ObjectIds"), TEXT("SortDescending"), bDescending, GEditorPerProjectIni));
	EXPECT_TRUE(bDescending);
	EXPECT_TRUE(GConfig->GetString(TEXT("Zizeva.ObjectIds"), TEXT("HiddenColumns"), Name, GEditorPerProjectIni));
	EXPECT_EQ(U8(Name), "Class,Tags");
	EXPECT_EQ(GConfig->GetArray(TEXT("Zizeva.ObjectIds"), TEXT("Columns"), Columns, GEditorPerProjectIni), 1);
	EXPECT_EQ(U8(Columns[0]), "Tags");
	EXPECT_TRUE(GConfig->GetBool(TEXT("Zizeva.ObjectIds"), TEXT("FollowPlayhead"), bFollow, GEditorPerProjectIni));
	EXPECT_TRUE(GConfig->GetString(TEXT("Other"), TEXT("Key"), Name, GEditorPerProjectIni));

	// Values with edge spaces and quotes survive the round trip.
	GConfig->SetString(TEXT("Zizeva.ObjectIds"), TEXT("Tricky"), TEXT(" \"quoted\" "), GEditorPerProjectIni);
	GConfig->Flush(true, GEditorPerProjectIni);
	EXPECT_TRUE(GConfig->GetString(TEXT("Zizeva.ObjectIds"), TEXT("Tricky"), Name, GEditorPerProjectIni));
	EXPECT_EQ(U8(Name), " \"quoted\" ");
}

TEST(EngineVersion, IsTheRunningEngine)
{
	const FEngineVersion& Current = FEngineVersion::Current();
	EXPECT_EQ(Current.GetMajor(), 5u);
	EXPECT_EQ(Current.GetMinor(), 6u);
	EXPECT_EQ(Current.GetPatch(), 0u);
	EXPECT_EQ(U8(Current.ToString(EVersionComponent::Minor)), "5.6");
	EXPECT_EQ(U8(Current.ToString(EVersionComponent::Patch)), "5.6.0");
	FEngineVersion Parsed;
	ASSERT_TRUE(FEngineVersion::Parse(Current.ToString(), Parsed));
	EXPECT_TRUE(Parsed == Current);
	EXPECT_TRUE(FEngineVersion(5, 7, 0, 0, FString()).IsCompatibleWith(Current));
	EXPECT_FALSE(FEngineVersion(5, 5, 4, 0, FString()).IsCompatibleWith(Current));
}

TEST(Plugins, FindsTheRegisteredDescriptorOrOneInTheProjectPluginsFolder)
{
	FStandInPlugins::RemoveAll();
	ASSERT_TRUE(FStandInPlugins::AddPlugin(TEXT(ZIZEVA_SOURCE_DIR "/Zizeva.uplugin")));
	TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("Zizeva"));
	ASSERT_TRUE(Plugin.IsValid());
	EXPECT_EQ(U8(Plugin->GetDescriptor().VersionName), "0.1.0");
	EXPECT_EQ(U8(Plugin->GetBaseDir()), ZIZEVA_SOURCE_DIR);
	EXPECT_EQ(U8(Plugin->GetName()), "Zizeva");
	EXPECT_TRUE(IPluginManager::Get().FindPlugin(TEXT("zizeva")).IsValid());
	EXPECT_FALSE(IPluginManager::Get().FindPlugin(TEXT("Missing")).IsValid());
	FStandInPlugins::RemoveAll();
	EXPECT_FALSE(IPluginManager::Get().FindPlugin(TEXT("Zizeva")).IsValid());

	FProjectScope Project;
	const FString Descriptor = FPaths::ProjectPluginsDir() + TEXT("Other/Other.uplugin");
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("{ \"FileVersion\": 3, \"VersionName\": \"2.3\", \"FriendlyName\": \"Other\" }"), *Descriptor));
	Plugin = IPluginManager::Get().FindPlugin(TEXT("Other"));
	ASSERT_TRUE(Plugin.IsValid());
	EXPECT_EQ(U8(Plugin->GetDescriptor().VersionName), "2.3");
	EXPECT_EQ(U8(Plugin->GetBaseDir()), U8(FPaths::ProjectPluginsDir() + TEXT("Other")));

	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("{ not json"), *(FPaths::ProjectPluginsDir() + TEXT("Broken/Broken.uplugin"))));
	EXPECT_FALSE(IPluginManager::Get().FindPlugin(TEXT("Broken")).IsValid());
	FStandInPlugins::RemoveAll();
}

TEST(LaunchURL, GoesToTheInstalledHandlerAndReportsItsError)
{
	FString Error(TEXT("stale"));
	FPlatformProcess::LaunchURL(TEXT("https://example.test/"), nullptr, &Error);
	EXPECT_TRUE(Error.IsEmpty()) << "without a handler nothing runs and nothing fails";

	std::vector<std::string> Opened;
	FStandInPlatform::FLaunchURLHandler Previous = FStandInPlatform::SetLaunchURLHandler([&Opened](const FString& URL, const FString& Parms)
	{
		Opened.push_back(U8(URL) + "|" + U8(Parms));
		return URL.Contains(TEXT("fail")) ? FString(TEXT("no browser")) : FString();
	});
	FPlatformProcess::LaunchURL(TEXT("https://example.test/a?b=c"), TEXT(""), &Error);
	EXPECT_TRUE(Error.IsEmpty());
	FPlatformProcess::LaunchURL(TEXT("https://example.test/fail"), TEXT("-x"), &Error);
	EXPECT_EQ(U8(Error), "no browser");
	FPlatformProcess::LaunchURL(TEXT("https://example.test/fail"), nullptr, nullptr);
	FStandInPlatform::SetLaunchURLHandler(MoveTemp(Previous));
	EXPECT_EQ(Opened, (std::vector<std::string>{"https://example.test/a?b=c|", "https://example.test/fail|-x", "https://example.test/fail|"}));
}
