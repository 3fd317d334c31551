// The widget styles of Slate's standard widgets. Each has a TypeName (how style sets file it) and a
// default (GetDefault) that widgets and style lookups fall back to.
#pragma once

#include "CoreMinimal.h"
#include "Fonts/SlateFontInfo.h"
#include "Layout/Margin.h"
#include "Styling/SlateBrush.h"
#include "Styling/SlateColor.h"
#include "Styling/SlateWidgetStyle.h"
#include "Types/SlateEnums.h"

// Bundles the brushes, colours, fonts and paddings of each standard widget into one value that a
// style set can file under a name. Every struct here derives from FSlateWidgetStyle and holds its
// brushes and nested styles by value, so copying a style gives an independent one. Compound
// widgets nest the styles of their parts, as the combo box does with the combo button and that
// with the button. The macro supplies what ISlateStyle::GetWidgetStyle needs of a type: TypeName
// for the lookup and GetDefault() for the fallback. It only declares them, so a new style also
// needs both defined in a source file.
#define STANDIN_SLATE_WIDGET_STYLE(StyleType) \
	static const FName TypeName; \
	virtual const FName GetTypeName() const override { return TypeName; } \
	static const StyleType& GetDefault();

// The setters change this object and return it, so calls can be chained; to make a variant of a
// shared style, copy it first and chain on the copy.
struct SLATECORE_API FTextBlockStyle : public FSlateWidgetStyle
{
	STANDIN_SLATE_WIDGET_STYLE(FTextBlockStyle)

	FSlateFontInfo Font;
	FSlateColor ColorAndOpacity = FSlateColor::UseForeground();
	FVector2D ShadowOffset = FVector2D(0.0, 0.0);
	FLinearColor ShadowColorAndOpacity = FLinearColor::Black;
	// A default FSlateColor carries the UseColor_UseStyle rule, so IsColorSpecified() is false
	// here and for HighlightColor until a colour is assigned.
	FSlateColor SelectedBackgroundColor;
	FSlateColor HighlightColor;
	FSlateBrush HighlightShape;
	FSlateBrush StrikeBrush;
	FSlateBrush UnderlineBrush;

	FTextBlockStyle& SetFont(const FSlateFontInfo& InFont) { Font = InFont; return *this; }
	// Call after SetFont, which overwrites the whole font, size included:
	// SetFont(F).SetFontSize(12) ends at 12, the reverse order at F's size.
	FTextBlockStyle& SetFontSize(float InSize) { Font.Size = InSize; return *this; }
	FTextBlockStyle& SetColorAndOpacity(const FSlateColor& InColorAndOpacity) { ColorAndOpacity = InColorAndOpacity; return *this; }
	FTextBlockStyle& SetShadowOffset(const FVector2D& InShadowOffset) { ShadowOffset = InShadowOffset; return *this; }
	// Takes a plain linear colour, so a theme-table colour must be resolved first and does not
	// follow later changes to the table.
	FTextBlockStyle& SetShadowColorAndOpacity(const FLinearColor& InColor) { ShadowColorAndOpacity = InColor; return *this; }
};

struct SLATECORE_API FButtonStyle : public FSlateWidgetStyle
{
	STANDIN_SLATE_WIDGET_STYLE(FButtonStyle)

	FSlateBrush Normal;
	// A state that is not set keeps a default-constructed brush, not a copy of Normal, so each
	// state needs its own.
	FSlateBrush Hovered;
	FSlateBrush Pressed;
	FSlateBrush Disabled;
	FSlateColor NormalForeground = FSlateColor::UseForeground();
	FSlateColor HoveredForeground = FSlateColor::UseForeground();
	FSlateColor PressedForeground = FSlateColor::UseForeground();
	FSlateColor DisabledForeground = FSlateColor::UseForeground();
	FMargin NormalPadding;
	// To shift the content on a press without resizing the button, keep the sums of opposite sides
	// equal to NormalPadding's: (12, 2, 12, 2) and (12, 3, 12, 1) both add 24 by 4.
	FMargin PressedPadding;

