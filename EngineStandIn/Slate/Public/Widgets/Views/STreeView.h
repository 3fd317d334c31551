// STreeView: a list view over a tree. The shown items are the roots, each followed by its children while
// it is expanded (depth first, children from OnGetChildren). Expanding or collapsing an item runs
// OnExpansionChanged once per real change and refreshes the rows; a double click on a row whose double
// click is not handled toggles its expansion.
#pragma once

#include "CoreMinimal.h"
#include "Widgets/Views/SListView.h"

// Flattens a tree into the row arrays inherited from SListView and keeps which items are expanded.
// Changing the source or an expansion only edits this state and asks for a refresh; the arrays are
// filled later, when RebuildLinearItems walks the tree through AddItem. Double clicks and the
// Private_ expansion overrides end in SetItemExpansion, so they share its check for real changes.
// AllItems records what the last walk reached, shown or not.
template <typename ItemType>
class STreeView : public SListView<ItemType>
{
public:
	using FOnGenerateRow = typename SListView<ItemType>::FOnGenerateRow;
	using FOnSelectionChanged = typename SListView<ItemType>::FOnSelectionChanged;
	using FOnMouseButtonClick = typename SListView<ItemType>::FOnMouseButtonClick;
	using FOnMouseButtonDoubleClick = typename SListView<ItemType>::FOnMouseButtonDoubleClick;
	using FOnItemScrolledIntoView = typename SListView<ItemType>::FOnItemScrolledIntoView;
	DECLARE_DELEGATE_TwoParams(FOnGetChildren, ItemType, TArray<ItemType>&);
	DECLARE_DELEGATE_TwoParams(FOnExpansionChanged, ItemType, bool);
	DECLARE_DELEGATE_TwoParams(FOnSetExpansionRecursive, ItemType, bool);

	SLATE_BEGIN_ARGS(STreeView)
		: _TreeItemsSource(nullptr)
		, _SelectionMode(ESelectionMode::Multi)
		, _ClearSelectionOnClick(true)
		, _IsFocusable(true)
		, _ItemHeight(16.0f)
		{}
		SLATE_EVENT(FOnGenerateRow, OnGenerateRow)
		SLATE_EVENT(FOnGetChildren, OnGetChildren)
		SLATE_EVENT(FOnExpansionChanged, OnExpansionChanged)
		SLATE_EVENT(FOnSetExpansionRecursive, OnSetExpansionRecursive)
		SLATE_ARGUMENT(const TArray<ItemType>*, TreeItemsSource)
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
	SLATE_END_ARGS()

	STreeView() : SListView<ItemType>(ETableViewMode::Tree) {}

	void Construct(const FArguments& InArgs)
	{
		// Members of the base need this-> because SListView<ItemType> is a dependent base, whose
		// names are not found by plain lookup in a template.
		this->OnGenerateRow = InArgs._OnGenerateRow;
		OnGetChildren = InArgs._OnGetChildren;
		OnExpansionChanged = InArgs._OnExpansionChanged;
		OnSetExpansionRecursive = InArgs._OnSetExpansionRecursive;
		TreeItemsSource = InArgs._TreeItemsSource;
		this->SelectionMode = InArgs._SelectionMode;
		this->OnSelectionChanged = InArgs._OnSelectionChanged;
		this->OnClick = InArgs._OnMouseButtonClick;
		this->OnDoubleClick = InArgs._OnMouseButtonDoubleClick;
		this->OnContextMenuOpening = InArgs._OnContextMenuOpening;
		this->OnItemScrolledIntoView = InArgs._OnItemScrolledIntoView;
		this->bClearSelectionOnClick = InArgs._ClearSelectionOnClick;
		this->bIsFocusable = InArgs._IsFocusable;
		this->ConstructChildren(InArgs._HeaderRow, TAttribute<FMargin>());
	}

	void SetTreeItemsSource(const TArray<ItemType>* InItemsSource)
	{
		// Only the pointer is kept, so the array must outlive its use here. Null gives an empty
		// tree.
		TreeItemsSource = InItemsSource;
		this->RequestListRefresh();
	}
	void RequestTreeRefresh() { this->RequestListRefresh(); }

