// FUICommandList: the actions mapped to commands in one place (a Sequencer, the level editor). Executing a
// command runs its action when it may run; a key event runs the command whose chord it matches.
#pragma once

#include "CoreMinimal.h"
#include "Framework/Commands/UIAction.h"
#include "Framework/Commands/UICommandInfo.h"
#include "Input/Events.h"

class SLATE_API FUICommandList : public TSharedFromThis<FUICommandList>
{
public:
	void MapAction(const TSharedPtr<const FUICommandInfo> InUICommandInfo, FExecuteAction ExecuteAction, EUIActionRepeatMode RepeatMode = EUIActionRepeatMode::RepeatDisabled);
	void MapAction(const TSharedPtr<const FUICommandInfo> InUICommandInfo, FExecuteAction ExecuteAction, FCanExecuteAction CanExecuteAction,
		EUIActionRepeatMode RepeatMode = EUIActionRepeatMode::RepeatDisabled);
	void MapAction(const TSharedPtr<const FUICommandInfo> InUICommandInfo, FExecuteAction ExecuteAction, FCanExecuteAction CanExecuteAction,
		FIsActionChecked IsCheckedDelegate, EUIActionRepeatMode RepeatMode = EUIActionRepeatMode::RepeatDisabled);
	void MapAction(const TSharedPtr<const FUICommandInfo> InUICommandInfo, FExecuteAction ExecuteAction, FCanExecuteAction CanExecuteAction,
		FGetActionCheckState GetActionCheckState, EUIActionRepeatMode RepeatMode = EUIActionRepeatMode::RepeatDisabled);
	void MapAction(const TSharedPtr<const FUICommandInfo> InUICommandInfo, FExecuteAction ExecuteAction, FCanExecuteAction CanExecuteAction,
		FIsActionChecked IsCheckedDelegate, FIsActionButtonVisible IsVisibleDelegate, EUIActionRepeatMode RepeatMode = EUIActionRepeatMode::RepeatDisabled);
	void MapAction(const TSharedPtr<const FUICommandInfo> InUICommandInfo, const FUIAction& InUIAction);
	void UnmapAction(const TSharedPtr<const FUICommandInfo> InUICommandInfo);
	/** Adds a child list: its actions are found and run through this one too. */
	void Append(const TSharedRef<FUICommandList>& InCommandsToAppend);

	bool IsActionMapped(const TSharedPtr<const FUICommandInfo> CommandInfo) const { return GetActionForCommand(CommandInfo) != nullptr; }
	/** The action of the command (here or in an appended list), or null. */
	const FUIAction* GetActionForCommand(TSharedPtr<const FUICommandInfo> Command) const;
	/** Runs the command's action when mapped and allowed; returns whether it ran. */
	bool ExecuteAction(const TSharedRef<const FUICommandInfo> InUICommandInfo) const;
	bool CanExecuteAction(const TSharedRef<const FUICommandInfo> InUICommandInfo) const;
	bool TryExecuteAction(const TSharedRef<const FUICommandInfo> InUICommandInfo) const;
	ECheckBoxState GetCheckState(const TSharedRef<const FUICommandInfo> InUICommandInfo) const;
	EVisibility GetVisibility(const TSharedRef<const FUICommandInfo> InUICommandInfo) const;

	/** Runs the mapped command whose active chord matches the key and modifiers of the event (when it may
	 *  run; a repeat only for repeatable actions); returns whether one ran. */
	bool ProcessCommandBindings(const FKeyEvent& InKeyEvent) const;
	bool ProcessCommandBindings(const FKey Key, const FModifierKeysState& ModifierKeysState, const bool bRepeat) const;

	/** The commands mapped here, in mapping order. */
	TArray<TSharedPtr<const FUICommandInfo>> GetMappedCommands() const;

private:
	struct FMapping
	{
		TSharedPtr<const FUICommandInfo> Command;
		FUIAction Action;
	};

	TArray<FMapping> Mappings;
	TArray<TWeakPtr<FUICommandList>> ChildUICommandLists;
};
