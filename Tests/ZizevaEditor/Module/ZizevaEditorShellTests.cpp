// The editor module as the engine drives it: start-up and shut-down in their order, the services holder, the
// next-tick silent sign-in, the idle source, the sign-in status handler, the bindings and their removal, and
// a shut-down that finds engine modules gone, the object system down or no start-up at all.
#include "Module/ZizevaEditorShellTestSupport.h"

#include "Framework/Commands/InputBindingManager.h"
#include "Framework/Commands/UICommandInfo.h"
#include "Misc/CoreDelegates.h"
#include "StandIn/StandInEngine.h"
#include "StandIn/StandInObjects.h"
#include "StandIn/StandInPropertyEditor.h"
#include "Styling/SlateStyleRegistry.h"
#include "ToolMenus.h"
#include "ZizevaApi.h"
#include "ZizevaLink.h"
#include "ZizevaProjectSettings.h"
#include "ZizevaRealtime.h"
#include "ZizevaSceneMirror.h"
#include "ZizevaSequenceLease.h"
#include "Toolbars/ZizevaSequencerCommands.h"
#include "ZizevaSession.h"
#include "ZizevaSyncService.h"
#include "StandIn/StandInToolMenus.h"

using namespace ZizevaShellTest;

namespace
{
	const FName ProjectSettingsName(TEXT("ZizevaProjectSettings"));

	/** What the editor shows of the module's work at one moment. */
	struct FShellSnapshot
	{
		FString Step;
		bool bHolder = false;
		int32 Services = 0;
		bool bHandlersBound = false;
		bool bCommands = false;
		bool bStyle = false;
		bool bDetailsLayout = false;
		bool bMenusCallbackWaiting = false;
		bool bSilentSignInRan = false;

		FString ToString() const
		{
			return FString::Printf(TEXT("%s: holder %d, services %d, handlers %d, commands %d, style %d, details %d, menus waiting %d, silent sign-in %d"),
				*Step, bHolder, Services, bHandlersBound, bCommands, bStyle, bDetailsLayout, bMenusCallbackWaiting, bSilentSignInRan);
		}
	};

	FShellSnapshot Snapshot(const TCHAR* Step, const TSharedPtr<FZizevaSession>& Session, const void* Module)
	{
		FShellSnapshot Shot;
		Shot.Step = Step;
		const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
		Shot.bHolder = Services.IsValid();
		if (Services)
		{
			Shot.Services = int32(Services->Session.IsValid()) + int32(Services->Api.IsValid()) + int32(Services->Realtime.IsValid())
				+ int32(Services->Link.IsValid()) + int32(Services->SceneMirror.IsValid()) + int32(Services->Sync.IsValid()) + int32(Services->Lease.IsValid());
			Shot.bSilentSignInRan = !Services->SignInStatus.IsEmpty();
		}
		Shot.bHandlersBound = Session.IsValid() && Session->OnAuthStatus.IsBoundToObject(Module);
		Shot.bCommands = FInputBindingManager::Get().GetContextByName(FName(TEXT("ZizevaSequencer"))).IsValid();
		Shot.bStyle = FSlateStyleRegistry::FindSlateStyle(FName(TEXT("ZizevaStyle"))) != nullptr;
		Shot.bDetailsLayout = FStandInPropertyEditor::HasCustomClassLayout(ProjectSettingsName);
		Shot.bMenusCallbackWaiting = FStandInToolMenus::HasPendingStartupCallbacks();
		return Shot;
	}
}

