// The marker track editor end to end: the editor module started and signed in with an API key against the dev
// service, a level sequence open in Sequencer. A marker added at the playhead of a linked sequence reaches the
// service and comes back with its scene id; a key's delivered capture comes back as its synced passes; a track
// that names a project which no longer links it loses its link. A deleted marker is unbound (its scene dropped when
// the prompt says so), "Open scene in Zizeva" reaches the user's open web page or else, while no browser of the user
// is known, the system browser, and "Render clip to Zizeva" makes the rendered clip the marker scene's clip.
#include "ZizevaEditorPeerFixture.h"

#include "Dom/JsonObject.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInMenus.h"
#include "StandIn/StandInMessageDialog.h"
#include "StandIn/StandInMovieRenderQueue.h"
#include "StandIn/StandInNotifications.h"
#include "StandIn/StandInPlatform.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInSlate.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "ZizevaApi.h"
#include "ZizevaClipRender.h"
#include "ZizevaClipRenderTestSupport.h"
#include "ZizevaDevServiceTestSupport.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorPreferences.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLink.h"
#include "ZizevaNodePeer.h"
#include "ZizevaProjectSettings.h"
#include "ZizevaProtoModules.h"
#include "ZizevaSend.h"
#include "ZizevaSequencerMarkerSource.h"
#include "ZizevaSession.h"
#include "ZizevaSessionTestSupport.h"
#include "ZizevaSyncService.h"
#include "ZizevaTestPump.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Presence.h"

using namespace ZizevaMarkerTest;
using ZizevaTest::PumpUntil;

namespace
{
	std::string Str(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	class FTrackEditorEndToEndTest : public FSignedInEditorFixture
	{
	protected:
		void SetUp() override
		{
			FSignedInEditorFixture::SetUp();
			ASSERT_NO_FATAL_FAILURE(StartSignedInEditor());
			Services->Sync->SetFrameCapture(ZizevaDevServiceTest::PngHeaderCapture());
		}

		void TearDown() override
		{
			FStandInSequencer::CloseAll();
			StopSignedInEditor([] { FStandInNotifications::Reset(); });
			FSignedInEditorFixture::TearDown();
		}

		/** The scene the dev service holds for the marker, or null. */
		TSharedPtr<FJsonObject> ServiceScene(const FGuid& MarkerId)
		{
			const ZizevaDevServiceTest::FDevAnswer Answer = ZizevaDevServiceTest::Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/state"));
			const TSharedPtr<FJsonObject> Scenes = ZizevaDevServiceTest::ParseObject(Answer.Body)->GetObjectField(TEXT("sync"))->GetObjectField(TEXT("scenes"));
			for (const TPair<FString, TSharedPtr<FJsonValue>>& Scene : Scenes->Values)
			{
				const TSharedPtr<FJsonObject> Binding = Scene.Value->AsObject()->GetObjectField(TEXT("binding"));
				if (Binding.IsValid() && Binding->GetStringField(TEXT("markerId")) == MarkerId.ToString(EGuidFormats::DigitsWithHyphens))
				{
					return Scene.Value->AsObject();
				}
			}
			return nullptr;
		}

	};
}

TEST_F(FTrackEditorEndToEndTest, AMarkerAddedAtThePlayheadComesBackWithItsSceneAndItsKeyCapture)
{
	const TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence);
	const TSharedPtr<FZizevaTrackEditor> Editor = FZizevaTrackEditor::FindForSequencer(&Sequencer.Get());
	ASSERT_TRUE(Editor.IsValid());

