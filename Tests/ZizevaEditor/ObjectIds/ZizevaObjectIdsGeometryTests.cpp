// Object-id geometry: depth conventions, the depth grid of a frame and the prior share of shapes on it, the
// depth range of a world box along the view and the direction an actor faces.
#include "Animation/SkeletalMeshActor.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInStringPrinters.h"
#include "StandIn/StandInWorlds.h"
#include "ObjectIds/ZizevaObjectIdsGeometry.h"
#include "ObjectIds/ZizevaObjectIdsTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

using ZizevaObjectIdsTest::Shape;

namespace
{
	/**
	 * A 128 x 54 depth picture, two by two pixels per cell of a 64 x 27 grid: a wall at 500 cm over the left
	 * half, a back wall at 5,000 cm over the right half, a crate at 2,050 cm, a pole at 300 cm and sky over
	 * the right half of the top four rows.
	 */
	class FZizevaObjectIdsDepthGridTest : public ::testing::Test
	{
	protected:
		static constexpr int32 Width = 128;
		static constexpr int32 Height = 54;

		void SetUp() override
		{
			// The values may start uninitialized because the loops below write each of the 128 *
			// 54 elements before the grid reads them.
			Depth.SetNumUninitialized(Width * Height);
			for (int32 Y = 0; Y < Height; ++Y)
			{
				for (int32 X = 0; X < Width; ++X)
				{
					// The wall value has to come first, since the three checks below overwrite it.
					// The crate, pole and sky areas do not overlap, so their order among
					// themselves does not matter.
					float Value = X < Width / 2 ? 500.f : 5000.f;
					// Pixels 80..103 by 10..29 become columns 40..51 and rows 5..14, which is 12 *
					// 10 = 120 whole cells. Even starts and odd ends keep a cell from mixing crate
					// and wall.
					if (X >= 80 && X <= 103 && Y >= 10 && Y <= 29)
					{
						Value = 2050.f;
					}
					if (X >= 8 && X <= 15 && Y >= 4 && Y <= 7)
					{
						Value = 300.f;
					}
					if (X >= Width / 2 && Y <= 3)
					{
						// The sky lies beyond the 1,000,000 cm limit, so its cells hold 1,000,000
						// instead of the value written here.
						Value = 10000000.f;
					}
					Depth[Y * Width + X] = Value;
				}
			}
			Grid = ZizevaObjectIds::BuildDepthGrid(Depth, FIntPoint(Width, Height), 64, 27);
		}

		TArray<float> Depth;
		FZizevaDepthGrid Grid;
	};
}

TEST(ZizevaObjectIdsGeometry, DepthsOutsideTheValidRangeReadAsBackground)
{
	const float NaN = std::numeric_limits<float>::quiet_NaN();
	const float Infinity = std::numeric_limits<float>::infinity();
	const struct
	{
		// The limit is itself the background value: NaN, infinity, zero, negative depths and
		// depths past the limit all come out as 1,000,000, while 350 passes unchanged.
		float In;
		float Out;
	} Cases[] = {{NaN, 1000000.f}, {Infinity, 1000000.f}, {-5.f, 1000000.f}, {0.f, 1000000.f}, {2000000.f, 1000000.f}, {1000000.f, 1000000.f}, {350.f, 350.f}};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(ZizevaObjectIds::SanitizeDepth(Case.In), Case.Out) << Case.In;
	}
	// The upper bound is exclusive, so a sanitized background depth never counts as a valid one.
	EXPECT_FALSE(ZizevaObjectIds::IsValidDepth(1000000.f));
	EXPECT_TRUE(ZizevaObjectIds::IsValidDepth(999999.f));
	// The tolerance grows with depth but has a floor of 25 cm. At 2,000 cm it is 100, or 5
	// percent; the same share of 280 cm would be only 14, so the floor applies, as it does for a
	// negative depth.
	EXPECT_FLOAT_EQ(ZizevaObjectIds::DepthTolerance(280.f), 25.f);
	EXPECT_FLOAT_EQ(ZizevaObjectIds::DepthTolerance(2000.f), 100.f);
	EXPECT_FLOAT_EQ(ZizevaObjectIds::DepthTolerance(-300.f), 25.f);
}

