// SCircularThrobber: pieces turning around a circle to show that work is in progress.
#pragma once

#include "CoreMinimal.h"
#include "Styling/SlateBrush.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SLeafWidget.h"

// Holds the look and timing settings of the turning pieces and asks the layout for a square that
// fits the circle. Painting is a const method, so it works from these settings without changing
// them.
class SLATE_API SCircularThrobber : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(SCircularThrobber)
		: _PieceImage(nullptr)
		, _NumPieces(6)
		, _Period(0.75f)
		, _Radius(16.0f)
		{}
		SLATE_ARGUMENT(const FSlateBrush*, PieceImage)
		SLATE_ARGUMENT(int32, NumPieces)
		SLATE_ARGUMENT(float, Period)
		SLATE_ATTRIBUTE(float, Radius)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	float GetRadius() const { return Radius.Get(); }
	int32 GetNumPieces() const { return NumPieces; }
	float GetPeriod() const { return Period; }
	const FSlateBrush* GetPieceImage() const { return PieceImage; }

protected:
	// The side is twice the radius, so the default 16 asks for 32 by 32. The radius is read at
	// each call, so a bound one can change the size; NumPieces and PieceImage have no part in it.
	virtual FVector2D ComputeDesiredSize(float) const override { return FVector2D(Radius.Get() * 2.0, Radius.Get() * 2.0); }
	virtual int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

	const FSlateBrush* PieceImage = nullptr;
	int32 NumPieces = 6;
	float Period = 0.75f;
	TAttribute<float> Radius;
};
