/*
 * Builds menus and toolbars as lists of blocks, turns them into Slate widgets and lets tests read
 * and run them. A builder's Add methods fill an FMultiBlock from NewBlock and append it to the
 * FMultiBox; MakeWidget then creates an SMultiBoxWidget with one child per block. The block's
 * index is the handle shared by widgets, clicks, ActivateBlock and FStandInMenus, so it must keep
 * matching the block order. Labels, states and actions are mostly resolved when asked for, so a
 * shown menu follows later changes to its command list.
 */
#include "Framework/Application/SlateApplication.h"
#include "Framework/Commands/UICommandList.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "Framework/MultiBox/MultiBoxDefs.h"
#include "StandIn/StandInMenus.h"
#include "StandIn/StandInSlate.h"
#include "Types/ISlateMetaData.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SSeparator.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

const FMultiBoxCustomization FMultiBoxCustomization::None(NAME_None);

// Blocks.

FUIAction FMultiBlock::GetResolvedAction() const
{
	// A block with a command ignores its own Action. The mapping is looked up on each call, so
	// mapping or unmapping the command later takes effect on existing blocks.
	if (Command.IsValid())
	{
		if (CommandList.IsValid())
		{
			if (const FUIAction* Mapped = CommandList->GetActionForCommand(Command))
			{
				return *Mapped;
			}
		}
		// A command nobody mapped cannot run.
		return FUIAction(FExecuteAction(), FCanExecuteAction::CreateLambda([] { return false; }));
	}
	return Action;
}

FText FMultiBlock::GetResolvedLabel() const
{
	// An override counts once it is set, even to empty text; only an unset one falls back to the
	// command's label. The tooltip and shortcut text follow the same rule.
	if (Label.IsSet())
	{
		return Label.Get();
	}
	return Command.IsValid() ? Command->GetLabel() : FText::GetEmpty();
}

FText FMultiBlock::GetResolvedToolTip() const
{
	if (ToolTip.IsSet())
	{
		return ToolTip.Get();
	}
	return Command.IsValid() ? Command->GetDescription() : FText::GetEmpty();
}

FSlateIcon FMultiBlock::GetResolvedIcon() const
{
	// Here an override that is set but holds an empty icon also falls back to the command's icon,
	// unlike the texts.
	if (Icon.IsSet() && Icon.Get().IsSet())
	{
		return Icon.Get();
	}
	return Command.IsValid() ? Command->GetIcon() : FSlateIcon();
}

FText FMultiBlock::GetResolvedInputText() const
{
	if (InputBindingOverride.IsSet())
	{
		return InputBindingOverride.Get();
	}
	return Command.IsValid() ? Command->GetInputText() : FText::GetEmpty();
}

EUserInterfaceActionType FMultiBlock::GetResolvedActionType() const
{
	// The command's type takes precedence; the block's own type matters only for entries made
	// straight from an action.
	return Command.IsValid() ? Command->GetUserInterfaceType() : UserInterfaceActionType;
}

bool FMultiBlock::IsVisibleNow() const
{
	// The block's own visibility can hide any kind of block, before its action is asked.
	if (Visibility.IsSet() && !Visibility.Get().IsVisible())
	{
		return false;
	}
	// Only these kinds run or depend on an action. An unmapped command resolves to an action
	// without a visibility delegate, so its entry stays visible but disabled.
	if (Type == EMultiBlockType::MenuEntry || Type == EMultiBlockType::ToolBarButton || Type == EMultiBlockType::ToolBarComboButton)
	{
		return GetResolvedAction().IsVisible().IsVisible();
	}
	return true;
}

// The multibox and its widget.

TSharedRef<SWidget> FMultiBox::MakeWidget()
{
	// Each call makes a fresh widget over the same blocks.
	TSharedRef<SMultiBoxWidget> Widget = SNew(SMultiBoxWidget, AsShared());
	return Widget;
}

void SMultiBoxWidget::Construct(const FArguments& InArgs, const TSharedRef<FMultiBox>& InMultiBox)
{
	MultiBox = InMultiBox;
	// Menus and vertical toolbars stack their blocks; the other types lay them out in a row.
	const bool bVertical = InMultiBox->GetType() == EMultiBoxType::Menu || InMultiBox->GetType() == EMultiBoxType::VerticalToolBar;
	if (bVertical)
	{
		TSharedRef<SVerticalBox> Box = SNew(SVerticalBox);
		// Hidden blocks get a widget too and are merely collapsed, so they can appear later
		// without a rebuild.
		for (int32 Index = 0; Index < InMultiBox->GetBlocks().Num(); ++Index)
		{
			Box->AddSlot().AutoHeight()[MakeTaggedBlockWidget(Index)];
		}
		ChildSlot[Box];
	}
	else
	{
		TSharedRef<SHorizontalBox> Box = SNew(SHorizontalBox);
		for (int32 Index = 0; Index < InMultiBox->GetBlocks().Num(); ++Index)
		{
			Box->AddSlot().AutoWidth()[MakeTaggedBlockWidget(Index)];
		}
		ChildSlot[Box];
	}
}