	FButtonStyle& SetNormal(const FSlateBrush& InNormal) { Normal = InNormal; return *this; }
	FButtonStyle& SetHovered(const FSlateBrush& InHovered) { Hovered = InHovered; return *this; }
	FButtonStyle& SetPressed(const FSlateBrush& InPressed) { Pressed = InPressed; return *this; }
	FButtonStyle& SetDisabled(const FSlateBrush& InDisabled) { Disabled = InDisabled; return *this; }
	FButtonStyle& SetNormalPadding(const FMargin& InPadding) { NormalPadding = InPadding; return *this; }
	FButtonStyle& SetPressedPadding(const FMargin& InPadding) { PressedPadding = InPadding; return *this; }
	// Sets the normal state's foreground alone; the other three keep the inherited foreground
	// unless assigned directly.
	FButtonStyle& SetNormalForeground(const FSlateColor& InColor) { NormalForeground = InColor; return *this; }
};

struct SLATECORE_API FCheckBoxStyle : public FSlateWidgetStyle
{
	STANDIN_SLATE_WIDGET_STYLE(FCheckBoxStyle)

	ESlateCheckBoxType CheckBoxType = ESlateCheckBoxType::CheckBox;
	FSlateBrush UncheckedImage;
	FSlateBrush UncheckedHoveredImage;
	FSlateBrush UncheckedPressedImage;
	FSlateBrush CheckedImage;
	FSlateBrush CheckedHoveredImage;
	FSlateBrush CheckedPressedImage;
	// The undetermined state has a single image, with no hovered or pressed variants.
	FSlateBrush UndeterminedImage;
	FSlateBrush BackgroundImage;
	FMargin Padding;
	FSlateColor ForegroundColor = FSlateColor::UseForeground();
	FSlateColor CheckedForeground = FSlateColor::UseForeground();

	FCheckBoxStyle& SetCheckBoxType(ESlateCheckBoxType InType) { CheckBoxType = InType; return *this; }
	FCheckBoxStyle& SetPadding(const FMargin& InPadding) { Padding = InPadding; return *this; }
};

// Covers the text, its selection and the caret; the frame around an edit box is styled by
// FEditableTextBoxStyle.
struct SLATECORE_API FEditableTextStyle : public FSlateWidgetStyle
{
	STANDIN_SLATE_WIDGET_STYLE(FEditableTextStyle)

	FSlateFontInfo Font;
	FSlateColor ColorAndOpacity = FSlateColor::UseForeground();
	FSlateBrush BackgroundImageSelected;
	FSlateBrush CaretImage;
};

struct SLATECORE_API FEditableTextBoxStyle : public FSlateWidgetStyle
{
	STANDIN_SLATE_WIDGET_STYLE(FEditableTextBoxStyle)

	FSlateBrush BackgroundImageNormal;
	FSlateBrush BackgroundImageHovered;
	FSlateBrush BackgroundImageFocused;
	FSlateBrush BackgroundImageReadOnly;
	// Horizontal then vertical: 4 on the left and right, 2 at the top and bottom, so 8 is added to
	// the width and 4 to the height.
	FMargin Padding = FMargin(4.0f, 2.0f);
	// The box's font is reached through this nested style, as TextStyle.Font.
	FTextBlockStyle TextStyle;
	FSlateColor ForegroundColor = FSlateColor::UseForeground();
	FSlateColor BackgroundColor = FLinearColor::White;
};

struct SLATECORE_API FSpinBoxStyle : public FSlateWidgetStyle
{
	STANDIN_SLATE_WIDGET_STYLE(FSpinBoxStyle)

	FSlateBrush BackgroundBrush;
	FSlateBrush ActiveFillBrush;
	FSlateBrush InactiveFillBrush;
	FSlateColor ForegroundColor = FSlateColor::UseForeground();
	// One value for all four sides, so the text gains 2 in each direction.
	FMargin TextPadding = FMargin(1.0f);
};

struct SLATECORE_API FProgressBarStyle : public FSlateWidgetStyle
{
	STANDIN_SLATE_WIDGET_STYLE(FProgressBarStyle)

	FSlateBrush BackgroundImage;
	FSlateBrush FillImage;
	FSlateBrush MarqueeImage;
};

struct SLATECORE_API FComboButtonStyle : public FSlateWidgetStyle
{
	STANDIN_SLATE_WIDGET_STYLE(FComboButtonStyle)

	FButtonStyle ButtonStyle;
	FSlateBrush DownArrowImage;
	FSlateBrush MenuBorderBrush;
	FMargin MenuBorderPadding;
	FMargin ContentPadding;
};

struct SLATECORE_API FComboBoxStyle : public FSlateWidgetStyle
{
	STANDIN_SLATE_WIDGET_STYLE(FComboBoxStyle)

