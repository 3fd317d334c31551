// The link suites' fixture: the marker-track fixture's level sequence open in Sequencer, a Slate application,
// and a services holder as the editor module fills it (a session signed in at the dev service, the API holder,
// the link record and a sync service reading the sequence through Sequencer). The browser, message boxes and
// toasts are recorded; a test answers message boxes and drives modal windows through the stand-in's hooks.
#pragma once

#include "Track/ZizevaMarkerTrackTestSupport.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Framework/Notifications/NotificationManager.h"
#include "StandIn/StandInMessageDialog.h"
#include "StandIn/StandInNotifications.h"
#include "StandIn/StandInPlatform.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInSlate.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "ZizevaApi.h"
#include "ZizevaDevServiceTestSupport.h"
#include "ZizevaEditorPreferences.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLink.h"
#include "ZizevaNodePeer.h"
#include "ZizevaProjectSettings.h"
#include "ZizevaSequencerMarkerSource.h"
#include "ZizevaSession.h"
#include "ZizevaSessionTestSupport.h"
#include "ZizevaSyncService.h"
#include "ZizevaTestPump.h"

namespace ZizevaLinkTest
{
	inline std::string Str(const FString& Value)
	{
		return std::string(TCHAR_TO_UTF8(*Value));
	}

	inline std::string Str(const FText& Value)
	{
		return Str(Value.ToString());
	}

	/** A toast as a test reads it: its text and whether it reports a failure. */
	struct FToast
	{
		std::string Text;
		bool bFailure = false;
		bool operator==(const FToast& Other) const { return Text == Other.Text && bFailure == Other.bFailure; }
	};

	inline void PrintTo(const FToast& Toast, std::ostream* Stream)
	{
		*Stream << (Toast.bFailure ? "failure: " : "success: ") << Toast.Text;
	}

	/** The toasts shown since the last reset, oldest first. */
	inline std::vector<FToast> Toasts()
	{
		std::vector<FToast> Result;
		for (const TSharedRef<SNotificationItem>& Toast : FStandInNotifications::GetAllToasts())
		{
			Result.push_back({Str(FStandInNotifications::GetText(Toast)), Toast->GetCompletionState() == SNotificationItem::CS_Fail});
		}
		return Result;
	}

	/** The message boxes shown since the last reset: their texts, in order. */
	inline std::vector<std::string> MessageBoxes()
	{
		std::vector<std::string> Texts;
		for (const FStandInDialogQuestion& Question : FStandInMessageDialog::GetQuestions())
		{
			Texts.push_back(Str(Question.Message));
		}
		return Texts;
	}

	class FLinkPeerTest : public ZizevaMarkerTest::FMarkerTrackFixture
	{
	protected:
		FLinkPeerTest()
			: Environment(TEXT("http://127.0.0.1:9"))
			, SavedShowToasts(Environment.Prefs->bShowToasts)
			, SavedTarget(GetMutableDefault<UZizevaProjectSettings>()->DefaultSyncTarget)
		{
		}

