// The project settings (defaults, quality presets and their overrides, capture switches), the per-user
// preferences (defaults, environments and their URLs) and the state directory with its atomic writes.

#include "ZizevaEditorPreferences.h"
#include "ZizevaProjectSettings.h"
#include "ZizevaStatePaths.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/CommandLine.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "UObject/Class.h"
#include "UObject/UnrealType.h"
#include "ZizevaTestPump.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace
{
	std::string Str(const FString& Value)
	{
		return std::string(TCHAR_TO_UTF8(*Value));
	}

	/** Sets the process command line for its lifetime. */
	class FScopedCommandLine
	{
	public:
		explicit FScopedCommandLine(const FString& CommandLine)
			: Saved(FCommandLine::Get())
		{
			FCommandLine::Set(*CommandLine);
		}
		~FScopedCommandLine() { FCommandLine::Set(*Saved); }

	private:
		FString Saved;
	};

	/** Restores the live preferences' environment fields at the end of a test. */
	class FScopedPreferences
	{
	public:
		FScopedPreferences()
			: Prefs(GetMutableDefault<UZizevaEditorPreferences>())
			, Environment(Prefs->Environment)
			, Web(Prefs->WebBaseUrl)
			, Issuer(Prefs->AuthIssuer)
			, Api(Prefs->ApiBaseUrl)
		{
		}
		~FScopedPreferences()
		{
			Prefs->Environment = Environment;
			Prefs->WebBaseUrl = Web;
			Prefs->AuthIssuer = Issuer;
			Prefs->ApiBaseUrl = Api;
		}
		UZizevaEditorPreferences* const Prefs;

	private:
		EZizevaEnvironment Environment;
		FString Web, Issuer, Api;
	};

	void ExpectValues(const FZizevaCaptureQualityValues& V, int32 StillEdge, int32 StillWarm, int32 ClipEdge, int32 ClipWarm, int32 Samples, float ClipAvg, float ClipMax, float ClayAvg, float ClayMax, const char* Name)
	{
		EXPECT_EQ(V.StillLongEdge, StillEdge) << Name;
		EXPECT_EQ(V.StillWarmUpFrames, StillWarm) << Name;
		EXPECT_EQ(V.ClipLongEdge, ClipEdge) << Name;
		EXPECT_EQ(V.ClipWarmUpFrames, ClipWarm) << Name;
		EXPECT_EQ(V.ClipSamples, Samples) << Name;
		EXPECT_FLOAT_EQ(V.ClipAverageMbps, ClipAvg) << Name;
		EXPECT_FLOAT_EQ(V.ClipMaxMbps, ClipMax) << Name;
		EXPECT_FLOAT_EQ(V.ClayAverageMbps, ClayAvg) << Name;
		EXPECT_FLOAT_EQ(V.ClayMaxMbps, ClayMax) << Name;
	}
}

TEST(ZizevaProjectSettings, DefaultsOfANewObject)
{
	const UZizevaProjectSettings* Settings = NewObject<UZizevaProjectSettings>();
	EXPECT_EQ(Settings->CaptureQuality, EZizevaCaptureQuality::Standard);
	EXPECT_EQ(Settings->StillRenderer, EZizevaStillRenderer::SceneCaptureTsr);
	EXPECT_EQ(Settings->StillFormat, EZizevaStillFormat::Jpeg);
	EXPECT_EQ(Settings->CaptureAspectPolicy, EZizevaCaptureAspectPolicy::Native);
	ASSERT_EQ(Settings->CapturePasses.Num(), 1);
	EXPECT_EQ(Str(Settings->CapturePasses[0]), "beauty");
	EXPECT_EQ(Settings->CaptureSettleTicks, 1);
	EXPECT_EQ(Settings->SyncDebounceMs, 300);
	EXPECT_EQ(Settings->MarkerDeletedPolicy, EZizevaMarkerDeletedPolicy::Ask);
	EXPECT_EQ(Settings->DefaultSyncTarget, EZizevaSyncTarget::Scenes);
	EXPECT_FLOAT_EQ(Settings->MinListedShare, 0.0001f);
	EXPECT_TRUE(Settings->RenderGraph.IsNull());
	EXPECT_EQ(Str(Settings->GetCategoryName().ToString()), "Plugins");

	const FZizevaCaptureSwitches Switches = Settings->CaptureSwitches();
	EXPECT_FALSE(Switches.bFade);
	EXPECT_FALSE(Switches.bMotionBlur);
	EXPECT_TRUE(Switches.bDepthOfField);

	const FZizevaObjectRule Rule;
	EXPECT_EQ(Rule.Match, EZizevaObjectMatch::Folder);
	EXPECT_EQ(Rule.Action, EZizevaObjectAction::Group);
	EXPECT_TRUE(Rule.Pattern.IsEmpty());
	EXPECT_TRUE(Rule.GroupName.IsEmpty());
}