TEST_F(FEditorShellTest, StartUpAndShutDownRunTheirStepsInOrder)
{
	EXPECT_FALSE(FZizevaEditorModule::GetServices().IsValid());
	TArray<FString> Steps;
	TSharedPtr<FZizevaSession> Session;
	const void* Module = nullptr;
	// The command set registers and unregisters in the middle of start-up and at the very start of shut-down.
	const FDelegateHandle CommandsHook = FBindingContext::CommandsChanged.AddLambda([&](const FBindingContext& Context)
		{
			if (Context.GetContextName() == FName(TEXT("ZizevaSequencer")))
			{
				const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
				Session = Services ? Services->Session : Session;
				Module = Module ? Module : FModuleManager::Get().GetModule(EditorModuleName);
				Steps.Add(Snapshot(Steps.IsEmpty() ? TEXT("commands registered") : TEXT("commands unregistered"), Session, Module).ToString());
			}
		});

	Module = StartModule();
	ASSERT_NE(Module, nullptr);
	Steps.Add(Snapshot(TEXT("started"), Session, Module).ToString());
	ZizevaTest::StepVirtual(0.1);
	Steps.Add(Snapshot(TEXT("first tick"), Session, Module).ToString());
	FStandInToolMenus::Get();
	FStandInEngine::PostEngineInit();
	Steps.Add(Snapshot(TEXT("menus exist"), Session, Module).ToString());
	StopModule();
	Steps.Add(Snapshot(TEXT("shut down"), Session, Module).ToString());
	FBindingContext::CommandsChanged.Remove(CommandsHook);

	const TArray<FString> Expected = {
		// Every runtime service exists before the commands register; handlers, style, details and menus follow.
		TEXT("commands registered: holder 1, services 7, handlers 0, commands 1, style 0, details 0, menus waiting 0, silent sign-in 0"),
		// The silent sign-in waits for the first tick, the menus callback for the menus.
		TEXT("started: holder 1, services 7, handlers 1, commands 1, style 1, details 1, menus waiting 1, silent sign-in 0"),
		TEXT("first tick: holder 1, services 7, handlers 1, commands 1, style 1, details 1, menus waiting 1, silent sign-in 1"),
		TEXT("menus exist: holder 1, services 7, handlers 1, commands 1, style 1, details 1, menus waiting 0, silent sign-in 1"),
		// The commands go first; everything else is still in place then.
		TEXT("commands unregistered: holder 1, services 7, handlers 1, commands 0, style 1, details 1, menus waiting 0, silent sign-in 1"),
		TEXT("shut down: holder 0, services 0, handlers 0, commands 0, style 0, details 0, menus waiting 0, silent sign-in 0"),
	};
	EXPECT_EQ(Str(FString::Join(Steps, TEXT("\n"))), Str(FString::Join(Expected, TEXT("\n"))));
}

TEST_F(FEditorShellTest, TheHolderHoldsEveryRuntimeServiceAndItsDefaults)
{
	StartModule();
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	ASSERT_TRUE(Services.IsValid());
	EXPECT_TRUE(Services->Session && Services->Api && Services->Realtime && Services->Link && Services->SceneMirror && Services->Sync && Services->Lease);
	EXPECT_FALSE(Services->Link->IsLinked());
	EXPECT_EQ(Services->Api->GetBaseUrl(), TEXT("http://127.0.0.1:9"));
	EXPECT_EQ(Services->AspectRatio, TEXT("16:9"));
	EXPECT_TRUE(Services->PassOverride.IsEmpty());
	EXPECT_FALSE(Services->bSignInBusy || Services->bSignInRequested);
	EXPECT_FALSE(Services->PendingMarkerCount || Services->RefreshOrphans || Services->SeedMarkers || Services->AddMarkerAtFrame);

	// The viewport capture goes through the host command router; without an editor it answers at once.
	TOptional<TPair<bool, FString>> Answer;
	ASSERT_TRUE(Services->RequestViewportCapture);
	Services->RequestViewportCapture([&Answer](bool bOk, const FString& Text) { Answer = TPair<bool, FString>(bOk, Text); });
	ASSERT_TRUE(Answer.IsSet());
	EXPECT_FALSE(Answer->Key);
	EXPECT_EQ(Answer->Value, TEXT("No editor world"));

	// The project settings page leads with what a sync sends.
	const TSharedPtr<FStandInDetailLayout> Layout = FStandInPropertyEditor::CustomizeDetails(ProjectSettingsName, {GetMutableDefault<UZizevaProjectSettings>()});
	ASSERT_TRUE(Layout.IsValid());
	const FStandInDetailCategory* Category = Layout->FindCategory(FName(TEXT("SendSummary")));
	ASSERT_NE(Category, nullptr);
	EXPECT_EQ(Category->GetDisplayName().ToString(), TEXT("What a sync sends"));
	EXPECT_EQ(Category->Priority, ECategoryPriority::Important);
	EXPECT_EQ(Layout->Categories.Num(), 1);
	// One whole-row summary, found by the category's own words; every showing of the page builds its own.
	ASSERT_EQ(Category->Rows.Num(), 1);
	const FDetailWidgetRow& Row = *Category->Rows[0].Row;
	EXPECT_EQ(Row.FilterTextString.ToString(), TEXT("What a sync sends"));
	EXPECT_TRUE(Row.bHasWholeRowContent);
	EXPECT_EQ(Row.WholeRowWidget.Widget->GetTypeAsString(), TEXT("SZizevaSendSummary"));
	const TSharedPtr<FStandInDetailLayout> Again = FStandInPropertyEditor::CustomizeDetails(ProjectSettingsName, {GetMutableDefault<UZizevaProjectSettings>()});
	ASSERT_TRUE(Again.IsValid());
	EXPECT_NE(Again->FindCategory(FName(TEXT("SendSummary")))->Rows[0].Row->WholeRowWidget.Widget, Row.WholeRowWidget.Widget);

	StopModule();
	EXPECT_FALSE(FZizevaEditorModule::GetServices().IsValid());
	// The holder outlives the module only through the references others keep; the services were shut down.
	EXPECT_TRUE(Services->Session.IsValid());
}

