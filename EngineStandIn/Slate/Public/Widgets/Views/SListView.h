// SListView: rows made for the items of an array, with selection by clicks and keys as the selection mode
// allows. Rows are made (or kept) when the view refreshes at its next tick after RequestListRefresh.
// OnSelectionChanged runs only when the selection really changes; a refresh drops items that left the
// array from the selection. The stand-in makes a row for every item (no virtualisation).
#pragma once

#include "CoreMinimal.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/SlateDelegates.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Views/ITableRow.h"
#include "Widgets/Views/ITypedTableView.h"
#include "Widgets/Views/SHeaderRow.h"
#include "Widgets/Views/STableViewBase.h"

// Copies the items of a caller-owned array into LinearItems at each refresh; rows, arrow keys and
// ranges then work on that copy. Tick drives the refresh: ReGenerateItems rebuilds the copy,
// prunes the selection, matches rows to items through ItemWidgets and last answers a pending
// scroll request. Rows call back through the ITypedTableView methods, which turn presses into
// changes of SelectedItems. A change of the selection first copies the old one, then ends in
// SignalIfChanged, which compares the two and tells the listener.
struct FStandInSlate;

// ItemType must be copyable, default constructible and comparable with ==: items are held by value
// and found by linear search, and ItemType() stands for no item. With pointer types, two entries
// are the same item when they point to the same object.
template <typename ItemType>
class SListView : public STableViewBase, public ITypedTableView<ItemType>
{
public:
	using NullableItemType = ItemType;

	DECLARE_DELEGATE_RetVal_TwoParams(TSharedRef<ITableRow>, FOnGenerateRow, ItemType, const TSharedRef<STableViewBase>&);
	// The item is ItemType() when nothing is left selected, which is null for pointer types, so a
	// handler must accept that value.
	DECLARE_DELEGATE_TwoParams(FOnSelectionChanged, ItemType, ESelectInfo::Type);
	DECLARE_DELEGATE_OneParam(FOnMouseButtonClick, ItemType);
	DECLARE_DELEGATE_OneParam(FOnMouseButtonDoubleClick, ItemType);
	DECLARE_DELEGATE_TwoParams(FOnItemScrolledIntoView, ItemType, const TSharedPtr<ITableRow>&);

	SLATE_BEGIN_ARGS(SListView)
		: _ListItemsSource(nullptr)
		, _SelectionMode(ESelectionMode::Multi)
		, _ClearSelectionOnClick(true)
		, _IsFocusable(true)
		, _ItemHeight(16.0f)
		{}
		SLATE_EVENT(FOnGenerateRow, OnGenerateRow)
		SLATE_ARGUMENT(const TArray<ItemType>*, ListItemsSource)
		SLATE_ATTRIBUTE(ESelectionMode::Type, SelectionMode)
		SLATE_EVENT(FOnSelectionChanged, OnSelectionChanged)
		SLATE_EVENT(FOnMouseButtonClick, OnMouseButtonClick)
		SLATE_EVENT(FOnMouseButtonDoubleClick, OnMouseButtonDoubleClick)
		SLATE_EVENT(FOnContextMenuOpening, OnContextMenuOpening)
		SLATE_EVENT(FOnItemScrolledIntoView, OnItemScrolledIntoView)
		SLATE_ARGUMENT(TSharedPtr<SHeaderRow>, HeaderRow)
		SLATE_ARGUMENT(bool, ClearSelectionOnClick)
		SLATE_ARGUMENT(bool, IsFocusable)
		SLATE_ATTRIBUTE(float, ItemHeight)
		SLATE_ATTRIBUTE(FMargin, ListViewPadding)
	SLATE_END_ARGS()

	SListView(ETableViewMode::Type InListMode = ETableViewMode::List) : STableViewBase(InListMode) {}