TEST(ZizevaProjectSettings, StoredInTheProjectsDefaultEngineConfig)
{
	UClass* Class = UZizevaProjectSettings::StaticClass();
	EXPECT_TRUE(Class->HasAnyClassFlags(CLASS_DefaultConfig));
	EXPECT_EQ(Str(Class->ClassConfigName.ToString()), "Engine");
	EXPECT_EQ(Str(GetDefault<UZizevaProjectSettings>()->GetConfigSectionName()), "/Script/Zizeva.ZizevaProjectSettings");
	for (const TCHAR* Name : {TEXT("bCaptureFade"), TEXT("bCaptureMotionBlur"), TEXT("bCaptureDepthOfField")})
	{
		const FProperty* Property = Class->FindPropertyByName(Name);
		ASSERT_NE(Property, nullptr) << Str(Name);
		EXPECT_TRUE(Property->HasAnyPropertyFlags(CPF_Config)) << Str(Name);
		EXPECT_EQ(Str(Property->GetMetaData(TEXT("Category"))), "Capture defaults") << Str(Name);
	}
	EXPECT_EQ(Str(StaticEnum<EZizevaCaptureQuality>()->GetDisplayNameTextByValue(1).ToString()), "Standard \u00B7 1920 px");
}

TEST(ZizevaProjectSettings, CaptureSwitchesFollowTheProperties)
{
	UZizevaProjectSettings* Settings = NewObject<UZizevaProjectSettings>();
	Settings->bCaptureFade = true;
	Settings->bCaptureMotionBlur = true;
	Settings->bCaptureDepthOfField = false;
	FZizevaCaptureSwitches Switches = Settings->CaptureSwitches();
	EXPECT_TRUE(Switches.bFade);
	EXPECT_TRUE(Switches.bMotionBlur);
	EXPECT_FALSE(Switches.bDepthOfField);
}

TEST(ZizevaProjectSettings, QualityPresets)
{
	ExpectValues(UZizevaProjectSettings::QualityPreset(EZizevaCaptureQuality::Draft), 1280, 0, 1280, 16, 1, 4.0f, 6.0f, 1.5f, 2.0f, "Draft");
	ExpectValues(UZizevaProjectSettings::QualityPreset(EZizevaCaptureQuality::Standard), 1920, 8, 1920, 32, 4, 9.0f, 12.0f, 3.0f, 4.0f, "Standard");
	ExpectValues(UZizevaProjectSettings::QualityPreset(EZizevaCaptureQuality::High), 3840, 16, 3840, 48, 8, 22.0f, 30.0f, 3.0f, 4.0f, "High");
	ExpectValues(UZizevaProjectSettings::QualityPreset(static_cast<EZizevaCaptureQuality>(7)), 1920, 8, 1920, 32, 4, 9.0f, 12.0f, 3.0f, 4.0f, "out of range");
	for (EZizevaCaptureQuality Quality : {EZizevaCaptureQuality::Draft, EZizevaCaptureQuality::Standard, EZizevaCaptureQuality::High})
	{
		const FZizevaCaptureQualityValues V = UZizevaProjectSettings::QualityPreset(Quality);
		EXPECT_GE(V.ClipMaxMbps, 1.3f * V.ClipAverageMbps);
		EXPECT_GE(V.ClayMaxMbps, 1.3f * V.ClayAverageMbps);
	}
}

