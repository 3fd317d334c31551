// The engine's exit as FEngineLoop::Exit runs it: the editor's PreExit (its worlds cleaned up and its subsystems ended
// before the engine's part broadcasts OnEnginePreExit), Slate's shut-down, OnPreExit, the object
// system's end on OnExit, the rendering thread stopped, then the modules' unload, which refuses any load once begun.
// What the engine has torn down by a step fails loudly when it is reached for afterwards.
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/World.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Notifications/NotificationManager.h"
#include "Misc/CoreDelegates.h"
#include "Modules/ModuleManager.h"
#include "RenderingThread.h"
#include "Selection.h"
#include "Subsystems/AssetEditorSubsystem.h"
#include "StandIn/StandInAssert.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInEngine.h"
#include "StandIn/StandInNotifications.h"
#include "StandIn/StandInSlate.h"
#include "StandIn/StandInToolMenus.h"
#include "ToolMenus.h"
#include "UObject/Package.h"
#include "UObject/StrongObjectPtr.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "Widgets/Notifications/SNotificationList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	std::vector<std::string> GEvents;

	/** What the engine has standing at a step of its exit. */
	std::string Standing(const char* Step)
	{
		return std::string(Step) + (UObjectInitialized() ? " objects" : "") + (FSlateApplication::IsInitialized() ? " slate" : "")
			+ (GEditor != nullptr ? " editor" : "") + (GEditor != nullptr && GEditor->GetEditorSubsystem<UAssetEditorSubsystem>() != nullptr ? " subsystems" : "")
			+ (GIsThreadedRendering ? " render-thread" : "");
	}

	class FExitRecorderModule : public IModuleInterface
	{
	public:
		virtual void PreUnloadCallback() override { GEvents.push_back(Standing("pre-unload")); }
		virtual void ShutdownModule() override { GEvents.push_back(Standing("shutdown")); }
	};

	struct FTrapped
	{
		FString Message;
	};
}

IMPLEMENT_MODULE(FExitRecorderModule, StandInExitRecorder)
IMPLEMENT_MODULE(FDefaultModuleImpl, StandInExitLoadedLate)

