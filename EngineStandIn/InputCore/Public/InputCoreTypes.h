// Keys of the keyboard and the mouse (FKey, EKeys).
#pragma once

#include "CoreMinimal.h"

/** A key of the keyboard or the mouse, named by an FName ("A", "Enter", "LeftMouseButton"). */
struct INPUTCORE_API FKey
{
	// Leaves the name at its default, giving a key that stands for no key.
	FKey() = default;
	// Not explicit, so a plain name can be passed where an FKey is expected. The name is stored
	// unchecked; IsValid tells whether it is known.
	FKey(const FName InName) : KeyName(InName) {}
	FKey(const TCHAR* InName) : KeyName(InName) {}

	/** Whether the name is one of the keys EKeys knows. */
	bool IsValid() const;
	FName GetFName() const { return KeyName; }
	// Gives the internal name, such as "Zero", where GetDisplayName gives "0".
	FString ToString() const { return KeyName.ToString(); }
	/** The name shown to users ("Enter", "Left Mouse Button", "M"). */
	FText GetDisplayName(bool bLongDisplayName = true) const;

	// True for the wheel steps MouseScrollUp and MouseScrollDown as well as the real buttons;
	// false for unknown keys.
	bool IsMouseButton() const;
	// True for either side's Shift, Control, Alt or Command key; false for unknown keys.
	bool IsModifierKey() const;

	// Compares names alone, so a key built from text equals the EKeys constant of that name.
	bool operator==(const FKey& Other) const { return KeyName == Other.KeyName; }
	bool operator!=(const FKey& Other) const { return KeyName != Other.KeyName; }
	// Hashes the same name that equality compares, so equal keys hash alike and FKey can serve as
	// a map or set key.
	friend uint32 GetTypeHash(const FKey& Key) { return GetTypeHash(Key.KeyName); }

private:
	// The whole state of a key; everything else is looked up from it.
	FName KeyName;
};

/** The keys the engine knows by name. */
struct INPUTCORE_API EKeys
{
	// Stands for no key; IsValid returns false for it.
	static const FKey Invalid;

	static const FKey LeftMouseButton;
	static const FKey RightMouseButton;
	static const FKey MiddleMouseButton;
	static const FKey ThumbMouseButton;
	static const FKey ThumbMouseButton2;
	// One step of the wheel is treated as a key, with one constant for each direction.
	static const FKey MouseScrollUp;
	static const FKey MouseScrollDown;
	static const FKey MouseWheelAxis;

	static const FKey BackSpace;
	static const FKey Tab;
	static const FKey Enter;
	static const FKey Pause;
	static const FKey CapsLock;
	static const FKey Escape;
	static const FKey SpaceBar;
	static const FKey PageUp;
	static const FKey PageDown;
	static const FKey End;
	static const FKey Home;
	static const FKey Left;
	static const FKey Up;
	static const FKey Right;
	static const FKey Down;
	static const FKey Insert;
	static const FKey Delete;

	// Digit keys are spelled out because a C++ identifier cannot start with a digit.
	static const FKey Zero;
	static const FKey One;
	static const FKey Two;
	static const FKey Three;
	static const FKey Four;
	static const FKey Five;
	static const FKey Six;
	static const FKey Seven;
	static const FKey Eight;
	static const FKey Nine;

	static const FKey A;
	static const FKey B;
	static const FKey C;
	static const FKey D;
	static const FKey E;
	static const FKey F;
	static const FKey G;
	static const FKey H;
	static const FKey I;
	static const FKey J;
	static const FKey K;
	static const FKey L;
	static const FKey M;
	static const FKey N;
	static const FKey O;
	static const FKey P;
	static const FKey Q;
	static const FKey R;
	static const FKey S;
	static const FKey T;
	static const FKey U;
	static const FKey V;
	static const FKey W;
	static const FKey X;
	static const FKey Y;
	static const FKey Z;

	static const FKey F1;
	static const FKey F2;
	static const FKey F3;
	static const FKey F4;
	static const FKey F5;
	static const FKey F6;
	static const FKey F7;
	static const FKey F8;
	static const FKey F9;
	static const FKey F10;
	static const FKey F11;
	static const FKey F12;

	// Left and right are separate keys that never compare equal, so code that accepts either side
	// must test both.
	static const FKey LeftShift;
	static const FKey RightShift;
	static const FKey LeftControl;
	static const FKey RightControl;
	static const FKey LeftAlt;
	static const FKey RightAlt;
	static const FKey LeftCommand;
	static const FKey RightCommand;
};

