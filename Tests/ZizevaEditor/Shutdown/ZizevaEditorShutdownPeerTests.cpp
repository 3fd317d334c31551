// The editor closing while its sign-off (presence and host session withdrawn) is on its way, while the announces it
// withdraws are still on theirs, or with a clear refused for its token. The editor closes as the engine exits, in
// the engine's order: Slate shuts down, then the object system ends (every object and class purged), then the modules
// shut down, the plugin's in the reverse order of their start, the HTTP module, which started before them, after
// them; its shut-down unbinds what is still pending, so the sign-off's answers are read in the editor module's
// shut-down or not at all. Either way nothing of the plugin runs afterwards, nothing of another module runs in the
// plugin's shut-down, nothing the engine tore down is touched, and no check of the engine fails (a failed check stops
// the program). The engine exits once per program: each test runs in a program of its own (as ctest runs them), and
// reads the service after the exit without the engine's HTTP module.
#include "Connect/ZizevaConnectInterceptor.h"
#include "Connect/ZizevaConnectPendingRequests.h"
#include "Connect/ZizevaConnectTransport.h"
#include "HttpModule.h"
#include "Misc/FileHelper.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInEngine.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInLog.h"
#include "StandIn/StandInSlate.h"
#include "ZizevaApi.h"
#include "ZizevaDevServiceTestSupport.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorPreferences.h"
#include "ZizevaEditorServices.h"
#include "Module/ZizevaEditorShellTestSupport.h"
#include "ZizevaLink.h"
#include "ZizevaNodePeer.h"
#include "ZizevaSession.h"
#include "ZizevaSessionTestSupport.h"
#include "ZizevaSyncService.h"
#include "ZizevaTestPump.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	const FName EditorModuleName(TEXT("ZizevaEditor"));

	std::string Str(const FString& Value)
	{
		return std::string(TCHAR_TO_UTF8(*Value));
	}


	/** Each call's end as the API transport's interceptors see it: "<method> <code>" (0: ok), and whether the editor
	 *  module was shutting down then. */
	class FAnswerRecorder : public IConnectInterceptor
	{
	public:
		struct FAnswer
		{
			FString Text;
			bool bDuringShutdown = false;
		};
		TArray<FAnswer> Answers;
		/** Set around the editor module's unload. */
		bool bShuttingDown = false;

		virtual void OnResponse(FConnectResponseContext& Context) override
		{
			FString Method = Context.Spec ? Context.Spec->Procedure : FString();
			Method.Split(TEXT("/"), nullptr, &Method, ESearchCase::CaseSensitive, ESearchDir::FromEnd);
			Answers.Add({FString::Printf(TEXT("%s %d"), *Method, Context.bOk || !Context.Error ? 0 : Context.Error->RawCode), bShuttingDown});
		}

		/** How many calls ended after the editor module's shut-down. */
		int32 CountAfterShutdown() const
		{
			return Answers.FilterByPredicate([](const FAnswer& Each) { return !Each.bDuringShutdown; }).Num();
		}

		int32 Count(const TCHAR* Method) const
		{
			return Answers.FilterByPredicate([Method](const FAnswer& Each) { return Each.Text.StartsWith(FString(Method) + TEXT(" ")); }).Num();
		}

		/** The answers of the sign-off's calls, sorted: "ClearHostSession <code>, ClearPresence <code>". */
		std::string SignOff(bool bDuringShutdown) const
		{
			TArray<FString> Texts;
			for (const FAnswer& Each : Answers)
			{
				if (Each.bDuringShutdown == bDuringShutdown && (Each.Text.StartsWith(TEXT("ClearPresence ")) || Each.Text.StartsWith(TEXT("ClearHostSession "))))
				{
					Texts.Add(Each.Text);
				}
			}
			Texts.Sort();
			return Str(FString::Join(Texts, TEXT(", ")));
		}
	};

	/**
	 * The engine's modules, then the plugin's, started as the engine starts them; per test a dev service, an editor
	 * module signed in, linked to a new project and announced (host session and presence) on it.
	 */
	class ZizevaEditorShutdown : public ::testing::Test
	{
	protected:
		static void SetUpTestSuite()
		{
			// The engine's modules start before the plugin's, and so shut down after them; the plugin's start in the
			// order of their dependencies.
			FHttpModule::Get();
			for (const TCHAR* Name : {TEXT("ZizevaProtobuf"), TEXT("ZizevaConnect"), TEXT("ZizevaCentrifuge"), TEXT("ZizevaProto"), TEXT("Zizeva")})
			{
				ASSERT_NE(FModuleManager::Get().LoadModule(FName(Name)), nullptr) << Str(Name);
			}
			FStandInSlate::Initialize();
		}

		void SetUp() override
		{
			if (FStandInEngine::HasExited())
			{
				GTEST_SKIP() << "the engine has exited in this program: each test runs in a program of its own";
			}
			ASSERT_TRUE(Peer.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET})) << Peer.GetError();
			BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), Peer.GetPort());
			// The preferences are the engine's objects: set, and never set back after the engine is gone.
			UZizevaEditorPreferences* const Prefs = GetMutableDefault<UZizevaEditorPreferences>();
			Prefs->Environment = EZizevaEnvironment::Custom;
			Prefs->WebBaseUrl = TEXT("http://127.0.0.1:9/web");
			Prefs->AuthIssuer = TEXT("http://127.0.0.1:9/issuer");
			Prefs->ApiBaseUrl = BaseUrl;

			ASSERT_NE(FModuleManager::Get().LoadModule(EditorModuleName), nullptr);
			TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
			ASSERT_TRUE(Services.IsValid());
			Services->Api->GetTransport()->AddInterceptor(Recorder);
			const TSharedRef<FJsonObject> Pair = ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__auth/pair"), TEXT("{}")).Body);
			Services->Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));
			ASSERT_TRUE(ZizevaTest::PumpUntil([this]() { return Recorder->Count(TEXT("UpdateHostSession")) > 0; }));
			ASSERT_FALSE(ZizevaDevServiceTest::LinkNewProject(*Services->Api, *Services->Sync, TEXT("Previs")).IsEmpty());
			ASSERT_TRUE(ZizevaTest::PumpUntil([this]() { return Recorder->Count(TEXT("UpdatePresence")) > 0; }, 10.0));
			Watch.Emplace(Services);
			// The sign-in the next start takes up silently; only a sign-out deletes it.
			ASSERT_TRUE(FFileHelper::SaveStringToFile(SavedSignIn, *StateDir.File(TEXT("auth.json"))));
			Services->Session->OnSignedOut.AddLambda([SignOuts = SignOuts]() { ++*SignOuts; });
		}

		/** Whether the saved sign-in is there as it was, and the session never signed out. */
		std::string SavedSignInLost() const
		{
			FString Text;
			if (!FFileHelper::LoadFileToString(Text, *StateDir.File(TEXT("auth.json"))) || Text != SavedSignIn)
			{
				return "the saved sign-in is gone";
			}
			return *SignOuts > 0 ? "the session signed out" : "";
		}

		void TearDown() override
		{
			Peer.Stop();
		}

		/** Makes the dev service hold the method's answer for DelayMs. */
		void Delay(const TCHAR* Method, int32 DelayMs)
		{
			ASSERT_EQ(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/script"),
				FString::Printf(TEXT("{\"method\": \"%s\", \"delayMs\": %d}"), Method, DelayMs)).Status, 200);
		}

		/** Makes the dev service hold the method's next call for HoldMs before it carries it out, whether or not the
		 *  editor is still there to hear the answer. */
		void Hold(const TCHAR* Method, int32 HoldMs)
		{
			ASSERT_EQ(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/script"),
				FString::Printf(TEXT("{\"method\": \"%s\", \"holdMs\": %d}"), Method, HoldMs)).Status, 200);
		}

		/** What the dev service holds of this editor's: "presence", "host session", joined by ", "; empty when nothing. */
		std::string LeftOnService() const
		{
			const TSharedRef<FJsonObject> State = ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::DevAfterExit(Peer.GetPort(), "/__dev/state"));
			TArray<FString> Left;
			const TSharedPtr<FJsonObject>* Presence = nullptr;
			if (State->TryGetObjectField(TEXT("presence"), Presence))
			{
				for (const TPair<FString, TSharedPtr<FJsonValue>>& Project : (*Presence)->Values)
				{
					const TSharedPtr<FJsonObject> Sessions = Project.Value->AsObject();
					if (Sessions.IsValid() && Sessions->Values.Num() > 0)
					{
						Left.Add(TEXT("presence"));
					}
				}
			}
			const TSharedPtr<FJsonObject>* Hosts = nullptr;
			const TSharedPtr<FJsonObject>* Sessions = nullptr;
			if (State->TryGetObjectField(TEXT("hosts"), Hosts) && (*Hosts)->TryGetObjectField(TEXT("sessions"), Sessions) && (*Sessions)->Values.Num() > 0)
			{
				Left.Add(TEXT("host session"));
			}
			return Str(FString::Join(Left, TEXT(", ")));
		}

		/** The editor closes: the engine's exit, in the engine's order; the seconds it took. */
		double ShutDownEditor()
		{
			Recorder->Answers.Reset();
			Recorder->bShuttingDown = true;
			const double StartedAt = FPlatformTime::Seconds();
			FStandInEngine::Exit();
			const double Seconds = FPlatformTime::Seconds() - StartedAt;
			Recorder->bShuttingDown = false;
			EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(EditorModuleName));
			return Seconds;
		}

		/** The methods (without their service) the dev service received, in order; read after the exit too. */
		TArray<FString> CalledMethods() const
		{
			return ZizevaDevServiceTest::MethodsOfCalls(ZizevaDevServiceTest::DevAfterExit(Peer.GetPort(), "/__dev/calls"));
		}

		int32 CountCalled(const TCHAR* Method) const
		{
			return CalledMethods().FilterByPredicate([Method](const FString& Each) { return Each == Method; }).Num();
		}

		/** What is wrong after the editor module's shut-down: a service that outlived it, a request or call of the
		 *  plugin still pending, a warning of the plugin's; empty when nothing is. */
		std::string LeftAfterShutdown(const FStandInLogCapture& Log) const
		{
			std::string Problems;
			if (!Watch->Alive().empty())
			{
				Problems += "alive: " + Watch->Alive() + "; ";
			}
			if (FConnectPendingRequests::NumPendingRequests() > 0 || FConnectPendingRequests::NumPendingCalls() > 0)
			{
				Problems += "pending: " + std::to_string(FConnectPendingRequests::NumPendingRequests()) + " request(s), "
					+ std::to_string(FConnectPendingRequests::NumPendingCalls()) + " call(s); ";
			}
			for (const FStandInLogLine& Line : Log.GetLines())
			{
				if (Line.Verbosity <= ELogVerbosity::Warning && Line.Category.ToString().StartsWith(TEXT("LogZizeva")))
				{
					Problems += Str(Line.Category.ToString()) + ": " + Str(Line.Text) + "; ";
				}
			}
			return Problems;
		}

		ZizevaTest::FNodePeer Peer;
		FString BaseUrl;
		ZizevaSessionTest::FScopedStateDir StateDir;
		ZizevaSessionTest::FScopedEnv NoApiKey{"ZIZEVA_API_KEY", nullptr};
		const TSharedRef<FAnswerRecorder> Recorder = MakeShared<FAnswerRecorder>();
		TOptional<ZizevaShellTest::FServiceWatch> Watch;
		const FString SavedSignIn = TEXT("{\"version\":3,\"issuer\":\"http://127.0.0.1:9/issuer\",\"callbackPort\":47393}");
		const TSharedRef<int32> SignOuts = MakeShared<int32>(0);
	};
}

