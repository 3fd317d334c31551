// SExpanderArrow: the indentation and expansion arrow of a tree row. Its width is the row's nesting depth
// times the indent amount plus the arrow; a click on the arrow toggles the row's expansion.
#pragma once

#include "CoreMinimal.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/Views/ITableRow.h"

class SButton;

class SLATE_API SExpanderArrow : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SExpanderArrow)
		: _IndentAmount(10.0f)
		, _BaseIndentLevel(0)
		, _ShouldDrawWires(false)
		{}
		SLATE_ATTRIBUTE(float, IndentAmount)
		SLATE_ATTRIBUTE(int32, BaseIndentLevel)
		SLATE_ATTRIBUTE(bool, ShouldDrawWires)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs, const TSharedPtr<ITableRow>& TableRow);

	float GetIndentAmount() const { return IndentAmount.Get(); }
	/** The space before the arrow: the row's nesting depth times the indent amount. */
	FMargin GetExpanderPadding() const;
	/** Visible when the row has children, hidden otherwise (it keeps its space). */
	EVisibility GetExpanderVisibility() const;

protected:
	FReply OnArrowClicked();

	TWeakPtr<ITableRow> OwnerRowPtr;
	TAttribute<float> IndentAmount;
	TAttribute<int32> BaseIndentLevel;
	TSharedPtr<SButton> ExpanderArrow;
};
