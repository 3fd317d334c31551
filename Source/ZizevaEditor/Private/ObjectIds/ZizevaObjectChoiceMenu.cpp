/*
 * Offers the ways an actor can get an object id as menu choices, and asks for a name when a new
 * group is wanted. The choice lives in the actors' tags: ChoiceCheckState reads it from there and
 * ApplyChoice writes it through ZizevaObjectRules. Callers pass a source of actors instead of a
 * list, so each check and click works on the actors of that moment. BuildGroupAsMenu lists the
 * known groups and adds an entry that opens ShowNewGroupDialog, whose empty result means that
 * nothing is applied.
 */
#include "ObjectIds/ZizevaObjectChoiceMenu.h"

#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/World.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "GameFramework/Actor.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"
#include "Shared/ZizevaDialog.h"
#include "Shared/ZizevaEditorSlate.h"
#include "Link/ZizevaLinkFlow.h"

#define LOCTEXT_NAMESPACE "ZizevaObjectChoiceMenu"

namespace
{
	TArray<AActor*> ReadActors(const FZizevaActorSource& GetActors)
	{
		// An unset source counts as no actors, which disables the actions.
		return GetActors ? GetActors() : TArray<AActor*>();
	}

	bool HasActors(const FZizevaActorSource& GetActors)
	{
		return ReadActors(GetActors).Num() > 0;
	}

	/** All of the actors hold the choice: Checked; some: Undetermined; none, or no actors: Unchecked. */
	ECheckBoxState ChoiceCheckState(const FZizevaActorSource& GetActors, EZizevaIdChoice Choice, const FString& GroupName)
	{
		const TArray<AActor*> Actors = ReadActors(GetActors);
		int32 Matching = 0;
		for (const AActor* Actor : Actors)
		{
			if (!Actor)
			{
				continue;
			}
			FString ActorGroup;
			const EZizevaIdChoice Held = ZizevaObjectRules::ChoiceFromTags(Actor->Tags, &ActorGroup);
			// The group name matters only for the Group choice. An actor in another group does not
			// match, and upper and lower case are treated as the same.
			if (Held == Choice && (Choice != EZizevaIdChoice::Group || ActorGroup.Equals(GroupName, ESearchCase::IgnoreCase)))
			{
				++Matching;
			}
		}
		// Tested before the comparison below, because with no actors 0 would equal 0 and the
		// choice would show as checked.
		if (Matching == 0)
		{
			return ECheckBoxState::Unchecked;
		}
		// With three actors, two of them set to Always, Always shows as undetermined; once the
		// third is set too, it shows as checked.
		return Matching == Actors.Num() ? ECheckBoxState::Checked : ECheckBoxState::Undetermined;
	}

	void ApplyChoice(const FZizevaActorSource& GetActors, EZizevaIdChoice Choice, const FString& GroupName, const TFunction<void()>& OnChanged)
	{
		const TArray<AActor*> Actors = ReadActors(GetActors);
		ZizevaObjectRules::SetObjectIdChoice(Actors, Choice, GroupName);
		// The callback is optional and runs after the tags are written, so it can read the new
		// choice.
		if (OnChanged)
		{
			OnChanged();
		}
	}
}

TArray<FZizevaObjectChoice> ZizevaObjectChoiceMenu::GetChoices()
{
	// Group is left out because it needs a name; BuildGroupAsMenu offers it.
	return {
		{FName(TEXT("ZizevaIdAutomatic")), EZizevaIdChoice::Automatic, LOCTEXT("IdAutomatic", "Automatic id"),
			LOCTEXT("IdAutomaticTip", "The capture gives an id by how much of the frame the actor fills, and by the project rules.")},
		{FName(TEXT("ZizevaIdAlways")), EZizevaIdChoice::Always, LOCTEXT("IdAlways", "Always give an id"),
			LOCTEXT("IdAlwaysTip", "The actor gets its own id whenever it shows in the frame. Adds the tag Zizeva.Always.")},
		{FName(TEXT("ZizevaIdNever")), EZizevaIdChoice::Never, LOCTEXT("IdNever", "Never give an id"),
			LOCTEXT("IdNeverTip", "The actor never lists and reads as background in the Object ID pass. It still hides what is behind it. Adds the tag Zizeva.Never.")},
		{FName(TEXT("ZizevaIdSingle")), EZizevaIdChoice::Single, LOCTEXT("IdSingle", "Ungroup"),
			LOCTEXT("IdSingleTip", "The actor lists on its own: no group rule, folder group or environment group takes it. Always and Never rules still apply. Adds the tag Zizeva.Single.")},
	};
}

