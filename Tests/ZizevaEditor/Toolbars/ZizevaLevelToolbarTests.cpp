// The level toolbar: the session phase, sync activity and style state rules, the status texts and tooltip
// read from the services, and the linked-sequence count with its two-second cache.
#include "Track/ZizevaTrackEditorTestSupport.h"

#include "CoreGlobals.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "Framework/Commands/InputBindingManager.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "HAL/FileManager.h"
#include "LevelEditor.h"
#include "Misc/ConfigCacheIni.h"
#include "StandIn/StandInClock.h"
#include "StandIn/StandInEngine.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInMenus.h"
#include "StandIn/StandInPlatform.h"
#include "StandIn/StandInSettings.h"
#include "StandIn/StandInWorlds.h"
#include "ToolMenus.h"
#include "ZizevaEditorPreferences.h"
#include "Toolbars/ZizevaLevelCommands.h"
#include "Toolbars/ZizevaLevelToolbar.h"
#include "ZizevaLink.h"
#include "ZizevaProjectSettings.h"
#include "Send/ZizevaSend.h"
#include "Framework/Docking/TabManager.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/SWindow.h"
#include "Link/ZizevaSequenceIndex.h"
#include "StandIn/StandInToolMenus.h"

using namespace ZizevaTrackEditorTest;
using namespace ZizevaLevelToolbar;

TEST(FZizevaLevelToolbarRules, ThePhaseFollowsTokensSignInAndReachability)
{
	struct FRow
	{
		bool bTokens, bSignIn, bBusy, bTransient, bDropped;
		EZizevaToolbarPhase Expected;
	};
	const FRow Rows[] = {
		{false, false, false, false, false, EZizevaToolbarPhase::SignedOut},
		{false, true, true, false, false, EZizevaToolbarPhase::SigningIn},
		{false, true, false, false, false, EZizevaToolbarPhase::Unreachable},
		{false, false, false, false, true, EZizevaToolbarPhase::SignedOut},
		{true, false, false, false, false, EZizevaToolbarPhase::SignedIn},
		{true, true, true, false, false, EZizevaToolbarPhase::SignedIn},
		{true, false, false, true, false, EZizevaToolbarPhase::Unreachable},
		{true, false, false, true, true, EZizevaToolbarPhase::Unreachable},
		{true, false, false, false, true, EZizevaToolbarPhase::Reconnecting},
	};
	for (const FRow& Row : Rows)
	{
		EXPECT_EQ(static_cast<uint8>(PhaseFrom(Row.bTokens, Row.bSignIn, Row.bBusy, Row.bTransient, Row.bDropped)), static_cast<uint8>(Row.Expected))
			<< Row.bTokens << Row.bSignIn << Row.bBusy << Row.bTransient << Row.bDropped;
	}
}

TEST(FZizevaLevelToolbarRules, TheActivityPutsRendersOverSyncsOverStoredOutcomes)
{
	struct FRow
	{
		bool bRunning, bRendering;
		EZizevaSyncState State;
		EZizevaToolbarActivity Expected;
	};
	const FRow Rows[] = {
		{false, false, EZizevaSyncState::Idle, EZizevaToolbarActivity::Idle},
		{true, false, EZizevaSyncState::Syncing, EZizevaToolbarActivity::Syncing},
		{true, true, EZizevaSyncState::Syncing, EZizevaToolbarActivity::Rendering},
		{false, false, EZizevaSyncState::Error, EZizevaToolbarActivity::SyncFailed},
		{false, false, EZizevaSyncState::Warning, EZizevaToolbarActivity::Unsynced},
		{true, false, EZizevaSyncState::Error, EZizevaToolbarActivity::Syncing},
	};
	for (const FRow& Row : Rows)
	{
		EXPECT_EQ(static_cast<uint8>(ActivityFrom(Row.bRunning, Row.bRendering, static_cast<uint8>(Row.State))), static_cast<uint8>(Row.Expected))
			<< Row.bRunning << Row.bRendering << static_cast<int32>(Row.State);
	}
}

