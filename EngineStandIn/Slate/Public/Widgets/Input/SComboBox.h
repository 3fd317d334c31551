// SComboBox: a combo button whose drop-down lists the options (rows made by OnGenerateWidget). Picking a
// row selects its option (OnSelectionChanged runs when the selection changes) and closes the drop-down.
#pragma once

#include "CoreMinimal.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/Views/SListView.h"
#include "Widgets/Views/STableRow.h"

// Combines a combo button with a list view that is built anew each time the menu content is asked
// for. The selection lives in SelectedItem, not in the list, so it outlasts each drop-down and can
// be set before any list exists. A pick travels from the list through OnListSelectionChanged to
// SetSelectedItem, which stores it and tells the owner. The options stay in the caller's array,
// which is read through a pointer.
template <typename OptionType>
class SComboBox : public SComboButton
{
public:
	using NullableOptionType = OptionType;
	DECLARE_DELEGATE_RetVal_OneParam(TSharedRef<SWidget>, FOnGenerateWidget, OptionType);
	DECLARE_DELEGATE_TwoParams(FOnSelectionChanged, OptionType, ESelectInfo::Type);

	SLATE_BEGIN_ARGS(SComboBox)
		: _Content()
		, _ComboBoxStyle(&FComboBoxStyle::GetDefault())
		, _ButtonStyle(nullptr)
		, _OptionsSource(nullptr)
		, _InitiallySelectedItem(OptionType())
		, _HasDownArrow(true)
		, _IsFocusable(true)
		, _MaxListHeight(450.0f)
		{}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_STYLE_ARGUMENT(FComboBoxStyle, ComboBoxStyle)
		SLATE_STYLE_ARGUMENT(FButtonStyle, ButtonStyle)
		SLATE_ARGUMENT(const TArray<OptionType>*, OptionsSource)
		SLATE_EVENT(FOnSelectionChanged, OnSelectionChanged)
		SLATE_EVENT(FOnGenerateWidget, OnGenerateWidget)
		SLATE_EVENT(FOnComboBoxOpening, OnComboBoxOpening)
		SLATE_ARGUMENT(OptionType, InitiallySelectedItem)
		SLATE_ATTRIBUTE(FMargin, ContentPadding)
		SLATE_ARGUMENT(bool, HasDownArrow)
		SLATE_ARGUMENT(bool, IsFocusable)
		SLATE_ARGUMENT(float, MaxListHeight)
		SLATE_ARGUMENT(TOptional<EPopupMethod>, Method)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs)
	{
		// Only the pointer is kept, so the caller's array must outlive its use here. After
		// changing the array, call RefreshOptions to update a list already built.
		OptionsSource = InArgs._OptionsSource;
		OnSelectionChanged = InArgs._OnSelectionChanged;
		OnGenerateWidget = InArgs._OnGenerateWidget;
		OnComboBoxOpening = InArgs._OnComboBoxOpening;
		// Assigned directly and not through SetSelectedItem, so the initial selection does not run
		// OnSelectionChanged.
		SelectedItem = InArgs._InitiallySelectedItem;
		// The base is built last, once the fields MakeDropDown reads are filled. CreateSP holds
		// this widget weakly, so the delegate stored in its own base does not keep it alive. An
		// unset ContentPadding is replaced by 4 by 2.
		SComboButton::Construct(SComboButton::FArguments()
			.ButtonStyle(InArgs._ButtonStyle)
			.ButtonContent()[InArgs._Content.Widget]
			.HasDownArrow(InArgs._HasDownArrow)
			.IsFocusable(InArgs._IsFocusable)
			.ContentPadding(InArgs._ContentPadding.IsSet() ? InArgs._ContentPadding : TAttribute<FMargin>(FMargin(4.0f, 2.0f)))
			.Method(InArgs._Method)
			.OnGetMenuContent(FOnGetContent::CreateSP(this, &SComboBox::MakeDropDown)));
	}

	OptionType GetSelectedItem() const { return SelectedItem; }
	/** Selects the option (OnSelectionChanged runs when that changes the selection). */
	void SetSelectedItem(OptionType InSelectedItem, ESelectInfo::Type InSelectInfo = ESelectInfo::Direct)
	{
		// Uses the option type's own equality: for shared pointers, two objects with equal
		// contents still count as different. The early return also stops a handler that sets the
		// same option again from recursing.
		if (SelectedItem == InSelectedItem)
		{
			return;
		}
		// Stored before the event, so a handler that calls GetSelectedItem sees the new option.
		SelectedItem = InSelectedItem;
		OnSelectionChanged.ExecuteIfBound(SelectedItem, InSelectInfo);
	}
	// Selects a default-constructed option, null for a shared pointer. If something else was
	// selected, OnSelectionChanged runs with that value and Direct.
	void ClearSelection() { SetSelectedItem(OptionType()); }
	void RefreshOptions()
	{
		// Before the first opening there is no list to refresh, and none is needed: MakeDropDown
		// reads OptionsSource when it builds one.
		if (ComboListView.IsValid())
		{
			ComboListView->RequestListRefresh();
		}
	}
	void SetOptionsSource(const TArray<OptionType>* InOptionsSource)
	{
		OptionsSource = InOptionsSource;
		RefreshOptions();
	}
	/** The list of the open drop-down, or null. */
	TSharedPtr<SListView<OptionType>> GetComboListView() const { return ComboListView; }

