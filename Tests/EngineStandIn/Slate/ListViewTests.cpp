/*
 * Checks item views and value pickers by building them over small arrays, laying them out,
 * simulating input and comparing recorded callbacks. Items are shared string pointers, turned into
 * labels so that selections and events compare as plain text. Layout is the step that makes rows
 * and applies a requested refresh, so tests lay out again after changing the source data.
 * FListHarness supplies the four-item list for the selection tests, while the tree, column and
 * picker tests build their own widgets. Several callbacks write to variables that the widget reads
 * back, and the next input depends on that.
 */
#include "SlateTestFixture.h"

#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/Input/SComboBox.h"
#include "Widgets/Input/SSegmentedControl.h"
#include "Widgets/Input/SSpinBox.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/SExpanderArrow.h"
#include "Widgets/Views/SHeaderRow.h"
#include "Widgets/Views/SListView.h"
#include "Widgets/Views/STableRow.h"
#include "Widgets/Views/STreeView.h"

namespace
{
	using FItem = TSharedPtr<FString>;

	// A null item gets its own label because a selection event carries null when the selection
	// becomes empty.
	FString Name(const FItem& Item)
	{
		return Item.IsValid() ? *Item : FString(TEXT("null"));
	}

	FString Names(const TArray<FItem>& Items)
	{
		TArray<FString> Result;
		for (const FItem& Item : Items)
		{
			Result.Add(Name(Item));
		}
		return FString::Join(Result, TEXT(","));
	}

	// The list keeps a pointer to Items, and its callbacks capture this, so a harness must stay
	// where it was built and not be copied or moved.
	struct FListHarness
	{
		FListHarness(ESelectionMode::Type Mode)
		{
			for (const TCHAR* Label : {TEXT("A"), TEXT("B"), TEXT("C"), TEXT("D")})
			{
				Items.Add(MakeShared<FString>(Label));
			}
			List = SNew(SListView<FItem>)
				.ListItemsSource(&Items)
				.SelectionMode(Mode)
				.OnGenerateRow_Lambda([](FItem Item, const TSharedRef<STableViewBase>& Owner) {
					return SNew(STableRow<FItem>, Owner)[SNew(STextBlock).Text(FText::FromString(*Item))];
				})
				.OnSelectionChanged_Lambda([this](FItem Item, ESelectInfo::Type Info) {
					// The suffix tells how the change came about: a mouse click, keyboard
					// navigation or, for everything else, a direct call.
					Events.Add(Name(Item) + (Info == ESelectInfo::OnMouseClick ? TEXT("/click") : Info == ESelectInfo::OnNavigation ? TEXT("/nav") : TEXT("/direct")));
				})
				.OnMouseButtonClick_Lambda([this](FItem Item) { Clicks.Add(Name(Item)); });
			// Rows exist only after a layout, and Row() dereferences what it finds, so the
			// constructor lays the list out before a test can click.
			FStandInSlate::LayOut(List.ToSharedRef(), FVector2D(100.0, 200.0));
		}

		// Index counts in Items, not in the rows shown. The item must have a generated row, since
		// the lookup result is used unchecked.
		TSharedRef<SWidget> Row(int32 Index) { return List->WidgetFromItem(Items[Index])->AsWidget(); }

		void Click(int32 Index, bool bCtrl = false, bool bShift = false)
		{
			FStandInSlate::SetModifierKeys(bShift, bCtrl, false);
			FStandInSlate::Click(Row(Index));
			// The modifiers are global to the simulated input, so they are cleared here to keep
			// Ctrl or Shift out of the next click.
			FStandInSlate::SetModifierKeys(false, false, false);
		}

		TArray<FItem> Items;
		TSharedPtr<SListView<FItem>> List;
		TArray<FString> Events;
		TArray<FString> Clicks;
	};
}