TEST(FZizevaLevelToolbarRules, TheStyleStateCombinesPhaseAndActivity)
{
	struct FRow
	{
		EZizevaToolbarPhase Phase;
		EZizevaToolbarActivity Activity;
		EZizevaSessionState Expected;
	};
	const FRow Rows[] = {
		{EZizevaToolbarPhase::SignedIn, EZizevaToolbarActivity::Idle, EZizevaSessionState::Linked},
		{EZizevaToolbarPhase::SignedIn, EZizevaToolbarActivity::Unsynced, EZizevaSessionState::Linked},
		{EZizevaToolbarPhase::SignedIn, EZizevaToolbarActivity::Syncing, EZizevaSessionState::Syncing},
		{EZizevaToolbarPhase::SignedIn, EZizevaToolbarActivity::Rendering, EZizevaSessionState::Syncing},
		{EZizevaToolbarPhase::SignedIn, EZizevaToolbarActivity::SyncFailed, EZizevaSessionState::Error},
		{EZizevaToolbarPhase::SigningIn, EZizevaToolbarActivity::Idle, EZizevaSessionState::Syncing},
		{EZizevaToolbarPhase::Unreachable, EZizevaToolbarActivity::Idle, EZizevaSessionState::Reconnecting},
		{EZizevaToolbarPhase::Reconnecting, EZizevaToolbarActivity::SyncFailed, EZizevaSessionState::Reconnecting},
		{EZizevaToolbarPhase::SignedOut, EZizevaToolbarActivity::Idle, EZizevaSessionState::SignedOut},
		{EZizevaToolbarPhase::SignedOut, EZizevaToolbarActivity::SyncFailed, EZizevaSessionState::SignedOut},
	};
	for (const FRow& Row : Rows)
	{
		EXPECT_EQ(static_cast<uint8>(StyleStateFrom(Row.Phase, Row.Activity)), static_cast<uint8>(Row.Expected))
			<< static_cast<int32>(Row.Phase) << " " << static_cast<int32>(Row.Activity);
	}
}

TEST(FZizevaLevelToolbarRules, WithoutServicesTheTooltipIsEmptyAndTheTextSignedOut)
{
	ASSERT_FALSE(FZizevaEditorModule::GetServices().IsValid());
	EXPECT_TRUE(GetStatusTooltip().IsEmpty());
	EXPECT_EQ(Str(GetStatusText()), "Signed out");
	EXPECT_FALSE(IsSignedIn());
	EXPECT_FALSE(IsLinked());
	EXPECT_EQ(CurrentStyleState(), EZizevaSessionState::SignedOut);
}

namespace
{
	/** The editor module started with the level editor and the settings viewer loaded and its menus
	 *  registered; the clock is set far from any other test's so the linked count rescans. */
	class FZizevaLevelToolbarTest : public FTrackEditorFixture
	{
	protected:
		void SetUp() override
		{
			FModuleManager::Get().LoadModule(FName(TEXT("LevelEditor")));
			FModuleManager::Get().LoadModule(FName(TEXT("Settings")));
			FTrackEditorFixture::SetUp();
			FStandInToolMenus::Get();
			FStandInEngine::PostEngineInit();
			static int32 Runs = 0;
			FStandInClock::SetSeconds(1.0e7 + 1.0e4 * ++Runs);
			FStandInPlatform::SetLaunchURLHandler([this](const FString& Url, const FString&)
				{
					Launched.Add(Url);
					return FString();
				});
		}

		void TearDown() override
		{
			FStandInPlatform::SetLaunchURLHandler(nullptr);
			FStandInSettings::Reset();
			FTrackEditorFixture::TearDown();
		}

		static TSharedRef<FUICommandList> GlobalActions()
		{
			return FModuleManager::GetModuleChecked<FLevelEditorModule>(FName(TEXT("LevelEditor"))).GetGlobalLevelEditorActions();
		}

		/** The level editor's user toolbar, generated as the level editor does with its global actions. */
		static TSharedRef<SWidget> LevelToolBar()
		{
			const FName MenuName(TEXT("LevelEditor.LevelEditorToolBar.User"));
			if (!FStandInToolMenus::IsMenuRegistered(MenuName))
			{
				FStandInToolMenus::RegisterMenu(MenuName, NAME_None, EMultiBoxType::SlimHorizontalToolBar);
			}
			return FStandInToolMenus::GenerateWidget(FName(TEXT("LevelEditor.LevelEditorToolBar.User")), FToolMenuContext(GlobalActions()));
		}

		static FStandInMenuEntry EntryNamed(const TSharedRef<SWidget>& Menu, const TCHAR* Name)
		{
			for (const FStandInMenuEntry& Entry : FStandInMenus::Read(Menu))
			{
				if (Entry.Name == FName(Name))
				{
					return Entry;
				}
			}
			return FStandInMenuEntry();
		}

		static TSharedRef<SWidget> Built(void (*Build)(FMenuBuilder&))
		{
			FMenuBuilder MenuBuilder(true, nullptr);
			Build(MenuBuilder);
			return MenuBuilder.MakeWidget();
		}

		static bool PressOpenChord()
		{
			return GlobalActions()->ProcessCommandBindings(EKeys::O, FModifierKeysState(false, false, true, false, true, false, false, false, false), false);
		}

		TArray<FString> Launched;

		void SignIn() { Services->Session->SetTokens(TEXT("access-1"), TEXT("refresh-1")); }

