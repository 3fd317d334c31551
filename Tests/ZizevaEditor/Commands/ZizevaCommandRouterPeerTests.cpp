// Host commands end to end: the dev service publishes commands on the user's and the project's realtime
// channels (through its Centrifuge peer), the editor module's router runs them against a linked sequence open
// in Sequencer, and the dev service holds exactly one reported result per command meant for this editor.
#include "CoreMinimal.h"
#include "Commands/ZizevaCommandRouter.h"
#include "Editor.h"
#include "Engine/World.h"
#include "ISequencer.h"
#include "ISequencerModule.h"
#include "LevelSequence.h"
#include "Modules/ModuleManager.h"
#include "MovieScene.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInPackages.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInSlate.h"
#include "StandIn/StandInWorlds.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "ZizevaApi.h"
#include "ZizevaDevServiceTestSupport.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLink.h"
#include "ZizevaNodePeer.h"
#include "ZizevaProtoModules.h"
#include "ZizevaRealtime.h"
#include "ZizevaRealtimeTestAccess.h"
#include "ZizevaSession.h"
#include "ZizevaSessionTestSupport.h"
#include "ZizevaTrackEditor.h"

#include <gtest/gtest.h>

using namespace ZizevaDevServiceTest;

namespace
{
	const FName EditorModuleName(TEXT("ZizevaEditor"));

	std::string Str(const FString& Value)
	{
		return std::string(TCHAR_TO_UTF8(*Value));
	}