TEST_F(ZizevaEditorShutdown, ASignOffAnsweredInTimeIsReadBeforeThePluginsModulesGo)
{
	// Slow answers, within the time the exit gives them.
	Delay(TEXT("zizeva.projects.v1.PresenceService/ClearPresence"), 300);
	Delay(TEXT("zizeva.hosts.v1.HostCommandService/ClearHostSession"), 500);
	// And a call whose answer nothing needs once the editor goes, held by the service: it is not waited for.
	Delay(TEXT("zizeva.users.v1.UsersService/GetMe"), 60000);
	TArray<int32> HeldCodes;
	FZizevaEditorModule::GetServices()->Api->Users()->GetMe(FZizevaUsersV1GetMeRequest(), [&HeldCodes](const TProtoResult<FZizevaUsersV1GetMeResponse>& Result)
		{
			HeldCodes.Add(Result.bOk ? 0 : Result.Error().RawCode);
		});
	ASSERT_TRUE(ZizevaTest::PumpUntil([this]() { return ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("GetMe")) > 0; }));

	FStandInLogCapture Log;
	const double Seconds = ShutDownEditor();
	Log.Stop();

	// Both completions ran inside the editor module's shut-down, with the service's answer; the held call was
	// cancelled (code 1) at once, and its listener ran then.
	EXPECT_EQ(Recorder->SignOff(true), "ClearHostSession 0, ClearPresence 0");
	EXPECT_EQ(SavedSignInLost(), "");
	EXPECT_EQ(HeldCodes, TArray<int32>({1}));
	EXPECT_LT(Seconds, FMath::Min(0.5 + ZizevaTest::WorkSeconds(1.0), FConnectPendingRequests::GetExitWaitSeconds()))
		<< "the exit ends once its own calls have answered";
	EXPECT_EQ(LeftAfterShutdown(Log), "");
	ZizevaTest::PumpFor(0.3);
	EXPECT_EQ(Recorder->CountAfterShutdown(), 0) << "nothing answers after the shut-down";
	EXPECT_EQ(HeldCodes.Num(), 1);
	const TArray<FString> Calls = CalledMethods();
	EXPECT_TRUE(Calls.Contains(TEXT("ClearPresence")));
	EXPECT_TRUE(Calls.Contains(TEXT("ClearHostSession")));
}