		/** A loaded level sequence whose marker track is linked to the project. */
		static void MakeLinked(const TCHAR* PackageName, const TCHAR* ProjectId)
		{
			ULevelSequence* Made = FStandInLevelSequences::Create(PackageName);
			UMovieSceneZizevaTrack* MadeTrack = ZizevaTrackEditor::FindOrAddZizevaTrack(Made->GetMovieScene());
			MadeTrack->EnsureSequenceGuid();
			MadeTrack->SetLink(ProjectId, EZizevaSyncTarget::Scenes);
		}

		static TArray<FString> TooltipLines()
		{
			TArray<FString> Lines;
			GetStatusTooltip().ToString().ParseIntoArray(Lines, TEXT("\n"));
			return Lines;
		}
	};
}

TEST_F(FZizevaLevelToolbarTest, TheStatusTextFollowsSessionAndSync)
{
	EXPECT_EQ(Str(GetStatusText()), "Signed out");
	EXPECT_EQ(Str(TooltipLines()[0]), "Not signed in to Zizeva. Sign in from the Zizeva menu.");

	// A sign-in flagged as running while the session waits gives the retry text.
	Services->bSignInBusy = true;
	EXPECT_EQ(CurrentPhase(), EZizevaToolbarPhase::Unreachable);
	EXPECT_EQ(Str(GetStatusText()), "Zizeva unreachable — retrying");
	Services->bSignInBusy = false;

	SignIn();
	EXPECT_EQ(Str(GetStatusText()), "No sequence linked");
	EXPECT_EQ(Str(TooltipLines()[0]), "Signed in to Zizeva as Zizeva.");
	Services->UserName = TEXT("Ada");
	EXPECT_EQ(Str(TooltipLines()[0]), "Signed in to Zizeva as Ada.");

	// A running sync shows its progress, and no stored failure line.
	FZizevaSyncServiceTestAccess::SetState(*Services->Sync, EZizevaSyncState::Error, TEXT("The service said no."));
	FZizevaSyncServiceTestAccess::SetRunning(*Services->Sync, true);
	FZizevaSyncProgress& Progress = FZizevaSyncServiceTestAccess::MutableProgress(*Services->Sync);
	Progress.Phase = TEXT("uploading");
	Progress.Done = 30;
	Progress.Total = 39;
	EXPECT_EQ(Str(GetStatusText()), "Uploading 30/39");
	EXPECT_EQ(CurrentStyleState(), EZizevaSessionState::Syncing);
	EXPECT_FALSE(GetStatusTooltip().ToString().Contains(TEXT("Last sync:")));
	FZizevaSyncServiceTestAccess::SetRunning(*Services->Sync, false);

	// A failed sync with its error; an empty error adds no line.
	EXPECT_EQ(Str(GetStatusText()), "Sync failed");
	EXPECT_TRUE(TooltipLines().Contains(TEXT("Last sync: The service said no.")));
	FZizevaSyncServiceTestAccess::SetState(*Services->Sync, EZizevaSyncState::Error);
	EXPECT_FALSE(GetStatusTooltip().ToString().Contains(TEXT("Last sync:")));

	// A warning with nothing counted still reads one to sync.
	FZizevaSyncServiceTestAccess::MutablePending(*Services->Sync).Empty();
	FZizevaSyncServiceTestAccess::SetState(*Services->Sync, EZizevaSyncState::Warning, TEXT("2 pictures did not upload."));
	EXPECT_EQ(Str(GetStatusText()), "1 to sync");
	EXPECT_EQ(CurrentStyleState(), EZizevaSessionState::Linked);
	EXPECT_TRUE(TooltipLines().Contains(TEXT("Last sync: 2 pictures did not upload.")));

	Services->AlsoOpenBy = TEXT("Grace");
	EXPECT_TRUE(TooltipLines().Contains(TEXT("Also open in Unreal by Grace")));
}

TEST_F(FZizevaLevelToolbarTest, TheLinkedCountReadsTheIndexAtMostEveryTwoSeconds)
{
	SignIn();
	EXPECT_EQ(LinkedSequenceCount(), 0);
	EXPECT_EQ(Str(GetLinkedCountText()), "No sequence linked");
	EXPECT_FALSE(TooltipLines().Contains(TEXT("Click to open a linked sequence.")));

	// A fresh link the index has not seen yet reads as one.
	Services->Link->SetLink(TEXT("project-1"), TEXT("/Game/Cine/Fresh"), FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens), EZizevaSyncTarget::Scenes);
	EXPECT_EQ(Str(GetStatusText()), "1 linked");
	Services->Link->Clear();

	// New linked sequences show only once two seconds have passed since the last scan.
	MakeLinked(TEXT("/Game/Cine/LinkedA"), TEXT("project-1"));
	MakeLinked(TEXT("/Game/Cine/LinkedB"), TEXT("project-1"));
	MakeLinked(TEXT("/Game/Cine/LinkedC"), TEXT("project-2"));
	FStandInClock::Advance(1.9);
	EXPECT_EQ(LinkedSequenceCount(), 0);
	FStandInClock::Advance(0.1);
	EXPECT_EQ(LinkedSequenceCount(), 3);
	EXPECT_EQ(Str(GetStatusText()), "3 linked · none open");
	EXPECT_EQ(Str(TooltipLines().Last()), "Click to open a linked sequence.");
}

