// The editor shell's test fixture: a Slate application on the virtual clock, the plugin registered from the
// source tree (its resources are the shipped ones), a fresh state directory, the live preferences on a custom
// environment whose API port answers nothing, no API key, and the editor module started and stopped by name
// as the engine does it. Toasts, menus, styles, tabs and the URL handler are reset after each test.
#pragma once

#include "CoreMinimal.h"
#include "Framework/Application/SlateApplication.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInClock.h"
#include "StandIn/StandInNotifications.h"
#include "StandIn/StandInPlatform.h"
#include "StandIn/StandInPlugins.h"
#include "StandIn/StandInSlate.h"
#include "StandIn/StandInSlateStyle.h"
#include "StandIn/StandInStringPrinters.h"
#include "StandIn/StandInToolMenus.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorPreferences.h"
#include "ZizevaEditorServices.h"
#include "ZizevaSessionTestSupport.h"
#include "ZizevaTestPump.h"

#include <gtest/gtest.h>

namespace ZizevaShellTest
{
	const FName EditorModuleName(TEXT("ZizevaEditor"));

	inline std::string Str(const FString& Value)
	{
		return std::string(TCHAR_TO_UTF8(*Value));
	}

	inline std::string Str(const FText& Value)
	{
		return Str(Value.ToString());
	}

	/** The texts of the toasts added since the last reset, oldest first. */
	inline TArray<FString> ToastTexts()
	{
		TArray<FString> Texts;
		for (const TSharedRef<SNotificationItem>& Toast : FStandInNotifications::GetAllToasts())
		{
			Texts.Add(FStandInNotifications::GetText(Toast).ToString());
		}
		return Texts;
	}

	class FEditorShellTest : public ::testing::Test
	{
	protected:
		FEditorShellTest()
			: NoApiKey("ZIZEVA_API_KEY", nullptr)
			, Environment(TEXT("http://127.0.0.1:9"))
			, SavedShowToasts(Environment.Prefs->bShowToasts)
		{
		}

		virtual void SetUp() override
		{
			FStandInSlate::Initialize();
			ASSERT_TRUE(FStandInPlugins::AddPlugin(TEXT(ZIZEVA_SOURCE_DIR "/Zizeva.uplugin")));
			Environment.Prefs->WebBaseUrl = TEXT("https://app.example.test");
			Environment.Prefs->bShowToasts = true;
		}

		virtual void TearDown() override
		{
			StopModule();
			FStandInPlatform::SetLaunchURLHandler(nullptr);
			FStandInNotifications::Reset();
			FStandInToolMenus::Reset();
			FStandInSlate::ResetTabManager();
			FStandInSlate::Shutdown();
			FStandInSlateStyle::ResetStyleColors();
			FStandInPlugins::RemoveAll();
			Environment.Prefs->bShowToasts = SavedShowToasts;
		}

		/** Loads the editor module by name (its start-up runs); the module object. */
		FZizevaEditorModule* StartModule()
		{
			return static_cast<FZizevaEditorModule*>(FModuleManager::Get().LoadModule(EditorModuleName));
		}

		/** Unloads the editor module (its shut-down runs) when it is loaded. */
		void StopModule()
		{
			if (FModuleManager::Get().IsModuleLoaded(EditorModuleName))
			{
				FModuleManager::Get().UnloadModule(EditorModuleName);
			}
		}

		/** Records the URLs the plugin asks the system browser to open. */
		void RecordLaunchedUrls()
		{
			FStandInPlatform::SetLaunchURLHandler([this](const FString& Url, const FString& Parms)
				{
					LaunchedUrls.Add(Url);
					return FString();
				});
		}

		ZizevaTest::FScopedVirtualClock VirtualClock;
		ZizevaSessionTest::FScopedStateDir StateDir;
		ZizevaSessionTest::FScopedEnv NoApiKey;
		ZizevaSessionTest::FScopedEnvironment Environment;
		bool SavedShowToasts;
		TArray<FString> LaunchedUrls;
	};
}
