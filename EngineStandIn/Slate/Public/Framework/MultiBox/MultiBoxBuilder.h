// Builders of menus and toolbars. Each call records a block (see MultiBoxDefs.h); MakeWidget gives the
// widget that shows them. Command entries take their action from the builder's current command list.
#pragma once

#include "CoreMinimal.h"
#include "Framework/Commands/UIAction.h"
#include "Framework/Commands/UICommandInfo.h"
#include "Framework/MultiBox/MultiBoxDefs.h"
#include "Framework/MultiBox/MultiBoxExtender.h"
#include "Framework/SlateDelegates.h"
#include "Styling/CoreStyle.h"
#include "Styling/ISlateStyle.h"
#include "Textures/SlateIcon.h"

class FUICommandList;

class SLATE_API FMultiBoxBuilder
{
public:
	FMultiBoxBuilder(const EMultiBoxType::Type InType, FMultiBoxCustomization InCustomization, const bool bInShouldCloseWindowAfterMenuSelection,
		const TSharedPtr<const FUICommandList>& InCommandList, TSharedPtr<FExtender> InExtender = TSharedPtr<FExtender>(), FName InTutorialHighlightName = NAME_None,
		FName InMenuName = NAME_None, const ISlateStyle* InStyleSet = nullptr, bool bInSearchable = true);
	virtual ~FMultiBoxBuilder() = default;

	void PushCommandList(const TSharedRef<const FUICommandList> CommandList) { CommandListStack.Add(CommandList); }
	void PopCommandList()
	{
		if (CommandListStack.Num() > 0)
		{
			CommandListStack.Pop();
		}
	}
	TSharedPtr<const FUICommandList> GetTopCommandList() const { return CommandListStack.Num() > 0 ? CommandListStack.Last() : TSharedPtr<const FUICommandList>(); }
	void PushExtender(TSharedRef<FExtender> InExtender) { ExtenderStack.Add(InExtender); }
	void PopExtender()
	{
		if (ExtenderStack.Num() > 0)
		{
			ExtenderStack.Pop();
		}
	}

	/** The widget showing what was added so far. */
	virtual TSharedRef<SWidget> MakeWidget();
	TSharedRef<FMultiBox> GetMultiBox() const { return MultiBox; }

protected:
	/** A block of the kind, in the current section. */
	TSharedRef<FMultiBlock> NewBlock(EMultiBlockType InType, FName InExtensionHook);
	void AddBlock(const TSharedRef<FMultiBlock>& Block) { MultiBox->AddMultiBlock(Block); }

	TArray<TSharedPtr<const FUICommandList>> CommandListStack;
	TArray<TSharedPtr<FExtender>> ExtenderStack;
	TSharedRef<FMultiBox> MultiBox;
	FName CurrentSection;
};

class SLATE_API FBaseMenuBuilder : public FMultiBoxBuilder
{
public:
	FBaseMenuBuilder(const EMultiBoxType::Type InType, const bool bInShouldCloseWindowAfterMenuSelection, TSharedPtr<const FUICommandList> InCommandList,
		bool bInCloseSelfOnly, TSharedPtr<FExtender> InExtender = TSharedPtr<FExtender>(), const ISlateStyle* InStyleSet = &FCoreStyle::Get(),
		FName InTutorialHighlightName = NAME_None, FName InMenuName = NAME_None, bool bInSearchable = true);

	/** An entry for a command of the current command list. */
	void AddMenuEntry(const TSharedPtr<const FUICommandInfo> InCommand, FName InExtensionHook = NAME_None, const TAttribute<FText>& InLabelOverride = TAttribute<FText>(),
		const TAttribute<FText>& InToolTipOverride = TAttribute<FText>(), const FSlateIcon& InIconOverride = FSlateIcon(), FName InTutorialHighlightName = NAME_None,
		const TAttribute<EVisibility>& InVisibility = TAttribute<EVisibility>());

	/** An entry with its own label, tooltip, icon and action. */
	void AddMenuEntry(const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip, const FSlateIcon& InIcon, const FUIAction& UIAction,
		FName InExtensionHook = NAME_None, const EUserInterfaceActionType UserInterfaceActionType = EUserInterfaceActionType::Button, FName InTutorialHighlightName = NAME_None,
		const TAttribute<FText>& InInputBindingOverride = TAttribute<FText>(), const TAttribute<EVisibility>& InVisibility = TAttribute<EVisibility>());

	/** An entry showing a widget that runs the action. */
	void AddMenuEntry(const FUIAction& UIAction, const TSharedRef<SWidget> Contents, const FName& InExtensionHook = NAME_None, const TAttribute<FText>& InToolTip = TAttribute<FText>(),
		const EUserInterfaceActionType UserInterfaceActionType = EUserInterfaceActionType::Button, FName InTutorialHighlightName = NAME_None,
		const TAttribute<EVisibility>& InVisibility = TAttribute<EVisibility>());

protected:
	bool bCloseSelfOnly = false;
};

