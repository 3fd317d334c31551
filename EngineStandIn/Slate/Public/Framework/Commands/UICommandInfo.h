// FUICommandInfo: one command of a binding context (name, label, description, icon, kind, default and
// active chords); FBindingContext: a named group of commands.
#pragma once

#include "CoreMinimal.h"
#include "Framework/Commands/InputChord.h"
#include "Framework/Commands/UIAction.h"
#include "Textures/SlateIcon.h"

enum class EMultipleKeyBindingIndex : uint8
{
	Primary = 0,
	Secondary,
	NumChords,
};

class FUICommandInfo;

class SLATE_API FBindingContext : public TSharedFromThis<FBindingContext>
{
public:
	FBindingContext(const FName InContextName, const FText& InContextDesc, const FName InContextParent, const FName InStyleSetName)
		: ContextName(InContextName), ContextParent(InContextParent), ContextDesc(InContextDesc), StyleSetName(InStyleSetName)
	{
	}
	virtual ~FBindingContext() = default;

	FName GetContextName() const { return ContextName; }
	FName GetContextParent() const { return ContextParent; }
	const FText& GetContextDesc() const { return ContextDesc; }
	FName GetStyleSetName() const { return StyleSetName; }

	/** Broadcast when commands are added to or removed from the input binding manager. */
	DECLARE_MULTICAST_DELEGATE_OneParam(FCommandsChanged, const FBindingContext&);
	static FCommandsChanged CommandsChanged;

protected:
	FName ContextName;
	FName ContextParent;
	FText ContextDesc;
	FName StyleSetName;
};

class SLATE_API FUICommandInfo
{
public:
	FUICommandInfo(const FName InBindingContext) : BindingContext(InBindingContext) {}

	const FText& GetLabel() const { return Label; }
	const FText& GetDescription() const { return Description; }
	const FSlateIcon& GetIcon() const { return Icon; }
	EUserInterfaceActionType GetUserInterfaceType() const { return UserInterfaceType; }
	FName GetCommandName() const { return CommandName; }
	FName GetBindingContext() const { return BindingContext; }
	/** The text of the active primary chord ("Ctrl+Alt+R"), empty without one. */
	FText GetInputText() const { return GetActiveChord(EMultipleKeyBindingIndex::Primary)->GetInputText(); }
	const TSharedRef<const FInputChord> GetActiveChord(const EMultipleKeyBindingIndex InChordIndex) const
	{
		return MakeShared<const FInputChord>(ActiveChords[int32(InChordIndex)]);
	}
	const FInputChord& GetDefaultChord(const EMultipleKeyBindingIndex InChordIndex) const { return DefaultChords[int32(InChordIndex)]; }
	bool HasActiveChord(const FInputChord InChord) const
	{
		return (ActiveChords[0].IsValidChord() && ActiveChords[0] == InChord) || (ActiveChords[1].IsValidChord() && ActiveChords[1] == InChord);
	}
	bool HasDefaultChord(const FInputChord InChord) const { return DefaultChords[0] == InChord || DefaultChords[1] == InChord; }
	void SetActiveChord(const FInputChord& NewChord, const EMultipleKeyBindingIndex InChordIndex) { ActiveChords[int32(InChordIndex)] = NewChord; }
	void RemoveActiveChord(const EMultipleKeyBindingIndex InChordIndex) { ActiveChords[int32(InChordIndex)] = FInputChord(); }

	/** Makes a command of a context (the UI_COMMAND macro's work). */
	static void MakeCommandInfo(const TSharedRef<FBindingContext>& InContext, TSharedPtr<FUICommandInfo>& OutCommand, const FName InCommandName, const FText& InCommandLabel,
		const FText& InCommandDesc, const FSlateIcon& InIcon, const EUserInterfaceActionType InUserInterfaceType, const FInputChord& InDefaultChord,
		const FInputChord& InAlternateDefaultChord = FInputChord());
	static void UnregisterCommandInfo(const TSharedRef<FBindingContext>& InContext, const TSharedRef<FUICommandInfo>& InCommand);

private:
	friend class FInputBindingManager;

	FText Label;
	FText Description;
	FSlateIcon Icon;
	FName CommandName;
	FName BindingContext;
	EUserInterfaceActionType UserInterfaceType = EUserInterfaceActionType::Button;
	FInputChord DefaultChords[2];
	FInputChord ActiveChords[2];
};
