// The sequence switcher's fixture: a fresh editor, a Slate application with a root window, the editor module
// started by name (without an API key unless one is given), linked level sequences made as the marker track links them, an empty scene cache, and the
// switcher opened as the free popup at the cursor. Rows are read back as short lines.
#pragma once

#include "CoreMinimal.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "Modules/ModuleManager.h"
#include "Toolbars/SZizevaSequenceSwitcher.h"
#include "StandIn/StandInNotifications.h"
#include "StandIn/StandInPlugins.h"
#include "StandIn/StandInSlate.h"
#include "Widgets/Input/SSearchBox.h"
#include "Widgets/SWindow.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorPreferences.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLink.h"
#include "ZizevaApi.h"
#include "Track/ZizevaMarkerTrackTestSupport.h"
#include "Link/ZizevaSequenceIndex.h"
#include "ZizevaSession.h"
#include "ZizevaSessionTestSupport.h"

namespace ZizevaSwitcherTest
{
	using FRowPtr = SZizevaSequenceSwitcher::FRowPtr;

	inline std::string Str(const FString& Value)
	{
		return std::string(TCHAR_TO_UTF8(*Value));
	}

	inline std::string Str(const FText& Value)
	{
		return Str(Value.ToString());
	}

	/** "Seq_Intro (2)" for a sequence row (no count when unknown), "  Scene 1 · Dawn [m1]" for a scene row. */
	inline std::string Describe(const FZizevaSwitcherRow& Row)
	{
		if (Row.bIsScene)
		{
			return Str(FString::Printf(TEXT("  %s [%s]"), *SZizevaSequenceSwitcher::SceneTitle(Row.Scene).ToString(), *Row.Scene.MarkerId));
		}
		const FString Name = SZizevaSequenceSwitcher::SequenceName(Row.Sequence);
		return Str(Row.SceneCount < 0 ? Name : FString::Printf(TEXT("%s (%d)"), *Name, Row.SceneCount));
	}

	inline std::vector<std::string> Describe(const TArray<FZizevaSwitcherRow>& Rows)
	{
		std::vector<std::string> Lines;
		for (const FZizevaSwitcherRow& Row : Rows)
		{
			Lines.push_back(Describe(Row));
		}
		return Lines;
	}

	inline std::vector<std::string> Describe(const TArray<FRowPtr>& Rows)
	{
		std::vector<std::string> Lines;
		for (const FRowPtr& Row : Rows)
		{
			Lines.push_back(Describe(*Row));
		}
		return Lines;
	}

	inline FZizevaSwitcherScene MakeScene(const TCHAR* MarkerId, const TCHAR* Name, int32 Number, double Start = -1.0, double Length = -1.0)
	{
		FZizevaSwitcherScene Scene;
		Scene.MarkerId = MarkerId;
		Scene.Name = Name;
		Scene.Number = Number;
		Scene.StartSeconds = Start;
		Scene.LengthSeconds = Length;
		return Scene;
	}

	inline void ResetSceneCache()
	{
		FZizevaSwitcherSceneCache& Cache = FZizevaSwitcherSceneCache::Get();
		Cache.Owner.Reset();
		Cache.States.Reset();
	}

	class FSwitcherFixture : public ZizevaMarkerTest::FMarkerTrackFixture
	{
	protected:
		explicit FSwitcherFixture(const FString& ApiBaseUrl = TEXT("http://127.0.0.1:9"), const char* ApiKey = nullptr)
			: ApiKeyEnv("ZIZEVA_API_KEY", ApiKey)
			, Environment(ApiBaseUrl)
		{
		}

		void SetUp() override
		{
			FMarkerTrackFixture::SetUp();
			FStandInSlate::Initialize();
			ASSERT_TRUE(FStandInPlugins::AddPlugin(TEXT(ZIZEVA_SOURCE_DIR "/Zizeva.uplugin")));
			ResetSceneCache();
			SavedShowToasts = Environment.Prefs->bShowToasts;
			Environment.Prefs->bShowToasts = true;
			RootWindow = SNew(SWindow).ClientSize(FVector2D(1600.0, 900.0));
			FSlateApplication::Get().AddWindow(RootWindow.ToSharedRef());
			FGlobalTabmanager::Get()->SetRootWindow(RootWindow.ToSharedRef());
		}

		void TearDown() override
		{
			if (FSlateApplication::IsInitialized())
			{
				FSlateApplication::Get().DismissAllMenus();
			}
			RootWindow.Reset();
			if (Services.IsValid() && SavedSession.IsValid())
			{
				Services->Session = SavedSession;
				Services->Api = SavedApi;
				Services->Link = SavedLink;
			}
			SavedSession.Reset();
			SavedApi.Reset();
			SavedLink.Reset();
			Services.Reset();
			if (FModuleManager::Get().IsModuleLoaded(EditorModuleName))
			{
				FModuleManager::Get().UnloadModule(EditorModuleName);
			}
			FStandInNotifications::Reset();
			FStandInSlate::ResetTabManager();
			FStandInSlate::Shutdown();
			FStandInPlugins::RemoveAll();
			ResetSceneCache();
			Environment.Prefs->bShowToasts = SavedShowToasts;
			FMarkerTrackFixture::TearDown();
		}

