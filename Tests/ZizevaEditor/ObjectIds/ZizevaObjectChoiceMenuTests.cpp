// The actor object-id choice menu: the four choices with their check states over a selection, the "Group as"
// submenu of the level's groups, what each entry writes (one undo step each), and the new-group dialog.
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Editor/TransBuffer.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInMenus.h"
#include "StandIn/StandInSlate.h"
#include "StandIn/StandInStringPrinters.h"
#include "StandIn/StandInWorlds.h"
#include "Styling/AppStyle.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/SWindow.h"
#include "ObjectIds/ZizevaObjectChoiceMenu.h"

#include <gtest/gtest.h>

namespace
{
	// Keeps the order of the tags, so the comparisons in the tests check order as well as content.
	TArray<FString> TagTexts(const AActor* Actor)
	{
		TArray<FString> Result;
		for (const FName& Tag : Actor->Tags)
		{
			Result.Add(Tag.ToString());
		}
		return Result;
	}

	/** An editor with a level whose actors carry tags, the Slate application, and a selection the menus read. */
	class FZizevaObjectChoiceMenuTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// The editor starts before Slate and TearDown stops them in reverse. The map is opened
			// last, because the group menu reads its groups from the level open in the editor.
			FStandInEditor::Start();
			FStandInSlate::Initialize();
			World = FStandInWorlds::CreateMap(TEXT("/Game/Maps/Choices"));
			FStandInEditor::OpenMap(World);
		}

		void TearDown() override
		{
			// The handler is set through a static function and would otherwise outlive the test
			// that installed it.
			FStandInSlate::SetModalWindowHandler(nullptr);
			FStandInSlate::Shutdown();
			FStandInEditor::Stop();
		}

		// Writes the tags straight into the actor, in the order given. Tests that count undo steps
		// take their starting count after spawning.
		AActor* Spawn(const TCHAR* Label, std::initializer_list<const TCHAR*> Tags)
		{
			AActor* Actor = FStandInWorlds::SpawnBox(World, Label, FVector::ZeroVector, FVector(50));
			for (const TCHAR* Tag : Tags)
			{
				Actor->Tags.Add(FName(Tag));
			}
			return Actor;
		}

		// The returned function reads Selection when it is called, not when the menu is built, and
		// hands out a copy. It captures the fixture, so it must not be used after the test ends.
		FZizevaActorSource Source()
		{
			return [this]() { return Selection; };
		}

		// The follow-up passed to the menu actions. Counting its runs shows whether an action
		// reported a change, apart from what it wrote.
		TFunction<void()> CountChanges()
		{
			return [this]() { ++Changes; };
		}

		/** The four choice entries as a menu, in GetChoices order. */
		TSharedRef<SWidget> ChoiceMenu()
		{
			FMenuBuilder Builder(true, nullptr);
			for (const FZizevaObjectChoice& Choice : ZizevaObjectChoiceMenu::GetChoices())
			{
				// The empty string fills the group name, which is not needed here: the entries are
				// Automatic, Always, Never and Single, and none of them is Group.
				Builder.AddMenuEntry(Choice.Label, Choice.Tooltip, ZizevaObjectChoiceMenu::ChoiceIcon(Choice.Choice),
					ZizevaObjectChoiceMenu::MakeChoiceAction(Source(), Choice.Choice, FString(), CountChanges()), Choice.Id, EUserInterfaceActionType::RadioButton);
			}
			return Builder.MakeWidget();
		}

		// Builds a new menu on each call, so groups added to the level since the last call show
		// up.
		TSharedRef<SWidget> GroupMenu()
		{
			FMenuBuilder Builder(true, nullptr);
			ZizevaObjectChoiceMenu::BuildGroupAsMenu(Builder, Source(), CountChanges());
			return Builder.MakeWidget();
		}

		/** The check states of the four choices: "C" checked, "U" undetermined, "-" unchecked. */
		std::string ChoiceStates()
		{
			// One character per entry in GetChoices order, that is Automatic, Always, Never,
			// Single. "UU--" thus means that the selection mixes automatic actors with Always
			// actors.
			std::string States;
			for (const FStandInMenuEntry& Entry : FStandInMenus::Read(ChoiceMenu()))
			{
				States += Entry.CheckState == ECheckBoxState::Checked ? 'C' : (Entry.CheckState == ECheckBoxState::Undetermined ? 'U' : '-');
			}
			return States;
		}

		// Tests compare this with an earlier reading, since spawning and setup may leave steps of
		// their own in the queue.
		int32 UndoSteps() const { return GEditor->Trans->GetQueueLength(); }

		UWorld* World = nullptr;
		// What the menus take as the selected actors. Tests assign it directly and may put a null
		// in it.
		TArray<AActor*> Selection;
		int32 Changes = 0;
	};
}

