/*
 * Implements UI commands from definition to execution. MakeCommandInfo builds a command and
 * registers it by name under its context in the one FInputBindingManager, which answers lookups by
 * name or chord. An FUICommandList ties command objects to FUIActions and passes what it cannot
 * resolve to its appended child lists. A key press becomes a chord, the chord finds a mapped
 * command, and that command's action runs if it allows it.
 */
#include "Framework/Commands/Commands.h"
#include "Framework/Commands/InputBindingManager.h"
#include "Framework/Commands/UIAction.h"
#include "Framework/Commands/UICommandInfo.h"
#include "Framework/Commands/UICommandList.h"

// Actions.

namespace
{
	FGetActionCheckState FromIsChecked(FIsActionChecked IsCheckedDelegate)
	{
		// An unbound check delegate stays unbound rather than becoming a lambda that reports
		// Unchecked, so the action still shows that it has no check state of its own.
		if (!IsCheckedDelegate.IsBound())
		{
			return FGetActionCheckState();
		}
		return FGetActionCheckState::CreateLambda([IsCheckedDelegate]() {
			// Tested again on each call, since the captured delegate may be bound to an object
			// that has died since, and executing an unbound delegate asserts.
			return IsCheckedDelegate.IsBound() && IsCheckedDelegate.Execute() ? ECheckBoxState::Checked : ECheckBoxState::Unchecked;
		});
	}
}

FUIAction::FUIAction(FExecuteAction InitExecuteAction, EUIActionRepeatMode InitRepeatMode)
	: FUIAction(MoveTemp(InitExecuteAction), FCanExecuteAction(), FGetActionCheckState(), FIsActionButtonVisible(), InitRepeatMode)
{
}

FUIAction::FUIAction(FExecuteAction InitExecuteAction, FCanExecuteAction InitCanExecuteAction, EUIActionRepeatMode InitRepeatMode)
	: FUIAction(MoveTemp(InitExecuteAction), MoveTemp(InitCanExecuteAction), FGetActionCheckState(), FIsActionButtonVisible(), InitRepeatMode)
{
}

FUIAction::FUIAction(FExecuteAction InitExecuteAction, FCanExecuteAction InitCanExecuteAction, FIsActionChecked InitIsCheckedDelegate, EUIActionRepeatMode InitRepeatMode)
	: FUIAction(MoveTemp(InitExecuteAction), MoveTemp(InitCanExecuteAction), FromIsChecked(MoveTemp(InitIsCheckedDelegate)), FIsActionButtonVisible(), InitRepeatMode)
{
}

FUIAction::FUIAction(FExecuteAction InitExecuteAction, FCanExecuteAction InitCanExecuteAction, FGetActionCheckState InitGetActionCheckStateDelegate,
	EUIActionRepeatMode InitRepeatMode)
	: FUIAction(MoveTemp(InitExecuteAction), MoveTemp(InitCanExecuteAction), MoveTemp(InitGetActionCheckStateDelegate), FIsActionButtonVisible(), InitRepeatMode)
{
}

FUIAction::FUIAction(FExecuteAction InitExecuteAction, FCanExecuteAction InitCanExecuteAction, FIsActionChecked InitIsCheckedDelegate,
	FIsActionButtonVisible InitIsActionVisibleDelegate, EUIActionRepeatMode InitRepeatMode)
	: FUIAction(MoveTemp(InitExecuteAction), MoveTemp(InitCanExecuteAction), FromIsChecked(MoveTemp(InitIsCheckedDelegate)), MoveTemp(InitIsActionVisibleDelegate), InitRepeatMode)
{
}