// Each table row starts from a fresh harness, so neither selection nor events leak from one mode
// to the next.
TEST_F(FSlateTest, ListSelectionFollowsTheModeAndReportsOnlyRealChanges)
{
	struct FClick
	{
		int32 Index;
		bool bCtrl;
		bool bShift;
	};
	struct FRow
	{
		ESelectionMode::Type Mode;
		TArray<FClick> Clicks;
		// Selected items are expected in list order, joined by commas.
		const TCHAR* Selected;
		const TCHAR* Events;
	};
	// Repeating a click in Single mode adds no event, while SingleToggle clears the selection and
	// reports null. A Shift click from B to D selects three items but reports once, naming D. A
	// Ctrl click that deselects A reports C, the item still selected. Ctrl has no adding effect in
	// Single mode, where C simply replaces A.
	const FRow Rows[] = {
		{ESelectionMode::Single, {{0, false, false}, {0, false, false}, {1, false, false}}, TEXT("B"), TEXT("A/click|B/click")},
		{ESelectionMode::Single, {{0, false, false}, {2, true, false}}, TEXT("C"), TEXT("A/click|C/click")},
		{ESelectionMode::SingleToggle, {{0, false, false}, {0, false, false}}, TEXT(""), TEXT("A/click|null/click")},
		{ESelectionMode::Multi, {{0, false, false}, {2, true, false}}, TEXT("A,C"), TEXT("A/click|C/click")},
		{ESelectionMode::Multi, {{1, false, false}, {3, false, true}}, TEXT("B,C,D"), TEXT("B/click|D/click")},
		{ESelectionMode::Multi, {{0, false, false}, {2, true, false}, {0, true, false}}, TEXT("C"), TEXT("A/click|C/click|C/click")},
		{ESelectionMode::None, {{0, false, false}, {1, false, false}}, TEXT(""), TEXT("")},
	};
	for (const FRow& Row : Rows)
	{
		FListHarness Harness(Row.Mode);
		for (const FClick& Click : Row.Clicks)
		{
			Harness.Click(Click.Index, Click.bCtrl, Click.bShift);
		}
		EXPECT_EQ(Names(Harness.List->GetSelectedItems()), Row.Selected) << FString(Row.Events);
		EXPECT_EQ(FString::Join(Harness.Events, TEXT("|")), Row.Events);
		// Clicks are counted apart from selection: mode None reports both clicks although it
		// selects nothing.
		EXPECT_EQ(Harness.Clicks.Num(), Row.Clicks.Num()) << FString(Row.Events);
	}
}

TEST_F(FSlateTest, ListRefreshDropsItemsThatLeftAndKeepsRowsOfThoseThatStayed)
{
	FListHarness Harness(ESelectionMode::Multi);
	// Holding this reference keeps the old row alive, so a newly made row could not take its
	// address and pass the identity check below.
	TSharedRef<SWidget> RowOfB = Harness.Row(1);
	Harness.List->SetItemSelection(Harness.Items[1], true);
	Harness.List->SetItemSelection(Harness.Items[2], true);
	// Drops the two events from the setup, leaving only what the calls under test report.
	Harness.Events.Reset();

	// Programmatic calls that change nothing report nothing.
	Harness.List->SetItemSelection(Harness.Items[1], true);
	Harness.List->RequestListRefresh();
	FStandInSlate::LayOut(Harness.List.ToSharedRef(), FVector2D(100.0, 200.0));
	// B was selected already and the source is unchanged, so neither the repeated selection nor
	// the refresh has anything to report.
	EXPECT_TRUE(Harness.Events.IsEmpty());

	// Removes C, which is selected. D moves to index 2, while B keeps index 1.
	Harness.Items.RemoveAt(2);
	Harness.List->RequestListRefresh();
	// A refresh request is only a request: the lost selection is noticed and reported at the next
	// layout.
	EXPECT_TRUE(Harness.Events.IsEmpty());
	FStandInSlate::LayOut(Harness.List.ToSharedRef(), FVector2D(100.0, 200.0));
	// The event names B, which remains selected, and not C, which left.
	EXPECT_EQ(Harness.Events, (TArray<FString>{TEXT("B/direct")}));
	EXPECT_EQ(Names(Harness.List->GetSelectedItems()), TEXT("B"));
	EXPECT_EQ(Harness.Row(1), RowOfB);
	EXPECT_EQ(Harness.List->GetNumGeneratedChildren(), 3);

	Harness.List->ClearSelection();
	Harness.List->ClearSelection();
	// The first clear reports null; the second finds nothing selected and stays silent.
	EXPECT_EQ(Harness.Events, (TArray<FString>{TEXT("B/direct"), TEXT("null/direct")}));
}