// Nothing the module made outlives its shut-down: the holder and every service it held are freed with it, also
// when the shut-down comes while the first sign-in is on its way.
TEST_F(FEditorShellTest, ShutDownFreesTheHolderAndEveryServiceItHeld)
{
	for (const bool bSigningIn : {false, true})
	{
		SCOPED_TRACE(bSigningIn ? "during the first sign-in" : "before the first tick");
		StartModule();
		if (bSigningIn)
		{
			ZizevaTest::StepVirtual(0.1);
		}
		ASSERT_TRUE(FZizevaEditorModule::GetServices().IsValid());
		const FServiceWatch Watch(FZizevaEditorModule::GetServices());
		EXPECT_EQ(Watch.Alive(), Watch.All()) << "while running";
		StopModule();
		EXPECT_EQ(Watch.Alive(), "") << "after shut-down";
	}
}

TEST_F(FEditorShellTest, EachEditorRunGetsItsOwnSessionId)
{
	TArray<FString> Ids;
	for (int32 Run = 0; Run < 2; ++Run)
	{
		StartModule();
		Ids.Add(FZizevaEditorModule::GetServices()->SessionId);
		StopModule();
	}
	for (const FString& Id : Ids)
	{
		SCOPED_TRACE(Str(Id));
		ASSERT_EQ(Id.Len(), 36);
		for (int32 Index = 0; Index < Id.Len(); ++Index)
		{
			const TCHAR Char = Id[Index];
			if (Index == 8 || Index == 13 || Index == 18 || Index == 23)
			{
				EXPECT_EQ(Char, TEXT('-')) << Index;
			}
			else
			{
				EXPECT_TRUE((Char >= TEXT('0') && Char <= TEXT('9')) || (Char >= TEXT('A') && Char <= TEXT('F'))) << Index;
			}
		}
	}
	EXPECT_NE(Ids[0], Ids[1]);
}