TEST(EngineExit, GoesInTheEnginesOrderAndWhatItToreDownFailsLoudlyAfterwards)
{
	FStandInSlate::Initialize();
	FStandInEditor::Start();
	ASSERT_NE(FModuleManager::Get().LoadModule(TEXT("StandInExitRecorder")), nullptr);
	for (FSimpleMulticastDelegate* Delegate : {&FCoreDelegates::OnEnginePreExit, &FCoreDelegates::OnPreExit, &FCoreDelegates::OnExit})
	{
		const char* Name = Delegate == &FCoreDelegates::OnEnginePreExit ? "engine-pre-exit" : Delegate == &FCoreDelegates::OnPreExit ? "pre-exit" : "exit";
		Delegate->AddLambda([Name]() { GEvents.push_back(Standing(Name)); });
	}
	ASSERT_NE(GEditor->GetEditorSubsystem<UAssetEditorSubsystem>(), nullptr);
	FWorldDelegates::OnWorldCleanup.AddLambda([](UWorld* World, bool, bool)
		{
			GEvents.push_back(Standing(World->WorldType == EWorldType::Editor ? "editor-world-cleanup" : "world-cleanup"));
		});
	// Held from outside the object graph across the exit, as a module's member would be.
	USelection* Held = NewObject<USelection>(GetTransientPackage());
	TStrongObjectPtr<USelection> Strong(Held);
	const TWeakObjectPtr<USelection> Weak(Held);
	const TSharedPtr<SNotificationItem> Toast = FSlateNotificationManager::Get().AddNotification(FNotificationInfo(FText::FromString(TEXT("Rendering"))));
	ASSERT_TRUE(Toast.IsValid());
	const TSharedPtr<SNotificationItem> Unshown = Toast;
	ASSERT_NE(FStandInToolMenus::Get(), nullptr);

	FStandInEngine::Exit();

	// A multicast delegate runs its listeners latest bound first: this one ran before the object system's end.
	EXPECT_EQ(GEvents, (std::vector<std::string>{
		"editor-world-cleanup objects slate editor subsystems render-thread",
		"engine-pre-exit objects slate editor render-thread",
		"pre-exit objects editor render-thread",
		"exit objects editor render-thread",
		"pre-unload",
		"shutdown"}));
	EXPECT_TRUE(FStandInEngine::HasExited());
	EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(TEXT("StandInExitRecorder")));
	EXPECT_EQ(FStandInNotifications::GetLiveToasts().Num(), 0) << "the toasts went with Slate";
	EXPECT_FALSE(FSlateNotificationManager::Get().AddNotification(FNotificationInfo(FText::FromString(TEXT("Late")))).IsValid());
	EXPECT_TRUE(Strong.IsValid()) << "the holder still names the purged object; releasing it touches nothing";

	// Each of these reaches for what the exit tore down: a failed check, which stops an engine.
	struct FCase
	{
		const char* Name;
		TFunction<void()> Reach;
		const TCHAR* Expected;
	};
	const FCase Cases[] = {
		{"a class", [] { (void)USelection::StaticClass(); }, TEXT("A class (StaticClass)")},
		{"a default object", [] { (void)GetDefault<UEditorEngine>(); }, TEXT("A class (StaticClass)")},
		{"an object held by a strong pointer", [&Strong] { (void)Strong.Get(); }, TEXT("An object read through a TStrongObjectPtr")},
		{"an object held by a weak pointer", [&Weak] { (void)Weak.Get(); }, TEXT("An object read through a weak pointer")},
		{"an object looked up", [] { (void)StaticFindObject(nullptr, nullptr, TEXT("/Script/UnrealEd")); }, TEXT("An object looked up by path")},
		{"a module load", [] { FModuleManager::Get().LoadModule(TEXT("StandInExitLoadedLate")); }, TEXT("after the modules' shut-down began")},
		{"a toast animated", [&Unshown] { Unshown->ExpireAndFadeout(); }, TEXT("after Slate shut down")},
		{"the Slate application", [] { (void)FSlateApplication::Get(); }, TEXT("CurrentApplication")},
	};
	for (const FCase& Case : Cases)
	{
		TOptional<FString> Failed;
		FStandInAssert::FHandler Previous = FStandInAssert::SetFailureHandler([](const FStandInFailure& Failure)
			{
				throw FTrapped{Failure.Message.IsEmpty() ? Failure.Expression : Failure.Message};
			});
		try
		{
			Case.Reach();
		}
		catch (const FTrapped& Trapped)
		{
			Failed = Trapped.Message;
		}
		FStandInAssert::SetFailureHandler(MoveTemp(Previous));
		ASSERT_TRUE(Failed.IsSet()) << Case.Name << " did not fail";
		EXPECT_TRUE(Failed->Contains(Case.Expected)) << Case.Name << ": " << TCHAR_TO_UTF8(**Failed);
	}
	EXPECT_EQ(GEditor, nullptr);
	EXPECT_EQ(GEngine, nullptr);
	// What the engine keeps safe there stays safe: the menus' static unregistering, which a module's ShutdownModule
	// calls, finds no menus object.
	EXPECT_EQ(UToolMenus::TryGet(), nullptr);
	int32 Owner = 0;
	UToolMenus::UnRegisterStartupCallback(&Owner);
	UToolMenus::UnregisterOwner(&Owner);
	// Render commands run at once once the rendering thread has stopped.
	bool bRan = false;
	ENQUEUE_RENDER_COMMAND(StandInAfterExit)([&bRan](FRHICommandListImmediate&) { bRan = true; });
	EXPECT_TRUE(bRan);
	Strong.Reset();
}