// The other constructors end up here; unbound delegates stand for what their caller left out.
FUIAction::FUIAction(FExecuteAction InitExecuteAction, FCanExecuteAction InitCanExecuteAction, FGetActionCheckState InitGetActionCheckStateDelegate,
	FIsActionButtonVisible InitIsActionVisibleDelegate, EUIActionRepeatMode InitRepeatMode)
	: ExecuteAction(MoveTemp(InitExecuteAction))
	, CanExecuteAction(MoveTemp(InitCanExecuteAction))
	, GetActionCheckState(MoveTemp(InitGetActionCheckStateDelegate))
	, IsActionVisibleDelegate(MoveTemp(InitIsActionVisibleDelegate))
	, RepeatMode(InitRepeatMode)
{
}

bool FUIAction::Execute() const
{
	// The condition is asked again at the moment of running, so callers need not check first.
	// False means either that the action was refused or that no execute delegate is bound.
	if (!CanExecute())
	{
		return false;
	}
	return ExecuteAction.ExecuteIfBound();
}

EVisibility FUIAction::IsVisible() const
{
	// Without a delegate the action is visible. A hidden one is Collapsed, so it takes up no
	// layout space.
	if (IsActionVisibleDelegate.IsBound())
	{
		return IsActionVisibleDelegate.Execute() ? EVisibility::Visible : EVisibility::Collapsed;
	}
	return EVisibility::Visible;
}

// Chords.

FText FInputChord::GetInputText(const bool bLongDisplayName) const
{
	if (!IsValidChord())
	{
		return FText::GetEmpty();
	}
	FString Result;
	// Modifiers are written in a fixed order whatever the order of pressing: Shift and Ctrl with S
	// reads "Ctrl+Shift+S".
	if (bCtrl)
	{
		Result += TEXT("Ctrl+");
	}
	if (bAlt)
	{
		Result += TEXT("Alt+");
	}
	if (bShift)
	{
		Result += TEXT("Shift+");
	}
	if (bCmd)
	{
		Result += TEXT("Cmd+");
	}
	Result += Key.GetDisplayName(bLongDisplayName).ToString();
	return FText::FromString(Result);
}

// Commands and contexts.

FBindingContext::FCommandsChanged FBindingContext::CommandsChanged;

void FUICommandInfo::MakeCommandInfo(const TSharedRef<FBindingContext>& InContext, TSharedPtr<FUICommandInfo>& OutCommand, const FName InCommandName,
	const FText& InCommandLabel, const FText& InCommandDesc, const FSlateIcon& InIcon, const EUserInterfaceActionType InUserInterfaceType,
	const FInputChord& InDefaultChord, const FInputChord& InAlternateDefaultChord)
{
	// Only reports the missing label; the command is still made and registered.
	ensureMsgf(!InCommandLabel.IsEmpty(), TEXT("Command %s has no label"), *InCommandName.ToString());
	// Each call makes a new object. Command lists compare commands by pointer, so an action mapped
	// to an earlier object of the same name does not serve this one.
	OutCommand = MakeShared<FUICommandInfo>(InContext->GetContextName());
	OutCommand->CommandName = InCommandName;
	OutCommand->Label = InCommandLabel;
	OutCommand->Description = InCommandDesc;
	OutCommand->Icon = InIcon;
	OutCommand->UserInterfaceType = InUserInterfaceType;
	// Slot 0 holds the main chord and slot 1 the alternate. The active chords start out equal to
	// the defaults, and key presses are matched against the active ones.
	OutCommand->DefaultChords[0] = InDefaultChord;
	OutCommand->DefaultChords[1] = InAlternateDefaultChord;
	OutCommand->ActiveChords[0] = InDefaultChord;
	OutCommand->ActiveChords[1] = InAlternateDefaultChord;
	// Must come after the name is set, because registration replaces existing commands by name.
	FInputBindingManager::Get().CreateInputCommand(InContext, OutCommand.ToSharedRef());
}

void FUICommandInfo::UnregisterCommandInfo(const TSharedRef<FBindingContext>& InContext, const TSharedRef<FUICommandInfo>& InCommand)
{
	FInputBindingManager::Get().RemoveInputCommand(InContext, InCommand);
}

