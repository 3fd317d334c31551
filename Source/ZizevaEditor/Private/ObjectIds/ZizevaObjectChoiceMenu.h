// The menu pieces that set how the object-id pass treats actors: the four top-level choices (automatic id,
// always, never, ungroup), the "Group as" submenu with the level's groups and "New group…", and the dialog
// that names a new group. The level editor's actor menu and the object-id panel build their entries from
// these. The choice lives on each actor as a tag; it is read and written only through the object rules.
#pragma once

#include "CoreMinimal.h"
#include "Framework/Commands/UIAction.h"
#include "Textures/SlateIcon.h"
#include "ObjectIds/ZizevaObjectRules.h"

class AActor;
class FMenuBuilder;

/** The actors a menu entry acts on, asked anew whenever an entry runs or is drawn. */
using FZizevaActorSource = TFunction<TArray<AActor*>()>;

/** One top-level choice of the menu. */
struct FZizevaObjectChoice
{
	/** The entry's name in a menu (its extension hook). */
	FName Id;
	EZizevaIdChoice Choice = EZizevaIdChoice::Automatic;
	FText Label;
	FText Tooltip;
};

namespace ZizevaObjectChoiceMenu
{
	/** Automatic, Always, Never and Single, in menu order. */
	TArray<FZizevaObjectChoice> GetChoices();

	/** The app-style icon of a choice. */
	FSlateIcon ChoiceIcon(EZizevaIdChoice Choice);

	/** "Group as" and the submenu's tooltip. */
	FText GroupAsLabel();
	FText GroupAsTooltip();

	/** Writes the choice (and group name, for Group) onto the source's actors as one undo step, then runs
	 *  OnChanged; enabled while the source has actors; checked when all of them hold the choice, undetermined
	 *  when some do. */
	FUIAction MakeChoiceAction(FZizevaActorSource GetActors, EZizevaIdChoice Choice, FString GroupName, TFunction<void()> OnChanged);

	/** One radio entry per group of the editor's level, then "New group…". */
	void BuildGroupAsMenu(FMenuBuilder& MenuBuilder, FZizevaActorSource GetActors, TFunction<void()> OnChanged);

	/** Asks for the name of a new group in a modal dialog; the confirmed name trimmed, else empty. */
	FString ShowNewGroupDialog();

	/** The name box's text can be confirmed: not blank, and short enough for a group tag. */
	bool CanConfirmGroupName(const FString& Name);
	/** Why a group name cannot be confirmed when it is too long for a group tag; empty otherwise. */
	FText GroupNameRefusal(const FString& Name);
}
