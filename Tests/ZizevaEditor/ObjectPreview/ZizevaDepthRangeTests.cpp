// The depth band widget: unit geometry, handle grabbing and dragging (handles meet but never cross), the
// double-click reset, hover and cursor, a disabled widget, and what it paints on which layer.
#include "Rendering/DrawElements.h"
#include "ObjectPreview/SZizevaDepthRange.h"
#include "StandIn/StandInSlate.h"
#include "StandIn/StandInStringPrinters.h"
#include "Styling/SlateColor.h"
#include "ZizevaStyle.h"

#include <gtest/gtest.h>

namespace
{
	// One call of the range delegate as the widget made it. Tests read the reported band here, and
	// whether the call closed a gesture or came from a drag still under way.
	struct FReport
	{
		float Near;
		float Far;
		bool bFinal;
	};

	/** A widget 210 x 24 (track 200 from x 5), whose band follows what it reports. */
	class FZizevaDepthRangeTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			FStandInSlate::Initialize();
			// Both lambdas capture the fixture and close a loop: a report is stored in Band, and
			// the widget reads Band back as its range. A test can therefore move the handles
			// between two events by assigning Band.
			Widget = SNew(SZizevaDepthRange)
				.Range_Lambda([this]() { return Band; })
				.OnRangeChanged_Lambda([this](float Near, float Far, bool bFinal)
				{
					Reports.Add({Near, Far, bFinal});
					Band = FVector2D(Near, Far);
				});
			LayOut(FVector2D(210.0, 24.0));
		}

		void TearDown() override
		{
			Widget.Reset();
			FStandInSlate::Shutdown();
		}

		// Paint works on the geometry cached by the last layout, so a test that changes the size
		// has to lay out before it paints. X() holds for the 210-wide layout alone.
		void LayOut(const FVector2D& Size) { FStandInSlate::LayOut(Widget.ToSharedRef(), Size); }

		/** The x of a unit on the 200-unit track. */
		static double X(double Unit) { return 5.0 + Unit * 200.0; }

		// The base layer is 10, so the widget's own layers 0 to 4 come out as 10 to 14. The clip
		// rectangle is far larger than the widget, so it cuts nothing off.
		FSlateWindowElementList Paint(bool bParentEnabled = true)
		{
			FSlateWindowElementList Elements;
			FStandInSlate::Paint(Widget.ToSharedRef(), Widget->GetCachedGeometry(), FSlateRect(0.f, 0.f, 1000.f, 1000.f), Elements, 10, bParentEnabled);
			return Elements;
		}

		// The pointers refer into Elements, so the list must outlive the result. The elements keep
		// the order in which they appear in the list, which lets tests address the near knob as 0
		// and the far one as 1.
		static TArray<const FSlateDrawElement*> OnLayer(const FSlateWindowElementList& Elements, int32 Layer)
		{
			TArray<const FSlateDrawElement*> Result;
			for (const FSlateDrawElement& Element : Elements.GetUncachedDrawElements())
			{
				if (Element.GetLayer() == Layer)
				{
					Result.Add(&Element);
				}
			}
			return Result;
		}

		// Builds an expected tint: the colour comes from the style's table and its alpha is
		// replaced by the given one, not multiplied with it.
		static FLinearColor Themed(const FSlateColor& Color, float Alpha)
		{
			return FZizevaStyle::ColorFromTable(Color).CopyWithNewOpacity(Alpha);
		}

		TSharedPtr<SZizevaDepthRange> Widget;
		FVector2D Band = FVector2D(0.0, 1.0);
		TArray<FReport> Reports;
	};
}

