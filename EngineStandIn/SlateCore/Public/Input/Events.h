// Input events as widgets receive them: keys, characters, pointer (mouse) events, focus changes and loss
// of mouse capture. Each carries the state of the modifier keys.
#pragma once

#include "CoreMinimal.h"
#include "GenericPlatform/GenericApplication.h"
#include "InputCoreTypes.h"
#include "Math/Vector2D.h"
#include "Types/SlateEnums.h"
#include "Types/SlateVector2.h"

// Events hold just a pointer to the path, so its full definition is not needed here.
class FWidgetPath;

// Common part of key, character and pointer events. The modifier keys are a copy taken when the
// event is built, so handlers see the state belonging to the event even if the keyboard has
// changed since.
struct FInputEvent
{
public:
	FInputEvent() = default;
	// The index arrives signed but is stored unsigned, so -1 would become 4294967295.
	FInputEvent(const FModifierKeysState& InModifierKeys, const int32 InUserIndex, const bool bInIsRepeat)
		: ModifierKeys(InModifierKeys)
		, UserIndex(InUserIndex)
		, bIsRepeat(bInIsRepeat)
	{
	}
	virtual ~FInputEvent() = default;

	bool IsRepeat() const { return bIsRepeat; }
	// True for either shift key; the left and right variants tell them apart. Control and Alt work
	// the same way.
	bool IsShiftDown() const { return ModifierKeys.IsShiftDown(); }
	bool IsLeftShiftDown() const { return ModifierKeys.IsLeftShiftDown(); }
	bool IsRightShiftDown() const { return ModifierKeys.IsRightShiftDown(); }
	bool IsControlDown() const { return ModifierKeys.IsControlDown(); }
	bool IsLeftControlDown() const { return ModifierKeys.IsLeftControlDown(); }
	bool IsRightControlDown() const { return ModifierKeys.IsRightControlDown(); }
	bool IsAltDown() const { return ModifierKeys.IsAltDown(); }
	bool IsLeftAltDown() const { return ModifierKeys.IsLeftAltDown(); }
	bool IsRightAltDown() const { return ModifierKeys.IsRightAltDown(); }
	bool IsCommandDown() const { return ModifierKeys.IsCommandDown(); }
	bool AreCapsLocked() const { return ModifierKeys.AreCapsLocked(); }
	const FModifierKeysState& GetModifierKeys() const { return ModifierKeys; }
	uint32 GetUserIndex() const { return UserIndex; }

	/** The widget path the event was routed along; null when the event carries none. */
	const FWidgetPath* GetEventPath() const { return EventPath; }
	// Stores the pointer without taking ownership. The path must stay alive as long as the event
	// or a copy of it may be asked for it.
	void SetEventPath(const FWidgetPath* InEventPath) { EventPath = InEventPath; }

protected:
	FModifierKeysState ModifierKeys;
	uint32 UserIndex = 0;
	bool bIsRepeat = false;
	const FWidgetPath* EventPath = nullptr;
};

// Describes a physical key press or release. Text input has its own FCharacterEvent, so handlers
// that insert text should use that one.
struct FKeyEvent : public FInputEvent
{
public:
	FKeyEvent() = default;
	// The key, its character code and its key code are stored as given; nothing here checks that
	// they agree.
	FKeyEvent(const FKey InKey, const FModifierKeysState& InModifierKeys, const uint32 InUserIndex, const bool bInIsRepeat, const uint32 InCharacterCode, const uint32 InKeyCode)
		: FInputEvent(InModifierKeys, InUserIndex, bInIsRepeat)
		, Key(InKey)
		, CharacterCode(InCharacterCode)
		, KeyCode(InKeyCode)
	{
	}

	FKey GetKey() const { return Key; }
	uint32 GetCharacter() const { return CharacterCode; }
	uint32 GetKeyCode() const { return KeyCode; }

private:
	FKey Key;
	uint32 CharacterCode = 0;
	uint32 KeyCode = 0;
};