TSharedRef<SWidget> SMultiBoxWidget::MakeTaggedBlockWidget(int32 BlockIndex)
{
	// A block's widget carries its tutorial highlight name as its tag, so tutorials and automation find it.
	const TSharedRef<SWidget> Widget = MakeBlockWidget(BlockIndex);
	const FName HighlightName = MultiBox->GetBlocks()[BlockIndex]->TutorialHighlightName;
	if (!HighlightName.IsNone())
	{
		Widget->AddMetadata(MakeShared<FTagMetaData>(HighlightName));
	}
	return Widget;
}

TSharedRef<SWidget> SMultiBoxWidget::MakeBlockWidget(int32 BlockIndex)
{
	// The lambdas below capture this reference, which keeps the block alive as long as its
	// widgets.
	const TSharedRef<const FMultiBlock> Block = MultiBox->GetBlocks()[BlockIndex];
	// Weak, because the buttons that capture it are children of this widget; a strong reference
	// would form a cycle and neither would be freed.
	TWeakPtr<SMultiBoxWidget> WeakThis = StaticCastSharedRef<SMultiBoxWidget>(AsShared());
	// Evaluated by Slate as it needs it rather than once, so a block can come and go while the
	// menu is open.
	const auto Visibility = [Block]() { return Block->IsVisibleNow() ? EVisibility::Visible : EVisibility::Collapsed; };

	switch (Block->Type)
	{
	case EMultiBlockType::Heading:
		// A heading without text collapses, which hides the marker that FMenuBuilder::BeginSection
		// adds for an untitled section.
		return SNew(STextBlock).Text_Lambda([Block]() { return Block->Label.Get(); }).Visibility_Lambda([Block]() {
			return Block->Label.Get().IsEmpty() ? EVisibility::Collapsed : EVisibility::Visible;
		});
	case EMultiBlockType::Separator:
		// The line runs across the flow of blocks: horizontal between menu rows, upright between
		// toolbar buttons.
		return SNew(SSeparator).Orientation(MultiBox->IsInMenu() ? Orient_Horizontal : Orient_Vertical);
	case EMultiBlockType::Widget:
	{
		TSharedRef<SWidget> Content = Block->EntryWidget.IsValid() ? Block->EntryWidget.ToSharedRef() : SNullWidget::NullWidget;
		// Read once, here, because it decides the layout. A label that changes afterwards is not
		// picked up, unlike those of buttons.
		const FText Label = Block->Label.Get();
		if (Label.IsEmpty())
		{
			return SNew(SBox).Visibility_Lambda(Visibility).ToolTipText_Lambda([Block]() { return Block->ToolTip.Get(); })[Content];
		}
		return SNew(SHorizontalBox).Visibility_Lambda(Visibility)
			+ SHorizontalBox::Slot().AutoWidth()[SNew(STextBlock).Text(Label)]
			+ SHorizontalBox::Slot().FillWidth(1.0f)[Content];
	}
	case EMultiBlockType::ToolBarComboButton:
		// The button's action gives its enabled state and visibility, while the click opens the
		// menu. A simple combo box blanks the label and leaves the icon.
		return SNew(SComboButton)
			.Visibility_Lambda(Visibility)
			.ToolTipText_Lambda([Block]() { return Block->GetResolvedToolTip(); })
			.IsEnabled_Lambda([Block]() { return Block->GetResolvedAction().CanExecute(); })
			.OnGetMenuContent_Lambda([WeakThis, BlockIndex]() -> TSharedRef<SWidget> {
				TSharedPtr<SMultiBoxWidget> This = WeakThis.Pin();
				TSharedPtr<SWidget> Content = This.IsValid() ? This->MakeBlockMenu(BlockIndex) : TSharedPtr<SWidget>();
				// The delegate has to return a valid reference, so a menu that cannot be built
				// becomes the null widget.
				return Content.IsValid() ? Content.ToSharedRef() : SNullWidget::NullWidget;
			})
			.ButtonContent()
			[
				SNew(SHorizontalBox)
				+ SHorizontalBox::Slot().AutoWidth()[SNew(SImage).Image_Lambda([Block]() { return Block->GetResolvedIcon().GetIcon(); })]
				+ SHorizontalBox::Slot().AutoWidth()[SNew(STextBlock).Text_Lambda([Block]() { return Block->bSimpleComboBox ? FText::GetEmpty() : Block->GetResolvedLabel(); })]
			];
	case EMultiBlockType::MenuEntry:
	case EMultiBlockType::ToolBarButton:
	default:
	{
		const EUserInterfaceActionType ActionType = Block->GetResolvedActionType();
		TSharedRef<SHorizontalBox> Row = SNew(SHorizontalBox);
		// These three types show a check box in front of the row.
		if (ActionType == EUserInterfaceActionType::Check || ActionType == EUserInterfaceActionType::RadioButton || ActionType == EUserInterfaceActionType::ToggleButton)
		{
			// Shows the state only. Being invisible to hit tests, it lets the click through to the
			// button around it, which runs the action.
			Row->AddSlot().AutoWidth()[SNew(SCheckBox).IsChecked_Lambda([Block]() { return Block->GetResolvedAction().GetCheckState(); }).Visibility(EVisibility::HitTestInvisible)];
		}
		// A custom widget takes the place of icon, label and shortcut text, but the check box in
		// front stays.
		if (Block->EntryWidget.IsValid())
		{
			Row->AddSlot().FillWidth(1.0f)[Block->EntryWidget.ToSharedRef()];
		}
		else
		{
			Row->AddSlot().AutoWidth()[SNew(SImage).Image_Lambda([Block]() { return Block->GetResolvedIcon().GetIcon(); })];
			Row->AddSlot().FillWidth(1.0f)[SNew(STextBlock).Text_Lambda([Block]() { return Block->GetResolvedLabel(); })];
			Row->AddSlot().AutoWidth()[SNew(STextBlock).Text_Lambda([Block]() { return Block->GetResolvedInputText(); })];
		}
		// A submenu row is enabled even when its action cannot execute, since clicking it opens
		// the submenu and does not run the action.
		return SNew(SButton)
			.Visibility_Lambda(Visibility)
			.ToolTipText_Lambda([Block]() { return Block->GetResolvedToolTip(); })
			.IsEnabled_Lambda([Block]() { return Block->bIsSubMenu || Block->GetResolvedAction().CanExecute(); })
			.OnClicked_Lambda([WeakThis, BlockIndex]() {
				// Pins the widget for the length of the call, as the action may close the menu
				// that owns it.
				TSharedPtr<SMultiBoxWidget> This = WeakThis.Pin();
				if (This.IsValid())
				{
					This->ActivateBlock(BlockIndex);
				}
				return FReply::Handled();
			})
			[Row];
	}
	}
}