TEST_F(FEditorShellTest, TheSilentSignInRunsOnceOnTheFirstTickUnlessShutDownComesFirst)
{
	struct FCase
	{
		const char* Name;
		bool bShutDownFirst;
		int32 ExpectedAttempts;
	};
	const FCase Cases[] = {
		{"ticks after start-up", false, 1},
		{"shut down before the first tick", true, 0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		StartModule();
		const TSharedPtr<FZizevaSession> Session = FZizevaEditorModule::GetServices()->Session;
		int32 Attempts = 0;
		Session->OnAuthStatus.AddLambda([&Attempts](bool bFinal, bool bSuccess, const FString& Message) { ++Attempts; });
		EXPECT_EQ(Attempts, 0) << "nothing is tried during start-up";
		if (Case.bShutDownFirst)
		{
			StopModule();
		}
		for (int32 Tick = 0; Tick < 20; ++Tick)
		{
			ZizevaTest::StepVirtual(0.5, 0.5);
		}
		EXPECT_EQ(Attempts, Case.ExpectedAttempts);
		if (!Case.bShutDownFirst)
		{
			// No stored sign-in and no API key: it ends quietly.
			EXPECT_EQ(FZizevaEditorModule::GetServices()->SignInStatus, TEXT("Not signed in"));
			EXPECT_TRUE(FStandInNotifications::GetAllToasts().IsEmpty());
		}
		StopModule();
	}
}

TEST_F(FEditorShellTest, IdleSecondsCountWholeSecondsSinceTheLastInput)
{
	StartModule();
	FStandInSlate::Shutdown();
	EXPECT_EQ(FZizevaEditorModule::GetIdleSeconds(), 0) << "no Slate application";
	ZizevaTest::StepVirtual(5.0, 1.0);
	EXPECT_EQ(FZizevaEditorModule::GetIdleSeconds(), 0) << "no Slate application";

	FStandInSlate::Initialize();
	const double Start = FPlatformTime::Seconds();
	TArray<int32> Seen;
	for (int32 Second = 0; Second <= 3; ++Second)
	{
		Seen.Add(FZizevaEditorModule::GetIdleSeconds());
		ZizevaTest::StepVirtual(1.0, 0.25);
	}
	EXPECT_EQ(Seen, TArray<int32>({0, 1, 2, 3}));
	ZizevaTest::StepVirtual(0.75, 0.25);
	EXPECT_EQ(FZizevaEditorModule::GetIdleSeconds(), 4) << "truncated, not rounded";

	// A clock behind the last input (it cannot count backwards) gives 0, not a negative count.
	FStandInClock::SetSeconds(Start - 10.0);
	EXPECT_EQ(FZizevaEditorModule::GetIdleSeconds(), 0);
}

TEST_F(FEditorShellTest, SignInStatusIsShownAndOnlyARequestedFailureRaisesAToast)
{
	struct FEvent
	{
		bool bFinished;
		bool bSucceeded;
		const TCHAR* Message;
	};
	struct FCase
	{
		const char* Name;
		bool bRequested;
		TArray<FEvent> Events;
		TArray<FString> ExpectedToasts;
	};
	const FCase Cases[] = {
		{"interactive sign-in denied", true, {{false, false, TEXT("Waiting for the browser...")}, {true, false, TEXT("The sign-in was denied.")}}, {TEXT("The sign-in was denied.")}},
		{"silent sign-in fails", false, {{false, false, TEXT("Refreshing session...")}, {true, false, TEXT("Not signed in")}}, {}},
		{"interactive sign-in succeeds", true, {{false, false, TEXT("Exchanging tokens...")}, {true, true, TEXT("Signed in")}}, {}},
	};
	StartModule();
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	int32 Changes = 0;
	Services->OnChanged.AddLambda([&Changes]() { ++Changes; });
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FStandInNotifications::Reset();
		Changes = 0;
		Services->bSignInRequested = Case.bRequested;
		for (const FEvent& Event : Case.Events)
		{
			Services->Session->OnAuthStatus.Broadcast(Event.bFinished, Event.bSucceeded, Event.Message);
			EXPECT_EQ(Services->SignInStatus, Event.Message);
			EXPECT_EQ(Services->bSignInBusy, !Event.bFinished);
			// The flag stays while the sign-in runs, so that its end can still be reported.
			EXPECT_EQ(Services->bSignInRequested, Case.bRequested && !Event.bFinished);
		}
		EXPECT_EQ(Changes, Case.Events.Num());
		EXPECT_EQ(ToastTexts(), Case.ExpectedToasts);
		for (const TSharedRef<SNotificationItem>& Toast : FStandInNotifications::GetAllToasts())
		{
			EXPECT_EQ(Toast->GetCompletionState(), SNotificationItem::CS_Fail);
			EXPECT_FALSE(FStandInNotifications::GetInfo(Toast).bFireAndForget) << "an error stays until dismissed";
		}
	}
}