class FCharacterEvent : public FInputEvent
{
public:
	FCharacterEvent() = default;
	FCharacterEvent(const TCHAR InCharacter, const FModifierKeysState& InModifierKeys, const uint32 InUserIndex, const bool bInIsRepeat)
		: FInputEvent(InModifierKeys, InUserIndex, bInIsRepeat)
		, Character(InCharacter)
	{
	}

	TCHAR GetCharacter() const { return Character; }

private:
	TCHAR Character = 0;
};

// Describes pointer movement, buttons and wheel in one type. Positions are in screen space, so a
// handler must convert them with its geometry before comparing them with local coordinates.
struct FPointerEvent : public FInputEvent
{
public:
	FPointerEvent() = default;
	// The base always receives user 0 and no repeat. The delta is the new position minus the last:
	// moving from (100, 60) to (110, 50) gives (10, -10).
	FPointerEvent(uint32 InPointerIndex, const FVector2D& InScreenSpacePosition, const FVector2D& InLastScreenSpacePosition, const TSet<FKey>& InPressedButtons,
		FKey InEffectingButton, float InWheelDelta, const FModifierKeysState& InModifierKeys)
		: FInputEvent(InModifierKeys, 0, false)
		, ScreenSpacePosition(InScreenSpacePosition)
		, LastScreenSpacePosition(InLastScreenSpacePosition)
		, CursorDelta(InScreenSpacePosition - InLastScreenSpacePosition)
		, PressedButtons(InPressedButtons)
		, EffectingButton(InEffectingButton)
		, PointerIndex(InPointerIndex)
		, WheelDelta(InWheelDelta)
	{
	}

	const UE::Slate::FDeprecateVector2DResult& GetScreenSpacePosition() const { return ScreenSpacePosition; }
	const UE::Slate::FDeprecateVector2DResult& GetLastScreenSpacePosition() const { return LastScreenSpacePosition; }
	const UE::Slate::FDeprecateVector2DResult& GetCursorDelta() const { return CursorDelta; }
	// Tests the set of held buttons, which can contain several at once.
	bool IsMouseButtonDown(FKey MouseButton) const { return PressedButtons.Contains(MouseButton); }
	// The button that caused this event, as opposed to those merely held. Use it to learn which
	// button a press or release concerns.
	FKey GetEffectingButton() const { return EffectingButton; }
	float GetWheelDelta() const { return WheelDelta; }
	uint32 GetPointerIndex() const { return PointerIndex; }
	const TSet<FKey>& GetPressedButtons() const { return PressedButtons; }
	// Constant, so code that branches on touch input takes the mouse path for these events.
	bool IsTouchEvent() const { return false; }

private:
	UE::Slate::FDeprecateVector2DResult ScreenSpacePosition = FVector2D(0.0, 0.0);
	UE::Slate::FDeprecateVector2DResult LastScreenSpacePosition = FVector2D(0.0, 0.0);
	UE::Slate::FDeprecateVector2DResult CursorDelta = FVector2D(0.0, 0.0);
	TSet<FKey> PressedButtons;
	FKey EffectingButton;
	uint32 PointerIndex = 0;
	float WheelDelta = 0.0f;
};

// Does not derive from FInputEvent, so it carries a cause and a user but neither modifier keys nor
// a widget path.
class FFocusEvent
{
public:
	FFocusEvent() = default;
	FFocusEvent(const EFocusCause InCause, uint32 InUserIndex = 0) : Cause(InCause), UserIndex(InUserIndex) {}

	EFocusCause GetCause() const { return Cause; }
	uint32 GetUser() const { return UserIndex; }

private:
	// A default-built event reports focus as set directly by code.
	EFocusCause Cause = EFocusCause::SetDirectly;
	uint32 UserIndex = 0;
};

// Also independent of FInputEvent, with its two fields public instead of behind accessors.
class FCaptureLostEvent
{
public:
	FCaptureLostEvent() = default;
	// Both parameters have the same type, so swapping user and pointer compiles without complaint.
	FCaptureLostEvent(uint32 InUserIndex, uint32 InPointerIndex) : UserIndex(InUserIndex), PointerIndex(InPointerIndex) {}

	uint32 UserIndex = 0;
	uint32 PointerIndex = 0;
};
