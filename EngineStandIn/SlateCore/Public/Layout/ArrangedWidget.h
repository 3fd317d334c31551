// A widget together with the geometry its parent gave it.
#pragma once

#include "CoreMinimal.h"
#include "Layout/Geometry.h"

// Pairs a shared reference to a widget with one geometry, and counts as the same entry whenever
// the widget is the same.
class SWidget;

struct SLATECORE_API FArrangedWidget
{
	FArrangedWidget(TSharedRef<SWidget> InWidget, const FGeometry& InGeometry);

	static const FArrangedWidget& GetNullWidget();

	const TSharedRef<SWidget>& GetWidgetPtr() const { return Widget; }
	SWidget* GetWidget() const { return &Widget.Get(); }

	FGeometry Geometry;
	TSharedRef<SWidget> Widget;

	// Geometry is left out, so one widget arranged at two places compares equal.
	bool operator==(const FArrangedWidget& Other) const { return Widget == Other.Widget; }
};