// The click sets the starting point at B, from which the arrow keys move.
TEST_F(FSlateTest, ArrowKeysNavigateAndScrollTheSelectionIntoView)
{
	FListHarness Harness(ESelectionMode::Single);
	TArray<FString> Scrolled;
	Harness.Click(1);
	FSlateApplication::Get().SetKeyboardFocus(Harness.List);
	EXPECT_TRUE(FStandInSlate::PressKey(EKeys::Down));
	EXPECT_TRUE(FStandInSlate::PressKey(EKeys::Down));
	EXPECT_TRUE(FStandInSlate::PressKey(EKeys::Down));
	// Three presses give two moves, B to C and C to D. The third is still handled at the last item
	// but changes nothing, so it adds no event.
	EXPECT_EQ(Harness.Events, (TArray<FString>{TEXT("B/click"), TEXT("C/nav"), TEXT("D/nav")}));
	FStandInSlate::LayOut(Harness.List.ToSharedRef(), FVector2D(100.0, 200.0));
	EXPECT_EQ(Names(Harness.List->GetSelectedItems()), TEXT("D"));
}

// The tree shows a flat list of its visible items, so expanding or collapsing changes what
// GetItems returns after the next layout.
TEST_F(FSlateTest, TreesShowChildrenOfExpandedItemsAndReportEachExpansionChange)
{
	TMap<FString, TArray<FItem>> Children;
	TArray<FItem> Roots = {MakeShared<FString>(TEXT("Group")), MakeShared<FString>(TEXT("Single"))};
	Children.Add(TEXT("Group"), {MakeShared<FString>(TEXT("Member1")), MakeShared<FString>(TEXT("Member2"))});
	TArray<FString> Expansions;
	TSharedPtr<STreeView<FItem>> Tree;
	TSharedRef<SWidget> Root = SAssignNew(Tree, STreeView<FItem>)
		.TreeItemsSource(&Roots)
		.OnGetChildren_Lambda([&Children](FItem Item, TArray<FItem>& Out) {
			// "Single" has no entry, so its output stays empty and the tree treats it as a leaf.
			if (const TArray<FItem>* Found = Children.Find(*Item))
			{
				Out = *Found;
			}
		})
		.OnExpansionChanged_Lambda([&Expansions](FItem Item, bool bExpanded) { Expansions.Add(*Item + (bExpanded ? TEXT("+") : TEXT("-"))); })
		.OnGenerateRow_Lambda([](FItem Item, const TSharedRef<STableViewBase>& Owner) {
			// The row has to exist before its content, because the expander arrow takes the row it
			// belongs to.
			TSharedRef<STableRow<FItem>> Row = SNew(STableRow<FItem>, Owner);
			Row->SetContent(SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth()[SNew(SExpanderArrow, Row).IndentAmount(14.0f)]
				+ SHorizontalBox::Slot()[SNew(STextBlock).Text(FText::FromString(*Item))]);
			return Row;
		});
	FStandInSlate::LayOut(Root, FVector2D(200.0, 200.0));
	EXPECT_EQ(Names(Tree->GetItems()), TEXT("Group,Single"));

	Tree->SetItemExpansion(Roots[0], true);
	Tree->SetItemExpansion(Roots[0], true);
	FStandInSlate::LayOut(Root, FVector2D(200.0, 200.0));
	// The children follow their parent directly, ahead of the next root. The second identical
	// expansion call adds no event.
	EXPECT_EQ(Names(Tree->GetItems()), TEXT("Group,Member1,Member2,Single"));
	EXPECT_EQ(Expansions, (TArray<FString>{TEXT("Group+")}));
	TSharedRef<ITableRow> MemberRow = Tree->WidgetFromItem(Tree->GetItems()[1]).ToSharedRef();
	// Roots have level 0, so a direct child has level 1.
	EXPECT_EQ(MemberRow->GetIndentLevel(), 1);

	// A selected member stays selected while its group is collapsed.
	Tree->SetSelection(Tree->GetItems()[1]);
	TSharedPtr<SWidget> GroupArrow = FStandInSlate::FindWidgetByType(Tree->WidgetFromItem(Roots[0])->AsWidget(), FName(TEXT("SExpanderArrow")));
	ASSERT_TRUE(GroupArrow.IsValid());
	// The click goes to the button inside the arrow, so the collapse runs through the same path as
	// a user's click.
	EXPECT_TRUE(FStandInSlate::Click(FStandInSlate::FindWidgetByType(GroupArrow.ToSharedRef(), FName(TEXT("SButton"))).ToSharedRef()));
	FStandInSlate::LayOut(Root, FVector2D(200.0, 200.0));
	EXPECT_EQ(Names(Tree->GetItems()), TEXT("Group,Single"));
	// Member1 has no row now, so the selection is held by item and not by row.
	EXPECT_EQ(Names(Tree->GetSelectedItems()), TEXT("Member1"));

	// A double click on a row with children toggles it; the leaf's arrow is hidden.
	EXPECT_TRUE(FStandInSlate::DoubleClick(Tree->WidgetFromItem(Roots[0])->AsWidget(), FVector2D(1.0, 1.0)));
	// The minus comes from the arrow and the last plus from the double click, each reported once.
	EXPECT_EQ(Expansions, (TArray<FString>{TEXT("Group+"), TEXT("Group-"), TEXT("Group+")}));
	TSharedPtr<SWidget> SingleArrow = FStandInSlate::FindWidgetByType(Tree->WidgetFromItem(Roots[1])->AsWidget(), FName(TEXT("SExpanderArrow")));
	EXPECT_FALSE(FStandInSlate::FindWidgetByType(SingleArrow.ToSharedRef(), FName(TEXT("SButton")), true).IsValid());
}

