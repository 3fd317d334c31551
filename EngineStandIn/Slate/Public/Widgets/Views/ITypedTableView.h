// What a row asks of the list or tree view that owns it: selection, clicks, expansion and nesting.
#pragma once

#include "CoreMinimal.h"
#include "Input/Reply.h"
#include "Types/SlateEnums.h"

class SHeaderRow;
class SWidget;
struct FPointerEvent;

template <typename ItemType>
class ITypedTableView
{
public:
	virtual ~ITypedTableView() = default;

	virtual ESelectionMode::Type Private_GetSelectionMode() const = 0;
	virtual bool Private_IsItemSelected(const ItemType& TheItem) const = 0;
	virtual bool Private_IsItemExpanded(const ItemType& TheItem) const = 0;
	virtual void Private_SetItemExpansion(ItemType TheItem, bool bShouldBeExpanded) = 0;
	virtual bool Private_DoesItemHaveChildren(int32 ItemIndexInList) const = 0;
	virtual int32 Private_GetNestingDepth(int32 ItemIndexInList) const = 0;
	/** A press on the row of the item with the button and modifiers: selection as the mode says. */
	virtual void Private_OnItemPressed(ItemType TheItem, const FPointerEvent& MouseEvent) = 0;
	/** A left click completed on the row of the item. */
	virtual void Private_OnItemClicked(ItemType TheItem) = 0;
	virtual bool Private_OnItemDoubleClicked(ItemType TheItem) = 0;
	/** A right-button release on the row: the context menu, when the view has one. */
	virtual FReply Private_OnItemRightClicked(ItemType TheItem, const FPointerEvent& MouseEvent) = 0;
	virtual TSharedPtr<SHeaderRow> Private_GetHeaderRow() const = 0;
	/** The item the row widget shows, or null. */
	virtual const ItemType* Private_ItemFromWidget(const class ITableRow* TheWidget) const = 0;
};