TEST_F(FZizevaDepthRangeTest, UnitGeometry)
{
	// Five units are kept free at each end: 210 - 10 = 200. Widths of 10 and 3 would leave 0 and
	// -7, and both are raised to 1.
	EXPECT_FLOAT_EQ(SZizevaDepthRange::TrackWidth(210.f), 200.f);
	EXPECT_FLOAT_EQ(SZizevaDepthRange::TrackWidth(10.f), 1.f);
	EXPECT_FLOAT_EQ(SZizevaDepthRange::TrackWidth(3.f), 1.f);
	// 5 + 0.25 * 200 = 55, and the next line takes the same x back to 0.25.
	EXPECT_FLOAT_EQ(SZizevaDepthRange::UnitToX(0.25f, 210.f), 55.f);
	EXPECT_FLOAT_EQ(SZizevaDepthRange::XToUnit(55.f, 210.f), 0.25f);
	// Positions left or right of the track are clamped to 0 and 1, so a drag that leaves the
	// widget still gives a valid unit.
	EXPECT_FLOAT_EQ(SZizevaDepthRange::XToUnit(-40.f, 210.f), 0.f);
	EXPECT_FLOAT_EQ(SZizevaDepthRange::XToUnit(400.f, 210.f), 1.f);
	EXPECT_EQ(Widget->ComputeDesiredSize(1.f), FVector2D(160.0, 24.0));
}

TEST_F(FZizevaDepthRangeTest, PressDragAndRelease)
{
	// The press grabs the nearer handle, which jumps to the cursor at once.
	EXPECT_TRUE(FStandInSlate::MouseDown(Widget.ToSharedRef(), FVector2D(X(0.3), 12.0)).IsEventHandled());
	ASSERT_EQ(Reports.Num(), 1);
	// The band was 0 to 1, so a press at 0.3 is 0.3 away from the near handle and 0.7 from the far
	// one.
	EXPECT_FLOAT_EQ(Reports[0].Near, 0.3f);
	EXPECT_FLOAT_EQ(Reports[0].Far, 1.f);
	EXPECT_FALSE(Reports[0].bFinal);
	EXPECT_EQ(Widget->GetDragHandle(), EZizevaDepthHandle::Near);
	EXPECT_EQ(FStandInSlate::GetMouseCaptor(), Widget);

	// Dragged past the far handle it stops there.
	Band = FVector2D(0.3, 0.6);
	EXPECT_TRUE(FStandInSlate::MouseMove(Widget.ToSharedRef(), FVector2D(X(0.9), 12.0)).IsEventHandled());
	// The far end of 0.6 is the value assigned to Band after the press, so the move reads the
	// current range instead of one remembered from the press. The cursor's 0.9 is cut to it.
	EXPECT_FLOAT_EQ(Reports.Last().Near, 0.6f);
	EXPECT_FLOAT_EQ(Reports.Last().Far, 0.6f);
	EXPECT_TRUE(FStandInSlate::MouseUp(Widget.ToSharedRef(), FVector2D(X(0.5), 12.0)).IsEventHandled());
	// The release places the handle once more from its own position: the report says 0.5, not the
	// 0.6 of the last move.
	EXPECT_FLOAT_EQ(Reports.Last().Near, 0.5f);
	EXPECT_TRUE(Reports.Last().bFinal);
	EXPECT_EQ(Widget->GetDragHandle(), EZizevaDepthHandle::None);
	EXPECT_FALSE(FStandInSlate::GetMouseCaptor().IsValid());

	// The far handle stops at the near one.
	Band = FVector2D(0.5, 0.8);
	FStandInSlate::MouseDown(Widget.ToSharedRef(), FVector2D(X(0.9), 12.0));
	// 0.9 is 0.1 away from the far handle at 0.8 and 0.4 from the near one at 0.5.
	EXPECT_EQ(Widget->GetDragHandle(), EZizevaDepthHandle::Far);
	FStandInSlate::MouseMove(Widget.ToSharedRef(), FVector2D(X(0.1), 12.0));
	EXPECT_FLOAT_EQ(Reports.Last().Near, 0.5f);
	EXPECT_FLOAT_EQ(Reports.Last().Far, 0.5f);
	FStandInSlate::MouseUp(Widget.ToSharedRef(), FVector2D(X(0.1), 12.0));

	// Handles at one unit: a press at or right of them takes the far handle, left of them the near one.
	Band = FVector2D(0.4, 0.4);
	FStandInSlate::MouseDown(Widget.ToSharedRef(), FVector2D(X(0.4), 12.0));
	EXPECT_EQ(Widget->GetDragHandle(), EZizevaDepthHandle::Far);
	FStandInSlate::MouseUp(Widget.ToSharedRef(), FVector2D(X(0.4), 12.0));
	// Each report overwrites Band, so the starting point is set again before the second press.
	Band = FVector2D(0.4, 0.4);
	FStandInSlate::MouseDown(Widget.ToSharedRef(), FVector2D(X(0.35), 12.0));
	EXPECT_EQ(Widget->GetDragHandle(), EZizevaDepthHandle::Near);
	FStandInSlate::MouseUp(Widget.ToSharedRef(), FVector2D(X(0.35), 12.0));

	// Other buttons are not taken; a release without a drag is not either.
	EXPECT_FALSE(FStandInSlate::MouseDown(Widget.ToSharedRef(), FVector2D(X(0.5), 12.0), EKeys::RightMouseButton).IsEventHandled());
	// The right press above started no drag, so this release has nothing to finish.
	EXPECT_FALSE(FStandInSlate::MouseUp(Widget.ToSharedRef(), FVector2D(X(0.5), 12.0)).IsEventHandled());
}