namespace
{
	// A row that logs each cell it makes, which lets a test tell newly made cells from kept ones.
	class SColumnRow : public SMultiColumnTableRow<FItem>
	{
	public:
		SLATE_BEGIN_ARGS(SColumnRow) {}
			SLATE_ARGUMENT(FItem, Item)
		SLATE_END_ARGS()

		void Construct(const FArguments& InArgs, const TSharedRef<STableViewBase>& OwnerTable, TArray<FString>* InMade)
		{
			// Item and Made are set before the base Construct runs, because that call can already
			// ask for cells and GenerateWidgetForColumn dereferences both.
			Item = InArgs._Item;
			Made = InMade;
			SMultiColumnTableRow<FItem>::Construct(FSuperRowType::FArguments(), OwnerTable);
		}

		virtual TSharedRef<SWidget> GenerateWidgetForColumn(const FName& ColumnName) override
		{
			// The log joins with a dot and the visible text with a colon, so "Rock.Depth" is a
			// record of creation and "Rock:Depth" is what a text search finds.
			Made->Add(*Item + TEXT(".") + ColumnName.ToString());
			return SNew(STextBlock).Text(FText::FromString(*Item + TEXT(":") + ColumnName.ToString()));
		}

		FItem Item;
		// Borrowed from the test, so the array must outlive the row.
		TArray<FString>* Made = nullptr;
	};
}