	void Construct(const FArguments& InArgs)
	{
		OnGenerateRow = InArgs._OnGenerateRow;
		ItemsSource = InArgs._ListItemsSource;
		SelectionMode = InArgs._SelectionMode;
		OnSelectionChanged = InArgs._OnSelectionChanged;
		OnClick = InArgs._OnMouseButtonClick;
		OnDoubleClick = InArgs._OnMouseButtonDoubleClick;
		OnContextMenuOpening = InArgs._OnContextMenuOpening;
		OnItemScrolledIntoView = InArgs._OnItemScrolledIntoView;
		bClearSelectionOnClick = InArgs._ClearSelectionOnClick;
		bIsFocusable = InArgs._IsFocusable;
		ConstructChildren(InArgs._HeaderRow, InArgs._ListViewPadding);
	}

	// Items.

	void SetItemsSource(const TArray<ItemType>* InItemsSource)
	{
		// Only the address is kept, so the array must live as long as the view uses it. Null gives
		// an empty list at the next refresh. Later edits of the array need a refresh too, because
		// rows are made from the copy in LinearItems.
		ItemsSource = InItemsSource;
		RequestListRefresh();
	}
	void SetListItemsSource(const TArray<ItemType>& InListItemsSource) { SetItemsSource(&InListItemsSource); }
	/** The items the rows are made for (for a tree, the shown items in order). */
	const TArray<ItemType>& GetItems() const { return LinearItems; }
	virtual void RebuildList() override
	{
		// With no known rows, the next refresh asks OnGenerateRow for new ones instead of keeping
		// the old. Until then WidgetFromItem and ItemFromWidget find nothing; the selection is
		// untouched.
		ItemWidgets.Reset();
		RequestListRefresh();
	}
	/** The row made for the item, or null (rows exist after a refresh). */
	TSharedPtr<ITableRow> WidgetFromItem(const ItemType& InItem) const
	{
		for (const TPair<ItemType, TSharedRef<ITableRow>>& Entry : ItemWidgets)
		{
			if (Entry.Key == InItem)
			{
				return Entry.Value;
			}
		}
		return TSharedPtr<ITableRow>();
	}
	/** The item whose row is the widget, or null. */
	const ItemType* ItemFromWidget(const ITableRow* WidgetToFind) const
	{
		for (const TPair<ItemType, TSharedRef<ITableRow>>& Entry : ItemWidgets)
		{
			if (&Entry.Value.Get() == WidgetToFind)
			{
				// Points into ItemWidgets, so it holds only until the rows are next replaced or
				// reset.
				return &Entry.Key;
			}
		}
		return nullptr;
	}

	// Selection.

	virtual TArray<ItemType> GetSelectedItems() const { return SelectedItems; }
	int32 GetSelectedItems(TArray<ItemType>& OutSelectedItems) const
	{
		OutSelectedItems = SelectedItems;
		return SelectedItems.Num();
	}
	int32 GetNumItemsSelected() const { return SelectedItems.Num(); }
	bool IsItemSelected(const ItemType& InItem) const { return SelectedItems.Contains(InItem); }

	/** Selects the item alone. */
	void SetSelection(ItemType SoleSelectedItem, ESelectInfo::Type SelectInfo = ESelectInfo::Direct)
	{
		if (GetSelectionMode() == ESelectionMode::None)
		{
			return;
		}
		TArray<ItemType> Before = SelectedItems;
		SelectedItems.Reset();
		SelectedItems.Add(SoleSelectedItem);
		// The three markers serve different ends: SelectorItem is where the arrow keys continue,
		// RangeSelectionStart is the fixed end of a shift range, and LastSelectedItem is the one
		// reported to the listener.
		SelectorItem = SoleSelectedItem;
		RangeSelectionStart = SoleSelectedItem;
		LastSelectedItem = SoleSelectedItem;
		SignalIfChanged(Before, SelectInfo);
	}