	ASSERT_FALSE(LinkToNewProject(*Editor, TEXT("Previs")).IsEmpty());

	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(48000)));
	Editor->AddMarkerAtPlayhead();
	ASSERT_EQ(Track->GetMarkerSections().Num(), 1);
	UMovieSceneZizevaSection* Marker = Track->GetMarkerSections()[0];
	EXPECT_EQ(Marker->GetMarkerFrame().Value, 48000);
	ASSERT_TRUE(PumpUntil([Marker]() { return !Marker->SceneId.IsEmpty(); }, 20.0)) << TCHAR_TO_UTF8(*Services->Sync->GetLastError());
	const TSharedPtr<FJsonObject> Scene = ServiceScene(Marker->MarkerId);
	ASSERT_TRUE(Scene.IsValid());
	EXPECT_EQ(Scene->GetStringField(TEXT("id")), Marker->SceneId);
	EXPECT_EQ(Scene->GetObjectField(TEXT("binding"))->GetStringField(TEXT("markerFrame")), TEXT("48000"));
	EXPECT_EQ(Marker->SpanStatus, TEXT("ok"));
	ASSERT_TRUE(PumpUntil([&Editor]() { return Editor->GetPendingMarkers().IsEmpty(); }, 20.0));

	// A key added at the playhead is captured, and its delivered capture comes back into the key.
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(96000)));
	Editor->OnAddKeyAtPlayhead();
	const FGuid KeyId = KeyAt(Marker, 96000);
	ASSERT_TRUE(KeyId.IsValid());
	ASSERT_TRUE(PumpUntil([Marker, KeyId]() { return !Marker->FindKey(KeyId)->SyncedPasses.IsEmpty(); }, 20.0))
		<< TCHAR_TO_UTF8(*Services->Sync->GetLastError());
	EXPECT_EQ(Marker->FindKey(KeyId)->SyncedFrame.Value, 96000);
	EXPECT_TRUE(Marker->FindKey(KeyId)->SyncedPasses.Contains(TEXT("beauty")));
}

TEST_F(FTrackEditorEndToEndTest, ATrackNamingAProjectThatNoLongerLinksItLosesItsLink)
{
	const FString ProjectId = ZizevaDevServiceTest::CreateProject(*Services->Api, TEXT("Previs"));
	ASSERT_FALSE(ProjectId.IsEmpty());
	AddMarker(0, 96000, TEXT("First"));
	Track->SetLink(ProjectId, EZizevaSyncTarget::Scenes);

	FStandInSequencer::Open(Sequence);
	EXPECT_EQ(Services->Link->GetProjectId(), ProjectId) << "the track's link is adopted first";
	ASSERT_TRUE(PumpUntil([this]() { return !Track->IsLinked(); }, 20.0));
	EXPECT_FALSE(Services->Link->IsLinked());
	EXPECT_EQ(Services->Sync->GetLastError(), TEXT("This sequence points at a Zizeva project that no longer links to it."));
	EXPECT_EQ(Services->Sync->GetLastErrorCode(), TEXT("LINK_STALE"));
}

namespace
{
	class FSectionMenuEndToEndTest : public FTrackEditorEndToEndTest
	{
	protected:
		void TearDown() override
		{
			FStandInMessageDialog::Reset();
			FStandInPlatform::SetLaunchURLHandler(nullptr);
			FTrackEditorEndToEndTest::TearDown();
		}

		/** Opens Sequencer, links the sequence to a new project and adds a marker that syncs to its scene. */
		UMovieSceneZizevaSection* LinkAndSyncMarker()
		{
			Sequencer = FStandInSequencer::Open(Sequence);
			Editor = FZizevaTrackEditor::FindForSequencer(&Sequencer->Get());
			ProjectId = LinkToNewProject(*Editor, TEXT("Previs"));
			EXPECT_FALSE(ProjectId.IsEmpty());
			(*Sequencer)->SetLocalTime(FFrameTime(FFrameNumber(48000)));
			Editor->AddMarkerAtPlayhead();
			UMovieSceneZizevaSection* Marker = Track->GetMarkerSections()[0];
			EXPECT_TRUE(PumpUntil([Marker]() { return !Marker->SceneId.IsEmpty(); }, 20.0));
			EXPECT_TRUE(PumpUntil([this]() { return Editor->GetPendingMarkers().IsEmpty(); }, 20.0));
			return Marker;
		}

