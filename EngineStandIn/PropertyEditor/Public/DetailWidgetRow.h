// A custom row of a details panel: a whole-row widget or a name and a value widget, with a filter text.
#pragma once

#include "CoreMinimal.h"
#include "Layout/Margin.h"
#include "Layout/Visibility.h"
#include "Misc/Attribute.h"
#include "Types/SlateEnums.h"
#include "Widgets/SNullWidget.h"

// Describes one details row through three widget slots, plus its filter text, visibility and
// enabled state. Each slot keeps a pointer back to the row that contains it, so filling a slot
// with operator[] returns the row and calls can be chained, as in
// Row.NameContent()[A].ValueContent()[B]. Copying a row therefore has to point the copied slots at
// the new row.
class FDetailWidgetRow;

/** One widget slot of a row, filled with operator[] (which hands back the row). */
class FDetailWidgetDecl
{
public:
	// A negative width leaves the limit unset: -1 gives an empty optional, while 0 is kept as a
	// real limit of 0.
	FDetailWidgetDecl(class FDetailWidgetRow& InParentDecl, float InMinWidth, float InMaxWidth, EHorizontalAlignment InHAlign, EVerticalAlignment InVAlign)
		: Widget(SNullWidget::NullWidget)
		, HorizontalAlignment(InHAlign)
		, VerticalAlignment(InVAlign)
		, MinWidth(InMinWidth >= 0.0f ? TOptional<float>(InMinWidth) : TOptional<float>())
		, MaxWidth(InMaxWidth >= 0.0f ? TOptional<float>(InMaxWidth) : TOptional<float>())
		, ParentDecl(&InParentDecl)
	{
	}
	// Copies a slot's content and layout but takes the new owner from the first argument. The
	// implicit copy would keep pointing at the other row.
	FDetailWidgetDecl(class FDetailWidgetRow& InParentDecl, const FDetailWidgetDecl& Other)
		: Widget(Other.Widget)
		, HorizontalAlignment(Other.HorizontalAlignment)
		, VerticalAlignment(Other.VerticalAlignment)
		, MinWidth(Other.MinWidth)
		, MaxWidth(Other.MaxWidth)
		, ParentDecl(&InParentDecl)
	{
	}

	FDetailWidgetRow& operator[](TSharedRef<SWidget> InWidget)
	{
		Widget = InWidget;
		return *ParentDecl;
	}
	FDetailWidgetDecl& HAlign(EHorizontalAlignment InAlignment) { HorizontalAlignment = InAlignment; return *this; }
	FDetailWidgetDecl& VAlign(EVerticalAlignment InAlignment) { VerticalAlignment = InAlignment; return *this; }
	FDetailWidgetDecl& MinDesiredWidth(TOptional<float> InWidth) { MinWidth = InWidth; return *this; }
	FDetailWidgetDecl& MaxDesiredWidth(TOptional<float> InWidth) { MaxWidth = InWidth; return *this; }

	TSharedRef<SWidget> Widget;
	EHorizontalAlignment HorizontalAlignment;
	EVerticalAlignment VerticalAlignment;
	TOptional<float> MinWidth;
	TOptional<float> MaxWidth;

private:
	// Not owned. The slot is a member of this row, so the pointer holds as long as the slot stays
	// in place.
	FDetailWidgetRow* ParentDecl;
};

class FDetailWidgetRow
{
public:
	FDetailWidgetRow()
		: WholeRowWidget(*this, -1.0f, -1.0f, HAlign_Left, VAlign_Center)
		, NameWidget(*this, -1.0f, -1.0f, HAlign_Left, VAlign_Center)
		, ValueWidget(*this, -1.0f, -1.0f, HAlign_Left, VAlign_Center)
	{
	}
	// Written out because a default copy would leave the slots pointing at Other, and chained
	// calls on the copy would then edit the original or a destroyed row.
	FDetailWidgetRow(const FDetailWidgetRow& Other)
		: WholeRowWidget(*this, Other.WholeRowWidget)
		, NameWidget(*this, Other.NameWidget)
		, ValueWidget(*this, Other.ValueWidget)
		, FilterTextString(Other.FilterTextString)
		, VisibilityAttr(Other.VisibilityAttr)
		, IsEnabledAttr(Other.IsEnabledAttr)
		, bHasWholeRowContent(Other.bHasWholeRowContent)
	{
	}
	FDetailWidgetRow& operator=(const FDetailWidgetRow& Other)
	{
		// The temporary is built with this row as parent, so the plain slot assignment that
		// follows copies the right parent pointer.
		WholeRowWidget = FDetailWidgetDecl(*this, Other.WholeRowWidget);
		NameWidget = FDetailWidgetDecl(*this, Other.NameWidget);
		ValueWidget = FDetailWidgetDecl(*this, Other.ValueWidget);
		FilterTextString = Other.FilterTextString;
		VisibilityAttr = Other.VisibilityAttr;
		IsEnabledAttr = Other.IsEnabledAttr;
		bHasWholeRowContent = Other.bHasWholeRowContent;
		return *this;
	}
	virtual ~FDetailWidgetRow() = default;

	/** Content that spans the whole row (name and value columns). */
	FDetailWidgetDecl& WholeRowContent()
	{
		// Asking for the slot is enough to mark the row as whole-row, even if no widget is put in
		// it.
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

	// Name and value slots count once their widget is no longer the shared null widget. Calling
	// NameContent() without filling it leaves this false, whereas WholeRowContent() alone makes it
	// true.
	bool HasAnyContent() const { return bHasWholeRowContent || NameWidget.Widget != SNullWidget::NullWidget || ValueWidget.Widget != SNullWidget::NullWidget; }

	FDetailWidgetDecl WholeRowWidget;
	FDetailWidgetDecl NameWidget;
	FDetailWidgetDecl ValueWidget;
	FText FilterTextString;
	TAttribute<EVisibility> VisibilityAttr = EVisibility::Visible;
	TAttribute<bool> IsEnabledAttr = true;
	bool bHasWholeRowContent = false;
};
