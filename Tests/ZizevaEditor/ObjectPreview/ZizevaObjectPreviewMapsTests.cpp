// The frame maps of the object-id preview: sampling under a point, resampling, pixel owners, counts, box
// selection, unclaimed geometry, the depth range with its histogram, natural breaks, depth bands and the
// logarithmic depth scale.
#include "ObjectPreview/ZizevaObjectPreviewTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ZizevaObjectPreviewTest;
namespace P = ZizevaObjectPreview;

namespace
{
	using ER = EZizevaIdReason;

	constexpr float Sky = 1000000.f;
	constexpr uint8 WallId = 7;

	/** Wall with an own id, Rock sharing 255, Glass never. */
	TArray<FZizevaPreviewObject> WallRockGlass()
	{
		return {
			Row(TEXT("Wall"), WallId, ER::Measured),
			Row(TEXT("Rock"), 255, ER::Shared),
			Row(TEXT("Glass"), 0, ER::Never),
		};
	}
}

TEST(ZizevaObjectPreviewMaps, SamplingUnderAPoint)
{
	EXPECT_EQ(P::PixelIndexAt(FIntPoint(8, 8), FIntPoint(1, 1), FIntPoint(4, 4)), 18);
	EXPECT_EQ(P::PixelIndexAt(FIntPoint(8, 8), FIntPoint(-1, 1), FIntPoint(4, 4)), -1);
	EXPECT_EQ(P::PixelIndexAt(FIntPoint(8, 8), FIntPoint(1, 4), FIntPoint(4, 4)), -1);
	EXPECT_EQ(P::PixelIndexAt(FIntPoint(8, 0), FIntPoint(1, 1), FIntPoint(4, 4)), -1);
	EXPECT_EQ(P::PixelIndexAt(FIntPoint(8, 8), FIntPoint(0, 0), FIntPoint(0, 4)), -1);
	// Products beyond 32 bits stay exact.
	EXPECT_EQ(P::PixelIndexAt(FIntPoint(46000, 2), FIntPoint(45999, 0), FIntPoint(46000, 1)), 45999);

	const TArray<uint8> Ids = {0, 9, 0, 255};
	EXPECT_EQ(P::IdAtPoint(Ids, FIntPoint(2, 2), FIntPoint(3, 3), FIntPoint(4, 4)), 255);
	EXPECT_EQ(P::IdAtPoint(Ids, FIntPoint(2, 2), FIntPoint(2, 1), FIntPoint(4, 4)), 9);
	EXPECT_EQ(P::IdAtPoint(Ids, FIntPoint(2, 2), FIntPoint(4, 0), FIntPoint(4, 4)), 0);
	EXPECT_EQ(P::IdAtPoint(Ids, FIntPoint(0, 0), FIntPoint(0, 0), FIntPoint(4, 4)), 0);
	EXPECT_EQ(P::IdAtPoint(Ids, FIntPoint(3, 2), FIntPoint(3, 3), FIntPoint(4, 4)), 0);

	const TArray<uint16> Owners = {3, 0};
	EXPECT_EQ(P::OwnerAtPoint(Owners, FIntPoint(2, 1), FIntPoint(0, 0), FIntPoint(2, 1)), 2);
	EXPECT_EQ(P::OwnerAtPoint(Owners, FIntPoint(2, 1), FIntPoint(1, 0), FIntPoint(2, 1)), -1);
	EXPECT_EQ(P::OwnerAtPoint(Owners, FIntPoint(1, 1), FIntPoint(1, 0), FIntPoint(2, 1)), -1);

	const TArray<float> Depth = {500.f};
	EXPECT_EQ(P::DepthAtPoint(Depth, FIntPoint(1, 1), FIntPoint(3, 2), FIntPoint(4, 4)), 500.f);
	EXPECT_EQ(P::DepthAtPoint(Depth, FIntPoint(1, 2), FIntPoint(3, 2), FIntPoint(4, 4)), 0.f);
}