	FComboButtonStyle ComboButtonStyle;
	// Separate from ComboButtonStyle.ContentPadding; changing one leaves the other as it was.
	FMargin ContentPadding;
	FMargin MenuRowPadding;
};

struct SLATECORE_API FTableRowStyle : public FSlateWidgetStyle
{
	STANDIN_SLATE_WIDGET_STYLE(FTableRowStyle)

	FSlateBrush SelectorFocusedBrush;
	FSlateBrush ActiveHoveredBrush;
	FSlateBrush ActiveBrush;
	FSlateBrush InactiveHoveredBrush;
	FSlateBrush InactiveBrush;
	// Even and odd rows have their own pairs of brushes, so striping needs both pairs set; for
	// plain rows, give both the same brushes.
	FSlateBrush EvenRowBackgroundHoveredBrush;
	FSlateBrush EvenRowBackgroundBrush;
	FSlateBrush OddRowBackgroundHoveredBrush;
	FSlateBrush OddRowBackgroundBrush;
	FSlateColor TextColor = FSlateColor::UseForeground();
	FSlateColor SelectedTextColor = FSlateColor::UseForeground();
	bool bUseParentRowBrush = false;
};

struct SLATECORE_API FTableColumnHeaderStyle : public FSlateWidgetStyle
{
	STANDIN_SLATE_WIDGET_STYLE(FTableColumnHeaderStyle)

	FSlateBrush SortPrimaryAscendingImage;
	FSlateBrush SortPrimaryDescendingImage;
	FSlateBrush NormalBrush;
	FSlateBrush HoveredBrush;
	FSlateBrush MenuDropdownImage;
};

struct SLATECORE_API FHeaderRowStyle : public FSlateWidgetStyle
{
	STANDIN_SLATE_WIDGET_STYLE(FHeaderRowStyle)

	FTableColumnHeaderStyle ColumnStyle;
	// A full style of its own, not derived from ColumnStyle, so a change meant for all columns has
	// to be made in both.
	FTableColumnHeaderStyle LastColumnStyle;
	FSlateBrush BackgroundBrush;
	FSlateColor ForegroundColor = FSlateColor::UseForeground();
};

struct SLATECORE_API FSplitterStyle : public FSlateWidgetStyle
{
	STANDIN_SLATE_WIDGET_STYLE(FSplitterStyle)

	FSlateBrush HandleNormalBrush;
	FSlateBrush HandleHighlightBrush;
};

struct SLATECORE_API FScrollBoxStyle : public FSlateWidgetStyle
{
	STANDIN_SLATE_WIDGET_STYLE(FScrollBoxStyle)

	FSlateBrush TopShadowBrush;
	FSlateBrush BottomShadowBrush;
};

struct SLATECORE_API FSearchBoxStyle : public FSlateWidgetStyle
{
	STANDIN_SLATE_WIDGET_STYLE(FSearchBoxStyle)

	FEditableTextBoxStyle TextBoxStyle;
	FSlateBrush GlassImage;
	FSlateBrush ClearImage;
	FMargin ImagePadding;
};

struct SLATECORE_API FSegmentedControlStyle : public FSlateWidgetStyle
{
	STANDIN_SLATE_WIDGET_STYLE(FSegmentedControlStyle)

	/** The style of a middle segment, of the first one and of the last one. */
	FCheckBoxStyle ControlStyle;
	// The three segment styles are independent values, so a shared change, such as a new padding,
	// has to be made in each.
	FCheckBoxStyle FirstControlStyle;
	FCheckBoxStyle LastControlStyle;
	FSlateBrush BackgroundBrush;
	// An FMargin despite the name, so the four sides can differ.
	FMargin UniformPadding;
};

struct SLATECORE_API FWindowStyle : public FSlateWidgetStyle
{
	STANDIN_SLATE_WIDGET_STYLE(FWindowStyle)

	FSlateBrush BackgroundBrush;
	// A nested copy, so later changes to the text style it was assigned from do not reach the
	// title.
	FTextBlockStyle TitleTextStyle;
};

struct SLATECORE_API FDockTabStyle : public FSlateWidgetStyle
{
	STANDIN_SLATE_WIDGET_STYLE(FDockTabStyle)

	FSlateBrush NormalBrush;
	FSlateBrush ActiveBrush;
	FSlateBrush ForegroundBrush;
};