TEST_F(FZizevaObjectIdsDepthGridTest, CellsHoldTheNearestAndFarthestDepth)
{
	// This has to be an ASSERT, because the lines below index arrays that are empty in an unusable
	// grid.
	ASSERT_TRUE(Grid.IsUsable());
	// Cells are stored row by row: 650 = 10 * 64 + 10 lies on the near wall, and 124 = 1 * 64 + 60
	// lies in the sky.
	EXPECT_EQ(Grid.MinDepth[650], 500.f);
	EXPECT_EQ(Grid.MaxDepth[124], 1000000.f);
	// A crate cell and a pole cell.
	EXPECT_EQ(Grid.MinDepth[5 * 64 + 40], 2050.f);
	EXPECT_EQ(Grid.MaxDepth[2 * 64 + 4], 300.f);
}

TEST_F(FZizevaObjectIdsDepthGridTest, PriorSharesCountOnlyCellsAtTheShapesDepth)
{
	// Shares are covered cells over 64 * 27 = 1728. The crate spans 0.625 * 64 = 40 to 52 and rows
	// 5 to 15, so 120 cells. The box over both walls spans columns 26..45 but counts only the
	// crate's 40..45, giving 60 / 1728. Half a cell counts as 0.5 / 1728, and identical shapes
	// count once.
	const struct
	{
		const char* Name;
		TArray<FZizevaIdShape> Shapes;
		double Share;
	} Cases[] = {
		{"crate", {Shape(0.625, 0.185185, 0.8125, 0.555556, 2000, 2100)}, 120.0 / 1728},
		{"behind the near wall", {Shape(0.15625, 0.37037, 0.34375, 0.740741, 2000, 2100)}, 0.0},
		{"partly over both walls", {Shape(0.40625, 0.185185, 0.71875, 0.555556, 2000, 2100)}, 0.0347222},
		{"pole, with the 25 cm tolerance", {Shape(0.0625, 0.0740741, 0.125, 0.148148, 280, 320)}, 0.0046296},
		{"over the sky", {Shape(0.5, 0, 1, 0.0740741, 50000, 90000)}, 0.0},
		{"two identical crates", {Shape(0.625, 0.185185, 0.8125, 0.555556, 2000, 2100), Shape(0.625, 0.185185, 0.8125, 0.555556, 2000, 2100)}, 120.0 / 1728},
		{"half a cell", {Shape(0.625, 0.185185, 0.6328125, 0.222222, 2000, 2100)}, 0.000289352},
		{"no shapes", {}, 0.0},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_NEAR(ZizevaObjectIds::PriorShare(Grid, Case.Shapes), Case.Share, 1e-6) << Case.Name;
	}
	// A default grid has no cells to divide by, so the share is 0.
	EXPECT_EQ(ZizevaObjectIds::PriorShare(FZizevaDepthGrid(), Cases[0].Shapes), 0.f);
}

TEST_F(FZizevaObjectIdsDepthGridTest, CoverageBuffersAreResetOnlyWhereTouched)
{
	TArray<float> Coverage;
	TArray<int32> Touched;
	const FZizevaIdShape Crate = Shape(0.625, 0.185185, 0.8125, 0.555556, 2000, 2100);
	const FZizevaIdShape Pole = Shape(0.0625, 0.0740741, 0.125, 0.148148, 280, 320);
	// Coverage and Touched belong together: the list of touched cells tells the next call which
	// entries to clear, so both must be passed on unchanged.
	ZizevaObjectIds::CoverShape(Grid, MakeArrayView(&Crate, 1), Coverage, Touched);
	ASSERT_EQ(Coverage.Num(), 64 * 27);
	EXPECT_EQ(Touched.Num(), 120);
	EXPECT_EQ(Touched[0], 5 * 64 + 40);

	ZizevaObjectIds::CoverShape(Grid, MakeArrayView(&Pole, 1), Coverage, Touched);
	// The pole covers columns 4..7 and rows 2..3. A sum of 8 over the whole buffer proves that the
	// crate's 120 entries were cleared; leftovers would make it 128.
	EXPECT_EQ(Touched.Num(), 8);
	double Sum = 0.0;
	for (const float Value : Coverage)
	{
		Sum += Value;
	}
	EXPECT_NEAR(Sum, 8.0, 1e-4);
}

