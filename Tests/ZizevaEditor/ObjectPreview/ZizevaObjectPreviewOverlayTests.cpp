// The object-id overlay and the view geometry: id colours, the composition of tints, selection, dimming,
// the depth window and edges, and fitting, clamping, zooming, picking and framing in the view.
#include "ObjectPreview/ZizevaObjectPreviewTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ZizevaObjectPreviewTest;
namespace P = ZizevaObjectPreview;

inline void PrintTo(const FColor& Color, std::ostream* Stream)
{
	*Stream << "(" << int(Color.R) << ", " << int(Color.G) << ", " << int(Color.B) << ", " << int(Color.A) << ")";
}

namespace
{
	const FColor Grey(100, 100, 100, 255);
	const FColor Blue(56, 160, 255, 255);
	const FColor White(255, 255, 255, 255);
	const FColor Level(230, 160, 10, 255);

	/** A strip of grey pixels with its ids, owners, depths and owner flags. */
	struct FStrip
	{
		TArray<FColor> Beauty;
		TArray<uint8> Ids;
		TArray<uint16> Owners;
		TArray<float> Depth;
		TArray<uint8> Flags;
		TArray<FColor> Colors;
		FZizevaOverlayInput Input;

		explicit FStrip(int32 Width)
		{
			Beauty.Init(Grey, Width);
			Input.Size = FIntPoint(Width, 1);
			Input.LevelColor = FColor(Level.R, Level.G, Level.B, 7);
		}

		TArray<FColor> Compose()
		{
			Input.Beauty = Beauty;
			Input.Ids = Ids;
			Input.Owners = Owners;
			Input.Depth = Depth;
			Input.OwnerFlags = Flags;
			Input.OwnerColors = Colors;
			TArray<FColor> Out;
			P::ComposeIdOverlay(Input, Out);
			return Out;
		}
	};

	const FVector2D View(200.0, 200.0);
	const FIntPoint Image(100, 50);
}

TEST(ZizevaObjectPreviewOverlay, IdColors)
{
	EXPECT_EQ(P::IdColor(0), FColor(0, 0, 0, 0));
	EXPECT_EQ(P::IdColor(-7), FColor(0, 0, 0, 0));
	EXPECT_EQ(P::IdColor(255), FColor(160, 160, 160, 255));
	EXPECT_EQ(P::IdColor(1000), FColor(160, 160, 160, 255));
	EXPECT_NE(P::IdColor(1), P::IdColor(2));
	EXPECT_EQ(P::IdColor(42), P::IdColor(42));
	for (int32 Id = 1; Id < 255; ++Id)
	{
		const FColor Color = P::IdColor(Id);
		EXPECT_EQ(Color.A, 255) << Id;
		EXPECT_NE(Color, P::IdColor(Id + 1 < 255 ? Id + 1 : 1)) << Id;
	}
	// Id 1 sits at hue 222.49 degrees (blue), saturation 0.75, value 0.75; the channels come out of the sRGB
	// curve rounded to the nearest step.
	EXPECT_EQ(P::IdColor(1), FColor(120, 160, 225, 255));
	EXPECT_EQ(P::IdColor(2), FColor(211, 249, 134, 255));

	FColor Palette[256];
	P::BuildIdPalette(Palette);
	EXPECT_EQ(Palette[0], FColor(0, 0, 0, 255));
	EXPECT_EQ(Palette[5], P::IdColor(5));
	EXPECT_EQ(Palette[255], FColor(160, 160, 160, 255));
}

