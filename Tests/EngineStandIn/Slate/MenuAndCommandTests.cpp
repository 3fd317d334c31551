/*
 * Checks UI commands from registration to the menus and toolbars built on them. Each test
 * registers the command set through a scoped helper, and three of them map its commands to lambdas
 * in a command list. Two of those pass the list to a builder, make a widget and read its entries
 * back through FStandInMenus. The lambdas capture locals by reference, so a test can change a
 * local between two reads and see whether labels, enabled states and check states follow it.
 */
#include "SlateTestFixture.h"

#include "Framework/Commands/Commands.h"
#include "Framework/Commands/UICommandList.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "StandIn/StandInMenus.h"
#include "Styling/AppStyle.h"
#include "Widgets/Text/STextBlock.h"

// LOCTEXT and UI_COMMAND both expand to text keyed by this macro, so it must be defined before the
// command set and stay defined until the end of the file.
#define LOCTEXT_NAMESPACE "StandInTestCommands"

namespace
{
	// The context name given to the base class prefixes the icon names: "StandInTest" and
	// AddMarker give "StandInTest.AddMarker", looked up in the app style set.
	class FTestCommands : public TCommands<FTestCommands>
	{
	public:
		FTestCommands()
			: TCommands<FTestCommands>(FName(TEXT("StandInTest")), LOCTEXT("Context", "Stand-in test"), NAME_None, FAppStyle::GetAppStyleSetName())
		{
		}

		// Runs from Register() when no instance exists yet, which the counter makes visible to the
		// tests.
		virtual void RegisterCommands() override
		{
			++Registrations;
			// The first macro argument is both the member that gets filled and the command's name,
			// so renaming the member changes the names that the tests look up.
			UI_COMMAND(AddMarker, "Add marker", "Cut the span under the playhead.", EUserInterfaceActionType::Button, FInputChord(EModifierKey::Shift, EKeys::M));
			UI_COMMAND(SyncNow, "Sync now", "Sync every marker.", EUserInterfaceActionType::Button, FInputChord(EModifierKey::Control | EModifierKey::Alt, EKeys::Y));
			// An empty chord leaves the command without a shortcut, so its input text is empty.
			UI_COMMAND(ShowIds, "Show ids", "Show the id overlay.", EUserInterfaceActionType::ToggleButton, FInputChord());
		}

		TSharedPtr<FUICommandInfo> AddMarker;
		TSharedPtr<FUICommandInfo> SyncNow;
		TSharedPtr<FUICommandInfo> ShowIds;
		// Static because the instance is destroyed on Unregister, while the count has to be
		// readable across instances.
		static int32 Registrations;
	};

	int32 FTestCommands::Registrations = 0;

	// Ties the registration to a scope so that a failed ASSERT, which returns early, still
	// unregisters the set. Don't nest two of these: the inner destructor would unregister the set
	// that the outer one still relies on.
	struct FScopedTestCommands
	{
		FScopedTestCommands() { FTestCommands::Register(); }
		~FScopedTestCommands() { FTestCommands::Unregister(); }
	};
}

