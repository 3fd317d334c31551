// The picture commands against the dev service: the editor module signed in with an API key follows a linked
// sequence of two markers over a small level with a camera; "sequence.capture" retakes stills through the real
// sync service, frame capture and uploader, and "viewport.capture" uploads the level viewport. The dev service
// holds one result per command, the scenes' passes and the uploaded pictures.
#include "Track/ZizevaMarkerTrackTestSupport.h"

#include "Camera/CameraActor.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "LevelEditorViewport.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInSlate.h"
#include "StandIn/StandInWorlds.h"
#include "UnrealClient.h"
#include "ZizevaApi.h"
#include "Capture/ZizevaCaptureTestSupport.h"
#include "Commands/ZizevaCommandRouter.h"
#include "Connect/ZizevaConnectPendingRequests.h"
#include "ZizevaDevServiceTestSupport.h"
#include "ZizevaEditorLibrary.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ZizevaNodePeer.h"
#include "ZizevaProtoModules.h"
#include "ZizevaRealtime.h"
#include "ZizevaRealtimeTestAccess.h"
#include "ZizevaSession.h"
#include "ZizevaSessionTestSupport.h"
#include "ZizevaSyncService.h"
#include "ZizevaTestPump.h"

using namespace ZizevaMarkerTest;
using ZizevaTest::PumpUntil;

namespace
{
	const char* const DevApiKey = "zzv_dev_capture_commands_0123456789";
	const FName EditorModuleName(TEXT("ZizevaEditor"));

	std::string Str(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	FString Compact(const TSharedRef<FJsonObject>& Object)
	{
		FString Text;
		FJsonSerializer::Serialize(Object, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
		return Text;
	}

	class FCaptureCommandsEndToEndTest : public FMarkerTrackFixture
	{
	protected:
		void SetUp() override
		{
			FMarkerTrackFixture::SetUp();
			Sequence->GetMovieScene()->SetPlaybackRange(FFrameNumber(0), 10 * 24000);
			static int32 Count = 0;
			World = FStandInWorlds::CreateMap(FString::Printf(TEXT("/Game/Maps/CaptureCommands%d"), ++Count));
			FStandInEditor::OpenMap(World);
			FStandInSequencer::SetDefaultPlaybackContext(TAttribute<UObject*>(World));
			Crate = FStandInWorlds::SpawnBox(World, TEXT("Crate"), FVector(0, 0, 100), FVector(50.0));
			FStandInWorlds::SpawnBox(World, TEXT("Wall"), FVector(400, 0, 100), FVector(10, 400, 300));
			ACameraActor* Camera = FStandInWorlds::SpawnCamera(World, TEXT("Cam"), FVector(-500, 0, 170), FRotator::ZeroRotator, 90.f);
			ZizevaCaptureTest::AddCut(Sequence, FStandInLevelSequences::BindPossessable(*Sequence, *Camera, World), 0, 240000);
			Viewport.SetInitialSize(FIntPoint(1280, 720));
			FLevelEditorViewportClient* Client = FStandInEditor::AddLevelViewport(LVT_Perspective);
			Client->SetViewLocation(FVector(-500, 0, 100));
			Client->Viewport = &Viewport;

			FStandInSlate::Initialize();
			std::vector<std::string> DevArguments = {ZIZEVA_DESCRIPTOR_SET, "--api-key", DevApiKey};
			if (bOverRealtime)
			{
				ASSERT_TRUE(Centrifuge.Start("centrifuge-peer.mjs", {"--ping", "0"})) << Centrifuge.GetError();
				DevArguments.push_back("--centrifuge-url");
				DevArguments.push_back("http://127.0.0.1:" + std::to_string(Centrifuge.GetPort()));
			}
			ASSERT_TRUE(DevService.Start("dev-service.mjs", DevArguments)) << DevService.GetError();
			BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), DevService.GetPort());
			BlobDir = ZizevaDevServiceTest::ParseObject(UTF8_TO_TCHAR(DevService.GetAnnounce().c_str()))->GetStringField(TEXT("blobDir"));
			Environment.Emplace(BaseUrl);
			// An API-key session keeps the realtime channel closed: over realtime the editor signs in as after a
			// browser sign-in.
			ApiKey.Emplace("ZIZEVA_API_KEY", bOverRealtime ? nullptr : DevApiKey);
			ASSERT_NE(FModuleManager::Get().LoadModule(EditorModuleName), nullptr);
			Services = FZizevaEditorModule::GetServices();
			ASSERT_TRUE(Services.IsValid());
			if (bOverRealtime)
			{
				ZizevaTest::PumpFor(0.1);
				const TSharedRef<FJsonObject> Pair = ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__auth/pair"), TEXT("{}")).Body);
				Services->Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));
			}
			ASSERT_TRUE(PumpUntil([this]() { return Services->Session->HasTokens(); }, 20.0));
			ProjectId = ZizevaDevServiceTest::CreateProject(*Services->Api, TEXT("Pictures"));
			ASSERT_FALSE(ProjectId.IsEmpty());