		bool ServiceHoldsScene(const FString& SceneId)
		{
			const ZizevaDevServiceTest::FDevAnswer Answer = ZizevaDevServiceTest::Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/state"));
			return ZizevaDevServiceTest::ParseObject(Answer.Body)->GetObjectField(TEXT("sync"))->GetObjectField(TEXT("scenes"))->HasField(SceneId);
		}

		int32 CallsOf(const TCHAR* Method)
		{
			return ZizevaDevServiceTest::Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/calls")).Body.Contains(Method) ? 1 : 0;
		}

		static TArray<FString> ToastTexts()
		{
			TArray<FString> Texts;
			for (const TSharedRef<SNotificationItem>& Toast : FStandInNotifications::GetAllToasts())
			{
				Texts.Add(FStandInNotifications::GetText(Toast).ToString());
			}
			return Texts;
		}

		TOptional<TSharedRef<ISequencer>> Sequencer;
		TSharedPtr<FZizevaTrackEditor> Editor;
		FString ProjectId;
	};
}

TEST_F(FSectionMenuEndToEndTest, DeletingALinkedMarkerAsksAndDropsItsScene)
{
	UMovieSceneZizevaSection* Marker = LinkAndSyncMarker();
	const FString SceneId = Marker->SceneId;
	ASSERT_TRUE(ServiceHoldsScene(SceneId));
	GetMutableDefault<UZizevaProjectSettings>()->MarkerDeletedPolicy = EZizevaMarkerDeletedPolicy::Ask;
	FStandInMessageDialog::SetHandler([](const FStandInDialogQuestion&) { return EAppReturnType::Yes; });
	FStandInSequencer::DeleteSections(*Sequencer, {Marker});
	ASSERT_EQ(FStandInMessageDialog::GetQuestions().Num(), 1);
	EXPECT_EQ(FStandInMessageDialog::GetQuestions()[0].Message, TEXT("The marker is gone. Delete its Zizeva scene as well?"));
	EXPECT_TRUE(PumpUntil([this, &SceneId]() { return !ServiceHoldsScene(SceneId); }, 20.0));
}

TEST_F(FSectionMenuEndToEndTest, AMarkerWithoutASceneIsUnboundWithoutAPrompt)
{
	LinkAndSyncMarker();
	Editor->OnMarkerDeleted(FGuid::NewGuid(), FString());
	EXPECT_TRUE(FStandInMessageDialog::GetQuestions().IsEmpty());
	EXPECT_TRUE(PumpUntil([this]() { return CallsOf(TEXT("SequencerSyncService/UnbindMarker")) > 0; }, 20.0));
}

