// Module start-up and shut-down order, console commands and console variables.
#include "PlatformTestSupport.h"

#include "HAL/IConsoleManager.h"
#include "Misc/CoreDelegates.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInConsole.h"
#include "StandIn/StandInEngine.h"
#include "StandIn/StandInLog.h"
#include "StandIn/StandInModules.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace PlatformTest;

namespace
{
	std::vector<std::string> GModuleEvents;

	template <int Id>
	class FRecordingModule : public IModuleInterface
	{
	public:
		static std::string Name() { return std::string(1, char('A' + Id)); }
		virtual void StartupModule() override { GModuleEvents.push_back("start " + Name()); }
		virtual void PreUnloadCallback() override { GModuleEvents.push_back("preunload " + Name()); }
		virtual void ShutdownModule() override { GModuleEvents.push_back("shutdown " + Name()); }
	};

	using FModuleA = FRecordingModule<0>;
	using FModuleC = FRecordingModule<2>;

	/** Loads C while it starts, so C finishes loading first and shuts down after B. */
	class FModuleB : public FRecordingModule<1>
	{
	public:
		virtual void StartupModule() override
		{
			GModuleEvents.push_back("start B");
			FModuleManager::Get().LoadModule(TEXT("PlatformTestC"));
		}
	};

	class FModuleManual : public IModuleInterface
	{
	public:
		virtual bool SupportsAutomaticShutdown() override { return false; }
		virtual void ShutdownModule() override { GModuleEvents.push_back("shutdown Manual"); }
	};
}

IMPLEMENT_MODULE(FModuleA, PlatformTestA)
IMPLEMENT_MODULE(FModuleB, PlatformTestB)
IMPLEMENT_MODULE(FModuleC, PlatformTestC)
IMPLEMENT_MODULE(FModuleManual, PlatformTestManual)
IMPLEMENT_MODULE(FDefaultModuleImpl, PlatformTestWorker)

TEST(Modules, ALoadOffTheGameThreadIsLoggedEnsuredByTheCheckedLoadAndReported)
{
	// The engine loads modules on the game thread only: a load on another thread is logged (a warning of the
	// module manager), LoadModuleChecked also ensures, and the test that did it fails. Getting a loaded module
	// is fine on any thread.
	FModuleManager& Manager = FModuleManager::Get();
	ASSERT_NE(Manager.LoadModule(TEXT("PlatformTestWorker")), nullptr);
	struct FCase
	{
		const char* Name;
		TFunction<void()> Call;
		bool bLoads;
		bool bEnsures;
	};
	const FName Name(TEXT("PlatformTestWorker"));
	const FCase Cases[] = {
		{"LoadModule", [&] { Manager.LoadModule(Name); }, true, false},
		{"LoadModulePtr", [&] { FModuleManager::LoadModulePtr<FDefaultModuleImpl>(Name); }, true, false},
		{"LoadModuleChecked", [&] { FModuleManager::LoadModuleChecked<FDefaultModuleImpl>(Name); }, true, true},
		{"LoadModuleWithFailureReason", [&] { EModuleLoadResult Result; Manager.LoadModuleWithFailureReason(Name, Result); }, true, false},
		{"GetModulePtr", [&] { FModuleManager::GetModulePtr<FDefaultModuleImpl>(Name); }, false, false},
		{"GetModuleChecked", [&] { FModuleManager::GetModuleChecked<FDefaultModuleImpl>(Name); }, false, false},
	};
	FStandInModules::TakeLoadsOffGameThread();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FStandInLogCapture Log;
		FFailureTrap Trap(false);
		std::thread Worker([&Case] { Case.Call(); });
		Worker.join();
		const TArray<FStandInLogLine> Warnings = Log.GetLines(FName(TEXT("LogModuleManager")), ELogVerbosity::Warning);
		ASSERT_EQ(Warnings.Num(), Case.bLoads ? 1 : 0);
		if (Case.bLoads)
		{
			EXPECT_TRUE(Warnings[0].Text.Contains(TEXT("Attempting to load 'PlatformTestWorker' outside the main thread")));
			EXPECT_TRUE(Warnings[0].Text.Contains(TEXT("Please call LoadModule on the main/game thread only")));
		}
		EXPECT_EQ(Trap.GetFailures().size(), Case.bEnsures ? 1u : 0u);
		if (Case.bEnsures && !Trap.GetFailures().empty())
		{
			EXPECT_EQ(Trap.GetFailures()[0].Kind, EStandInFailureKind::Ensure);
		}
		const TArray<FString> Reported = FStandInModules::TakeLoadsOffGameThread();
		EXPECT_EQ(Reported, Case.bLoads ? TArray<FString>({TEXT("PlatformTestWorker")}) : TArray<FString>());
	}

	// On the game thread every form is quiet.
	FStandInLogCapture Log;
	FFailureTrap Trap(false);
	FModuleManager::LoadModuleChecked<FDefaultModuleImpl>(Name);
	FModuleManager::LoadModulePtr<FDefaultModuleImpl>(Name);
	EXPECT_TRUE(Log.GetLines(FName(TEXT("LogModuleManager")), ELogVerbosity::Warning).IsEmpty());
	EXPECT_TRUE(Trap.GetFailures().empty());
	EXPECT_TRUE(FStandInModules::TakeLoadsOffGameThread().IsEmpty());
	Manager.UnloadModule(Name);
}