			First = AddMarker(0, 48000, TEXT("Opening"));
			Second = AddMarker(48000, 120000, TEXT("Chase"));
			ASSERT_TRUE(UZizevaEditorLibrary::LinkSequence(Sequence, ProjectId, TEXT("none")));
			ASSERT_TRUE(PumpUntil([this]() { return UZizevaEditorLibrary::IsLinked(Sequence) && Services->Link->IsLinked(); }, 20.0));
			UZizevaEditorLibrary::SyncNow(Sequence);
			ASSERT_TRUE(PumpUntil([this]() { return UZizevaEditorLibrary::GetPendingSyncCount(Sequence) == 0 && !Services->Sync->IsRunning(); }, 30.0))
				<< Str(Services->Sync->GetLastError());
			ASSERT_FALSE(ScenePasses(First).IsEmpty()) << "the first sync took the stills";
		}

		void TearDown() override
		{
			FStandInSequencer::CloseAll();
			Services.Reset();
			if (FModuleManager::Get().IsModuleLoaded(EditorModuleName))
			{
				FModuleManager::Get().UnloadModule(EditorModuleName);
			}
			FZizevaFrameCapture::Shutdown();
			ZizevaTest::PumpFor(0.05);
			DevService.Stop();
			Centrifuge.Stop();
			FStandInSlate::Shutdown();
			Environment.Reset();
			ApiKey.Reset();
			FMarkerTrackFixture::TearDown();
		}

		TSharedRef<FJsonObject> State() const
		{
			return ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/state")).Body);
		}

		/** Hands a command for this editor to the module's router, as the realtime channel does. */
		FString Send(const TCHAR* Name, const FString& ArgsText, int32 TimeoutSeconds = 0)
		{
			FZizevaHostCommand Command;
			Command.TimeoutSeconds = TimeoutSeconds;
			Command.CommandId = FString::Printf(TEXT("cmd_%d"), ++CommandCount);
			Command.ProjectId = ProjectId;
			Command.Host = TEXT("unreal");
			Command.SessionId = Services->SessionId;
			Command.Name = Name;
			FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(ArgsText), Command.Args);
			Services->Realtime->OnHostCommand.Broadcast(Command);
			return Command.CommandId;
		}

		/** The dev service's record of the command's result once it has one: {ok, errorCode, error, result, reports}. */
		TSharedPtr<FJsonObject> AwaitResult(const FString& CommandId, double Seconds = 30.0)
		{
			TSharedPtr<FJsonObject> Found;
			PumpUntil([&]()
				{
					const TSharedRef<FJsonObject> Now = State();
					const TSharedPtr<FJsonObject>* Hosts = nullptr;
					const TSharedPtr<FJsonObject>* Results = nullptr;
					const TSharedPtr<FJsonObject>* Result = nullptr;
					if (Now->TryGetObjectField(TEXT("hosts"), Hosts) && (*Hosts)->TryGetObjectField(TEXT("results"), Results) && (*Results)->TryGetObjectField(CommandId, Result))
					{
						Found = *Result;
					}
					return Found.IsValid();
				}, Seconds);
			return Found;
		}

		/** "ok <result>" or "CODE: message", with the number of reports when it is not one. */
		std::string Outcome(const FString& CommandId)
		{
			const TSharedPtr<FJsonObject> Result = AwaitResult(CommandId);
			if (!Result.IsValid())
			{
				return "none";
			}
			const int32 Reports = static_cast<int32>(Result->GetNumberField(TEXT("reports")));
			std::string Text = Result->GetBoolField(TEXT("ok"))
				? "ok " + Str(Compact(Result->GetObjectField(TEXT("result")).ToSharedRef()))
				: Str(Result->GetStringField(TEXT("errorCode")) + TEXT(": ") + Result->GetStringField(TEXT("error")));
			return Reports == 1 ? Text : Text + " (reported " + std::to_string(Reports) + " times)";
		}

		/** The dev service's scene binding of the marker. */
		TSharedPtr<FJsonObject> Binding(const UMovieSceneZizevaSection* Marker) const
		{
			const TSharedRef<FJsonObject> Now = State();
			for (const TPair<FString, TSharedPtr<FJsonValue>>& Scene : Now->GetObjectField(TEXT("sync"))->GetObjectField(TEXT("scenes"))->Values)
			{
				const TSharedPtr<FJsonObject>* Bound = nullptr;
				if (Scene.Value->AsObject()->TryGetObjectField(TEXT("binding"), Bound) && FGuid(Marker->MarkerId) == ParseGuid((*Bound)->GetStringField(TEXT("markerId"))))
				{
					return *Bound;
				}
			}
			return nullptr;
		}

		static FGuid ParseGuid(const FString& Text)
		{
			FGuid Guid;
			FGuid::Parse(Text, Guid);
			return Guid;
		}

		/** The marker's passes on the dev service: pass name to resource id. */
		TMap<FString, FString> ScenePasses(const UMovieSceneZizevaSection* Marker) const
		{
			TMap<FString, FString> Passes;
			const TSharedPtr<FJsonObject> Bound = Binding(Marker);
			const TSharedPtr<FJsonObject>* Object = nullptr;
			if (Bound.IsValid() && Bound->TryGetObjectField(TEXT("passes"), Object))
			{
				for (const TPair<FString, TSharedPtr<FJsonValue>>& Pass : (*Object)->Values)
				{
					Passes.Add(Pass.Key, Pass.Value->AsString());
				}
			}
			return Passes;
		}

		static std::string PassNames(const TMap<FString, FString>& Passes)
		{
			TArray<FString> Names;
			Passes.GetKeys(Names);
			Names.Sort();
			return Str(FString::Join(Names, TEXT(",")));
		}

		static FString Id(const UMovieSceneZizevaSection* Marker)
		{
			return Marker->MarkerId.ToString(EGuidFormats::DigitsWithHyphens);
		}

		/** Moves the crate so that the next stills differ from the last ones. */
		void MoveCrate(double X)
		{
			Crate->SetActorLocation(FVector(X, 0, 100));
		}

		UWorld* World = nullptr;
		AActor* Crate = nullptr;
		FViewport Viewport;
		/** The service's commands come over the realtime channel (a browser-style sign-in) rather than by hand. */
		bool bOverRealtime = false;
		ZizevaTest::FNodePeer Centrifuge;
		ZizevaTest::FNodePeer DevService;
		FString BaseUrl;
		FString BlobDir;
		ZizevaSessionTest::FScopedStateDir StateDir;
		TOptional<ZizevaSessionTest::FScopedEnv> ApiKey;
		TOptional<ZizevaSessionTest::FScopedEnvironment> Environment;
		TSharedPtr<FZizevaEditorServices> Services;
		FString ProjectId;
		UMovieSceneZizevaSection* First = nullptr;
		UMovieSceneZizevaSection* Second = nullptr;
		int32 CommandCount = 0;
	};
}