TEST_F(FSlateTest, CommandSetsRegisterOnceWithLabelsDescriptionsAndChords)
{
	TArray<FName> Changed;
	// The delegate is static and outlives the test, while the lambda refers to a local array. The
	// handle is kept so that the binding can be removed before that array goes away.
	const FDelegateHandle Handle = FBindingContext::CommandsChanged.AddLambda([&Changed](const FBindingContext& Context) { Changed.Add(Context.GetContextName()); });
	// Other tests in the same process may already have raised the static count.
	FTestCommands::Registrations = 0;
	{
		FScopedTestCommands Commands;
		// A second Register() finds the existing instance and does nothing, so the count stays at
		// 1.
		FTestCommands::Register();
		EXPECT_EQ(FTestCommands::Registrations, 1);
		const FTestCommands& Set = FTestCommands::Get();
		EXPECT_EQ(Set.AddMarker->GetLabel().ToString(), TEXT("Add marker"));
		EXPECT_EQ(Set.AddMarker->GetDescription().ToString(), TEXT("Cut the span under the playhead."));
		EXPECT_EQ(Set.AddMarker->GetCommandName(), FName(TEXT("AddMarker")));
		EXPECT_EQ(Set.AddMarker->GetBindingContext(), FName(TEXT("StandInTest")));
		EXPECT_EQ(Set.AddMarker->GetIcon().GetStyleName(), FName(TEXT("StandInTest.AddMarker")));
		EXPECT_EQ(Set.AddMarker->GetInputText().ToString(), TEXT("Shift+M"));
		EXPECT_EQ(Set.SyncNow->GetInputText().ToString(), TEXT("Ctrl+Alt+Y"));
		EXPECT_TRUE(Set.ShowIds->GetInputText().IsEmpty());
		EXPECT_EQ(Set.ShowIds->GetUserInterfaceType(), EUserInterfaceActionType::ToggleButton);

		TArray<TSharedPtr<FUICommandInfo>> Infos;
		FInputBindingManager::Get().GetCommandInfosFromContext(FName(TEXT("StandInTest")), Infos);
		EXPECT_EQ(Infos.Num(), 3);
		// The last argument picks the chord currently bound to the command rather than its default
		// one.
		EXPECT_EQ(FInputBindingManager::Get().FindCommandInContext(FName(TEXT("StandInTest")), FInputChord(EModifierKey::Shift, EKeys::M), false), Set.AddMarker);
	}
	EXPECT_FALSE(FTestCommands::IsRegistered());
	EXPECT_FALSE(FInputBindingManager::Get().GetContextByName(FName(TEXT("StandInTest"))).IsValid());
	// One entry comes from registering and one from unregistering; the repeated Register() call
	// inside the scope adds none.
	EXPECT_EQ(Changed, (TArray<FName>{FName(TEXT("StandInTest")), FName(TEXT("StandInTest"))}));
	FBindingContext::CommandsChanged.Remove(Handle);
}

TEST_F(FSlateTest, CommandListsRunTheActionOfAMatchingChordWhenItMayRun)
{
	FScopedTestCommands Commands;
	const FTestCommands& Set = FTestCommands::Get();
	TSharedRef<FUICommandList> List = MakeShared<FUICommandList>();
	int32 Added = 0;
	int32 Synced = 0;
	bool bCanSync = false;
	List->MapAction(Set.AddMarker, FExecuteAction::CreateLambda([&Added] { ++Added; }));
	List->MapAction(Set.SyncNow, FExecuteAction::CreateLambda([&Synced] { ++Synced; }), FCanExecuteAction::CreateLambda([&bCanSync] { return bCanSync; }));

	// Added and Synced are running totals after the row, not changes made by it, so the rows
	// depend on their order.
	struct FRow
	{
		FKey Key;
		bool bShift;
		bool bCtrl;
		bool bAlt;
		bool bRepeat;
		bool bCanSyncNow;
		bool bRan;
		int32 Added;
		int32 Synced;
	};
	// Shift+M runs once. Then M without Shift, M with an extra Ctrl and a repeated Shift+M all
	// leave Added at 1, since the modifiers must match exactly and the action was mapped without
	// repeats. Ctrl+Alt+Y matches in both last rows but runs only in the one where bCanSync is
	// true.
	const FRow Rows[] = {
		{EKeys::M, true, false, false, false, false, true, 1, 0},
		{EKeys::M, false, false, false, false, false, false, 1, 0},
		{EKeys::M, true, true, false, false, false, false, 1, 0},
		{EKeys::M, true, false, false, true, false, false, 1, 0},
		{EKeys::Y, false, true, true, false, false, false, 1, 0},
		{EKeys::Y, false, true, true, false, true, true, 1, 1},
	};
	for (const FRow& Row : Rows)
	{
		bCanSync = Row.bCanSyncNow;
		// The arguments come in left and right pairs for Shift, Ctrl, Alt and Command, then Caps
		// Lock; only the left keys are used here.
		const FModifierKeysState Modifiers(Row.bShift, false, Row.bCtrl, false, Row.bAlt, false, false, false, false);
		EXPECT_EQ(List->ProcessCommandBindings(Row.Key, Modifiers, Row.bRepeat), Row.bRan) << Row.Key.ToString();
		EXPECT_EQ(Added, Row.Added);
		EXPECT_EQ(Synced, Row.Synced);
	}

	// A child list's actions are found through its parent; an unmapped command no longer runs.
	TSharedRef<FUICommandList> Parent = MakeShared<FUICommandList>();
	Parent->Append(List);
	EXPECT_TRUE(Parent->ExecuteAction(Set.AddMarker.ToSharedRef()));
	EXPECT_EQ(Added, 2);
	// Unmapped in the child after it was appended, so the parent's failure below shows that it
	// looks into the child at run time instead of holding a copy of its actions.
	List->UnmapAction(Set.AddMarker);
	EXPECT_FALSE(Parent->ExecuteAction(Set.AddMarker.ToSharedRef()));
	EXPECT_FALSE(List->IsActionMapped(Set.AddMarker));
}

