// STableViewBase: the part of list and tree views that is not tied to an item type: the header row and
// the panel that holds the generated rows.
#pragma once

#include "CoreMinimal.h"
#include "Framework/SlateDelegates.h"
#include "Types/SlateStructs.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/Views/ITableRow.h"

class SHeaderRow;

class SLATE_API STableViewBase : public SCompoundWidget
{
public:
	/** Asks the view to build its rows again from its items at the next tick. */
	void RequestListRefresh() { bItemsNeedRefresh = true; }
	/** Whether a refresh is waiting. */
	bool IsPendingRefresh() const { return bItemsNeedRefresh; }
	/** Drops every row widget and builds them anew at the next tick. */
	virtual void RebuildList() = 0;
	virtual int32 GetNumGeneratedChildren() const { return RowPanel.IsValid() ? RowPanel->NumSlots() : 0; }
	TSharedPtr<SHeaderRow> GetHeaderRow() const { return HeaderRow; }
	ESelectionMode::Type GetSelectionMode() const { return SelectionMode.Get(); }
	ETableViewMode::Type GetTableViewMode() const { return TableViewMode; }
	void SetSelectionMode(const TAttribute<ESelectionMode::Type>& InSelectionMode) { SelectionMode = InSelectionMode; }
	FMargin GetScrollbarPadding() const { return FMargin(0); }

	virtual bool SupportsKeyboardFocus() const override { return bIsFocusable; }

protected:
	STableViewBase(ETableViewMode::Type InTableViewMode) : TableViewMode(InTableViewMode) {}

	/** Builds the layout: the header row (when given) above the panel of rows. */
	void ConstructChildren(const TSharedPtr<SHeaderRow>& InHeaderRow, const TAttribute<FMargin>& InPadding);

	ETableViewMode::Type TableViewMode;
	TSharedPtr<SHeaderRow> HeaderRow;
	TSharedPtr<SVerticalBox> RowPanel;
	TAttribute<ESelectionMode::Type> SelectionMode = ESelectionMode::Multi;
	bool bItemsNeedRefresh = true;
	bool bIsFocusable = true;
};
