/*
 * Defines the key constants and answers questions about a key by looking its name up in one table.
 * An FKey carries nothing but its name, so validity, display name and the mouse and modifier flags
 * all come from the matching row of GKeyDetails through FindDetails. The constants at the end are
 * built from the same names as the rows. A new key therefore needs a declaration in EKeys, a row
 * in the table and a STANDIN_KEY line, all spelled alike.
 */
#include "InputCoreTypes.h"

namespace
{
	// One row of the key table. The strings are literals, so the pointers stay valid for the whole
	// run.
	struct FKeyDetails
	{
		// The lookup name, which must equal the identifier in EKeys; a differing spelling would
		// make that constant an unknown key.
		const TCHAR* Name;
		const TCHAR* DisplayName;
		// Set for the buttons and for the two wheel steps, but not for MouseWheelAxis.
		bool bMouseButton;
		// Set for the left and right Shift, Control, Alt and Command keys; Caps Lock does not
		// count as a modifier.
		bool bModifier;
	};

	// Every key the stand-in knows, with the name users see.
	const FKeyDetails GKeyDetails[] = {
		{TEXT("LeftMouseButton"), TEXT("Left Mouse Button"), true, false},
		{TEXT("RightMouseButton"), TEXT("Right Mouse Button"), true, false},
		{TEXT("MiddleMouseButton"), TEXT("Middle Mouse Button"), true, false},
		{TEXT("ThumbMouseButton"), TEXT("Thumb Mouse Button"), true, false},
		{TEXT("ThumbMouseButton2"), TEXT("Thumb Mouse Button 2"), true, false},
		{TEXT("MouseScrollUp"), TEXT("Mouse Wheel Up"), true, false},
		{TEXT("MouseScrollDown"), TEXT("Mouse Wheel Down"), true, false},
		{TEXT("MouseWheelAxis"), TEXT("Mouse Wheel Axis"), false, false},
		{TEXT("BackSpace"), TEXT("Backspace"), false, false},
		{TEXT("Tab"), TEXT("Tab"), false, false},
		{TEXT("Enter"), TEXT("Enter"), false, false},
		{TEXT("Pause"), TEXT("Pause"), false, false},
		{TEXT("CapsLock"), TEXT("Caps Lock"), false, false},
		{TEXT("Escape"), TEXT("Escape"), false, false},
		{TEXT("SpaceBar"), TEXT("Space Bar"), false, false},
		{TEXT("PageUp"), TEXT("Page Up"), false, false},
		{TEXT("PageDown"), TEXT("Page Down"), false, false},
		{TEXT("End"), TEXT("End"), false, false},
		{TEXT("Home"), TEXT("Home"), false, false},
		{TEXT("Left"), TEXT("Left"), false, false},
		{TEXT("Up"), TEXT("Up"), false, false},
		{TEXT("Right"), TEXT("Right"), false, false},
		{TEXT("Down"), TEXT("Down"), false, false},
		{TEXT("Insert"), TEXT("Insert"), false, false},
		{TEXT("Delete"), TEXT("Delete"), false, false},
		{TEXT("Zero"), TEXT("0"), false, false},
		{TEXT("One"), TEXT("1"), false, false},
		{TEXT("Two"), TEXT("2"), false, false},
		{TEXT("Three"), TEXT("3"), false, false},
		{TEXT("Four"), TEXT("4"), false, false},
		{TEXT("Five"), TEXT("5"), false, false},
		{TEXT("Six"), TEXT("6"), false, false},
		{TEXT("Seven"), TEXT("7"), false, false},
		{TEXT("Eight"), TEXT("8"), false, false},
		{TEXT("Nine"), TEXT("9"), false, false},
		{TEXT("A"), TEXT("A"), false, false},
		{TEXT("B"), TEXT("B"), false, false},
		{TEXT("C"), TEXT("C"), false, false},
		{TEXT("D"), TEXT("D"), false, false},
		{TEXT("E"), TEXT("E"), false, false},
		{TEXT("F"), TEXT("F"), false, false},
		{TEXT("G"), TEXT("G"), false, false},
		{TEXT("H"), TEXT("H"), false, false},
		{TEXT("I"), TEXT("I"), false, false},
		{TEXT("J"), TEXT("J"), false, false},
		{TEXT("K"), TEXT("K"), false, false},
		{TEXT("L"), TEXT("L"), false, false},
		{TEXT("M"), TEXT("M"), false, false},
		{TEXT("N"), TEXT("N"), false, false},
		{TEXT("O"), TEXT("O"), false, false},
		{TEXT("P"), TEXT("P"), false, false},
		{TEXT("Q"), TEXT("Q"), false, false},
		{TEXT("R"), TEXT("R"), false, false},
		{TEXT("S"), TEXT("S"), false, false},
		{TEXT("T"), TEXT("T"), false, false},
		{TEXT("U"), TEXT("U"), false, false},
		{TEXT("V"), TEXT("V"), false, false},
		{TEXT("W"), TEXT("W"), false, false},
		{TEXT("X"), TEXT("X"), false, false},
		{TEXT("Y"), TEXT("Y"), false, false},
		{TEXT("Z"), TEXT("Z"), false, false},
		{TEXT("F1"), TEXT("F1"), false, false},
		{TEXT("F2"), TEXT("F2"), false, false},
		{TEXT("F3"), TEXT("F3"), false, false},
		{TEXT("F4"), TEXT("F4"), false, false},
		{TEXT("F5"), TEXT("F5"), false, false},
		{TEXT("F6"), TEXT("F6"), false, false},
		{TEXT("F7"), TEXT("F7"), false, false},
		{TEXT("F8"), TEXT("F8"), false, false},
		{TEXT("F9"), TEXT("F9"), false, false},
		{TEXT("F10"), TEXT("F10"), false, false},
		{TEXT("F11"), TEXT("F11"), false, false},
		{TEXT("F12"), TEXT("F12"), false, false},
		{TEXT("LeftShift"), TEXT("Left Shift"), false, true},
		{TEXT("RightShift"), TEXT("Right Shift"), false, true},
		{TEXT("LeftControl"), TEXT("Left Ctrl"), false, true},
		{TEXT("RightControl"), TEXT("Right Ctrl"), false, true},
		{TEXT("LeftAlt"), TEXT("Left Alt"), false, true},
		{TEXT("RightAlt"), TEXT("Right Alt"), false, true},
		{TEXT("LeftCommand"), TEXT("Left Cmd"), false, true},
		{TEXT("RightCommand"), TEXT("Right Cmd"), false, true},
	};

