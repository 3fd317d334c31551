// The framing of pictures: output, render and read sizes for an aspect text, a long edge, a camera aspect
// and a policy, and the rules every computed framing keeps.
#include "StandIn/StandInStringPrinters.h"
#include "Capture/ZizevaFrameCapture.h"

#include <gtest/gtest.h>

namespace
{
	using EPolicy = EZizevaCaptureAspectPolicy;
	const float Wide = 16.0f / 9.0f;

	struct FLayoutCase
	{
		const TCHAR* Aspect;
		int32 LongEdge;
		float Camera;
		EPolicy Policy;
		FIntPoint Output;
		FIntPoint Render;
		FIntRect Dest;
	};

	void PrintTo(const FLayoutCase& Case, std::ostream* Out)
	{
		*Out << TCHAR_TO_UTF8(Case.Aspect) << " @" << Case.LongEdge << " camera " << Case.Camera << " policy " << (int)Case.Policy;
	}

	class FLayoutTable : public ::testing::TestWithParam<FLayoutCase>
	{
	};
}

TEST_P(FLayoutTable, GivesTheSizesAndPlacement)
{
	const FLayoutCase& Case = GetParam();
	const FZizevaCaptureLayout Layout = ZizevaFrameCapture::ComputeCaptureLayout(Case.Aspect, Case.LongEdge, Case.Camera, Case.Policy);
	EXPECT_EQ(Layout.OutputSize, Case.Output);
	EXPECT_EQ(Layout.RenderSize, Case.Render);
	EXPECT_EQ(Layout.DestRect, Case.Dest);
}

INSTANTIATE_TEST_SUITE_P(ZizevaCaptureLayout, FLayoutTable, ::testing::Values(
	FLayoutCase{TEXT("16:9"), 1920, Wide, EPolicy::Letterbox, {1920, 1080}, {1920, 1080}, {0, 0, 1920, 1080}},
	FLayoutCase{TEXT("9:16"), 1920, Wide, EPolicy::Letterbox, {1080, 1920}, {1080, 608}, {0, 656, 1080, 1264}},
	FLayoutCase{TEXT("9:16"), 1920, Wide, EPolicy::Crop, {1080, 1920}, {3414, 1920}, {0, 0, 1080, 1920}},
	FLayoutCase{TEXT("1:1"), 1920, Wide, EPolicy::Letterbox, {1920, 1920}, {1920, 1080}, {0, 420, 1920, 1500}},
	FLayoutCase{TEXT("1:1"), 1920, Wide, EPolicy::Crop, {1920, 1920}, {3414, 1920}, {0, 0, 1920, 1920}},
	FLayoutCase{TEXT("nonsense"), 1920, 0.0f, EPolicy::Crop, {1920, 1080}, {1920, 1080}, {0, 0, 1920, 1080}},
	FLayoutCase{TEXT("21:9"), 1920, 0.0f, EPolicy::Letterbox, {1920, 822}, {1920, 822}, {0, 0, 1920, 822}},
	FLayoutCase{TEXT("16:9"), 1001, 0.0f, EPolicy::Native, {1002, 564}, {1002, 564}, {0, 0, 1002, 564}},
	FLayoutCase{TEXT("16:9"), 1920, 2.39f, EPolicy::Native, {1920, 804}, {1920, 804}, {0, 0, 1920, 804}},
	FLayoutCase{TEXT("16:9"), 1920, 0.5625f, EPolicy::Native, {1080, 1920}, {1080, 1920}, {0, 0, 1080, 1920}},
	FLayoutCase{TEXT("16:9"), 1920, Wide, EPolicy::Native, {1920, 1080}, {1920, 1080}, {0, 0, 1920, 1080}},
	FLayoutCase{TEXT("9:16"), 1920, 0.0f, EPolicy::Native, {1080, 1920}, {1080, 1920}, {0, 0, 1080, 1920}},
	FLayoutCase{TEXT("16:9"), 1920, 2.39f, EPolicy::Letterbox, {1920, 1080}, {1920, 804}, {0, 138, 1920, 942}},
	FLayoutCase{TEXT("16:9"), 1920, 2.39f, EPolicy::Crop, {1920, 1080}, {2582, 1080}, {0, 0, 1920, 1080}},
	// Within 0.001 of the project aspect counts as equal.
	FLayoutCase{TEXT("16:9"), 1920, Wide + 0.0009f, EPolicy::Letterbox, {1920, 1080}, {1920, 1080}, {0, 0, 1920, 1080}},
	FLayoutCase{TEXT("16:9"), 1920, Wide - 0.0009f, EPolicy::Crop, {1920, 1080}, {1920, 1080}, {0, 0, 1920, 1080}},
	// A long edge outside 16..8192 is clamped; an unset one becomes 16.
	FLayoutCase{TEXT("16:9"), 0, 0.0f, EPolicy::Native, {16, 8}, {16, 8}, {0, 0, 16, 8}},
	FLayoutCase{TEXT("1:1"), 100000, 0.0f, EPolicy::Native, {8192, 8192}, {8192, 8192}, {0, 0, 8192, 8192}}));