TEST(Modules, LoadOnceAndShutDownInReverseLoadOrder)
{
	GModuleEvents.clear();
	FModuleManager& Manager = FModuleManager::Get();
	EXPECT_FALSE(Manager.IsModuleLoaded(TEXT("PlatformTestA")));
	IModuleInterface* A = Manager.LoadModule(TEXT("PlatformTestA"));
	ASSERT_NE(A, nullptr);
	EXPECT_EQ(Manager.LoadModule(TEXT("PlatformTestA")), A) << "loaded once";
	EXPECT_EQ(&FModuleManager::LoadModuleChecked<FModuleA>(TEXT("PlatformTestA")), A);
	EXPECT_EQ(FModuleManager::GetModulePtr<FModuleB>(TEXT("PlatformTestB")), nullptr);
	FModuleB& B = FModuleManager::LoadModuleChecked<FModuleB>(TEXT("PlatformTestB"));
	EXPECT_EQ(&FModuleManager::GetModuleChecked<FModuleB>(TEXT("PlatformTestB")), &B);
	EXPECT_TRUE(Manager.IsModuleLoaded(TEXT("PlatformTestC")));
	ASSERT_NE(Manager.LoadModule(TEXT("PlatformTestManual")), nullptr);

	FStandInLog::SetEchoToStderr(false);
	EXPECT_EQ(Manager.LoadModule(TEXT("PlatformTestMissing")), nullptr);
	FStandInLog::SetEchoToStderr(true);

	int32 PreExitCalls = 0;
	const FDelegateHandle PreExit = FCoreDelegates::OnEnginePreExit.AddLambda([&PreExitCalls]()
	{
		++PreExitCalls;
		EXPECT_TRUE(FModuleManager::Get().IsModuleLoaded(TEXT("PlatformTestA"))) << "modules are still up";
	});
	FStandInEngine::Exit();
	FCoreDelegates::OnEnginePreExit.Remove(PreExit);

	EXPECT_EQ(PreExitCalls, 1);
	EXPECT_EQ(GModuleEvents, (std::vector<std::string>{
		"start A", "start B", "start C",
		"preunload B", "preunload C", "preunload A",
		"shutdown B", "shutdown C", "shutdown A"}));
	EXPECT_FALSE(Manager.IsModuleLoaded(TEXT("PlatformTestA")));
	EXPECT_TRUE(Manager.IsModuleLoaded(TEXT("PlatformTestManual"))) << "it opted out of automatic shutdown";
	EXPECT_TRUE(Manager.UnloadModule(TEXT("PlatformTestManual")));
	EXPECT_EQ(GModuleEvents.back(), "shutdown Manual");
	EXPECT_FALSE(Manager.UnloadModule(TEXT("PlatformTestManual")));
}

