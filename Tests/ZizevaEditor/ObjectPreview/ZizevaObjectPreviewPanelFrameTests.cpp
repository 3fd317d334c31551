// The object-id panel's filter bar, list presentation, footer, frame header, hover line, id frame gestures and
// overlay: on an 8 x 4 frame made by hand (a door, a wall, a lamp over a patch of sky, and a rock on the
// shared id), and once on the synthetic scene rendered through the frame capture.
#include "ObjectPreview/SZizevaDepthRange.h"
#include "ObjectPreview/SZizevaIdFrame.h"
#include "StandIn/StandInStringPrinters.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SSearchBox.h"
#include "ObjectPreview/ZizevaObjectPreviewPanelTestSupport.h"

using namespace ZizevaPanelTest;
using FItemPtr = SZizevaObjectPreview::FItemPtr;

namespace
{
	// The result is an owning std::string because TCHAR_TO_UTF8 yields a pointer into a temporary
	// that dies at the end of the full expression. The scene test streams it into its failure
	// messages.
	std::string U8(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	// Each flag sets the left key of its pair. The constructor takes left and right in turn for
	// shift, control, alt and command, then caps lock, so a swapped position would silently test
	// another key.
	FModifierKeysState Keys(bool bShift, bool bControl, bool bAlt = false, bool bCommand = false)
	{
		return FModifierKeysState(bShift, false, bControl, false, bAlt, false, bCommand, false, false);
	}

	/** The frame: Door (id 1) in columns 0-1, Wall (id 2) in 2-3, Lamp (id 3) in 4-5 of the top rows with sky
	 *  under it, Rock on the shared id in 6-7. Depths 100, 400, 1600 and 6400 cm. */
	class SZizevaObjectPreviewFrameTest : public FPanelTest
	{
	protected:
		// The order matters: the base fixture comes first, and FeedFrame writes to the panel that
		// MakePanel creates. Every test in this fixture therefore starts with the 8 x 4 frame
		// already loaded.
		void SetUp() override
		{
			FPanelTest::SetUp();
			MakePanel();
			FeedFrame();
		}

		// The position in this array fixes the object number: index 0 is object 1, and Rock is
		// object 4 although its id is 255. FeedFrame writes these numbers as owners, so reordering
		// the list breaks the pairing. The shares match the pixels: 8 of 32 is 0.25, and the
		// lamp's 4 of 32 is 0.125.
		static TArray<FZizevaPreviewObject> FrameObjects()
		{
			return {Object(TEXT("Door"), 1, EZizevaIdReason::Measured, 100.f, 0.25f), Object(TEXT("Wall"), 2, EZizevaIdReason::Measured, 400.f, 0.25f),
				Object(TEXT("Lamp"), 3, EZizevaIdReason::Subject, 1600.f, 0.125f), Object(TEXT("Rock"), 255, EZizevaIdReason::Shared, 6400.f, 0.25f)};
		}

		// Builds three parallel buffers in row order, one entry per pixel: the id as drawn, the
		// number of the owning object, and the depth in cm. Ids and owners differ where an id is
		// shared, which is why the panel can still tell Rock from other users of 255.
		void FeedFrame()
		{
			TArray<uint8> Ids;
			TArray<uint16> Owners;
			TArray<float> Depths;
			const float ObjectDepth[] = {100.f, 100.f, 400.f, 400.f, 1600.f, 1600.f, 6400.f, 6400.f};
			for (int32 Y = 0; Y < 4; ++Y)
			{
				for (int32 X = 0; X < 8; ++X)
				{
					// Rows 2 and 3 of the lamp's columns are sky, which leaves the lamp the four
					// pixels of rows 0 and 1.
					const bool bSky = Y >= 2 && (X == 4 || X == 5);
					// Two columns per object, counted from 1, with 0 for no owner: X = 5 gives 5 /
					// 2 + 1 = 3, the lamp.
					const uint8 Number = bSky ? 0 : uint8(X / 2 + 1);
					Ids.Add(bSky ? 0 : (Number == 4 ? 255 : Number));
					Owners.Add(Number);
					// The sky's depth is far beyond any object, and it must not stretch the
					// frame's range: the tests below rely on 6400 being the far end.
					Depths.Add(bSky ? 1000000.f : ObjectDepth[X]);
				}
			}
			Panel->PlayheadFrame = 42;
			Feed(Payload(FIntPoint(8, 4), FrameObjects(), Ids, FIntPoint(8, 4), Owners, Depths));
		}

		// Finds a row among all rows, not the filtered ones, so it also returns a row that a
		// filter hides. An unknown label gives a null pointer, which callers here pass on
		// unchecked.
		FItemPtr RowOf(const TCHAR* Label) const
		{
			for (const FItemPtr& Row : Panel->Rows)
			{
				if (Row->Label == Label)
				{
					return Row;
				}
			}
			return FItemPtr();
		}

		// Sorted, because the order in which the tree reports its selection is not what the tests
		// are about. Expected lists must therefore be written in alphabetical order.
		TArray<FString> SelectedLabels() const
		{
			TArray<FString> Result;
			for (const FItemPtr& Selected : Panel->TreeView->GetSelectedItems())
			{
				Result.Add(Selected->Label);
			}
			Result.Sort();
			return Result;
		}

		// Looks up the button's text and climbs to the check box around it. The cast is static, so
		// it relies on the type name given to the ancestor search. The result is null when the
		// text is not found, and the caller asserts on that before use.
		TSharedPtr<SCheckBox> BandButton(const TCHAR* Label) const
		{
			const TSharedPtr<SWidget> Text = FStandInSlate::FindWidgetByText(Panel.ToSharedRef(), Label, false);
			return Text.IsValid() ? StaticCastSharedPtr<SCheckBox>(FStandInSlate::FindAncestorOfType(Text.ToSharedRef(), TEXT("SCheckBox"))) : nullptr;
		}
	};
}

// ---- Filter bar ----

TEST_F(SZizevaObjectPreviewFrameTest, ChipsAndTheReasonLabel)
{
	// Rock sits on the shared id, so it counts under "No id" and not under "Own id": 3 + 1 makes
	// the 4 of "All". The Problem chip shows a bare number.
	EXPECT_EQ(Panel->StatusChipLabel(EZizevaIdStatus::All).ToString(), TEXT("All 4"));
	EXPECT_EQ(Panel->StatusChipLabel(EZizevaIdStatus::Own).ToString(), TEXT("Own id 3"));
	EXPECT_EQ(Panel->StatusChipLabel(EZizevaIdStatus::NoId).ToString(), TEXT("No id 1"));
	EXPECT_EQ(Panel->StatusChipLabel(EZizevaIdStatus::Never).ToString(), TEXT("Never 0"));
	EXPECT_EQ(Panel->StatusChipLabel(EZizevaIdStatus::Problem).ToString(), TEXT("0"));
	// Written directly, since no frame here has a thousand rows; it shows that the chip reads this
	// count and groups its digits.
	Panel->MatchCount = 1234;
	EXPECT_EQ(Panel->StatusChipLabel(EZizevaIdStatus::All).ToString(), TEXT("All 1,234"));

	const struct
	{
		// One bit per hidden reason. The label counts the set bits and does not read the value: 1
		// << 1 is 2 but gives "1 hidden", and a full mask gives 32.
		uint32 Hidden;
		const TCHAR* Label;
	} Cases[] = {{0u, TEXT("Reason")}, {1u << 1, TEXT("Reason (1 hidden)")}, {0x1FFu, TEXT("Reason (9 hidden)")}, {0xFFFFFFFFu, TEXT("Reason (32 hidden)")}};
	for (const auto& Case : Cases)
	{
		Panel->Filter.HiddenReasons = Case.Hidden;
		EXPECT_EQ(Panel->ReasonFilterLabel().ToString(), Case.Label);
	}
	Panel->Filter.HiddenReasons = 0x1FFu;
	// Changing the mask alone filters nothing; this pass rebuilds FilteredRows and replaces the
	// 1234 written above with the real count.
	Panel->ApplyFilters();
	EXPECT_TRUE(Panel->FilteredRows.IsEmpty());
	EXPECT_EQ(Panel->MatchCount, 0);
}

TEST_F(SZizevaObjectPreviewFrameTest, BandButtonsFollowTheFrameBands)
{
	const TSharedPtr<SCheckBox> Near = BandButton(TEXT("Foreground"));
	const TSharedPtr<SCheckBox> Middle = BandButton(TEXT("Midground"));
	const TSharedPtr<SCheckBox> Far = BandButton(TEXT("Background"));
	ASSERT_TRUE(Near.IsValid() && Middle.IsValid() && Far.IsValid());

	Panel->FrameDepthNear = 100.f;
	Panel->FrameDepthFar = 6400.f;
	const struct
	{
		int32 Bands;
		// With two bands the outer buttons take them and the middle one is disabled. With one band
		// or none there is nothing to choose between, so all three are disabled.
		bool bNear, bMiddle, bFar;
	} Cases[] = {{3, true, true, true}, {2, true, false, true}, {1, false, false, false}, {0, false, false, false}};
	for (const auto& Case : Cases)
	{
		// The list is refilled for each case because SetNum cuts it: for 2 it leaves 100-400 and
		// 400-1600, and the next case needs a known start.
		Panel->DepthBands = {FVector2f(100.f, 400.f), FVector2f(400.f, 1600.f), FVector2f(1600.f, 6400.f)};
		Panel->DepthBands.SetNum(Case.Bands);
		Panel->Filter.Depth = FZizevaDepthFilter();
		EXPECT_EQ(Near->IsEnabled(), Case.bNear) << Case.Bands;
		EXPECT_EQ(Middle->IsEnabled(), Case.bMiddle) << Case.Bands;
		EXPECT_EQ(Far->IsEnabled(), Case.bFar) << Case.Bands;
		// The remaining checks click the buttons and need them enabled, so the cases with one band
		// or none end after the tooltip.
		if (!Case.bNear)
		{
			EXPECT_EQ(FStandInSlate::GetToolTipText(Near.ToSharedRef()).ToString(), TEXT("This frame has too few depths for this band."));
			continue;
		}
		EXPECT_EQ(FStandInSlate::GetToolTipText(Near.ToSharedRef()).ToString(), TEXT("Show the objects from 1 m to 4 m. Choose again to show every depth."));
		// A click chooses the band, a second click shows every depth again.
		ASSERT_TRUE(FStandInSlate::Click(Far.ToSharedRef()));
		EXPECT_EQ(Far->GetCheckedState(), ECheckBoxState::Checked) << Case.Bands;
		EXPECT_EQ(Near->GetCheckedState(), ECheckBoxState::Unchecked);
		// With three bands Background starts at 1600 and keeps Lamp and Rock. With two it starts
		// at 400 and keeps Wall, Lamp and also Rock at 6400, beyond the band's own end at 1600, so
		// the last band must leave the far end open.
		EXPECT_EQ(Panel->FilteredRows.Num(), Case.Bands == 3 ? 2 : 3);
		ASSERT_TRUE(FStandInSlate::Click(Far.ToSharedRef()));
		EXPECT_EQ(Far->GetCheckedState(), ECheckBoxState::Unchecked);
		EXPECT_TRUE(Panel->Filter.Depth.IsFullyOpen());
		EXPECT_EQ(Panel->FilteredRows.Num(), 4);
	}
}

TEST_F(SZizevaObjectPreviewFrameTest, TheDepthRangeWithoutAValidFrameRange)
{
	EXPECT_TRUE(Panel->DepthRange->IsEnabled());
	Panel->Filter.Depth.bOpenFar = false;
	Panel->Filter.Depth.Far = 1600.f;
	// The slider position is logarithmic over the frame's range of 100 to 6400: 1600 is 4
	// doublings above 100 out of 6 in all, hence 2/3. A linear scale would give about 0.24.
	EXPECT_NEAR(Panel->GetDepthRangeValue().Y, 2.0 / 3.0, 1e-4);
	EXPECT_EQ(Panel->GetDepthRangeValue().X, 0.0);
	// A near depth of zero has no logarithm, so the range counts as invalid: the control is
	// disabled and the value falls back to the full span, although the filter's far end is still
	// closed.
	Panel->FrameDepthNear = 0.f;
	EXPECT_FALSE(Panel->DepthRange->IsEnabled());
	EXPECT_EQ(Panel->GetDepthRangeValue(), FVector2D(0.0, 1.0));
}

// ---- List presentation ----

TEST_F(SZizevaObjectPreviewFrameTest, ExpansionSurvivesRendersAndFilters)
{
	// A group row has its members as children, which gives the tree something to expand.
	FZizevaPreviewObject Group = Object(TEXT("Doors"), 9, EZizevaIdReason::Group);
	Group.MemberPaths = {TEXT("/Game/Map.Map:PersistentLevel.Door_L"), TEXT("/Game/Map.Map:PersistentLevel.Door_R")};
	Feed(Payload(FIntPoint(2, 1), {Group}));
	Panel->TreeView->SetItemExpansion(Panel->Rows[0], true);
	// The expansion is stored by a key made from the object's path and not by the row item, so it
	// can outlive the rows that a new frame replaces.
	EXPECT_TRUE(Panel->ExpandedKeys.Contains(TEXT("r:/Game/Map.Map:PersistentLevel.Doors")));

	// A new frame whose path differs only in case opens the same way; so does a filter pass.
	Group.Path = Group.Path.ToUpper();
	Feed(Payload(FIntPoint(2, 1), {Group}));
	EXPECT_TRUE(Panel->TreeView->IsItemExpanded(Panel->Rows[0]));
	Panel->Filter.Search = TEXT("door");
	Panel->ApplyFilters();
	EXPECT_TRUE(Panel->TreeView->IsItemExpanded(Panel->Rows[0]));
	// Collapsing has to remove the stored key as well; otherwise the next frame would open the row
	// again.
	Panel->TreeView->SetItemExpansion(Panel->Rows[0], false);
	EXPECT_TRUE(Panel->ExpandedKeys.IsEmpty());
	Feed(Payload(FIntPoint(2, 1), {Group}));
	EXPECT_FALSE(Panel->TreeView->IsItemExpanded(Panel->Rows[0]));
}

TEST_F(SZizevaObjectPreviewFrameTest, EqualRowsKeepTheirOrderAcrossSorts)
{
	TArray<FZizevaPreviewObject> Same;
	for (int32 Id : {5, 6, 7})
	{
		// Label, depth and share are equal, so the id is the one way to tell the three rows apart
		// and to see a changed order.
		FZizevaPreviewObject Twin = Object(TEXT("Twin"), Id, EZizevaIdReason::Measured, 300.f, 0.2f);
		Same.Add(Twin);
	}
	Feed(Payload(FIntPoint(2, 1), Same));
	auto Order = [this]()
	{
		TArray<int32> Ids;
		for (const FItemPtr& Row : Panel->FilteredRows)
		{
			Ids.Add(Row->Object.ObjectId);
		}
		return Ids;
	};
	ASSERT_EQ(Order(), (TArray<int32>{5, 6, 7}));
	// All depths tie, so a descending sort must leave 5, 6, 7 alone. Sorting ascending and then
	// reversing the list would fail here.
	Panel->OnColumnSort(EColumnSortPriority::Primary, TEXT("Depth"), EColumnSortMode::Descending);
	EXPECT_EQ(Order(), (TArray<int32>{5, 6, 7}));
	// Puts the list into a truly reversed order on purpose: if the next sort started from this
	// result, its ties would come out as 7, 6, 5.
	Panel->OnColumnSort(EColumnSortPriority::Primary, TEXT("Id"), EColumnSortMode::Descending);
	EXPECT_EQ(Order(), (TArray<int32>{7, 6, 5}));
	// Each sort starts from the object order, so equal rows come back in it.
	Panel->OnColumnSort(EColumnSortPriority::Primary, TEXT("OnScreen"), EColumnSortMode::Ascending);
	EXPECT_EQ(Order(), (TArray<int32>{5, 6, 7}));
}

TEST_F(SZizevaObjectPreviewFrameTest, HiddenColumnsAreSavedEachTime)
{
	// The steps build on each other: Depth is hidden, then Bounds joins it, then Depth returns and
	// leaves Bounds alone in the list. Expected holds the saved text after each step, so both
	// arrays must keep the same length and order.
	const TArray<TPair<FName, bool>> Steps = {{TEXT("Depth"), false}, {TEXT("Bounds"), false}, {TEXT("Depth"), true}, {TEXT("Bounds"), true}};
	const TCHAR* Expected[] = {TEXT("Depth"), TEXT("Depth,Bounds"), TEXT("Bounds"), TEXT("")};
	for (int32 Index = 0; Index < Steps.Num(); ++Index)
	{
		Panel->HeaderRow->SetShowGeneratedColumn(Steps[Index].Key, Steps[Index].Value);
		// Reset on every step so that a value read in an earlier step cannot satisfy the
		// comparison.
		FString Saved = TEXT("<missing>");
		ASSERT_TRUE(GConfig->GetString(SZizevaObjectPreview::SettingsSection, TEXT("HiddenColumns"), Saved, GEditorPerProjectIni));
		EXPECT_EQ(Saved, Expected[Index]);
	}
}

TEST_F(SZizevaObjectPreviewFrameTest, FooterFrameHeaderAndListPadding)
{
	// The footer of this frame: three own ids, one shared, no unclaimed share known... the sky is unclaimed
	// but has no valid depth.
	EXPECT_EQ(Panel->FooterTexts.OwnIdsText.ToString(), TEXT("3 / 254 own ids"));
	EXPECT_EQ(Panel->FooterTexts.SharedText.ToString(), TEXT("1 share id 255"));
	EXPECT_EQ(Panel->FooterTexts.NeverText.ToString(), TEXT("0 never"));
	EXPECT_EQ(Panel->FooterTexts.UnclaimedText.ToString(), TEXT("0.0% unclaimed"));
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Panel.ToSharedRef(), TEXT("3 / 254 own ids")).IsValid());

	// The zoom chip and Fit.
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Panel.ToSharedRef(), TEXT("100%")).IsValid());
	// Set on the frame widget itself, past the panel; the chip still changes, which shows that its
	// text is read live from the zoom.
	Panel->IdFrame->Zoom = 2.5f;
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Panel.ToSharedRef(), TEXT("250%")).IsValid());
	const TSharedPtr<SWidget> Fit = FStandInSlate::FindWidgetByText(Panel.ToSharedRef(), TEXT("Fit"));
	ASSERT_TRUE(Fit.IsValid());
	// The search returns the text inside the button, so the click goes to the button found around
	// it.
	ASSERT_TRUE(FStandInSlate::Click(FStandInSlate::FindAncestorOfType(Fit.ToSharedRef(), TEXT("SButton")).ToSharedRef()));
	EXPECT_FLOAT_EQ(Panel->IdFrame->Zoom, 1.f);

	// Padding under the list only while rows are selected.
	EXPECT_EQ(Panel->GetListPadding(), FMargin(0.f));
	Panel->SetSelection(TArray<FItemPtr>{RowOf(TEXT("Door"))}, false, false);
	// The selection bar has a usable desired size after a layout pass, and the padding is computed
	// from that size, so the layout must come before the reads below.
	LayOut();
	EXPECT_EQ(Panel->GetListPadding().Bottom, float(Panel->SelectionBar->GetDesiredSize().Y) + 16.f);
	EXPECT_GT(Panel->GetListPadding().Bottom, 16.f);

	// After a failure the footer hides (keeping its height) and the frame header collapses.
	Panel->ShowProblem(FText::FromString(TEXT("The capture failed.")));
	LayOut();
	// The search skips widgets that are not visible unless its last argument is false. Failing the
	// first search and passing the second shows that the footer is hidden but still in the widget
	// tree.
	EXPECT_FALSE(FStandInSlate::FindWidgetByText(Panel.ToSharedRef(), TEXT("3 / 254 own ids")).IsValid());
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Panel.ToSharedRef(), TEXT("3 / 254 own ids"), false).IsValid());
	EXPECT_FALSE(FStandInSlate::FindWidgetByText(Panel.ToSharedRef(), TEXT("Fit")).IsValid());
	EXPECT_FALSE(Panel->HasPicture());
}