// Builds the content anew on each call and does not show it. ActivateBlock, the combo button and
// FStandInMenus::OpenSubMenu all get their menus here; null means there is nothing to open.
TSharedPtr<SWidget> SMultiBoxWidget::MakeBlockMenu(int32 BlockIndex) const
{
	if (!MultiBox->GetBlocks().IsValidIndex(BlockIndex))
	{
		return TSharedPtr<SWidget>();
	}
	const TSharedRef<const FMultiBlock> Block = MultiBox->GetBlocks()[BlockIndex];
	// For a submenu the builder delegate comes before the content generator, which serves combo
	// buttons.
	if (Block->bIsSubMenu && Block->SubMenuDelegate.IsBound())
	{
		// The submenu takes over the block's command list, so its entries resolve commands as the
		// parent's do. It also takes the block's closing flag and the parent's style set, or the
		// core style when there is none.
		FMenuBuilder SubMenuBuilder(Block->bShouldCloseWindowAfterMenuSelection, Block->CommandList, TSharedPtr<FExtender>(), false,
			MultiBox->GetStyleSet() != nullptr ? MultiBox->GetStyleSet() : &FCoreStyle::Get());
		Block->SubMenuDelegate.Execute(SubMenuBuilder);
		return SubMenuBuilder.MakeWidget();
	}
	if (Block->MenuContentGenerator.IsBound())
	{
		return Block->MenuContentGenerator.Execute();
	}
	return TSharedPtr<SWidget>();
}

// Does what a click on the block does: opens its menu or runs its action. False means that the
// index is out of range, the block cannot be activated, there was no menu content or the action
// did not run.
bool SMultiBoxWidget::ActivateBlock(int32 BlockIndex)
{
	if (!MultiBox->GetBlocks().IsValidIndex(BlockIndex))
	{
		return false;
	}
	const TSharedRef<const FMultiBlock> Block = MultiBox->GetBlocks()[BlockIndex];
	if (Block->bIsSubMenu || Block->Type == EMultiBlockType::ToolBarComboButton)
	{
		TSharedPtr<SWidget> Content = MakeBlockMenu(BlockIndex);
		if (!Content.IsValid() || !FSlateApplication::IsInitialized())
		{
			// Without a running Slate application nothing can be shown, so the result tells only
			// whether the menu could be built.
			return Content.IsValid();
		}
		// The menu is placed at the corner of the whole multibox, not of the single block.
		const FVector2D Location = GetCachedGeometry().GetAbsolutePosition();
		FSlateApplication::Get().PushMenu(AsShared(), FWidgetPath(), Content.ToSharedRef(), Location,
			FPopupTransitionEffect(Block->bIsSubMenu ? FPopupTransitionEffect::SubMenu : FPopupTransitionEffect::ComboButton));
		return true;
	}
	// Headings, separators and plain widgets have nothing to run.
	if (Block->Type != EMultiBlockType::MenuEntry && Block->Type != EMultiBlockType::ToolBarButton)
	{
		return false;
	}
	// A copy, so the action outlives any change that dismissing the menus makes to the command
	// list or the blocks.
	const FUIAction ResolvedAction = Block->GetResolvedAction();
	if (!ResolvedAction.CanExecute())
	{
		return false;
	}
	// The menus close only if both the multibox and this block ask for it; toolbars never get
	// here. Dismissal comes before the action, so a menu the action opens is not closed along with
	// the old ones.
	if (MultiBox->IsInMenu() && MultiBox->ShouldCloseWindowAfterMenuSelection() && Block->bShouldCloseWindowAfterMenuSelection && FSlateApplication::IsInitialized())
	{
		FSlateApplication::Get().DismissAllMenus();
	}
	// Execute asks CanExecute once more, so an action that dismissing the menus has disabled does
	// not run.
	return ResolvedAction.Execute();
}