		void SetUp() override
		{
			FMarkerTrackFixture::SetUp();
			FStandInSlate::Initialize();
			Environment.Prefs->bShowToasts = true;
			ASSERT_TRUE(DevService.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET})) << DevService.GetError();
			BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), DevService.GetPort());
			Environment.Set(BaseUrl, TEXT("http://127.0.0.1:9/issuer"));
			const TSharedRef<FJsonObject> Pair = Dev(TEXT("POST"), TEXT("/__auth/pair"), TEXT("{}"));
			Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));
			Api = FZizevaApi::Create(Session);
			Api->Rebase(BaseUrl);
			Sync = FZizevaSyncService::CreateForTest(Api, Link, false);
			Sequencer = FStandInSequencer::Open(Sequence);
			Sync->SetMarkerSource(MakeShared<FZizevaSequencerMarkerSource>(Sequencer));
			Services->Session = Session;
			Services->Api = Api;
			Services->Link = Link;
			Services->Sync = Sync;
			Services->Sequencer = Sequencer;
			FStandInPlatform::SetLaunchURLHandler([this](const FString& Url, const FString&)
				{
					LaunchedUrls.Add(Url);
					return FString();
				});
		}

		void TearDown() override
		{
			Services.Reset();
			if (Sync.IsValid())
			{
				Sync->Shutdown();
			}
			Sync.Reset();
			if (Api.IsValid())
			{
				Api->Shutdown();
			}
			ZizevaTest::PumpFor(0.05);
			DevService.Stop();
			FStandInPlatform::SetLaunchURLHandler(nullptr);
			FStandInMessageDialog::Reset();
			FStandInSlate::SetModalWindowHandler(nullptr);
			FStandInNotifications::Reset();
			FStandInSequencer::CloseAll();
			FStandInSlate::Shutdown();
			Environment.Prefs->bShowToasts = SavedShowToasts;
			GetMutableDefault<UZizevaProjectSettings>()->DefaultSyncTarget = SavedTarget;
			FMarkerTrackFixture::TearDown();
		}

		/** A route of the dev service; its JSON answer (empty when there is none). */
		TSharedRef<FJsonObject> Dev(const TCHAR* Verb, const TCHAR* Path, const FString& Body = FString())
		{
			const ZizevaDevServiceTest::FDevAnswer Answer = ZizevaDevServiceTest::Dev(BaseUrl, Verb, Path, Body);
			EXPECT_EQ(Answer.Status, 200) << TCHAR_TO_UTF8(Path);
			return ZizevaDevServiceTest::ParseObject(Answer.Body);
		}

		/** Makes the next call of the method fail with the code and the service reason (after Skip calls). */
		void ScriptFailure(const TCHAR* Method, const TCHAR* Code, const TCHAR* Reason, int32 Skip = 0)
		{
			Dev(TEXT("POST"), TEXT("/__dev/script"),
				FString::Printf(TEXT("{\"method\": \"%s\", \"skip\": %d, \"fail\": {\"code\": \"%s\", \"message\": \"scripted %s\", \"reason\": \"%s\"}}"),
					Method, Skip, Code, Code, Reason));
		}

		/** The methods the dev service was called with, in order. */
		TArray<FString> CalledMethods()
		{
			return ZizevaDevServiceTest::CalledMethods(BaseUrl);
		}

		/** The dev service's state. */
		TSharedRef<FJsonObject> State() { return Dev(TEXT("GET"), TEXT("/__dev/state")); }

		/** The dev service's link of the project, or null. */
		TSharedPtr<FJsonObject> ServiceLink(const FString& ProjectId)
		{
			const TSharedPtr<FJsonObject> SyncState = State()->GetObjectField(TEXT("sync"));
			const TSharedPtr<FJsonObject> Links = SyncState.IsValid() ? SyncState->GetObjectField(TEXT("links")) : nullptr;
			return Links.IsValid() && Links->HasField(ProjectId) ? Links->GetObjectField(ProjectId) : nullptr;
		}

		/** The project page address the link flow opens for the project. */
		FString PageOf(const FString& ProjectId) const { return Environment.Prefs->WebBaseUrl + TEXT("/editor/") + ProjectId; }

		FString GuidOf(const UMovieSceneZizevaTrack* InTrack) const { return InTrack->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens); }

		ZizevaSessionTest::FScopedStateDir StateDir;
		ZizevaSessionTest::FScopedEnvironment Environment;
		bool SavedShowToasts;
		EZizevaSyncTarget SavedTarget;
		ZizevaTest::FNodePeer DevService;
		FString BaseUrl;
		TSharedRef<FZizevaSession> Session = FZizevaSession::Create();
		TSharedPtr<FZizevaApi> Api;
		TSharedRef<FZizevaLink> Link = MakeShared<FZizevaLink>();
		TSharedPtr<FZizevaSyncService> Sync;
		TSharedPtr<ISequencer> Sequencer;
		TSharedPtr<FZizevaEditorServices> Services = MakeShared<FZizevaEditorServices>();
		TArray<FString> LaunchedUrls;
	};
}
