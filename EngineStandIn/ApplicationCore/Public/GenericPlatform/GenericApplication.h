// The modifier keys: the flags a key chord holds, and their state at the time of an input event.
#pragma once

#include "CoreMinimal.h"
#include "InputCoreTypes.h"

/** Modifier-key flags of a key chord. */
namespace EModifierKey
{
	using Type = uint8;
	inline constexpr Type None = 0;
	inline constexpr Type Control = 1 << 0;
	inline constexpr Type Alt = 1 << 1;
	inline constexpr Type Shift = 1 << 2;
	inline constexpr Type Command = 1 << 3;

	inline Type FromBools(const bool bControl, const bool bAlt, const bool bShift, const bool bCommand)
	{
		return (bControl ? Control : None) | (bAlt ? Alt : None) | (bShift ? Shift : None) | (bCommand ? Command : None);
	}
}

class FModifierKeysState
{
public:
	FModifierKeysState() = default;
	FModifierKeysState(const bool bInIsLeftShiftDown, const bool bInIsRightShiftDown, const bool bInIsLeftControlDown, const bool bInIsRightControlDown,
		const bool bInIsLeftAltDown, const bool bInIsRightAltDown, const bool bInIsLeftCommandDown, const bool bInIsRightCommandDown, const bool bInAreCapsLocked)
		: bIsLeftShiftDown(bInIsLeftShiftDown)
		, bIsRightShiftDown(bInIsRightShiftDown)
		, bIsLeftControlDown(bInIsLeftControlDown)
		, bIsRightControlDown(bInIsRightControlDown)
		, bIsLeftAltDown(bInIsLeftAltDown)
		, bIsRightAltDown(bInIsRightAltDown)
		, bIsLeftCommandDown(bInIsLeftCommandDown)
		, bIsRightCommandDown(bInIsRightCommandDown)
		, bAreCapsLocked(bInAreCapsLocked)
	{
	}

	bool IsShiftDown() const { return bIsLeftShiftDown || bIsRightShiftDown; }
	bool IsLeftShiftDown() const { return bIsLeftShiftDown; }
	bool IsRightShiftDown() const { return bIsRightShiftDown; }
	bool IsControlDown() const { return bIsLeftControlDown || bIsRightControlDown; }
	bool IsLeftControlDown() const { return bIsLeftControlDown; }
	bool IsRightControlDown() const { return bIsRightControlDown; }
	bool IsAltDown() const { return bIsLeftAltDown || bIsRightAltDown; }
	bool IsLeftAltDown() const { return bIsLeftAltDown; }
	bool IsRightAltDown() const { return bIsRightAltDown; }
	bool IsCommandDown() const { return bIsLeftCommandDown || bIsRightCommandDown; }
	bool IsLeftCommandDown() const { return bIsLeftCommandDown; }
	bool IsRightCommandDown() const { return bIsRightCommandDown; }
	bool AreCapsLocked() const { return bAreCapsLocked; }

	/** Whether every modifier of the flags is held. */
	bool AreModifersDown(EModifierKey::Type ModifierKeys) const
	{
		bool bAllDown = true;
		if ((ModifierKeys & EModifierKey::Shift) != 0) { bAllDown &= IsShiftDown(); }
		if ((ModifierKeys & EModifierKey::Control) != 0) { bAllDown &= IsControlDown(); }
		if ((ModifierKeys & EModifierKey::Alt) != 0) { bAllDown &= IsAltDown(); }
		if ((ModifierKeys & EModifierKey::Command) != 0) { bAllDown &= IsCommandDown(); }
		return bAllDown;
	}

	bool AnyModifiersDown() const { return IsShiftDown() || IsControlDown() || IsAltDown() || IsCommandDown(); }

	/** The held modifiers as chord flags. */
	EModifierKey::Type GetModifierKeys() const { return EModifierKey::FromBools(IsControlDown(), IsAltDown(), IsShiftDown(), IsCommandDown()); }

private:
	bool bIsLeftShiftDown = false;
	bool bIsRightShiftDown = false;
	bool bIsLeftControlDown = false;
	bool bIsRightControlDown = false;
	bool bIsLeftAltDown = false;
	bool bIsRightAltDown = false;
	bool bIsLeftCommandDown = false;
	bool bIsRightCommandDown = false;
	bool bAreCapsLocked = false;
};
