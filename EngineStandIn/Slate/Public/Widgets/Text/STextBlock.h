// STextBlock: draws a text (read when painted) in a font and colour; its desired size is the measured text.
#pragma once

#include "CoreMinimal.h"
#include "Fonts/SlateFontInfo.h"
#include "Layout/Margin.h"
#include "Styling/SlateColor.h"
#include "Styling/SlateTypes.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SLeafWidget.h"

// Displays text from an attribute, with a style supplying whatever font and colour the caller did
// not set. GetFont and GetColorAndOpacity settle that choice, giving an explicit value priority
// over TextStyle. Measuring and painting are separate overrides, ComputeDesiredSize and OnPaint.
// Attributes are evaluated on reading, so bound text can change without SetText being called.
class SLATE_API STextBlock : public SLeafWidget
{
public:
	// Font and colour are deliberately left unset rather than given a default value: a set
	// attribute would hide the one in the style. In Slate, a WrapTextAt of 0 means no fixed wrap
	// width.
	SLATE_BEGIN_ARGS(STextBlock)
		: _Text()
		, _TextStyle(nullptr)
		, _Font()
		, _ColorAndOpacity()
		, _ShadowOffset()
		, _ShadowColorAndOpacity()
		, _HighlightText()
		, _WrapTextAt(0.0f)
		, _AutoWrapText(false)
		, _Margin()
		, _LineHeightPercentage(1.0f)
		, _Justification(ETextJustify::Left)
		, _MinDesiredWidth(0.0f)
		{}
		SLATE_ATTRIBUTE(FText, Text)
		SLATE_STYLE_ARGUMENT(FTextBlockStyle, TextStyle)
		SLATE_ATTRIBUTE(FSlateFontInfo, Font)
		SLATE_ATTRIBUTE(FSlateColor, ColorAndOpacity)
		SLATE_ATTRIBUTE(FVector2D, ShadowOffset)
		SLATE_ATTRIBUTE(FLinearColor, ShadowColorAndOpacity)
		SLATE_ATTRIBUTE(FText, HighlightText)
		SLATE_ATTRIBUTE(float, WrapTextAt)
		SLATE_ATTRIBUTE(bool, AutoWrapText)
		SLATE_ATTRIBUTE(FMargin, Margin)
		SLATE_ATTRIBUTE(float, LineHeightPercentage)
		SLATE_ATTRIBUTE(ETextJustify::Type, Justification)
		SLATE_ATTRIBUTE(float, MinDesiredWidth)
		SLATE_ARGUMENT(TOptional<ETextOverflowPolicy>, OverflowPolicy)
	SLATE_END_ARGS()

	STextBlock();
	void Construct(const FArguments& InArgs);

	/** The text, read now. */
	const FText& GetText() const { return BoundText.Get(); }
	void SetText(TAttribute<FText> InText) { BoundText = MoveTemp(InText); }
	// Replaces any delegate bound earlier with a constant, so the text then stays the same until
	// the next SetText.
	void SetText(const FText& InText) { BoundText = InText; }
	// Once set, this font wins over the style's, so a later SetTextStyle does not change the font
	// shown.
	void SetFont(TAttribute<FSlateFontInfo> InFont) { Font = MoveTemp(InFont); }
	void SetColorAndOpacity(TAttribute<FSlateColor> InColorAndOpacity) { ColorAndOpacity = MoveTemp(InColorAndOpacity); }
	// Copies the style, so the pointer need not stay valid and later edits to the original are not
	// seen. Null selects the default style instead of keeping the present one.
	void SetTextStyle(const FTextBlockStyle* InTextStyle) { TextStyle = InTextStyle != nullptr ? *InTextStyle : FTextBlockStyle::GetDefault(); }
	void SetAutoWrapText(TAttribute<bool> InAutoWrapText) { AutoWrapText = MoveTemp(InAutoWrapText); }
	void SetJustification(TAttribute<ETextJustify::Type> InJustification) { Justification = MoveTemp(InJustification); }

	/** The font in use: the Font argument when set, else the style's. */
	FSlateFontInfo GetFont() const;
	/** The colour in use: the ColorAndOpacity argument when set, else the style's. */
	FSlateColor GetColorAndOpacity() const;
	bool GetAutoWrapText() const { return AutoWrapText.Get(); }
	float GetWrapTextAt() const { return WrapTextAt.Get(); }
	// Unset means that no policy was requested for this block; check IsSet() before reading it.
	TOptional<ETextOverflowPolicy> GetOverflowPolicy() const { return OverflowPolicy; }
	ETextJustify::Type GetJustification() const { return Justification.Get(); }
	FMargin GetMargin() const { return Margin.Get(); }
	const FTextBlockStyle& GetTextStyle() const { return TextStyle; }

protected:
	virtual FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	virtual int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

	TAttribute<FText> BoundText;
	// Held by value, which is why GetTextStyle() can return a reference that is never null.
	FTextBlockStyle TextStyle;
	// Whether this attribute is set matters as well as its value, since that decides if the
	// style's font is used; the same holds for ColorAndOpacity.
	TAttribute<FSlateFontInfo> Font;
	TAttribute<FSlateColor> ColorAndOpacity;
	TAttribute<FText> HighlightText;
	TAttribute<float> WrapTextAt;
	TAttribute<bool> AutoWrapText;
	TAttribute<FMargin> Margin;
	TAttribute<ETextJustify::Type> Justification;
	TAttribute<float> MinDesiredWidth;
	TOptional<ETextOverflowPolicy> OverflowPolicy;
};