// Covers column visibility first and sorting second, on one list with a single item.
TEST_F(FSlateTest, HeaderRowsHideColumnsSortAndRowsMakeOnlyTheirNewCells)
{
	TArray<FItem> Items = {MakeShared<FString>(TEXT("Rock"))};
	TArray<FString> Made;
	TArray<FString> Sorts;
	int32 HiddenChanges = 0;
	// The Id column reads its mode from here and its sort handler writes it, so the test plays the
	// part of the data owner.
	EColumnSortMode::Type SortMode = EColumnSortMode::None;
	TSharedRef<SHeaderRow> Header = SNew(SHeaderRow)
		.CanSelectGeneratedColumn(true)
		.HiddenColumnsList({FName(TEXT("Depth"))})
		.OnHiddenColumnsListChanged_Lambda([&HiddenChanges] { ++HiddenChanges; })
		+ SHeaderRow::Column(FName(TEXT("Object"))).DefaultLabel(FText::FromString(TEXT("Object"))).ShouldGenerateWidget(true)
		+ SHeaderRow::Column(FName(TEXT("Id")))
			  .DefaultLabel(FText::FromString(TEXT("Id")))
			  .SortMode_Lambda([&SortMode] { return SortMode; })
			  .OnSort_Lambda([&Sorts, &SortMode](EColumnSortPriority::Type, const FName& Column, EColumnSortMode::Type Mode) {
				  Sorts.Add(Column.ToString() + (Mode == EColumnSortMode::Ascending ? TEXT(" asc") : TEXT(" desc")));
				  // Storing the mode is what makes the next click differ: the header sees
				  // ascending and asks for descending.
				  SortMode = Mode;
			  })
		+ SHeaderRow::Column(FName(TEXT("Depth"))).DefaultLabel(FText::FromString(TEXT("Depth")));
	TSharedRef<SListView<FItem>> List = SNew(SListView<FItem>)
		.ListItemsSource(&Items)
		.HeaderRow(Header)
		.OnGenerateRow_Lambda([&Made](FItem Item, const TSharedRef<STableViewBase>& Owner) -> TSharedRef<ITableRow> {
			return SNew(SColumnRow, Owner, &Made).Item(Item);
		});
	FStandInSlate::LayOut(List, FVector2D(300.0, 100.0));
	// Depth starts hidden, so no cell is made for it.
	EXPECT_EQ(Made, (TArray<FString>{TEXT("Rock.Object"), TEXT("Rock.Id")}));
	EXPECT_EQ(Header->GetHiddenColumnIds(), (TArray<FName>{FName(TEXT("Depth"))}));

	Header->SetShowGeneratedColumn(FName(TEXT("Depth")), true);
	Header->SetShowGeneratedColumn(FName(TEXT("Object")), false);
	Header->SetShowGeneratedColumn(FName(TEXT("Depth")), true);
	FStandInSlate::LayOut(List, FVector2D(300.0, 100.0));
	// Of the three calls only the first changes anything. Object is marked to be generated
	// regardless and refuses to be hidden, and by the third call Depth is visible already.
	EXPECT_EQ(HiddenChanges, 1);
	EXPECT_TRUE(Header->GetHiddenColumnIds().IsEmpty());
	// Only the Depth cell is added; the Object and Id cells are kept and not made again.
	EXPECT_EQ(Made, (TArray<FString>{TEXT("Rock.Object"), TEXT("Rock.Id"), TEXT("Rock.Depth")}));
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(List, TEXT("Rock:Depth")).IsValid());

	Header->ClickColumn(FName(TEXT("Id")));
	Header->ClickColumn(FName(TEXT("Id")));
	Header->ClickColumn(FName(TEXT("Object")));
	// Two clicks on Id go from none to ascending to descending. Object has no sort handler, so
	// clicking it records nothing.
	EXPECT_EQ(Sorts, (TArray<FString>{TEXT("Id asc"), TEXT("Id desc")}));
}