TEST(ZizevaCaptureLayout, CropReadsACentredBand)
{
	const FZizevaCaptureLayout Portrait = ZizevaFrameCapture::ComputeCaptureLayout(TEXT("9:16"), 1920, Wide, EPolicy::Crop);
	EXPECT_NEAR(Portrait.ReadRect.Min.X, 0.3418, 0.0001);
	EXPECT_EQ(Portrait.ReadRect.Min.Y, 0.0);
	EXPECT_NEAR(Portrait.ReadRect.Min.X, 1.0 - Portrait.ReadRect.Max.X, 0.01);

	const FZizevaCaptureLayout Square = ZizevaFrameCapture::ComputeCaptureLayout(TEXT("1:1"), 1920, Wide, EPolicy::Crop);
	EXPECT_GT(Square.ReadRect.Min.X, 0.0);
	EXPECT_LT(Square.ReadRect.Max.X, 1.0);

	const FZizevaCaptureLayout Scope = ZizevaFrameCapture::ComputeCaptureLayout(TEXT("16:9"), 1920, 2.39f, EPolicy::Crop);
	EXPECT_NEAR(Scope.ReadRect.Min.X, 1.0 - Scope.ReadRect.Max.X, 0.001);
	EXPECT_EQ(Scope.ReadRect.Min.Y, 0.0);
	EXPECT_EQ(Scope.ReadRect.Max.Y, 1.0);
}

TEST(ZizevaCaptureLayout, AspectTexts)
{
	struct FCase
	{
		const TCHAR* Text;
		float Aspect;
	};
	const FCase Cases[] = {
		{TEXT("1:1"), 1.0f},
		{TEXT("16:9"), 16.0f / 9.0f},
		{TEXT(" 21 : 9 "), 21.0f / 9.0f},
		{TEXT("2.39"), 2.39f},
		{TEXT("1.85"), 1.85f},
		{TEXT("4:3:2"), 4.0f / 3.0f},
		{TEXT("0:9"), 16.0f / 9.0f},
		{TEXT("16:-9"), 16.0f / 9.0f},
		{TEXT("-2"), 16.0f / 9.0f},
		{TEXT(""), 16.0f / 9.0f},
		{TEXT("wide"), 16.0f / 9.0f},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_FLOAT_EQ(ZizevaFrameCapture::ParseAspectRatio(Case.Text), Case.Aspect) << TCHAR_TO_UTF8(Case.Text);
	}
}

TEST(ZizevaCaptureLayout, NativeStepsDownWhereTheFullEdgeWouldLeaveABar)
{
	EXPECT_EQ(ZizevaFrameCapture::NativeSize(2.35f, 1280), FIntPoint(1278, 544));
	EXPECT_EQ(ZizevaFrameCapture::NativeSize(7.0f / 3.0f, 1920), FIntPoint(1918, 822));
	EXPECT_EQ(ZizevaFrameCapture::NativeSize(2.39f, 3840), FIntPoint(3838, 1606));
	EXPECT_TRUE(ZizevaFrameCapture::RendersWithoutBar(FIntPoint(1920, 1080), Wide));
	EXPECT_FALSE(ZizevaFrameCapture::RendersWithoutBar(FIntPoint(1920, 1080), 2.39f));
	EXPECT_TRUE(ZizevaFrameCapture::RendersWithoutBar(FIntPoint(1920, 1080), 0.0f));
	EXPECT_FALSE(ZizevaFrameCapture::RendersWithoutBar(FIntPoint(0, 1080), Wide));
}

