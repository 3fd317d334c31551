// STableRow: a row of a list or tree view around its content. A left press selects the row's item as the
// view's selection mode says; the release completes a click; a double click and a right-button release go
// to the view. SMultiColumnTableRow builds one cell per shown column of the view's header row.
#pragma once

#include "CoreMinimal.h"
#include "Styling/SlateTypes.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Views/ITableRow.h"
#include "Widgets/Views/ITypedTableView.h"
#include "Widgets/Views/SHeaderRow.h"
#include "Widgets/Views/SListView.h"
#include "Widgets/Views/STableViewBase.h"

// Turns mouse events on one row into calls on the view that owns it, and answers questions about
// expansion, selection and nesting by asking that view. The row stores no item: it pins its weak
// view pointer and has the view find the item by the row's address, which works only once a
// refresh has recorded the row. Depth and children go by the index the view sets. The multi-column
// row puts a horizontal box of cells in place of the single content and lays it out again when the
// header's column version changes.
template <typename ItemType>
class STableRow : public ITableRow, public SBorder
{
public:
	SLATE_BEGIN_ARGS(STableRow)
		: _Style(&FTableRowStyle::GetDefault())
		, _Padding(FMargin(0))
		, _ShowSelection(true)
		, _Content()
		{}
		SLATE_STYLE_ARGUMENT(FTableRowStyle, Style)
		SLATE_ATTRIBUTE(FMargin, Padding)
		SLATE_ARGUMENT(bool, ShowSelection)
		SLATE_DEFAULT_SLOT(FArguments, Content)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs, const TSharedRef<STableViewBase>& InOwnerTableView)
	{
		// Must come first: it sets up the border and the view pointer, and ConstructChildren then
		// puts padding and content into that border.
		ConstructInternal(InArgs, InOwnerTableView);
		ConstructChildren(InOwnerTableView->GetTableViewMode(), InArgs._Padding, InArgs._Content.Widget);
	}

	/** Lays the content out: the padding around it. Multi-column rows lay out their cells instead. */
	virtual void ConstructChildren(ETableViewMode::Type InOwnerTableMode, const TAttribute<FMargin>& InPadding, const TSharedRef<SWidget>& InContent)
	{
		Content = InContent;
		SetPadding(InPadding);
		SetContent(InContent);
	}

	// ITableRow.

	virtual TSharedRef<SWidget> AsWidget() override { return SharedThis(this); }
	virtual void SetIndexInList(int32 InIndexInList) override { IndexInList = InIndexInList; }
	virtual int32 GetIndexInList() override { return IndexInList; }
	virtual bool IsItemExpanded() const override
	{
		// The pinned pointer keeps the view alive for the whole call, and with it the item that
		// MyItem points to. The other methods follow the same pattern.
		TSharedPtr<ITypedTableView<ItemType>> Owner = OwnerTablePtr.Pin();
		const ItemType* MyItem = GetItemForThis(Owner);
		return Owner.IsValid() && MyItem != nullptr && Owner->Private_IsItemExpanded(*MyItem);
	}
	virtual void ToggleExpansion() override
	{
		TSharedPtr<ITypedTableView<ItemType>> Owner = OwnerTablePtr.Pin();
		const ItemType* MyItem = GetItemForThis(Owner);
		// An item without children is left alone, so toggling it never records an expansion.
		if (Owner.IsValid() && MyItem != nullptr && Owner->Private_DoesItemHaveChildren(IndexInList))
		{
			Owner->Private_SetItemExpansion(*MyItem, !Owner->Private_IsItemExpanded(*MyItem));
		}
	}
	virtual bool IsItemSelected() const override
	{
		TSharedPtr<ITypedTableView<ItemType>> Owner = OwnerTablePtr.Pin();
		const ItemType* MyItem = GetItemForThis(Owner);
		return Owner.IsValid() && MyItem != nullptr && Owner->Private_IsItemSelected(*MyItem);
	}
	virtual int32 GetIndentLevel() const override
	{
		TSharedPtr<ITypedTableView<ItemType>> Owner = OwnerTablePtr.Pin();
		return Owner.IsValid() ? Owner->Private_GetNestingDepth(IndexInList) : 0;
	}
	virtual int32 DoesItemHaveChildren() const override
	{
		TSharedPtr<ITypedTableView<ItemType>> Owner = OwnerTablePtr.Pin();
		return Owner.IsValid() && Owner->Private_DoesItemHaveChildren(IndexInList) ? 1 : 0;
	}
	virtual TSharedPtr<SWidget> GetContent() override { return Content.Pin(); }

	/** The item this row shows, asked of the view; null when the view is gone or no longer shows it. */
	const ItemType* GetItemForThis(const TSharedPtr<ITypedTableView<ItemType>>& Owner) const
	{
		// Also null while the row is being constructed, because the view records it only after the
		// whole refresh loop.
		return Owner.IsValid() ? Owner->Private_ItemFromWidget(this) : nullptr;
	}
	const FTableRowStyle* GetStyle() const { return Style; }
	bool GetShowSelection() const { return bShowSelection; }

	// Input.

	virtual FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override
	{
		TSharedPtr<ITypedTableView<ItemType>> Owner = OwnerTablePtr.Pin();
		const ItemType* MyItem = GetItemForThis(Owner);
		if (!Owner.IsValid() || MyItem == nullptr)
		{
			return FReply::Unhandled();
		}
		if (MouseEvent.GetEffectingButton() == EKeys::LeftMouseButton || MouseEvent.GetEffectingButton() == EKeys::RightMouseButton)
		{
			// Only a left press arms a click; a right press in between disarms it, so the later
			// left release is not a click.
			bPressed = MouseEvent.GetEffectingButton() == EKeys::LeftMouseButton;
			// The view takes the item by value, so its copy stays good even if a handler makes the
			// view replace its rows.
			Owner->Private_OnItemPressed(*MyItem, MouseEvent);
			return FReply::Handled();
		}
		return FReply::Unhandled();
	}

	virtual FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override
	{
		TSharedPtr<ITypedTableView<ItemType>> Owner = OwnerTablePtr.Pin();
		const ItemType* MyItem = GetItemForThis(Owner);
		if (!Owner.IsValid() || MyItem == nullptr)
		{
			return FReply::Unhandled();
		}
		if (MouseEvent.GetEffectingButton() == EKeys::RightMouseButton)
		{
			// The press has already set the selection; the menu opens on the release, and the view
			// decides whether the event was handled.
			return Owner->Private_OnItemRightClicked(*MyItem, MouseEvent);
		}
		// A left release counts as a click only if this row also took the press; one that began
		// elsewhere is left unhandled.
		if (MouseEvent.GetEffectingButton() == EKeys::LeftMouseButton && bPressed)
		{
			bPressed = false;
			Owner->Private_OnItemClicked(*MyItem);
			return FReply::Handled();
		}
		return FReply::Unhandled();
	}

	virtual FReply OnMouseButtonDoubleClick(const FGeometry& InMyGeometry, const FPointerEvent& InMouseEvent) override
	{
		TSharedPtr<ITypedTableView<ItemType>> Owner = OwnerTablePtr.Pin();
		const ItemType* MyItem = GetItemForThis(Owner);
		if (Owner.IsValid() && MyItem != nullptr && InMouseEvent.GetEffectingButton() == EKeys::LeftMouseButton)
		{
			// bPressed is not set here, so a double click does not by itself arm another click.
			// Without a handler in the view the event stays unhandled.
			return Owner->Private_OnItemDoubleClicked(*MyItem) ? FReply::Handled() : FReply::Unhandled();
		}
		return FReply::Unhandled();
	}

