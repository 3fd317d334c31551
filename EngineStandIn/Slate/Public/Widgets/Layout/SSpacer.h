// SSpacer: empty space of a given size.
#pragma once

#include "CoreMinimal.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SLeafWidget.h"

// Takes up room in a layout by reporting SpacerSize as its desired size and drawing nothing.
class SLATE_API SSpacer : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(SSpacer) : _Size(FVector2D(0.0, 0.0)) {}
		SLATE_ATTRIBUTE(FVector2D, Size)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs) { SpacerSize = InArgs._Size; }
	FVector2D GetSize() const { return SpacerSize.Get(); }
	void SetSize(TAttribute<FVector2D> InSpacerSize) { SpacerSize = MoveTemp(InSpacerSize); }

protected:
	virtual FVector2D ComputeDesiredSize(float) const override { return SpacerSize.Get(); }
	// Returning LayerId unchanged tells the caller that no layer was used, so what is painted next
	// can start on the same one.
	virtual int32 OnPaint(const FPaintArgs&, const FGeometry&, const FSlateRect&, FSlateWindowElementList&, int32 LayerId, const FWidgetStyle&, bool) const override { return LayerId; }

	TAttribute<FVector2D> SpacerSize;
};