TEST_F(FSlateTest, MenusAreReadEntryByEntryWithStatesEvaluatedAtReadTime)
{
	FScopedTestCommands Commands;
	const FTestCommands& Set = FTestCommands::Get();
	TSharedRef<FUICommandList> List = MakeShared<FUICommandList>();
	bool bCanAdd = true;
	bool bShowIds = false;
	int32 Adds = 0;
	TArray<FString> Ran;
	List->MapAction(Set.AddMarker, FExecuteAction::CreateLambda([&Adds] { ++Adds; }), FCanExecuteAction::CreateLambda([&bCanAdd] { return bCanAdd; }));
	// The unbound can-execute delegate means that the toggle may always run; the check state comes
	// from the third delegate.
	List->MapAction(Set.ShowIds, FExecuteAction::CreateLambda([&bShowIds] { bShowIds = !bShowIds; }), FCanExecuteAction(),
		FIsActionChecked::CreateLambda([&bShowIds] { return bShowIds; }));

	// The first argument asks for the menus to close once an entry is chosen; the list supplies
	// the actions for entries added by command alone.
	FMenuBuilder Builder(true, List);
	Builder.BeginSection(FName(TEXT("Markers")), FText::FromString(TEXT("Markers")));
	Builder.AddMenuEntry(Set.AddMarker);
	// The given text replaces the command's own label "Show ids" in this menu.
	Builder.AddMenuEntry(Set.ShowIds, NAME_None, FText::FromString(TEXT("Ids")));
	// This entry has no command behind it, so it brings its own action; its hook name is read back
	// below as the entry's Name.
	Builder.AddMenuEntry(FText::FromString(TEXT("Recapture")), FText::FromString(TEXT("Capture again.")), FSlateIcon(FAppStyle::GetAppStyleSetName(), FName(TEXT("Icons.Refresh"))),
		FUIAction(FExecuteAction::CreateLambda([&Ran] { Ran.Add(TEXT("Recapture")); })), FName(TEXT("RecaptureHook")));
	Builder.EndSection();
	Builder.AddSeparator();
	// The delegate logs its own call, which lets the end of the test tell when and how often the
	// sub-menu was built.
	Builder.AddSubMenu(FText::FromString(TEXT("Group as")), FText::FromString(TEXT("Pick a group.")), FNewMenuDelegate::CreateLambda([&Ran](FMenuBuilder& SubMenu) {
		Ran.Add(TEXT("built submenu"));
		SubMenu.AddMenuEntry(FText::FromString(TEXT("Rocks")), FText::GetEmpty(), FSlateIcon(), FUIAction(FExecuteAction::CreateLambda([&Ran] { Ran.Add(TEXT("Rocks")); })),
			NAME_None, EUserInterfaceActionType::RadioButton);
	}));
	Builder.AddWidget(SNew(STextBlock).Text(FText::FromString(TEXT("Inline"))), FText::FromString(TEXT("Label")));
	const TSharedRef<SWidget> Menu = Builder.MakeWidget();

	// The section heading and the separator count as entries too, which fixes the indices used
	// below: 0 heading, 1 Add marker, 2 Ids, 3 Recapture, 4 separator, 5 sub-menu, 6 widget.
	EXPECT_EQ(FStandInMenus::Describe(Menu), (TArray<FString>{TEXT("[Markers]"), TEXT("Add marker"), TEXT("Ids"), TEXT("Recapture"), TEXT("--"), TEXT("Group as"), TEXT("Label")}));
	TArray<FStandInMenuEntry> Entries = FStandInMenus::Read(Menu);
	ASSERT_EQ(Entries.Num(), 7);
	EXPECT_EQ(Entries[1].CommandName, FName(TEXT("AddMarker")));
	EXPECT_EQ(Entries[1].ToolTip.ToString(), TEXT("Cut the span under the playhead."));
	EXPECT_EQ(Entries[1].InputText.ToString(), TEXT("Shift+M"));
	EXPECT_EQ(Entries[1].SectionName, FName(TEXT("Markers")));
	EXPECT_TRUE(Entries[1].bEnabled);
	EXPECT_EQ(Entries[2].ActionType, EUserInterfaceActionType::ToggleButton);
	EXPECT_EQ(Entries[2].CheckState, ECheckBoxState::Unchecked);
	EXPECT_EQ(Entries[3].Icon.GetStyleName(), FName(TEXT("Icons.Refresh")));
	EXPECT_EQ(Entries[3].Name, FName(TEXT("RecaptureHook")));
	EXPECT_TRUE(Entries[5].bIsSubMenu);
	EXPECT_EQ(Entries[6].Type, EMultiBlockType::Widget);

	// States are read when the menu is read; a disabled entry does not run.
	bCanAdd = false;
	EXPECT_TRUE(FStandInMenus::RunEntry(Menu, TEXT("Ids")));
	// Entries is a snapshot, so the menu has to be read again to see the changed states.
	Entries = FStandInMenus::Read(Menu);
	EXPECT_FALSE(Entries[1].bEnabled);
	EXPECT_EQ(Entries[2].CheckState, ECheckBoxState::Checked);
	EXPECT_FALSE(FStandInMenus::RunEntry(Menu, TEXT("Add marker")));
	EXPECT_EQ(Adds, 0);

	// A sub-menu is built as it opens; running an entry of a pushed menu closes the menus.
	const TSharedPtr<SWidget> SubMenu = FStandInMenus::OpenSubMenu(Menu, TEXT("Group as"));
	ASSERT_TRUE(SubMenu.IsValid());
	EXPECT_EQ(FStandInMenus::Read(SubMenu.ToSharedRef())[0].ActionType, EUserInterfaceActionType::RadioButton);
	// Opens the sub-menu as a real popup, so that there is a menu for the next run to close.
	FSlateApplication::Get().PushMenu(SNew(STextBlock), FWidgetPath(), SubMenu.ToSharedRef(), FVector2D(0.0, 0.0), FPopupTransitionEffect(FPopupTransitionEffect::SubMenu));
	EXPECT_TRUE(FStandInMenus::RunEntry(SubMenu.ToSharedRef(), TEXT("Rocks")));
	EXPECT_TRUE(FStandInSlate::GetOpenMenus().IsEmpty());
	// "built submenu" appears once: reading the opened sub-menu and running its entry did not
	// build it again.
	EXPECT_EQ(Ran, (TArray<FString>{TEXT("built submenu"), TEXT("Rocks")}));

	// The entry widgets are real buttons: a click on "Recapture" runs it.
	FStandInSlate::LayOut(Menu, FVector2D(300.0, 300.0));
	const TSharedPtr<SWidget> RecaptureText = FStandInSlate::FindWidgetByText(Menu, TEXT("Recapture"));
	ASSERT_TRUE(RecaptureText.IsValid());
	// The search finds the text block inside the entry, so the click goes to the SButton above it.
	EXPECT_TRUE(FStandInSlate::Click(FStandInSlate::FindAncestorOfType(RecaptureText.ToSharedRef(), FName(TEXT("SButton"))).ToSharedRef()));
	EXPECT_EQ(Ran.Last(), TEXT("Recapture"));
}