private:
	TSharedRef<SWidget> MakeDropDown()
	{
		// Runs before the list is made, so the handler can still fill the array or call
		// SetOptionsSource for this opening.
		OnComboBoxOpening.ExecuteIfBound();
		ComboListView = SNew(SListView<OptionType>)
			.ListItemsSource(OptionsSource)
			.SelectionMode(ESelectionMode::Single)
			.OnGenerateRow(this, &SComboBox::GenerateMenuItemRow)
			.OnSelectionChanged(this, &SComboBox::OnListSelectionChanged)
			.OnMouseButtonClick(this, &SComboBox::OnListItemClicked);
		// A selection that is not among the options, such as null after ClearSelection, leaves the
		// new list without a highlighted row.
		if (OptionsSource != nullptr && OptionsSource->Contains(SelectedItem))
		{
			// Highlighting the current option is not a pick. While the flag is set,
			// OnListSelectionChanged ignores whatever the list reports, so opening neither changes
			// the selection nor closes the drop-down.
			bSuppressListSelection = true;
			ComboListView->SetSelection(SelectedItem, ESelectInfo::Direct);
			bSuppressListSelection = false;
		}
		return ComboListView.ToSharedRef();
	}

	TSharedRef<ITableRow> GenerateMenuItemRow(OptionType InItem, const TSharedRef<STableViewBase>& OwnerTable)
	{
		// Without a generator each option still gets a row, but an empty one.
		TSharedRef<SWidget> Content = OnGenerateWidget.IsBound() ? OnGenerateWidget.Execute(InItem) : SNullWidget::NullWidget;
		return SNew(STableRow<OptionType>, OwnerTable)[Content];
	}

	void OnListSelectionChanged(OptionType ProposedSelection, ESelectInfo::Type SelectInfo)
	{
		// Moving through the rows with the arrow keys arrives as OnNavigation and must not commit
		// or close. A mouse click or a confirming key press passes this test and goes on to
		// select.
		if (bSuppressListSelection || SelectInfo == ESelectInfo::OnNavigation || SelectInfo == ESelectInfo::Direct)
		{
			return;
		}
		// The owner's handler runs first, while the drop-down has not yet been told to close.
		SetSelectedItem(ProposedSelection, SelectInfo);
		SetIsOpen(false);
	}

	/** A click on any option, the selected one included, closes the drop-down. */
	void OnListItemClicked(OptionType ClickedItem) { SetIsOpen(false); }

	const TArray<OptionType>* OptionsSource = nullptr;
	FOnSelectionChanged OnSelectionChanged;
	FOnGenerateWidget OnGenerateWidget;
	FOnComboBoxOpening OnComboBoxOpening;
	OptionType SelectedItem = OptionType();
	// Null until the drop-down is first built; each opening replaces it with a new list.
	TSharedPtr<SListView<OptionType>> ComboListView;
	bool bSuppressListSelection = false;
};