TEST(ZizevaObjectPreviewOverlay, TintModes)
{
	FStrip Strip(3);
	Strip.Ids = {0, 5, 5};
	Strip.Input.Mode = EZizevaIdOverlay::Off;
	EXPECT_EQ(Strip.Compose(), Strip.Beauty);

	Strip.Input.Mode = EZizevaIdOverlay::Tint;
	Strip.Input.Opacity = 0.6f;
	TArray<FColor> Out = Strip.Compose();
	ASSERT_EQ(Out.Num(), 3);
	EXPECT_EQ(Out[0], Grey);
	const FColor Five = P::IdColor(5);
	// w = 120 of 256.
	EXPECT_EQ(Out[1], FColor(uint8((100 * 136 + Five.R * 120) >> 8), uint8((100 * 136 + Five.G * 120) >> 8), uint8((100 * 136 + Five.B * 120) >> 8), 255));
	EXPECT_EQ(Out[2], Out[1]);

	Strip.Input.Opacity = 0.f;
	EXPECT_EQ(Strip.Compose(), Strip.Beauty);
	Strip.Input.Opacity = std::numeric_limits<float>::quiet_NaN();
	EXPECT_EQ(Strip.Compose(), Strip.Beauty);

	for (const float Opacity : {0.f, 0.3f, 1.f})
	{
		Strip.Input.Mode = EZizevaIdOverlay::IdMap;
		Strip.Input.Opacity = Opacity;
		Out = Strip.Compose();
		EXPECT_EQ(Out[0], FColor(0, 0, 0, 255));
		EXPECT_EQ(Out[1], Five);
	}

	// An id map of the wrong size tints nothing.
	Strip.Ids = {5, 5};
	Strip.Input.Mode = EZizevaIdOverlay::Tint;
	Strip.Input.Opacity = 1.f;
	EXPECT_EQ(Strip.Compose(), Strip.Beauty);
}

TEST(ZizevaObjectPreviewOverlay, SelectionDimmingAndDepthWindow)
{
	FStrip Strip(3);
	Strip.Owners = {0, 1, 1};
	Strip.Flags = {0, 1};
	Strip.Input.bDimOthers = true;
	TArray<FColor> Out = Strip.Compose();
	EXPECT_EQ(Out[0], FColor(76, 76, 76, 255));
	EXPECT_EQ(Out[1], Blue);

	// Selected without a tint colour of its own: amber.
	FStrip Wide(5);
	Wide.Owners = {1, 1, 1, 1, 1};
	Wide.Flags = {0, 1};
	Out = Wide.Compose();
	EXPECT_EQ(Out[2], FColor((100 * 106 + 255 * 150) >> 8, (100 * 106 + 200 * 150) >> 8, (100 * 106 + 40 * 150) >> 8, 255));
	Wide.Colors = {FColor(0, 0, 0), FColor(0, 0, 255)};
	EXPECT_EQ(Wide.Compose()[2], FColor((100 * 106) >> 8, (100 * 106) >> 8, (100 * 106 + 255 * 150) >> 8, 255));
	Wide.Flags = {0, 4};
	EXPECT_EQ(Wide.Compose()[2], FColor((100 * 136 + 255 * 120) >> 8, (100 * 136 + 200 * 120) >> 8, (100 * 136 + 40 * 120) >> 8, 255));

	FStrip Depth(3);
	Depth.Depth = {200.f, 500.f, 500.f};
	Depth.Input.DepthWindow.bOpenNear = true;
	Depth.Input.DepthWindow.bOpenFar = false;
	Depth.Input.DepthWindow.Far = 300.f;
	Out = Depth.Compose();
	EXPECT_EQ(Out[0], Grey);
	EXPECT_LT(Out[1].R, 100);
	EXPECT_EQ(Out[1], FColor(21, 21, 21, 255));
	Depth.Depth = {std::numeric_limits<float>::quiet_NaN(), 0.f, 2000000.f};
	Out = Depth.Compose();
	EXPECT_EQ(Out[0], FColor(21, 21, 21, 255));
	EXPECT_EQ(Out[2], FColor(21, 21, 21, 255));
	Depth.Input.DepthWindow.bOpenFar = true;
	Depth.Input.DepthWindow.bOpenNear = false;
	Depth.Input.DepthWindow.Near = 300.f;
	EXPECT_EQ(Depth.Compose(), Depth.Beauty);
	Depth.Depth.Reset();
	Depth.Input.DepthWindow.bOpenFar = false;
	EXPECT_EQ(Depth.Compose(), Depth.Beauty);
}