TEST_F(FCaptureCommandsEndToEndTest, ASequenceCaptureRetakesTheNamedMarkersWithTheAskedPasses)
{
	const TMap<FString, FString> SecondBefore = ScenePasses(Second);

	// Unknown passes are left out and named in a warning; the known ones are uploaded for the named marker only.
	MoveCrate(50);
	const FString WithPasses = Send(TEXT("sequence.capture"), FString::Printf(TEXT("{\"marker_ids\":[\"%s\",\"%s\"],\"passes\":[\"clay\",\"depth\",\"clay\",\"normals\"]}"),
		*Id(First), *Id(First).ToLower()));
	EXPECT_EQ(Outcome(WithPasses), "ok {\"captured_marker_ids\":[\"" + Str(Id(First)) + "\"],\"failed_marker_ids\":[],\"warning\":\"Unknown capture passes ignored: normals.\"}");
	EXPECT_EQ(PassNames(ScenePasses(First)), "beauty,clay,depth");
	EXPECT_EQ(ScenePasses(Second).OrderIndependentCompareEqual(SecondBefore), true) << "the other marker was not retaken";
	EXPECT_TRUE(Services->PassOverride.IsEmpty());

	// Without passes the configured ones are taken, for every marker in track order.
	MoveCrate(100);
	const FString Every = Send(TEXT("sequence.capture"), TEXT("{\"keep_refined\":true}"));
	EXPECT_EQ(Outcome(Every), "ok {\"captured_marker_ids\":[\"" + Str(Id(First)) + "\",\"" + Str(Id(Second)) + "\"],\"failed_marker_ids\":[]}");
	EXPECT_EQ(PassNames(ScenePasses(First)), "beauty");
	EXPECT_EQ(PassNames(ScenePasses(Second)), "beauty");

	// Refused before anything is marked: nothing runs, nothing is uploaded.
	const int32 Resources = State()->GetObjectField(TEXT("resources"))->Values.Num();
	EXPECT_EQ(Outcome(Send(TEXT("sequence.capture"), TEXT("{\"marker_ids\":[\"not-a-guid\"]}"))), "MARKER_NOT_FOUND: No marker 'not-a-guid' on this sequence.");
	EXPECT_EQ(Services->Sync->GetUnsyncedCount(), 0);
	EXPECT_FALSE(Services->Sync->IsRunning());
	EXPECT_EQ(State()->GetObjectField(TEXT("resources"))->Values.Num(), Resources);
}