TEST(ZizevaProjectSettings, OverridesReplaceSingleValuesOfThePreset)
{
	struct FCase
	{
		const char* Name;
		EZizevaCaptureQuality Quality;
		int32 CaptureLongEdge, ClipLongEdge, ClipWarmUpFrames;
		int32 Still, StillWarm, Clip, ClipWarm, Samples;
		float ClipAvg, ClipMax, ClayAvg, ClayMax;
	};
	const FCase Cases[] = {
		{"High, no overrides", EZizevaCaptureQuality::High, 0, 0, 0, 3840, 16, 3840, 48, 8, 22, 30, 3, 4},
		{"High, all three", EZizevaCaptureQuality::High, 1280, 2048, 20, 1280, 16, 2048, 20, 8, 22, 30, 3, 4},
		{"Draft, two", EZizevaCaptureQuality::Draft, 1280, 0, 20, 1280, 0, 1280, 20, 1, 4, 6, 1.5f, 2},
		{"negative values keep the preset", EZizevaCaptureQuality::Standard, -5, -1, -2, 1920, 8, 1920, 32, 4, 9, 12, 3, 4},
	};
	for (const FCase& Case : Cases)
	{
		UZizevaProjectSettings* Settings = NewObject<UZizevaProjectSettings>();
		Settings->CaptureQuality = Case.Quality;
		Settings->CaptureLongEdge = Case.CaptureLongEdge;
		Settings->ClipLongEdge = Case.ClipLongEdge;
		Settings->ClipWarmUpFrames = Case.ClipWarmUpFrames;
		ExpectValues(Settings->ResolveQuality(), Case.Still, Case.StillWarm, Case.Clip, Case.ClipWarm, Case.Samples, Case.ClipAvg, Case.ClipMax, Case.ClayAvg, Case.ClayMax, Case.Name);
	}
}

TEST(ZizevaEditorPreferences, DefaultsOfANewObject)
{
	const UZizevaEditorPreferences* Prefs = NewObject<UZizevaEditorPreferences>();
	EXPECT_EQ(Prefs->Environment, UZizevaEditorPreferences::DefaultEnvironment());
	EXPECT_EQ(Prefs->bShareViewportPeek, UZizevaEditorPreferences::DefaultShareViewportPeek());
#if !ZIZEVA_PUBLIC_BUILD
	EXPECT_EQ(UZizevaEditorPreferences::DefaultEnvironment(), EZizevaEnvironment::Staging);
	EXPECT_TRUE(UZizevaEditorPreferences::DefaultShareViewportPeek());
#endif
	EXPECT_EQ(Prefs->ThumbnailCacheEntries, 256);
	EXPECT_TRUE(Prefs->bShowToasts);
	EXPECT_FALSE(Prefs->bViewportPeekOfferAnswered);
	EXPECT_TRUE(Prefs->WebBaseUrl.IsEmpty());
	EXPECT_TRUE(Prefs->AuthIssuer.IsEmpty());
	EXPECT_TRUE(Prefs->ApiBaseUrl.IsEmpty());
	EXPECT_TRUE(Prefs->SendProjectId.IsEmpty());
	EXPECT_TRUE(Prefs->SendProjectName.IsEmpty());
	EXPECT_EQ(Str(Prefs->GetCategoryName().ToString()), "Plugins");

	UClass* Class = UZizevaEditorPreferences::StaticClass();
	EXPECT_FALSE(Class->HasAnyClassFlags(CLASS_DefaultConfig));
	EXPECT_EQ(Str(Class->ClassConfigName.ToString()), "EditorPerProjectUserSettings");
}

