// The callbacks that build menus, sections and entries when a menu is generated.
#pragma once

#include "CoreMinimal.h"
#include "Framework/Commands/UIAction.h"
#include "Framework/MultiBox/MultiBoxDefs.h"
#include "Framework/SlateDelegates.h"

class UToolMenu;
struct FToolMenuSection;
struct FToolMenuContext;

DECLARE_DELEGATE_OneParam(FNewToolMenuDelegate, UToolMenu*);
DECLARE_DELEGATE_OneParam(FNewToolMenuSectionDelegate, FToolMenuSection&);
DECLARE_DELEGATE_RetVal_OneParam(TSharedRef<SWidget>, FNewToolMenuWidget, const FToolMenuContext&);

/** How a sub-menu or drop-down is made: from a ToolMenus delegate, a menu-builder delegate or a widget maker. */
struct FNewToolMenuChoice
{
	FNewToolMenuChoice() = default;
	FNewToolMenuChoice(const FNewToolMenuDelegate& InDelegate) : NewToolMenuDelegate(InDelegate) {}
	FNewToolMenuChoice(const FNewMenuDelegate& InDelegate) : NewMenuDelegate(InDelegate) {}
	FNewToolMenuChoice(const FOnGetContent& InDelegate) : OnGetContent(InDelegate) {}

	bool IsBound() const { return NewToolMenuDelegate.IsBound() || NewMenuDelegate.IsBound() || OnGetContent.IsBound(); }

	FNewToolMenuDelegate NewToolMenuDelegate;
	FNewMenuDelegate NewMenuDelegate;
	FOnGetContent OnGetContent;
};

/** How a dynamic section is made: a delegate run with the generated menu each time it is generated. */
struct FNewSectionConstructChoice
{
	FNewSectionConstructChoice() = default;
	FNewSectionConstructChoice(const FNewToolMenuDelegate& InNewToolMenuDelegate) : NewToolMenuDelegate(InNewToolMenuDelegate) {}

	bool IsBound() const { return NewToolMenuDelegate.IsBound(); }

	FNewToolMenuDelegate NewToolMenuDelegate;
};

/** The action of an entry: a plain UI action (the ToolMenus forms with context reduce to it here). */
struct FToolUIActionChoice
{
	FToolUIActionChoice() = default;
	FToolUIActionChoice(const FUIAction& InAction) : Action(InAction), bIsSet(true) {}
	FToolUIActionChoice(const FExecuteAction& InExecuteAction) : Action(InExecuteAction), bIsSet(true) {}

	const FUIAction* GetUIAction() const { return bIsSet ? &Action : nullptr; }

	FUIAction Action;
	bool bIsSet = false;
};