TEST_F(FZizevaDepthRangeTest, DoubleClickResetsWithoutADrag)
{
	Band = FVector2D(0.2, 0.7);
	EXPECT_TRUE(FStandInSlate::DoubleClick(Widget.ToSharedRef(), FVector2D(X(0.5), 12.0)));
	// Exactly one report, already final: the reset sends no interim report before it. The click at
	// 0.5 lies between the handles, so neither has to be hit.
	ASSERT_EQ(Reports.Num(), 1);
	EXPECT_FLOAT_EQ(Reports.Last().Near, 0.f);
	EXPECT_FLOAT_EQ(Reports.Last().Far, 1.f);
	EXPECT_TRUE(Reports.Last().bFinal);
	EXPECT_EQ(Widget->GetDragHandle(), EZizevaDepthHandle::None);
}

TEST_F(FZizevaDepthRangeTest, HoverCursorAndADisabledWidget)
{
	Band = FVector2D(0.25, 0.75);
	// The near handle is at x 55. At 61 it is still hit and at 62 no longer, so the reach is at
	// least 6 units and less than 7.
	FStandInSlate::MouseMove(Widget.ToSharedRef(), FVector2D(X(0.25) + 6.0, 12.0));
	EXPECT_EQ(Widget->GetHoverHandle(), EZizevaDepthHandle::Near);
	EXPECT_EQ(FStandInSlate::QueryCursor(Widget.ToSharedRef(), FVector2D(X(0.25) + 6.0, 12.0)), EMouseCursor::ResizeLeftRight);
	FStandInSlate::MouseMove(Widget.ToSharedRef(), FVector2D(X(0.25) + 7.0, 12.0));
	EXPECT_EQ(Widget->GetHoverHandle(), EZizevaDepthHandle::None);
	EXPECT_EQ(FStandInSlate::QueryCursor(Widget.ToSharedRef(), FVector2D(X(0.25) + 7.0, 12.0)), EMouseCursor::Default);
	// x 153 is 2 units left of the far handle at 155, so the reach extends to the inner side of
	// the band too.
	FStandInSlate::MouseMove(Widget.ToSharedRef(), FVector2D(X(0.75) - 2.0, 12.0));
	EXPECT_EQ(Widget->GetHoverHandle(), EZizevaDepthHandle::Far);
	FStandInSlate::MouseLeave(Widget.ToSharedRef());
	EXPECT_EQ(Widget->GetHoverHandle(), EZizevaDepthHandle::None);
	EXPECT_TRUE(Reports.IsEmpty());

	// A drag under way is finished by the release even once the widget is disabled.
	FStandInSlate::MouseDown(Widget.ToSharedRef(), FVector2D(X(0.7), 12.0));
	Widget->SetEnabled(false);
	// x 25 is far from both handles, so the resize cursor comes from the running drag and not from
	// what lies under the mouse.
	EXPECT_EQ(FStandInSlate::QueryCursor(Widget.ToSharedRef(), FVector2D(X(0.1), 12.0)), EMouseCursor::ResizeLeftRight);
	EXPECT_TRUE(FStandInSlate::MouseUp(Widget.ToSharedRef(), FVector2D(X(0.6), 12.0)).IsEventHandled());
	EXPECT_TRUE(Reports.Last().bFinal);
	EXPECT_FLOAT_EQ(Reports.Last().Far, 0.6f);

	// Disabled: presses, double clicks and hover are ignored.
	const int32 Count = Reports.Num();
	// 0.25 is right on the near handle, so only the disabled state can turn the press away.
	EXPECT_FALSE(FStandInSlate::MouseDown(Widget.ToSharedRef(), FVector2D(X(0.25), 12.0)).IsEventHandled());
	FStandInSlate::MouseMove(Widget.ToSharedRef(), FVector2D(X(0.25), 12.0));
	EXPECT_EQ(Widget->GetHoverHandle(), EZizevaDepthHandle::None);
	EXPECT_EQ(Reports.Num(), Count);
}