// Builders.

FMultiBoxBuilder::FMultiBoxBuilder(const EMultiBoxType::Type InType, FMultiBoxCustomization InCustomization, const bool bInShouldCloseWindowAfterMenuSelection,
	const TSharedPtr<const FUICommandList>& InCommandList, TSharedPtr<FExtender> InExtender, FName InTutorialHighlightName, FName InMenuName,
	const ISlateStyle* InStyleSet, bool bInSearchable)
	: MultiBox(MakeShared<FMultiBox>(InType, bInShouldCloseWindowAfterMenuSelection, InStyleSet, InMenuName, bInSearchable))
{
	// The stacks start with the caller's list and extender, either of which may be null. NewBlock
	// takes its command list from the top of the stack.
	CommandListStack.Add(InCommandList);
	ExtenderStack.Add(InExtender);
}

TSharedRef<SWidget> FMultiBoxBuilder::MakeWidget()
{
	return MultiBox->MakeWidget();
}

// Starts a block with the builder's state at this moment: current section, top command list and
// closing flag. Changing these later does not affect blocks already made. The block is not yet
// part of the multibox; the caller fills it in and passes it to AddBlock.
TSharedRef<FMultiBlock> FMultiBoxBuilder::NewBlock(EMultiBlockType InType, FName InExtensionHook)
{
	TSharedRef<FMultiBlock> Block = MakeShared<FMultiBlock>();
	Block->Type = InType;
	Block->ExtensionHook = InExtensionHook;
	Block->SectionName = CurrentSection;
	Block->CommandList = GetTopCommandList();
	Block->bShouldCloseWindowAfterMenuSelection = MultiBox->ShouldCloseWindowAfterMenuSelection();
	return Block;
}

FBaseMenuBuilder::FBaseMenuBuilder(const EMultiBoxType::Type InType, const bool bInShouldCloseWindowAfterMenuSelection, TSharedPtr<const FUICommandList> InCommandList,
	bool bInCloseSelfOnly, TSharedPtr<FExtender> InExtender, const ISlateStyle* InStyleSet, FName InTutorialHighlightName, FName InMenuName, bool bInSearchable)
	: FMultiBoxBuilder(InType, FMultiBoxCustomization::None, bInShouldCloseWindowAfterMenuSelection, InCommandList, InExtender, InTutorialHighlightName, InMenuName, InStyleSet,
		  bInSearchable)
	, bCloseSelfOnly(bInCloseSelfOnly)
{
}

// For entries that belong to a command. The overrides are stored as given, since an unset label or
// tooltip is the sign to use the command's own text.
void FBaseMenuBuilder::AddMenuEntry(const TSharedPtr<const FUICommandInfo> InCommand, FName InExtensionHook, const TAttribute<FText>& InLabelOverride,
	const TAttribute<FText>& InToolTipOverride, const FSlateIcon& InIconOverride, FName InTutorialHighlightName, const TAttribute<EVisibility>& InVisibility)
{
	TSharedRef<FMultiBlock> Block = NewBlock(EMultiBlockType::MenuEntry, InExtensionHook);
	Block->Command = InCommand;
	Block->Label = InLabelOverride;
	Block->ToolTip = InToolTipOverride;
	// An empty icon leaves the attribute unset, so the command's icon is used.
	if (InIconOverride.IsSet())
	{
		Block->Icon = InIconOverride;
	}
	Block->TutorialHighlightName = InTutorialHighlightName;
	Block->Visibility = InVisibility;
	AddBlock(Block);
}

// For entries without a command, whose action, texts and check type all come from the caller.
void FBaseMenuBuilder::AddMenuEntry(const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip, const FSlateIcon& InIcon, const FUIAction& UIAction,
	FName InExtensionHook, const EUserInterfaceActionType UserInterfaceActionType, FName InTutorialHighlightName, const TAttribute<FText>& InInputBindingOverride,
	const TAttribute<EVisibility>& InVisibility)
{
	TSharedRef<FMultiBlock> Block = NewBlock(EMultiBlockType::MenuEntry, InExtensionHook);
	// An unset attribute becomes a set, empty one, so the block always has a text of its own. The
	// same is done for labels and tooltips in the other methods that take no command.
	Block->Label = InLabel.IsSet() ? InLabel : TAttribute<FText>(FText::GetEmpty());
	Block->ToolTip = InToolTip.IsSet() ? InToolTip : TAttribute<FText>(FText::GetEmpty());
	Block->Icon = InIcon;
	Block->Action = UIAction;
	Block->UserInterfaceActionType = UserInterfaceActionType;
	Block->TutorialHighlightName = InTutorialHighlightName;
	Block->InputBindingOverride = InInputBindingOverride;
	Block->Visibility = InVisibility;
	AddBlock(Block);
}