TEST_F(FCaptureCommandsEndToEndTest, ACaptureReportsWhichMarkersFailed)
{
	// The upload sink refuses the next stills for good: once one marker's, then both markers'.
	const struct
	{
		int32 FailedPuts;
		bool bOk;
		int32 Failed;
	} Cases[] = {
		{1, true, 1},
		{2, false, 2},
	};
	double X = 0;
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.FailedPuts);
		MoveCrate(X += 40);
		ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/upload-sink/script"), FString::Printf(TEXT("{\"status\":403,\"times\":%d}"), Case.FailedPuts));
		const FString CommandId = Send(TEXT("sequence.capture"), TEXT("{}"));
		const TSharedPtr<FJsonObject> Result = AwaitResult(CommandId);
		ASSERT_TRUE(Result.IsValid());
		EXPECT_EQ(Result->GetBoolField(TEXT("ok")), Case.bOk) << Outcome(CommandId);
		if (Case.bOk)
		{
			const TSharedPtr<FJsonObject> Lists = Result->GetObjectField(TEXT("result"));
			EXPECT_EQ(Lists->GetArrayField(TEXT("captured_marker_ids")).Num(), 1) << Outcome(CommandId);
			EXPECT_EQ(Lists->GetArrayField(TEXT("failed_marker_ids")).Num(), 1) << Outcome(CommandId);
		}
		else
		{
			EXPECT_EQ(Outcome(CommandId), "CAPTURE_FAILED: All 2 marker captures failed; their stills are unchanged.");
		}
		ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/upload-sink/reset"), TEXT("{}"));
	}

	// The named marker is gone before the sync takes it: the sync ends well but captured none of the named markers.
	const FString Gone = Send(TEXT("sequence.capture"), FString::Printf(TEXT("{\"marker_ids\":[\"%s\"]}"), *Id(Second)));
	Track->RemoveSection(*Second);
	EXPECT_EQ(Outcome(Gone), "CAPTURE_FAILED: The sync ended without capturing the markers; their stills are unchanged.");
}