TEST(ZizevaObjectPreviewOverlay, Edges)
{
	FStrip Strip(7);
	Strip.Owners = {0, 1, 1, 1, 1, 1, 0};
	Strip.Flags = {0, 1};
	TArray<FColor> Out = Strip.Compose();
	const FColor Tinted((100 * 106 + 255 * 150) >> 8, (100 * 106 + 200 * 150) >> 8, (100 * 106 + 40 * 150) >> 8, 255);
	EXPECT_EQ(Out, TArray<FColor>({Grey, Blue, Blue, Tinted, Blue, Blue, Grey}));

	Strip.Flags = {0, 8};
	const FColor LevelEdge(Level.R, Level.G, Level.B, 255);
	EXPECT_EQ(Strip.Compose(), TArray<FColor>({Grey, LevelEdge, Grey, Grey, Grey, LevelEdge, Grey}));

	Strip.Flags = {0, 9};
	EXPECT_EQ(Strip.Compose()[1], Blue);
	Strip.Flags = {0, 10};
	Out = Strip.Compose();
	EXPECT_EQ(Out[1], White);
	EXPECT_EQ(Out[2], Grey);

	// Edges come after the depth window and are never dimmed; the image border is no edge.
	FStrip Column(4);
	Column.Owners = {1, 1, 1, 2};
	Column.Flags = {0, 2, 0};
	Column.Depth = {5000.f, 5000.f, 5000.f, 5000.f};
	Column.Input.DepthWindow.bOpenNear = true;
	Column.Input.DepthWindow.bOpenFar = false;
	Column.Input.DepthWindow.Far = 100.f;
	Out = Column.Compose();
	EXPECT_EQ(Out[0], FColor(21, 21, 21, 255));
	EXPECT_EQ(Out[2], White);
	EXPECT_EQ(Out[3], FColor(21, 21, 21, 255));

	// Vertical neighbours count too.
	FStrip Square(2);
	Square.Beauty.Init(Grey, 4);
	Square.Input.Size = FIntPoint(2, 2);
	Square.Owners = {1, 1, 0, 1};
	Square.Flags = {0, 8};
	Out = Square.Compose();
	EXPECT_EQ(Out, TArray<FColor>({LevelEdge, Grey, Grey, LevelEdge}));
}

TEST(ZizevaObjectPreviewOverlay, DimOthersAndIsolate)
{
	FStrip Strip(3);
	Strip.Owners = {0, 1, 2};
	Strip.Flags = {0, 1, 0};
	Strip.Input.bDimOthers = true;
	TArray<FColor> Out = Strip.Compose();
	EXPECT_GT(Out[0].R, 50);
	EXPECT_LT(Out[0].R, 100);
	Strip.Input.bIsolate = true;
	Out = Strip.Compose();
	EXPECT_LT(Out[0].R, 34);
	EXPECT_LT(Out[2].G, 34);
	Strip.Input.bDimOthers = false;
	Out = Strip.Compose();
	EXPECT_EQ(Out[0], Grey);
}

TEST(ZizevaObjectPreviewOverlay, BadSizes)
{
	FStrip Strip(3);
	Strip.Input.Size = FIntPoint(4, 1);
	TArray<FColor> Out = {Grey};
	Strip.Input.Beauty = Strip.Beauty;
	P::ComposeIdOverlay(Strip.Input, Out);
	EXPECT_EQ(Out.Num(), 0);
	Strip.Input.Size = FIntPoint(-3, -1);
	P::ComposeIdOverlay(Strip.Input, Out);
	EXPECT_EQ(Out.Num(), 0);

	// Owners beyond the flag table have no flags; beyond the colour table they take amber.
	FStrip Owners(3);
	Owners.Owners = {40000, 2, 2};
	Owners.Flags = {0, 0, 1};
	Owners.Colors = {FColor(1, 2, 3)};
	Owners.Input.bDimOthers = true;
	Out = Owners.Compose();
	EXPECT_EQ(Out[0], FColor(76, 76, 76, 255));
	EXPECT_EQ(Out[1], Blue);
}