	/** Expands or collapses the item; OnExpansionChanged runs when that changes something. */
	void SetItemExpansion(const ItemType& InItem, bool InShouldExpandItem)
	{
		const bool bWasExpanded = ExpandedItems.Contains(InItem);
		// Asking for the state the item already has neither runs the delegate nor requests a
		// refresh.
		if (bWasExpanded == InShouldExpandItem)
		{
			return;
		}
		if (InShouldExpandItem)
		{
			ExpandedItems.Add(InItem);
		}
		else
		{
			ExpandedItems.Remove(InItem);
		}
		// Runs after ExpandedItems is updated, so a handler that calls IsItemExpanded sees the new
		// state.
		OnExpansionChanged.ExecuteIfBound(InItem, InShouldExpandItem);
		this->RequestListRefresh();
	}

	bool IsItemExpanded(const ItemType& InItem) const { return ExpandedItems.Contains(InItem); }
	void GetExpandedItems(TSet<ItemType>& ExpandedItemSet) const
	{
		// Adds to the caller's set without emptying it first.
		for (const ItemType& Item : ExpandedItems)
		{
			ExpandedItemSet.Add(Item);
		}
	}
	void ClearExpandedItems()
	{
		// Collapses everything at once without running OnExpansionChanged, unlike
		// SetItemExpansion.
		ExpandedItems.Reset();
		this->RequestListRefresh();
	}

	virtual bool Private_IsItemExpanded(const ItemType& TheItem) const override { return IsItemExpanded(TheItem); }
	virtual void Private_SetItemExpansion(ItemType TheItem, bool bShouldBeExpanded) override { SetItemExpansion(TheItem, bShouldBeExpanded); }
	virtual bool Private_OnItemDoubleClicked(ItemType TheItem) override
	{
		// The base class goes first; when it reports the click as handled, the expansion stays as
		// it is.
		if (SListView<ItemType>::Private_OnItemDoubleClicked(TheItem))
		{
			return true;
		}
		// Children are asked for afresh, so a leaf is never toggled and its click is reported as
		// unhandled.
		TArray<ItemType> Children;
		OnGetChildren.ExecuteIfBound(TheItem, Children);
		if (Children.Num() > 0)
		{
			SetItemExpansion(TheItem, !IsItemExpanded(TheItem));
			return true;
		}
		return false;
	}

protected:
	virtual void RebuildLinearItems() override
	{
		// These three arrays are parallel: one index describes one row, so they are reset and
		// filled together.
		this->LinearItems.Reset();
		this->ItemNestingDepth.Reset();
		this->ItemHasChildren.Reset();
		AllItems.Reset();
		if (TreeItemsSource != nullptr)
		{
			for (const ItemType& Root : *TreeItemsSource)
			{
				AddItem(Root, 0, true);
			}
		}
	}

	// True for any item the last walk reached, even one hidden under a collapsed parent.
	virtual bool IsItemInView(const ItemType& Item) const override { return AllItems.Contains(Item); }

private:
	/** Adds the item, and its children when it is expanded; every item of the tree is remembered. */
	void AddItem(const ItemType& Item, int32 Depth, bool bShown)
	{
		// A child that is its own ancestor (or a very deep tree) stops the walk.
		if (Depth > 256)
		{
			return;
		}
		TArray<ItemType> Children;
		OnGetChildren.ExecuteIfBound(Item, Children);
		AllItems.Add(Item);
		if (bShown)
		{
			// With roots A (expanded, child B) and C, the items become A, B, C, the depths 0, 1, 0
			// and the child flags true, false, false.
			this->LinearItems.Add(Item);
			this->ItemNestingDepth.Add(Depth);
			this->ItemHasChildren.Add(Children.Num() > 0);
		}
		// Children of a collapsed or hidden item are still walked, but only to enter AllItems;
		// they get no row.
		const bool bChildrenShown = bShown && ExpandedItems.Contains(Item);
		for (const ItemType& Child : Children)
		{
			// An item already reached is not walked again, which also ends a cycle among the
			// children.
			if (!AllItems.Contains(Child))
			{
				AddItem(Child, Depth + 1, bChildrenShown);
			}
		}
	}

	FOnGetChildren OnGetChildren;
	FOnExpansionChanged OnExpansionChanged;
	FOnSetExpansionRecursive OnSetExpansionRecursive;
	// Not owned; read again at each rebuild.
	const TArray<ItemType>* TreeItemsSource = nullptr;
	// Rebuilding does not prune this, so an item that leaves the tree and comes back is still
	// expanded.
	TArray<ItemType> ExpandedItems;
	TArray<ItemType> AllItems;
};