TEST(ZizevaCaptureLayout, NativeFramesKeepTheCameraAspectWithoutBars)
{
	const float Aspects[] = {1.0f, 4.0f / 3.0f, 1.5f, 1.85f, 2.0f, 2.35f, 7.0f / 3.0f, 2.39f, 2.76f, 0.8f, 0.5625f};
	for (int32 LongEdge : {1280, 1920, 3840})
	{
		for (float Aspect : Aspects)
		{
			const FZizevaCaptureLayout Layout = ZizevaFrameCapture::ComputeCaptureLayout(TEXT("16:9"), LongEdge, Aspect, EPolicy::Native);
			const FIntPoint Size = Layout.OutputSize;
			SCOPED_TRACE(testing::Message() << "edge " << LongEdge << " aspect " << Aspect);
			EXPECT_EQ(Layout.RenderSize, Size);
			EXPECT_EQ(Layout.DestRect, FIntRect(0, 0, Size.X, Size.Y));
			EXPECT_EQ(Layout.ReadRect, FBox2D(FVector2D(0.0, 0.0), FVector2D(1.0, 1.0)));
			EXPECT_EQ(Size.X % 2, 0);
			EXPECT_EQ(Size.Y % 2, 0);
			EXPECT_TRUE(ZizevaFrameCapture::RendersWithoutBar(Size, Aspect));
			EXPECT_NEAR((double)Size.X / Size.Y / Aspect, 1.0, 0.002);
			EXPECT_LE(FMath::Max(Size.X, Size.Y), LongEdge);
		}
	}
}

TEST(ZizevaCaptureLayout, EveryFramingKeepsItsInvariants)
{
	const TCHAR* Texts[] = {TEXT("16:9"), TEXT("9:16"), TEXT("1:1"), TEXT("4:3"), TEXT("21:9"), TEXT("2.39"), TEXT("4:5")};
	const float Cameras[] = {0.0f, 0.5625f, 0.8f, 1.0f, 4.0f / 3.0f, 16.0f / 9.0f, 1.85f, 2.39f, 3.2f};
	for (const TCHAR* Text : Texts)
	{
		for (int32 LongEdge : {16, 17, 384, 1001, 1280, 1920, 3840, 8192})
		{
			for (float Camera : Cameras)
			{
				for (EPolicy Policy : {EPolicy::Native, EPolicy::Letterbox, EPolicy::Crop})
				{
					const FZizevaCaptureLayout Layout = ZizevaFrameCapture::ComputeCaptureLayout(Text, LongEdge, Camera, Policy);
					SCOPED_TRACE(testing::Message() << TCHAR_TO_UTF8(Text) << " @" << LongEdge << " camera " << Camera << " policy " << (int)Policy);
					EXPECT_EQ(Layout.OutputSize.X % 2, 0);
					EXPECT_EQ(Layout.OutputSize.Y % 2, 0);
					EXPECT_GE(Layout.OutputSize.X, 2);
					EXPECT_GE(Layout.OutputSize.Y, 2);
					EXPECT_GE(Layout.DestRect.Min.X, 0);
					EXPECT_GE(Layout.DestRect.Min.Y, 0);
					EXPECT_LE(Layout.DestRect.Max.X, Layout.OutputSize.X);
					EXPECT_LE(Layout.DestRect.Max.Y, Layout.OutputSize.Y);
					// The part read from the target has the size of the place it lands in.
					const double ReadW = (Layout.ReadRect.Max.X - Layout.ReadRect.Min.X) * Layout.RenderSize.X;
					const double ReadH = (Layout.ReadRect.Max.Y - Layout.ReadRect.Min.Y) * Layout.RenderSize.Y;
					EXPECT_NEAR(ReadW, Layout.DestRect.Width(), 1.0);
					EXPECT_NEAR(ReadH, Layout.DestRect.Height(), 1.0);
					const float Project = ZizevaFrameCapture::ParseAspectRatio(Text);
					if (Policy == EPolicy::Native || Camera <= 0.0f || FMath::Abs(Camera - Project) <= 0.001f)
					{
						EXPECT_EQ(Layout.RenderSize, Layout.OutputSize);
						EXPECT_EQ(Layout.DestRect, FIntRect(0, 0, Layout.OutputSize.X, Layout.OutputSize.Y));
					}
				}
			}
		}
	}
}

namespace
{
	const FZizevaCaptureLayout FullFrame = ZizevaFrameCapture::ComputeCaptureLayout(TEXT("16:9"), 1920, 0.0f, EPolicy::Native);