TEST_F(FZizevaDepthRangeTest, UnsetRangeAndNoListener)
{
	// Neither attribute nor delegate is bound. The drag has to run through without a listener, and
	// as nobody stores its reports, the range stays at its default of 0 to 1.
	const TSharedRef<SZizevaDepthRange> Bare = SNew(SZizevaDepthRange);
	FStandInSlate::LayOut(Bare, FVector2D(210.0, 24.0));
	EXPECT_TRUE(FStandInSlate::MouseDown(Bare, FVector2D(X(0.9), 12.0)).IsEventHandled());
	EXPECT_EQ(Bare->GetDragHandle(), EZizevaDepthHandle::Far);
	EXPECT_TRUE(FStandInSlate::MouseUp(Bare, FVector2D(X(0.9), 12.0)).IsEventHandled());

	Bare->SetDepths({0.5f, 1.f});
	FSlateWindowElementList Elements;
	// Painted from base layer 0 here: band 1, bars 2, knobs 4.
	FStandInSlate::Paint(Bare, Bare->GetCachedGeometry(), FSlateRect(0.f, 0.f, 1000.f, 1000.f), Elements, 0, true);
	// The handles sit at both ends, there is no band, and the bars are all in the full-band tint.
	EXPECT_EQ(OnLayer(Elements, 1).Num(), 0);
	for (const FSlateDrawElement* Bar : OnLayer(Elements, 2))
	{
		EXPECT_TRUE(Bar->GetTint().Equals(Themed(FStyleColors::Foreground, 0.32f)));
	}
	const TArray<const FSlateDrawElement*> Knobs = OnLayer(Elements, 4);
	ASSERT_EQ(Knobs.Num(), 2);
	// A knob is 8 wide and centred on its handle: 5 - 4 = 1 and 205 - 4 = 201. The drag to 0.9
	// left no trace.
	EXPECT_DOUBLE_EQ(Knobs[0]->GetPosition().X, 1.0);
	EXPECT_DOUBLE_EQ(Knobs[1]->GetPosition().X, 201.0);
}