	// Adds or removes one item and leaves the others, except that selecting in a single mode
	// replaces them. RangeSelectionStart does not move here; a caller that wants a new range start
	// sets it itself.
	void SetItemSelection(const ItemType& InItem, bool bSelected, ESelectInfo::Type SelectInfo = ESelectInfo::Direct)
	{
		if (GetSelectionMode() == ESelectionMode::None)
		{
			return;
		}
		TArray<ItemType> Before = SelectedItems;
		ApplyItemSelection(InItem, bSelected);
		SignalIfChanged(Before, SelectInfo);
	}

	void SetItemSelection(TConstArrayView<ItemType> InItems, bool bSelected, ESelectInfo::Type SelectInfo = ESelectInfo::Direct)
	{
		if (GetSelectionMode() == ESelectionMode::None)
		{
			return;
		}
		TArray<ItemType> Before = SelectedItems;
		// The whole batch gives at most one signal. In a single mode each selected item replaces
		// the one before, so selecting A, B, C ends with C alone.
		for (const ItemType& Item : InItems)
		{
			ApplyItemSelection(Item, bSelected);
		}
		SignalIfChanged(Before, SelectInfo);
	}

	// Works in every selection mode, unlike the setters. SelectorItem stays, so the arrow keys go
	// on from the same place.
	void ClearSelection()
	{
		TArray<ItemType> Before = SelectedItems;
		SelectedItems.Reset();
		SignalIfChanged(Before, ESelectInfo::Direct);
	}

	/** Asks the view to show the item at its next tick (OnItemScrolledIntoView runs then). */
	void RequestScrollIntoView(ItemType ItemToView, const uint32 UserIndex = 0)
	{
		ItemToScrollIntoView = ItemToView;
		bScrollIntoViewPending = true;
		RequestListRefresh();
	}
	void RequestNavigateToItem(ItemType Item, const uint32 UserIndex = 0)
	{
		RequestScrollIntoView(Item, UserIndex);
		// The selection changes at once, while the scroll waits for the next refresh. In mode None
		// this call does nothing and only the scroll remains.
		SetSelection(Item, ESelectInfo::OnNavigation);
	}

	// Ticking: the refresh.

