// SProgressBar: a bar filled to a percent (0..1); an unset percent draws the moving marquee.
#pragma once

#include "CoreMinimal.h"
#include "Styling/SlateTypes.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SLeafWidget.h"

namespace EProgressBarFillType
{
	// Shows progress as a leaf widget whose percent is an optional attribute, evaluated when read.
	// The fill direction, chosen from this enum at construction, and the style are fixed inputs to
	// painting, while the percent can be replaced or bound at any time. The desired size depends
	// on neither.
	enum Type : uint8
	{
		LeftToRight,
		RightToLeft,
		FillFromCenter,
		TopToBottom,
		BottomToTop,
	};
}

class SLATE_API SProgressBar : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(SProgressBar)
		: _Style(&FProgressBarStyle::GetDefault())
		, _BarFillType(EProgressBarFillType::LeftToRight)
		, _Percent(TOptional<float>())
		, _FillColorAndOpacity(FLinearColor::White)
		, _BorderPadding(FVector2D(1.0, 0.0))
		{}
		SLATE_STYLE_ARGUMENT(FProgressBarStyle, Style)
		SLATE_ARGUMENT(EProgressBarFillType::Type, BarFillType)
		SLATE_ATTRIBUTE(TOptional<float>, Percent)
		SLATE_ATTRIBUTE(FSlateColor, FillColorAndOpacity)
		SLATE_ATTRIBUTE(FVector2D, BorderPadding)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	TOptional<float> GetPercent() const { return Percent.Get(); }
	// Unset and 0 are different states: 0 is an empty bar, unset is the marquee. The value is not
	// clamped here, so GetPercent() returns 1.5 if that was given.
	void SetPercent(TAttribute<TOptional<float>> InPercent) { Percent = MoveTemp(InPercent); }
	const FProgressBarStyle* GetStyle() const { return Style; }

protected:
	virtual FVector2D ComputeDesiredSize(float) const override { return FVector2D(16.0, 8.0); }
	virtual int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

	// Not owned, so a custom style must outlive the bar.
	const FProgressBarStyle* Style = &FProgressBarStyle::GetDefault();
	EProgressBarFillType::Type BarFillType = EProgressBarFillType::LeftToRight;
	TAttribute<TOptional<float>> Percent;
	TAttribute<FSlateColor> FillColorAndOpacity;
};