TEST(ZizevaEditorPreferences, BuiltInEnvironmentsResolveToOneDeploymentEach)
{
	for (EZizevaEnvironment Environment : {EZizevaEnvironment::Production, EZizevaEnvironment::Staging, EZizevaEnvironment::Local, static_cast<EZizevaEnvironment>(9)})
	{
		FString Web, Issuer, Api;
		UZizevaEditorPreferences::ResolveUrls(Environment, nullptr, Web, Issuer, Api);
		const FString Scheme = Environment == EZizevaEnvironment::Local ? TEXT("http://") : TEXT("https://");
		for (const FString& Url : {Web, Issuer, Api})
		{
			EXPECT_TRUE(Url.StartsWith(Scheme, ESearchCase::CaseSensitive)) << Str(Url);
			EXPECT_FALSE(Url.EndsWith(TEXT("/"))) << Str(Url);
			EXPECT_EQ(Url.Mid(Scheme.Len()).Find(TEXT("/")), INDEX_NONE) << Str(Url) << " has a path";
		}
		EXPECT_NE(Str(Web), Str(Api));
		EXPECT_NE(Str(Issuer), Str(Api));
		if (Environment == EZizevaEnvironment::Local)
		{
			EXPECT_TRUE(Web.EndsWith(TEXT(":3000")));
			EXPECT_TRUE(Issuer.EndsWith(TEXT(":4444")));
			EXPECT_TRUE(Api.EndsWith(TEXT(":8070")));
		}
	}

	FString ProdWeb, ProdIssuer, ProdApi, OtherWeb, OtherIssuer, OtherApi, StagingWeb, StagingIssuer, StagingApi;
	UZizevaEditorPreferences::ResolveUrls(EZizevaEnvironment::Production, nullptr, ProdWeb, ProdIssuer, ProdApi);
	UZizevaEditorPreferences::ResolveUrls(static_cast<EZizevaEnvironment>(9), nullptr, OtherWeb, OtherIssuer, OtherApi);
	UZizevaEditorPreferences::ResolveUrls(EZizevaEnvironment::Staging, nullptr, StagingWeb, StagingIssuer, StagingApi);
	EXPECT_EQ(Str(OtherApi), Str(ProdApi));
	EXPECT_EQ(Str(OtherIssuer), Str(ProdIssuer));
#if ZIZEVA_PUBLIC_BUILD
	EXPECT_EQ(Str(StagingApi), Str(ProdApi));
#else
	EXPECT_NE(Str(StagingApi), Str(ProdApi));
	EXPECT_NE(Str(StagingIssuer), Str(ProdIssuer));
#endif
}

TEST(ZizevaEditorPreferences, CustomUrlsAreNormalised)
{
	struct FCase
	{
		const TCHAR* Stored;
		const char* Resolved;
	};
	const FCase Cases[] = {
		{TEXT("\"https://web.example.test/\""), "https://web.example.test"},
		{TEXT("https://api.example.test"), "https://api.example.test"},
		{TEXT("https://api.example.test/v1///"), "https://api.example.test/v1"},
		{TEXT("///"), ""},
		{TEXT("  https://x.test  "), "https://x.test"},
		{TEXT(" \"https://x.test\" "), "\"https://x.test\""},
		{TEXT("\"https://x.test"), "https://x.test"},
		{TEXT("https://x.test\""), "https://x.test"},
		{TEXT("\""), ""},
		{TEXT("HTTPS://Mixed.Test/Path"), "HTTPS://Mixed.Test/Path"},
		{TEXT(""), ""},
	};
	UZizevaEditorPreferences* Prefs = NewObject<UZizevaEditorPreferences>();
	for (const FCase& Case : Cases)
	{
		Prefs->WebBaseUrl = Case.Stored;
		Prefs->AuthIssuer = Case.Stored;
		Prefs->ApiBaseUrl = Case.Stored;
		FString Web, Issuer, Api;
		UZizevaEditorPreferences::ResolveUrls(EZizevaEnvironment::Custom, Prefs, Web, Issuer, Api);
		EXPECT_EQ(Str(Web), Case.Resolved) << Str(Case.Stored);
		EXPECT_EQ(Str(Issuer), Case.Resolved) << Str(Case.Stored);
		EXPECT_EQ(Str(Api), Case.Resolved) << Str(Case.Stored);
	}

	FString Web = TEXT("x"), Issuer = TEXT("y"), Api = TEXT("z");
	UZizevaEditorPreferences::ResolveUrls(EZizevaEnvironment::Custom, nullptr, Web, Issuer, Api);
	EXPECT_TRUE(Web.IsEmpty() && Issuer.IsEmpty() && Api.IsEmpty());
}