TEST_F(SZizevaObjectPreviewFrameTest, UnknownFooterValuesLeaveNoStraySeparator)
{
	// This payload carries no id, owner or depth buffers, so the unclaimed share cannot be
	// computed; its text is then empty, unlike the known 0.0% of the full frame.
	Feed(Payload(FIntPoint(2, 1), {Object(TEXT("Door"), 1, EZizevaIdReason::Measured)}));
	EXPECT_TRUE(Panel->FooterTexts.UnclaimedText.IsEmpty());
	const TArray<TSharedRef<SWidget>> Visible = FStandInSlate::FindWidgetsByType(Panel.ToSharedRef(), TEXT("SSeparator"));
	const TArray<TSharedRef<SWidget>> All = FStandInSlate::FindWidgetsByType(Panel.ToSharedRef(), TEXT("SSeparator"), false);
	// The selection bar is hidden with its three separators; of the footer's, the unclaimed one is collapsed
	// with its box while the render time is known.
	EXPECT_EQ(All.Num() - Visible.Num(), 4);
}

TEST_F(SZizevaObjectPreviewFrameTest, OpacityShowsWholePercents)
{
	// A half rounds up: 12.5 becomes 13, where rounding halves to the even number would give 12.
	EXPECT_EQ(SZizevaObjectPreview::OpacityDisplayText(12.5f).ToString(), TEXT("13 %"));
	EXPECT_EQ(SZizevaObjectPreview::OpacityDisplayText(60.f).ToString(), TEXT("60 %"));
}

