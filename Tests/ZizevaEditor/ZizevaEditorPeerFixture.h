// The marker track fixture with the editor module loaded and signed in with an API key against the dev service,
// for the peer tests of the editor's pieces, and the link of its sequence to a new project.
#pragma once

#include "Modules/ModuleManager.h"
#include "StandIn/StandInSlate.h"
#include "ZizevaDevServiceTestSupport.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "ZizevaMarkerTrackTestSupport.h"
#include "ZizevaNodePeer.h"
#include "ZizevaSequencerMarkerSource.h"
#include "ZizevaSession.h"
#include "ZizevaSessionTestSupport.h"
#include "ZizevaSyncService.h"
#include "ZizevaTestPump.h"

#include <gtest/gtest.h>

namespace ZizevaMarkerTest
{
	class FSignedInEditorFixture : public FMarkerTrackFixture
	{
	protected:
		static constexpr const char* DevApiKey = "zzv_dev_editor_peer_0123456789abcd";

		static FName EditorModuleName() { return FName(TEXT("ZizevaEditor")); }

		/**
		 * Starts Slate and the dev service, loads the editor module and waits for its silent API-key sign-in.
		 * BeforeModuleLoad runs once the environment points at the dev service (to set preferences).
		 */
		void StartSignedInEditor(TFunctionRef<void()> BeforeModuleLoad = [] {})
		{
			FStandInSlate::Initialize();
			ASSERT_TRUE(DevService.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET, "--api-key", DevApiKey})) << DevService.GetError();
			BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), DevService.GetPort());
			Environment.Emplace(BaseUrl);
			BeforeModuleLoad();
			ASSERT_NE(FModuleManager::Get().LoadModule(EditorModuleName()), nullptr);
			Services = FZizevaEditorModule::GetServices();
			ASSERT_TRUE(Services.IsValid());
			ASSERT_TRUE(ZizevaTest::PumpUntil([this]() { return Services->Session->HasTokens(); }, 20.0));
		}

		/**
		 * Links the sequence the track editor shows to a new project of that name as the link flow does: the service
		 * first, then the track. The project's id; empty when the project or the link could not be made.
		 */
		FString LinkToNewProject(const FZizevaTrackEditor& Editor, const TCHAR* Name)
		{
			const FString ProjectId = ZizevaDevServiceTest::CreateProject(*Services->Api, Name);
			if (ProjectId.IsEmpty())
			{
				return FString();
			}
			TOptional<bool> Linked;
			Services->Sync->LinkProject(ProjectId, Editor.GetMarkerSource()->GetSequencePath(), ZizevaTrackEditor::EnsureSequenceGuidText(*Editor.GetMarkerSource()),
				TEXT("24/1"), FString(), [&Linked](bool bOk, FString) { Linked = bOk; });
			if (!ZizevaTest::PumpUntil([&Linked]() { return Linked.IsSet(); }) || !Linked.GetValue())
			{
				return FString();
			}
			Track->SetLink(ProjectId, EZizevaSyncTarget::Scenes);
			return ProjectId;
		}

		/** Unloads the editor module and stops the dev service, then Slate (BeforeSlateShutdown runs just before it). */
		void StopSignedInEditor(TFunctionRef<void()> BeforeSlateShutdown = [] {})
		{
			Services.Reset();
			if (FModuleManager::Get().IsModuleLoaded(EditorModuleName()))
			{
				FModuleManager::Get().UnloadModule(EditorModuleName());
			}
			ZizevaTest::PumpFor(0.05);
			DevService.Stop();
			BeforeSlateShutdown();
			FStandInSlate::Shutdown();
			Environment.Reset();
		}

		ZizevaTest::FNodePeer DevService;
		FString BaseUrl;
		ZizevaSessionTest::FScopedStateDir StateDir;
		ZizevaSessionTest::FScopedEnv ApiKey{"ZIZEVA_API_KEY", DevApiKey};
		TOptional<ZizevaSessionTest::FScopedEnvironment> Environment;
		TSharedPtr<FZizevaEditorServices> Services;
	};
}