TEST_F(ZizevaEditorShutdown, AnotherModulesAnswerThatWasNotDeliveredDoesNotRunInThePluginsShutDown)
{
	// The plugin's own sign-off, answered in time, is still read in its shut-down.
	Delay(TEXT("zizeva.projects.v1.PresenceService/ClearPresence"), 200);

	// A module loaded after the editor module (a later plugin, an editor module loaded on demand) made a request that
	// was answered after the last frame: its completion is queued, not run. That module shuts down before the editor
	// module, and what its completion would reach goes with it.
	struct FOtherModule
	{
		bool bShutDown = false;
		int32 CompletionsAfterItsShutDown = 0;
		int32 CompletionsInThePluginsShutDown = 0;
	};
	const TSharedRef<FOtherModule> Other = MakeShared<FOtherModule>();
	FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->SetURL(BaseUrl + TEXT("/__dev/calls"));
	Request->OnProcessRequestComplete().BindLambda([Other, Recorder = Recorder](FHttpRequestPtr, FHttpResponsePtr, bool)
		{
			Other->CompletionsAfterItsShutDown += Other->bShutDown ? 1 : 0;
			Other->CompletionsInThePluginsShutDown += Recorder->bShuttingDown ? 1 : 0;
		});
	const int32 QueuedBefore = FStandInGameThread::NumQueued();
	ASSERT_TRUE(Request->ProcessRequest());
	// No frame runs: the HTTP module finishes the request and queues its completion for the game thread.
	ZizevaTest::WaitWithoutAFrame([&] { return FStandInGameThread::NumQueued() > QueuedBefore; });
	ASSERT_GT(FStandInGameThread::NumQueued(), QueuedBefore) << "the answer is in";
	Other->bShutDown = true;

	FStandInLogCapture Log;
	ShutDownEditor();
	Log.Stop();
	EXPECT_EQ(Recorder->SignOff(true), "ClearHostSession 0, ClearPresence 0");
	EXPECT_EQ(Other->CompletionsInThePluginsShutDown, 0) << "the plugin's exit ran another module's completion";
	EXPECT_EQ(Other->CompletionsAfterItsShutDown, 0);
	EXPECT_EQ(LeftAfterShutdown(Log), "");
	// As that module's own exit would have, before the next frame runs it.
	Request->OnProcessRequestComplete().Unbind();
	ZizevaTest::PumpFor(0.1);
}

