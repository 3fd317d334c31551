// A row of a list or tree view, as the view sees it.
#pragma once

#include "CoreMinimal.h"

class SWidget;

/** How a table view lays its rows out. */
namespace ETableViewMode
{
	enum Type : uint8
	{
		List,
		Tile,
		Tree,
	};
}

class ITableRow
{
public:
	virtual ~ITableRow() = default;

	virtual TSharedRef<SWidget> AsWidget() = 0;
	virtual void SetIndexInList(int32 InIndexInList) = 0;
	virtual int32 GetIndexInList() = 0;
	virtual bool IsItemExpanded() const = 0;
	virtual void ToggleExpansion() = 0;
	virtual bool IsItemSelected() const = 0;
	virtual int32 GetIndentLevel() const = 0;
	virtual int32 DoesItemHaveChildren() const = 0;
	virtual TSharedPtr<SWidget> GetContent() = 0;
	/** Called by the view on every tick so that a row can follow column changes. */
	virtual void Private_OnTableRowTick() {}
};
