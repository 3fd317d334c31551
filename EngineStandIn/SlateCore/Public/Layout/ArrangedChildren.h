// The children a panel arranged for one pass, filtered by visibility.
#pragma once

#include "CoreMinimal.h"
#include "Layout/ArrangedWidget.h"
#include "Layout/Visibility.h"

class SLATECORE_API FArrangedChildren
{
public:
	/** Keeps only the children whose visibility passes the filter (Visible keeps the shown ones). */
	explicit FArrangedChildren(EVisibility InVisibilityFilter, bool bInAllow3DWidgets = false)
		: VisibilityFilter(InVisibilityFilter)
	{
	}

	/** Adds the child when its visibility passes the filter. */
	void AddWidget(EVisibility VisibilityOverride, const FArrangedWidget& InWidgetGeometry);
	void AddWidget(const FArrangedWidget& InWidgetGeometry);

	bool Accepts(EVisibility InVisibility) const;

	int32 Num() const { return Array.Num(); }
	const FArrangedWidget& operator[](int32 Index) const { return Array[Index]; }
	FArrangedWidget& operator[](int32 Index) { return Array[Index]; }
	const TArray<FArrangedWidget>& GetInternalArray() const { return Array; }
	EVisibility GetFilter() const { return VisibilityFilter; }

	auto begin() const { return Array.begin(); }
	auto end() const { return Array.end(); }

private:
	EVisibility VisibilityFilter;
	TArray<FArrangedWidget> Array;
};
