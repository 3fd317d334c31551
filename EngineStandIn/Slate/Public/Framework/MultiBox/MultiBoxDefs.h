// Menus and toolbars as recorded blocks: a multibox is the list of blocks (section headings, entries,
// sub-menus, combo buttons, widgets, separators) that a builder added, each with its label, tooltip, icon,
// action or command and kind. Its widget (SMultiBoxWidget) shows the blocks as ordinary widgets; tests read
// the blocks themselves through FStandInMenus.
#pragma once

#include "CoreMinimal.h"
#include "Framework/Commands/UIAction.h"
#include "Framework/Commands/UICommandInfo.h"
#include "Framework/SlateDelegates.h"
#include "Layout/Visibility.h"
#include "Textures/SlateIcon.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

class FMenuBuilder;
class FUICommandList;
class ISlateStyle;

DECLARE_DELEGATE_OneParam(FNewMenuDelegate, FMenuBuilder&);

namespace EMultiBoxType
{
	enum Type : uint8
	{
		MenuBar,
		ToolBar,
		VerticalToolBar,
		SlimHorizontalToolBar,
		UniformToolBar,
		Menu,
		ButtonRow,
	};
}

enum class EMultiBlockType : uint8
{
	None,
	ButtonRow,
	EditableText,
	Heading,
	MenuEntry,
	Separator,
	ToolBarButton,
	ToolBarComboButton,
	Widget,
};

/** Whether users may customise a multibox (the stand-in keeps the name only). */
struct FMultiBoxCustomization
{
	SLATE_API static const FMultiBoxCustomization None;
	static FMultiBoxCustomization AllowCustomization(FName InCustomizationName) { return FMultiBoxCustomization(InCustomizationName); }

	explicit FMultiBoxCustomization(FName InCustomizationName) : CustomizationName(InCustomizationName) {}
	FName GetCustomizationName() const { return CustomizationName; }

private:
	FName CustomizationName;
};

/** One recorded block of a menu or toolbar. */
class SLATE_API FMultiBlock
{
public:
	EMultiBlockType Type = EMultiBlockType::None;
	/** The extension hook or entry name the block was added with. */
	FName ExtensionHook;
	/** The section the block belongs to (the last BeginSection before it). */
	FName SectionName;
	TAttribute<FText> Label;
	TAttribute<FText> ToolTip;
	TAttribute<FSlateIcon> Icon;
	/** Overrides of the command's texts and chord text. */
	TAttribute<FText> InputBindingOverride;
	FUIAction Action;
	TSharedPtr<const FUICommandInfo> Command;
	TSharedPtr<const FUICommandList> CommandList;
	EUserInterfaceActionType UserInterfaceActionType = EUserInterfaceActionType::Button;
	FName TutorialHighlightName;
	FName StyleNameOverride;
	TAttribute<EVisibility> Visibility;
	/** Sub-menus and combo buttons: how the menu is built when it opens. */
	FNewMenuDelegate SubMenuDelegate;
	FOnGetContent MenuContentGenerator;
	TSharedPtr<SWidget> EntryWidget;
	bool bIsSubMenu = false;
	bool bOpenSubMenuOnClick = false;
	bool bSimpleComboBox = false;
	bool bShouldCloseWindowAfterMenuSelection = true;
	bool bNoIndent = false;
	bool bSearchable = true;
	bool bNoPadding = false;
	EHorizontalAlignment WidgetHAlign = HAlign_Fill;

	/** The action that runs: a command's mapped action from the block's command list, else the block's own. */
	FUIAction GetResolvedAction() const;
	/** The label shown now: the override or own label, else the command's label. */
	FText GetResolvedLabel() const;
	FText GetResolvedToolTip() const;
	FSlateIcon GetResolvedIcon() const;
	/** The chord text shown beside the entry: the override, else the command's active chord. */
	FText GetResolvedInputText() const;
	EUserInterfaceActionType GetResolvedActionType() const;
	/** Shown unless the visibility attribute or the action's visibility says otherwise. */
	bool IsVisibleNow() const;
};

/** The blocks of one menu or toolbar. */
class SLATE_API FMultiBox : public TSharedFromThis<FMultiBox>
{
public:
	FMultiBox(EMultiBoxType::Type InType, bool bInShouldCloseWindowAfterMenuSelection, const ISlateStyle* InStyleSet, FName InMenuName, bool bInSearchable)
		: Type(InType), bShouldCloseWindowAfterMenuSelection(bInShouldCloseWindowAfterMenuSelection), StyleSet(InStyleSet), MenuName(InMenuName), bSearchable(bInSearchable)
	{
	}

	void AddMultiBlock(TSharedRef<const FMultiBlock> InBlock) { Blocks.Add(MoveTemp(InBlock)); }
	const TArray<TSharedRef<const FMultiBlock>>& GetBlocks() const { return Blocks; }
	EMultiBoxType::Type GetType() const { return Type; }
	bool ShouldCloseWindowAfterMenuSelection() const { return bShouldCloseWindowAfterMenuSelection; }
	const ISlateStyle* GetStyleSet() const { return StyleSet; }
	FName GetMenuName() const { return MenuName; }
	bool IsSearchable() const { return bSearchable; }
	bool IsInMenu() const { return Type == EMultiBoxType::Menu; }

	TSharedRef<SWidget> MakeWidget();

private:
	EMultiBoxType::Type Type;
	bool bShouldCloseWindowAfterMenuSelection;
	const ISlateStyle* StyleSet;
	FName MenuName;
	bool bSearchable;
	TArray<TSharedRef<const FMultiBlock>> Blocks;
};

/** The widget of a multibox: its blocks as buttons, check boxes, combo buttons, headings and widgets. */
class SLATE_API SMultiBoxWidget : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SMultiBoxWidget) {}
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs, const TSharedRef<FMultiBox>& InMultiBox);

	TSharedRef<FMultiBox> GetMultiBox() const { return MultiBox.ToSharedRef(); }

	/** Runs the block at the index as a click on it would: its action when it may run (then the menu
	 *  that holds this widget closes when the menu closes after a selection), or opens its sub-menu or
	 *  drop-down. Returns whether something ran or opened. */
	bool ActivateBlock(int32 BlockIndex);
	/** Builds the content of a sub-menu or combo block as it opens. */
	TSharedPtr<SWidget> MakeBlockMenu(int32 BlockIndex) const;

private:
	TSharedRef<SWidget> MakeBlockWidget(int32 BlockIndex);
	TSharedRef<SWidget> MakeTaggedBlockWidget(int32 BlockIndex);

	TSharedPtr<FMultiBox> MultiBox;
};