void FBaseMenuBuilder::AddMenuEntry(const FUIAction& UIAction, const TSharedRef<SWidget> Contents, const FName& InExtensionHook, const TAttribute<FText>& InToolTip,
	const EUserInterfaceActionType UserInterfaceActionType, FName InTutorialHighlightName, const TAttribute<EVisibility>& InVisibility)
{
	TSharedRef<FMultiBlock> Block = NewBlock(EMultiBlockType::MenuEntry, InExtensionHook);
	// Contents stands in for the text, so the entry has an empty label. Tests reach it more surely
	// by index than by label.
	Block->Label = FText::GetEmpty();
	Block->ToolTip = InToolTip.IsSet() ? InToolTip : TAttribute<FText>(FText::GetEmpty());
	Block->Action = UIAction;
	Block->EntryWidget = Contents;
	Block->UserInterfaceActionType = UserInterfaceActionType;
	Block->TutorialHighlightName = InTutorialHighlightName;
	Block->Visibility = InVisibility;
	AddBlock(Block);
}

FMenuBuilder::FMenuBuilder(const bool bInShouldCloseWindowAfterMenuSelection, TSharedPtr<const FUICommandList> InCommandList, TSharedPtr<FExtender> InExtender,
	const bool bCloseSelfOnly, const ISlateStyle* InStyleSet, bool bInSearchable, FName InMenuName, bool bInRecursivelySearchable)
	: FBaseMenuBuilder(EMultiBoxType::Menu, bInShouldCloseWindowAfterMenuSelection, InCommandList, bCloseSelfOnly, InExtender, InStyleSet, NAME_None, InMenuName, bInSearchable)
{
}

void FMenuBuilder::BeginSection(FName InExtensionHook, const TAttribute<FText>& InHeadingText)
{
	// Set before NewBlock, so that the heading itself counts as part of its section.
	CurrentSection = InExtensionHook;
	TSharedRef<FMultiBlock> Block = NewBlock(EMultiBlockType::Heading, InExtensionHook);
	// The heading is added even without text: its block still marks where the section starts and
	// carries the extension hook.
	Block->Label = InHeadingText.IsSet() ? InHeadingText : TAttribute<FText>(FText::GetEmpty());
	AddBlock(Block);
}

void FMenuBuilder::EndSection()
{
	// Goes back to no section at all, not to an enclosing one, so sections do not nest.
	CurrentSection = NAME_None;
}

void FMenuBuilder::AddSeparator(FName InExtensionHook)
{
	AddBlock(NewBlock(EMultiBlockType::Separator, InExtensionHook));
}

void FMenuBuilder::AddSubMenu(const TAttribute<FText>& InMenuLabel, const TAttribute<FText>& InToolTip, const FNewMenuDelegate& InSubMenu, const FUIAction& InUIAction,
	FName InExtensionHook, const EUserInterfaceActionType InUserInterfaceActionType, const bool bInOpenSubMenuOnClick, const FSlateIcon& InIcon,
	const bool bInShouldCloseWindowAfterMenuSelection)
{
	TSharedRef<FMultiBlock> Block = NewBlock(EMultiBlockType::MenuEntry, InExtensionHook);
	Block->Label = InMenuLabel;
	Block->ToolTip = InToolTip.IsSet() ? InToolTip : TAttribute<FText>(FText::GetEmpty());
	Block->SubMenuDelegate = InSubMenu;
	// Never executed, because activating a submenu block opens the menu. The action still supplies
	// the row's check state and visibility.
	Block->Action = InUIAction;
	Block->UserInterfaceActionType = InUserInterfaceActionType;
	Block->bOpenSubMenuOnClick = bInOpenSubMenuOnClick;
	Block->Icon = InIcon;
	// Replaces the multibox default copied by NewBlock. MakeBlockMenu hands this value to the
	// submenu's builder, so it governs the entries inside.
	Block->bShouldCloseWindowAfterMenuSelection = bInShouldCloseWindowAfterMenuSelection;
	// This flag makes ActivateBlock open a menu instead of running an action, and keeps the row
	// enabled.
	Block->bIsSubMenu = true;
	AddBlock(Block);
}

void FMenuBuilder::AddSubMenu(const TAttribute<FText>& InMenuLabel, const TAttribute<FText>& InToolTip, const FNewMenuDelegate& InSubMenu, const bool bInOpenSubMenuOnClick,
	const FSlateIcon& InIcon, const bool bInShouldCloseWindowAfterMenuSelection, FName InExtensionHook, FName InTutorialHighlightName)
{
	// Without an action the row keeps the block's default one; the submenu delegate does the work.
	TSharedRef<FMultiBlock> Block = NewBlock(EMultiBlockType::MenuEntry, InExtensionHook);
	Block->Label = InMenuLabel;
	Block->ToolTip = InToolTip.IsSet() ? InToolTip : TAttribute<FText>(FText::GetEmpty());
	Block->SubMenuDelegate = InSubMenu;
	Block->bOpenSubMenuOnClick = bInOpenSubMenuOnClick;
	Block->Icon = InIcon;
	Block->bShouldCloseWindowAfterMenuSelection = bInShouldCloseWindowAfterMenuSelection;
	Block->TutorialHighlightName = InTutorialHighlightName;
	Block->bIsSubMenu = true;
	AddBlock(Block);
}