class SLATE_API FMenuBuilder : public FBaseMenuBuilder
{
public:
	FMenuBuilder(const bool bInShouldCloseWindowAfterMenuSelection, TSharedPtr<const FUICommandList> InCommandList, TSharedPtr<FExtender> InExtender = TSharedPtr<FExtender>(),
		const bool bCloseSelfOnly = false, const ISlateStyle* InStyleSet = &FCoreStyle::Get(), bool bInSearchable = true, FName InMenuName = NAME_None,
		bool bInRecursivelySearchable = true);

	void BeginSection(FName InExtensionHook, const TAttribute<FText>& InHeadingText = TAttribute<FText>());
	void EndSection();
	void AddMenuSeparator(FName InExtensionHook = NAME_None) { AddSeparator(InExtensionHook); }
	void AddSeparator(FName InExtensionHook = NAME_None);

	void AddSubMenu(const TAttribute<FText>& InMenuLabel, const TAttribute<FText>& InToolTip, const FNewMenuDelegate& InSubMenu, const FUIAction& InUIAction,
		FName InExtensionHook, const EUserInterfaceActionType InUserInterfaceActionType, const bool bInOpenSubMenuOnClick = false, const FSlateIcon& InIcon = FSlateIcon(),
		const bool bInShouldCloseWindowAfterMenuSelection = true);
	void AddSubMenu(const TAttribute<FText>& InMenuLabel, const TAttribute<FText>& InToolTip, const FNewMenuDelegate& InSubMenu, const bool bInOpenSubMenuOnClick = false,
		const FSlateIcon& InIcon = FSlateIcon(), const bool bInShouldCloseWindowAfterMenuSelection = true, FName InExtensionHook = NAME_None,
		FName InTutorialHighlightName = NAME_None);
	void AddSubMenu(const TSharedRef<SWidget> InContents, const FNewMenuDelegate& InSubMenu, const bool bInOpenSubMenuOnClick = false,
		const bool bInShouldCloseWindowAfterMenuSelection = true);

	void AddWidget(TSharedRef<SWidget> InWidget, const FText& Label, bool bNoIndent = false, bool bSearchable = true, const TAttribute<FText>& InToolTipText = TAttribute<FText>());
};

class SLATE_API FToolBarBuilder : public FMultiBoxBuilder
{
public:
	FToolBarBuilder(TSharedPtr<const FUICommandList> InCommandList, FMultiBoxCustomization InCustomization, TSharedPtr<FExtender> InExtender = TSharedPtr<FExtender>(),
		const bool InForceSmallIcons = false);

	void BeginSection(FName InExtensionHook, bool bInSectionShouldHaveSeparator = true);
	void EndSection();
	void BeginStyleOverride(FName StyleOverrideName) { StyleOverride = StyleOverrideName; }
	void EndStyleOverride() { StyleOverride = NAME_None; }

	void AddToolBarButton(const TSharedPtr<const FUICommandInfo> InCommand, FName InExtensionHook = NAME_None, const TAttribute<FText>& InLabelOverride = TAttribute<FText>(),
		const TAttribute<FText>& InToolTipOverride = TAttribute<FText>(), const TAttribute<FSlateIcon>& InIconOverride = TAttribute<FSlateIcon>(),
		FName InTutorialHighlightName = NAME_None, FNewMenuDelegate InCustomMenuDelegate = FNewMenuDelegate(), TAttribute<EVisibility> InVisibilityOverride = TAttribute<EVisibility>());
	void AddToolBarButton(const FUIAction& InAction, FName InExtensionHook = NAME_None, const TAttribute<FText>& InLabelOverride = TAttribute<FText>(),
		const TAttribute<FText>& InToolTipOverride = TAttribute<FText>(), const TAttribute<FSlateIcon>& InIconOverride = TAttribute<FSlateIcon>(),
		const EUserInterfaceActionType UserInterfaceActionType = EUserInterfaceActionType::Button, FName InTutorialHighlightName = NAME_None,
		TAttribute<EVisibility> InVisibilityOverride = TAttribute<EVisibility>());
	void AddComboButton(const FUIAction& InAction, const FOnGetContent& InMenuContentGenerator, const TAttribute<FText>& InLabelOverride = TAttribute<FText>(),
		const TAttribute<FText>& InToolTipOverride = TAttribute<FText>(), const TAttribute<FSlateIcon>& InIconOverride = TAttribute<FSlateIcon>(), bool bInSimpleComboBox = false,
		FName InTutorialHighlightName = NAME_None, TAttribute<EVisibility> InVisibilityOverride = TAttribute<EVisibility>());
	void AddToolBarWidget(TSharedRef<SWidget> InWidget, const TAttribute<FText>& InLabel = TAttribute<FText>(), FName InTutorialHighlightName = NAME_None, bool bSearchable = true);
	void AddWidget(TSharedRef<SWidget> InWidget, FName InTutorialHighlightName = NAME_None, bool bSearchable = true, EHorizontalAlignment InAlignment = HAlign_Fill,
		FNewMenuDelegate InCustomMenuDelegate = FNewMenuDelegate(), TAttribute<EVisibility> InVisibilityOverride = TAttribute<EVisibility>());
	void AddSeparator(FName InExtensionHook = NAME_None);

	bool IsForcingSmallIcons() const { return bForceSmallIcons; }

private:
	FName StyleOverride;
	bool bForceSmallIcons = false;
};