TEST_F(FEditorShellTest, EveryBindingIsRemovedAtShutDown)
{
	const FZizevaEditorModule* Module = StartModule();
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	TArray<FString> Refreshed;
	Services->RefreshOrphans = [&Refreshed](const FString& SceneId) { Refreshed.Add(SceneId); };
	FZizevaSequenceLeaseEvent LeaseEvent;
	LeaseEvent.ProjectId = TEXT("p1");
	LeaseEvent.SequenceGuid = TEXT("0EEAC46C-BFF6-5546-9E10-2A3DE21F1D2B");
	LeaseEvent.Transition = TEXT("release");

	struct FRow
	{
		const char* Name;
		TFunction<bool()> IsBound;
		TFunction<void()> Broadcast;
		/** What one broadcast leaves while the module listens: toasts and scenes handed to the track editor. */
		int32 Toasts;
		TArray<FString> Scenes;
	};
	const TArray<FRow> Rows = {
		{"the session's sign-in status", [&]() { return Services->Session->OnAuthStatus.IsBoundToObject(Module); },
			[&]()
			{
				Services->bSignInRequested = true;
				Services->Session->OnAuthStatus.Broadcast(true, false, TEXT("Denied"));
			},
			1, {}},
		{"the lease's notice", [&]() { return Services->Lease->OnError.IsBoundToObject(Module); },
			[&]() { Services->Lease->OnError.Broadcast(FText::FromString(TEXT("The take-over failed."))); }, 1, {}},
		{"the realtime lease event", [&]() { return Services->Realtime->OnSequenceLeaseEvent.IsBoundToObject(Module); },
			[&]() { Services->Realtime->OnSequenceLeaseEvent.Broadcast(LeaseEvent); }, 0, {}},
		{"the mirror's scene change", [&]() { return Services->SceneMirror->OnSceneChanged.IsBoundToObject(Module); },
			[&]() { Services->SceneMirror->OnSceneChanged.Broadcast(TEXT("scene-1")); }, 0, {TEXT("scene-1")}},
		{"the mirror's thumbnail", [&]() { return Services->SceneMirror->OnThumbnailReady.IsBoundToObject(Module); },
			[&]() { Services->SceneMirror->OnThumbnailReady.Broadcast(TEXT("scene-2")); }, 0, {TEXT("scene-2")}},
	};
	for (int32 Pass = 0; Pass < 2; ++Pass)
	{
		const bool bListening = Pass == 0;
		for (const FRow& Row : Rows)
		{
			SCOPED_TRACE(std::string(Row.Name) + (bListening ? " while running" : " after shut-down"));
			FStandInNotifications::Reset();
			Refreshed.Reset();
			EXPECT_EQ(Row.IsBound(), bListening);
			Row.Broadcast();
			EXPECT_EQ(FStandInNotifications::GetAllToasts().Num(), bListening ? Row.Toasts : 0);
			EXPECT_EQ(Refreshed, bListening ? Row.Scenes : TArray<FString>());
		}
		StopModule();
	}
	EXPECT_FALSE(Services->OnChanged.IsBound());
}

TEST_F(FEditorShellTest, ShutDownSkipsEngineModulesThatAreGoneWithoutLoadingThem)
{
	const FName PropertyEditorName(TEXT("PropertyEditor"));
	const FName ToolMenusName(TEXT("ToolMenus"));
	FModuleManager::Get().LoadModule(ToolMenusName);
	StartModule();
	ASSERT_TRUE(FModuleManager::Get().IsModuleLoaded(PropertyEditorName)) << "loaded on demand by the start-up";
	FModuleManager::Get().UnloadModule(PropertyEditorName);
	FModuleManager::Get().UnloadModule(ToolMenusName);

	StopModule();
	EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(PropertyEditorName));
	EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(ToolMenusName));
	EXPECT_EQ(UToolMenus::TryGet(), nullptr) << "no menus were made for the shut-down";
	EXPECT_FALSE(FStandInToolMenus::HasPendingStartupCallbacks());
	EXPECT_FALSE(FZizevaEditorModule::GetServices().IsValid());
}

TEST_F(FEditorShellTest, AShutDownLateInTheEnginesExitLeavesThePreferencesAlone)
{
	const FZizevaEditorModule* Module = StartModule();
	UZizevaEditorPreferences* Prefs = GetMutableDefault<UZizevaEditorPreferences>();
	ASSERT_TRUE(Prefs->OnSettingChanged().IsBoundToObject(Module));
	FStandInObjects::SetObjectSystemUp(false);
	StopModule();
	FStandInObjects::SetObjectSystemUp(true);
	EXPECT_TRUE(Prefs->OnSettingChanged().IsBoundToObject(Module)) << "the object system was down: its default object is not touched";
	EXPECT_FALSE(FZizevaEditorModule::GetServices().IsValid());
	// The engine's exit drops the binding with the object.
	Prefs->OnSettingChanged().RemoveAll(Module);
}