void FMenuBuilder::AddSubMenu(const TSharedRef<SWidget> InContents, const FNewMenuDelegate& InSubMenu, const bool bInOpenSubMenuOnClick,
	const bool bInShouldCloseWindowAfterMenuSelection)
{
	TSharedRef<FMultiBlock> Block = NewBlock(EMultiBlockType::MenuEntry, NAME_None);
	Block->Label = FText::GetEmpty();
	// The widget is the whole row, so no label, icon or shortcut is drawn beside it.
	Block->EntryWidget = InContents;
	Block->SubMenuDelegate = InSubMenu;
	Block->bOpenSubMenuOnClick = bInOpenSubMenuOnClick;
	Block->bShouldCloseWindowAfterMenuSelection = bInShouldCloseWindowAfterMenuSelection;
	Block->bIsSubMenu = true;
	AddBlock(Block);
}

void FMenuBuilder::AddWidget(TSharedRef<SWidget> InWidget, const FText& Label, bool bNoIndent, bool bSearchable, const TAttribute<FText>& InToolTipText)
{
	TSharedRef<FMultiBlock> Block = NewBlock(EMultiBlockType::Widget, NAME_None);
	// With a label, MakeBlockWidget puts the text in front of the widget; with an empty one the
	// widget stands alone.
	Block->Label = Label;
	Block->ToolTip = InToolTipText.IsSet() ? InToolTipText : TAttribute<FText>(FText::GetEmpty());
	Block->EntryWidget = InWidget;
	Block->bNoIndent = bNoIndent;
	Block->bSearchable = bSearchable;
	AddBlock(Block);
}

// Passes false for closing after a selection, and NewBlock copies that into each toolbar block.
FToolBarBuilder::FToolBarBuilder(TSharedPtr<const FUICommandList> InCommandList, FMultiBoxCustomization InCustomization, TSharedPtr<FExtender> InExtender,
	const bool InForceSmallIcons)
	: FMultiBoxBuilder(EMultiBoxType::ToolBar, InCustomization, false, InCommandList, InExtender)
	, bForceSmallIcons(InForceSmallIcons)
{
}

void FToolBarBuilder::BeginSection(FName InExtensionHook, bool bInSectionShouldHaveSeparator)
{
	// Only names the section for the blocks that follow. Unlike the menu builder, this adds no
	// heading block, so block indices do not shift.
	CurrentSection = InExtensionHook;
}

void FToolBarBuilder::EndSection()
{
	CurrentSection = NAME_None;
}

// The command form: label, tooltip and icon left unset come from the command, and the action from
// the command list.
void FToolBarBuilder::AddToolBarButton(const TSharedPtr<const FUICommandInfo> InCommand, FName InExtensionHook, const TAttribute<FText>& InLabelOverride,
	const TAttribute<FText>& InToolTipOverride, const TAttribute<FSlateIcon>& InIconOverride, FName InTutorialHighlightName, FNewMenuDelegate InCustomMenuDelegate,
	TAttribute<EVisibility> InVisibilityOverride)
{
	TSharedRef<FMultiBlock> Block = NewBlock(EMultiBlockType::ToolBarButton, InExtensionHook);
	Block->Command = InCommand;
	Block->Label = InLabelOverride;
	Block->ToolTip = InToolTipOverride;
	Block->Icon = InIconOverride;
	Block->TutorialHighlightName = InTutorialHighlightName;
	Block->Visibility = InVisibilityOverride;
	// The style override in force now is stored with the block, so it has to be set before the
	// button is added.
	Block->StyleNameOverride = StyleOverride;
	AddBlock(Block);
}

void FToolBarBuilder::AddToolBarButton(const FUIAction& InAction, FName InExtensionHook, const TAttribute<FText>& InLabelOverride, const TAttribute<FText>& InToolTipOverride,
	const TAttribute<FSlateIcon>& InIconOverride, const EUserInterfaceActionType UserInterfaceActionType, FName InTutorialHighlightName,
	TAttribute<EVisibility> InVisibilityOverride)
{
	// The action form: no command is set, so the block uses InAction directly and never consults
	// the command list.
	TSharedRef<FMultiBlock> Block = NewBlock(EMultiBlockType::ToolBarButton, InExtensionHook);
	Block->Action = InAction;
	Block->Label = InLabelOverride.IsSet() ? InLabelOverride : TAttribute<FText>(FText::GetEmpty());
	Block->ToolTip = InToolTipOverride.IsSet() ? InToolTipOverride : TAttribute<FText>(FText::GetEmpty());
	Block->Icon = InIconOverride;
	Block->UserInterfaceActionType = UserInterfaceActionType;
	Block->TutorialHighlightName = InTutorialHighlightName;
	Block->Visibility = InVisibilityOverride;
	Block->StyleNameOverride = StyleOverride;
	AddBlock(Block);
}

