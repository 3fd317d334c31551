// The editor closing while its sign-off is still on its way, as the engine exits: the plugin's modules shut down in
// the reverse order of their start, then the HTTP module, which started before them, waits for what is pending and
// runs the completions. Those may reach nothing of the plugin's that shut down. A program of its own: after the
// engine's exit no other test could run in it.
#include "Connect/ZizevaConnectCall.h"
#include "Connect/ZizevaConnectInterceptor.h"
#include "Connect/ZizevaConnectTransport.h"
#include "HttpModule.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInEngine.h"
#include "StandIn/StandInHttp.h"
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

#include <gtest/gtest.h>

#include <string>

namespace
{
	const FName EditorModuleName(TEXT("ZizevaEditor"));

	std::string Str(const FString& Value)
	{
		return std::string(TCHAR_TO_UTF8(*Value));
	}

	/** The outcome of each attempt on the API transport as the interceptors see it: "<method> <code>" (0: ok). */
	class FAnswerRecorder : public IConnectInterceptor
	{
	public:
		TArray<FString> Answers;
		/** Runs at each answer. */
		TFunction<void()> OnAnswer;

		virtual void OnResponse(FConnectResponseContext& Context) override
		{
			FString Method = Context.Spec ? Context.Spec->Procedure : FString();
			Method.Split(TEXT("/"), nullptr, &Method, ESearchCase::CaseSensitive, ESearchDir::FromEnd);
			Answers.Add(FString::Printf(TEXT("%s %d"), *Method, Context.bOk || !Context.Error ? 0 : Context.Error->RawCode));
			if (OnAnswer)
			{
				OnAnswer();
			}
		}

		int32 Count(const TCHAR* Method) const
		{
			return Answers.FilterByPredicate([Method](const FString& Each) { return Each.StartsWith(FString(Method) + TEXT(" ")); }).Num();
		}
	};
}

TEST(ZizevaEditorShutdown, ASignOffStillOnItsWayWhenTheEngineExitsReachesNothingThatShutDown)
{
	ZizevaTest::FNodePeer Peer;
	ASSERT_TRUE(Peer.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET})) << Peer.GetError();
	const FString BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), Peer.GetPort());
	// The engine's modules start before the plugin's, and so shut down after them; the plugin's start in the
	// order of their dependencies.
	FHttpModule::Get();
	for (const TCHAR* Name : {TEXT("ZizevaProtobuf"), TEXT("ZizevaConnect"), TEXT("ZizevaCentrifuge"), TEXT("ZizevaProto"), TEXT("Zizeva")})
	{
		ASSERT_NE(FModuleManager::Get().LoadModule(FName(Name)), nullptr) << Str(Name);
	}
	ZizevaSessionTest::FScopedStateDir StateDir;
	ZizevaSessionTest::FScopedEnv NoApiKey("ZIZEVA_API_KEY", nullptr);
	// The preferences are the engine's objects: set, and never set back after the engine is gone.
	UZizevaEditorPreferences* const Prefs = GetMutableDefault<UZizevaEditorPreferences>();
	Prefs->Environment = EZizevaEnvironment::Custom;
	Prefs->WebBaseUrl = TEXT("http://127.0.0.1:9/web");
	Prefs->AuthIssuer = TEXT("http://127.0.0.1:9/issuer");
	Prefs->ApiBaseUrl = BaseUrl;
	FStandInSlate::Initialize();

	ASSERT_NE(FModuleManager::Get().LoadModule(EditorModuleName), nullptr);
	TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	ASSERT_TRUE(Services.IsValid());
	const TSharedRef<FAnswerRecorder> Recorder = MakeShared<FAnswerRecorder>();
	Services->Api->GetTransport()->AddInterceptor(Recorder);
	const TSharedRef<FJsonObject> Pair = ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__auth/pair"), TEXT("{}")).Body);
	Services->Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));
	ASSERT_TRUE(ZizevaTest::PumpUntil([&Recorder]() { return Recorder->Count(TEXT("UpdateHostSession")) > 0; }));
	ASSERT_FALSE(ZizevaDevServiceTest::LinkNewProject(*Services->Api, *Services->Sync, TEXT("Previs")).IsEmpty());
	ASSERT_TRUE(ZizevaTest::PumpUntil([&Recorder]() { return Recorder->Count(TEXT("UpdatePresence")) > 0; }, 10.0));

	// The sign-off's answers are slow: the presence's comes within the flush's time, the host session's after it,
	// so that the flush cancels that call. Neither is seen by the editor, which is gone by then.
	ASSERT_EQ(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/script"),
		TEXT("{\"method\": \"zizeva.projects.v1.PresenceService/ClearPresence\", \"delayMs\": 300}")).Status, 200);
	ASSERT_EQ(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/script"),
		TEXT("{\"method\": \"zizeva.hosts.v1.HostCommandService/ClearHostSession\", \"delayMs\": 20000}")).Status, 200);
	FStandInHttp::SetShutdownFlushLimits(1.5, 1.5);

	// At each answer that comes after the editor is gone, nothing of it is left for the answer to reach.
	const ZizevaShellTest::FServiceWatch Watch(Services);
	Services.Reset();
	TArray<std::string> AliveAtAnswers;
	Recorder->Answers.Reset();
	Recorder->OnAnswer = [&Watch, &AliveAtAnswers]() { AliveAtAnswers.Add(Watch.Alive()); };
	FStandInLogCapture Log;
	FStandInEngine::Exit();
	Log.Stop();
	FStandInHttp::ResetShutdownFlushLimits();

	// Both calls went out and both completions ran while the plugin's modules stood: the presence's answer was
	// read (after the protobuf module's shut-down it could not be: code 13), the host session's call was cancelled
	// without an answer (code 14).
	Recorder->Answers.Sort();
	EXPECT_EQ(Str(FString::Join(Recorder->Answers, TEXT(", "))), "ClearHostSession 14, ClearPresence 0");
	EXPECT_EQ(AliveAtAnswers, TArray<std::string>({"", ""})) << "no service outlives the editor's shut-down";
	EXPECT_EQ(Watch.Alive(), "");
	for (const FStandInLogLine& Line : Log.GetLines())
	{
		EXPECT_FALSE(Line.Verbosity <= ELogVerbosity::Warning && Line.Category.ToString().StartsWith(TEXT("LogZizeva")))
			<< Str(Line.Category.ToString()) << ": " << Str(Line.Text);
	}
	const TArray<FString> Calls = ZizevaDevServiceTest::CalledMethods(BaseUrl);
	EXPECT_TRUE(Calls.Contains(TEXT("ClearPresence")));
	EXPECT_TRUE(Calls.Contains(TEXT("ClearHostSession")));
	Peer.Stop();
}