TEST(ZizevaObjectIdsGeometry, CellRectsAndCoverageOfBoxes)
{
	// Filled by hand, without a depth picture: each cell is 0.25 wide and 0.5 high, and all eight
	// hold a depth of 100.
	FZizevaDepthGrid Grid;
	Grid.Columns = 4;
	Grid.Rows = 2;
	Grid.MinDepth.Init(100.f, 8);
	Grid.MaxDepth.Init(100.f, 8);
	const auto Rect = [&Grid](const FZizevaIdShape& InShape)
	{
		const FZizevaCellRect R = ZizevaObjectIds::CellRectOf(Grid, InShape);
		// An array lets one check compare all four bounds, which are inclusive.
		return std::array<int32, 4>{R.MinColumn, R.MinRow, R.MaxColumn, R.MaxRow};
	};
	// An edge on a cell border reaches no further; boxes beyond the frame are clamped.
	EXPECT_EQ(Rect(Shape(0.25, 0, 0.5, 0.5, 0, 1)), (std::array<int32, 4>{1, 0, 1, 0}));
	// The expected array needs its own parentheses, as the macro would otherwise split it at the
	// commas inside the braces.
	EXPECT_EQ(Rect(Shape(-3, -1, 7, 9, 0, 1)), (std::array<int32, 4>{0, 0, 3, 1}));
	const double NaN = std::numeric_limits<double>::quiet_NaN();
	// Zero width, swapped edges, a NaN edge and a default shape all give a maximum of -1, so a
	// loop over the inclusive bounds runs zero times.
	const FZizevaIdShape Degenerate[] = {Shape(0.5, 0, 0.5, 1, 0, 1), Shape(0.6, 0, 0.5, 1, 0, 1), Shape(NaN, 0, 1, 1, 0, 1), FZizevaIdShape()};
	for (const FZizevaIdShape& Bad : Degenerate)
	{
		EXPECT_EQ(Rect(Bad), (std::array<int32, 4>{0, 0, -1, -1}));
	}
	// Cell (1, 0) spans 0.25..0.5 by 0..0.5. The box covers 0.15 of its 0.25 width and 0.25 of its
	// 0.5 height, hence 0.6 * 0.5 = 0.3.
	EXPECT_NEAR(ZizevaObjectIds::CellCoverage(Grid, 1, 0, Shape(0.3, 0.25, 0.45, 1, 0, 1)), 0.6 * 0.5, 1e-12);
	EXPECT_DOUBLE_EQ(ZizevaObjectIds::CellCoverage(Grid, 0, 0, Shape(0.3, 0.25, 0.45, 1, 0, 1)), 0.0);

	// A cell out of the grid, or one that no pixel reached, cannot show anything.
	EXPECT_FALSE(ZizevaObjectIds::CellCanShow(Grid, 8, Shape(0, 0, 1, 1, 90, 110)));
	EXPECT_FALSE(ZizevaObjectIds::CellCanShow(Grid, -1, Shape(0, 0, 1, 1, 90, 110)));
	EXPECT_TRUE(ZizevaObjectIds::CellCanShow(Grid, 7, Shape(0, 0, 1, 1, 90, 110)));
	// A minimum above the maximum is how a cell without pixels is stored, so no depth range can
	// overlap it.
	Grid.MinDepth[7] = TNumericLimits<float>::Max();
	Grid.MaxDepth[7] = -TNumericLimits<float>::Max();
	EXPECT_FALSE(ZizevaObjectIds::CellCanShow(Grid, 7, Shape(0, 0, 1, 1, 90, 110)));
}