		/** Starts the editor module; its services holder. */
		void StartModule()
		{
			ASSERT_NE(FModuleManager::Get().LoadModule(EditorModuleName), nullptr);
			Services = FZizevaEditorModule::GetServices();
			ASSERT_TRUE(Services.IsValid());
		}

		/**
		 * Without a service: the holder gets a session of its own that holds tokens (signed in) and no API
		 * holder, so a popup sends nothing and the test fills the scene cache itself; and a link record of its
		 * own. Restored at tear-down.
		 */
		void SignInWithoutService()
		{
			SavedSession = Services->Session;
			SavedApi = Services->Api;
			SavedLink = Services->Link;
			Services->Link = MakeShared<FZizevaLink>();
			Services->Session = FZizevaSession::Create();
			Services->Session->SetTokens(TEXT("access"), TEXT("refresh"));
			Services->Api.Reset();
		}

		/** A level sequence at the package with a linked marker track, its link notes mirrored. */
		ULevelSequence* MakeLinked(const TCHAR* PackageName, const TCHAR* ProjectId, const TCHAR* ProjectName = TEXT(""), const TCHAR* Level = TEXT(""))
		{
			ULevelSequence* Made = FStandInLevelSequences::Create(PackageName);
			UMovieSceneZizevaTrack* MadeTrack = ZizevaTrackEditor::FindOrAddZizevaTrack(Made->GetMovieScene());
			MadeTrack->EnsureSequenceGuid();
			MadeTrack->SetLink(ProjectId, EZizevaSyncTarget::Scenes);
			ZizevaSequenceIndex::MirrorLink(MadeTrack, Level, ProjectName);
			return Made;
		}

		static FString GuidOf(const ULevelSequence* Of)
		{
			return ZizevaTrackEditor::FindZizevaTrack(Of->GetMovieScene())->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens);
		}

		/** The scene key of a linked sequence made by MakeLinked. */
		static FString KeyOf(const ULevelSequence* Of, const TCHAR* ProjectId)
		{
			return FString(ProjectId) + TEXT("|") + GuidOf(Of);
		}

		/** A loaded scene list in the cache. */
		static void StoreScenes(const FString& Key, TArray<FZizevaSwitcherScene> Scenes, const TCHAR* Error = TEXT(""))
		{
			FZizevaSwitcherSceneState& State = FZizevaSwitcherSceneCache::Get().States.FindOrAdd(Key);
			State.bLoaded = true;
			State.Scenes = MoveTemp(Scenes);
			State.Error = Error;
		}

		/** Opens the free popup at the cursor; the switcher it holds, laid out with its rows made. */
		TSharedPtr<SZizevaSequenceSwitcher> OpenSwitcher()
		{
			const int32 Before = FStandInSlate::GetOpenMenus().Num();
			SZizevaSequenceSwitcher::OpenPopup();
			const TArray<TSharedRef<IMenu>> Menus = FStandInSlate::GetOpenMenus();
			if (Menus.Num() != Before + 1)
			{
				return nullptr;
			}
			Menu = Menus.Last();
			TSharedPtr<SZizevaSequenceSwitcher> Switcher = StaticCastSharedPtr<SZizevaSequenceSwitcher>(Menu->GetContent());
			Settle(Switcher);
			return Switcher;
		}

		/** Lays the switcher out, so its list refreshes and makes the rows' widgets. */
		static void Settle(const TSharedPtr<SZizevaSequenceSwitcher>& Switcher)
		{
			FStandInSlate::LayOut(Switcher.ToSharedRef(), FVector2D(480.0, 600.0));
		}

		static bool IsOpen(const TSharedPtr<IMenu>& Of)
		{
			return Of.IsValid() && FStandInSlate::GetOpenMenus().Contains(Of.ToSharedRef());
		}

		/** The rows' lines, and the selected row's line (empty when none). */
		static std::string Selected(const TSharedPtr<SZizevaSequenceSwitcher>& Switcher)
		{
			const TArray<FRowPtr> Items = Switcher->GetListView()->GetSelectedItems();
			return Items.Num() == 0 ? std::string() : Describe(*Items[0]);
		}

		static bool PressKey(const TSharedPtr<SZizevaSequenceSwitcher>& Switcher, const FKey& Key)
		{
			const TSharedPtr<SWidget> Text = FStandInSlate::FindWidgetByType(Switcher->GetSearchBox().ToSharedRef(), FName(TEXT("SEditableText")));
			return FStandInSlate::PressKey(Key, Text);
		}

		static void Type(const TSharedPtr<SZizevaSequenceSwitcher>& Switcher, const TCHAR* Text)
		{
			FStandInSlate::TypeText(Switcher->GetSearchBox().ToSharedRef(), Text);
			Settle(Switcher);
		}

		const FName EditorModuleName = FName(TEXT("ZizevaEditor"));
		ZizevaSessionTest::FScopedStateDir StateDir;
		ZizevaSessionTest::FScopedEnv ApiKeyEnv;
		ZizevaSessionTest::FScopedEnvironment Environment;
		bool SavedShowToasts = true;
		TSharedPtr<SWindow> RootWindow;
		TSharedPtr<FZizevaEditorServices> Services;
		TSharedPtr<FZizevaSession> SavedSession;
		TSharedPtr<FZizevaApi> SavedApi;
		TSharedPtr<FZizevaLink> SavedLink;
		TSharedPtr<IMenu> Menu;
	};
}