TEST_F(FZizevaDepthRangeTest, PaintTable)
{
	Band = FVector2D(0.5, 1.0);
	// Four bins share the 200-unit track, 50 each. Bins 1 and 3, the two with something to draw,
	// begin at 55 and 155.
	Widget->SetDepths({0.f, 0.25f, -1.f, 4.f});
	FSlateWindowElementList Elements = Paint();

	const TArray<const FSlateDrawElement*> Track = OnLayer(Elements, 10);
	ASSERT_EQ(Track.Num(), 1);
	EXPECT_EQ(Track[0]->GetPosition(), FVector2D(5.0, 0.0));
	EXPECT_EQ(Track[0]->GetSize(), FVector2D(200.0, 24.0));
	EXPECT_TRUE(Track[0]->GetTint().Equals(FZizevaStyle::ColorFromTable(FStyleColors::Recessed)));

	const TArray<const FSlateDrawElement*> BandBox = OnLayer(Elements, 11);
	ASSERT_EQ(BandBox.Num(), 1);
	// The band runs from 5 + 0.5 * 200 = 105 to the end of the track at 205.
	EXPECT_EQ(BandBox[0]->GetPosition(), FVector2D(105.0, 0.0));
	EXPECT_EQ(BandBox[0]->GetSize(), FVector2D(100.0, 24.0));
	EXPECT_TRUE(BandBox[0]->GetTint().Equals(Themed(FStyleColors::Primary, 0.16f)));
	EXPECT_EQ(BandBox[0]->GetBrush(), Track[0]->GetBrush());

	// Bins of 0 and below draw nothing; 0.25 draws half the tallest bar (sqrt), above 1 the tallest.
	const TArray<const FSlateDrawElement*> Bars = OnLayer(Elements, 12);
	ASSERT_EQ(Bars.Num(), 2);
	// Bars stand on y 22, 2 units above the bottom edge, and are at most 24 - 4 = 20 tall.
	// sqrt(0.25) * 20 = 10 puts the top at 12. One unit of the 50-unit bin stays free as a gap.
	EXPECT_EQ(Bars[0]->GetPosition(), FVector2D(55.0, 22.0 - 10.0));
	EXPECT_EQ(Bars[0]->GetSize(), FVector2D(49.0, 10.0));
	// Bin 1 covers 0.25 to 0.5 and lies outside the band, hence the faint foreground tint; bin 3
	// lies inside it and takes the primary colour.
	EXPECT_TRUE(Bars[0]->GetTint().Equals(Themed(FStyleColors::Foreground, 0.2f)));
	EXPECT_EQ(Bars[1]->GetPosition(), FVector2D(155.0, 2.0));
	EXPECT_EQ(Bars[1]->GetSize(), FVector2D(49.0, 20.0));
	EXPECT_TRUE(Bars[1]->GetTint().Equals(Themed(FStyleColors::Primary, 0.7f)));

	const TArray<const FSlateDrawElement*> Shadows = OnLayer(Elements, 13);
	ASSERT_EQ(Shadows.Num(), 2);
	// The shadow is one unit larger than the knob on each side: 10 x 16 around 8 x 14, both
	// centred on x 105 and y 12.
	EXPECT_EQ(Shadows[0]->GetPosition(), FVector2D(100.0, 4.0));
	EXPECT_EQ(Shadows[0]->GetSize(), FVector2D(10.0, 16.0));
	const TArray<const FSlateDrawElement*> Knobs = OnLayer(Elements, 14);
	ASSERT_EQ(Knobs.Num(), 2);
	EXPECT_EQ(Knobs[0]->GetPosition(), FVector2D(101.0, 5.0));
	EXPECT_EQ(Knobs[1]->GetSize(), FVector2D(8.0, 14.0));
	EXPECT_TRUE(Knobs[0]->GetTint().Equals(FZizevaStyle::ColorFromTable(FStyleColors::Foreground)));

	// The hovered knob is highlighted; a disabled widget draws no band and dims everything.
	FStandInSlate::MouseMove(Widget.ToSharedRef(), FVector2D(X(0.5), 12.0));
	// The painted list is a temporary that lives to the end of this expression, just long enough
	// for the pointer taken from it.
	EXPECT_TRUE(OnLayer(Paint(), 14)[0]->GetTint().Equals(FZizevaStyle::ColorFromTable(FStyleColors::ForegroundHover)));
	// Only the parent is disabled here, yet the widget paints itself as disabled.
	Elements = Paint(false);
	EXPECT_EQ(OnLayer(Elements, 11).Num(), 0);
	EXPECT_TRUE(OnLayer(Elements, 12)[0]->GetTint().Equals(Themed(FStyleColors::Foreground, 0.12f)));
	EXPECT_TRUE(OnLayer(Elements, 14)[1]->GetTint().Equals(Themed(FStyleColors::Foreground, 0.3f)));

	// Too low for bars, too narrow for a track.
	LayOut(FVector2D(8.0, 4.0));
	// A height of 4 minus the two margins of 2 leaves no room for bars, and a width of 8 falls
	// back to the minimum track of 1.
	Elements = Paint();
	EXPECT_EQ(OnLayer(Elements, 12).Num(), 0);
	EXPECT_EQ(OnLayer(Elements, 10)[0]->GetSize(), FVector2D(1.0, 4.0));
}
