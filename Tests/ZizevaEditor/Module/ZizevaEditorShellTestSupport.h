// The editor shell's test fixture: a Slate application on the virtual clock, the plugin registered from the
// source tree (its resources are the shipped ones), a fresh state directory, the live preferences on a custom
// environment whose API port answers nothing, no API key, and the editor module started and stopped by name
// as the engine does it. Toasts, menus, styles, tabs and the URL handler are reset after each test.
#pragma once

#include "CoreMinimal.h"
#include "Connect/ZizevaConnectCall.h"
#include "Connect/ZizevaConnectInterceptor.h"
#include "Connect/ZizevaConnectTransport.h"
#include "Framework/Application/SlateApplication.h"
#include "HAL/PlatformTime.h"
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
#include "zizeva/hosts/v1/ZizevaHostsV1Commands.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Presence.h"
#include "zizeva/resources/v1/ZizevaResourcesV1Resources.h"
#include "ZizevaTestPump.h"

#include <gtest/gtest.h>

#include <string>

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

	/** Weak references to the services holder and every service in it, to see which outlive the module. */
	class FServiceWatch
	{
	public:
		explicit FServiceWatch(const TSharedPtr<FZizevaEditorServices>& Services)
		{
			Watch("the holder", Services);
			Watch("the session", Services->Session);
			Watch("the API", Services->Api);
			Watch("the realtime channel", Services->Realtime);
			Watch("the link record", Services->Link);
			Watch("the scene mirror", Services->SceneMirror);
			Watch("the sync service", Services->Sync);
			Watch("the sequence lease", Services->Lease);
			Watch("the send component", Services->Send);
			Watch("the clip renderer", Services->ClipRender);
			Watch("the render-graph sender", Services->GraphSend);
		}

		/** The names of those still alive, joined by ", "; empty when every one is gone. */
		std::string Alive() const
		{
			std::string Names;
			for (const TPair<const char*, TFunction<bool()>>& Each : Watched)
			{
				if (Each.Value())
				{
					Names += (Names.empty() ? "" : ", ") + std::string(Each.Key);
				}
			}
			return Names;
		}

		/** The names of all, as Alive gives them while every one lives. */
		std::string All() const
		{
			std::string Names;
			for (const TPair<const char*, TFunction<bool()>>& Each : Watched)
			{
				Names += (Names.empty() ? "" : ", ") + std::string(Each.Key);
			}
			return Names;
		}

	private:
		template <typename T>
		void Watch(const char* Name, const TSharedPtr<T>& Shared)
		{
			Watched.Add({Name, [Weak = TWeakPtr<T>(Shared)]() { return Weak.IsValid(); }});
		}

		TArray<TPair<const char*, TFunction<bool()>>> Watched;
	};

	/** Keeps every call's procedure, the requests of the editor's two records and the uploads it asks for, and
	 *  stops each call before it is sent (as an unreachable service would: code 14). */
	class FCallRecorder : public IConnectInterceptor
	{
	public:
		TArray<FString> Procedures;
		/** When each of Procedures was sent (FPlatformTime::Seconds). */
		TArray<double> SentAt;
		TArray<FZizevaHostsV1UpdateHostSessionRequest> HostSessions;
		TArray<FZizevaProjectsV1UpdatePresenceRequest> Presences;
		TArray<FZizevaResourcesV1CreateUploadRequest> Uploads;

		int32 Count(const TCHAR* Method) const
		{
			return Procedures.FilterByPredicate([Method](const FString& Each) { return Each.EndsWith(FString(TEXT("/")) + Method); }).Num();
		}

		/** When the calls of Method were sent, oldest first. */
		TArray<double> TimesOf(const TCHAR* Method) const
		{
			TArray<double> Times;
			for (int32 Index = 0; Index < Procedures.Num(); ++Index)
			{
				if (Procedures[Index].EndsWith(FString(TEXT("/")) + Method))
				{
					Times.Add(SentAt[Index]);
				}
			}
			return Times;
		}

		void Reset()
		{
			Procedures.Reset();
			SentAt.Reset();
			HostSessions.Reset();
			Presences.Reset();
			Uploads.Reset();
		}

		virtual void OnRequest(FConnectRequestContext& Context, FConnectInterceptorContinue Continue) override
		{
			if (Context.Message.Struct == FZizevaHostsV1UpdateHostSessionRequest::StaticStruct())
			{
				HostSessions.Add(*static_cast<const FZizevaHostsV1UpdateHostSessionRequest*>(Context.Message.Data));
			}
			if (Context.Message.Struct == FZizevaProjectsV1UpdatePresenceRequest::StaticStruct())
			{
				Presences.Add(*static_cast<const FZizevaProjectsV1UpdatePresenceRequest*>(Context.Message.Data));
			}
			if (Context.Message.Struct == FZizevaResourcesV1CreateUploadRequest::StaticStruct())
			{
				Uploads.Add(*static_cast<const FZizevaResourcesV1CreateUploadRequest*>(Context.Message.Data));
			}
			if (Context.Spec != nullptr)
			{
				Procedures.Add(Context.Spec->Procedure);
				SentAt.Add(FPlatformTime::Seconds());
			}
			FZizevaProtoError Stopped;
			Stopped.Domain = EZizevaProtoErrorDomain::Local;
			Stopped.RawCode = 14;
			Stopped.Message = TEXT("kept by the test");
			Continue(Stopped);
		}
	};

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