// ---- Hover line ----

TEST_F(SZizevaObjectPreviewFrameTest, TheHoverLineSaysWhatIsUnderTheCursor)
{
	const struct
	{
		FIntPoint Pixel;
		// The object number to force for the case. Zero on Rock's pixel stands for an id without a
		// known owner, and the line then names the shared id instead of the object.
		int32 Object;
		const TCHAR* Line;
	} Cases[] = {
		{FIntPoint(0, 0), 1, TEXT("Door \u00b7 id 1 \u00b7 25.00% \u00b7 1 m")},
		{FIntPoint(6, 1), 4, TEXT("Rock \u00b7 shares id 255 \u00b7 25.00% \u00b7 64 m")},
		{FIntPoint(6, 1), 0, TEXT("Shared id 255 \u00b7 25.00% \u00b7 64 m")},
		{FIntPoint(4, 3), 0, TEXT("")},
		{FIntPoint(9, 0), 0, TEXT("")},
	};
	for (const auto& Case : Cases)
	{
		// Hovering works out the hovered object by itself, so the override has to come after it.
		// Pixel (4, 3) is sky and (9, 0) lies outside the eight columns; both give no line.
		Panel->OnFrameHover(Case.Pixel);
		Panel->HoveredObject = Case.Object;
		EXPECT_EQ(Panel->GetHoverText().ToString(), Case.Line) << Case.Pixel.X << "," << Case.Pixel.Y;
	}
	// A row hidden by a filter says so; the cursor off the picture gives no line.
	Panel->Filter.Status = EZizevaIdStatus::Own;
	// The Own filter removes Rock's row, but the hover line is built from the picture's objects
	// and still names it, with a note at the end.
	Panel->ApplyFilters();
	Panel->OnFrameHover(FIntPoint(7, 0));
	EXPECT_EQ(Panel->GetHoverText().ToString(), TEXT("Rock \u00b7 shares id 255 \u00b7 25.00% \u00b7 64 m \u00b7 hidden by a filter"));
	Panel->OnFrameHover(TOptional<FIntPoint>());
	EXPECT_EQ(Panel->GetHoverText().ToString(), TEXT(""));
	EXPECT_EQ(Panel->HoveredObject, 0);
}