TEST_F(FZizevaObjectChoiceMenuTest, TheFourChoices)
{
	const TArray<FZizevaObjectChoice> Choices = ZizevaObjectChoiceMenu::GetChoices();
	// Stops the test on a wrong count, as the loop and the last check index into Choices.
	ASSERT_EQ(Choices.Num(), 4);
	const char* Ids[] = {"ZizevaIdAutomatic", "ZizevaIdAlways", "ZizevaIdNever", "ZizevaIdSingle"};
	const char* Labels[] = {"Automatic id", "Always give an id", "Never give an id", "Ungroup"};
	const EZizevaIdChoice Kinds[] = {EZizevaIdChoice::Automatic, EZizevaIdChoice::Always, EZizevaIdChoice::Never, EZizevaIdChoice::Single};
	const char* Icons[] = {"Icons.AutoFilter", "Icons.Visible", "Icons.Hidden", "Icons.Unlink"};
	for (int32 Index = 0; Index < 4; ++Index)
	{
		EXPECT_EQ(Choices[Index].Id, FName(Ids[Index]));
		EXPECT_EQ(Choices[Index].Choice, Kinds[Index]);
		EXPECT_EQ(Choices[Index].Label.ToString(), FString(Labels[Index]));
		EXPECT_FALSE(Choices[Index].Tooltip.IsEmpty());
		const FSlateIcon Icon = ZizevaObjectChoiceMenu::ChoiceIcon(Kinds[Index]);
		EXPECT_EQ(Icon.GetStyleSetName(), FAppStyle::GetAppStyleSetName());
		EXPECT_EQ(Icon.GetStyleName(), FName(Icons[Index]));
	}
	// Group has an icon although it is not one of the four choices; the "Group as" entries use it.
	EXPECT_EQ(ZizevaObjectChoiceMenu::ChoiceIcon(EZizevaIdChoice::Group).GetStyleName(), FName(TEXT("Icons.GroupActors")));
	// The value 9 matches none of the choices tested here and falls back to the icon of the
	// automatic choice.
	EXPECT_EQ(ZizevaObjectChoiceMenu::ChoiceIcon(EZizevaIdChoice(9)).GetStyleName(), FName(TEXT("Icons.AutoFilter")));
	EXPECT_EQ(ZizevaObjectChoiceMenu::GroupAsLabel().ToString(), TEXT("Group as"));
	EXPECT_EQ(ZizevaObjectChoiceMenu::GroupAsTooltip().ToString(), TEXT("List the selected actors as one object with one id. Adds the tag Zizeva.Group.<name>."));
	EXPECT_EQ(Choices[1].Tooltip.ToString(), TEXT("The actor gets its own id whenever it shows in the frame. Adds the tag Zizeva.Always."));
}