FInputBindingManager& FInputBindingManager::Get()
{
	// One manager for the process, built on the first call.
	static FInputBindingManager Manager;
	return Manager;
}

TSharedPtr<FBindingContext> FInputBindingManager::GetContextByName(const FName& InContextName) const
{
	const FContextEntry* Entry = ContextMap.Find(InContextName);
	return Entry != nullptr ? Entry->BindingContext : TSharedPtr<FBindingContext>();
}

void FInputBindingManager::RemoveContextByName(const FName& InContextName)
{
	ContextMap.Remove(InContextName);
}

void FInputBindingManager::CreateInputCommand(const TSharedRef<FBindingContext>& InBindingContext, TSharedRef<FUICommandInfo> InCommandInfo)
{
	FContextEntry& Entry = ContextMap.FindOrAdd(InBindingContext->GetContextName());
	if (!Entry.BindingContext.IsValid())
	{
		// The first context object registered under a name is kept; later ones with the same name
		// only add commands to its entry.
		Entry.BindingContext = InBindingContext;
	}
	// A command registered again replaces its namesake and moves to the end, so names are unique
	// within a context. The order counts when two commands share a chord.
	Entry.Commands.RemoveAll([&InCommandInfo](const TSharedPtr<FUICommandInfo>& Existing) { return Existing->GetCommandName() == InCommandInfo->GetCommandName(); });
	Entry.Commands.Add(InCommandInfo);
}

void FInputBindingManager::RemoveInputCommand(const TSharedRef<FBindingContext>& InBindingContext, TSharedRef<FUICommandInfo> InCommandInfo)
{
	if (FContextEntry* Entry = ContextMap.Find(InBindingContext->GetContextName()))
	{
		// Removes this very object, not a namesake. The context entry stays even when its last
		// command goes, so GetKnownInputContexts still lists it.
		Entry->Commands.Remove(InCommandInfo);
	}
}

const TSharedPtr<FUICommandInfo> FInputBindingManager::FindCommandInContext(const FName InBindingContext, const FInputChord& InChord, bool bCheckDefault) const
{
	if (const FContextEntry* Entry = ContextMap.Find(InBindingContext))
	{
		for (const TSharedPtr<FUICommandInfo>& Command : Entry->Commands)
		{
			// The first match in registration order wins. The flag chooses between the chords the
			// command was defined with and those in force now.
			if (bCheckDefault ? Command->HasDefaultChord(InChord) : Command->HasActiveChord(InChord))
			{
				return Command;
			}
		}
	}
	return TSharedPtr<FUICommandInfo>();
}

const TSharedPtr<FUICommandInfo> FInputBindingManager::FindCommandInContext(const FName InBindingContext, const FName CommandName) const
{
	if (const FContextEntry* Entry = ContextMap.Find(InBindingContext))
	{
		for (const TSharedPtr<FUICommandInfo>& Command : Entry->Commands)
		{
			if (Command->GetCommandName() == CommandName)
			{
				return Command;
			}
		}
	}
	return TSharedPtr<FUICommandInfo>();
}

void FInputBindingManager::GetCommandInfosFromContext(const FName InBindingContext, TArray<TSharedPtr<FUICommandInfo>>& OutCommandInfos) const
{
	// Cleared before the lookup, so an unknown context yields an empty array and not the caller's
	// old contents.
	OutCommandInfos.Reset();
	if (const FContextEntry* Entry = ContextMap.Find(InBindingContext))
	{
		OutCommandInfos = Entry->Commands;
	}
}

void FInputBindingManager::GetKnownInputContexts(TArray<TSharedPtr<FBindingContext>>& OutInputContexts) const
{
	OutInputContexts.Reset();
	for (const TPair<FName, FContextEntry>& Pair : ContextMap)
	{
		OutInputContexts.Add(Pair.Value.BindingContext);
	}
}

// Command lists.