	class FZizevaCommandRouterEndToEndTest : public ::testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			ASSERT_TRUE(Centrifuge.Start("centrifuge-peer.mjs", {"--ping", "0"})) << Centrifuge.GetError();
			const std::string CentrifugeUrl = "http://127.0.0.1:" + std::to_string(Centrifuge.GetPort());
			ASSERT_TRUE(DevService.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET, "--centrifuge-url", CentrifugeUrl})) << DevService.GetError();
			BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), DevService.GetPort());
			Environment = MakeUnique<ZizevaSessionTest::FScopedEnvironment>(BaseUrl);

			FStandInSlate::Initialize();
			FModuleManager::Get().LoadModule(TEXT("Sequencer"));
			FStandInEditor::Start();
			UWorld* Main = FStandInWorlds::CreateMap(TEXT("/Game/Maps/Main"));
			FStandInPackages::SavePackage(Main->GetOutermost());
			FStandInEditor::OpenMap(Main);
			FStandInSequencer::SetDefaultPlaybackContext(TAttribute<UObject*>(Main));

			ASSERT_NE(FModuleManager::Get().LoadModule(EditorModuleName), nullptr);
			Services = FZizevaEditorModule::GetServices();
			ASSERT_TRUE(Services.IsValid());
			ZizevaTest::PumpFor(0.1);

			// Signed in as after a browser sign-in: an API-key session keeps the realtime channel closed.
			const TSharedRef<FJsonObject> Pair = ParseObject(Dev(BaseUrl, TEXT("POST"), TEXT("/__auth/pair"), TEXT("{}")).Body);
			Services->Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));
			ProjectId = CreateProject(*Services->Api, TEXT("Commands"));
			ASSERT_FALSE(ProjectId.IsEmpty());

			// The linked sequence, shown in Sequencer; the track editor would make that Sequencer the followed one.
			Sequence = LinkedSequence(TEXT("/Game/Cine/Main"));
			UMovieSceneZizevaTrack* Track = ZizevaTrackEditor::FindZizevaTrack(Sequence->GetMovieScene());
			SequenceGuid = Track->EnsureSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens);
			UMovieSceneZizevaSection* Marker = CastChecked<UMovieSceneZizevaSection>(Track->CreateNewSection());
			Marker->MarkerId = FGuid::NewGuid();
			Marker->SetSpan(FFrameNumber(48000), FFrameNumber(120000));
			Track->AddSection(*Marker);
			MarkerId = Marker->MarkerId.ToString(EGuidFormats::DigitsWithHyphens);
			Services->Link->SetLink(ProjectId, Sequence->GetPathName(), SequenceGuid, EZizevaSyncTarget::Scenes);
			SequencerCreated = FModuleManager::LoadModuleChecked<ISequencerModule>(TEXT("Sequencer"))
				.RegisterOnSequencerCreated(FOnSequencerCreated::FDelegate::CreateLambda([this](TSharedRef<ISequencer> Created) { Services->Sequencer = Created; }));
			FStandInSequencer::Open(Sequence);

			Services->Realtime->SubscribeUser(TEXT("user_dev"));
			Services->Realtime->SubscribeProject(ProjectId);
			const FString ProjectChannel = TEXT("project:") + ProjectId;
			ASSERT_TRUE(ZizevaTest::PumpUntil([this, &ProjectChannel]()
				{
					const FCentrifugeClient* Client = FZizevaRealtimeTestAccess::Client(*Services->Realtime);
					return Client != nullptr && Client->GetSubscriptionState(TEXT("user:user_dev")) == ECentrifugeSubState::Subscribed
						&& Client->GetSubscriptionState(ProjectChannel) == ECentrifugeSubState::Subscribed;
				}, 20.0)) << "both channels subscribed";
		}

		virtual void TearDown() override
		{
			if (ISequencerModule* Module = FModuleManager::GetModulePtr<ISequencerModule>(TEXT("Sequencer")))
			{
				Module->UnregisterOnSequencerCreated(SequencerCreated);
			}
			Services.Reset();
			if (FModuleManager::Get().IsModuleLoaded(EditorModuleName))
			{
				FModuleManager::Get().UnloadModule(EditorModuleName);
			}
			FStandInSequencer::CloseAll();
			FStandInEditor::Stop();
			FStandInSlate::Shutdown();
			Environment.Reset();
			DevService.Stop();
			Centrifuge.Stop();
		}

		ULevelSequence* LinkedSequence(const TCHAR* PackageName) const
		{
			ULevelSequence* Made = FStandInLevelSequences::Create(PackageName);
			ZizevaTrackEditor::FindOrAddZizevaTrack(Made->GetMovieScene())->SetLink(ProjectId, EZizevaSyncTarget::Scenes);
			return Made;
		}

		/** Publishes a command for this editor on the user's ("user") or the project's ("project") channel. */
		void Publish(const TCHAR* To, const FString& CommandId, const TCHAR* Name, const TSharedRef<FJsonObject>& Args, const FString& Project = FString(),
			const FString& SessionId = FString(), int32 TimeoutSeconds = 0)
		{
			TSharedRef<FJsonObject> Command = MakeShared<FJsonObject>();
			Command->SetStringField(TEXT("command_id"), CommandId);
			Command->SetStringField(TEXT("project_id"), Project.IsEmpty() ? ProjectId : Project);
			Command->SetStringField(TEXT("host"), TEXT("unreal"));
			Command->SetStringField(TEXT("session_id"), SessionId.IsEmpty() ? Services->SessionId : SessionId);
			Command->SetStringField(TEXT("name"), Name);
			Command->SetObjectField(TEXT("args"), Args);
			if (TimeoutSeconds > 0)
			{
				Command->SetNumberField(TEXT("timeout_seconds"), TimeoutSeconds);
			}
			TSharedRef<FJsonObject> Body = MakeShared<FJsonObject>();
			Body->SetStringField(TEXT("to"), To);
			Body->SetObjectField(TEXT("command"), Command);
			FString Text;
			FJsonSerializer::Serialize(Body, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
			EXPECT_EQ(Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/host-command"), Text).Status, 200);
		}

		/** The dev service's record of the command's results; null while there is none. */
		TSharedPtr<FJsonObject> ResultOf(const FString& CommandId) const
		{
			const TSharedRef<FJsonObject> State = ParseObject(Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/state")).Body);
			const TSharedPtr<FJsonObject>* Hosts = nullptr;
			const TSharedPtr<FJsonObject>* Results = nullptr;
			const TSharedPtr<FJsonObject>* Result = nullptr;
			if (State->TryGetObjectField(TEXT("hosts"), Hosts) && (*Hosts)->TryGetObjectField(TEXT("results"), Results) && (*Results)->TryGetObjectField(CommandId, Result))
			{
				return *Result;
			}
			return nullptr;
		}

		/** Waits for the command's result: "CODE" or "ok", and the report count when more than one came. */
		std::string AwaitResult(const FString& CommandId, double Seconds = 10.0)
		{
			TSharedPtr<FJsonObject> Result;
			ZizevaTest::PumpUntil([&]() { return (Result = ResultOf(CommandId)).IsValid(); }, Seconds);
			if (!Result.IsValid())
			{
				return "none";
			}
			const int32 Reports = static_cast<int32>(Result->GetNumberField(TEXT("reports")));
			const std::string Outcome = Result->GetBoolField(TEXT("ok")) ? "ok" : Str(Result->GetStringField(TEXT("errorCode")));
			return Reports == 1 ? Outcome : Outcome + " reported " + std::to_string(Reports) + " times";
		}

		ZizevaTest::FNodePeer Centrifuge;
		ZizevaTest::FNodePeer DevService;
		FString BaseUrl;
		ZizevaSessionTest::FScopedStateDir StateDir;
		ZizevaSessionTest::FScopedEnv NoApiKey{"ZIZEVA_API_KEY", nullptr};
		TUniquePtr<ZizevaSessionTest::FScopedEnvironment> Environment;
		TSharedPtr<FZizevaEditorServices> Services;
		FString ProjectId;
		ULevelSequence* Sequence = nullptr;
		FString SequenceGuid;
		FString MarkerId;
		FDelegateHandle SequencerCreated;
	};
}

TEST_F(FZizevaCommandRouterEndToEndTest, TheServiceHoldsOneResultPerCommand)
{
	TSharedRef<FJsonObject> SeekArgs = MakeShared<FJsonObject>();
	SeekArgs->SetStringField(TEXT("marker_id"), MarkerId);

	// A seek: the playhead moves and the marker's frame comes back; the result names its project and time.
	const int64 Before = FDateTime::UtcNow().ToUnixTimestamp();
	Publish(TEXT("project"), TEXT("cmd_seek"), TEXT("sequence.seek"), SeekArgs);
	ASSERT_EQ(AwaitResult(TEXT("cmd_seek")), "ok");
	const TSharedPtr<FJsonObject> Seek = ResultOf(TEXT("cmd_seek"));
	EXPECT_EQ(Seek->GetObjectField(TEXT("result"))->GetNumberField(TEXT("frame")), 48000.0);
	EXPECT_EQ(Str(Seek->GetStringField(TEXT("projectId"))), Str(ProjectId));
	EXPECT_GE(static_cast<int64>(Seek->GetNumberField(TEXT("completedAt"))), Before);
	EXPECT_EQ(Services->Sequencer.Pin()->GetLocalTime().Time.FrameNumber.Value, 48000);

	// The same command on both channels runs and is reported once.
	TSharedRef<FJsonObject> OpenArgs = MakeShared<FJsonObject>();
	OpenArgs->SetStringField(TEXT("sequence_guid"), SequenceGuid.ToLower());
	OpenArgs->SetStringField(TEXT("marker_id"), MarkerId);
	Publish(TEXT("user"), TEXT("cmd_both"), TEXT("sequence.open"), OpenArgs);
	Publish(TEXT("project"), TEXT("cmd_both"), TEXT("sequence.open"), OpenArgs);
	ASSERT_EQ(AwaitResult(TEXT("cmd_both")), "ok");
	EXPECT_EQ(ResultOf(TEXT("cmd_both"))->GetObjectField(TEXT("result"))->GetNumberField(TEXT("frame")), 48000.0);

	// Refusals: an unknown name, another project, another sequence.
	Publish(TEXT("user"), TEXT("cmd_unknown"), TEXT("scene.render"), MakeShared<FJsonObject>());
	Publish(TEXT("user"), TEXT("cmd_other_project"), TEXT("sequence.seek"), SeekArgs, TEXT("proj_other"));
	TSharedRef<FJsonObject> OtherSequence = MakeShared<FJsonObject>();
	OtherSequence->SetStringField(TEXT("marker_id"), MarkerId);
	OtherSequence->SetStringField(TEXT("sequence_guid"), TEXT("99999999-8888-7777-6666-555555555555"));
	Publish(TEXT("project"), TEXT("cmd_other_sequence"), TEXT("sequence.seek"), OtherSequence);
	EXPECT_EQ(AwaitResult(TEXT("cmd_unknown")), "UNSUPPORTED_COMMAND");
	EXPECT_EQ(AwaitResult(TEXT("cmd_other_project")), "NOT_LINKED");
	EXPECT_EQ(Str(ResultOf(TEXT("cmd_other_project"))->GetStringField(TEXT("error"))), "Open a linked sequence of this project in Sequencer to run this.");
	EXPECT_EQ(AwaitResult(TEXT("cmd_other_sequence")), "WRONG_SEQUENCE");

	// An open whose sequence never takes focus ends in its 1 s timeout.
	ULevelSequence* Slow = LinkedSequence(TEXT("/Game/Cine/Slow"));
	FStandInSequencer::SetAssetEditorOpenDelay(INDEX_NONE);
	TSharedRef<FJsonObject> SlowArgs = MakeShared<FJsonObject>();
	SlowArgs->SetStringField(TEXT("sequence_path"), Slow->GetPathName());
	Publish(TEXT("project"), TEXT("cmd_slow"), TEXT("sequence.open"), SlowArgs, FString(), FString(), 1);
	EXPECT_EQ(AwaitResult(TEXT("cmd_slow")), "TIMEOUT");

	// Another editor session's command is not this editor's to report.
	Publish(TEXT("project"), TEXT("cmd_elsewhere"), TEXT("sequence.seek"), SeekArgs, FString(), FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens));
	EXPECT_EQ(AwaitResult(TEXT("cmd_elsewhere"), 2.0), "none");

	// Nothing came twice meanwhile: the replayed command and the slow open's late end added no report.
	ZizevaTest::PumpFor(1.0);
	for (const TCHAR* Id : {TEXT("cmd_seek"), TEXT("cmd_both"), TEXT("cmd_slow")})
	{
		EXPECT_EQ(static_cast<int32>(ResultOf(Id)->GetNumberField(TEXT("reports"))), 1) << Str(Id);
	}
}