TEST_F(FZizevaObjectChoiceMenuTest, CheckStatesFollowTheSelection)
{
	// Gives the "Group as" menu a group entry, so that the second loop covers an existing group as
	// well as "New group…".
	Spawn(TEXT("Doors"), {TEXT("Zizeva.Group.Doors")});
	// No selection: every entry disabled and unchecked.
	for (const FStandInMenuEntry& Entry : FStandInMenus::Read(ChoiceMenu()))
	{
		EXPECT_FALSE(Entry.bEnabled) << Entry.Label.ToString();
		EXPECT_EQ(Entry.CheckState, ECheckBoxState::Unchecked);
	}
	for (const FStandInMenuEntry& Entry : FStandInMenus::Read(GroupMenu()))
	{
		EXPECT_FALSE(Entry.bEnabled) << Entry.Label.ToString();
		EXPECT_EQ(Entry.CheckState, ECheckBoxState::Unchecked);
	}

	struct FCase
	{
		std::initializer_list<std::initializer_list<const TCHAR*>> Actors;
		const char* States;
	};
	// The states show which tag wins. Never beats Always, and Single beats a group. A group tag
	// whose name is empty or only spaces counts as no tag, so the actor is automatic. An actor in
	// a real group matches none of the four, hence "----". With three actors holding three
	// different choices, each of those choices is undetermined.
	const FCase Cases[] = {
		{{{TEXT("Zizeva.Always")}, {}}, "UU--"},
		{{{TEXT("Zizeva.Never"), TEXT("Zizeva.Always")}}, "--C-"},
		{{{TEXT("Zizeva.Single"), TEXT("Zizeva.Group.Doors")}}, "---C"},
		{{{TEXT("Zizeva.Group.")}}, "C---"},
		{{{TEXT("Zizeva.Group.   ")}, {TEXT("Keep")}}, "C---"},
		{{{TEXT("Zizeva.Group.Doors")}}, "----"},
		{{{TEXT("Zizeva.Never")}, {TEXT("Zizeva.Always")}, {TEXT("Zizeva.Single")}}, "-UUU"},
	};
	// Runs on across the cases, so every actor gets its own label. In a failure message it is the
	// number of the last actor spawned, not the number of the case.
	int32 Count = 0;
	for (const FCase& Case : Cases)
	{
		// Only the selection is emptied; actors of earlier cases stay in the level and must not
		// affect the states.
		Selection.Reset();
		for (const std::initializer_list<const TCHAR*>& Tags : Case.Actors)
		{
			Selection.Add(Spawn(*FString::Printf(TEXT("Actor%d"), ++Count), Tags));
		}
		EXPECT_EQ(ChoiceStates(), Case.States) << Count;
	}
	// A null in the list never matches.
	Selection = {Spawn(TEXT("Lone"), {TEXT("Zizeva.Always")}), nullptr};
	// The null keeps Always from being checked, since not every entry holds it, yet it doesn't
	// count as an automatic actor either, so the first state stays "-".
	EXPECT_EQ(ChoiceStates(), "-U--");
}

