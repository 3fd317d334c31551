// Test controls of menus and toolbars: read a menu or toolbar widget entry by entry (labels, tooltips,
// icons, enabled and check states evaluated now), run an entry, and open a sub-menu or drop-down.
#pragma once

#include "CoreMinimal.h"
#include "Framework/Commands/UIAction.h"
#include "Framework/MultiBox/MultiBoxDefs.h"
#include "Textures/SlateIcon.h"

class SWidget;

struct FStandInMenuEntry
{
	EMultiBlockType Type = EMultiBlockType::None;
	/** The index to run or open the entry with. */
	int32 Index = INDEX_NONE;
	FName Name;
	FName SectionName;
	/** A heading's text, or an entry's label (the command's when not overridden). */
	FText Label;
	FText ToolTip;
	FSlateIcon Icon;
	/** The chord text shown beside a command entry. */
	FText InputText;
	EUserInterfaceActionType ActionType = EUserInterfaceActionType::Button;
	/** The command, for command entries. */
	FName CommandName;
	/** Whether the action may run now. */
	bool bEnabled = true;
	ECheckBoxState CheckState = ECheckBoxState::Unchecked;
	bool bVisible = true;
	bool bIsSubMenu = false;
	bool bSimpleComboBox = false;
	bool bShouldCloseWindowAfterMenuSelection = true;
	FName TutorialHighlightName;
	FName StyleNameOverride;
	TSharedPtr<SWidget> Widget;
};

struct SLATE_API FStandInMenus
{
	/** The entries of a menu or toolbar widget (made by a builder or by ToolMenus), in order; empty when the
	 *  widget is not one. */
	static TArray<FStandInMenuEntry> Read(const TSharedRef<SWidget>& MenuWidget);
	/** The first entry with that label (read now), or an entry of type None. */
	static FStandInMenuEntry FindEntry(const TSharedRef<SWidget>& MenuWidget, const FString& Label);
	/** Runs the entry as a click would: its action when it may run. Returns whether it ran. */
	static bool Run(const TSharedRef<SWidget>& MenuWidget, int32 EntryIndex);
	static bool RunEntry(const TSharedRef<SWidget>& MenuWidget, const FString& Label);
	/** Builds the menu of a sub-menu or combo-button entry as it opens; null for other entries. */
	static TSharedPtr<SWidget> OpenSubMenu(const TSharedRef<SWidget>& MenuWidget, int32 EntryIndex);
	static TSharedPtr<SWidget> OpenSubMenu(const TSharedRef<SWidget>& MenuWidget, const FString& Label);
	/** The labels of the entries and headings, with "--" for separators (a compact view for tests). */
	static TArray<FString> Describe(const TSharedRef<SWidget>& MenuWidget);
};