TEST_F(FZizevaCommandRouterEndToEndTest, AResultGoesAgainUntilTheServiceTakesIt)
{
	const TCHAR* const Report = TEXT("ReportCommandResult");
	const auto Script = [this](const FString& Rest)
	{
		EXPECT_EQ(Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/script"), FString::Printf(TEXT("{\"method\":\"zizeva.hosts.v1.HostCommandService/ReportCommandResult\",%s}"), *Rest)).Status, 200);
	};
	const auto Playhead = [this]() { return Services->Sequencer.Pin()->GetLocalTime().Time.FrameNumber.Value; };
	TSharedRef<FJsonObject> SeekArgs = MakeShared<FJsonObject>();
	SeekArgs->SetStringField(TEXT("marker_id"), MarkerId);

	// The service away or too busy for the result: it goes again and lands. Its own refusal settles it: sent once.
	struct FCase
	{
		const TCHAR* Code;
		int32 Sends;
		const char* Held;
	};
	const FCase Cases[] = {
		{TEXT("unavailable"), 2, "ok"},
		{TEXT("resource_exhausted"), 2, "ok"},
		{TEXT("invalid_argument"), 1, "none"},
	};
	for (const FCase& Case : Cases)
	{
		const FString Id = FString::Printf(TEXT("cmd_%s"), Case.Code);
		const int32 Before = CountCalls(BaseUrl, Report);
		Script(FString::Printf(TEXT("\"fail\":{\"code\":\"%s\"},\"times\":1"), Case.Code));
		Publish(TEXT("project"), Id, TEXT("sequence.seek"), SeekArgs);
		ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return CountCalls(BaseUrl, Report) - Before >= Case.Sends; }, 20.0)) << Str(Case.Code);
		EXPECT_EQ(AwaitResult(Id, Case.Sends > 1 ? 10.0 : 3.0), Case.Held) << Str(Case.Code);
		EXPECT_EQ(CountCalls(BaseUrl, Report) - Before, Case.Sends) << Str(Case.Code);
		EXPECT_EQ(Playhead(), 48000) << Str(Case.Code);
	}

	// The command sent again after its result landed is not run again: the service gets the result it had.
	const TSharedPtr<FJsonObject> Landed = ResultOf(TEXT("cmd_unavailable"));
	Services->Sequencer.Pin()->SetLocalTime(FFrameTime(FFrameNumber(0)));
	Publish(TEXT("user"), TEXT("cmd_unavailable"), TEXT("sequence.seek"), SeekArgs);
	EXPECT_TRUE(ZizevaTest::PumpUntil([&]() { return static_cast<int32>(ResultOf(TEXT("cmd_unavailable"))->GetNumberField(TEXT("reports"))) == 2; }, 10.0));
	EXPECT_EQ(ResultOf(TEXT("cmd_unavailable"))->GetNumberField(TEXT("completedAt")), Landed->GetNumberField(TEXT("completedAt")));
	EXPECT_EQ(ResultOf(TEXT("cmd_unavailable"))->GetObjectField(TEXT("result"))->GetNumberField(TEXT("frame")), 48000.0);
	EXPECT_EQ(Playhead(), 0);

	// Sent again while its result is on its way (the service holds the report): neither run nor reported again.
	int32 Deliveries = 0;
	const FDelegateHandle Counting = Services->Realtime->OnHostCommand.AddLambda([&Deliveries](const FZizevaHostCommand& Command)
		{
			Deliveries += Command.CommandId == TEXT("cmd_held") ? 1 : 0;
		});
	const int32 Before = CountCalls(BaseUrl, Report);
	Script(TEXT("\"holdMs\":5000,\"times\":1"));
	Publish(TEXT("project"), TEXT("cmd_held"), TEXT("sequence.seek"), SeekArgs);
	ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return CountCalls(BaseUrl, Report) > Before; }, 10.0));
	Services->Sequencer.Pin()->SetLocalTime(FFrameTime(FFrameNumber(0)));
	Publish(TEXT("user"), TEXT("cmd_held"), TEXT("sequence.seek"), SeekArgs);
	ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return Deliveries == 2; }, 10.0));
	Services->Realtime->OnHostCommand.Remove(Counting);
	ASSERT_FALSE(ResultOf(TEXT("cmd_held")).IsValid()) << "delivered again while the service still held the report";
	EXPECT_EQ(AwaitResult(TEXT("cmd_held")), "ok");
	ZizevaTest::PumpFor(1.0);
	EXPECT_EQ(CountCalls(BaseUrl, Report) - Before, 1);
	EXPECT_EQ(static_cast<int32>(ResultOf(TEXT("cmd_held"))->GetNumberField(TEXT("reports"))), 1);
	EXPECT_EQ(Playhead(), 0);
}