TEST_F(FZizevaLevelToolbarTest, TheLevelCommandsRegisterOnceUnderTheLevelEditorWithTheirChord)
{
	const FName Context(TEXT("ZizevaLevel"));
	for (int32 Pass = 0; Pass < 2; ++Pass)
	{
		SCOPED_TRACE(Pass == 0 ? "registered" : "registered again");
		TArray<TSharedPtr<FUICommandInfo>> Commands;
		FInputBindingManager::Get().GetCommandInfosFromContext(Context, Commands);
		ASSERT_EQ(Commands.Num(), 3);
		EXPECT_EQ(Commands[0]->GetCommandName(), FName(TEXT("SendViewport")));
		EXPECT_EQ(Commands[1]->GetCommandName(), FName(TEXT("QuickOpen")));
		EXPECT_EQ(Commands[2]->GetCommandName(), FName(TEXT("OpenInZizeva")));
		EXPECT_EQ(Str(Commands[2]->GetLabel()), "Open in Zizeva");
		EXPECT_EQ(Commands[2]->GetDefaultChord(EMultipleKeyBindingIndex::Primary), FInputChord(EModifierKey::Control | EModifierKey::Alt, EKeys::O));
		EXPECT_FALSE(Commands[0]->GetDefaultChord(EMultipleKeyBindingIndex::Primary).IsValidChord());
		EXPECT_EQ(FZizevaLevelCommands::Get().GetContextParent(), FName(TEXT("LevelEditor")));
		RegisterBindingContext();
	}

	// Shut down, the chord does nothing and the context is gone.
	Services->Link->SetLink(TEXT("project-1"), TEXT("/Game/Cine/A"), FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens), EZizevaSyncTarget::Scenes);
	Services.Reset();
	FModuleManager::Get().UnloadModule(FName(TEXT("ZizevaEditor")));
	EXPECT_FALSE(FInputBindingManager::Get().GetContextByName(Context).IsValid());
	EXPECT_FALSE(PressOpenChord());
	EXPECT_TRUE(Launched.IsEmpty());
}

TEST_F(FZizevaLevelToolbarTest, TheToolbarSectionHoldsItsFiveEntries)
{
	const TSharedRef<SWidget> ToolBar = LevelToolBar();
	struct FRow
	{
		const TCHAR* Name;
		EMultiBlockType Type;
		const TCHAR* Tag;
		const TCHAR* Style;
		const TCHAR* Label;
	};
	const FRow Rows[] = {
		{TEXT("ZizevaSession"), EMultiBlockType::ToolBarComboButton, TEXT("ZizevaSession"), TEXT(""), TEXT("Zizeva")},
		{TEXT("ZizevaCapture"), EMultiBlockType::ToolBarButton, TEXT("ZizevaSend"), TEXT("CalloutToolbar"), TEXT("Send")},
		{TEXT("ZizevaCaptureOptions"), EMultiBlockType::ToolBarComboButton, TEXT("ZizevaSendOptions"), TEXT(""), TEXT("")},
		{TEXT("ZizevaOpen"), EMultiBlockType::ToolBarButton, TEXT("ZizevaOpen"), TEXT(""), TEXT("Open")},
		{TEXT("ZizevaStatus"), EMultiBlockType::Widget, TEXT("ZizevaStatus"), TEXT(""), TEXT("")},
	};
	const TArray<FStandInMenuEntry> Entries = FStandInMenus::Read(ToolBar).FilterByPredicate([](const FStandInMenuEntry& Entry) { return Entry.Type != EMultiBlockType::Heading; });
	ASSERT_EQ(Entries.Num(), UE_ARRAY_COUNT(Rows));
	for (int32 Index = 0; Index < Entries.Num(); ++Index)
	{
		const FRow& Row = Rows[Index];
		SCOPED_TRACE(Str(FString(Row.Name)));
		EXPECT_EQ(Entries[Index].Name, FName(Row.Name));
		EXPECT_EQ(Entries[Index].Type, Row.Type);
		EXPECT_EQ(Entries[Index].TutorialHighlightName, FName(Row.Tag));
		EXPECT_EQ(Entries[Index].StyleNameOverride, FName(Row.Style));
		EXPECT_EQ(Str(Entries[Index].Label), Str(FString(Row.Label)));
		// Tutorials and automation find each entry by its highlight name.
		EXPECT_TRUE(FStandInSlate::FindWidgetByTag(ToolBar, FName(Row.Tag), false).IsValid());
	}
	EXPECT_FALSE(Entries[0].bSimpleComboBox);
	EXPECT_TRUE(Entries[2].bSimpleComboBox);
	EXPECT_EQ(Entries[0].Icon.GetStyleName(), FName(TEXT("Zizeva.Icon.SignedOut")));
	EXPECT_EQ(Entries[1].CommandName, FName(TEXT("SendViewport")));
	EXPECT_EQ(Entries[3].CommandName, FName(TEXT("OpenInZizeva")));
	EXPECT_TRUE(Entries[4].Widget.IsValid());
}