TEST_F(FCaptureCommandsEndToEndTest, AViewportCaptureUploadsOnePictureOfTheLevel)
{
	const struct
	{
		const TCHAR* Args;
		FIntPoint Size;
	} Cases[] = {
		{TEXT("{\"width\":640}"), FIntPoint(640, 360)},
		{TEXT("{}"), FIntPoint(1280, 720)},
		{TEXT("{\"width\":10}"), FIntPoint(16, 10)},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Str(Case.Args));
		const FDateTime Before = FDateTime::UtcNow();
		const FString CommandId = Send(TEXT("viewport.capture"), Case.Args);
		const TSharedPtr<FJsonObject> Result = AwaitResult(CommandId);
		ASSERT_TRUE(Result.IsValid());
		ASSERT_TRUE(Result->GetBoolField(TEXT("ok"))) << Outcome(CommandId);
		const FString ResourceId = Result->GetObjectField(TEXT("result"))->GetStringField(TEXT("resource_id"));
		const TSharedPtr<FJsonObject>* Resource = nullptr;
		const TSharedRef<FJsonObject> Now = State();
		ASSERT_TRUE(Now->GetObjectField(TEXT("resources"))->TryGetObjectField(ResourceId, Resource));

		TArray<uint8> Bytes;
		ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *FPaths::Combine(BlobDir, ResourceId)));
		EXPECT_EQ(FZizevaSyncService::ImageSize(Bytes), Case.Size);
		EXPECT_EQ((*Resource)->GetStringField(TEXT("sha256")), ZizevaFrameCapture::Sha256Hex(Bytes));
		EXPECT_EQ((*Resource)->GetStringField(TEXT("projectId")), ProjectId);
		EXPECT_EQ((*Resource)->GetStringField(TEXT("contentType")), TEXT("image/png"));
		const FString Name = (*Resource)->GetStringField(TEXT("filename"));
		EXPECT_TRUE(Name == Before.ToString(TEXT("unreal-viewport-%Y%m%d-%H%M%S.png")) || Name == FDateTime::UtcNow().ToString(TEXT("unreal-viewport-%Y%m%d-%H%M%S.png")))
			<< Str(Name);
		const TSharedPtr<FJsonObject> Metadata = (*Resource)->GetObjectField(TEXT("metadata"));
		EXPECT_EQ(Str(Compact(Metadata.ToSharedRef())),
			"{\"host\":\"unreal\",\"pass\":\"beauty\",\"kind\":\"viewport\",\"level\":\"" + Str(World->GetOutermost()->GetName()) + "\"}");
	}
	EXPECT_EQ(Outcome(Send(TEXT("viewport.capture"), TEXT("{\"width\":\"640\"}"))), "INVALID_ARGS: width must be a number of pixels.");
}

// A viewport capture's upload that finds the service or the upload store too busy goes again and the command succeeds;
// the service's refusal fails it at once. Judged by the service's record of calls.
TEST_F(FCaptureCommandsEndToEndTest, AViewportCapturesUploadRidesOutABusyServiceAndARefusalFailsItAtOnce)
{
	const auto CreateUploadFails = [this](const TCHAR* Code)
	{
		ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/script"),
			FString::Printf(TEXT("{\"method\": \"zizeva.resources.v1.ResourcesService/CreateUpload\", \"fail\": {\"code\": \"%s\", \"message\": \"shedding\"}}"), Code));
	};
	const struct
	{
		const char* Name;
		TFunction<void()> Arrange;
		int32 Creates;
		const char* Outcome;
	} Cases[] = {
		{"the service unavailable", [&] { CreateUploadFails(TEXT("unavailable")); }, 2, nullptr},
		{"the service too busy", [&] { CreateUploadFails(TEXT("resource_exhausted")); }, 2, nullptr},
		{"the store's 429 on the PUT", [this] { ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/upload-sink/script"), TEXT("{\"status\": 429}")); }, 2, nullptr},
		{"the service's refusal", [&] { CreateUploadFails(TEXT("failed_precondition")); }, 1, "CAPTURE_FAILED: shedding"},
	};
	int32 Width = 600;
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const int32 CreatesBefore = ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("CreateUpload"));
		Case.Arrange();
		// Another width each time: another picture, which no earlier case's upload already holds.
		const FString CommandId = Send(TEXT("viewport.capture"), FString::Printf(TEXT("{\"width\":%d}"), Width));
		Width += 20;
		const TSharedPtr<FJsonObject> Result = AwaitResult(CommandId);
		ASSERT_TRUE(Result.IsValid());
		EXPECT_EQ(ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("CreateUpload")) - CreatesBefore, Case.Creates);
		if (Case.Outcome != nullptr)
		{
			EXPECT_EQ(Outcome(CommandId), Case.Outcome);
			continue;
		}
		ASSERT_TRUE(Result->GetBoolField(TEXT("ok"))) << Outcome(CommandId);
		const FString ResourceId = Result->GetObjectField(TEXT("result"))->GetStringField(TEXT("resource_id"));
		const TSharedPtr<FJsonObject>* Resource = nullptr;
		EXPECT_TRUE(State()->GetObjectField(TEXT("resources"))->TryGetObjectField(ResourceId, Resource));
	}
}

