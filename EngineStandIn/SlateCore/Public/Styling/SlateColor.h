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