TEST(ZizevaObjectPreviewOverlay, FitClampAndImageRect)
{
	const FBox2D Fit = P::FitRect(View, Image);
	ASSERT_TRUE(Fit.bIsValid);
	EXPECT_EQ(Fit.Min, FVector2D(0.0, 50.0));
	EXPECT_EQ(Fit.Max, FVector2D(200.0, 150.0));
	EXPECT_FALSE(P::FitRect(View, FIntPoint(0, 50)).bIsValid);
	EXPECT_FALSE(P::FitRect(FVector2D(0.0, 10.0), Image).bIsValid);

	EXPECT_EQ(P::ImageRectInView(View, Image, 1.f, FVector2D(0.5, 0.5)), Fit);
	const FBox2D Zoomed = P::ImageRectInView(View, Image, 2.f, FVector2D(0.5, 0.5));
	EXPECT_EQ(Zoomed.Min, FVector2D(-100.0, 0.0));
	EXPECT_EQ(Zoomed.GetSize(), FVector2D(400.0, 200.0));
	EXPECT_FALSE(P::ImageRectInView(View, FIntPoint(100, -1), 2.f, FVector2D(0.5, 0.5)).bIsValid);
	// Zooms below 1 count as 1.
	EXPECT_EQ(P::ImageRectInView(View, Image, 0.25f, FVector2D(0.1, 0.9)), Fit);

	EXPECT_EQ(P::ClampViewCentre(View, Image, 2.f, FVector2D(0.0, 0.1)), FVector2D(0.25, 0.5));
	EXPECT_EQ(P::ClampViewCentre(View, FIntPoint(0, 0), 2.f, FVector2D(0.0, 0.1)), FVector2D(0.5, 0.5));
	EXPECT_EQ(P::ClampViewCentre(View, Image, 2.f, FVector2D(std::numeric_limits<double>::quiet_NaN(), 0.1)), FVector2D(0.5, 0.5));
}

TEST(ZizevaObjectPreviewOverlay, ZoomAndPixelUnderThePoint)
{
	const FBox2D Fit = P::FitRect(View, Image);
	ASSERT_EQ(P::PixelAtPoint(FVector2D(100.0, 100.0), Fit, Image), TOptional<FIntPoint>(FIntPoint(50, 25)));
	EXPECT_EQ(P::PixelAtPoint(FVector2D(199.9, 149.9), Fit, Image), TOptional<FIntPoint>(FIntPoint(99, 49)));
	EXPECT_FALSE(P::PixelAtPoint(FVector2D(100.0, 20.0), Fit, Image).IsSet());
	EXPECT_FALSE(P::PixelAtPoint(FVector2D(200.0, 100.0), Fit, Image).IsSet());
	EXPECT_FALSE(P::PixelAtPoint(FVector2D(100.0, 100.0), FBox2D(), Image).IsSet());
	EXPECT_FALSE(P::PixelAtPoint(FVector2D(std::numeric_limits<double>::quiet_NaN(), 100.0), Fit, Image).IsSet());

	const FVector2D Point(50.0, 100.0);
	const TOptional<FIntPoint> Before = P::PixelAtPoint(Point, Fit, Image);
	const FVector2D Centre = P::ZoomAtPoint(View, Image, 1.f, FVector2D(0.5, 0.5), 2.f, Point);
	const TOptional<FIntPoint> After = P::PixelAtPoint(Point, P::ImageRectInView(View, Image, 2.f, Centre), Image);
	ASSERT_TRUE(Before.IsSet());
	EXPECT_EQ(Before, After);
	EXPECT_EQ(P::ZoomAtPoint(View, FIntPoint(0, 5), 1.f, FVector2D(0.2, 0.2), 2.f, Point), FVector2D(0.5, 0.5));
}