// A viewport capture whose upload the service is too busy for past the command's time ends with its TIMEOUT: the upload
// stops there, and no picture of it goes up later, reported to no one. Judged by the service's record.
TEST_F(FCaptureCommandsEndToEndTest, AViewportCaptureThatTimesOutLeavesNoPictureGoingUp)
{
	const TCHAR* const CreateUpload = TEXT("zizeva.resources.v1.ResourcesService/CreateUpload");
	const auto Pictures = [this]()
	{
		int32 Count = 0;
		const TSharedRef<FJsonObject> Now = State();
		for (const TPair<FString, TSharedPtr<FJsonValue>>& Resource : Now->GetObjectField(TEXT("resources"))->Values)
		{
			Count += Resource.Value->AsObject()->GetStringField(TEXT("filename")).StartsWith(TEXT("unreal-viewport-")) ? 1 : 0;
		}
		return Count;
	};
	const int32 PicturesBefore = Pictures();
	ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/script"),
		FString::Printf(TEXT("{\"method\": \"%s\", \"times\": 1000, \"fail\": {\"code\": \"resource_exhausted\", \"message\": \"shedding\"}}"), CreateUpload));
	const ZizevaTest::FScopedVirtualClock Clock;
	const FString CommandId = Send(TEXT("viewport.capture"), TEXT("{\"width\":700}"), 8);
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([this, &CommandId]() { return AwaitResult(CommandId, 0.0).IsValid(); }, 20.0, 0.25));
	EXPECT_EQ(Outcome(CommandId), "TIMEOUT: The command did not finish in time.");

	// The service takes uploads again: one still going would go up now, within its ride-out's time.
	ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/script"), FString::Printf(TEXT("{\"method\": \"%s\", \"times\": 0}"), CreateUpload));
	ZizevaTest::StepVirtual(FZizevaCommandRouter::UploadRideOutSeconds + 10.0, 0.5);
	// What went meanwhile reaches the service before its record is read.
	ASSERT_TRUE(ZizevaTest::PumpUntil([]() { return FConnectPendingRequests::NumPendingRequests() == 0; }, 20.0));
	EXPECT_EQ(Pictures(), PicturesBefore) << "a picture went up after its command's end";
	EXPECT_EQ(Outcome(CommandId), "TIMEOUT: The command did not finish in time.");
}

namespace
{
	class FCommandsOverRealtimeTest : public FCaptureCommandsEndToEndTest
	{
	protected:
		FCommandsOverRealtimeTest() { bOverRealtime = true; }

		/** Publishes a command for this editor on the project's channel, as the service does. */
		FString Publish(const TCHAR* Name, const FString& ArgsText)
		{
			const FString CommandId = FString::Printf(TEXT("cmd_rt_%d"), ++CommandCount);
			TSharedRef<FJsonObject> Command = MakeShared<FJsonObject>();
			Command->SetStringField(TEXT("command_id"), CommandId);
			Command->SetStringField(TEXT("project_id"), ProjectId);
			Command->SetStringField(TEXT("host"), TEXT("unreal"));
			Command->SetStringField(TEXT("session_id"), Services->SessionId);
			Command->SetStringField(TEXT("name"), Name);
			TSharedPtr<FJsonObject> Args;
			FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(ArgsText), Args);
			Command->SetObjectField(TEXT("args"), Args);
			TSharedRef<FJsonObject> Body = MakeShared<FJsonObject>();
			Body->SetStringField(TEXT("to"), TEXT("project"));
			Body->SetObjectField(TEXT("command"), Command);
			EXPECT_EQ(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/host-command"), Compact(Body)).Status, 200);
			return CommandId;
		}

		/** The keys of the marker's scene on the dev service as "frame" or "frame still", in sent order. */
		std::string SceneKeys(const FGuid& MarkerId) const
		{
			std::string Text;
			const TSharedRef<FJsonObject> Now = State();
			for (const TPair<FString, TSharedPtr<FJsonValue>>& Scene : Now->GetObjectField(TEXT("sync"))->GetObjectField(TEXT("scenes"))->Values)
			{
				const TSharedPtr<FJsonObject>* Bound = nullptr;
				if (!Scene.Value->AsObject()->TryGetObjectField(TEXT("binding"), Bound) || ParseGuid((*Bound)->GetStringField(TEXT("markerId"))) != MarkerId)
				{
					continue;
				}
				for (const TSharedPtr<FJsonValue>& Key : (*Bound)->GetArrayField(TEXT("keys")))
				{
					const TSharedPtr<FJsonObject> Object = Key->AsObject();
					Text += (Text.empty() ? "" : ",") + Str(Object->GetStringField(TEXT("frame"))) + (Object->GetBoolField(TEXT("cover")) ? " still" : "");
				}
				return Text.empty() ? "no keys" : Text;
			}
			return "no scene";
		}
	};
}