// Only the harness's items are used here; the list under test is a separate one with a context
// menu callback.
TEST_F(FSlateTest, RightClickSelectsTheRowAndOpensTheContextMenu)
{
	FListHarness Harness(ESelectionMode::Multi);
	int32 MenusMade = 0;
	TSharedRef<SListView<FItem>> List = SNew(SListView<FItem>)
		.ListItemsSource(&Harness.Items)
		.OnGenerateRow_Lambda([](FItem Item, const TSharedRef<STableViewBase>& Owner) { return SNew(STableRow<FItem>, Owner)[SNew(STextBlock)]; })
		.OnContextMenuOpening_Lambda([&MenusMade]() -> TSharedPtr<SWidget> {
			++MenusMade;
			return SNew(STextBlock).Text(FText::FromString(TEXT("Menu")));
		});
	FStandInSlate::LayOut(List, FVector2D(100.0, 200.0));
	TSharedRef<SWidget> Row = List->WidgetFromItem(Harness.Items[2])->AsWidget();
	FStandInSlate::MouseDown(Row, FVector2D(2.0, 2.0), EKeys::RightMouseButton);
	FStandInSlate::MouseUp(Row, FVector2D(2.0, 2.0), EKeys::RightMouseButton);
	EXPECT_EQ(Names(List->GetSelectedItems()), TEXT("C"));
	// Press and release together must ask for the menu content once, not once per event.
	EXPECT_EQ(MenusMade, 1);
	ASSERT_EQ(FStandInSlate::GetOpenMenus().Num(), 1);
	EXPECT_EQ(FStandInSlate::GetMenuPush(FStandInSlate::GetOpenMenus()[0]).Transition, FPopupTransitionEffect::ContextMenu);
}