TEST(ZizevaEditorPreferences, ResolvedUrlsFollowTheLivePreferences)
{
	FScopedPreferences Scoped;
	Scoped.Prefs->Environment = EZizevaEnvironment::Custom;
	Scoped.Prefs->WebBaseUrl = TEXT("https://web.custom.test/");
	Scoped.Prefs->AuthIssuer = TEXT("https://issuer.custom.test");
	Scoped.Prefs->ApiBaseUrl = TEXT("https://api.custom.test//");
	EXPECT_EQ(Str(UZizevaEditorPreferences::ResolvedWebBaseUrl()), "https://web.custom.test");
	EXPECT_EQ(Str(UZizevaEditorPreferences::ResolvedAuthIssuer()), "https://issuer.custom.test");
	EXPECT_EQ(Str(UZizevaEditorPreferences::ResolvedApiBaseUrl()), "https://api.custom.test");

	Scoped.Prefs->Environment = EZizevaEnvironment::Local;
	EXPECT_TRUE(UZizevaEditorPreferences::ResolvedApiBaseUrl().EndsWith(TEXT(":8070")));
	EXPECT_TRUE(UZizevaEditorPreferences::ResolvedAuthIssuer().EndsWith(TEXT(":4444")));
	EXPECT_TRUE(UZizevaEditorPreferences::ResolvedWebBaseUrl().EndsWith(TEXT(":3000")));
}

TEST(ZizevaStatePaths, DirectoryFromTheCommandLineElseTheUserSettings)
{
	const FString Default = FPaths::Combine(FPlatformProcess::UserSettingsDir(), TEXT("Zizeva"), TEXT("auth.json"));
	struct FCase
	{
		const TCHAR* CommandLine;
		FString Expected;
	};
	const FCase Cases[] = {
		{TEXT("-ZizevaStateDir=/tmp/zz-state"), FPaths::Combine(TEXT("/tmp/zz-state"), TEXT("auth.json"))},
		{TEXT("-Other -ZizevaStateDir=\"/tmp/with space/dir\" -More"), FPaths::Combine(TEXT("/tmp/with space/dir"), TEXT("auth.json"))},
		{TEXT("-ZizevaStateDir="), Default},
		{TEXT("-Nothing"), Default},
	};
	for (const FCase& Case : Cases)
	{
		FScopedCommandLine CommandLine(Case.CommandLine);
		EXPECT_EQ(Str(ZizevaStatePaths::File(TEXT("auth.json"))), Str(Case.Expected)) << Str(Case.CommandLine);
	}
}

TEST(ZizevaStatePaths, AStateFolderGivenInAnyFormIsOneFolder)
{
	ZizevaTest::FTempDir Dir;
	// The process works in another folder than the binary's, from which a relative state folder is taken.
	ZizevaTest::FTempDir Elsewhere;
	ZizevaTest::FScopedWorkingDirectory WorkingElsewhere(Elsewhere.GetPath());
	FString FromBase = Dir.GetPath();
	ASSERT_TRUE(FPaths::MakePathRelativeTo(FromBase, FPlatformProcess::BaseDir()));
	ASSERT_TRUE(FPaths::IsRelative(FromBase)) << Str(FromBase);
	const FString Full = Dir.File(TEXT("sync-pending.json"));
	FString Why;
	const FString Forms[] = {Dir.GetPath(), Dir.GetPath().LeftChop(1), Dir.GetPath() + TEXT("./sub/../"), FromBase, FromBase.LeftChop(1), TEXT("./") + FromBase};
	for (const FString& Form : Forms)
	{
		SCOPED_TRACE(Str(Form));
		FScopedCommandLine CommandLine(FString::Printf(TEXT("-ZizevaStateDir=\"%s\""), *Form));
		const FString Path = ZizevaStatePaths::File(TEXT("sync-pending.json"));
		EXPECT_EQ(Str(Path), Str(Full));
		ASSERT_TRUE(ZizevaStatePaths::SaveStringAtomically(TEXT("{}"), Path, Why));
		EXPECT_TRUE(IFileManager::Get().FileExists(*Full));
		ASSERT_TRUE(IFileManager::Get().Delete(*Full));
	}
	TArray<FString> Stray;
	IFileManager::Get().FindFilesRecursive(Stray, *Elsewhere.GetPath(), TEXT("*"), true, false);
	EXPECT_EQ(Stray.Num(), 0) << "nothing lands in the working folder";
}

