// The six plugin modules load by name in dependency order and shut down in the reverse order (engine modules
// they load on the way aside).
#include <gtest/gtest.h>

#include "Containers/StringConv.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInEngine.h"
#include "StandIn/StandInLog.h"

namespace
{
	// Dependency order: every module after the modules it links against.
	const TCHAR* const PluginModules[] = {
		TEXT("ZizevaProtobuf"),
		TEXT("ZizevaConnect"),
		TEXT("ZizevaCentrifuge"),
		TEXT("ZizevaProto"),
		TEXT("Zizeva"),
		TEXT("ZizevaEditor"),
	};

	/** Shuts every loaded module down; the names of those shut down, in the order they went. */
	TArray<FString> ShutDownAllInOrder()
	{
		FStandInLog::SetCategoryVerbosity(FName(TEXT("LogModuleManager")), ELogVerbosity::Verbose);
		FStandInLogCapture Capture;
		FStandInEngine::ShutdownAllModules();
		Capture.Stop();
		TArray<FString> ShutDown;
		for (const FStandInLogLine& Line : Capture.GetLines(FName(TEXT("LogModuleManager"))))
		{
			FString Name;
			if (Line.Text.Split(TEXT("module "), nullptr, &Name))
			{
				Name.Split(TEXT(" "), &Name, nullptr);
				ShutDown.Add(Name);
			}
		}
		return ShutDown;
	}
}

TEST(PluginModules, LoadInDependencyOrderAndShutDownInReverse)
{
	FModuleManager& Modules = FModuleManager::Get();
	for (const TCHAR* Name : PluginModules)
	{
		EXPECT_TRUE(Modules.ModuleExists(Name)) << "module not registered: " << TCHAR_TO_UTF8(Name);
		EXPECT_NE(Modules.LoadModule(FName(Name)), nullptr) << TCHAR_TO_UTF8(Name);
	}

	// The engine modules the editor module loads at start-up (the details panel's) are left out.
	TArray<FName> Loaded;
	Modules.GetLoadedModuleNames(Loaded);
	Loaded.RemoveAll([](const FName& Name) { return !Name.ToString().StartsWith(TEXT("Zizeva")); });
	TArray<FName> Expected;
	for (const TCHAR* Name : PluginModules)
	{
		Expected.Add(FName(Name));
	}
	EXPECT_EQ(Loaded, Expected);

	TArray<FString> ShutDown = ShutDownAllInOrder();
	ShutDown.RemoveAll([](const FString& Name) { return !Name.StartsWith(TEXT("Zizeva")); });
	TArray<FString> Reverse;
	for (int32 Index = UE_ARRAY_COUNT(PluginModules) - 1; Index >= 0; --Index)
	{
		Reverse.Add(PluginModules[Index]);
	}
	EXPECT_EQ(ShutDown, Reverse);
	for (const TCHAR* Name : PluginModules)
	{
		EXPECT_FALSE(Modules.IsModuleLoaded(FName(Name))) << TCHAR_TO_UTF8(Name);
	}
}

// A module's exit may use only what started before it: a plugin module that uses HTTP or WebSockets at its exit
// (its calls finished or cancelled, its realtime line closed) loads it in its start-up, so that it shuts down after
// the plugin's module, whoever else loads it first or not at all.
TEST(PluginModules, TheNetworkModulesTheirExitUsesShutDownAfterThem)
{
	FModuleManager& Modules = FModuleManager::Get();
	for (const TCHAR* Name : PluginModules)
	{
		ASSERT_NE(Modules.LoadModule(FName(Name)), nullptr) << TCHAR_TO_UTF8(Name);
	}
	const TArray<FString> ShutDown = ShutDownAllInOrder();

	struct FCase
	{
		const TCHAR* PluginModule;
		const TCHAR* NetworkModule;
	};
	const FCase Cases[] = {
		{TEXT("ZizevaConnect"), TEXT("HTTP")},
		{TEXT("ZizevaCentrifuge"), TEXT("WebSockets")},
		{TEXT("Zizeva"), TEXT("HTTP")},
		{TEXT("ZizevaEditor"), TEXT("HTTP")},
	};
	for (const FCase& Case : Cases)
	{
		const int32 PluginAt = ShutDown.IndexOfByKey(FString(Case.PluginModule));
		const int32 NetworkAt = ShutDown.IndexOfByKey(FString(Case.NetworkModule));
		ASSERT_NE(PluginAt, INDEX_NONE) << TCHAR_TO_UTF8(Case.PluginModule);
		EXPECT_GT(NetworkAt, PluginAt) << TCHAR_TO_UTF8(Case.NetworkModule) << " shuts down after " << TCHAR_TO_UTF8(Case.PluginModule)
									   << " (" << TCHAR_TO_UTF8(*FString::Join(ShutDown, TEXT(", "))) << ")";
	}
}