FSlateIcon ZizevaObjectChoiceMenu::ChoiceIcon(EZizevaIdChoice Choice)
{
	switch (Choice)
	{
	case EZizevaIdChoice::Always: return ZizevaEditorSlate::AppIcon(TEXT("Icons.Visible"));
	case EZizevaIdChoice::Never: return ZizevaEditorSlate::AppIcon(TEXT("Icons.Hidden"));
	case EZizevaIdChoice::Group: return ZizevaEditorSlate::AppIcon(TEXT("Icons.GroupActors"));
	case EZizevaIdChoice::Single: return ZizevaEditorSlate::AppIcon(TEXT("Icons.Unlink"));
	// Covers Automatic.
	default: return ZizevaEditorSlate::AppIcon(TEXT("Icons.AutoFilter"));
	}
}

FText ZizevaObjectChoiceMenu::GroupAsLabel()
{
	return LOCTEXT("GroupAs", "Group as");
}

FText ZizevaObjectChoiceMenu::GroupAsTooltip()
{
	return LOCTEXT("GroupAsMenuTip", "List the selected actors as one object with one id. Adds the tag Zizeva.Group.<name>.");
}

FUIAction ZizevaObjectChoiceMenu::MakeChoiceAction(FZizevaActorSource GetActors, EZizevaIdChoice Choice, FString GroupName, TFunction<void()> OnChanged)
{
	// The lambdas capture by value because the menu runs them after this function has returned.
	FUIAction Action(
		FExecuteAction::CreateLambda([GetActors, Choice, GroupName, OnChanged]() { ApplyChoice(GetActors, Choice, GroupName, OnChanged); }),
		FCanExecuteAction::CreateLambda([GetActors]() { return HasActors(GetActors); }),
		FGetActionCheckState::CreateLambda([GetActors, Choice, GroupName]() { return ChoiceCheckState(GetActors, Choice, GroupName); }),
		EUIActionRepeatMode::RepeatDisabled);
	return Action;
}

void ZizevaObjectChoiceMenu::BuildGroupAsMenu(FMenuBuilder& MenuBuilder, FZizevaActorSource GetActors, TFunction<void()> OnChanged)
{
	// Without an editor the world is null, and it is passed on as such to ListGroupNames.
	const UWorld* World = GEditor ? GEditor->GetEditorWorldContext().World() : nullptr;
	for (const FString& Name : ZizevaObjectRules::ListGroupNames(World))
	{
		// The prefix keeps the entry names apart: a group called NewGroup becomes Group_NewGroup
		// and does not clash with the entry below.
		MenuBuilder.AddMenuEntry(FText::FromString(Name), FText::Format(LOCTEXT("GroupAsTip", "List the selected actors as part of {0}, with one id."), FText::FromString(Name)),
			ChoiceIcon(EZizevaIdChoice::Group), MakeChoiceAction(GetActors, EZizevaIdChoice::Group, Name, OnChanged), FName(*(TEXT("Group_") + Name)),
			EUserInterfaceActionType::RadioButton);
	}
	MenuBuilder.AddMenuEntry(LOCTEXT("NewGroup", "New group\u2026"), LOCTEXT("NewGroupTip", "Name a new group for the selected actors."), ZizevaEditorSlate::AppIcon(TEXT("Icons.Plus")),
		FUIAction(FExecuteAction::CreateLambda([GetActors, OnChanged]()
		{
			// The dialog is modal, so the name is ready when the call returns. The actors are read
			// only after that, in ApplyChoice.
			const FString Name = ShowNewGroupDialog();
			if (!Name.IsEmpty())
			{
				ApplyChoice(GetActors, EZizevaIdChoice::Group, Name, OnChanged);
			}
		}),
		FCanExecuteAction::CreateLambda([GetActors]() { return HasActors(GetActors); })),
		FName(TEXT("NewGroup")), EUserInterfaceActionType::Button);
}

bool ZizevaObjectChoiceMenu::CanConfirmGroupName(const FString& Name)
{
	// Measured without the outer spaces, since ShowNewGroupDialog returns the trimmed name. A name
	// of spaces alone counts as empty.
	const FString Trimmed = Name.TrimStartAndEnd();
	return !Trimmed.IsEmpty() && Trimmed.Len() <= ZizevaObjectRules::MaxGroupNameLength;
}