// A command whose result comes after its user signed out: it is owed as that user, whatever sign-in the session has by
// then. It goes with the token the user's sign-in ended with, never signed out without one nor as another user; a sign-in
// that ended with no token left leaves it waiting, however long, for that user's next sign-in. Judged by the dev service's
// record of its calls and of the results it holds.
TEST_F(FZizevaCommandRouterEndToEndTest, AResultThatComesSignedOutGoesAsItsUser)
{
	const ZizevaTest::FScopedVirtualClock Clock;
	// An open whose sequence never takes focus: its TIMEOUT comes a second after it is asked.
	ULevelSequence* Slow = LinkedSequence(TEXT("/Game/Cine/SlowAfterSignOut"));
	FStandInSequencer::SetAssetEditorOpenDelay(INDEX_NONE);
	const auto SignIn = [this](const TCHAR* UserId)
	{
		const TSharedRef<FJsonObject> Pair = ParseObject(Dev(BaseUrl, TEXT("POST"), TEXT("/__auth/pair"), FString::Printf(TEXT("{\"userId\": \"%s\"}"), UserId)).Body);
		Services->Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));
		ASSERT_TRUE(ZizevaTest::PumpUntil([this, UserId]() { return Services->UserId == UserId; }, 10.0));
	};
	// Who sent each result report the service received, in order ("" for none signed in).
	const auto ReportSenders = [this]()
	{
		TArray<TSharedPtr<FJsonValue>> Calls;
		FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/calls")).Body), Calls);
		TArray<FString> Users;
		for (const TSharedPtr<FJsonValue>& Call : Calls)
		{
			FString UserId;
			Call->AsObject()->TryGetStringField(TEXT("userId"), UserId);
			if (Call->AsObject()->GetStringField(TEXT("method")).EndsWith(TEXT("/ReportCommandResult")))
			{
				Users.Add(UserId);
			}
		}
		return Users;
	};
	struct FCase
	{
		const char* Name;
		/** The sign-in ends with no token left (it expired), rather than with its token at a sign-out. */
		bool bNoTokenLeft;
		/** Who signs in after the sign-out, and a minute later; null for nobody. */
		const TCHAR* Then;
		const TCHAR* Later;
		/** What the service holds after the sign-out (and after Then's sign-in), and at the end. */
		const char* HeldMeanwhile;
		const char* HeldAtTheEnd;
	};
	const FCase Cases[] = {
		{"signed out", false, nullptr, nullptr, "TIMEOUT", "TIMEOUT"},
		{"another user signed in", false, TEXT("user_other"), nullptr, "TIMEOUT", "TIMEOUT"},
		{"no token left, then another user and, long after, its own user signed in", true, TEXT("user_other"), TEXT("user_dev"), "none", "TIMEOUT"},
	};
	int32 Count = 0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		SignIn(TEXT("user_dev"));
		const FString CommandId = FString::Printf(TEXT("cmd_after_sign_out_%d"), ++Count);
		const int32 Before = ReportSenders().Num();
		FZizevaHostCommand Command;
		Command.TimeoutSeconds = 1;
		Command.CommandId = CommandId;
		Command.ProjectId = ProjectId;
		Command.Host = TEXT("unreal");
		Command.SessionId = Services->SessionId;
		Command.Name = TEXT("sequence.open");
		Command.Args = MakeShared<FJsonObject>();
		Command.Args->SetStringField(TEXT("sequence_path"), Slow->GetPathName());
		Services->Realtime->OnHostCommand.Broadcast(Command);
		if (Case.bNoTokenLeft)
		{
			Services->EndSignIn(FString());
		}
		Services->Session->SignOut();
		ZizevaTest::StepVirtual(2.0, 0.05);
		if (Case.Then != nullptr)
		{
			SignIn(Case.Then);
		}
		EXPECT_EQ(AwaitResult(CommandId, std::string(Case.HeldMeanwhile) == "none" ? 2.0 : 10.0), Case.HeldMeanwhile);
		if (Case.Later != nullptr)
		{
			// Past any time a result had to wait for its user before: it is still owed.
			ZizevaTest::StepVirtual(90.0, 0.5);
			EXPECT_EQ(AwaitResult(CommandId, 2.0), "none");
			SignIn(Case.Later);
		}
		EXPECT_EQ(AwaitResult(CommandId), Case.HeldAtTheEnd);
		const TArray<FString> Users = ReportSenders();
		for (int32 Index = Before; Index < Users.Num(); ++Index)
		{
			EXPECT_EQ(Users[Index], TEXT("user_dev")) << "a result went as someone else";
		}
	}
}