TEST_F(FZizevaLevelToolbarTest, OpenInZizevaRunsOnlyForALinkedSequence)
{
	const TSharedRef<SWidget> ToolBar = LevelToolBar();
	FStandInMenuEntry Open = EntryNamed(ToolBar, TEXT("ZizevaOpen"));
	EXPECT_FALSE(Open.bEnabled);
	EXPECT_EQ(Str(Open.ToolTip), "Link this sequence to a Zizeva project first.");
	EXPECT_FALSE(PressOpenChord());
	EXPECT_TRUE(Launched.IsEmpty());

	// A storyboard link opens the project at its storyboard.
	Services->Link->SetLink(TEXT("project-1"), TEXT("/Game/Cine/A"), FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens), EZizevaSyncTarget::Storyboard);
	Services->Link->SetStoryboardDocumentId(TEXT("board-7"));
	Open = EntryNamed(ToolBar, TEXT("ZizevaOpen"));
	EXPECT_TRUE(Open.bEnabled);
	EXPECT_EQ(Str(Open.ToolTip), "Open this project in Zizeva.");
	EXPECT_TRUE(PressOpenChord());
	ASSERT_EQ(Launched.Num(), 1);
	EXPECT_TRUE(Launched[0].EndsWith(TEXT("/editor/project-1?view=script&doc=board-7"))) << Str(Launched[0]);
}

TEST_F(FZizevaLevelToolbarTest, SignedOutTheSendEntriesSayWhy)
{
	const TSharedRef<SWidget> ToolBar = LevelToolBar();
	const FStandInMenuEntry Send = EntryNamed(ToolBar, TEXT("ZizevaCapture"));
	EXPECT_EQ(Str(Send.Label), "Send");
	EXPECT_FALSE(Send.bEnabled);
	EXPECT_EQ(Str(Send.ToolTip), "Sign in to Zizeva first.");
	EXPECT_FALSE(CanSendViewport());
	EXPECT_EQ(Str(SendBlockedTip()), "Sign in to Zizeva first.");

	const TSharedRef<SWidget> ActorMenu = FStandInToolMenus::GenerateWidget(FName(TEXT("LevelEditor.ActorContextMenu")), FToolMenuContext());
	const FStandInMenuEntry Viewpoint = FStandInMenus::FindEntry(ActorMenu, TEXT("Send viewpoint to Zizeva"));
	EXPECT_FALSE(Viewpoint.bEnabled);
	EXPECT_EQ(Str(Viewpoint.ToolTip), "Sign in to Zizeva first.");
}

TEST_F(FZizevaLevelToolbarTest, TheActorMenuOffersSendingTheChoicesAndGroupAsOverTheSelection)
{
	UWorld* World = FStandInWorlds::CreateMap(TEXT("/Game/Maps/Toolbar"));
	FStandInEditor::OpenMap(World);
	AActor* Box = FStandInWorlds::SpawnBox(World, TEXT("Box"), FVector::ZeroVector, FVector(50));
	Box->Tags.Add(FName(TEXT("Zizeva.Always")));
	GEditor->SelectActor(Box, true, false);

	const TSharedRef<SWidget> ActorMenu = FStandInToolMenus::GenerateWidget(FName(TEXT("LevelEditor.ActorContextMenu")), FToolMenuContext());
	EXPECT_EQ(Str(FString::Join(FStandInMenus::Describe(ActorMenu), TEXT(" | "))),
		"[Zizeva] | Send viewpoint to Zizeva | Automatic id | Always give an id | Never give an id | Ungroup | Group as");
	EXPECT_EQ(FStandInMenus::FindEntry(ActorMenu, TEXT("Always give an id")).CheckState, ECheckBoxState::Checked);
	EXPECT_EQ(FStandInMenus::FindEntry(ActorMenu, TEXT("Never give an id")).CheckState, ECheckBoxState::Unchecked);
	EXPECT_EQ(FStandInMenus::FindEntry(ActorMenu, TEXT("Never give an id")).ActionType, EUserInterfaceActionType::RadioButton);

	const int32 Steps = UndoSteps();
	EXPECT_TRUE(FStandInMenus::RunEntry(ActorMenu, TEXT("Never give an id")));
	EXPECT_EQ(UndoSteps(), Steps + 1);
	EXPECT_TRUE(Box->Tags.Contains(FName(TEXT("Zizeva.Never"))));
	EXPECT_FALSE(Box->Tags.Contains(FName(TEXT("Zizeva.Always"))));
	EXPECT_EQ(FStandInMenus::FindEntry(ActorMenu, TEXT("Never give an id")).CheckState, ECheckBoxState::Checked);

	const FStandInMenuEntry GroupAs = FStandInMenus::FindEntry(ActorMenu, TEXT("Group as"));
	EXPECT_TRUE(GroupAs.bIsSubMenu);
	const TSharedPtr<SWidget> Groups = FStandInMenus::OpenSubMenu(ActorMenu, GroupAs.Index);
	ASSERT_TRUE(Groups.IsValid());
	EXPECT_TRUE(FStandInMenus::Describe(Groups.ToSharedRef()).Contains(TEXT("New group…")));
}