void FUICommandList::MapAction(const TSharedPtr<const FUICommandInfo> InUICommandInfo, FExecuteAction ExecuteAction, EUIActionRepeatMode RepeatMode)
{
	// The delegate overloads just pack their arguments into an FUIAction; the overload that takes
	// one does the mapping.
	MapAction(InUICommandInfo, FUIAction(MoveTemp(ExecuteAction), RepeatMode));
}

void FUICommandList::MapAction(const TSharedPtr<const FUICommandInfo> InUICommandInfo, FExecuteAction ExecuteAction, FCanExecuteAction CanExecuteAction,
	EUIActionRepeatMode RepeatMode)
{
	MapAction(InUICommandInfo, FUIAction(MoveTemp(ExecuteAction), MoveTemp(CanExecuteAction), RepeatMode));
}

void FUICommandList::MapAction(const TSharedPtr<const FUICommandInfo> InUICommandInfo, FExecuteAction ExecuteAction, FCanExecuteAction CanExecuteAction,
	FIsActionChecked IsCheckedDelegate, EUIActionRepeatMode RepeatMode)
{
	MapAction(InUICommandInfo, FUIAction(MoveTemp(ExecuteAction), MoveTemp(CanExecuteAction), MoveTemp(IsCheckedDelegate), RepeatMode));
}

void FUICommandList::MapAction(const TSharedPtr<const FUICommandInfo> InUICommandInfo, FExecuteAction ExecuteAction, FCanExecuteAction CanExecuteAction,
	FGetActionCheckState GetActionCheckState, EUIActionRepeatMode RepeatMode)
{
	MapAction(InUICommandInfo, FUIAction(MoveTemp(ExecuteAction), MoveTemp(CanExecuteAction), MoveTemp(GetActionCheckState), RepeatMode));
}

void FUICommandList::MapAction(const TSharedPtr<const FUICommandInfo> InUICommandInfo, FExecuteAction ExecuteAction, FCanExecuteAction CanExecuteAction,
	FIsActionChecked IsCheckedDelegate, FIsActionButtonVisible IsVisibleDelegate, EUIActionRepeatMode RepeatMode)
{
	MapAction(InUICommandInfo, FUIAction(MoveTemp(ExecuteAction), MoveTemp(CanExecuteAction), MoveTemp(IsCheckedDelegate), MoveTemp(IsVisibleDelegate), RepeatMode));
}

void FUICommandList::MapAction(const TSharedPtr<const FUICommandInfo> InUICommandInfo, const FUIAction& InUIAction)
{
	// A null command must never enter Mappings, since ProcessCommandBindings dereferences each
	// mapped command without a test.
	check(InUICommandInfo.IsValid());
	for (FMapping& Mapping : Mappings)
	{
		if (Mapping.Command == InUICommandInfo)
		{
			// Mapping a command again replaces its action in place. That keeps one mapping per
			// command and keeps its position, which decides who wins a shared chord.
			Mapping.Action = InUIAction;
			return;
		}
	}
	Mappings.Add(FMapping{InUICommandInfo, InUIAction});
}

void FUICommandList::UnmapAction(const TSharedPtr<const FUICommandInfo> InUICommandInfo)
{
	// Touches this list only. If a child list also maps the command, lookups find the child's
	// action from now on.
	Mappings.RemoveAll([&InUICommandInfo](const FMapping& Mapping) { return Mapping.Command == InUICommandInfo; });
}

void FUICommandList::Append(const TSharedRef<FUICommandList>& InCommandsToAppend)
{
	// A list appended to itself would make GetActionForCommand recurse without end.
	check(&InCommandsToAppend.Get() != this);
	ChildUICommandLists.Add(InCommandsToAppend);
}