	// Scans the table from the top and returns the first row with this name, or null for an
	// unknown one. The row is static, so callers may hold the pointer but must test it for null.
	const FKeyDetails* FindDetails(const FName Name)
	{
		// The empty name belongs to no key, so it is answered without walking the table.
		if (Name.IsNone())
		{
			return nullptr;
		}
		for (const FKeyDetails& Details : GKeyDetails)
		{
			if (Name == FName(Details.Name))
			{
				return &Details;
			}
		}
		return nullptr;
	}
}

// A key is valid when it has a table row. FKey(TEXT("Enter")) is valid even though it was not
// taken from EKeys, while EKeys::Invalid is not.
bool FKey::IsValid() const
{
	return FindDetails(KeyName) != nullptr;
}

FText FKey::GetDisplayName(bool bLongDisplayName) const
{
	const FKeyDetails* Details = FindDetails(KeyName);
	// An unknown key falls back to its own name, so there is still some text to show. For a known
	// one the two can differ: "Zero" is shown as "0" and "LeftControl" as "Left Ctrl".
	return Details != nullptr ? FText::FromString(Details->DisplayName) : FText::FromName(KeyName);
}

bool FKey::IsMouseButton() const
{
	const FKeyDetails* Details = FindDetails(KeyName);
	// The null test comes first, so an unknown key is simply not a mouse button.
	return Details != nullptr && Details->bMouseButton;
}