TEST_F(FEditorShellTest, AShutDownWithoutStartUpSkipsEveryServiceStep)
{
	{
		FZizevaEditorModule Module;
		Module.ShutdownModule();
	}
	EXPECT_FALSE(FZizevaEditorModule::GetServices().IsValid());
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(FName(TEXT("ZizevaStyle"))), nullptr);
	EXPECT_FALSE(FZizevaSequencerCommands::IsRegistered());

	// A start-up afterwards works as usual.
	StartModule();
	EXPECT_TRUE(FZizevaEditorModule::GetServices().IsValid());
	EXPECT_TRUE(FZizevaSequencerCommands::IsRegistered());
}

TEST_F(FEditorShellTest, EveryEventOfTheServicesIsBoundWhileRunningAndReleasedAtShutDown)
{
	const FZizevaEditorModule* Module = StartModule();
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	ASSERT_TRUE(Services.IsValid());
	UZizevaEditorPreferences* Prefs = GetMutableDefault<UZizevaEditorPreferences>();
	const TArray<TPair<const char*, TFunction<bool()>>> Rows = {
		{"preferences changed", [&]() { return Prefs->OnSettingChanged().IsBoundToObject(Module); }},
		{"tokens changed", [&]() { return Services->Session->OnTokensChanged.IsBoundToObject(Module); }},
		{"signing out", [&]() { return Services->Session->OnSigningOut.IsBoundToObject(Module); }},
		{"signed out", [&]() { return Services->Session->OnSignedOut.IsBoundToObject(Module); }},
		{"sign-in status", [&]() { return Services->Session->OnAuthStatus.IsBoundToObject(Module); }},
		{"link state", [&]() { return Services->Sync->OnLinkState.IsBoundToObject(Module); }},
		{"refined scenes", [&]() { return Services->Sync->OnMarkersRefined.IsBoundToObject(Module); }},
		{"sync state", [&]() { return Services->Sync->OnStateChanged.IsBoundToObject(Module); }},
		{"sequence level", [&]() { return Services->Sync->OnSequenceLevel.IsBoundToObject(Module); }},
		{"generation", [&]() { return Services->Sync->OnLinkGenerationChanged.IsBoundToObject(Module); }},
		{"lease changed", [&]() { return Services->Lease->OnChanged.IsBoundToObject(Module); }},
		{"host session needed", [&]() { return Services->Lease->OnHostSessionNeeded.IsBoundToObject(Module); }},
		{"lease notice", [&]() { return Services->Lease->OnError.IsBoundToObject(Module); }},
		{"realtime lease event", [&]() { return Services->Realtime->OnSequenceLeaseEvent.IsBoundToObject(Module); }},
		{"realtime scene event", [&]() { return Services->Realtime->OnSceneEvent.IsBoundToObject(Module); }},
		{"realtime presence event", [&]() { return Services->Realtime->OnPresenceEvent.IsBoundToObject(Module); }},
		{"realtime connection", [&]() { return Services->Realtime->OnConnectionChanged.IsBoundToObject(Module); }},
		{"mirrored scene", [&]() { return Services->SceneMirror->OnSceneChanged.IsBoundToObject(Module); }},
		{"mirrored thumbnail", [&]() { return Services->SceneMirror->OnThumbnailReady.IsBoundToObject(Module); }},
		{"holder changed", [&]() { return Services->OnChanged.IsBoundToObject(Module); }},
	};
	for (const TPair<const char*, TFunction<bool()>>& Row : Rows)
	{
		EXPECT_TRUE(Row.Value()) << Row.Key << " while running";
	}
	StopModule();
	for (const TPair<const char*, TFunction<bool()>>& Row : Rows)
	{
		EXPECT_FALSE(Row.Value()) << Row.Key << " after shut-down";
	}
}