TEST_F(FZizevaLevelToolbarTest, TheAccountMenuFollowsTheSessionState)
{
	// Signed out, no sign-in running: Sign in; no linked sequence to open.
	TSharedRef<SWidget> Menu = Built(&BuildAccountMenu);
	EXPECT_EQ(Str(FString::Join(FStandInMenus::Describe(Menu), TEXT(" | "))),
		"[Account] | Sign in | [Sequences] | Open linked sequence… | [Settings] | Project settings… | Editor preferences…");
	const FStandInMenuEntry OpenLinked = FStandInMenus::FindEntry(Menu, TEXT("Open linked sequence…"));
	EXPECT_FALSE(OpenLinked.bEnabled);
	EXPECT_EQ(Str(OpenLinked.ToolTip), "This Unreal project has no linked sequence yet.");

	// A sign-in flag without a busy session still offers Sign in.
	Services->bSignInBusy = true;
	EXPECT_TRUE(FStandInMenus::FindEntry(Built(&BuildAccountMenu), TEXT("Sign in")).bEnabled);

	// Signed in with no name yet: the disabled user row and Sign out, whatever the sign-in flag says.
	SignIn();
	Menu = Built(&BuildAccountMenu);
	const TArray<FString> Labels = FStandInMenus::Describe(Menu);
	EXPECT_EQ(Str(Labels[1]), "Signed in as Zizeva");
	EXPECT_EQ(Str(Labels[2]), "Sign out");
	EXPECT_FALSE(FStandInMenus::FindEntry(Menu, TEXT("Signed in as Zizeva")).bEnabled);
	EXPECT_FALSE(Labels.Contains(TEXT("Sign in")) || Labels.Contains(TEXT("Cancel sign-in")));
	Services->bSignInBusy = false;

	// The settings entries open the viewer at the two settings pages.
	EXPECT_TRUE(FStandInMenus::RunEntry(Menu, TEXT("Project settings…")));
	EXPECT_TRUE(FStandInMenus::RunEntry(Menu, TEXT("Editor preferences…")));
	const TArray<FStandInSettingsView> Views = FStandInSettings::GetShownViewers();
	ASSERT_EQ(Views.Num(), 2);
	const UZizevaProjectSettings* Project = GetDefault<UZizevaProjectSettings>();
	const UZizevaEditorPreferences* Preferences = GetDefault<UZizevaEditorPreferences>();
	EXPECT_EQ(Views[0].ContainerName, Project->GetContainerName());
	EXPECT_EQ(Views[0].SectionName, Project->GetSectionName());
	EXPECT_EQ(Views[1].ContainerName, Preferences->GetContainerName());
	EXPECT_EQ(Views[1].SectionName, Preferences->GetSectionName());
	EXPECT_EQ(Views[1].CategoryName, FName(TEXT("Plugins")));

	// Sign out ends the session.
	EXPECT_TRUE(FStandInMenus::RunEntry(Menu, TEXT("Sign out")));
	ZizevaTest::StepVirtual(0.1);
	EXPECT_FALSE(IsSignedIn());
}