TEST(Console, CommandsRegisterRunWithArgumentsAndGoAwayWithTheirOwner)
{
	std::vector<std::string> Calls;
	{
		FAutoConsoleCommand Echo(TEXT("platform.test.Echo"), TEXT("Echoes its arguments."),
			FConsoleCommandWithArgsDelegate::CreateLambda([&Calls](const TArray<FString>& Args)
			{
				std::string Joined;
				for (const FString& Arg : Args)
				{
					Joined += "[" + U8(Arg) + "]";
				}
				Calls.push_back(Joined);
			}));
		FAutoConsoleCommand Plain(TEXT("platform.test.plain"), TEXT("No arguments."),
			FConsoleCommandDelegate::CreateLambda([&Calls]() { Calls.push_back("plain"); }));
		FAutoConsoleCommand Printer(TEXT("platform.test.print"), TEXT("Prints."),
			FConsoleCommandWithArgsAndOutputDeviceDelegate::CreateLambda([](const TArray<FString>& Args, FOutputDevice& Ar)
			{
				Ar.Logf(TEXT("got %d"), Args.Num());
				Ar.Log(TEXT("done"));
			}));

		IConsoleObject* Found = IConsoleManager::Get().FindConsoleObject(TEXT("PLATFORM.TEST.ECHO"));
		ASSERT_NE(Found, nullptr);
		ASSERT_NE(Found->AsCommand(), nullptr);
		EXPECT_EQ(Found->AsVariable(), nullptr);
		EXPECT_EQ(U8(FString(Found->GetHelp())), "Echoes its arguments.");

		EXPECT_TRUE(FStandInConsole::Execute(TEXT("platform.test.echo  one\ttwo   three ")).bHandled);
		EXPECT_TRUE(FStandInConsole::Execute(TEXT("platform.test.echo")).bHandled);
		EXPECT_TRUE(FStandInConsole::Execute(TEXT("platform.test.plain ignored words")).bHandled);
		const FStandInConsoleResult Printed = FStandInConsole::Execute(TEXT("platform.test.print a b"));
		EXPECT_TRUE(Printed.bHandled);
		EXPECT_EQ(Printed.Output, (TArray<FString>{TEXT("got 2"), TEXT("done")}));

		FStandInLog::SetEchoToStderr(false);
		EXPECT_EQ(IConsoleManager::Get().RegisterConsoleCommand(TEXT("platform.test.echo"), TEXT("again"), FConsoleCommandDelegate()), nullptr)
			<< "a name is registered once";
		FStandInLog::SetEchoToStderr(true);
	}
	EXPECT_EQ(Calls, (std::vector<std::string>{"[one][two][three]", "", "plain"}));
	EXPECT_FALSE(FStandInConsole::Execute(TEXT("platform.test.echo x")).bHandled) << "unregistered with its owner";
	EXPECT_EQ(IConsoleManager::Get().FindConsoleObject(TEXT("platform.test.echo")), nullptr);

	IConsoleCommand* Registered = IConsoleManager::Get().RegisterConsoleCommand(TEXT("platform.test.manual"), TEXT(""),
		FConsoleCommandDelegate::CreateLambda([&Calls]() { Calls.push_back("manual"); }), ECVF_Default);
	ASSERT_NE(Registered, nullptr);
	FOutputDeviceNull Null;
	EXPECT_TRUE(Registered->Execute({}, nullptr, Null));
	IConsoleManager::Get().UnregisterConsoleObject(Registered);
	EXPECT_EQ(Calls.back(), "manual");
	EXPECT_FALSE(FStandInConsole::Execute(TEXT("")).bHandled);
}

TEST(Console, VariablesKeepAValuePerPriorityAndFallBackWhenUnset)
{
	IConsoleVariable* Var = IConsoleManager::Get().RegisterConsoleVariable(TEXT("platform.test.Quality"), 3, TEXT("Quality level."));
	ASSERT_NE(Var, nullptr);
	EXPECT_EQ(IConsoleManager::Get().FindConsoleVariable(TEXT("platform.test.quality")), Var);
	EXPECT_EQ(Var->GetInt(), 3);
	EXPECT_EQ((uint32)Var->GetFlags() & ECVF_SetByMask, (uint32)ECVF_SetByConstructor);

	Var->Set(TEXT("5"), ECVF_SetByProjectSetting);
	Var->Set(TEXT("7"), ECVF_SetByCode);
	EXPECT_EQ(Var->GetInt(), 7);
	EXPECT_EQ((uint32)Var->GetFlags() & ECVF_SetByMask, (uint32)ECVF_SetByCode);
	Var->Set(TEXT("1"), ECVF_SetByScalability);
	EXPECT_EQ(Var->GetInt(), 7) << "a lower priority does not override";

	int32 Changes = 0;
	Var->SetOnChangedCallback(FConsoleVariableDelegate::CreateLambda([&Changes](IConsoleVariable*) { ++Changes; }));
	Var->Unset(ECVF_SetByCode);
	EXPECT_EQ(Var->GetInt(), 5) << "back to the project setting";
	EXPECT_EQ((uint32)Var->GetFlags() & ECVF_SetByMask, (uint32)ECVF_SetByProjectSetting);
	Var->Unset(ECVF_SetByProjectSetting);
	EXPECT_EQ(Var->GetInt(), 1);
	EXPECT_EQ(Changes, 2);

	FStandInConsoleResult Shown = FStandInConsole::Execute(TEXT("platform.test.quality 9"));
	EXPECT_TRUE(Shown.bHandled);
	EXPECT_EQ(Var->GetInt(), 9);
	EXPECT_EQ(Shown.Output, (TArray<FString>{TEXT("platform.test.quality = \"9\"")}));
	EXPECT_FLOAT_EQ(Var->GetFloat(), 9.0f);
	EXPECT_TRUE(Var->GetBool());
	IConsoleManager::Get().UnregisterConsoleObject(TEXT("platform.test.quality"));
	EXPECT_EQ(IConsoleManager::Get().FindConsoleVariable(TEXT("platform.test.quality")), nullptr);
}
