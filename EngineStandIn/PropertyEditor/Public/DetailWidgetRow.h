// A custom row of a details panel: a whole-row widget or a name and a value widget, with a filter text.
#pragma once

#include "CoreMinimal.h"
#include "Layout/Margin.h"
#include "Layout/Visibility.h"
#include "Misc/Attribute.h"
#include "Types/SlateEnums.h"
#include "Widgets/SNullWidget.h"

/** One widget slot of a row, filled with operator[]. */
class FDetailWidgetDecl
{
public:
	FDetailWidgetDecl() : Widget(SNullWidget::NullWidget) {}

	FDetailWidgetDecl& operator[](const TSharedRef<SWidget>& InWidget)
	{
		Widget = InWidget;
		return *this;
	}
	FDetailWidgetDecl& HAlign(EHorizontalAlignment InAlignment) { HorizontalAlignment = InAlignment; return *this; }
	FDetailWidgetDecl& VAlign(EVerticalAlignment InAlignment) { VerticalAlignment = InAlignment; return *this; }
	FDetailWidgetDecl& MinDesiredWidth(TOptional<float> InWidth) { MinWidth = InWidth; return *this; }
	FDetailWidgetDecl& MaxDesiredWidth(TOptional<float> InWidth) { MaxWidth = InWidth; return *this; }

	TSharedRef<SWidget> Widget;
	EHorizontalAlignment HorizontalAlignment = HAlign_Left;
	EVerticalAlignment VerticalAlignment = VAlign_Center;
	TOptional<float> MinWidth;
	TOptional<float> MaxWidth;
};

class FDetailWidgetRow
{
public:
	FDetailWidgetRow() = default;
	virtual ~FDetailWidgetRow() = default;

	/** Content that spans the whole row (name and value columns). */
	FDetailWidgetDecl& WholeRowContent()
	{
		bHasWholeRowContent = true;
		return WholeRowWidget;
	}
	FDetailWidgetDecl& NameContent() { return NameWidget; }
	FDetailWidgetDecl& ValueContent() { return ValueWidget; }

	/** The text the panel's search filters the row by. */
	FDetailWidgetRow& FilterString(const FText& InFilterString)
	{
		FilterTextString = InFilterString;
		return *this;
	}
	FDetailWidgetRow& Visibility(const TAttribute<EVisibility>& InVisibility)
	{
		VisibilityAttr = InVisibility;
		return *this;
	}
	FDetailWidgetRow& IsEnabled(const TAttribute<bool>& InIsEnabled)
	{
		IsEnabledAttr = InIsEnabled;
		return *this;
	}

	bool HasAnyContent() const { return bHasWholeRowContent || NameWidget.Widget != SNullWidget::NullWidget || ValueWidget.Widget != SNullWidget::NullWidget; }

	FDetailWidgetDecl WholeRowWidget;
	FDetailWidgetDecl NameWidget;
	FDetailWidgetDecl ValueWidget;
	FText FilterTextString;
	TAttribute<EVisibility> VisibilityAttr = EVisibility::Visible;
	TAttribute<bool> IsEnabledAttr = true;
	bool bHasWholeRowContent = false;
};