TEST_F(SZizevaObjectPreviewFrameTest, HoveringAnotherObjectRedrawsOnce)
{
	Panel->OnFrameHover(FIntPoint(0, 0));
	EXPECT_EQ(Panel->HoveredObject, 1);
	// Highlights is indexed by object number, with entry 0 for pixels without an owner, so four
	// objects need five entries.
	EXPECT_EQ(Panel->Highlights[1] & ZizevaOwnerFlags::Hovered, ZizevaOwnerFlags::Hovered);
	// Moving inside the same object changes only the pixel.
	Panel->Highlights[1] = 0;
	Panel->OnFrameHover(FIntPoint(1, 3));
	EXPECT_EQ(Panel->HoveredPixel.GetValue(), FIntPoint(1, 3));
	EXPECT_EQ(Panel->Highlights[1], 0);
	Panel->OnFrameHover(FIntPoint(5, 3));
	EXPECT_EQ(Panel->HoveredObject, 0);
	EXPECT_EQ(Panel->Highlights, (TArray<uint8>{0, 0, 0, 0, 0}));
}

// ---- Gestures on the id frame ----

TEST_F(SZizevaObjectPreviewFrameTest, ClicksSelectToggleAndClear)
{
	const struct
	{
		// The row selected before the click. With Wall selected, a plain click replaces it, Shift
		// adds, and Control or Command takes a selected object out, also when Shift is held. Empty
		// sky or a pixel off the picture clears on a plain click, while Shift or Control on the
		// sky keeps the selection.
		const TCHAR* Start;
		FIntPoint Pixel;
		FModifierKeysState Modifiers;
		TArray<FString> Selected;
	} Cases[] = {
		{TEXT("Wall"), FIntPoint(0, 0), Keys(false, false), {TEXT("Door")}},
		{TEXT("Wall"), FIntPoint(5, 3), Keys(false, false), {}},
		{TEXT("Wall"), FIntPoint(5, 3), Keys(true, false), {TEXT("Wall")}},
		{TEXT("Wall"), FIntPoint(5, 3), Keys(false, true), {TEXT("Wall")}},
		{TEXT("Wall"), FIntPoint(0, 1), Keys(true, false), {TEXT("Door"), TEXT("Wall")}},
		{TEXT("Wall"), FIntPoint(0, 1), Keys(false, true), {TEXT("Door"), TEXT("Wall")}},
		{TEXT("Wall"), FIntPoint(2, 1), Keys(false, true), {}},
		{TEXT("Wall"), FIntPoint(2, 1), Keys(true, true), {}},
		{TEXT("Wall"), FIntPoint(2, 1), Keys(false, false, false, true), {}},
		{TEXT("Wall"), FIntPoint(-1, 0), Keys(false, false), {}},
	};
	for (const auto& Case : Cases)
	{
		Panel->SetSelection(TArray<FItemPtr>{RowOf(Case.Start)}, false, false);
		Panel->OnFrameClick(Case.Pixel, Case.Modifiers);
		EXPECT_EQ(SelectedLabels(), Case.Selected) << Case.Pixel.X << "," << Case.Pixel.Y;
	}
	// A plain click on an object whose row a filter hides clears the selection.
	Panel->Filter.Status = EZizevaIdStatus::Own;
	Panel->ApplyFilters();
	Panel->SetSelection(TArray<FItemPtr>{RowOf(TEXT("Wall"))}, false, false);
	Panel->OnFrameClick(FIntPoint(7, 0), Keys(false, false));
	EXPECT_TRUE(SelectedLabels().IsEmpty());
}