	virtual void Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime) override
	{
		// The refresh comes before the row ticks, so rows made in this tick are ticked as well.
		if (bItemsNeedRefresh)
		{
			ReGenerateItems();
		}
		for (const TPair<ItemType, TSharedRef<ITableRow>>& Entry : ItemWidgets)
		{
			Entry.Value->Private_OnTableRowTick();
		}
	}

	virtual FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override
	{
		const FKey Key = InKeyEvent.GetKey();
		if ((Key == EKeys::Up || Key == EKeys::Down) && LinearItems.Num() > 0)
		{
			int32 Index = LinearItems.Find(SelectorItem);
			// Moves one step and stops at the ends: with 3 items and the selector at index 2, Down
			// gives 3, clamped to 2. When the selector is not in the list, Down starts at the
			// first item and Up at the last.
			Index = Index == INDEX_NONE ? (Key == EKeys::Down ? 0 : LinearItems.Num() - 1) : FMath::Clamp(Index + (Key == EKeys::Down ? 1 : -1), 0, LinearItems.Num() - 1);
			// A copy, so the target stays good even if a selection handler changes the list.
			const ItemType Target = LinearItems[Index];
			if (GetSelectionMode() == ESelectionMode::Multi && InKeyEvent.IsShiftDown())
			{
				// The range start stays put while the selector moves, so repeated shift steps grow
				// or shrink the range around the same item.
				SelectRange(RangeSelectionStart, Target, ESelectInfo::OnNavigation);
				SelectorItem = Target;
			}
			else if (GetSelectionMode() != ESelectionMode::None)
			{
				SetSelection(Target, ESelectInfo::OnNavigation);
			}
			else
			{
				// Nothing can be selected in mode None, but the keys still walk the list and
				// scroll it.
				SelectorItem = Target;
			}
			RequestScrollIntoView(Target);
			return FReply::Handled();
		}
		return FReply::Unhandled();
	}

	// ITypedTableView.

	virtual ESelectionMode::Type Private_GetSelectionMode() const override { return GetSelectionMode(); }
	virtual bool Private_IsItemSelected(const ItemType& TheItem) const override { return IsItemSelected(TheItem); }
	virtual bool Private_IsItemExpanded(const ItemType& TheItem) const override { return false; }
	virtual void Private_SetItemExpansion(ItemType TheItem, bool bShouldBeExpanded) override {}
	virtual bool Private_DoesItemHaveChildren(int32 ItemIndexInList) const override
	{
		// ItemHasChildren is indexed like LinearItems; a row whose index lies outside it counts as
		// having no children.
		return ItemHasChildren.IsValidIndex(ItemIndexInList) && ItemHasChildren[ItemIndexInList];
	}
	virtual int32 Private_GetNestingDepth(int32 ItemIndexInList) const override
	{
		return ItemNestingDepth.IsValidIndex(ItemIndexInList) ? ItemNestingDepth[ItemIndexInList] : 0;
	}
	virtual TSharedPtr<SHeaderRow> Private_GetHeaderRow() const override { return HeaderRow; }
	virtual const ItemType* Private_ItemFromWidget(const ITableRow* TheWidget) const override { return ItemFromWidget(TheWidget); }

	virtual void Private_OnItemPressed(ItemType TheItem, const FPointerEvent& MouseEvent) override
	{
		const ESelectionMode::Type Mode = GetSelectionMode();
		// Focus is taken before the mode is checked, so a list without selection still gets the
		// arrow keys after a press.
		if (bIsFocusable && FSlateApplication::IsInitialized())
		{
			FSlateApplication::Get().SetKeyboardFocus(SharedThis(this), EFocusCause::Mouse);
		}
		if (Mode == ESelectionMode::None)
		{
			return;
		}
		const bool bRightButton = MouseEvent.GetEffectingButton() == EKeys::RightMouseButton;
		if (bRightButton)
		{
			// A right press inside the selection keeps all of it, so a context menu can act on
			// several items; elsewhere the pressed item becomes the only one.
			if (!IsItemSelected(TheItem))
			{
				SetSelection(TheItem, ESelectInfo::OnMouseClick);
			}
			return;
		}
		if (Mode == ESelectionMode::Multi && (MouseEvent.IsControlDown() || MouseEvent.IsCommandDown()))
		{
			SetItemSelection(TheItem, !IsItemSelected(TheItem), ESelectInfo::OnMouseClick);
			// Set here because deselecting through SetItemSelection does not move the selector.
			// The toggled item also becomes the start of the next shift range.
			SelectorItem = TheItem;
			RangeSelectionStart = TheItem;
		}
		else if (Mode == ESelectionMode::Multi && MouseEvent.IsShiftDown() && LinearItems.Contains(RangeSelectionStart))
		{
			// The start is kept for the next shift press. With A to E, a press on B and a shift
			// press on D select B, C, D; a shift press on A then selects A, B.
			SelectRange(RangeSelectionStart, TheItem, ESelectInfo::OnMouseClick);
			SelectorItem = TheItem;
		}
		else if (Mode == ESelectionMode::SingleToggle && IsItemSelected(TheItem))
		{
			TArray<ItemType> Before = SelectedItems;
			SelectedItems.Reset();
			SignalIfChanged(Before, ESelectInfo::OnMouseClick);
		}
		else
		{
			SetSelection(TheItem, ESelectInfo::OnMouseClick);
		}
	}

	virtual void Private_OnItemClicked(ItemType TheItem) override { OnClick.ExecuteIfBound(TheItem); }

	virtual bool Private_OnItemDoubleClicked(ItemType TheItem) override
	{
		if (OnDoubleClick.IsBound())
		{
			// The return value only says whether a handler exists, which lets the row leave the
			// event unhandled when there is none.
			OnDoubleClick.Execute(TheItem);
			return true;
		}
		return false;
	}

	virtual FReply Private_OnItemRightClicked(ItemType TheItem, const FPointerEvent& MouseEvent) override
	{
		if (!OnContextMenuOpening.IsBound() || !FSlateApplication::IsInitialized())
		{
			return FReply::Unhandled();
		}
		// The handler gets no item; it has to read the selection, which the right press has
		// already settled. A null result means no menu.
		TSharedPtr<SWidget> MenuContent = OnContextMenuOpening.Execute();
		if (MenuContent.IsValid())
		{
			FSlateApplication::Get().PushMenu(SharedThis(this), FWidgetPath(), MenuContent.ToSharedRef(), MouseEvent.GetScreenSpacePosition(),
				FPopupTransitionEffect(FPopupTransitionEffect::ContextMenu));
			return FReply::Handled().ReleaseMouseCapture();
		}
		return FReply::Unhandled();
	}