bool FKey::IsModifierKey() const
{
	const FKeyDetails* Details = FindDetails(KeyName);
	// Same rule as for mouse buttons: no row means false.
	return Details != nullptr && Details->bModifier;
}

// Made from the empty name, which FindDetails refuses, so IsValid is false for it.
const FKey EKeys::Invalid(NAME_None);
// The # operator turns the identifier into the key's name, so the two cannot drift apart:
// STANDIN_KEY(Tab) defines EKeys::Tab with the name "Tab". The table rows are typed by hand and
// have to follow the same spelling.
#define STANDIN_KEY(Name) const FKey EKeys::Name(TEXT(#Name));
// Each line here defines one static member declared in EKeys; a member that is used but has no
// line fails at link time.
STANDIN_KEY(LeftMouseButton)
STANDIN_KEY(RightMouseButton)
STANDIN_KEY(MiddleMouseButton)
STANDIN_KEY(ThumbMouseButton)
STANDIN_KEY(ThumbMouseButton2)
STANDIN_KEY(MouseScrollUp)
STANDIN_KEY(MouseScrollDown)
STANDIN_KEY(MouseWheelAxis)
STANDIN_KEY(BackSpace)
STANDIN_KEY(Tab)
STANDIN_KEY(Enter)
STANDIN_KEY(Pause)
STANDIN_KEY(CapsLock)
STANDIN_KEY(Escape)
STANDIN_KEY(SpaceBar)
STANDIN_KEY(PageUp)
STANDIN_KEY(PageDown)
STANDIN_KEY(End)
STANDIN_KEY(Home)
STANDIN_KEY(Left)
STANDIN_KEY(Up)
STANDIN_KEY(Right)
STANDIN_KEY(Down)
STANDIN_KEY(Insert)
STANDIN_KEY(Delete)
STANDIN_KEY(Zero)
STANDIN_KEY(One)
STANDIN_KEY(Two)
STANDIN_KEY(Three)
STANDIN_KEY(Four)
STANDIN_KEY(Five)
STANDIN_KEY(Six)
STANDIN_KEY(Seven)
STANDIN_KEY(Eight)
STANDIN_KEY(Nine)
STANDIN_KEY(A)
STANDIN_KEY(B)
STANDIN_KEY(C)
STANDIN_KEY(D)
STANDIN_KEY(E)
STANDIN_KEY(F)
STANDIN_KEY(G)
STANDIN_KEY(H)
STANDIN_KEY(I)
STANDIN_KEY(J)
STANDIN_KEY(K)
STANDIN_KEY(L)
STANDIN_KEY(M)
STANDIN_KEY(N)
STANDIN_KEY(O)
STANDIN_KEY(P)
STANDIN_KEY(Q)
STANDIN_KEY(R)
STANDIN_KEY(S)
STANDIN_KEY(T)
STANDIN_KEY(U)
STANDIN_KEY(V)
STANDIN_KEY(W)
STANDIN_KEY(X)
STANDIN_KEY(Y)
STANDIN_KEY(Z)
STANDIN_KEY(F1)
STANDIN_KEY(F2)
STANDIN_KEY(F3)
STANDIN_KEY(F4)
STANDIN_KEY(F5)
STANDIN_KEY(F6)
STANDIN_KEY(F7)
STANDIN_KEY(F8)
STANDIN_KEY(F9)
STANDIN_KEY(F10)
STANDIN_KEY(F11)
STANDIN_KEY(F12)
STANDIN_KEY(LeftShift)
STANDIN_KEY(RightShift)
STANDIN_KEY(LeftControl)
STANDIN_KEY(RightControl)
STANDIN_KEY(LeftAlt)
STANDIN_KEY(RightAlt)
STANDIN_KEY(LeftCommand)
STANDIN_KEY(RightCommand)
#undef STANDIN_KEY
