// A colour a widget is drawn with: a specified colour, a colour of the theme's table (read when resolved),
// or the widget's inherited foreground (plain or subdued).
#pragma once

#include "CoreMinimal.h"
#include "Math/Color.h"
#include "Styling/StyleColors.h"

class FWidgetStyle;

enum class ESlateColorStylingMode : uint8
{
	UseColor_Specified,
	UseColor_ColorTable,
	UseColor_Foreground,
	UseColor_Foreground_Subdued,
	UseColor_UseStyle,
};

struct SLATECORE_API FSlateColor
{
	FSlateColor() = default;
	FSlateColor(const FLinearColor& InColor) : SpecifiedColor(InColor), ColorUseRule(ESlateColorStylingMode::UseColor_Specified) {}
	FSlateColor(EStyleColor InColorTableId) : ColorUseRule(ESlateColorStylingMode::UseColor_ColorTable), ColorTableId(InColorTableId) {}

	static FSlateColor UseForeground() { return FSlateColor(ESlateColorStylingMode::UseColor_Foreground); }
	static FSlateColor UseSubduedForeground() { return FSlateColor(ESlateColorStylingMode::UseColor_Foreground_Subdued); }
	static FSlateColor UseStyle() { return FSlateColor(ESlateColorStylingMode::UseColor_UseStyle); }

	/** The colour for a widget drawn with the given style: the specified or table colour, else the style's foreground. */
	FLinearColor GetColor(const FWidgetStyle& InWidgetStyle) const;

	/** A specified colour, or a table colour looked up now. */
	FLinearColor GetSpecifiedColor() const;

	bool IsColorSpecified() const
	{
		return ColorUseRule == ESlateColorStylingMode::UseColor_Specified || ColorUseRule == ESlateColorStylingMode::UseColor_ColorTable;
	}

	ESlateColorStylingMode GetColorUseRule() const { return ColorUseRule; }
	EStyleColor GetColorTableId() const { return ColorTableId; }

	bool operator==(const FSlateColor& Other) const
	{
		return ColorUseRule == Other.ColorUseRule && SpecifiedColor == Other.SpecifiedColor && ColorTableId == Other.ColorTableId;
	}
	bool operator!=(const FSlateColor& Other) const { return !(*this == Other); }

private:
	explicit FSlateColor(ESlateColorStylingMode InRule) : ColorUseRule(InRule) {}

	FLinearColor SpecifiedColor = FLinearColor(1.0f, 0.0f, 1.0f, 1.0f);
	ESlateColorStylingMode ColorUseRule = ESlateColorStylingMode::UseColor_UseStyle;
	EStyleColor ColorTableId = EStyleColor::MAX;
};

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