// The editor closes while its last announces (presence and host session) are still on their way, held by the service
// before it carries them out: the clears, sent at once, would reach it first, and the announces would then put back
// what they cleared. The exit sends each clear once its announce has its answer, within the exit's time, and nothing
// is left on the service.
TEST_F(ZizevaEditorShutdown, AClearGoesAfterTheAnnounceOnItsWayAndIsTheLastWordTheServiceTakes)
{
	Hold(TEXT("zizeva.projects.v1.PresenceService/UpdatePresence"), 500);
	Hold(TEXT("zizeva.hosts.v1.HostCommandService/UpdateHostSession"), 500);
	const int32 PresencesBefore = ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("UpdatePresence"));
	const int32 HostSessionsBefore = ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("UpdateHostSession"));
	FModuleManager::GetModuleChecked<FZizevaEditorModule>(EditorModuleName).SendHeartbeat();
	ASSERT_TRUE(ZizevaTest::PumpUntil([&]()
		{
			return ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("UpdatePresence")) > PresencesBefore
				&& ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("UpdateHostSession")) > HostSessionsBefore;
		}));

	FStandInLogCapture Log;
	const double Seconds = ShutDownEditor();
	Log.Stop();

	EXPECT_EQ(Recorder->SignOff(true), "ClearHostSession 0, ClearPresence 0");
	EXPECT_LT(Seconds, FConnectPendingRequests::GetExitWaitSeconds() + ZizevaTest::WorkSeconds(0.5));
	EXPECT_EQ(LeftAfterShutdown(Log), "");
	// Past the time the service held the announces: what it holds now stays.
	ZizevaTest::PumpFor(0.7);
	EXPECT_EQ(LeftOnService(), "");
	const TArray<FString> Calls = CalledMethods();
	EXPECT_EQ(Calls.FilterByPredicate([](const FString& Each) { return Each == TEXT("ClearPresence"); }).Num(), 1);
	EXPECT_EQ(Calls.FilterByPredicate([](const FString& Each) { return Each == TEXT("ClearHostSession"); }).Num(), 1);
}

