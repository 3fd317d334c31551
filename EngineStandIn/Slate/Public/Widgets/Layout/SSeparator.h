// SSeparator: a thin line (vertical or horizontal) drawn with the "Separator" brush.
#pragma once

#include "CoreMinimal.h"
#include "Styling/SlateBrush.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SLeafWidget.h"

// Draws a line as a leaf widget, with orientation, thickness and brush chosen at construction and
// no setters to change them later. The colour is an attribute and may be bound.
class SLATE_API SSeparator : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(SSeparator)
		: _SeparatorImage(nullptr)
		, _Orientation(Orient_Horizontal)
		, _Thickness(3.0f)
		, _ColorAndOpacity(FSlateColor::UseForeground())
		{}
		SLATE_ARGUMENT(const FSlateBrush*, SeparatorImage)
		SLATE_ARGUMENT(EOrientation, Orientation)
		SLATE_ARGUMENT(float, Thickness)
		SLATE_ATTRIBUTE(FSlateColor, ColorAndOpacity)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	EOrientation GetOrientation() const { return Orientation; }
	float GetThickness() const { return Thickness; }
	const FSlateBrush* GetSeparatorImage() const { return SeparatorImage; }

protected:
	virtual FVector2D ComputeDesiredSize(float) const override;
	virtual int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

	// Not owned: the brush must outlive the separator, so do not point it at a temporary.
	const FSlateBrush* SeparatorImage = nullptr;
	EOrientation Orientation = Orient_Horizontal;
	float Thickness = 3.0f;
	TAttribute<FSlateColor> ColorAndOpacity;
};