TEST_F(SZizevaObjectPreviewFrameTest, BoxesTakeObjectsHalfInside)
{
	// Columns 0-2 over all rows: all of Door, half of Wall.
	const FIntRect Half(0, 0, 3, 4);
	// Columns 0-2 over three rows: most of Door, three eighths of Wall.
	const FIntRect Less(0, 0, 3, 3);
	// The last argument is false while the box is still being drawn: the objects go to BoxObjects
	// and are emphasised. The half counts as inside: column 2 holds 4 of Wall's 8 pixels.
	Panel->OnFrameBoxSelect(Half, Keys(false, false), false);
	EXPECT_EQ(Panel->BoxObjects, (TArray<int32>{1, 2}));
	EXPECT_EQ(Panel->Highlights[2] & ZizevaOwnerFlags::Emphasised, ZizevaOwnerFlags::Emphasised);
	// The new preview replaces the earlier one. Door has 6 of 8 pixels inside and stays; Wall has
	// 3 of 8 and drops out.
	Panel->OnFrameBoxSelect(Less, Keys(false, false), false);
	EXPECT_EQ(Panel->BoxObjects, (TArray<int32>{1}));

	const struct
	{
		FIntRect Box;
		FModifierKeysState Modifiers;
		// Each case starts with Lamp selected. A plain box replaces the selection, so one over
		// bare sky empties it, and Shift adds. Control removes and does not toggle: Door and Wall
		// were not selected and stay that way, with or without Shift.
		TArray<FString> Selected;
	} Cases[] = {
		{Half, Keys(false, false), {TEXT("Door"), TEXT("Wall")}},
		{FIntRect(4, 2, 6, 4), Keys(false, false), {}},
		{FIntRect(6, 0, 8, 4), Keys(true, false), {TEXT("Lamp"), TEXT("Rock")}},
		{Half, Keys(false, true), {TEXT("Lamp")}},
		{Less, Keys(true, true), {TEXT("Lamp")}},
	};
	for (const auto& Case : Cases)
	{
		Panel->SetSelection(TArray<FItemPtr>{RowOf(TEXT("Lamp"))}, false, false);
		// True finishes the drag: the objects move into the selection and the preview list is
		// emptied.
		Panel->OnFrameBoxSelect(Case.Box, Case.Modifiers, true);
		EXPECT_TRUE(Panel->BoxObjects.IsEmpty());
		EXPECT_EQ(SelectedLabels(), Case.Selected) << Case.Box.Min.X << "," << Case.Box.Max.X;
	}
}