protected:
	friend struct FStandInSlate;

	/** Fills the items the rows are made for, with their nesting depth and whether they have children. */
	virtual void RebuildLinearItems()
	{
		// The three arrays run in parallel: an override must fill them to the same length and
		// order, since rows look up depth and children by their index in LinearItems.
		LinearItems.Reset();
		ItemNestingDepth.Reset();
		ItemHasChildren.Reset();
		if (ItemsSource != nullptr)
		{
			for (const ItemType& Item : *ItemsSource)
			{
				LinearItems.Add(Item);
				ItemNestingDepth.Add(0);
				ItemHasChildren.Add(false);
			}
		}
	}

	/** Whether the item still belongs to the view (a selection of one that does not is dropped). */
	virtual bool IsItemInView(const ItemType& Item) const { return LinearItems.Contains(Item); }

	// Runs from Tick. The order matters: items first, then the selection checked against them,
	// then the rows, then the scroll that needs those rows.
	void ReGenerateItems()
	{
		// Cleared first, so a refresh flagged by a handler during this one is kept for the next
		// tick.
		bItemsNeedRefresh = false;
		RebuildLinearItems();

		// Drop items that left the view from the selection.
		TArray<ItemType> Before = SelectedItems;
		SelectedItems.RemoveAll([this](const ItemType& Item) { return !IsItemInView(Item); });
		// Items were only removed, so comparing counts is enough. The listener runs here with the
		// new LinearItems but still the old ItemWidgets.
		if (SelectedItems.Num() != Before.Num())
		{
			SignalIfChanged(Before, ESelectInfo::Direct);
		}

		// Rows: keep those of items still shown, make the missing ones.
		TArray<TPair<ItemType, TSharedRef<ITableRow>>> NewWidgets;
		if (RowPanel.IsValid())
		{
			RowPanel->ClearChildren();
		}
		for (int32 Index = 0; Index < LinearItems.Num(); ++Index)
		{
			const ItemType& Item = LinearItems[Index];
			// Searches the rows of the previous refresh, since ItemWidgets is not replaced until
			// the loop ends.
			TSharedPtr<ITableRow> Row = WidgetFromItem(Item);
			if (!Row.IsValid())
			{
				if (!OnGenerateRow.IsBound())
				{
					continue;
				}
				Row = OnGenerateRow.Execute(Item, SharedThis(this));
			}
			// Kept rows need this too, as their items may have moved. A new row gets its index
			// only now, after its Construct has run.
			Row->SetIndexInList(Index);
			NewWidgets.Add(TPair<ItemType, TSharedRef<ITableRow>>(Item, Row.ToSharedRef()));
			if (RowPanel.IsValid())
			{
				RowPanel->AddSlot().AutoHeight()[Row->AsWidget()];
			}
		}
		ItemWidgets = MoveTemp(NewWidgets);

		if (bScrollIntoViewPending)
		{
			// Cleared before the handler runs, so a scroll requested from inside it waits for the
			// next refresh instead of being lost.
			bScrollIntoViewPending = false;
			LastScrolledIntoView = ItemToScrollIntoView;
			bHasScrolledIntoView = true;
			// The row is null when the item has none, for instance when it is not in the list; the
			// handler runs all the same.
			OnItemScrolledIntoView.ExecuteIfBound(ItemToScrollIntoView, WidgetFromItem(ItemToScrollIntoView));
		}
	}

	void ApplyItemSelection(const ItemType& InItem, bool bSelected)
	{
		if (bSelected)
		{
			if (GetSelectionMode() == ESelectionMode::Single || GetSelectionMode() == ESelectionMode::SingleToggle)
			{
				SelectedItems.Reset();
			}
			SelectedItems.AddUnique(InItem);
			LastSelectedItem = InItem;
			SelectorItem = InItem;
		}
		else
		{
			// LastSelectedItem is left as it is; SignalIfChanged falls back to another item if it
			// is no longer selected.
			SelectedItems.Remove(InItem);
		}
	}

	void SelectRange(const ItemType& From, const ItemType& To, ESelectInfo::Type SelectInfo)
	{
		const int32 FromIndex = LinearItems.Find(From);
		const int32 ToIndex = LinearItems.Find(To);
		if (FromIndex == INDEX_NONE || ToIndex == INDEX_NONE)
		{
			// Without both ends there is no range, so the target is selected alone and becomes the
			// new range start.
			SetSelection(To, SelectInfo);
			return;
		}
		TArray<ItemType> Before = SelectedItems;
		SelectedItems.Reset();
		for (int32 Index = FMath::Min(FromIndex, ToIndex); Index <= FMath::Max(FromIndex, ToIndex); ++Index)
		{
			SelectedItems.Add(LinearItems[Index]);
		}
		LastSelectedItem = To;
		SignalIfChanged(Before, SelectInfo);
	}

	/** Runs OnSelectionChanged when the selected set differs from Before. */
	void SignalIfChanged(const TArray<ItemType>& Before, ESelectInfo::Type SelectInfo)
	{
		// Order does not count, only membership: from A, B to B, A nothing is signalled, while
		// from A, B to A, C the missing B is found and the listener runs.
		bool bChanged = Before.Num() != SelectedItems.Num();
		for (int32 Index = 0; !bChanged && Index < Before.Num(); ++Index)
		{
			bChanged = !SelectedItems.Contains(Before[Index]);
		}
		if (!bChanged)
		{
			return;
		}
		// Prefers the item selected last, then the first one left, then ItemType(). With A, B
		// selected and B the last, deselecting B reports A.
		ItemType Reported = ItemType();
		if (SelectedItems.Contains(LastSelectedItem))
		{
			Reported = LastSelectedItem;
		}
		else if (SelectedItems.Num() > 0)
		{
			Reported = SelectedItems[0];
		}
		OnSelectionChanged.ExecuteIfBound(Reported, SelectInfo);
	}

	FOnGenerateRow OnGenerateRow;
	FOnSelectionChanged OnSelectionChanged;
	FOnMouseButtonClick OnClick;
	FOnMouseButtonDoubleClick OnDoubleClick;
	FOnContextMenuOpening OnContextMenuOpening;
	FOnItemScrolledIntoView OnItemScrolledIntoView;
	const TArray<ItemType>* ItemsSource = nullptr;
	TArray<ItemType> LinearItems;
	TArray<int32> ItemNestingDepth;
	TArray<bool> ItemHasChildren;
	// Pairs each item with its row and keeps the rows alive between refreshes. An array rather
	// than a map, so ItemType needs no hash.
	TArray<TPair<ItemType, TSharedRef<ITableRow>>> ItemWidgets;
	TArray<ItemType> SelectedItems;
	ItemType SelectorItem = ItemType();
	ItemType RangeSelectionStart = ItemType();
	ItemType LastSelectedItem = ItemType();
	ItemType ItemToScrollIntoView = ItemType();
	// Keeps the last item scrolled to after the pending request is cleared; meaningful only once
	// bHasScrolledIntoView is true.
	ItemType LastScrolledIntoView = ItemType();
	bool bScrollIntoViewPending = false;
	bool bHasScrolledIntoView = false;
	bool bClearSelectionOnClick = true;
};
