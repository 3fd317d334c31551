// A path of widgets from a window down to a widget, as Slate routes events along it.
#pragma once

#include "CoreMinimal.h"
#include "Layout/ArrangedChildren.h"

// Keeps an ordered list of arranged widgets beside a window; validity depends on the list alone,
// so a path with a window but no widgets is invalid.
class SWindow;

class SLATECORE_API FWidgetPath
{
public:
	FWidgetPath() : Widgets(EVisibility::Visible) {}
	FWidgetPath(TSharedPtr<SWindow> InTopLevelWindow, const FArrangedChildren& InWidgetPath) : Widgets(InWidgetPath), TopLevelWindow(MoveTemp(InTopLevelWindow)) {}

	bool IsValid() const { return Widgets.Num() > 0; }
	bool ContainsWidget(const SWidget* WidgetToFind) const
	{
		for (int32 Index = 0; Index < Widgets.Num(); ++Index)
		{
			if (Widgets[Index].GetWidget() == WidgetToFind)
			{
				return true;
			}
		}
		return false;
	}
	TSharedPtr<SWindow> GetWindow() const { return TopLevelWindow; }
	// An empty path yields the null entry instead of indexing at -1; otherwise the reference
	// points into Widgets and must not outlive it.
	const FArrangedWidget& GetLastWidget() const { return Widgets.Num() > 0 ? Widgets[Widgets.Num() - 1] : FArrangedWidget::GetNullWidget(); }

	FArrangedChildren Widgets;
	TSharedPtr<SWindow> TopLevelWindow;
};