TEST_F(FCommandsOverRealtimeTest, TheServicesCommandsEditTheSequenceAndItsPictures)
{
	Services->Realtime->SubscribeProject(ProjectId);
	const FString Channel = TEXT("project:") + ProjectId;
	ASSERT_TRUE(PumpUntil([this, &Channel]()
		{
			const FCentrifugeClient* Client = FZizevaRealtimeTestAccess::Client(*Services->Realtime);
			return Client != nullptr && Client->GetSubscriptionState(Channel) == ECentrifugeSubState::Subscribed;
		}, 20.0)) << "the project's channel is subscribed";
	ASSERT_TRUE(UZizevaEditorLibrary::AddKey(First, 1));
	UZizevaEditorLibrary::SyncNow(Sequence);
	ASSERT_TRUE(PumpUntil([this]() { return UZizevaEditorLibrary::GetPendingSyncCount(Sequence) == 0 && !Services->Sync->IsRunning(); }, 30.0));
	ASSERT_EQ(SceneKeys(First->MarkerId), "0 still,24000");
	FGuid KeyId;
	for (const FZizevaSectionKey& Key : First->Keys)
	{
		if (!Key.bCover)
		{
			KeyId = Key.Id;
		}
	}
	const FString Key = KeyId.ToString(EGuidFormats::DigitsWithHyphens);

	// Each command is published after the previous one's result, as the service's command runner does.
	const FString Added = Publish(TEXT("marker.add"), TEXT("{\"seconds\":3,\"name\":\"Added by the service\"}"));
	const std::string AddOutcome = Outcome(Added);
	ASSERT_EQ(AddOutcome.rfind("ok {\"marker_id\":", 0), 0u) << AddOutcome;
	EXPECT_NE(AddOutcome.find("\"frame\":72000"), std::string::npos) << AddOutcome;
	const FGuid AddedId = ParseGuid(AwaitResult(Added)->GetObjectField(TEXT("result"))->GetStringField(TEXT("marker_id")));
	EXPECT_EQ(Outcome(Publish(TEXT("key.move"), FString::Printf(TEXT("{\"key_id\":\"%s\",\"seconds\":1.5}"), *Key))),
		"ok {\"marker_id\":\"" + Str(Id(First)) + "\",\"key_id\":\"" + Str(Key) + "\",\"frame\":36000,\"seconds\":1.5,\"moved\":true}");
	EXPECT_EQ(Outcome(Publish(TEXT("key.set_still"), FString::Printf(TEXT("{\"key_id\":\"%s\"}"), *Key))),
		"ok {\"marker_id\":\"" + Str(Id(First)) + "\",\"key_id\":\"" + Str(Key) + "\",\"changed\":true}");
	EXPECT_EQ(Outcome(Publish(TEXT("sequence.capture"), FString::Printf(TEXT("{\"marker_ids\":[\"%s\"],\"passes\":[\"depth\"]}"), *Id(First)))),
		"ok {\"captured_marker_ids\":[\"" + Str(Id(First)) + "\"],\"failed_marker_ids\":[]}");
	const FString Viewport = Publish(TEXT("viewport.capture"), TEXT("{\"width\":640}"));
	const std::string ViewportOutcome = Outcome(Viewport);
	EXPECT_EQ(ViewportOutcome.rfind("ok {\"resource_id\":", 0), 0u) << ViewportOutcome;

	// What the edits left on the service once the sync is through: the added marker, the moved key as the still.
	UZizevaEditorLibrary::SyncNow(Sequence);
	ASSERT_TRUE(PumpUntil([this]() { return UZizevaEditorLibrary::GetPendingSyncCount(Sequence) == 0 && !Services->Sync->IsRunning(); }, 30.0));
	EXPECT_EQ(SceneKeys(First->MarkerId), "0,36000 still");
	EXPECT_NE(SceneKeys(AddedId), "no scene");
	EXPECT_EQ(PassNames(ScenePasses(First)), "beauty,depth");
	const TSharedRef<FJsonObject> Final = State();
	for (const TPair<FString, TSharedPtr<FJsonValue>>& Result : Final->GetObjectField(TEXT("hosts"))->GetObjectField(TEXT("results"))->Values)
	{
		EXPECT_EQ(Result.Value->AsObject()->GetNumberField(TEXT("reports")), 1.0) << Str(Result.Key);
	}
}
