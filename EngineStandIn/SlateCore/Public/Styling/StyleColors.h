// Named colours of the editor theme. FStyleColors hands them out as FSlateColor values that look the
// colour up in the theme's colour table each time they are resolved.
#pragma once

#include "CoreMinimal.h"

// Gives each theme colour a compact number and a matching constant of the same name, so that code
// can write FStyleColors::Panel or pass EStyleColor::Panel. The enum and the struct hold the same
// 46 names in the same order, and a colour added to one needs its twin in the other. The numbers
// run from Black = 0 to Transparent = 45, so a name inserted in the middle shifts each one after
// it.
enum class EStyleColor : uint8
{
	Black,
	Background,
	Title,
	WindowBorder,
	Foldout,
	Input,
	InputOutline,
	Recessed,
	Panel,
	Header,
	Dropdown,
	DropdownOutline,
	Hover,
	Hover2,
	White,
	White25,
	Highlight,
	Primary,
	PrimaryHover,
	PrimaryPress,
	Secondary,
	Foreground,
	ForegroundHover,
	ForegroundInverted,
	ForegroundHeader,
	Select,
	SelectInactive,
	SelectParent,
	SelectHover,
	Notifications,
	AccentBlue,
	AccentPurple,
	AccentPink,
	AccentRed,
	AccentOrange,
	AccentYellow,
	AccentGreen,
	AccentBrown,
	AccentBlack,
	AccentGray,
	AccentWhite,
	AccentFolder,
	Warning,
	Error,
	Success,
	Transparent,
	// Equals the number of colours, 46, as long as it stays last and no enumerator gets an
	// explicit value.
	MAX
};

// A forward declaration is enough for the struct below, because a static member may be declared
// with an incomplete type. The include at the end of the header completes it and has to come after
// EStyleColor.
struct FSlateColor;

/** The theme's named colours. */
struct SLATECORE_API FStyleColors
{
	static const FSlateColor Black;
	static const FSlateColor Background;
	static const FSlateColor Title;
	static const FSlateColor WindowBorder;
	static const FSlateColor Foldout;
	static const FSlateColor Input;
	static const FSlateColor InputOutline;
	static const FSlateColor Recessed;
	static const FSlateColor Panel;
	static const FSlateColor Header;
	static const FSlateColor Dropdown;
	static const FSlateColor DropdownOutline;
	static const FSlateColor Hover;
	static const FSlateColor Hover2;
	static const FSlateColor White;
	static const FSlateColor White25;
	static const FSlateColor Highlight;
	static const FSlateColor Primary;
	static const FSlateColor PrimaryHover;
	static const FSlateColor PrimaryPress;
	static const FSlateColor Secondary;
	static const FSlateColor Foreground;
	static const FSlateColor ForegroundHover;
	static const FSlateColor ForegroundInverted;
	static const FSlateColor ForegroundHeader;
	static const FSlateColor Select;
	static const FSlateColor SelectInactive;
	static const FSlateColor SelectParent;
	static const FSlateColor SelectHover;
	static const FSlateColor Notifications;
	static const FSlateColor AccentBlue;
	static const FSlateColor AccentPurple;
	static const FSlateColor AccentPink;
	static const FSlateColor AccentRed;
	static const FSlateColor AccentOrange;
	static const FSlateColor AccentYellow;
	static const FSlateColor AccentGreen;
	static const FSlateColor AccentBrown;
	static const FSlateColor AccentBlack;
	static const FSlateColor AccentGray;
	static const FSlateColor AccentWhite;
	static const FSlateColor AccentFolder;
	static const FSlateColor Warning;
	static const FSlateColor Error;
	static const FSlateColor Success;
	static const FSlateColor Transparent;
};

// FSlateColor itself (its header reads EStyleColor from this one).
#include "Styling/SlateColor.h"