void FToolBarBuilder::AddComboButton(const FUIAction& InAction, const FOnGetContent& InMenuContentGenerator, const TAttribute<FText>& InLabelOverride,
	const TAttribute<FText>& InToolTipOverride, const TAttribute<FSlateIcon>& InIconOverride, bool bInSimpleComboBox, FName InTutorialHighlightName,
	TAttribute<EVisibility> InVisibilityOverride)
{
	TSharedRef<FMultiBlock> Block = NewBlock(EMultiBlockType::ToolBarComboButton, NAME_None);
	// Not run on a click, which opens the generated menu instead. It decides whether the button is
	// enabled and visible.
	Block->Action = InAction;
	// Called each time the menu opens, so the content can differ from one opening to the next.
	Block->MenuContentGenerator = InMenuContentGenerator;
	Block->Label = InLabelOverride.IsSet() ? InLabelOverride : TAttribute<FText>(FText::GetEmpty());
	Block->ToolTip = InToolTipOverride.IsSet() ? InToolTipOverride : TAttribute<FText>(FText::GetEmpty());
	Block->Icon = InIconOverride;
	Block->bSimpleComboBox = bInSimpleComboBox;
	Block->TutorialHighlightName = InTutorialHighlightName;
	Block->Visibility = InVisibilityOverride;
	Block->StyleNameOverride = StyleOverride;
	AddBlock(Block);
}

void FToolBarBuilder::AddToolBarWidget(TSharedRef<SWidget> InWidget, const TAttribute<FText>& InLabel, FName InTutorialHighlightName, bool bSearchable)
{
	TSharedRef<FMultiBlock> Block = NewBlock(EMultiBlockType::Widget, NAME_None);
	// The label is drawn in front of the widget, and its text is fixed when the multibox widget is
	// built.
	Block->Label = InLabel.IsSet() ? InLabel : TAttribute<FText>(FText::GetEmpty());
	Block->EntryWidget = InWidget;
	Block->TutorialHighlightName = InTutorialHighlightName;
	Block->bSearchable = bSearchable;
	AddBlock(Block);
}

void FToolBarBuilder::AddWidget(TSharedRef<SWidget> InWidget, FName InTutorialHighlightName, bool bSearchable, EHorizontalAlignment InAlignment,
	FNewMenuDelegate InCustomMenuDelegate, TAttribute<EVisibility> InVisibilityOverride)
{
	TSharedRef<FMultiBlock> Block = NewBlock(EMultiBlockType::Widget, NAME_None);
	// No caption here; the other widget method takes one.
	Block->Label = FText::GetEmpty();
	Block->EntryWidget = InWidget;
	Block->TutorialHighlightName = InTutorialHighlightName;
	Block->bSearchable = bSearchable;
	Block->WidgetHAlign = InAlignment;
	Block->Visibility = InVisibilityOverride;
	AddBlock(Block);
}

void FToolBarBuilder::AddSeparator(FName InExtensionHook)
{
	TSharedRef<FMultiBlock> Block = NewBlock(EMultiBlockType::Separator, InExtensionHook);
	Block->StyleNameOverride = StyleOverride;
	AddBlock(Block);
}

// Test controls.

namespace
{
	TSharedPtr<SMultiBoxWidget> FindMultiBoxWidget(const TSharedRef<SWidget>& MenuWidget)
	{
		// The menu may be the multibox widget itself or something wrapped around it, so the root
		// is tested before searching below it.
		if (dynamic_cast<SMultiBoxWidget*>(&MenuWidget.Get()) != nullptr)
		{
			return StaticCastSharedRef<SMultiBoxWidget>(MenuWidget);
		}
		TSharedPtr<SWidget> Found = FStandInSlate::FindWidget(
			MenuWidget, [](const TSharedRef<SWidget>& Widget) { return dynamic_cast<SMultiBoxWidget*>(&Widget.Get()) != nullptr; }, false);
		// Casting a null pointer gives null, so callers can test the result for a widget that
		// contains no multibox.
		return StaticCastSharedPtr<SMultiBoxWidget>(Found);
	}
}