TEST_F(FZizevaLevelToolbarTest, ThePeekSwitchFlipsAndSavesThePreference)
{
	UZizevaEditorPreferences* Preferences = GetMutableDefault<UZizevaEditorPreferences>();
	const bool bSaved = Preferences->bShareViewportPeek;
	Preferences->bShareViewportPeek = false;
	const TSharedRef<SWidget> Menu = Built(&BuildPresenceMenu);
	EXPECT_EQ(Str(FString::Join(FStandInMenus::Describe(Menu), TEXT(" | "))), "[Presence] | Share viewport peek");
	const FStandInMenuEntry Peek = FStandInMenus::FindEntry(Menu, TEXT("Share viewport peek"));
	EXPECT_EQ(Peek.ActionType, EUserInterfaceActionType::Check);
	EXPECT_EQ(Peek.CheckState, ECheckBoxState::Unchecked);
	EXPECT_TRUE(FStandInMenus::RunEntry(Menu, TEXT("Share viewport peek")));
	EXPECT_TRUE(Preferences->bShareViewportPeek);
	EXPECT_EQ(FStandInMenus::FindEntry(Menu, TEXT("Share viewport peek")).CheckState, ECheckBoxState::Checked);
	FString Stored;
	EXPECT_TRUE(GConfig->GetString(*Preferences->GetClass()->GetPathName(), TEXT("bShareViewportPeek"), Stored, Preferences->GetClass()->GetConfigName())
		|| GConfig->GetString(TEXT("/Script/Zizeva.ZizevaEditorPreferences"), TEXT("bShareViewportPeek"), Stored, GEditorPerProjectIni));
	EXPECT_EQ(Stored, TEXT("True"));
	// Unlinked the switch is only stored; linked it runs the peek, and switching off stops it.
	ASSERT_TRUE(Services->Send.IsValid());
	EXPECT_FALSE(Services->Send->IsPeekRunning());
	Services->Link->SetLink(TEXT("project-1"), TEXT("/Game/Cine/A"), FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens), EZizevaSyncTarget::Scenes);
	EXPECT_TRUE(FStandInMenus::RunEntry(Menu, TEXT("Share viewport peek")));
	EXPECT_FALSE(Services->Send->IsPeekRunning());
	EXPECT_TRUE(FStandInMenus::RunEntry(Menu, TEXT("Share viewport peek")));
	EXPECT_TRUE(Services->Send->IsPeekRunning());
	EXPECT_TRUE(FStandInMenus::RunEntry(Menu, TEXT("Share viewport peek")));
	EXPECT_FALSE(Services->Send->IsPeekRunning());
	Preferences->bShareViewportPeek = bSaved;
	GConfig->UnloadFile(GEditorPerProjectIni);
	IFileManager::Get().Delete(*GEditorPerProjectIni, false, true, true);
}