TEST_F(FSectionMenuEndToEndTest, OpenSceneIsDeliveredToAWebPresenceOtherwiseTheScenePageOpens)
{
	UMovieSceneZizevaSection* Marker = LinkAndSyncMarker();
	TArray<FString> Launched;
	FStandInPlatform::SetLaunchURLHandler([&Launched](const FString& Url, const FString&) { Launched.Add(Url); return FString(); });
	int32 Answered = 0;
	auto Navigations = [this]()
	{
		const TSharedRef<FJsonObject> State = ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/state")).Body);
		const TSharedPtr<FJsonObject>* Hosts = nullptr;
		const TArray<TSharedPtr<FJsonValue>>* List = nullptr;
		return State->TryGetObjectField(TEXT("hosts"), Hosts) && (*Hosts)->TryGetArrayField(TEXT("navigations"), List) ? *List : TArray<TSharedPtr<FJsonValue>>();
	};

	// No web page open: not delivered, so the scene page opens in the system browser.
	Editor->OpenMarkerScene(Marker);
	ASSERT_TRUE(PumpUntil([&Launched]() { return Launched.Num() == 1; }, 20.0));
	EXPECT_TRUE(Launched[0].Contains(Marker->SceneId));
	ASSERT_EQ(Navigations().Num(), 1);
	EXPECT_FALSE(Navigations()[0]->AsObject()->GetBoolField(TEXT("delivered")));

	// The user's own browser is known (presence told the send component) but the service delivers nothing to it:
	// the action ends there, no page opens.
	Services->Send->SetRemoteView(TEXT("gallery"), FString(), FString(), false, false, FVector2D::ZeroVector);
	Editor->OpenMarkerScene(Marker);
	ASSERT_TRUE(PumpUntil([&Navigations]() { return Navigations().Num() == 2; }, 20.0));
	EXPECT_FALSE(Navigations()[1]->AsObject()->GetBoolField(TEXT("delivered")));
	ZizevaTest::PumpFor(0.2);
	EXPECT_EQ(Launched.Num(), 1);

	// With the user's web page on the project the request is delivered and no browser is launched.
	FZizevaProjectsV1UpdatePresenceRequest Presence;
	Presence.ProjectId = ProjectId;
	Presence.Host = TEXT("web");
	Presence.SessionId = TEXT("web-session-1");
	Presence.Surface = TEXT("editor");
	Services->Api->Presence()->UpdatePresence(Presence, [&Answered](const TProtoResult<FZizevaProjectsV1UpdatePresenceResponse>& Result) { Answered = Result.bOk ? 1 : -1; });
	ASSERT_TRUE(PumpUntil([&Answered]() { return Answered != 0; }, 20.0));
	ASSERT_EQ(Answered, 1);
	Editor->OpenMarkerScene(Marker);
	ASSERT_TRUE(PumpUntil([&Navigations]() { return Navigations().Num() == 3; }, 20.0));
	EXPECT_TRUE(Navigations()[2]->AsObject()->GetBoolField(TEXT("delivered")));
	EXPECT_EQ(Navigations()[2]->AsObject()->GetStringField(TEXT("sceneId")), Marker->SceneId);
	ZizevaTest::PumpFor(0.2);
	EXPECT_EQ(Launched.Num(), 1);
}

TEST_F(FSectionMenuEndToEndTest, TheSectionMenuRendersTheMarkersClipIntoItsScene)
{
	UMovieSceneZizevaSection* Marker = LinkAndSyncMarker();
	const ZizevaClipRenderTest::FScopedClipSettings ClipSettings;
	FStandInNotifications::Reset();

	const TSharedRef<SWidget> Menu = FStandInSequencer::BuildSectionContextMenu(*Sequencer, Marker);
	EXPECT_EQ(Str(FStandInMenus::FindEntry(Menu, TEXT("Render clip to Zizeva")).ToolTip.ToString()), "Render this span through Movie Render Queue and make the mp4 the scene's clip.");
	ASSERT_TRUE(FStandInMenus::RunEntry(Menu, TEXT("Render clip to Zizeva")));
	ASSERT_TRUE(PumpUntil([this]() { return !Services->ClipRender->HasJob(); }, 60.0));
	EXPECT_EQ(ToastTexts().Last(), TEXT("Rendered 1 clip(s) to Zizeva.")) << Str(FString::Join(ToastTexts(), TEXT(" | ")));
	const TSharedPtr<FJsonObject> Scene = ServiceScene(Marker->MarkerId);
	ASSERT_TRUE(Scene.IsValid());
	const FString Clip = Scene->GetObjectField(TEXT("binding"))->GetStringField(TEXT("clipResourceId"));
	ASSERT_FALSE(Clip.IsEmpty());
	const TSharedRef<FJsonObject> Resources = ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/state")).Body)->GetObjectField(TEXT("resources")).ToSharedRef();
	EXPECT_EQ(Resources->GetObjectField(Clip)->GetStringField(TEXT("filename")), Marker->MarkerId.ToString(EGuidFormats::DigitsWithHyphens) + TEXT(".mp4"));
	EXPECT_EQ(FStandInMovieRenderQueue::GetStartedJobs(), (TArray<FString>{Marker->Name, Marker->Name + TEXT(" clay")}));
}