const FUIAction* FUICommandList::GetActionForCommand(TSharedPtr<const FUICommandInfo> Command) const
{
	if (!Command.IsValid())
	{
		return nullptr;
	}
	// Own mappings come before those of children, so a list can override what it appends. The
	// result points into the Mappings array, so use it before mappings are added or removed.
	for (const FMapping& Mapping : Mappings)
	{
		if (Mapping.Command == Command)
		{
			return &Mapping.Action;
		}
	}
	for (const TWeakPtr<FUICommandList>& Child : ChildUICommandLists)
	{
		// A child list that no longer exists pins to null and is skipped. Children search their
		// own children in turn, depth first.
		if (TSharedPtr<FUICommandList> ChildList = Child.Pin())
		{
			if (const FUIAction* Action = ChildList->GetActionForCommand(Command))
			{
				return Action;
			}
		}
	}
	return nullptr;
}

bool FUICommandList::ExecuteAction(const TSharedRef<const FUICommandInfo> InUICommandInfo) const
{
	const FUIAction* Action = GetActionForCommand(InUICommandInfo);
	// False covers an unmapped command, a refused one and one with no execute delegate.
	return Action != nullptr && Action->Execute();
}

bool FUICommandList::CanExecuteAction(const TSharedRef<const FUICommandInfo> InUICommandInfo) const
{
	const FUIAction* Action = GetActionForCommand(InUICommandInfo);
	return Action != nullptr && Action->CanExecute();
}

bool FUICommandList::TryExecuteAction(const TSharedRef<const FUICommandInfo> InUICommandInfo) const
{
	return ExecuteAction(InUICommandInfo);
}

ECheckBoxState FUICommandList::GetCheckState(const TSharedRef<const FUICommandInfo> InUICommandInfo) const
{
	const FUIAction* Action = GetActionForCommand(InUICommandInfo);
	return Action != nullptr ? Action->GetCheckState() : ECheckBoxState::Unchecked;
}

EVisibility FUICommandList::GetVisibility(const TSharedRef<const FUICommandInfo> InUICommandInfo) const
{
	const FUIAction* Action = GetActionForCommand(InUICommandInfo);
	// An unmapped command is collapsed, while a mapped one without a visibility delegate is
	// visible.
	return Action != nullptr ? Action->IsVisible() : EVisibility::Collapsed;
}

bool FUICommandList::ProcessCommandBindings(const FKeyEvent& InKeyEvent) const
{
	return ProcessCommandBindings(InKeyEvent.GetKey(), InKeyEvent.GetModifierKeys(), InKeyEvent.IsRepeat());
}

bool FUICommandList::ProcessCommandBindings(const FKey Key, const FModifierKeysState& ModifierKeysState, const bool bRepeat) const
{
	// The constructor takes Shift, Control, Alt and Command in that order; swapped arguments would
	// still compile.
	const FInputChord Pressed(Key, ModifierKeysState.IsShiftDown(), ModifierKeysState.IsControlDown(), ModifierKeysState.IsAltDown(), ModifierKeysState.IsCommandDown());
	for (const FMapping& Mapping : Mappings)
	{
		if (!Mapping.Command->HasActiveChord(Pressed))
		{
			continue;
		}
		// A held key whose action may not repeat ends the search here, so neither later mappings
		// nor child lists see it.
		if (bRepeat && !Mapping.Action.CanRepeat())
		{
			return false;
		}
		// The first mapping with this chord decides the result. If its action is disabled, the
		// answer is false and nothing else is tried.
		return Mapping.Action.Execute();
	}
	for (const TWeakPtr<FUICommandList>& Child : ChildUICommandLists)
	{
		if (TSharedPtr<FUICommandList> ChildList = Child.Pin())
		{
			// A child that returns false does not stop the search; the next child gets its turn.
			if (ChildList->ProcessCommandBindings(Key, ModifierKeysState, bRepeat))
			{
				return true;
			}
		}
	}
	return false;
}

TArray<TSharedPtr<const FUICommandInfo>> FUICommandList::GetMappedCommands() const
{
	TArray<TSharedPtr<const FUICommandInfo>> Result;
	// Own mappings only; commands of appended lists are left out.
	for (const FMapping& Mapping : Mappings)
	{
		Result.Add(Mapping.Command);
	}
	return Result;
}