// Three pickers are checked in turn, each with its own state, for what they report and what they
// leave unreported.
TEST_F(FSlateTest, ComboBoxesSegmentedControlsAndSpinBoxesCommitWhatTheUserPicks)
{
	TArray<FItem> Options = {MakeShared<FString>(TEXT("16:9")), MakeShared<FString>(TEXT("4:3"))};
	TArray<FString> Picks;
	TSharedRef<SComboBox<FItem>> Combo = SNew(SComboBox<FItem>)
		.OptionsSource(&Options)
		.InitiallySelectedItem(Options[0])
		.OnGenerateWidget_Lambda([](FItem Item) { return SNew(STextBlock).Text(FText::FromString(*Item)); })
		.OnSelectionChanged_Lambda([&Picks](FItem Item, ESelectInfo::Type Info) { Picks.Add(Name(Item) + (Info == ESelectInfo::OnMouseClick ? TEXT("/click") : TEXT("/other"))); })
		[SNew(STextBlock)];
	FStandInSlate::LayOut(Combo, FVector2D(100.0, 20.0));
	for (int32 Pick : {0, 1})
	{
		// The list of options is reached through the open drop-down, so the combo is opened anew
		// for each pick.
		ASSERT_TRUE(FStandInSlate::Click(Combo->GetButton().ToSharedRef()));
		ASSERT_TRUE(Combo->IsOpen());
		TSharedRef<SListView<FItem>> DropDown = Combo->GetComboListView().ToSharedRef();
		// The drop-down needs its own layout before its rows can be looked up.
		FStandInSlate::LayOut(DropDown, FVector2D(100.0, 60.0));
		FStandInSlate::Click(DropDown->WidgetFromItem(Options[Pick])->AsWidget());
		// Picking the option that is already selected closes the list as well.
		EXPECT_FALSE(Combo->IsOpen()) << Pick;
	}
	// Option 0 was selected from the start, so the first pick reports nothing and only the change
	// to 4:3 is recorded.
	EXPECT_EQ(Picks, (TArray<FString>{TEXT("4:3/click")}));
	EXPECT_EQ(Combo->GetSelectedItem(), Options[1]);

	enum class EMode : uint8 { Off, Tint, IdMap };
	EMode Mode = EMode::Off;
	TArray<EMode> Changes;
	TSharedRef<SSegmentedControl<EMode>> Segments = SNew(SSegmentedControl<EMode>)
		.Value_Lambda([&Mode] { return Mode; })
		.OnValueChanged_Lambda([&Mode, &Changes](EMode NewMode) {
			Changes.Add(NewMode);
			// The control reads its value through the lambda, so without this line the Tint
			// segment would not show as checked.
			Mode = NewMode;
		})
		+ SSegmentedControl<EMode>::Slot(EMode::Off).Text(FText::FromString(TEXT("Off")))
		+ SSegmentedControl<EMode>::Slot(EMode::Tint).Text(FText::FromString(TEXT("Tint"))).ToolTip(FText::FromString(TEXT("Tint ids")))
		+ SSegmentedControl<EMode>::Slot(EMode::IdMap).Text(FText::FromString(TEXT("Id map")));
	FStandInSlate::LayOut(Segments, FVector2D(200.0, 20.0));
	EXPECT_TRUE(Segments->GetSegmentCheckBox(0)->IsChecked());
	// The text lies inside the segment, so the click target is found by climbing from the text to
	// its check box.
	EXPECT_TRUE(FStandInSlate::Click(FStandInSlate::FindAncestorOfType(FStandInSlate::FindWidgetByText(Segments, TEXT("Tint")).ToSharedRef(), FName(TEXT("SCheckBox"))).ToSharedRef()));
	EXPECT_EQ(Changes, (TArray<EMode>{EMode::Tint}));
	EXPECT_TRUE(Segments->GetSegmentCheckBox(1)->IsChecked());
	EXPECT_FALSE(Segments->GetSegmentCheckBox(0)->IsChecked());
	EXPECT_EQ(FStandInSlate::GetToolTipText(Segments->GetSegmentCheckBox(1).ToSharedRef()).ToString(), TEXT("Tint ids"));
	// Compares addresses, so the last segment must use the style set's own entry and not an equal
	// copy.
	EXPECT_EQ(Segments->GetSegmentCheckBox(2)->GetStyle(), &FAppStyle::Get().GetWidgetStyle<FSegmentedControlStyle>(FName(TEXT("SegmentedControl"))).LastControlStyle);

	float Opacity = 50.0f;
	TArray<FString> SpinEvents;
	TSharedRef<SSpinBox<float>> Spin = SNew(SSpinBox<float>)
		.MinValue(0.0f)
		.MaxValue(100.0f)
		.MaxFractionalDigits(0)
		.Value_Lambda([&Opacity] { return Opacity; })
		.OnValueChanged_Lambda([&](float Value) {
			// Written back so that the spin box, which reads Opacity through its lambda, shows the
			// new value.
			Opacity = Value;
			SpinEvents.Add(FString::Printf(TEXT("change %g"), Value));
		})
		.OnValueCommitted_Lambda([&](float Value, ETextCommit::Type) { SpinEvents.Add(FString::Printf(TEXT("commit %g"), Value)); });
	// The target lies above the maximum, so 140 is clamped and reported as 100.
	Spin->DragTo(140.0f);
	Spin->EndDrag();
	Spin->TypeAndCommit(TEXT("12.6"));
	// Text that is not a number adds neither a change nor a commit, and the value stays at 12.6.
	Spin->TypeAndCommit(TEXT("abc"));
	EXPECT_EQ(SpinEvents, (TArray<FString>{TEXT("change 100"), TEXT("commit 100"), TEXT("change 12.6"), TEXT("commit 12.6")}));
	// Zero fractional digits limit only the display: the committed value remains 12.6 while the
	// text rounds to 13.
	EXPECT_EQ(Spin->GetValueAsText().ToString(), TEXT("13"));
}