// Gives a reason only for a name that is too long. An empty name also disables the button, but
// without a text.
FText ZizevaObjectChoiceMenu::GroupNameRefusal(const FString& Name)
{
	return Name.TrimStartAndEnd().Len() > ZizevaObjectRules::MaxGroupNameLength
		? FText::Format(LOCTEXT("NewGroupTooLong", "The name is too long. Use at most {0} characters."), ZizevaObjectRules::MaxGroupNameLength)
		: FText::GetEmpty();
}

FString ZizevaObjectChoiceMenu::ShowNewGroupDialog()
{
	// Name and bConfirmed are shared with the lambdas of the widgets, which write to them while
	// the dialog is open. They are read here after it has closed.
	const TSharedRef<FString> Name = MakeShared<FString>();
	const TSharedRef<bool> bConfirmed = MakeShared<bool>(false);
	const TSharedRef<SWindow> Window = ZizevaLinkFlow::MakeDialogWindow(LOCTEXT("NewGroupTitle", "New Zizeva group"));
	// The window owns the content whose lambdas need it. A strong pointer in them would form a
	// cycle and keep the window alive.
	const TWeakPtr<SWindow> WeakWindow = Window;

	const auto Confirm = [Name, bConfirmed, WeakWindow]()
	{
		// Enter in the text box gets here without passing the button, so the button's enabled
		// state alone would not stop a bad name.
		if (!CanConfirmGroupName(*Name))
		{
			return;
		}
		*bConfirmed = true;
		if (const TSharedPtr<SWindow> Pinned = WeakWindow.Pin())
		{
			Pinned->RequestDestroyWindow();
		}
	};

	const TSharedRef<SEditableTextBox> NameBox = SNew(SEditableTextBox)
		.HintText(LOCTEXT("NewGroupHint", "Group name"))
		.OnTextChanged_Lambda([Name](const FText& Text) { *Name = Text.ToString(); })
		.OnTextCommitted_Lambda([Name, Confirm](const FText& Text, ETextCommit::Type CommitType)
		{
			*Name = Text.ToString();
			// The box also commits when it loses focus, for example on a click on Cancel. Only
			// Enter may confirm.
			if (CommitType == ETextCommit::OnEnter)
			{
				Confirm();
			}
		});

	const TSharedRef<SWidget> Body = SNew(SBox)
		.WidthOverride(320.f)
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight().Padding(0.f, 0.f, 0.f, 8.f)
			[
				SNew(STextBlock).Text(LOCTEXT("NewGroupPrompt", "The selected actors list as one object with this name."))
			]
			+ SVerticalBox::Slot().AutoHeight()
			[
				NameBox
			]
		];

	FZizevaDialogButton Group;
	Group.Label = LOCTEXT("NewGroupOk", "Group");
	Group.OnClicked = FOnClicked::CreateLambda([Confirm]()
	{
		Confirm();
		return FReply::Handled();
	});
	// Evaluated again while the dialog is open, so the button follows the text as it is typed.
	Group.IsEnabled = TAttribute<bool>::CreateLambda([Name]() { return CanConfirmGroupName(*Name); });
	// A name too long for a group tag is refused here, and the button says why.
	Group.ToolTip = TAttribute<FText>::CreateLambda([Name]() { return GroupNameRefusal(*Name); });
	FZizevaDialogButton Cancel;
	Cancel.Label = LOCTEXT("NewGroupCancel", "Cancel");
	Cancel.OnClicked = FOnClicked::CreateLambda([WeakWindow]()
	{
		if (const TSharedPtr<SWindow> Pinned = WeakWindow.Pin())
		{
			Pinned->RequestDestroyWindow();
		}
		return FReply::Handled();
	});

	Window->SetContent(ZizevaDialog::MakeDialogContent(Body, ZizevaDialog::MakeButtonRow(Group, Cancel)));
	Window->SetWidgetToFocusOnActivate(NameBox);
	// Returns once the window is closed. Cancel and the window's own close button leave bConfirmed
	// false, so the result is empty even if a name was typed.
	ZizevaLinkFlow::ShowModalDialog(Window, nullptr, nullptr);
	return *bConfirmed ? Name->TrimStartAndEnd() : FString();
}

#undef LOCTEXT_NAMESPACE
