// Object-id geometry over a capture layout: boxes between the output frame and the read rect (letterbox
// bars left out), and layouts scaled to a read-back size.
#include "StandIn/StandInStringPrinters.h"
#include "Capture/ZizevaCaptureTypes.h"
#include "ObjectIds/ZizevaObjectIdsGeometry.h"
#include "ObjectIds/ZizevaObjectIdsTestSupport.h"

#include <gtest/gtest.h>

using ZizevaObjectIdsTest::Shape;

namespace
{
	// ReadRect keeps its default value, as the tests here vary only the two sizes and the
	// destination rect.
	FZizevaCaptureLayout Layout(FIntPoint Output, FIntPoint Render, FIntRect Dest)
	{
		FZizevaCaptureLayout Result;
		Result.OutputSize = Output;
		Result.RenderSize = Render;
		Result.DestRect = Dest;
		return Result;
	}

	void ExpectBox(const FBox2D& Actual, double MinX, double MinY, double MaxX, double MaxY)
	{
		// A failing ASSERT leaves only this helper, so the calling test goes on with its next
		// check.
		ASSERT_TRUE(Actual.bIsValid);
		EXPECT_NEAR(Actual.Min.X, MinX, 1e-9);
		EXPECT_NEAR(Actual.Min.Y, MinY, 1e-9);
		EXPECT_NEAR(Actual.Max.X, MaxX, 1e-9);
		EXPECT_NEAR(Actual.Max.Y, MaxY, 1e-9);
	}

	FBox2D Box(double MinX, double MinY, double MaxX, double MaxY)
	{
		return FBox2D(FVector2D(MinX, MinY), FVector2D(MaxX, MaxY));
	}
}

TEST(ZizevaObjectIdsLayout, BoxesMapBetweenTheOutputFrameAndTheReadRect)
{
	// Bars of 25 pixels above and below.
	const FZizevaCaptureLayout Bars = Layout(FIntPoint(100, 100), FIntPoint(100, 50), FIntRect(0, 25, 100, 75));
	// The picture fills 0.25..0.75 of the output height, so Y maps as (Y - 0.25) / 0.5: 0.25
	// becomes 0 and 0.5 stays 0.5. X is unchanged because there are no side bars.
	ExpectBox(ZizevaObjectIds::OutputBoxToRead(Box(0.1, 0.25, 0.5, 0.5), Bars), 0.1, 0, 0.5, 0.5);
	// The box ends at 0.2, wholly inside the upper bar, so nothing of it is left in the read rect.
	EXPECT_FALSE(ZizevaObjectIds::OutputBoxToRead(Box(0.1, 0, 0.5, 0.2), Bars).bIsValid);
	EXPECT_FALSE(ZizevaObjectIds::OutputBoxToRead(FBox2D(), Bars).bIsValid);

	const TArray<FZizevaIdShape> Shapes = {Shape(0.1, 0, 0.3, 0.5, 0, 1), Shape(0.2, 0.4, 0.5, 1, 0, 1), FZizevaIdShape()};
	// The union of the shapes reaches from 0 to 1 in the read rect, which is 0.25 to 0.75 of the
	// output. The default shape adds nothing to it.
	ExpectBox(ZizevaObjectIds::ShapeBoundsInOutput(Shapes, Bars), 0.1, 0.25, 0.5, 0.75);
	const FZizevaIdShape Single = Shape(0.2, 0.3, 0.6, 0.9, 0, 1);
	// Mapping to the output and back must return the same box, so the two functions have to stay
	// exact inverses inside the picture.
	ExpectBox(ZizevaObjectIds::OutputBoxToRead(ZizevaObjectIds::ShapeBoundsInOutput(MakeArrayView(&Single, 1), Bars), Bars), 0.2, 0.3, 0.6, 0.9);
	EXPECT_FALSE(ZizevaObjectIds::ShapeBoundsInOutput({}, Bars).bIsValid);

	// Degenerate layouts give no box.
	const FZizevaCaptureLayout Flat = Layout(FIntPoint(100, 100), FIntPoint(100, 100), FIntRect(0, 50, 100, 50));
	// The destination rect runs from 50 to 50 and has no height to divide by.
	EXPECT_FALSE(ZizevaObjectIds::OutputBoxToRead(Box(0.1, 0.1, 0.5, 0.5), Flat).bIsValid);
	EXPECT_FALSE(ZizevaObjectIds::ShapeBoundsInOutput(Shapes, Flat).bIsValid);
	EXPECT_FALSE(ZizevaObjectIds::ShapeBoundsInOutput(Shapes, Layout(FIntPoint(0, 100), FIntPoint(100, 100), FIntRect(0, 0, 100, 100))).bIsValid);
}

TEST(ZizevaObjectIdsLayout, LayoutsScaleToTheReadBackSize)
{
	const FZizevaCaptureLayout Letterbox = Layout(FIntPoint(1920, 1080), FIntPoint(1920, 804), FIntRect(0, 138, 1920, 942));
	// The factor is 402 / 804 = 0.5 on both axes, so the bar of 138 becomes 69 and the lower edge
	// 942 becomes 471. ReadRect is carried over unscaled.
	const FZizevaCaptureLayout Half = ZizevaObjectIds::ScaleLayout(Letterbox, FIntPoint(960, 402));
	EXPECT_EQ(Half.OutputSize, FIntPoint(960, 540));
	EXPECT_EQ(Half.RenderSize, FIntPoint(960, 402));
	EXPECT_EQ(Half.DestRect, FIntRect(0, 69, 960, 471));
	EXPECT_EQ(Half.ReadRect, Letterbox.ReadRect);

	// Here the factors differ slightly, 479 / 1920 against 201 / 804. Rounding must still give a
	// rect of exactly the read size that does not stick out of the output.
	const FZizevaCaptureLayout Odd = ZizevaObjectIds::ScaleLayout(Letterbox, FIntPoint(479, 201));
	EXPECT_EQ(Odd.DestRect.Width(), 479);
	EXPECT_EQ(Odd.DestRect.Height(), 201);
	EXPECT_LE(Odd.DestRect.Max.X, Odd.OutputSize.X);
	EXPECT_LE(Odd.DestRect.Max.Y, Odd.OutputSize.Y);

	// The factor comes from the destination rect, 270 / 1080 = 0.25. Taken from the render width
	// of 1920 it would shrink the output to about 152 pixels across.
	const FZizevaCaptureLayout Cropped = ZizevaObjectIds::ScaleLayout(Layout(FIntPoint(1080, 1080), FIntPoint(1920, 1080), FIntRect(0, 0, 1080, 1080)), FIntPoint(270, 270));
	EXPECT_EQ(Cropped.OutputSize, FIntPoint(270, 270));
	EXPECT_EQ(Cropped.DestRect, FIntRect(0, 0, 270, 270));

	// A degenerate layout falls back to the read size.
	const FZizevaCaptureLayout Fallback = ZizevaObjectIds::ScaleLayout(Layout(FIntPoint(100, 100), FIntPoint(100, 100), FIntRect(0, 0, 0, 100)), FIntPoint(64, 32));
	// The destination rect has no width, so no factor exists and all three parts take the read
	// size of 64 x 32.
	EXPECT_EQ(Fallback.OutputSize, FIntPoint(64, 32));
	EXPECT_EQ(Fallback.RenderSize, FIntPoint(64, 32));
	EXPECT_EQ(Fallback.DestRect, FIntRect(0, 0, 64, 32));
}