TEST(ZizevaObjectIdsGeometry, UnfitDepthPicturesGiveTheEmptyGrid)
{
	const TArray<float> Depth = {1.f, 2.f, 3.f, 4.f};
	const struct
	{
		FIntPoint Size;
		int32 Columns;
		int32 Rows;
	} Cases[] = {{FIntPoint(3, 2), 2, 2}, {FIntPoint(0, 2), 2, 2}, {FIntPoint(2, -2), 2, 2}, {FIntPoint(2, 2), 0, 2}, {FIntPoint(2, 2), 2, -1}};
	for (const auto& Case : Cases)
	{
		// The picture has four values: 3 x 2 would need six, and the other cases have a zero or
		// negative size or cell count. Each must give the empty grid rather than a partly filled
		// one.
		const FZizevaDepthGrid Grid = ZizevaObjectIds::BuildDepthGrid(Depth, Case.Size, Case.Columns, Case.Rows);
		EXPECT_FALSE(Grid.IsUsable());
		EXPECT_EQ(Grid.Columns, 0);
		EXPECT_TRUE(Grid.MinDepth.IsEmpty() && Grid.MaxDepth.IsEmpty());
	}
	// More cells than pixels leaves the unreached cells empty.
	const FZizevaDepthGrid Sparse = ZizevaObjectIds::BuildDepthGrid(Depth, FIntPoint(2, 2), 4, 1);
	ASSERT_TRUE(Sparse.IsUsable());
	// Two pixels across four columns land in columns 0 and 2, so column 1 keeps its inverted
	// range. Column 2 receives 2 and 4 and holds 2 as its minimum.
	EXPECT_LT(Sparse.MaxDepth[1], Sparse.MinDepth[1]);
	EXPECT_EQ(Sparse.MinDepth[2], 2.f);
}

TEST(ZizevaObjectIdsGeometry, DepthRangesAlongTheView)
{
	const TPair<float, float> Ahead = ZizevaObjectIds::DepthRangeAlongView(FBox(FVector(900, -100, -100), FVector(1100, 100, 100)), FVector::ZeroVector, FRotator::ZeroRotator);
	EXPECT_FLOAT_EQ(Ahead.Key, 900.f);
	EXPECT_FLOAT_EQ(Ahead.Value, 1100.f);
	const TPair<float, float> Behind = ZizevaObjectIds::DepthRangeAlongView(FBox(FVector(-200, -10, -10), FVector(50, 10, 10)), FVector::ZeroVector, FRotator::ZeroRotator);
	// The box reaches 200 cm behind the camera, so its near end is clamped to 0 while the far end
	// stays at 50.
	EXPECT_FLOAT_EQ(Behind.Key, 0.f);
	EXPECT_FLOAT_EQ(Behind.Value, 50.f);
	// Wholly behind the camera: both ends at 0. Turned to look along +Y from (0, -500, 0).
	const TPair<float, float> Back = ZizevaObjectIds::DepthRangeAlongView(FBox(FVector(-300, -10, -10), FVector(-200, 10, 10)), FVector::ZeroVector, FRotator::ZeroRotator);
	EXPECT_FLOAT_EQ(Back.Key, 0.f);
	EXPECT_FLOAT_EQ(Back.Value, 0.f);
	// The camera stands at Y = -500 and a yaw of 90 looks along +Y, so faces at Y = -50 and 50 lie
	// 450 and 550 cm ahead.
	const TPair<float, float> Turned = ZizevaObjectIds::DepthRangeAlongView(FBox(FVector(-50, -50, -50), FVector(50, 50, 50)), FVector(0, -500, 0), FRotator(0, 90, 0));
	EXPECT_NEAR(Turned.Key, 450.f, 1e-3);
	EXPECT_NEAR(Turned.Value, 550.f, 1e-3);
}

TEST(ZizevaObjectIdsGeometry, SkinnedMeshesFaceTheirRightAxis)
{
	FStandInEditor::Start();
	UWorld* World = FStandInWorlds::CreateMap(TEXT("/Game/Maps/Facing"));
	ASkeletalMeshActor* Skinned = World->SpawnActor<ASkeletalMeshActor>(FVector::ZeroVector, FRotator(0, 30, 0));
	AStaticMeshActor* Static = World->SpawnActor<AStaticMeshActor>(FVector::ZeroVector, FRotator(0, 30, 0));
	// Both actors have a yaw of 30. The skeletal one faces 30 + 90 = 120 degrees, the static one
	// its own forward axis, and null falls back to +X.
	EXPECT_TRUE(ZizevaObjectIds::FacingForward(Skinned).Equals(FRotator(0, 120, 0).Vector(), 1e-6));
	EXPECT_TRUE(ZizevaObjectIds::FacingForward(Static).Equals(FRotator(0, 30, 0).Vector(), 1e-6));
	EXPECT_EQ(ZizevaObjectIds::FacingForward(nullptr), FVector(1, 0, 0));
	FStandInEditor::Stop();
}