protected:
	void ConstructInternal(const FArguments& InArgs, const TSharedRef<STableViewBase>& InOwnerTableView)
	{
		Style = InArgs._Style != nullptr ? InArgs._Style : &FTableRowStyle::GetDefault();
		bShowSelection = InArgs._ShowSelection;
		// STableViewBase does not derive from ITypedTableView, so the cast goes through SListView.
		// It is not checked at run time: the owner must be an SListView, or a class derived from
		// it, with the same ItemType.
		OwnerTablePtr = TSharedPtr<ITypedTableView<ItemType>>(StaticCastSharedRef<SListView<ItemType>>(InOwnerTableView));
		SBorder::Construct(SBorder::FArguments().Padding(InArgs._Padding).BorderImage(nullptr));
	}

	// Weak because the view holds its rows; a strong pointer back would keep both alive forever.
	TWeakPtr<ITypedTableView<ItemType>> OwnerTablePtr;
	// Weak as well: the border owns the content, and this only lets GetContent find it.
	TWeakPtr<SWidget> Content;
	const FTableRowStyle* Style = &FTableRowStyle::GetDefault();
	int32 IndexInList = 0;
	bool bShowSelection = true;
	bool bPressed = false;
};

/** A row with one cell per shown column of the owner's header row. */
template <typename ItemType>
class SMultiColumnTableRow : public STableRow<ItemType>
{
public:
	using FSuperRowType = STableRow<ItemType>;
	using FArguments = typename STableRow<ItemType>::FArguments;

