// FInputChord: a key with modifier keys (Shift+M, Ctrl+Alt+R).
#pragma once

#include "CoreMinimal.h"
#include "GenericPlatform/GenericApplication.h"
#include "InputCoreTypes.h"

struct SLATE_API FInputChord
{
	FKey Key;
	uint32 bShift : 1;
	uint32 bCtrl : 1;
	uint32 bAlt : 1;
	uint32 bCmd : 1;

	FInputChord() : bShift(false), bCtrl(false), bAlt(false), bCmd(false) {}
	FInputChord(const FKey InKey) : Key(InKey), bShift(false), bCtrl(false), bAlt(false), bCmd(false) {}
	FInputChord(const FKey InKey, const EModifierKey::Type InModifierKeys) : Key(InKey) { SetModifierKeys(InModifierKeys); }
	FInputChord(const EModifierKey::Type InModifierKeys, const FKey InKey) : Key(InKey) { SetModifierKeys(InModifierKeys); }
	FInputChord(const FKey InKey, bool bInShift, bool bInCtrl, bool bInAlt, bool bInCmd)
		: Key(InKey), bShift(bInShift), bCtrl(bInCtrl), bAlt(bInAlt), bCmd(bInCmd)
	{
	}

	void SetModifierKeys(const EModifierKey::Type InModifierKeys)
	{
		bShift = (InModifierKeys & EModifierKey::Shift) != 0;
		bCtrl = (InModifierKeys & EModifierKey::Control) != 0;
		bAlt = (InModifierKeys & EModifierKey::Alt) != 0;
		bCmd = (InModifierKeys & EModifierKey::Command) != 0;
	}

	EModifierKey::Type GetModifierKeys() const { return EModifierKey::FromBools(bCtrl, bAlt, bShift, bCmd); }
	bool NeedsShift() const { return bShift; }
	bool NeedsControl() const { return bCtrl; }
	bool NeedsAlt() const { return bAlt; }
	bool NeedsCommand() const { return bCmd; }
	bool HasAnyModifierKeys() const { return bShift || bCtrl || bAlt || bCmd; }
	/** A chord is valid when its key is. */
	bool IsValidChord() const { return Key.IsValid(); }

	/** "Ctrl+Alt+R", "Shift+M"; empty for an invalid chord. */
	FText GetInputText(const bool bLongDisplayName = true) const;
	FText GetKeyText(const bool bLongDisplayName = true) const { return Key.GetDisplayName(bLongDisplayName); }

	bool operator==(const FInputChord& Other) const
	{
		return Key == Other.Key && bShift == Other.bShift && bCtrl == Other.bCtrl && bAlt == Other.bAlt && bCmd == Other.bCmd;
	}
	bool operator!=(const FInputChord& Other) const { return !(*this == Other); }
};