TEST(ZizevaStatePaths, AtomicWriteReplacesTheFileAndLeavesNoTemporary)
{
	ZizevaTest::FTempDir Dir;
	const FString Path = Dir.File(TEXT("nested/state.json"));
	FString Why;
	ASSERT_TRUE(ZizevaStatePaths::SaveStringAtomically(TEXT("{\"a\": 1}"), Path, Why));
	ASSERT_TRUE(ZizevaStatePaths::SaveStringAtomically(TEXT("{\"a\": 2}"), Path, Why));
	FString Text;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, *Path));
	EXPECT_EQ(Str(Text), "{\"a\": 2}");

	TArray<FString> Files;
	IFileManager::Get().FindFiles(Files, *Dir.File(TEXT("nested/*")), true, false);
	EXPECT_EQ(Files.Num(), 1);
}

TEST(ZizevaStatePaths, FoldersAndFilesMadeForStateArePrivateToTheUser)
{
	ZizevaTest::FTempDir Dir;
	const auto Mode = [](const FString& Path)
	{
		struct stat Info;
		return stat(TCHAR_TO_UTF8(*Path), &Info) == 0 ? int(Info.st_mode & 0777) : -1;
	};
	const int DirMode = Mode(Dir.GetPath());
	const mode_t OldMask = umask(022);
	const FString Path = Dir.File(TEXT("made/deeper/state.json"));
	FString Why;
	const bool bSaved = ZizevaStatePaths::SaveStringAtomically(TEXT("{}"), Path, Why);
	ASSERT_TRUE(ZizevaStatePaths::SaveStringAtomically(TEXT("{\"again\": true}"), Path, Why));
	umask(OldMask);
	ASSERT_TRUE(bSaved);
	EXPECT_EQ(Mode(Dir.File(TEXT("made"))), 0700);
	EXPECT_EQ(Mode(Dir.File(TEXT("made/deeper"))), 0700);
	EXPECT_EQ(Mode(Path), 0600);
	EXPECT_EQ(Mode(Dir.GetPath()), DirMode) << "a folder that was there is left as it is";
}

TEST(ZizevaStatePaths, FailedWriteKeepsTheOldFile)
{
	ZizevaTest::FTempDir Dir;
	// A directory in the way of the rename: the write cannot land, and what was there stays.
	const FString Blocked = Dir.File(TEXT("blocked"));
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*(Blocked + TEXT("/inner")), true));
	FString Why;
	EXPECT_FALSE(ZizevaStatePaths::SaveStringAtomically(TEXT("new"), Blocked, Why));
	EXPECT_TRUE(Why.Contains(TEXT("over it: Is a directory (errno 21)"))) << Str(Why);
	EXPECT_TRUE(IFileManager::Get().DirectoryExists(*(Blocked + TEXT("/inner"))));
	TArray<FString> Files;
	IFileManager::Get().FindFiles(Files, *Dir.File(TEXT("*")), true, false);
	EXPECT_EQ(Files.Num(), 0) << "no temporary file is left behind";
	EXPECT_FALSE(ZizevaStatePaths::SaveStringAtomically(TEXT("x"), FString(), Why));
	EXPECT_EQ(Str(Why), "no path was given");
}
