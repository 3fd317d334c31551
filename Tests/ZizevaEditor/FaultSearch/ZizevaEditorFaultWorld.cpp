#include "FaultSearch/ZizevaEditorFaultWorld.h"

#include "ClipRender/ZizevaClipRender.h"
#include "ClipRender/ZizevaClipRenderTestSupport.h"
#include "Dom/JsonObject.h"
#include "Editor.h"
#include "Engine/World.h"
#include "FaultSearch/ZizevaEditorFaultService.h"
#include "HAL/PlatformTime.h"
#include "HttpModule.h"
#include "LevelEditorViewport.h"
#include "LevelSequence.h"
#include "Link/SZizevaCreateLinkDialog.h"
#include "Link/ZizevaLinkFlow.h"
#include "Misc/App.h"
#include "Misc/FileHelper.h"
#include "Modules/ModuleManager.h"
#include "ZizevaProtoRegistration.h"
#include "ZizevaUpbProtocolRegistry.h"
#include "Send/ZizevaSend.h"
#include "StandIn/StandInClock.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInEngine.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInHttp.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInLog.h"
#include "StandIn/StandInMessageDialog.h"
#include "StandIn/StandInNotifications.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInSlate.h"
#include "StandIn/StandInWorlds.h"
#include "UnrealClient.h"
#include "Widgets/SWindow.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ZizevaApi.h"
#include "ZizevaDevServiceTestSupport.h"
#include "ZizevaEditorLibrary.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLink.h"
#include "ZizevaNodePeer.h"
#include "ZizevaRealtime.h"
#include "ZizevaSequenceLease.h"
#include "ZizevaSession.h"
#include "ZizevaSessionTestSupport.h"
#include "ZizevaSyncService.h"
#include "ZizevaTrackEditor.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace ZizevaEditorFaultSearch
{
	namespace
	{
		const FName EditorModuleName(TEXT("ZizevaEditor"));
		/** The users the search signs in as: the first, and the other one a sign-in may be as. */
		const TCHAR* const FirstUser = TEXT("user_dev");
		const TCHAR* const OtherUser = TEXT("user_other");
		/** The user of the editor that asks this one for the lease. */
		const TCHAR* const AskingUser = TEXT("user_asking");
		/** Another user of the project, who changes it on the web. */
		const TCHAR* const WebUser = TEXT("user_web");
		/** The Unreal project's name, which the Send menu's creation gives its project. */
		const TCHAR* const UnrealProjectName = TEXT("Fault Search Game");

		/** The virtual seconds of one step while the user acts, and once the user has done all. */
		constexpr double ActingStep = 0.05;
		constexpr double WaitingStep = 0.2;

		int64 UtcMs()
		{
			return (FDateTime::UtcNow().GetTicks() - FDateTime(1970, 1, 1).GetTicks()) / ETimespan::TicksPerMillisecond;
		}

		/** A small opaque PNG of one colour. */
		TArray<uint8> Png(FColor Colour)
		{
			TArray<FColor> Pixels;
			Pixels.Init(Colour, 8 * 6);
			TArray<uint8> Bytes;
			FString Error;
			ZizevaFrameCapture::EncodePng(Pixels, FIntPoint(8, 6), Bytes, Error);
			return Bytes;
		}

		/** The colour of a send's picture: its own for every send and picture. */
		FColor PictureColour(int32 Send, int32 Picture)
		{
			const uint32 Mixed = (uint32(Send) * 2654435761u) ^ (uint32(Picture + 1) * 40503u);
			return FColor(uint8(16 + (Mixed & 0xdf)), uint8(16 + ((Mixed >> 8) & 0xdf)), uint8(16 + ((Mixed >> 16) & 0xdf)), 255);
		}

		class FWorld
		{
		public:
			FWorld(const FPlan& InPlan, FRunRecord& InRun, FServiceRecord& InServiceRecord)
				: Plan(InPlan)
				, Run(InRun)
				, ServiceRecord(InServiceRecord)
			{
			}

			bool SetUp();
			void Play();
			void Close();
			void Settle();

		private:
			// Time

			/** Seconds from the start of the plan. */
			double Now() const { return FPlatformTime::Seconds() - StartSeconds; }
			/** One step of both clocks, and everything that can happen in it without more time passing. */
			void Step(double Seconds);
			/** Lets the service and the editor do all they can at this moment. */
			void Quiesce();
			bool StepUntil(TFunctionRef<bool()> Condition, double MaxSeconds);

			// What the editor says

			void TakeToasts();
			void TakeLog(double At);
			/** Reads what the exit wrote down (FRunRecord::WrittenDown). */
			void TakeWrittenDown();

			// The user

			void Do(const FAction& Action);
			void DoSend(const FAction& Action);
			void DoCaptureCommand(const FAction& Action);
			void DoLink();
			void DoSignIn(bool bOther);
			void DoWebWrite(const FAction& Action);
			void DoCreateLinkedProject(const FAction& Action);
			bool ActionIsDue(const FAction& Action);
			/** Sets the faults whose time has come. */
			void ArmDue(double At);
			void Note(const FString& Text) { Run.Done.Add({Now(), Text}); }

			// The service

			TSharedRef<FJsonObject> State() const { return Service->GetObject(TEXT("/__dev/state")); }
			/** The pair of tokens of a browser sign-in as the user. */
			TPair<FString, FString> PairFor(const TCHAR* UserId) const;
			/** A new project of the user's with a whiteboard and a storyboard; its id (empty when none was made). */
			FString MakeProject(const FString& Name);
			/** The scene ids of the project, in their order. */
			TArray<FString> ScenesOf(const FString& ProjectId) const;
			/** When each call of the method (short) the service took after the start came, from the start. */
			const TArray<double>& CallsOf(const FString& Method);

			UMovieSceneZizevaTrack* TrackOf(ULevelSequence* Sequence) const;
			ULevelSequence* FocusedSequence() const;
			void Open(ULevelSequence* Sequence);

			const FPlan& Plan;
			FRunRecord& Run;
			FServiceRecord& ServiceRecord;

			ZizevaTest::FNodePeer Centrifuge;
			ZizevaTest::FNodePeer DevService;
			TUniquePtr<FEditorFaultService> Service;
			FString BaseUrl;
			ZizevaSessionTest::FScopedStateDir StateDir;
			TOptional<ZizevaSessionTest::FScopedEnv> ApiKey;
			TOptional<ZizevaSessionTest::FScopedEnvironment> Environment;
			TOptional<ZizevaClipRenderTest::FScopedClipSettings> ClipSettings;
			FStandInLogCapture Log;
			int32 LogTaken = 0;

			UWorld* World = nullptr;
			FViewport Viewport;
			FLevelEditorViewportClient* Client = nullptr;
			ULevelSequence* Linked = nullptr;
			ULevelSequence* Other = nullptr;
			TSharedPtr<FZizevaEditorServices> Services;
			TSharedPtr<FZizevaApi> KeptApi;

			double StartSeconds = 0.0;
			int32 ToastsTaken = 0;
			int32 CameraMoves = 0;
			int32 Projects = 0;
			/** Every token the search handed out, none of which the editor may write down. */
			mutable TArray<FString> HandedOut;
			/** The token of the first user, for the user's other editor and the user's own changes on the web. */
			FString FirstUserToken;
			FString AskingUserToken;
			FString WebUserToken;
			/** The calls of each method after the start, as last read, and the service's count of requests then. */
			TMap<FString, TArray<double>> CallTimes;
			int32 CallsCounted = -1;
			/** How many requests the service had taken when it was last asked. */
			int32 LastArrived = -1;
			TSet<int32> ActionsDone;
			TArray<bool> Armed;
			TArray<TSharedRef<FServiceCallInFlight>> SecondEditorCalls;
			bool bClosed = false;
		};

		TPair<FString, FString> FWorld::PairFor(const TCHAR* UserId) const
		{
			const TSharedRef<FJsonObject> Pair = ZizevaDevServiceTest::ParseObject(Service->Post(TEXT("/__auth/pair"), FString::Printf(TEXT("{\"userId\": \"%s\"}"), UserId)).Body);
			HandedOut.Add(Pair->GetStringField(TEXT("accessToken")));
			HandedOut.Add(Pair->GetStringField(TEXT("refreshToken")));
			return {Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken"))};
		}

		FString FWorld::MakeProject(const FString& Name)
		{
			// Made by the user on the web, as the service's record of the user's projects has it: not through the RPC, which
			// the plan's faults of the editor's creations meet.
			const FServiceAnswer Answer = Service->Post(TEXT("/__dev/projects"), FString::Printf(TEXT("{\"projects\": [{\"name\": \"%s\", \"ownerId\": \"%s\"}]}"), *Name, FirstUser));
			const TSharedRef<FJsonObject> Made = ZizevaDevServiceTest::ParseObject(Answer.Body);
			const TArray<TSharedPtr<FJsonValue>>* Ids = nullptr;
			FString Id;
			if (Answer.Status == 200 && Made->TryGetArrayField(TEXT("ids"), Ids) && Ids->Num() == 1)
			{
				Id = (*Ids)[0]->AsString();
			}
			if (Id.IsEmpty())
			{
				Run.Errors.Add(FString::Printf(TEXT("the project %s could not be made (%d %s)"), *Name, Answer.Status, *Answer.Body.Left(200)));
				return Id;
			}
			Service->Post(TEXT("/__dev/documents"), FString::Printf(TEXT("{\"projectId\": \"%s\", \"documents\": [{\"id\": \"wb-%s\", \"kind\": \"whiteboard\", \"title\": \"Moodboard\"},")
				TEXT(" {\"id\": \"sb-%s\", \"kind\": \"storyboard\", \"title\": \"Beats\"}]}"), *Id, *Id, *Id));
			return Id;
		}

		TArray<FString> FWorld::ScenesOf(const FString& ProjectId) const
		{
			TArray<TPair<double, FString>> Found;
			const TSharedRef<FJsonObject> Now = State();
			const TSharedPtr<FJsonObject>* Sync = nullptr;
			const TSharedPtr<FJsonObject>* Scenes = nullptr;
			if (Now->TryGetObjectField(TEXT("sync"), Sync) && (*Sync)->TryGetObjectField(TEXT("scenes"), Scenes))
			{
				for (const TPair<FString, TSharedPtr<FJsonValue>>& Scene : (*Scenes)->Values)
				{
					const TSharedPtr<FJsonObject> Object = Scene.Value->AsObject();
					if (Object->GetStringField(TEXT("projectId")) == ProjectId)
					{
						Found.Add({Object->GetNumberField(TEXT("position")), Scene.Key});
					}
				}
			}
			Found.StableSort([](const TPair<double, FString>& A, const TPair<double, FString>& B) { return A.Key < B.Key; });
			TArray<FString> Ids;
			for (const TPair<double, FString>& Scene : Found)
			{
				Ids.Add(Scene.Value);
			}
			return Ids;
		}

		const TArray<double>& FWorld::CallsOf(const FString& Method)
		{
			if (CallsCounted != LastArrived)
			{
				CallsCounted = LastArrived;
				CallTimes.Reset();
				const TArray<TSharedPtr<FJsonValue>> Calls = ParseArray(Service->Request(TEXT("GET"), TEXT("/__dev/calls")).Body);
				for (int32 Index = Run.FirstCall; Index < Calls.Num(); ++Index)
				{
					const TSharedPtr<FJsonObject> Call = Calls[Index]->AsObject();
					FString Name = Call->GetStringField(TEXT("method"));
					Name.Split(TEXT("/"), nullptr, &Name);
					CallTimes.FindOrAdd(Name).Add((Call->GetNumberField(TEXT("atMs")) - double(Run.StartMs)) / 1000.0);
				}
			}
			static const TArray<double> None;
			const TArray<double>* Times = CallTimes.Find(Method);
			return Times ? *Times : None;
		}

		UMovieSceneZizevaTrack* FWorld::TrackOf(ULevelSequence* Sequence) const
		{
			return Sequence ? ZizevaTrackEditor::FindOrAddZizevaTrack(Sequence->GetMovieScene()) : nullptr;
		}

		ULevelSequence* FWorld::FocusedSequence() const
		{
			const TSharedPtr<ISequencer> Sequencer = Services ? Services->Sequencer.Pin() : nullptr;
			return Sequencer ? Cast<ULevelSequence>(Sequencer->GetFocusedMovieSceneSequence()) : nullptr;
		}

		void FWorld::Open(ULevelSequence* Sequence)
		{
			FStandInSequencer::CloseAll();
			FStandInSequencer::Open(Sequence);
		}

		void FWorld::Quiesce()
		{
			// Twice in a row: the service has nothing at work, no request came meanwhile, and the editor has nothing queued.
			int32 Quiet = 0;
			for (int32 Look = 0; Look < 400 && Quiet < 2; ++Look)
			{
				FStandInGameThread::WaitForQueued(0.001);
				FStandInGameThread::PumpOnce(0.0f);
				const FServiceClock Clock = Service->Clock(0);
				if (!Clock.bAnswered)
				{
					Run.Errors.Add(TEXT("the dev service did not answer its clock"));
					return;
				}
				const bool bQuiet = Clock.Working == 0 && Clock.Arrived == LastArrived && FStandInGameThread::NumQueued() == 0;
				LastArrived = Clock.Arrived;
				Quiet = bQuiet ? Quiet + 1 : 0;
			}
		}

		void FWorld::Step(double Seconds)
		{
			FStandInClock::Advance(Seconds);
			if (!Service->Clock(UtcMs()).bAnswered)
			{
				Run.Errors.Add(TEXT("the dev service did not answer its clock"));
			}
			FStandInGameThread::PumpOnce(float(Seconds));
			Quiesce();
			TakeToasts();
		}

		bool FWorld::StepUntil(TFunctionRef<bool()> Condition, double MaxSeconds)
		{
			for (double Waited = 0.0; Waited < MaxSeconds; Waited += ActingStep)
			{
				if (Condition())
				{
					return true;
				}
				Step(ActingStep);
			}
			return Condition();
		}

		void FWorld::TakeToasts()
		{
			const TArray<TSharedRef<SNotificationItem>> Toasts = FStandInNotifications::GetAllToasts();
			for (; ToastsTaken < Toasts.Num(); ++ToastsTaken)
			{
				const FString Text = FStandInNotifications::GetText(Toasts[ToastsTaken]).ToString();
				if (StartSeconds <= 0.0)
				{
					continue;
				}
				Run.Toasts.Add({Now(), Text});
				for (FSendRecord& Send : Run.Sends)
				{
					// A send that gave way to a later one to the same place says so, and that its pictures stay in the gallery: a
					// word that it was not placed, as a failure's is.
					if (Text == FString::Printf(TEXT("Sent to %s."), *Send.Label) || Text.StartsWith(FString::Printf(TEXT("Send to %s failed: "), *Send.Label))
						|| Text.StartsWith(FString::Printf(TEXT("Send to %s is not confirmed: "), *Send.Label))
						|| Text.StartsWith(FString::Printf(TEXT("Send to %s gave way: "), *Send.Label)))
					{
						Send.Words.Add(Text);
					}
				}
			}
		}

		void FWorld::TakeWrittenDown()
		{
			// What the exit wrote down of what the editor still owes the service, for the next start.
			FString Text;
			if (!FFileHelper::LoadFileToString(Text, *StateDir.File(FZizevaOwed::FileName)))
			{
				return;
			}
			// Read as the next start reads it, once the protobuf modules have started again (the exit shut them down).
			ZizevaProtobuf_RegisterCoreDescriptors();
			ZizevaProto_RegisterUpbDescriptors();
			TArray<FString> Skipped;
			FString Error;
			if (!FZizevaOwed::ReadText(Text, Run.WrittenDown, Skipped, Error) || !Skipped.IsEmpty())
			{
				Run.WrittenDownFaults.Add(FString::Printf(TEXT("the record the exit wrote is not one the next start reads (%s)"), *(Error + FString::Join(Skipped, TEXT("; ")))));
			}
			for (const FString& Secret : HandedOut)
			{
				if (!Secret.IsEmpty() && Text.Contains(Secret, ESearchCase::CaseSensitive))
				{
					Run.WrittenDownFaults.Add(TEXT("the record the exit wrote holds a token of a sign-in"));
					break;
				}
			}
		}

		void FWorld::TakeLog(double At)
		{
			const TArray<FStandInLogLine> Lines = Log.GetLines();
			for (; LogTaken < Lines.Num(); ++LogTaken)
			{
				const FStandInLogLine& Line = Lines[LogTaken];
				if (Line.Category.ToString().StartsWith(TEXT("LogZizeva")))
				{
					Run.Log.Add({At, Line.Category.ToString() + TEXT(": ") + Line.Text});
				}
			}
		}

		bool FWorld::SetUp()
		{
			FStandInEditor::Start();
			World = FStandInWorlds::CreateMap(TEXT("/Game/Maps/FaultSearch"));
			FStandInEditor::OpenMap(World);
			FStandInSequencer::SetDefaultPlaybackContext(TAttribute<UObject*>(World));
			FStandInWorlds::SpawnBox(World, TEXT("Crate"), FVector(0, 0, 100), FVector(50.0));
			FStandInWorlds::SpawnBox(World, TEXT("Wall"), FVector(400, 0, 100), FVector(10, 400, 300));
			Viewport.SetInitialSize(FIntPoint(160, 90));
			Client = FStandInEditor::AddLevelViewport(LVT_Perspective);
			Client->SetViewLocation(FVector(-500, 0, 100));
			Client->Viewport = &Viewport;
			ClipSettings.Emplace();

			Linked = FStandInLevelSequences::Create(TEXT("/Game/Cine/Search"), FFrameRate(24000, 1), FFrameRate(24, 1));
			Linked->GetMovieScene()->SetPlaybackRange(FFrameNumber(0), 10 * 24000);
			ZizevaClipRenderTest::CutToClipCamera(Linked, World);
			UZizevaEditorLibrary::AddMarker(Linked, 0, 3);
			UZizevaEditorLibrary::AddMarker(Linked, 3, 4);
			Other = FStandInLevelSequences::Create(TEXT("/Game/Cine/Other"), FFrameRate(24000, 1), FFrameRate(24, 1));
			Other->GetMovieScene()->SetPlaybackRange(FFrameNumber(0), 10 * 24000);
			UZizevaEditorLibrary::AddMarker(Other, 0, 4);

			FStandInSlate::Initialize();
			if (!Centrifuge.Start("centrifuge-peer.mjs", {"--ping", "0"}))
			{
				Run.Errors.Add(FString(UTF8_TO_TCHAR(Centrifuge.GetError().c_str())));
				return false;
			}
			if (!DevService.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET, "--centrifuge-url", "http://127.0.0.1:" + std::to_string(Centrifuge.GetPort())}))
			{
				Run.Errors.Add(FString(UTF8_TO_TCHAR(DevService.GetError().c_str())));
				return false;
			}
			Service = MakeUnique<FEditorFaultService>(DevService.GetPort());
			BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), DevService.GetPort());
			Environment.Emplace(BaseUrl);
			// A browser's sign-in rather than an API key's, so that the realtime channel is open.
			ApiKey.Emplace("ZIZEVA_API_KEY", nullptr);

			// From here on the service and the editor keep one virtual clock, and the service's own clock is set apart
			// from it as the plan says.
			FStandInClock::EnableVirtual();
			// The HTTP module's own timers (a request that nothing moved for) go by that clock too.
			FStandInHttp::SetTransferTimersOnTestClock(true);
			Service->SetClockOffset(int64(Plan.ClockOffsetSeconds * 1000.0));
			Service->Clock(UtcMs());
			FirstUserToken = PairFor(FirstUser).Key;
			AskingUserToken = PairFor(AskingUser).Key;
			WebUserToken = PairFor(WebUser).Key;
			FApp::SetProjectName(UnrealProjectName);
			Run.SecondSessionId = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens);

			if (FModuleManager::Get().LoadModule(EditorModuleName) == nullptr)
			{
				Run.Errors.Add(TEXT("the editor module did not load"));
				return false;
			}
			Services = FZizevaEditorModule::GetServices();
			KeptApi = Services->Api;
			Run.SessionId = Services->SessionId;
			Step(ActingStep);
			const TPair<FString, FString> Pair = PairFor(FirstUser);
			Services->Session->SetTokens(Pair.Key, Pair.Value);
			if (!StepUntil([this]() { return Services->Session->HasTokens() && !Services->UserId.IsEmpty(); }, 10.0))
			{
				Run.Errors.Add(TEXT("the editor did not sign in"));
				return false;
			}
			const FString ProjectId = MakeProject(TEXT("Fault Search"));
			Open(Linked);
			if (ProjectId.IsEmpty() || !UZizevaEditorLibrary::LinkSequence(Linked, ProjectId, TEXT("none"))
				|| !StepUntil([this]() { return UZizevaEditorLibrary::IsLinked(Linked) && Services->Link->IsLinked(); }, 20.0))
			{
				Run.Errors.Add(TEXT("the sequence did not link"));
				return false;
			}
			UZizevaEditorLibrary::SyncNow(Linked);
			if (!StepUntil([this]() { return UZizevaEditorLibrary::GetPendingSyncCount(Linked) == 0 && !Services->Sync->IsRunning() && ScenesOf(Services->Link->GetProjectId()).Num() == 2; },
					30.0))
			{
				Run.Errors.Add(FString::Printf(TEXT("the first sync did not deliver the markers: %s"), *Services->Sync->GetLastError()));
				return false;
			}
			if (!StepUntil([this]() { return Services->Lease->GetState() == EZizevaLeaseState::Holder && Services->Realtime->IsConnected(); }, 20.0))
			{
				Run.Errors.Add(FString::Printf(TEXT("the editor did not hold the lease with its realtime channel up (lease state %d)"), int32(Services->Lease->GetState())));
				return false;
			}
			if (Plan.bPeek)
			{
				Services->Send->SetPeekEnabled(true);
			}
			FStandInMessageDialog::SetHandler([this](const FStandInDialogQuestion& Question)
				{
					if (StartSeconds > 0.0)
					{
						Run.Toasts.Add({Now(), TEXT("message: ") + Question.Message});
					}
					return EAppReturnType::Yes;
				});

			// The start: everything from here on is the plan's, the faults of its start set first, so that the calls their
			// scripts count and those the plan's actions wait for are counted from the same moment.
			Quiesce();
			ArmDue(0.0);
			StartSeconds = FPlatformTime::Seconds();
			Run.StartMs = UtcMs() + int64(Plan.ClockOffsetSeconds * 1000.0);
			Run.FirstCall = ParseArray(Service->Request(TEXT("GET"), TEXT("/__dev/calls")).Body).Num();
			Run.SignIns.Add({Services->UserId, 0.0, -1.0});
			Log.Clear();
			LogTaken = 0;
			return true;
		}

		bool FWorld::ActionIsDue(const FAction& Action)
		{
			if (Action.AtCall.IsEmpty())
			{
				return Action.At <= Now();
			}
			// Timed from when the call reached the service, as its record says.
			const TArray<double>& Times = CallsOf(Action.AtCall);
			return Times.IsValidIndex(Action.AtCallIndex) && Times[Action.AtCallIndex] + Action.At <= Now();
		}

		void FWorld::ArmDue(double At)
		{
			Armed.SetNum(Plan.Faults.Num());
			for (int32 Index = 0; Index < Plan.Faults.Num(); ++Index)
			{
				if (!Armed[Index] && Plan.Faults[Index].At <= At)
				{
					Armed[Index] = true;
					Run.FaultsSet.Add(Index);
					const FServiceAnswer Answer = Service->Post(Plan.Faults[Index].Route, Plan.Faults[Index].Body);
					if (Answer.Status != 200)
					{
						Run.Errors.Add(FString::Printf(TEXT("the fault \"%s\" was not taken: %d %s"), *Plan.Faults[Index].Text, Answer.Status, *Answer.Body.Left(200)));
					}
				}
			}
		}

		void FWorld::Play()
		{
			const double EndAt = Plan.EndAt();
			while (!bClosed && Now() < EndAt)
			{
				ArmDue(Now());
				for (int32 Index = 0; Index < Plan.Actions.Num() && !bClosed; ++Index)
				{
					if (!ActionsDone.Contains(Index) && ActionIsDue(Plan.Actions[Index]))
					{
						ActionsDone.Add(Index);
						Run.ActionsDone.Add(Index);
						Do(Plan.Actions[Index]);
					}
				}
				if (!bClosed)
				{
					Step(Now() < FAssumedBounds::ActionsWithin + 5.0 ? ActingStep : WaitingStep);
				}
			}
			if (!bClosed)
			{
				Run.bRanToTheEnd = true;
				Close();
			}
		}

		void FWorld::Do(const FAction& Action)
		{
			switch (Action.Kind)
			{
			case EActionKind::Send:
				DoSend(Action);
				return;
			case EActionKind::PeekOn:
			case EActionKind::PeekOff:
				Note(Action.Text);
				Services->Send->SetPeekEnabled(Action.Kind == EActionKind::PeekOn);
				return;
			case EActionKind::MoveCamera:
				Note(Action.Text);
				++CameraMoves;
				Client->SetViewLocation(FVector(-500.0 + 37.0 * CameraMoves, 11.0 * CameraMoves, 100.0));
				return;
			case EActionKind::CaptureCommand:
				DoCaptureCommand(Action);
				return;
			case EActionKind::ClipRender:
			{
				// As the render button offers it: signed in, linked, and the sequence the editor's to send.
				const FText Blocked = ZizevaLinkFlow::SendBlockedReason(Services);
				if (!Blocked.IsEmpty())
				{
					Note(FString::Printf(TEXT("%s (skipped: %s)"), *Action.Text, *Blocked.ToString()));
					return;
				}
				Note(Action.Text);
				Services->ClipRender->StartClipRender({}, [](bool, const FString&, const TArray<FGuid>&) {});
				return;
			}
			case EActionKind::Cancel:
				Note(Action.Text);
				Services->ClipRender->Cancel();
				return;
			case EActionKind::SecondEditorTakesOver:
			case EActionKind::SecondEditorAsks:
			{
				const FZizevaLeaseTarget& Target = Services->Lease->GetTarget();
				if (!Target.IsSet())
				{
					Note(Action.Text + TEXT(" (skipped: no sequence to claim)"));
					return;
				}
				Note(Action.Text);
				const bool bTakeOver = Action.Kind == EActionKind::SecondEditorTakesOver;
				SecondEditorCalls.Add(Service->CallAsync(FullMethod(bTakeOver ? TEXT("ClaimSequence") : TEXT("RequestSequence")),
					bTakeOver ? FString::Printf(TEXT("{\"projectId\": \"%s\", \"sequenceGuid\": \"%s\", \"sessionId\": \"%s\", \"takeOverOwn\": true}"), *Target.ProjectId, *Target.SequenceGuid,
									*Run.SecondSessionId)
							  : FString::Printf(TEXT("{\"projectId\": \"%s\", \"sequenceGuid\": \"%s\", \"sessionId\": \"%s\", \"origin\": \"unreal\"}"), *Target.ProjectId, *Target.SequenceGuid,
									*Run.SecondSessionId),
					bTakeOver ? FirstUserToken : AskingUserToken));
				return;
			}
			case EActionKind::TakeBack:
				Note(Action.Text);
				Services->Lease->TakeOver();
				return;
			case EActionKind::Unlink:
				if (!Services->Link->IsLinked() || FocusedSequence() == nullptr)
				{
					Note(Action.Text + TEXT(" (skipped: nothing linked is open)"));
					return;
				}
				Note(Action.Text);
				ZizevaLinkFlow::ConfirmAndUnlink(Services);
				return;
			case EActionKind::Link:
				Note(Action.Text);
				DoLink();
				return;
			case EActionKind::SignOut:
				if (!Services->Session->HasTokens())
				{
					Note(Action.Text + TEXT(" (skipped: signed out)"));
					return;
				}
				Note(Action.Text);
				Services->Session->SignOut();
				Run.SignIns.Last().To = Now();
				return;
			case EActionKind::SignIn:
				Note(Action.Text);
				DoSignIn(Action.bOtherUser);
				return;
			case EActionKind::SwitchSendProject:
			{
				Note(Action.Text);
				const FString Id = MakeProject(FString::Printf(TEXT("Send Project %d"), ++Projects));
				if (!Id.IsEmpty())
				{
					Services->Send->SetSendProject(Id, FString::Printf(TEXT("Send Project %d"), Projects));
				}
				return;
			}
			case EActionKind::SwitchSequence:
				Note(Action.Text);
				Open(FocusedSequence() == Linked ? Other : Linked);
				return;
			case EActionKind::Shutdown:
				Note(Action.Text);
				Close();
				return;
			case EActionKind::WebWrite:
				DoWebWrite(Action);
				return;
			case EActionKind::CreateLinkedProject:
				DoCreateLinkedProject(Action);
				return;
			case EActionKind::CreateSendProject:
				// As the Send menu offers it: only while signed in.
				if (!Services->Session->HasTokens())
				{
					Note(Action.Text + TEXT(" (skipped: signed out)"));
					return;
				}
				Note(Action.Text);
				Run.Creations.Add({Action.Number, true, UnrealProjectName, Now()});
				Services->Send->CreateSendProject();
				return;
			}
		}

		void FWorld::DoWebWrite(const FAction& Action)
		{
			// The project the user works on: the one the editor sends to.
			const FString ProjectId = Services->Send->ResolveProjectId();
			FWebWriteRecord Write;
			Write.Number = Action.Number;
			Write.Target = Action.Target;
			Write.OpId = FString::Printf(TEXT("web-%d"), Action.Number);
			Write.ResourceId = FString::Printf(TEXT("res_web%u_%d"), Plan.Seed, Action.Number);
			Write.UserId = Action.bOtherUser ? WebUser : FirstUser;
			Write.At = Now();
			FString Method;
			FString Json;
			if (Action.Target == ETargetKind::Scene)
			{
				const TArray<FString> Scenes = ProjectId.IsEmpty() ? TArray<FString>() : ScenesOf(ProjectId);
				if (Scenes.IsEmpty())
				{
					Note(Action.Text + TEXT(" (skipped: no scene to change)"));
					return;
				}
				Write.TargetId = Scenes[Action.TargetIndex % Scenes.Num()];
				Method = TEXT("UpdateScene");
				Json = FString::Printf(TEXT("{\"projectId\": \"%s\", \"sceneId\": \"%s\", \"resourceId\": \"%s\", \"clientOpId\": \"%s\"}"), *ProjectId, *Write.TargetId, *Write.ResourceId,
					*Write.OpId);
			}
			else
			{
				if (ProjectId.IsEmpty())
				{
					Note(Action.Text + TEXT(" (skipped: no project to change)"));
					return;
				}
				Write.TargetId = (Action.Target == ETargetKind::Storyboard ? TEXT("sb-") : TEXT("wb-")) + ProjectId;
				Method = TEXT("PlaceHostImages");
				Json = FString::Printf(TEXT("{\"projectId\": \"%s\", \"documentId\": \"%s\", \"host\": \"web\", \"images\": [{\"resourceId\": \"%s\"}], \"clientOpId\": \"%s\"}"),
					*ProjectId, *Write.TargetId, *Write.ResourceId, *Write.OpId);
			}
			Note(Action.Text);
			Run.WebWrites.Add(Write);
			// As the web app calls the service, beside the editor (whatever the service does with it is in its record).
			SecondEditorCalls.Add(Service->CallAsync(FullMethod(Method), Json, Action.bOtherUser ? WebUserToken : FirstUserToken));
		}

		void FWorld::DoCreateLinkedProject(const FAction& Action)
		{
			// As the Link menu offers it: signed in, with the focused sequence not linked.
			ULevelSequence* Focused = FocusedSequence();
			UMovieSceneZizevaTrack* Track = TrackOf(Focused);
			if (Focused == nullptr || Track == nullptr || !Track->GetProjectId().IsEmpty() || !Services->Session->HasTokens())
			{
				Note(Action.Text + TEXT(" (skipped: the sequence is linked, or nobody is signed in)"));
				return;
			}
			Note(Action.Text);
			const FString Name = FString::Printf(TEXT("Created Project %d"), Action.Number);
			Run.Creations.Add({Action.Number, false, Name, Now()});
			// The dialog is modal: the user types the name and creates.
			FStandInSlate::SetModalWindowHandler([&Name](const TSharedRef<SWindow>& Window)
				{
					const TSharedRef<SWidget> Dialog = Window->GetContent();
					FStandInSlate::LayOut(Dialog, FVector2D(600.0, 400.0));
					const TSharedPtr<SWidget> Box = FStandInSlate::FindWidgetByType(Dialog, FName(TEXT("SEditableTextBox")));
					const TSharedPtr<SWidget> Label = FStandInSlate::FindWidgetByText(Dialog, TEXT("Create and link"));
					const TSharedPtr<SWidget> Button = Label.IsValid() ? FStandInSlate::FindAncestorOfType(Label.ToSharedRef(), FName(TEXT("SButton"))) : nullptr;
					if (Box.IsValid() && Button.IsValid())
					{
						FStandInSlate::TypeText(Box.ToSharedRef(), Name);
						FStandInSlate::Click(Button.ToSharedRef());
					}
				});
			SZizevaCreateLinkDialog::Open(Services, nullptr);
			FStandInSlate::SetModalWindowHandler(nullptr);
		}

		void FWorld::DoSend(const FAction& Action)
		{
			// As the Send menu offers it: only while signed in.
			const FText Blocked = ZizevaLinkFlow::NeedsReason(Services, false);
			if (!Blocked.IsEmpty())
			{
				Note(FString::Printf(TEXT("%s (skipped: %s)"), *Action.Text, *Blocked.ToString()));
				return;
			}
			FSendRecord& Send = Run.Sends.AddDefaulted_GetRef();
			Send.Number = Action.Number;
			Send.Target = Action.Target;
			Send.StartedAt = Now();
			Send.ProjectId = Services->Send->ResolveProjectId();
			FZizevaSendTarget Target;
			switch (Action.Target)
			{
			case ETargetKind::Scene:
			{
				const TArray<FString> Scenes = ScenesOf(Send.ProjectId);
				if (!Scenes.IsEmpty())
				{
					Target.Kind = EZizevaSendTargetKind::Scene;
					Target.SceneId = Scenes[Action.TargetIndex % Scenes.Num()];
					Send.TargetId = Target.SceneId;
					Target.Label = FString::Printf(TEXT("Scene %d #%d"), Action.TargetIndex % Scenes.Num() + 1, Action.Number);
					break;
				}
				// A project without scenes takes the picture on its whiteboard.
				Send.Target = ETargetKind::Whiteboard;
				[[fallthrough]];
			}
			case ETargetKind::Whiteboard:
				Target.Kind = EZizevaSendTargetKind::Whiteboard;
				Target.DocumentId = TEXT("wb-") + Send.ProjectId;
				Target.Label = FString::Printf(TEXT("Moodboard #%d"), Action.Number);
				Send.TargetId = Target.DocumentId;
				break;
			case ETargetKind::Storyboard:
				Target.Kind = EZizevaSendTargetKind::Storyboard;
				Target.DocumentId = TEXT("sb-") + Send.ProjectId;
				Target.PanelId = Action.TargetIndex >= 0 ? TEXT("panel-1") : FString();
				Target.Label = FString::Printf(TEXT("Beats #%d"), Action.Number);
				Send.TargetId = Target.DocumentId;
				Send.PanelId = Target.PanelId;
				break;
			case ETargetKind::Gallery:
				Target = ZizevaSend::MakeGalleryTarget();
				Target.Label = FString::Printf(TEXT("Gallery #%d"), Action.Number);
				break;
			}
			Send.Label = Target.Label;
			TArray<FZizevaSendPicture> Pictures;
			const int32 Of = Action.SameAs > 0 ? Action.SameAs : Action.Number;
			for (int32 Index = 0; Index < Action.Pictures; ++Index)
			{
				FZizevaSendPicture& Picture = Pictures.AddDefaulted_GetRef();
				Picture.Name = Index == 0 ? FString(TEXT("beauty")) : FString::Printf(TEXT("pass%d"), Index);
				Picture.Bytes = Png(PictureColour(Of, Index));
				Picture.ContentType = TEXT("image/png");
				Send.Pictures.Add(ZizevaFrameCapture::Sha256Hex(Picture.Bytes));
			}
			Note(Action.Text + (Send.ProjectId.IsEmpty() ? TEXT(" (no send project)") : TEXT("")));
			Services->Send->SendPictures(MoveTemp(Pictures), nullptr, Target, Target.Label, TEXT("send"));
		}

		void FWorld::DoCaptureCommand(const FAction& Action)
		{
			// The service sends a command over the realtime channel, which is open only while signed in.
			if (!Services->Link->IsLinked() || !Services->Session->HasTokens() || !Services->Realtime->IsConnected())
			{
				Note(Action.Text + TEXT(" (skipped: nothing linked for its result, or no realtime channel to bring it)"));
				return;
			}
			// Each capture shows another view, so that its picture is its own.
			++CameraMoves;
			Client->SetViewLocation(FVector(-500.0 + 37.0 * CameraMoves, 11.0 * CameraMoves, 100.0));
			FCommandRecord& Command = Run.Commands.AddDefaulted_GetRef();
			Command.CommandId = FString::Printf(TEXT("cmd_search_%d"), Run.Commands.Num());
			Command.ProjectId = Services->Link->GetProjectId();
			Command.TimeoutSeconds = Action.TimeoutSeconds;
			Command.SentAt = Now();
			FZizevaHostCommand Sent;
			Sent.CommandId = Command.CommandId;
			Sent.ProjectId = Command.ProjectId;
			Sent.Host = FZizevaEditorServices::HostName;
			Sent.SessionId = Services->SessionId;
			Sent.Name = TEXT("viewport.capture");
			Sent.Args = MakeShared<FJsonObject>();
			Sent.TimeoutSeconds = Action.TimeoutSeconds;
			Note(Action.Text);
			// As the realtime channel hands it over.
			Services->Realtime->OnHostCommand.Broadcast(Sent);
		}

		void FWorld::DoLink()
		{
			ULevelSequence* Focused = FocusedSequence();
			UMovieSceneZizevaTrack* Track = TrackOf(Focused);
			if (Focused == nullptr || Track == nullptr || !Track->GetProjectId().IsEmpty() || !Services->Session->HasTokens())
			{
				Run.Done.Last().Text += TEXT(" (skipped: the sequence is linked, or nobody is signed in)");
				return;
			}
			const FString ProjectId = MakeProject(FString::Printf(TEXT("Linked Project %d"), ++Projects));
			if (ProjectId.IsEmpty())
			{
				return;
			}
			FZizevaLinkRequest Request;
			Request.ProjectId = ProjectId;
			Request.ProjectName = FString::Printf(TEXT("Linked Project %d"), Projects);
			Request.SeedMode = TEXT("none");
			Request.Target = EZizevaSyncTarget::Scenes;
			Request.bOpenProjectPage = false;
			ZizevaLinkFlow::LinkSequence(Services, Request);
		}

		void FWorld::DoSignIn(bool bOther)
		{
			if (Services->Session->HasTokens())
			{
				Services->Session->SignOut();
				Run.SignIns.Last().To = Now();
			}
			const TCHAR* User = bOther ? OtherUser : FirstUser;
			const TPair<FString, FString> Pair = PairFor(User);
			Services->Session->SetTokens(Pair.Key, Pair.Value);
			Run.SignIns.Add({User, Now(), -1.0});
		}

		void FWorld::Close()
		{
			if (bClosed)
			{
				return;
			}
			bClosed = true;
			Run.ShutdownAt = Now();
			for (ULevelSequence* Sequence : {Linked, Other})
			{
				const UMovieSceneZizevaTrack* Track = TrackOf(Sequence);
				if (Track == nullptr)
				{
					continue;
				}
				FLinkShown& Shown = Run.Links.AddDefaulted_GetRef();
				Shown.SequenceName = Sequence->GetName();
				Shown.SequenceGuid = Track->GetSequenceGuid().IsValid() ? Track->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens) : FString();
				Shown.ProjectId = Track->GetProjectId();
			}
			if (Run.bRanToTheEnd && Service)
			{
				Run.StateBeforeClose = State();
			}
			TakeLog(Run.ShutdownAt - 0.001);
			if (!Run.SignIns.IsEmpty() && Run.SignIns.Last().To < 0.0)
			{
				Run.SignIns.Last().To = Run.ShutdownAt;
			}

			// As an editor closes: every asset editor first, then the engine's exit, during which both clocks go on at the
			// pace of real time (the exit waits for its own calls in real time).
			FStandInSequencer::CloseAll();
			Services.Reset();
			if (!Service)
			{
				FStandInEngine::Exit();
				return;
			}
			std::atomic<bool> bExited{false};
			std::thread Clock([this, &bExited]()
				{
					auto Last = std::chrono::steady_clock::now();
					while (!bExited.load())
					{
						std::this_thread::sleep_for(std::chrono::milliseconds(2));
						const auto Then = std::chrono::steady_clock::now();
						FStandInClock::Advance(std::chrono::duration<double>(Then - Last).count());
						Last = Then;
						Service->Clock(UtcMs());
					}
				});
			const double ExitFrom = Now();
			const auto ExitRealFrom = std::chrono::steady_clock::now();
			FStandInEngine::Exit();
			bExited.store(true);
			Clock.join();
			Run.Done.Add({Now(), FString::Printf(TEXT("the exit took %.2f s (%.2f s of real time)"), Now() - ExitFrom,
				std::chrono::duration<double>(std::chrono::steady_clock::now() - ExitRealFrom).count())});
			TakeLog(Run.ShutdownAt);
			Log.Stop();
			TakeWrittenDown();
			if (KeptApi)
			{
				for (const FZizevaUnsettledResource& Left : KeptApi->GetUnsettledResources())
				{
					Run.Unsettled.Add(Left.ResourceId);
				}
			}
			KeptApi.Reset();
		}

		void FWorld::Settle()
		{
			// The editor is gone: the service's clock alone goes on, until the service has carried out and answered all it
			// held (twice in a row).
			if (!Service)
			{
				return;
			}
			const double Since = Now();
			int32 Quiet = 0;
			for (double Waited = 0.0; Waited < FAssumedBounds::LongestHold + FAssumedBounds::LongestSpell + 10.0; Waited += 0.5)
			{
				FStandInClock::Advance(0.5);
				Service->Clock(UtcMs());
				const TSharedRef<FJsonObject> Busy = Service->GetObject(TEXT("/__dev/busy"));
				const bool bIdle = Busy->GetArrayField(TEXT("calls")).IsEmpty() && Busy->GetNumberField(TEXT("puts")) == 0;
				Quiet = bIdle ? Quiet + 1 : 0;
				if (Quiet >= 2 && Now() - Since >= 2.0)
				{
					break;
				}
			}
			Service->JoinCalls();
			ServiceRecord.State = State();
			ServiceRecord.Calls = ParseArray(Service->Request(TEXT("GET"), TEXT("/__dev/calls")).Body);
			ServiceRecord.NowMs = UtcMs() + int64(Plan.ClockOffsetSeconds * 1000.0);
			DevService.Stop();
			Centrifuge.Stop();
		}
	}

	void RunPlan(const FPlan& Plan, FRunRecord& OutRun, FServiceRecord& OutService)
	{
		// The engine's modules start before the plugin's, and so shut down after them; the plugin's start in the order
		// of their dependencies.
		FHttpModule::Get();
		for (const TCHAR* Name : {TEXT("ZizevaProtobuf"), TEXT("ZizevaConnect"), TEXT("ZizevaCentrifuge"), TEXT("ZizevaProto"), TEXT("Zizeva")})
		{
			FModuleManager::Get().LoadModule(FName(Name));
		}
		// The editor collects garbage on a timer of game time.
		FStandInGameThread::SetCollectGarbageInterval(1.0);
		FWorld World(Plan, OutRun, OutService);
		if (World.SetUp())
		{
			World.Play();
		}
		else
		{
			World.Close();
		}
		World.Settle();
	}
}