TEST_F(FSlateTest, ToolbarsRecordButtonsCombosWidgetsAndStyleOverrides)
{
	FScopedTestCommands Commands;
	const FTestCommands& Set = FTestCommands::Get();
	TSharedRef<FUICommandList> List = MakeShared<FUICommandList>();
	List->MapAction(Set.SyncNow, FExecuteAction::CreateLambda([] {}));
	int32 MenusMade = 0;
	FString SendLabel = TEXT("Send");

	FToolBarBuilder Builder(List, FMultiBoxCustomization::None);
	Builder.BeginSection(FName(TEXT("Zizeva")));
	Builder.BeginStyleOverride(FName(TEXT("CalloutToolbar")));
	// The label is bound to a local instead of fixed, so the later change of SendLabel must show
	// in the next read.
	Builder.AddToolBarButton(Set.SyncNow, NAME_None, TAttribute<FText>::CreateLambda([&SendLabel] { return FText::FromString(SendLabel); }));
	Builder.EndStyleOverride();
	Builder.AddSeparator();
	// The content delegate makes a new menu per call and counts it. The closing true marks the
	// button as a simple combo box.
	Builder.AddComboButton(FUIAction(), FOnGetContent::CreateLambda([&MenusMade]() -> TSharedRef<SWidget> {
		++MenusMade;
		FMenuBuilder Menu(true, nullptr);
		Menu.AddMenuEntry(FText::FromString(TEXT("Project")), FText::GetEmpty(), FSlateIcon(), FUIAction());
		return Menu.MakeWidget();
	}), FText::FromString(TEXT("Options")), FText::FromString(TEXT("Send options")), TAttribute<FSlateIcon>(), true);
	Builder.AddWidget(SNew(STextBlock).Text(FText::FromString(TEXT("Status"))), FName(TEXT("ZizevaStatus")));
	Builder.EndSection();
	const TSharedRef<SWidget> Toolbar = Builder.MakeWidget();

	TArray<FStandInMenuEntry> Entries = FStandInMenus::Read(Toolbar);
	// The section was begun without heading text and adds no entry, unlike in the menu test, so
	// the button is at index 0 and the combo button at index 2.
	ASSERT_EQ(Entries.Num(), 4);
	EXPECT_EQ(Entries[0].Type, EMultiBlockType::ToolBarButton);
	EXPECT_EQ(Entries[0].Label.ToString(), TEXT("Send"));
	EXPECT_EQ(Entries[0].ToolTip.ToString(), TEXT("Sync every marker."));
	EXPECT_EQ(Entries[0].StyleNameOverride, FName(TEXT("CalloutToolbar")));
	EXPECT_EQ(Entries[1].Type, EMultiBlockType::Separator);
	EXPECT_EQ(Entries[2].Type, EMultiBlockType::ToolBarComboButton);
	EXPECT_TRUE(Entries[2].bSimpleComboBox);
	EXPECT_EQ(Entries[3].TutorialHighlightName, FName(TEXT("ZizevaStatus")));
	SendLabel = TEXT("Send → Board");
	EXPECT_EQ(FStandInMenus::Read(Toolbar)[0].Label.ToString(), TEXT("Send → Board"));

	// Opening twice shows that the menu is not cached: MenusMade goes to 1, then to 2.
	for (int32 Opening = 1; Opening <= 2; ++Opening)
	{
		const TSharedPtr<SWidget> Options = FStandInMenus::OpenSubMenu(Toolbar, 2);
		ASSERT_TRUE(Options.IsValid());
		EXPECT_EQ(FStandInMenus::Describe(Options.ToSharedRef()), (TArray<FString>{TEXT("Project")}));
		EXPECT_EQ(MenusMade, Opening);
	}
	FStandInSlate::LayOut(Toolbar, FVector2D(400.0, 30.0));
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Toolbar, TEXT("Status")).IsValid());
}

#undef LOCTEXT_NAMESPACE
