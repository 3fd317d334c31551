// The track editor's test fixture: the marker track fixture's level sequence (24000 ticks a second, 24 fps)
// with the editor module started as the editor starts it (a Slate application on the virtual clock, the plugin
// registered from the source tree, a fresh state directory, an environment whose API answers nothing, no API
// key, toasts shown), so that every Sequencer opened makes its marker track editor. Helpers read the toasts,
// the sync service's pending markers and the editor of a Sequencer.
#pragma once

#include "CoreMinimal.h"
#include "Editor/Transactor.h"
#include "Framework/Application/SlateApplication.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInClock.h"
#include "StandIn/StandInNotifications.h"
#include "StandIn/StandInPlugins.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInSlate.h"
#include "StandIn/StandInToolMenus.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "Track/ZizevaMarkerTrackTestSupport.h"
#include "ZizevaSessionTestSupport.h"
#include "ZizevaSyncService.h"
#include "ZizevaSyncTestSupport.h"
#include "ZizevaTestPump.h"
#include "ZizevaTrackEditor.h"

namespace ZizevaTrackEditorTest
{
	inline std::string Str(const FText& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text.ToString()));
	}

	inline std::string Str(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	class FTrackEditorFixture : public ZizevaMarkerTest::FMarkerTrackFixture
	{
	protected:
		FTrackEditorFixture()
			: NoApiKey("ZIZEVA_API_KEY", nullptr)
			, Environment(TEXT("http://127.0.0.1:9"))
			, SavedShowToasts(Environment.Prefs->bShowToasts)
		{
		}

		void SetUp() override
		{
			FMarkerTrackFixture::SetUp();
			FStandInSlate::Initialize();
			ASSERT_TRUE(FStandInPlugins::AddPlugin(TEXT(ZIZEVA_SOURCE_DIR "/Zizeva.uplugin")));
			Environment.Prefs->bShowToasts = true;
			ASSERT_NE(FModuleManager::Get().LoadModule(FName(TEXT("ZizevaEditor"))), nullptr);
			Services = FZizevaEditorModule::GetServices();
			ASSERT_TRUE(Services.IsValid() && Services->Sync.IsValid());
		}

		void TearDown() override
		{
			// Tests count the holder's changes with lambdas over their own locals.
			if (Services.IsValid())
			{
				Services->OnChanged.Clear();
			}
			Editor.Reset();
			Sequencer.Reset();
			FStandInSequencer::CloseAll();
			Services.Reset();
			if (FModuleManager::Get().IsModuleLoaded(FName(TEXT("ZizevaEditor"))))
			{
				FModuleManager::Get().UnloadModule(FName(TEXT("ZizevaEditor")));
			}
			FStandInNotifications::Reset();
			FStandInToolMenus::Reset();
			FStandInSlate::ResetTabManager();
			FStandInSlate::Shutdown();
			FStandInPlugins::RemoveAll();
			Environment.Prefs->bShowToasts = SavedShowToasts;
			FMarkerTrackFixture::TearDown();
		}

		/** Opens Sequencer on the sequence (the fixture's by default); its marker track editor is made and initialised. */
		TSharedRef<ISequencer> Open(UMovieSceneSequence* InSequence = nullptr)
		{
			return FStandInSequencer::Open(InSequence ? InSequence : Sequence);
		}

		/** Opens Sequencer on the fixture's sequence: its editor has made its first check; nothing is dirty and
		 *  no toast or undo step is left. */
		void OpenEditor()
		{
			Sequencer = Open();
			Editor = EditorOf(Sequencer.ToSharedRef());
			ASSERT_TRUE(Editor.IsValid());
			GEditor->ResetTransaction(FText::GetEmpty());
			ClearDirty();
			FStandInNotifications::Reset();
		}

		static TSharedPtr<FZizevaTrackEditor> EditorOf(const TSharedRef<ISequencer>& InSequencer)
		{
			return FZizevaTrackEditor::FindForSequencer(&InSequencer.Get());
		}

		/** Markers the sync service holds dirty. */
		TSet<FGuid> Dirty() const
		{
			return FZizevaSyncServiceTestAccess::Pending(*Services->Sync);
		}

		void ClearDirty()
		{
			FZizevaSyncServiceTestAccess::MutablePending(*Services->Sync).Empty();
		}

		/** The texts of the toasts shown since the last reset, oldest first. */
		static TArray<FString> ToastTexts()
		{
			TArray<FString> Texts;
			for (const TSharedRef<SNotificationItem>& Toast : FStandInNotifications::GetAllToasts())
			{
				Texts.Add(FStandInNotifications::GetText(Toast).ToString());
			}
			return Texts;
		}

		/** The number of undo steps kept. */
		static int32 UndoSteps()
		{
			return GEditor->Trans->GetQueueLength() - GEditor->Trans->GetUndoCount();
		}

		ZizevaTest::FScopedVirtualClock VirtualClock;
		ZizevaSessionTest::FScopedStateDir StateDir;
		ZizevaSessionTest::FScopedEnv NoApiKey;
		ZizevaSessionTest::FScopedEnvironment Environment;
		bool SavedShowToasts;
		TSharedPtr<FZizevaEditorServices> Services;
		/** Set by OpenEditor. */
		TSharedPtr<ISequencer> Sequencer;
		TSharedPtr<FZizevaTrackEditor> Editor;
	};
}