	// The last step calls the virtual GenerateWidgetForColumn, so a derived row must set whatever
	// its cells need before it calls this Construct.
	void Construct(const FArguments& InArgs, const TSharedRef<STableViewBase>& InOwnerTableView)
	{
		this->ConstructInternal(InArgs, InOwnerTableView);
		// May be null when the view has no header; the row then stays without cells.
		HeaderRow = InOwnerTableView->GetHeaderRow();
		Box = SNew(SHorizontalBox);
		this->ConstructChildren(ETableViewMode::List, InArgs._Padding, Box.ToSharedRef());
		RegenerateCells();
	}

	/** The cell of one column. */
	virtual TSharedRef<SWidget> GenerateWidgetForColumn(const FName& InColumnName) = 0;

	/** The cell made for a column, or null. */
	TSharedPtr<SWidget> GetWidgetFromColumnId(const FName& ColumnId) const
	{
		const TSharedRef<SWidget>* Found = ColumnIdToSlotContents.Find(ColumnId);
		return Found != nullptr ? TSharedPtr<SWidget>(*Found) : TSharedPtr<SWidget>();
	}

	virtual void Private_OnTableRowTick() override
	{
		TSharedPtr<SHeaderRow> Header = HeaderRow.Pin();
		// Comparing a number makes the tick cheap: cells are laid out again only after the set of
		// shown columns has changed.
		if (Header.IsValid() && Header->GetColumnsVersion() != SeenColumnsVersion)
		{
			RegenerateCells();
		}
	}

protected:
	/** Lays the cells out for the shown columns, asking only for columns it has no cell for yet. */
	void RegenerateCells()
	{
		TSharedPtr<SHeaderRow> Header = HeaderRow.Pin();
		if (!Header.IsValid() || !Box.IsValid())
		{
			return;
		}
		// Noted before any cell is made, so a column change during the loop differs from it and
		// causes another pass at the next tick.
		SeenColumnsVersion = Header->GetColumnsVersion();
		Box->ClearChildren();
		for (const SHeaderRow::FColumn& Column : Header->GetColumns())
		{
			if (!Column.ShouldGenerate())
			{
				continue;
			}
			TSharedRef<SWidget>* Existing = ColumnIdToSlotContents.Find(Column.ColumnId);
			// Copied into Cell before the map is added to, since adding can move the entries that
			// Existing points into.
			TSharedRef<SWidget> Cell = Existing != nullptr ? *Existing : GenerateWidgetForColumn(Column.ColumnId);
			// Cells of hidden columns stay in the map, so a column shown again gets its old widget
			// back with its state.
			ColumnIdToSlotContents.Add(Column.ColumnId, Cell);
			auto NewSlot = Box->AddSlot();
			NewSlot.HAlign(Column.CellHAlignment).VAlign(Column.CellVAlignment);
			if (Column.SizeRule == EColumnSizeMode::Fixed)
			{
				NewSlot.AutoWidth();
			}
			else
			{
				// The width is a share of the space left, not a length: two such columns of 1 and
				// 3 in 400 units get 100 and 300.
				NewSlot.FillWidth(Column.Width);
			}
			NewSlot[Cell];
		}
	}

	TWeakPtr<SHeaderRow> HeaderRow;
	TSharedPtr<SHorizontalBox> Box;
	TMap<FName, TSharedRef<SWidget>> ColumnIdToSlotContents;
	// Starts below the header's first version, 0, so a row that has laid out no cells yet counts
	// as out of date.
	int32 SeenColumnsVersion = -1;
};