TEST_F(FZizevaLevelToolbarTest, TheSendOptionsPickTheProjectAndTheTarget)
{
	UZizevaEditorPreferences* Preferences = GetMutableDefault<UZizevaEditorPreferences>();
	const FString SavedId = Preferences->SendProjectId;
	const FString SavedName = Preferences->SendProjectName;
	Preferences->SendProjectId.Reset();
	Preferences->SendProjectName.Reset();
	ASSERT_TRUE(Services->Send.IsValid());
	auto Described = [](const TSharedRef<SWidget>& Menu) { return Str(FString::Join(FStandInMenus::Describe(Menu), TEXT(" | "))); };

	// Signed out: no project to pick, the targets say why they are off.
	TSharedRef<SWidget> Menu = Built(&BuildSendOptionsMenu);
	EXPECT_EQ(Described(Menu), "[Send viewport to] | Gallery | Refresh list | Send with render graph | [Presence] | Share viewport peek");
	EXPECT_FALSE(FStandInMenus::FindEntry(Menu, TEXT("Gallery")).bEnabled);
	EXPECT_EQ(Str(FStandInMenus::FindEntry(Menu, TEXT("Gallery")).ToolTip), "Sign in to Zizeva first.");
	EXPECT_FALSE(FStandInMenus::FindEntry(Menu, TEXT("Send with render graph")).bEnabled);
	EXPECT_EQ(Str(FStandInMenus::FindEntry(Menu, TEXT("Send with render graph")).ToolTip), "Pick a render graph in Project Settings > Plugins > Zizeva.");

	// Signed in, nothing picked: only New project, and the targets ask for a project.
	SignIn();
	Menu = Built(&BuildSendOptionsMenu);
	EXPECT_EQ(Described(Menu), "[Project] | New project | [Send viewport to] | Gallery | Refresh list | Send with render graph | [Presence] | Share viewport peek");
	EXPECT_EQ(Str(FStandInMenus::FindEntry(Menu, TEXT("Gallery")).ToolTip), "Pick a Zizeva project in the menu next to Send, or link a sequence.");
	const TSharedRef<SWidget> ToolBar = LevelToolBar();
	EXPECT_FALSE(EntryNamed(ToolBar, TEXT("ZizevaCapture")).bEnabled);
	EXPECT_EQ(Str(EntryNamed(ToolBar, TEXT("ZizevaCapture")).ToolTip), "Pick a Zizeva project in the menu next to Send, or link a sequence.");

	// A picked project that the listing does not hold stays first and checked; sending is on.
	Services->Send->SetSendProject(TEXT("project-9"), TEXT("Nine"));
	Menu = Built(&BuildSendOptionsMenu);
	EXPECT_EQ(Described(Menu), "[Project] | Nine | New project | [Send viewport to] | Gallery | Refresh list | Send with render graph | [Presence] | Share viewport peek");
	EXPECT_EQ(FStandInMenus::FindEntry(Menu, TEXT("Nine")).CheckState, ECheckBoxState::Checked);
	const FStandInMenuEntry Gallery = FStandInMenus::FindEntry(Menu, TEXT("Gallery"));
	EXPECT_TRUE(Gallery.bEnabled);
	EXPECT_EQ(Gallery.CheckState, ECheckBoxState::Checked);
	EXPECT_EQ(Str(Gallery.ToolTip), "Send the viewport to Gallery. It becomes the default target.");
	EXPECT_TRUE(EntryNamed(ToolBar, TEXT("ZizevaCapture")).bEnabled);
	EXPECT_EQ(Str(EntryNamed(ToolBar, TEXT("ZizevaCapture")).Label), "Send → Gallery");
	EXPECT_EQ(Str(EntryNamed(ToolBar, TEXT("ZizevaCapture")).ToolTip), "Send the viewport to Gallery.");
	EXPECT_TRUE(TooltipLines().Contains(TEXT("Send goes to Nine.")));

	// The browser's page shows on the status widget.
	EXPECT_EQ(BrowserLineVisibility(), EVisibility::Collapsed);
	Services->Send->SetRemoteView(TEXT("gallery"), FString(), FString(), false, false, FVector2D(0.0, 0.0));
	EXPECT_EQ(BrowserLineVisibility(), EVisibility::Visible);
	EXPECT_EQ(Str(GetBrowserLineText()), "Browser: Gallery");
	EXPECT_EQ(Str(EntryNamed(ToolBar, TEXT("ZizevaCapture")).ToolTip), "Send the viewport where the browser is: Gallery.");

	// A linked sequence decides the project: no Project section, no picked-project line.
	Services->Link->SetLink(TEXT("project-1"), TEXT("/Game/Cine/A"), FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens), EZizevaSyncTarget::Scenes);
	Menu = Built(&BuildSendOptionsMenu);
	EXPECT_FALSE(FStandInMenus::Describe(Menu).Contains(TEXT("[Project]")));
	EXPECT_FALSE(TooltipLines().Contains(TEXT("Send goes to Nine.")));

	Preferences->SendProjectId = SavedId;
	Preferences->SendProjectName = SavedName;
	GConfig->UnloadFile(GEditorPerProjectIni);
	IFileManager::Get().Delete(*GEditorPerProjectIni, false, true, true);
}

TEST_F(FZizevaLevelToolbarTest, QuickOpenOpensTheStatusDropDownOnScreenAndTheFreeSwitcherOtherwise)
{
	const TSharedRef<SWindow> Root = SNew(SWindow);
	FSlateApplication::Get().AddWindow(Root);
	FGlobalTabmanager::Get()->SetRootWindow(Root);

	// Not on screen: the switcher opens as a popup over the main window.
	const TSharedRef<SWidget> ToolBar = LevelToolBar();
	const TSharedPtr<SWidget> Status = EntryNamed(ToolBar, TEXT("ZizevaStatus")).Widget;
	ASSERT_TRUE(Status.IsValid());
	const TSharedPtr<SComboButton> Combo = StaticCastSharedPtr<SComboButton>(FStandInSlate::FindWidgetByType(Status.ToSharedRef(), FName(TEXT("SComboButton")), false));
	ASSERT_TRUE(Combo.IsValid());
	const int32 Pushed = FStandInSlate::GetPushedMenus().Num();
	OpenSwitcher();
	EXPECT_EQ(FStandInSlate::GetPushedMenus().Num(), Pushed + 1);
	EXPECT_FALSE(Combo->IsOpen());

	// On screen: the status widget's own drop-down opens.
	const TSharedRef<SWindow> LevelEditor = SNew(SWindow)[ToolBar];
	FSlateApplication::Get().AddWindow(LevelEditor);
	OpenSwitcher();
	EXPECT_TRUE(Combo->IsOpen());
	ASSERT_EQ(FStandInSlate::GetPushedMenus().Num(), Pushed + 2);
	EXPECT_EQ(FStandInSlate::GetMenuPush(FStandInSlate::GetPushedMenus().Last()).ParentWidget.Pin(), StaticCastSharedPtr<SWidget>(Combo));
}
