// FUIAction: what a menu entry, toolbar button or command does: execute, can-execute, check state and
// visibility, each read when it is asked for.
#pragma once

#include "CoreMinimal.h"
#include "Layout/Visibility.h"
#include "Types/SlateEnums.h"

DECLARE_DELEGATE(FExecuteAction);
DECLARE_DELEGATE_RetVal(bool, FCanExecuteAction);
DECLARE_DELEGATE_RetVal(bool, FIsActionChecked);
DECLARE_DELEGATE_RetVal(ECheckBoxState, FGetActionCheckState);
DECLARE_DELEGATE_RetVal(bool, FIsActionButtonVisible);

/** The kind of control a menu entry or command shows. */
enum class EUserInterfaceActionType : uint8
{
	None,
	Button,
	ToggleButton,
	RadioButton,
	Check,
	CollapsedButton,
};

enum class EUIActionRepeatMode : uint8
{
	RepeatDisabled,
	RepeatEnabled,
};

struct SLATE_API FUIAction
{
	FExecuteAction ExecuteAction;
	FCanExecuteAction CanExecuteAction;
	FGetActionCheckState GetActionCheckState;
	FIsActionButtonVisible IsActionVisibleDelegate;
	EUIActionRepeatMode RepeatMode = EUIActionRepeatMode::RepeatDisabled;

	FUIAction() = default;
	FUIAction(FExecuteAction InitExecuteAction, EUIActionRepeatMode InitRepeatMode = EUIActionRepeatMode::RepeatDisabled);
	FUIAction(FExecuteAction InitExecuteAction, FCanExecuteAction InitCanExecuteAction, EUIActionRepeatMode InitRepeatMode = EUIActionRepeatMode::RepeatDisabled);
	FUIAction(FExecuteAction InitExecuteAction, FCanExecuteAction InitCanExecuteAction, FIsActionChecked InitIsCheckedDelegate,
		EUIActionRepeatMode InitRepeatMode = EUIActionRepeatMode::RepeatDisabled);
	FUIAction(FExecuteAction InitExecuteAction, FCanExecuteAction InitCanExecuteAction, FGetActionCheckState InitGetActionCheckStateDelegate,
		EUIActionRepeatMode InitRepeatMode = EUIActionRepeatMode::RepeatDisabled);
	FUIAction(FExecuteAction InitExecuteAction, FCanExecuteAction InitCanExecuteAction, FIsActionChecked InitIsCheckedDelegate,
		FIsActionButtonVisible InitIsActionVisibleDelegate, EUIActionRepeatMode InitRepeatMode = EUIActionRepeatMode::RepeatDisabled);
	FUIAction(FExecuteAction InitExecuteAction, FCanExecuteAction InitCanExecuteAction, FGetActionCheckState InitGetActionCheckStateDelegate,
		FIsActionButtonVisible InitIsActionVisibleDelegate, EUIActionRepeatMode InitRepeatMode = EUIActionRepeatMode::RepeatDisabled);

	/** Whether the action may run now: true without a can-execute test. */
	bool CanExecute() const { return CanExecuteAction.IsBound() ? CanExecuteAction.Execute() : true; }
	/** Runs the action when it is bound and may run; returns whether it ran. */
	bool Execute() const;
	/** The check state now: Unchecked without a check-state delegate. */
	ECheckBoxState GetCheckState() const { return GetActionCheckState.IsBound() ? GetActionCheckState.Execute() : ECheckBoxState::Unchecked; }
	/** Visible unless a visibility test says no. */
	EVisibility IsVisible() const;
	bool IsBound() const { return ExecuteAction.IsBound(); }
	bool CanRepeat() const { return RepeatMode == EUIActionRepeatMode::RepeatEnabled; }

	bool operator==(const FUIAction& Other) const
	{
		return ExecuteAction.GetHandle() == Other.ExecuteAction.GetHandle() && CanExecuteAction.GetHandle() == Other.CanExecuteAction.GetHandle()
			&& GetActionCheckState.GetHandle() == Other.GetActionCheckState.GetHandle() && IsActionVisibleDelegate.GetHandle() == Other.IsActionVisibleDelegate.GetHandle();
	}
};