	bool Project(const FBox& Box, const FRotator& Rotation, const FZizevaCaptureLayout& Layout, FBox2D& Out)
	{
		return ZizevaFrameCapture::ProjectBounds(Box, FVector::ZeroVector, Rotation, 90.0f, Layout, Out);
	}
}

TEST(ZizevaCaptureLayout, ProjectsWorldBoxesIntoTheFrame)
{
	FBox2D Rect;
	ASSERT_TRUE(Project(FBox(FVector(900, -100, -100), FVector(1100, 100, 100)), FRotator::ZeroRotator, FullFrame, Rect));
	// The near face sets the extent; the vertical scale includes the 16:9 aspect.
	EXPECT_NEAR(Rect.Min.X, 0.4444, 0.001);
	EXPECT_NEAR(Rect.Max.X, 0.5556, 0.001);
	EXPECT_NEAR(Rect.Min.Y, 0.4012, 0.001);
	EXPECT_TRUE(Rect.bIsValid);

	ASSERT_TRUE(Project(FBox(FVector(900, 200, 300), FVector(1100, 400, 400)), FRotator::ZeroRotator, FullFrame, Rect));
	EXPECT_GT(Rect.Min.X, 0.5);
	EXPECT_LT(Rect.Max.Y, 0.5);

	ASSERT_TRUE(Project(FBox(FVector(-100, 900, -100), FVector(100, 1100, 100)), FRotator(0, 90, 0), FullFrame, Rect));
	EXPECT_NEAR((Rect.Min.X + Rect.Max.X) / 2.0, 0.5, 0.001);

	// Around the camera: clamped to the frame's edges.
	ASSERT_TRUE(Project(FBox(FVector(-100, -50, -50), FVector(500, 50, 50)), FRotator::ZeroRotator, FullFrame, Rect));
	EXPECT_EQ(Rect.Min.X, 0.0);
	EXPECT_EQ(Rect.Max.X, 1.0);
}

TEST(ZizevaCaptureLayout, ProjectionFailsWithoutTouchingTheRectangle)
{
	const FBox2D Untouched(FVector2D(0.25, 0.25), FVector2D(0.75, 0.75));
	FZizevaCaptureLayout Degenerate = FullFrame;
	Degenerate.ReadRect = FBox2D(FVector2D(0.5, 0.0), FVector2D(0.5, 1.0));
	FZizevaCaptureLayout NoRender = FullFrame;
	NoRender.RenderSize = FIntPoint(0, 1080);

	const struct
	{
		const char* What;
		FBox Box;
		FZizevaCaptureLayout Layout;
	} Cases[] = {
		{"behind the camera", FBox(FVector(-1100, -100, -100), FVector(-900, 100, 100)), FullFrame},
		{"far beside the frame", FBox(FVector(100, 1000, -10), FVector(120, 1020, 10)), FullFrame},
		{"no box", FBox(), FullFrame},
		{"empty read rectangle", FBox(FVector(900, -100, -100), FVector(1100, 100, 100)), Degenerate},
		{"no render size", FBox(FVector(900, -100, -100), FVector(1100, 100, 100)), NoRender},
	};
	for (const auto& Case : Cases)
	{
		FBox2D Rect = Untouched;
		EXPECT_FALSE(Project(Case.Box, FRotator::ZeroRotator, Case.Layout, Rect)) << Case.What;
		EXPECT_EQ(Rect, Untouched) << Case.What;
	}
}

TEST(ZizevaCaptureLayout, ProjectionFollowsTheLetterbox)
{
	const FZizevaCaptureLayout Boxed = ZizevaFrameCapture::ComputeCaptureLayout(TEXT("1:1"), 1000, Wide, EPolicy::Letterbox);
	ASSERT_EQ(Boxed.RenderSize, FIntPoint(1000, 562));
	ASSERT_EQ(Boxed.DestRect, FIntRect(0, 219, 1000, 781));
	FBox2D Rect;
	ASSERT_TRUE(Project(FBox(FVector(900, -100, -100), FVector(1100, 100, 100)), FRotator::ZeroRotator, Boxed, Rect));
	EXPECT_NEAR((Rect.Min.Y + Rect.Max.Y) / 2.0, 0.5, 0.001);
	EXPECT_NEAR(Rect.Max.X - Rect.Min.X, 0.1111, 0.001);
}