TEST(ZizevaObjectPreviewOverlay, FramingARectangle)
{
	struct FCase
	{
		FIntRect Rect;
		FIntPoint Size;
		float Zoom;
		FVector2D Centre;
	};
	const FCase Cases[] = {
		{FIntRect(40, 20, 50, 30), Image, 8.f, FVector2D(0.45, 0.5)},
		{FIntRect(10, 10, 11, 11), Image, 16.f, FVector2D(0.105, 0.21)},
		{FIntRect(0, 0, 100, 50), Image, 1.f, FVector2D(0.5, 0.5)},
		{FIntRect(0, 0, 10, 10), Image, 8.f, FVector2D(0.0625, 0.125)},
		{FIntRect(5, 5, 5, 9), Image, 1.f, FVector2D(0.5, 0.5)},
		{FIntRect(0, 0, 4, 4), FIntPoint(0, 0), 1.f, FVector2D(0.5, 0.5)},
	};
	for (const FCase& Case : Cases)
	{
		const FZizevaViewFocus Focus = P::FocusViewOnRect(View, Case.Size, Case.Rect, 0.8f, 16.f);
		EXPECT_FLOAT_EQ(Focus.Zoom, Case.Zoom) << Case.Rect.Min.X << "," << Case.Rect.Min.Y;
		EXPECT_NEAR(Focus.Centre.X, Case.Centre.X, 1e-9);
		EXPECT_NEAR(Focus.Centre.Y, Case.Centre.Y, 1e-9);
	}
	// The view's middle shows the middle of the framed rectangle.
	const FZizevaViewFocus Focus = P::FocusViewOnRect(View, Image, FIntRect(40, 20, 50, 30), 0.8f, 16.f);
	EXPECT_EQ(P::PixelAtPoint(FVector2D(100.0, 100.0), P::ImageRectInView(View, Image, Focus.Zoom, Focus.Centre), Image), TOptional<FIntPoint>(FIntPoint(45, 25)));
	// The corner stays covered: the zoomed image still fills the whole view.
	const FZizevaViewFocus Corner = P::FocusViewOnRect(View, Image, FIntRect(0, 0, 10, 10), 0.8f, 16.f);
	const FBox2D CornerRect = P::ImageRectInView(View, Image, Corner.Zoom, Corner.Centre);
	EXPECT_LE(CornerRect.Min.X, 0.0);
	EXPECT_LE(CornerRect.Min.Y, 0.0);
	EXPECT_GE(CornerRect.Max.X, 200.0);
	EXPECT_GE(CornerRect.Max.Y, 200.0);
	// A cap below 1 still lets the whole image fit.
	EXPECT_FLOAT_EQ(P::FocusViewOnRect(View, Image, FIntRect(40, 20, 50, 30), 0.8f, 0.5f).Zoom, 1.f);
}

TEST(ZizevaObjectPreviewOverlay, MarkedBounds)
{
	const TArray<uint16> Owners = {
		0, 0, 0, 0,
		0, 0, 1, 1,
		2, 0, 1, 1,
	};
	const FIntRect Bounds = P::MarkedIdBounds(Owners, FIntPoint(4, 3), TArray<uint8>({0, 1, 2}), 1);
	EXPECT_EQ(Bounds, FIntRect(2, 1, 4, 3));
	EXPECT_EQ(P::MarkedIdBounds(Owners, FIntPoint(4, 3), TArray<uint8>({0, 1, 2}), 3), FIntRect(0, 1, 4, 3));
	EXPECT_TRUE(P::MarkedIdBounds(Owners, FIntPoint(4, 3), TArray<uint8>({0, 0, 2}), 1).IsEmpty());
	EXPECT_TRUE(P::MarkedIdBounds(Owners, FIntPoint(4, 3), TArray<uint8>({0}), 1).IsEmpty());
	EXPECT_EQ(P::MarkedIdBounds(Owners, FIntPoint(4, 2), TArray<uint8>({0, 1, 2}), 1), FIntRect());
}