TEST_F(FZizevaObjectChoiceMenuTest, GroupAsListsTheLevelsGroups)
{
	// With no groups in the level the menu still offers its one fixed entry, which the next line
	// reads by index.
	EXPECT_EQ(FStandInMenus::Describe(GroupMenu()).Num(), 1);
	const FStandInMenuEntry Alone = FStandInMenus::Read(GroupMenu())[0];
	EXPECT_EQ(Alone.Label.ToString(), TEXT("New group\u2026"));
	EXPECT_EQ(Alone.Name, FName(TEXT("NewGroup")));
	EXPECT_EQ(Alone.ActionType, EUserInterfaceActionType::Button);
	EXPECT_EQ(Alone.Icon.GetStyleName(), FName(TEXT("Icons.Plus")));

	// Spawned out of alphabetical order and in mixed case, so that the expected list can only come
	// from sorting.
	AActor* Beta = Spawn(TEXT("B"), {TEXT("Zizeva.Group.beta")});
	AActor* DoorsUpper = Spawn(TEXT("D1"), {TEXT("Zizeva.Group.Doors")});
	AActor* DoorsLower = Spawn(TEXT("D2"), {TEXT("Zizeva.Group.doors")});
	Spawn(TEXT("A"), {TEXT("Zizeva.Group.Alpha")});
	Spawn(TEXT("G"), {TEXT("Zizeva.Group.gamma")});
	// Single overrides the group tag, so Shadow is not listed as a group. The blank name on the
	// next actor isn't listed either.
	Spawn(TEXT("S"), {TEXT("Zizeva.Single"), TEXT("Zizeva.Group.Shadow")});
	Spawn(TEXT("E"), {TEXT("Zizeva.Group. ")});

	// One actor of Doors and one of beta: each group holds only part of the selection, so both
	// entries are undetermined below.
	Selection = {DoorsLower, Beta};
	const TArray<FStandInMenuEntry> Entries = FStandInMenus::Read(GroupMenu());
	TArray<FString> Labels;
	for (const FStandInMenuEntry& Entry : Entries)
	{
		Labels.Add(Entry.Label.ToString());
	}
	// Sorting ignores case, as "beta" comes before "Doors". The two spellings Doors and doors make
	// one entry, and "New group…" follows after the groups.
	EXPECT_EQ(Labels, TArray<FString>({TEXT("Alpha"), TEXT("beta"), TEXT("Doors"), TEXT("gamma"), TEXT("New group\u2026")}));
	const FStandInMenuEntry& Doors = Entries[2];
	EXPECT_EQ(Doors.Name, FName(TEXT("Group_Doors")));
	EXPECT_EQ(Doors.ActionType, EUserInterfaceActionType::RadioButton);
	EXPECT_EQ(Doors.ToolTip.ToString(), TEXT("List the selected actors as part of Doors, with one id."));
	EXPECT_EQ(Doors.Icon.GetStyleName(), FName(TEXT("Icons.GroupActors")));
	EXPECT_EQ(Doors.CheckState, ECheckBoxState::Undetermined);
	EXPECT_EQ(Entries[1].CheckState, ECheckBoxState::Undetermined);
	EXPECT_TRUE(Entries[4].bEnabled);
	// The actors spell the group differently but belong to the same one, so the entry is fully
	// checked.
	Selection = {DoorsUpper, DoorsLower};
	EXPECT_EQ(FStandInMenus::Read(GroupMenu())[2].CheckState, ECheckBoxState::Checked);

	// Without an editor there is no level and only "New group…".
	FStandInSlate::Shutdown();
	// Slate goes down before the editor and comes back after it, as in SetUp and TearDown. Both
	// run again at the end, so TearDown finds what it expects, but no map has been opened.
	FStandInEditor::Stop();
	FStandInEditor::Start();
	FStandInSlate::Initialize();
	// The old selection points to actors of the level that was open before the restart, so it is
	// dropped before the menu reads it.
	Selection.Reset();
	EXPECT_EQ(FStandInMenus::Read(GroupMenu()).Num(), 1);
}