TArray<FStandInMenuEntry> FStandInMenus::Read(const TSharedRef<SWidget>& MenuWidget)
{
	TArray<FStandInMenuEntry> Entries;
	TSharedPtr<SMultiBoxWidget> Widget = FindMultiBoxWidget(MenuWidget);
	if (!Widget.IsValid())
	{
		return Entries;
	}
	const TArray<TSharedRef<const FMultiBlock>>& Blocks = Widget->GetMultiBox()->GetBlocks();
	// Hidden blocks are read too, so an entry's position equals its block index, and Index can go
	// straight to Run or OpenSubMenu.
	for (int32 Index = 0; Index < Blocks.Num(); ++Index)
	{
		const FMultiBlock& Block = *Blocks[Index];
		FStandInMenuEntry& Entry = Entries.AddDefaulted_GetRef();
		Entry.Type = Block.Type;
		Entry.Index = Index;
		Entry.Name = Block.ExtensionHook;
		Entry.SectionName = Block.SectionName;
		Entry.Label = Block.GetResolvedLabel();
		Entry.ToolTip = Block.GetResolvedToolTip();
		Entry.Icon = Block.GetResolvedIcon();
		Entry.InputText = Block.GetResolvedInputText();
		Entry.ActionType = Block.GetResolvedActionType();
		Entry.CommandName = Block.Command.IsValid() ? Block.Command->GetCommandName() : NAME_None;
		// Resolved once, so enabled and check state come from the same action.
		const FUIAction Action = Block.GetResolvedAction();
		// Follows the widgets: submenus are enabled regardless of their action, and kinds with no
		// action count as enabled. Only entries, buttons and combo buttons ask CanExecute.
		Entry.bEnabled = Block.bIsSubMenu || Block.Type == EMultiBlockType::Heading || Block.Type == EMultiBlockType::Separator || Block.Type == EMultiBlockType::Widget
			|| Action.CanExecute();
		Entry.CheckState = Action.GetCheckState();
		Entry.bVisible = Block.IsVisibleNow();
		Entry.bIsSubMenu = Block.bIsSubMenu;
		Entry.bSimpleComboBox = Block.bSimpleComboBox;
		Entry.bShouldCloseWindowAfterMenuSelection = Block.bShouldCloseWindowAfterMenuSelection;
		Entry.TutorialHighlightName = Block.TutorialHighlightName;
		Entry.StyleNameOverride = Block.StyleNameOverride;
		Entry.Widget = Block.EntryWidget;
	}
	return Entries;
}

FStandInMenuEntry FStandInMenus::FindEntry(const TSharedRef<SWidget>& MenuWidget, const FString& Label)
{
	for (const FStandInMenuEntry& Entry : Read(MenuWidget))
	{
		// Headings are skipped, since one may bear the same text as an entry. The first match
		// wins, with case respected, and hidden entries can match too.
		if (Entry.Type != EMultiBlockType::Heading && Entry.Label.ToString().Equals(Label, ESearchCase::CaseSensitive))
		{
			return Entry;
		}
	}
	// Nothing matched; callers recognise this default entry by an Index of INDEX_NONE.
	return FStandInMenuEntry();
}

bool FStandInMenus::Run(const TSharedRef<SWidget>& MenuWidget, int32 EntryIndex)
{
	TSharedPtr<SMultiBoxWidget> Widget = FindMultiBoxWidget(MenuWidget);
	// Takes the same path as a click, including closing the menus and refusing a disabled action.
	return Widget.IsValid() && Widget->ActivateBlock(EntryIndex);
}

bool FStandInMenus::RunEntry(const TSharedRef<SWidget>& MenuWidget, const FString& Label)
{
	const FStandInMenuEntry Entry = FindEntry(MenuWidget, Label);
	// With a heading at 0, a separator at 1 and "Save" at 2, the label "Save" runs block 2.
	return Entry.Index != INDEX_NONE && Run(MenuWidget, Entry.Index);
}

TSharedPtr<SWidget> FStandInMenus::OpenSubMenu(const TSharedRef<SWidget>& MenuWidget, int32 EntryIndex)
{
	TSharedPtr<SMultiBoxWidget> Widget = FindMultiBoxWidget(MenuWidget);
	// Returns the content without showing it, so this works with no Slate application and leaves
	// open menus alone.
	return Widget.IsValid() ? Widget->MakeBlockMenu(EntryIndex) : TSharedPtr<SWidget>();
}

TSharedPtr<SWidget> FStandInMenus::OpenSubMenu(const TSharedRef<SWidget>& MenuWidget, const FString& Label)
{
	const FStandInMenuEntry Entry = FindEntry(MenuWidget, Label);
	return Entry.Index != INDEX_NONE ? OpenSubMenu(MenuWidget, Entry.Index) : TSharedPtr<SWidget>();
}

TArray<FString> FStandInMenus::Describe(const TSharedRef<SWidget>& MenuWidget)
{
	TArray<FString> Lines;
	for (const FStandInMenuEntry& Entry : Read(MenuWidget))
	{
		// Hidden entries are dropped, so line numbers in the result are not block indices.
		if (!Entry.bVisible)
		{
			continue;
		}
		// A heading "File", an entry "Open" and a separator come out as "[File]", "Open" and "--".
		if (Entry.Type == EMultiBlockType::Separator)
		{
			Lines.Add(TEXT("--"));
		}
		else if (Entry.Type == EMultiBlockType::Heading)
		{
			// An untitled heading counts as visible in Read, though its widget collapses, so it is
			// left out here.
			if (!Entry.Label.IsEmpty())
			{
				Lines.Add(FString::Printf(TEXT("[%s]"), *Entry.Label.ToString()));
			}
		}
		else
		{
			Lines.Add(Entry.Label.ToString());
		}
	}
	return Lines;
}