TEST(ZizevaObjectPreviewMaps, Resampling)
{
	const TArray<uint8> Ids = {1, 2, 3, 4};
	EXPECT_EQ(P::ResampleIds(Ids, FIntPoint(2, 2), FIntPoint(4, 4)),
		TArray<uint8>({1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
	EXPECT_EQ(P::ResampleIds(Ids, FIntPoint(2, 2), FIntPoint(2, 2)), Ids);
	EXPECT_EQ(P::ResampleIds(Ids, FIntPoint(2, 2), FIntPoint(1, 1)), TArray<uint8>({1}));
	EXPECT_EQ(P::ResampleIds(Ids, FIntPoint(3, 2), FIntPoint(4, 4)).Num(), 0);
	EXPECT_EQ(P::ResampleIds(Ids, FIntPoint(2, 2), FIntPoint(0, 4)).Num(), 0);

	const TArray<uint16> Owners = {1, 2, 3};
	EXPECT_EQ(P::ResampleOwners(Owners, FIntPoint(3, 1), FIntPoint(2, 1)), TArray<uint16>({1, 2}));
	const TArray<float> Depth = {10.f, 20.f};
	EXPECT_EQ(P::ResampleDepth(Depth, FIntPoint(1, 2), FIntPoint(2, 4)), TArray<float>({10.f, 10.f, 10.f, 10.f, 20.f, 20.f, 20.f, 20.f}));
}

TEST(ZizevaObjectPreviewMaps, OwnerMap)
{
	const TArray<FZizevaPreviewObject> Rows = WallRockGlass();
	// Pixel 0 carries Wall's id, 1 the shared id where the row index map names Rock, 2 the shared id where
	// it names Wall (Wall keeps only its own id's pixels), 3 nothing, 4 a row beyond the list, 5 Glass.
	const TArray<uint8> Ids = {WallId, 255, 255, 0, 255, 0};
	const TArray<uint16> RowIndices = {0, 2, 1, 0, 9, 3};
	EXPECT_EQ(P::BuildOwnerMap(Ids, RowIndices, 6, Rows), TArray<uint16>({1, 2, 0, 0, 0, 3}));
	// Own ids resolve without a row index map.
	EXPECT_EQ(P::BuildOwnerMap(Ids, {}, 6, Rows), TArray<uint16>({1, 0, 0, 0, 0, 0}));
	// Without an id map the row index map decides alone.
	EXPECT_EQ(P::BuildOwnerMap({}, RowIndices, 6, Rows), TArray<uint16>({0, 2, 1, 0, 0, 3}));
	EXPECT_EQ(P::BuildOwnerMap(Ids, RowIndices, 0, Rows).Num(), 0);
	EXPECT_EQ(P::BuildOwnerMap(Ids, RowIndices, 3, Rows), TArray<uint16>({0, 0, 0}));

	// A later row with the same id wins.
	TArray<FZizevaPreviewObject> Twice = Rows;
	Twice.Add(Row(TEXT("Wall2"), WallId, ER::Measured));
	EXPECT_EQ(P::BuildOwnerMap(TArray<uint8>({WallId}), {}, 1, Twice), TArray<uint16>({4}));
}

TEST(ZizevaObjectPreviewMaps, CountsAndBoxSelection)
{
	// Owner 1 fills columns 0..1 of a 4 x 2 map, owner 2 columns 2..3 of the top row, owner 3 one pixel.
	const TArray<uint16> Owners = {1, 1, 2, 2, 1, 1, 0, 3};
	const TArray<int32> Counts = P::CountOwnerPixels(Owners, 2);
	EXPECT_EQ(Counts, TArray<int32>({1, 4, 2}));
	EXPECT_EQ(P::CountOwnerPixels({}, -5), TArray<int32>({0}));

	const TArray<int32> AllCounts = P::CountOwnerPixels(Owners, 3);
	const FIntPoint Size(4, 2);
	EXPECT_EQ(P::OwnersInBox(Owners, Size, FIntRect(0, 0, 2, 2), AllCounts), TArray<int32>({1}));
	// Exactly half of owner 1; a box past the edges is clamped.
	EXPECT_EQ(P::OwnersInBox(Owners, Size, FIntRect(-5, 0, 1, 9), AllCounts), TArray<int32>({1}));
	EXPECT_EQ(P::OwnersInBox(Owners, Size, FIntRect(2, -3, 9, 9), AllCounts), TArray<int32>({2, 3}));
	// A quarter of owner 1 is not enough.
	EXPECT_EQ(P::OwnersInBox(Owners, Size, FIntRect(1, 1, 2, 2), AllCounts).Num(), 0);
	// Owners beyond the counts are not reported.
	EXPECT_EQ(P::OwnersInBox(Owners, Size, FIntRect(0, 0, 4, 2), Counts), TArray<int32>({1, 2}));
	EXPECT_EQ(P::OwnersInBox(Owners, FIntPoint(3, 2), FIntRect(0, 0, 4, 2), AllCounts).Num(), 0);

	// A third of an object is not enough.
	const TArray<uint16> Strip = {1, 1, 1};
	EXPECT_EQ(P::OwnersInBox(Strip, FIntPoint(3, 1), FIntRect(0, 0, 1, 1), P::CountOwnerPixels(Strip, 1)).Num(), 0);
}

TEST(ZizevaObjectPreviewMaps, UnclaimedShare)
{
	const TArray<uint16> Owners = {0, 0, 1, 0};
	const TArray<float> Depth = {500.f, Sky, 500.f, std::numeric_limits<float>::quiet_NaN()};
	const TOptional<float> Share = P::UnclaimedShare(Owners, FIntPoint(2, 2), Depth, FIntPoint(2, 2));
	ASSERT_TRUE(Share.IsSet());
	EXPECT_FLOAT_EQ(Share.GetValue(), 0.25f);
	// A depth map of another size is sampled at the same place.
	const TOptional<float> Coarse = P::UnclaimedShare(Owners, FIntPoint(2, 2), TArray<float>({800.f}), FIntPoint(1, 1));
	ASSERT_TRUE(Coarse.IsSet());
	EXPECT_FLOAT_EQ(Coarse.GetValue(), 0.75f);
	EXPECT_FALSE(P::UnclaimedShare(Owners, FIntPoint(2, 2), {}, FIntPoint(0, 0)).IsSet());
	EXPECT_FALSE(P::UnclaimedShare(Owners, FIntPoint(3, 2), Depth, FIntPoint(2, 2)).IsSet());
}

TEST(ZizevaObjectPreviewMaps, DepthRange)
{
	const TArray<float> Depth = {100.f, 1000.f, 10000.f, Sky, 0.f};
	FZizevaDepthRange Range = P::DepthRange(Depth, {}, 4);
	EXPECT_EQ(Range.Near, 100.f);
	EXPECT_EQ(Range.Far, 10000.f);
	EXPECT_EQ(Range.Histogram, TArray<float>({1.f, 0.f, 1.f, 1.f}));
	EXPECT_EQ(P::DepthRange(Depth, {}, 0).Histogram.Num(), 0);

	TArray<FZizevaPreviewObject> Rows = {
		Row(TEXT("Near"), 1, ER::Measured, 0.1f, 0.1f, 50.f),
		Row(TEXT("Far"), 2, ER::Measured, 0.1f, 0.1f, 100000.f),
		Row(TEXT("Unknown"), 3, ER::Measured, 0.1f, 0.1f, 0.f),
	};
	Rows[1].bDepthFromBounds = true;
	Range = P::DepthRange({}, Rows, 48);
	EXPECT_EQ(Range.Near, 50.f);
	EXPECT_EQ(Range.Far, 100000.f);
	EXPECT_EQ(Range.Histogram.Num(), 0);

	Range = P::DepthRange(TArray<float>({Sky, -1.f}), {}, 48);
	EXPECT_EQ(Range.Near, 0.f);
	EXPECT_EQ(Range.Far, 0.f);
	EXPECT_EQ(Range.Histogram.Num(), 0);

	// A single depth still makes a range.
	Range = P::DepthRange(TArray<float>({400.f, 400.f}), {}, 3);
	EXPECT_EQ(Range.Near, 400.f);
	EXPECT_FLOAT_EQ(Range.Far, 404.f);
	EXPECT_EQ(Range.Histogram, TArray<float>({1.f, 0.f, 0.f}));
}

TEST(ZizevaObjectPreviewMaps, NaturalBreaks)
{
	const TArray<float> Seven = {9.1f, 1.0f, 5.2f, 1.1f, 9.0f, 1.2f, 5.0f};
	TArray<float> EqualWeights;
	EqualWeights.Init(1.f, 7);
	EXPECT_EQ(P::NaturalBreaks(Seven, EqualWeights, 3), TArray<float>({1.2f, 5.2f}));
	EXPECT_EQ(P::NaturalBreaks(TArray<float>({1.f, 2.f, 3.f, 10.f}), TArray<float>({1.f, 1.f, 100.f, 1.f}), 2), TArray<float>({3.f}));
	EXPECT_EQ(P::NaturalBreaks(TArray<float>({4.f, 4.f, 7.f}), TArray<float>({1.f, 1.f, 1.f}), 3), TArray<float>({4.f}));
	EXPECT_EQ(P::NaturalBreaks(TArray<float>({4.f, 4.f}), TArray<float>({1.f, 1.f}), 3).Num(), 0);
	// A zero weight drops its value, and so do values or weights that are not numbers.
	const float NaN = std::numeric_limits<float>::quiet_NaN();
	EXPECT_EQ(P::NaturalBreaks(TArray<float>({1.f, 50.f, 2.f, NaN, 3.f}), TArray<float>({1.f, 0.f, 1.f, 1.f, NaN}), 3), TArray<float>({1.f}));
	EXPECT_EQ(P::NaturalBreaks(Seven, EqualWeights, 1).Num(), 0);
	EXPECT_EQ(P::NaturalBreaks(Seven, TArray<float>({1.f}), 3).Num(), 0);
}

TEST(ZizevaObjectPreviewMaps, DepthBands)
{
	FZizevaPreviewObject Hidden = Row(TEXT("Hidden"), 0, ER::NoPixels, 0.f, 0.01f, 50.f);
	Hidden.bDepthFromBounds = true;
	const TArray<FZizevaPreviewObject> Rows = {
		Row(TEXT("Cup"), 1, ER::Measured, 0.05f, 0.05f, 100.f),
		Row(TEXT("Table"), 2, ER::Measured, 0.2f, 0.2f, 120.f),
		Row(TEXT("House"), 3, ER::Measured, 0.3f, 0.3f, 2000.f),
		Row(TEXT("Tree"), 4, ER::Measured, 0.1f, 0.1f, 2400.f),
		Row(TEXT("Hill"), 5, ER::Measured, 0.3f, 0.3f, 100000.f),
		Hidden,
	};
	const TArray<FVector2f> Bands = P::DepthBands(Rows, 90.f, 120000.f);
	ASSERT_EQ(Bands.Num(), 3);
	EXPECT_EQ(Bands[0].X, 90.f);
	EXPECT_EQ(Bands[2].Y, 120000.f);
	EXPECT_EQ(Bands[0].Y, Bands[1].X);
	EXPECT_EQ(Bands[1].Y, Bands[2].X);
	EXPECT_GT(Bands[0].Y, 120.f);
	EXPECT_LT(Bands[0].Y, 2000.f);
	EXPECT_GT(Bands[1].Y, 2400.f);
	EXPECT_LT(Bands[1].Y, 100000.f);
	// The split sits at the geometric middle of the neighbouring depths.
	EXPECT_NEAR(Bands[0].Y, std::sqrt(120.0 * 2000.0), 0.05);

	const TArray<FVector2f> CupOnly = P::DepthBands(TArray<FZizevaPreviewObject>({Rows[0]}), 90.f, 120000.f);
	ASSERT_EQ(CupOnly.Num(), 1);
	EXPECT_EQ(CupOnly[0], FVector2f(90.f, 120000.f));
	EXPECT_EQ(P::DepthBands(TArray<FZizevaPreviewObject>({Hidden}), 90.f, 120000.f).Num(), 0);
	EXPECT_EQ(P::DepthBands(Rows, 500.f, 500.f).Num(), 0);
	EXPECT_EQ(P::DepthBands(Rows, 0.f, 500.f).Num(), 0);
	EXPECT_EQ(P::DepthBands(Rows, 10.f, std::numeric_limits<float>::infinity()).Num(), 0);

	// Depths outside near..far are clamped into it, and every band stays inside.
	const TArray<FVector2f> Narrow = P::DepthBands(Rows, 1000.f, 3000.f);
	ASSERT_GT(Narrow.Num(), 0);
	EXPECT_EQ(Narrow[0].X, 1000.f);
	EXPECT_EQ(Narrow.Last().Y, 3000.f);
	for (const FVector2f& Band : Narrow)
	{
		EXPECT_LE(Band.X, Band.Y);
	}
}

TEST(ZizevaObjectPreviewMaps, LogarithmicScale)
{
	EXPECT_FLOAT_EQ(P::DepthToUnit(1000.f, 100.f, 10000.f), 0.5f);
	EXPECT_NEAR(P::UnitToDepth(0.25f, 100.f, 10000.f), 316.2278f, 0.001f);
	EXPECT_FLOAT_EQ(P::DepthToUnit(10.f, 100.f, 10000.f), 0.f);
	EXPECT_FLOAT_EQ(P::DepthToUnit(1e9f, 100.f, 10000.f), 1.f);
	EXPECT_FLOAT_EQ(P::UnitToDepth(2.f, 100.f, 10000.f), 10000.f);
	EXPECT_EQ(P::DepthToUnit(1000.f, 100.f, 100.f), 0.f);
	EXPECT_EQ(P::UnitToDepth(0.5f, -1.f, 100.f), -1.f);
	for (const float Depth : {100.f, 250.f, 999.f, 5000.f, 10000.f})
	{
		EXPECT_NEAR(P::UnitToDepth(P::DepthToUnit(Depth, 100.f, 10000.f), 100.f, 10000.f), Depth, Depth * 1e-5f);
	}
}