TEST_F(FZizevaObjectChoiceMenuTest, EachChoiceWritesItsTagsInOneUndoStep)
{
	// Carries a tag that has nothing to do with object ids, to show that the choices leave such
	// tags in place.
	AActor* Keep = Spawn(TEXT("Keep"), {TEXT("Keep"), TEXT("Zizeva.Group.Doors")});
	// Holds three object-id tags at once; a single choice has to clear all of them.
	AActor* Other = Spawn(TEXT("Other"), {TEXT("Zizeva.Always"), TEXT("Zizeva.Never"), TEXT("Zizeva.Group.Old")});
	Selection = {Keep, Other};
	const int32 Before = UndoSteps();

	ASSERT_TRUE(FStandInMenus::RunEntry(ChoiceMenu(), TEXT("Ungroup")));
	// The group tag goes and the new tag is added after the tags that stay.
	EXPECT_EQ(TagTexts(Keep), TArray<FString>({TEXT("Keep"), TEXT("Zizeva.Single")}));
	EXPECT_EQ(TagTexts(Other), TArray<FString>({TEXT("Zizeva.Single")}));
	EXPECT_EQ(Changes, 1);
	// Two actors were written, yet the queue grew by one, so a single undo takes back the whole
	// choice.
	EXPECT_EQ(UndoSteps(), Before + 1);

	ASSERT_TRUE(FStandInMenus::RunEntry(ChoiceMenu(), TEXT("Automatic id")));
	EXPECT_EQ(TagTexts(Keep), TArray<FString>({TEXT("Keep")}));
	// Automatic has no tag of its own: choosing it only removes the others.
	EXPECT_EQ(TagTexts(Other).Num(), 0);

	// Moving actors between groups replaces the old group tag.
	AActor* Gate = Spawn(TEXT("Gate"), {TEXT("Zizeva.Group.Gates")});
	// Puts the group Doors into the level, as the menu lists existing groups only and the entry
	// could not be run otherwise.
	Spawn(TEXT("Door"), {TEXT("Zizeva.Group.Doors")});
	Selection = {Gate};
	const int32 BeforeMove = UndoSteps();
	ASSERT_TRUE(FStandInMenus::RunEntry(GroupMenu(), TEXT("Doors")));
	EXPECT_EQ(TagTexts(Gate), TArray<FString>({TEXT("Zizeva.Group.Doors")}));
	EXPECT_EQ(UndoSteps(), BeforeMove + 1);
	// Checks the step by the title shown to the user. Undoing must bring back the old group tag as
	// well as remove the new one.
	EXPECT_TRUE(FStandInEditor::UndoStep(TEXT("Set Zizeva object id")));
	EXPECT_EQ(TagTexts(Gate), TArray<FString>({TEXT("Zizeva.Group.Gates")}));

	// A choice every actor already holds still runs, writes nothing, and reports the change.
	Selection = {Keep};
	const int32 ChangesBefore = Changes;
	ASSERT_TRUE(FStandInMenus::RunEntry(ChoiceMenu(), TEXT("Automatic id")));
	EXPECT_EQ(TagTexts(Keep), TArray<FString>({TEXT("Keep")}));
	// The follow-up runs even though no tag changed, so callers can't take it as proof of a write.
	EXPECT_EQ(Changes, ChangesBefore + 1);

	// An unbound source and no follow-up: disabled, and running the action is harmless.
	const FUIAction Unbound = ZizevaObjectChoiceMenu::MakeChoiceAction(nullptr, EZizevaIdChoice::Always, FString(), nullptr);
	// With no source there are no actors to act on, so the entry behaves as it does with an empty
	// selection.
	EXPECT_FALSE(Unbound.CanExecute());
	EXPECT_EQ(Unbound.GetCheckState(), ECheckBoxState::Unchecked);
	Unbound.Execute();
	EXPECT_EQ(Unbound.RepeatMode, EUIActionRepeatMode::RepeatDisabled);
}

TEST_F(FZizevaObjectChoiceMenuTest, NewGroupFromTheDialog)
{
	AActor* Crate = Spawn(TEXT("Crate"), {TEXT("Keep")});
	Selection = {Crate};

	// Cancelled, or closed with a blank name: nothing is written and the follow-up does not run.
	FStandInSlate::SetModalWindowHandler([](const TSharedRef<SWindow>& Window)
	{
		const TSharedPtr<SWidget> Box = FStandInSlate::FindWidgetByType(Window, TEXT("SEditableTextBox"));
		// Types a valid name first, so that nothing but the cancelling can explain why no tag is
		// written.
		FStandInSlate::TypeText(Box.ToSharedRef(), TEXT("Crates"));
		// The search finds the text inside the button, so the button itself is reached by climbing
		// to the nearest SButton.
		FStandInSlate::Click(FStandInSlate::FindAncestorOfType(FStandInSlate::FindWidgetByText(Window, TEXT("Cancel")).ToSharedRef(), TEXT("SButton")).ToSharedRef());
		FStandInSlate::Tick();
	});
	ASSERT_TRUE(FStandInMenus::RunEntry(GroupMenu(), TEXT("New group\u2026")));
	EXPECT_EQ(TagTexts(Crate), TArray<FString>({TEXT("Keep")}));
	EXPECT_EQ(Changes, 0);

	// Replaces the first handler; the next dialog is confirmed with Enter instead.
	FStandInSlate::SetModalWindowHandler([](const TSharedRef<SWindow>& Window)
	{
		const TSharedPtr<SWidget> Box = FStandInSlate::FindWidgetByType(Window, TEXT("SEditableTextBox"));
		FStandInSlate::TypeText(Box.ToSharedRef(), TEXT("  Crates "));
		FStandInSlate::CommitText(Box.ToSharedRef(), ETextCommit::OnEnter);
		FStandInSlate::Tick();
	});
	const int32 Before = UndoSteps();
	ASSERT_TRUE(FStandInMenus::RunEntry(GroupMenu(), TEXT("New group\u2026")));
	// The spaces around the name are trimmed before the tag is made, so "  Crates " gives
	// Zizeva.Group.Crates.
	EXPECT_EQ(TagTexts(Crate), TArray<FString>({TEXT("Keep"), TEXT("Zizeva.Group.Crates")}));
	// One change in total: the cancelled run above added none.
	EXPECT_EQ(Changes, 1);
	EXPECT_EQ(UndoSteps(), Before + 1);
}