TEST_F(SZizevaObjectPreviewFrameTest, AltClickMovesTheFarEnd)
{
	// A sky pixel gives no valid depth, so the click leaves the filter open.
	Panel->OnFrameAltClick(FIntPoint(4, 3));
	EXPECT_TRUE(Panel->Filter.Depth.IsFullyOpen());
	Panel->OnFrameAltClick(FIntPoint(2, 0));
	EXPECT_FALSE(Panel->Filter.Depth.bOpenFar);
	EXPECT_FLOAT_EQ(Panel->Filter.Depth.Far, 400.f);
	// The far end is inclusive: Door at 100 and Wall at exactly 400 both stay.
	EXPECT_EQ(Panel->FilteredRows.Num(), 2);
	// Nearer than a closed near end: the near end opens too.
	Panel->Filter.Depth.bOpenNear = false;
	Panel->Filter.Depth.Near = 1000.f;
	// Door's depth of 100 lies in front of the near end at 1000; keeping both would leave a window
	// that no depth can satisfy.
	Panel->OnFrameAltClick(FIntPoint(0, 0));
	EXPECT_TRUE(Panel->Filter.Depth.bOpenNear);
	EXPECT_FLOAT_EQ(Panel->Filter.Depth.Far, 100.f);
	// At the frame's far depth the far end opens.
	Panel->OnFrameAltClick(FIntPoint(7, 3));
	EXPECT_TRUE(Panel->Filter.Depth.bOpenFar);
	// Without a valid frame range nothing changes.
	Panel->FrameDepthFar = Panel->FrameDepthNear;
	Panel->OnFrameAltClick(FIntPoint(2, 0));
	EXPECT_TRUE(Panel->Filter.Depth.bOpenFar);
}

