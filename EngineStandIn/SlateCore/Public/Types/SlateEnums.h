// Enumerations shared by Slate widgets: alignment, orientation, selection and commit causes, focus causes,
// check-box states and widget clipping.
#pragma once

#include "CoreMinimal.h"

// Supplies the small vocabularies that widget code passes around as single bytes. Three styles of
// enum are mixed: plain enums with prefixed names such as HAlign_Fill, plain enums wrapped in a
// namespace and used as ESelectInfo::Type, and scoped enum classes that need a cast to become a
// number. Apart from the bit flags of EInvalidateWidgetReason, the values simply count up from 0,
// so reordering them changes their numbers.
enum EHorizontalAlignment : uint8
{
	HAlign_Fill,
	HAlign_Left,
	HAlign_Center,
	HAlign_Right,
};

enum EVerticalAlignment : uint8
{
	VAlign_Fill,
	VAlign_Top,
	VAlign_Center,
	VAlign_Bottom,
};

enum EOrientation : uint8
{
	Orient_Horizontal,
	Orient_Vertical,
};

/** What changed a selection. */
namespace ESelectInfo
{
	// The namespace scopes the names, while the plain enum still converts implicitly to an
	// integer.
	enum Type : uint8
	{
		OnKeyPress,
		OnNavigation,
		OnMouseClick,
		Direct,
	};
}

/** How a text edit was committed. */
namespace ETextCommit
{
	enum Type : uint8
	{
		Default,
		OnEnter,
		OnUserMovedFocus,
		OnCleared,
	};
}

/** How many items of a list can be selected. */
namespace ESelectionMode
{
	enum Type : uint8
	{
		None,
		Single,
		SingleToggle,
		Multi,
	};
}

/** Why keyboard focus moved. */
enum class EFocusCause : uint8
{
	Mouse,
	Navigation,
	SetDirectly,
	Cleared,
	OtherWidgetLostFocus,
	WindowActivate,
};

enum class ECheckBoxState : uint8
{
	Unchecked,
	Checked,
	Undetermined,
};

enum class EWidgetClipping : uint8
{
	Inherit,
	ClipToBounds,
	ClipToBoundsWithoutIntersecting,
	ClipToBoundsAlways,
	OnDemand,
};

// Each basic reason owns one bit, so reasons can be combined in one value; the eight bits of uint8
// are all taken by Layout (1) to Prepass (128).
enum class EInvalidateWidgetReason : uint8
{
	None = 0,
	Layout = 1 << 0,
	Paint = 1 << 1,
	Volatility = 1 << 2,
	ChildOrder = 1 << 3,
	RenderTransform = 1 << 4,
	Visibility = 1 << 5,
	AttributeRegistration = 1 << 6,
	Prepass = 1 << 7,
	// Paint | Volatility is 2 | 4 = 6, and the next one is 1 | 4 = 5.
	PaintAndVolatility = Paint | Volatility,
	LayoutAndVolatility = Layout | Volatility,
};

/** What a widget's active timer wants after a call. */
enum class EActiveTimerReturnType : uint8
{
	Stop,
	Continue,
};

namespace ETextJustify
{
	enum Type : uint8
	{
		Left,
		Center,
		Right,
		InvariantLeft,
		InvariantRight,
	};
}

enum class ETextOverflowPolicy : uint8
{
	Clip,
	Ellipsis,
	MultilineEllipsis,
};

enum class ESlateCheckBoxType : uint8
{
	CheckBox,
	ToggleButton,
};

enum class EMenuPlacement : uint8
{
	MenuPlacement_BelowAnchor,
	MenuPlacement_CenteredBelowAnchor,
	MenuPlacement_BelowRightAnchor,
	MenuPlacement_ComboBox,
	MenuPlacement_ComboBoxRight,
	MenuPlacement_MenuRight,
	MenuPlacement_AboveAnchor,
	MenuPlacement_CenteredAboveAnchor,
	MenuPlacement_AboveRightAnchor,
	MenuPlacement_MenuLeft,
	MenuPlacement_Center,
	MenuPlacement_RightLeftCenter,
	MenuPlacement_MatchBottomLeft,
};
using EMenuPlacement_Enum = EMenuPlacement;
// These constants let the four placements be written without the enum's name; the others need
// EMenuPlacement:: in front.
inline constexpr EMenuPlacement MenuPlacement_BelowAnchor = EMenuPlacement::MenuPlacement_BelowAnchor;
inline constexpr EMenuPlacement MenuPlacement_ComboBox = EMenuPlacement::MenuPlacement_ComboBox;
inline constexpr EMenuPlacement MenuPlacement_MenuRight = EMenuPlacement::MenuPlacement_MenuRight;
inline constexpr EMenuPlacement MenuPlacement_BelowRightAnchor = EMenuPlacement::MenuPlacement_BelowRightAnchor;