// Tests the dialog by itself. It only returns a name and touches no actor, so Slate is enough and
// no editor or level is started.
class FZizevaNewGroupDialogTest : public ::testing::Test
{
protected:
	void SetUp() override { FStandInSlate::Initialize(); }

	void TearDown() override
	{
		FStandInSlate::SetModalWindowHandler(nullptr);
		FStandInSlate::Shutdown();
	}

	/** Shows the dialog with a script that plays the user; the dialog's result. */
	FString Run(TFunction<void(const TSharedRef<SWindow>&, const TSharedRef<SWidget>& Box, const TSharedRef<SWidget>& Group)> Script)
	{
		// The handler must be in place before the dialog is shown, as it acts while the dialog is
		// open. It captures the fixture, which is why TearDown clears it.
		FStandInSlate::SetModalWindowHandler([this, Script](const TSharedRef<SWindow>& Window)
		{
			Title = Window->GetTitle().ToString();
			const TSharedPtr<SWidget> Box = FStandInSlate::FindWidgetByType(Window, TEXT("SEditableTextBox"));
			const TSharedPtr<SWidget> GroupText = FStandInSlate::FindWidgetByText(Window, TEXT("Group"));
			// A failed assertion leaves only this lambda, not the test, and the script is then
			// skipped.
			ASSERT_TRUE(Box.IsValid());
			ASSERT_TRUE(GroupText.IsValid());
			Script(Window, Box.ToSharedRef(), FStandInSlate::FindAncestorOfType(GroupText.ToSharedRef(), TEXT("SButton")).ToSharedRef());
			FStandInSlate::Tick();
		});
		return ZizevaObjectChoiceMenu::ShowNewGroupDialog();
	}

	// Kept from the open window, so that a test can check it after the dialog has closed.
	FString Title;
};

TEST_F(FZizevaNewGroupDialogTest, OpensEmptyWithTheHintAndFocusInTheBox)
{
	Run([](const TSharedRef<SWindow>& Window, const TSharedRef<SWidget>& Box, const TSharedRef<SWidget>& Group)
	{
		const TSharedRef<SEditableTextBox> TextBox = StaticCastSharedRef<SEditableTextBox>(Box);
		EXPECT_TRUE(TextBox->GetText().IsEmpty());
		EXPECT_EQ(TextBox->GetHintText().ToString(), TEXT("Group name"));
		// The focus may sit on the box or on the editable text inside it; both mean that the user
		// can type at once.
		EXPECT_TRUE(FSlateApplication::Get().GetKeyboardFocusedWidget() == Box || FSlateApplication::Get().GetKeyboardFocusedWidget() == TextBox->GetEditableText());
		EXPECT_FALSE(Group->IsEnabled());
		EXPECT_TRUE(FStandInSlate::FindWidgetByText(Window, TEXT("The selected actors list as one object with this name.")).IsValid());
		// The script confirms nothing, so it closes the window itself to end the dialog.
		Window->RequestDestroyWindow();
	});
	EXPECT_EQ(Title, TEXT("New Zizeva group"));
}