TEST_F(SZizevaObjectPreviewFrameTest, FFramesTheSelection)
{
	Panel->IdFrame->Zoom = 3.f;
	// With nothing selected, framing goes back to the whole picture, zoom 1.
	Panel->FrameSelection();
	EXPECT_FLOAT_EQ(Panel->IdFrame->Zoom, 1.f);
	Panel->SetSelection(TArray<FItemPtr>{RowOf(TEXT("Lamp"))}, false, false);
	// The lamp's pixels span columns 4 to 6 (end excluded), so their middle is 5 / 8 = 0.625 of
	// the width, right of the centre.
	Panel->FrameSelection();
	// Two of eight columns and two of four rows: 0.8 / 0.5.
	EXPECT_FLOAT_EQ(Panel->IdFrame->Zoom, 1.6f);
	// The view moves towards the lamp as far as the picture allows.
	EXPECT_GT(Panel->IdFrame->GetCentre().X, 0.5);
}

// ---- Highlights and overlay ----

TEST_F(SZizevaObjectPreviewFrameTest, HighlightsComeFromEverySource)
{
	FZizevaPreviewObject Group = Object(TEXT("Doors"), 9, EZizevaIdReason::Group);
	Group.MemberPaths = {TEXT("/Game/Map.Map:PersistentLevel.Door_L"), TEXT("/Game/Map.Map:PersistentLevel.Door_R")};
	TArray<FZizevaPreviewObject> Objects = FrameObjects();
	Objects.Add(Group);
	Feed(Payload(FIntPoint(8, 4), Objects));
	// Selects a member, not the group row itself; the flag must still land on the group's object,
	// number 5.
	Panel->SetSelection(TArray<FItemPtr>{Panel->Rows[4]->Children[1]}, false, false);
	Panel->HoveredObject = 2;
	// Number 0 marks entry 0, the pixels without an owner, while 99 is past the end of the array
	// and must be ignored.
	Panel->BoxObjects = {3, 0, 99};
	Panel->Rows[0]->InLevel = 1;
	Panel->UpdateHighlights();
	// By object number from 0: emphasised (4) from the box, in level (8) on Door, hovered (2) on
	// Wall, emphasised on Lamp, nothing on Rock, selected (1) on the group.
	EXPECT_EQ(Panel->Highlights, (TArray<uint8>{4, 8, 2, 4, 0, 1}));
	Panel->HoveredObject = 0;
	Panel->BoxObjects.Reset();
	// The flags are rebuilt from the sources each time, so entry 0 loses the mark once the box
	// list is empty.
	Panel->UpdateHighlights();
	EXPECT_EQ(Panel->Highlights[0], 0);
}