// The clear of the presence refused once for a token the service no longer knows, as the editor's modules unload and
// nothing else holds the services (no host, no Sequencer open: the editor closes every asset editor first). The session
// lives through the exit's wait: it signs in again once, the clear is sent again and answered within the exit's time.
TEST_F(ZizevaEditorShutdown, AClearRefusedForItsTokenAtTheExitIsSentAgainAfterOneNewSignIn)
{
	ASSERT_EQ(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/script"),
		TEXT("{\"method\": \"zizeva.projects.v1.PresenceService/ClearPresence\", \"fail\": {\"code\": \"unauthenticated\", \"message\": \"token unknown\"}}")).Status, 200);
	const int32 RefreshesBefore = ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("Refresh"));

	FStandInLogCapture Log;
	const double Seconds = ShutDownEditor();
	Log.Stop();

	// Each attempt's end: the refused one (16), then the answer of the one sent again.
	EXPECT_EQ(Recorder->SignOff(true), "ClearHostSession 0, ClearPresence 0, ClearPresence 16");
	EXPECT_EQ(SavedSignInLost(), "") << "the next start signs in silently";
	EXPECT_LT(Seconds, FConnectPendingRequests::GetExitWaitSeconds());
	EXPECT_EQ(LeftAfterShutdown(Log), "");
	EXPECT_EQ(CountCalled(TEXT("Refresh")) - RefreshesBefore, 1);
	EXPECT_EQ(CountCalled(TEXT("ClearPresence")), 2);
	EXPECT_EQ(LeftOnService(), "");
}

TEST_F(ZizevaEditorShutdown, ASignOffThatIsNeverAnsweredEndsWithinTheLimitAndNothingRunsAfterwards)
{
	// A service that holds the sign-off's answers past the exit.
	Delay(TEXT("zizeva.projects.v1.PresenceService/ClearPresence"), 60000);
	Delay(TEXT("zizeva.hosts.v1.HostCommandService/ClearHostSession"), 60000);

	FStandInLogCapture Log;
	const double Seconds = ShutDownEditor();
	Log.Stop();

	// The exit waited as long as the engine's shut-down waits before it cancels (2 s, the engine's default), and no
	// longer; then it cancelled both calls (code 1), whose listeners ran then, inside the shut-down.
	const double Limit = FConnectPendingRequests::GetExitWaitSeconds();
	EXPECT_DOUBLE_EQ(Limit, 2.0);
	EXPECT_GE(Seconds, Limit - 0.05);
	EXPECT_LT(Seconds, Limit + ZizevaTest::WorkSeconds(1.0));
	EXPECT_EQ(Recorder->SignOff(true), "ClearHostSession 1, ClearPresence 1");
	EXPECT_EQ(LeftAfterShutdown(Log), "");

	// Nothing of the plugin runs afterwards, while the game thread goes on and the cancelled requests still finish.
	ZizevaTest::PumpFor(0.3);
	EXPECT_EQ(Recorder->CountAfterShutdown(), 0) << Recorder->SignOff(false);
	const TArray<FString> Calls = CalledMethods();
	EXPECT_TRUE(Calls.Contains(TEXT("ClearPresence")));
	EXPECT_TRUE(Calls.Contains(TEXT("ClearHostSession")));
}