TEST_F(FZizevaNewGroupDialogTest, ConfirmingAndClosing)
{
	// Enter with a name around spaces: closed, trimmed.
	EXPECT_EQ(Run([](const TSharedRef<SWindow>&, const TSharedRef<SWidget>& Box, const TSharedRef<SWidget>&)
	{
		FStandInSlate::TypeText(Box, TEXT("  Doors "));
		FStandInSlate::CommitText(Box, ETextCommit::OnEnter);
	}), TEXT("Doors"));

	// Only spaces: "Group" stays disabled and Enter leaves the dialog open.
	EXPECT_EQ(Run([](const TSharedRef<SWindow>& Window, const TSharedRef<SWidget>& Box, const TSharedRef<SWidget>& Group)
	{
		FStandInSlate::TypeText(Box, TEXT("   "));
		EXPECT_FALSE(Group->IsEnabled());
		FStandInSlate::CommitText(Box, ETextCommit::OnEnter);
		// Lets a close that Enter might have requested take effect before the check that the
		// window is still open.
		FStandInSlate::Tick();
		EXPECT_FALSE(Window->IsBeingDestroyed());
		Window->RequestDestroyWindow();
	}), TEXT(""));

	// Cancel, or the window's own close, give nothing although a name was typed.
	EXPECT_EQ(Run([](const TSharedRef<SWindow>& Window, const TSharedRef<SWidget>& Box, const TSharedRef<SWidget>&)
	{
		FStandInSlate::TypeText(Box, TEXT("Doors"));
		FStandInSlate::Click(FStandInSlate::FindAncestorOfType(FStandInSlate::FindWidgetByText(Window, TEXT("Cancel")).ToSharedRef(), TEXT("SButton")).ToSharedRef());
	}), TEXT(""));
	EXPECT_EQ(Run([](const TSharedRef<SWindow>& Window, const TSharedRef<SWidget>& Box, const TSharedRef<SWidget>&)
	{
		FStandInSlate::TypeText(Box, TEXT("Doors"));
		Window->RequestDestroyWindow();
	}), TEXT(""));

	// Focus lost keeps the text; "Group" then confirms it.
	EXPECT_EQ(Run([](const TSharedRef<SWindow>&, const TSharedRef<SWidget>& Box, const TSharedRef<SWidget>& Group)
	{
		FStandInSlate::TypeText(Box, TEXT("Gates"));
		// A commit caused by losing focus must not confirm the dialog the way Enter does.
		FStandInSlate::CommitText(Box, ETextCommit::OnUserMovedFocus);
		EXPECT_TRUE(Group->IsEnabled());
		EXPECT_TRUE(FStandInSlate::Click(Group));
	}), TEXT("Gates"));
}

TEST_F(FZizevaNewGroupDialogTest, ANameTooLongForAGroupTagCannotBeConfirmed)
{
	// Exactly the allowed length, so that one more character is the first name to be refused.
	const FString Longest = FString::ChrN(ZizevaObjectRules::MaxGroupNameLength, TEXT('x'));
	// The length is measured after trimming: two added spaces would otherwise push this name over
	// the limit.
	EXPECT_TRUE(ZizevaObjectChoiceMenu::CanConfirmGroupName(TEXT(" ") + Longest + TEXT(" ")));
	EXPECT_FALSE(ZizevaObjectChoiceMenu::CanConfirmGroupName(Longest + TEXT("x")));
	// Longest can be captured by reference because Run returns only after the dialog has closed.
	EXPECT_EQ(Run([&Longest](const TSharedRef<SWindow>& Window, const TSharedRef<SWidget>& Box, const TSharedRef<SWidget>& Group)
	{
		FStandInSlate::TypeText(Box, Longest + TEXT("x"));
		EXPECT_FALSE(Group->IsEnabled());
		EXPECT_TRUE(FStandInSlate::GetToolTipText(Group).ToString().Contains(TEXT("too long")));
		FStandInSlate::CommitText(Box, ETextCommit::OnEnter);
		FStandInSlate::Tick();
		EXPECT_FALSE(Window->IsBeingDestroyed());
		// Shortens the name in the same open dialog: the button and its tooltip must follow the
		// text, with no new dialog needed. The result is exactly Longest, so this text replaces
		// the earlier one.
		FStandInSlate::TypeText(Box, Longest);
		EXPECT_TRUE(Group->IsEnabled());
		EXPECT_TRUE(FStandInSlate::GetToolTipText(Group).IsEmpty());
		EXPECT_TRUE(FStandInSlate::Click(Group));
	}), Longest);
}