TEST_F(SZizevaObjectPreviewFrameTest, TheOverlayIsComposedFromThePanel)
{
	Panel->SetSelection(TArray<FItemPtr>{RowOf(TEXT("Wall"))}, false, false);
	Panel->bIsolate = true;
	Panel->Opacity = 0.3f;
	Panel->Filter.Depth.bOpenFar = false;
	Panel->Filter.Depth.Far = 500.f;
	// The fields above are written directly, so the overlay has to be recomposed by hand before it
	// is compared.
	Panel->UpdateOverlay();

	// Composes the same picture from the panel's own buffers and compares it pixel by pixel, so
	// this checks what the panel passes on, not how the blending works. Mode and dimming are not
	// set on the panel here; the values below must match its starting state.
	FZizevaOverlayInput Input;
	Input.Beauty = Panel->FramePixels;
	Input.Size = Panel->FrameSize;
	Input.Ids = Panel->IdPixels;
	Input.Owners = Panel->ObjectMap;
	Input.Depth = Panel->DepthPixels;
	// Read after the selection was made, so Wall carries its selected flag.
	Input.OwnerFlags = Panel->Highlights;
	Input.OwnerColors = Panel->ObjectColors;
	Input.Mode = EZizevaIdOverlay::Tint;
	Input.Opacity = 0.3f;
	Input.bDimOthers = true;
	Input.bIsolate = true;
	Input.LevelColor = FLinearColor(0.828f, 0.364f, 0.003f, 1.0f).ToFColorSRGB();
	Input.DepthWindow = Panel->Filter.Depth;
	TArray<FColor> Expected;
	ZizevaObjectPreview::ComposeIdOverlay(Input, Expected);
	EXPECT_EQ(Panel->OverlayPixels, Expected);
	ASSERT_NE(Panel->IdFrame->GetTexture(), nullptr);
	EXPECT_EQ(Panel->IdFrame->GetImageSize(), FIntPoint(8, 4));

	// Off shows the picture as rendered.
	Panel->ClearSelection();
	Panel->OverlayMode = EZizevaIdOverlay::Off;
	Panel->Filter.Depth = FZizevaDepthFilter();
	Panel->UpdateOverlay();
	EXPECT_EQ(Panel->OverlayPixels, Panel->FramePixels);

	// No picture clears the id frame.
	Panel->FramePixels.Reset();
	Panel->UpdateOverlay();
	EXPECT_EQ(Panel->IdFrame->GetTexture(), nullptr);
}

// ---- The synthetic scene ----

TEST_F(SZizevaObjectPreviewFrameTest, RendersFiltersByABandBoxSelectsAndFrames)
{
	// Replaces the hand-made frame from SetUp with one rendered through the capture, so sizes,
	// depths and labels below come from the scene.
	RenderNow();
	LayOut();
	ASSERT_TRUE(Panel->HasPicture());
	ASSERT_GE(Panel->Rows.Num(), 2);
	// The nearest band holds the crate; the frame has at least two bands.
	ASSERT_GE(Panel->DepthBands.Num(), 2);
	Panel->SelectDepthBand(0);
	ASSERT_TRUE(Panel->IsDepthBandActive(0));
	TArray<FString> Shown;
	for (const FItemPtr& Row : Panel->FilteredRows)
	{
		Shown.Add(Row->Label);
	}
	EXPECT_TRUE(Shown.Contains(TEXT("Crate"))) << U8(FString::Join(Shown, TEXT(",")));
	EXPECT_FALSE(Shown.Contains(TEXT("Wall"))) << U8(FString::Join(Shown, TEXT(",")));
	// Choosing the active band again opens the depth filter, so every row is back before the box
	// selection.
	Panel->SelectDepthBand(0);
	ASSERT_EQ(Panel->FilteredRows.Num(), Panel->Rows.Num());

	// A box over the whole picture takes every object that shows; the two largest are selected.
	Panel->OnFrameBoxSelect(FIntRect(0, 0, Panel->FrameSize.X, Panel->FrameSize.Y), Keys(false, false), true);
	TArray<FString> Selected;
	for (const FItemPtr& Row : Panel->TreeView->GetSelectedItems())
	{
		Selected.Add(Row->Label);
	}
	EXPECT_TRUE(Selected.Contains(TEXT("Crate"))) << U8(FString::Join(Selected, TEXT(",")));
	EXPECT_TRUE(Selected.Contains(TEXT("Wall"))) << U8(FString::Join(Selected, TEXT(",")));

	// A box over the crate and half the wall takes both; F frames exactly their pixels.
	const FIntRect Both = ZizevaObjectPreview::MarkedIdBounds(Panel->ObjectMap, Panel->FrameSize, Panel->Highlights, ZizevaOwnerFlags::Selected);
	Panel->ClearSelection();
	// A round trip: the box is the bounds of the earlier selection, and selecting with it must
	// give the same bounds again below.
	Panel->OnFrameBoxSelect(Both, Keys(false, false), true);
	EXPECT_GE(Panel->TreeView->GetNumItemsSelected(), 2);
	Panel->IdFrame->Zoom = 5.f;
	Panel->FrameSelection();
	EXPECT_EQ(ZizevaObjectPreview::MarkedIdBounds(Panel->ObjectMap, Panel->FrameSize, Panel->Highlights, ZizevaOwnerFlags::Selected), Both);
	EXPECT_LT(Panel->IdFrame->Zoom, 5.f);

	// F frames the crate alone: it zooms in.
	Panel->SetSelection(TArray<FItemPtr>{RowOf(TEXT("Crate"))}, false, false);
	Panel->FrameSelection();
	EXPECT_GT(Panel->IdFrame->Zoom, 1.f);
	const FIntRect Bounds = ZizevaObjectPreview::MarkedIdBounds(Panel->ObjectMap, Panel->FrameSize, Panel->Highlights, ZizevaOwnerFlags::Selected);
	// An empty rectangle would make the centre check below meaningless.
	EXPECT_GT(Bounds.Area(), 0);
	EXPECT_NEAR(Panel->IdFrame->GetCentre().X, (Bounds.Min.X + Bounds.Max.X) * 0.5 / Panel->FrameSize.X, 0.05);
}
