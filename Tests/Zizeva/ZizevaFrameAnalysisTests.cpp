/*
 * Checks the mean brightness and the 64-bit perceptual hash of a frame against values worked out
 * by hand and against slow, plain computations of the same definitions. Pictures are generated
 * from fixed seeds, so a failure can be repeated. They are held in vectors and handed over as
 * views, with HashOf wrapping the hash call for sizes that must be accepted. The reference hash
 * and the module's must agree bit for bit, so a change to the weights, the grid, the transform or
 * the bit order has to be made on both sides.
 */
#include "ZizevaFrameAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace ZizevaFrameAnalysis;

namespace
{
	std::vector<FColor> Flat(int32 Count, FColor Color)
	{
		return std::vector<FColor>(Count, Color);
	}

	// The view does not own its pixels, so the vector must outlive it. A temporary such as
	// View(Flat(...)) is fine as an argument, since it lives until the full call expression ends,
	// but such a view must not be stored.
	TArrayView<const FColor> View(const std::vector<FColor>& Pixels)
	{
		return TArrayView<const FColor>(Pixels.data(), static_cast<int32>(Pixels.size()));
	}

	/** 64 × 64 pixels in 8 × 8 flat grey blocks; the levels come from a 32-bit linear congruential stream. */
	std::vector<FColor> BlockPicture(uint32 Seed, int32 Raise = 0)
	{
		uint32 X = Seed;
		uint8 Levels[8][8];
		for (int32 BlockRow = 0; BlockRow < 8; ++BlockRow)
		{
			for (int32 BlockColumn = 0; BlockColumn < 8; ++BlockColumn)
			{
				X = X * 196314165u + 907633515u;
				// X >> 9 leaves 23 bits, so the scaled part runs from 0 to 170 and the level from
				// 30 to 200. Seed 1 gives X = 1103947680 first, then 2156147 after the shift, 43
				// after scaling and a level of 73. Raise is added unclamped: 12 reaches 212 at
				// most, but more than 55 could wrap the byte.
				Levels[BlockRow][BlockColumn] = static_cast<uint8>(30 + (171ull * (X >> 9)) / (1ull << 23) + Raise);
			}
		}
		std::vector<FColor> Pixels;
		for (int32 Y = 0; Y < 64; ++Y)
		{
			for (int32 Column = 0; Column < 64; ++Column)
			{
				const uint8 Level = Levels[Y / 8][Column / 8];
				Pixels.push_back(FColor(Level, Level, Level, 255));
			}
		}
		return Pixels;
	}

	uint64 HashOf(const std::vector<FColor>& Pixels, int32 Width, int32 Height)
	{
		uint64 Hash = 0;
		// EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
		// value. After a refusal the caller goes on with hash 0.
		EXPECT_TRUE(PerceptualHash(View(Pixels), FIntPoint(Width, Height), Hash));
		return Hash;
	}

	/** The hash computed pixel by pixel from its definition, to check the module's faster grid against. */
	uint64 ReferenceHash(const std::vector<FColor>& Pixels, int64 Width, int64 Height)
	{
		double Grid[32][32];
		for (int64 Y = 0; Y < 32; ++Y)
		{
			const int64 R0 = Y * Height / 32;
			// A cell covers at least one row even when the picture is lower than the grid. With
			// height 5 and Y = 0 both bounds come to 0, and the max makes the end 1; without it
			// the cell would be empty and its mean a division by zero. Neighbouring cells then
			// share a row. Columns follow the same rule.
			const int64 R1 = std::max((Y + 1) * Height / 32, R0 + 1);
			for (int64 X = 0; X < 32; ++X)
			{
				const int64 C0 = X * Width / 32;
				const int64 C1 = std::max((X + 1) * Width / 32, C0 + 1);
				double Sum = 0.0;
				for (int64 Row = R0; Row < R1; ++Row)
				{
					for (int64 Column = C0; Column < C1; ++Column)
					{
						const FColor& P = Pixels[Row * Width + Column];
						Sum += 0.299 * P.R + 0.587 * P.G + 0.114 * P.B;
					}
				}
				Grid[Y][X] = Sum / static_cast<double>((R1 - R0) * (C1 - C0));
			}
		}
		double Coefficients[64];
		for (int32 U = 0; U < 8; ++U)
		{
			for (int32 V = 0; V < 8; ++V)
			{
				double Sum = 0.0;
				for (int32 Y = 0; Y < 32; ++Y)
				{
					for (int32 X = 0; X < 32; ++X)
					{
						// The lowest 8 × 8 frequencies of a two-dimensional DCT-II, U down and V
						// across, without the usual scale factors. Those factors treat row and
						// column 0 differently, so adding them would change which coefficients
						// exceed the median.
						Sum += Grid[Y][X] * std::cos(U * M_PI / 32 * (Y + 0.5)) * std::cos(V * M_PI / 32 * (X + 0.5));
					}
				}
				Coefficients[U * 8 + V] = Sum;
			}
		}
		// The first coefficient is the sum of the grid, that is the overall brightness, and would
		// pull the threshold with it. Of the 63 others, sorted, index 31 is the median, with 31 on
		// either side.
		std::vector<double> Others(Coefficients + 1, Coefficients + 64);
		std::sort(Others.begin(), Others.end());
		uint64 Hash = 0;
		for (int32 K = 0; K < 64; ++K)
		{
			// Strictly greater, so ties give 0 bits. The first coefficient is left out of the
			// median but still gets its own bit, the highest one; K = 63 ends up in bit 0.
			if (Coefficients[K] > Others[31])
			{
				Hash |= uint64(1) << (63 - K);
			}
		}
		return Hash;
	}

	std::vector<FColor> RandomPicture(int32 Width, int32 Height, uint32 Seed)
	{
		std::mt19937 Random(Seed);
		std::vector<FColor> Pixels;
		// Smooth gradients plus noise, so that the coarse structure decides the hash.
		for (int32 Y = 0; Y < Height; ++Y)
		{
			for (int32 X = 0; X < Width; ++X)
			{
				const int32 Noise = static_cast<int32>(Random() % 40);
				// Base reaches at most 149 + 59 + 30 = 238, and noise adds up to 39, so the sum
				// can pass 255 and is clamped before the cast. Alpha is random, which makes a use
				// of it show up as a mismatch.
				const int32 Base = (X * 150) / Width + (Y * 60) / Height + ((X / 7 + Y / 5 + static_cast<int32>(Seed)) % 3) * 15;
				Pixels.push_back(FColor(static_cast<uint8>(std::min(255, Base + Noise)), static_cast<uint8>(std::min(255, Base / 2 + Noise)),
					static_cast<uint8>(std::min(255, 255 - Base)), static_cast<uint8>(Random() % 256)));
			}
		}
		return Pixels;
	}

	TEST(FrameAnalysisMeanLuma, WeightedMeanOfAllPixels)
	{
		struct FCase
		{
			const char* Name;
			std::vector<FColor> Pixels;
			float Expected;
		};
		std::vector<FColor> HalfAndHalf = Flat(8, FColor(0, 0, 0));
		HalfAndHalf.resize(16, FColor(255, 255, 255));
		// The pure colours give the weights one by one: 0.299 * 255 = 76.245 for red. The empty
		// view gives -1, a value no real mean can take.
		const FCase Cases[] = {
			{"black", Flat(16, FColor(0, 0, 0)), 0.0f},
			{"white", Flat(16, FColor(255, 255, 255)), 255.0f},
			{"grey", Flat(16, FColor(100, 100, 100)), 100.0f},
			{"pure red", Flat(16, FColor(255, 0, 0)), 76.245f},
			{"pure green", Flat(16, FColor(0, 255, 0)), 149.685f},
			{"pure blue", Flat(16, FColor(0, 0, 255)), 29.07f},
			{"alpha is ignored", Flat(16, FColor(100, 100, 100, 0)), 100.0f},
			{"half black, half white", HalfAndHalf, 127.5f},
			{"empty", {}, -1.0f},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			EXPECT_NEAR(MeanLuma(View(Case.Pixels)), Case.Expected, 0.01);
		}
	}

	TEST(FrameAnalysisMeanLuma, MatchesThePixelByPixelSumOnALargeFrame)
	{
		const std::vector<FColor> Pixels = RandomPicture(1920, 1080, 7);
		double Sum = 0.0;
		for (const FColor& P : Pixels)
		{
			Sum += 0.299 * P.R + 0.587 * P.G + 0.114 * P.B;
		}
		// The sum over about two million pixels goes far beyond 2^24, where a float can no longer
		// hold each whole number, so the tight tolerance also tests how the module accumulates.
		EXPECT_NEAR(MeanLuma(View(Pixels)), Sum / static_cast<double>(Pixels.size()), 1e-3);
	}

	TEST(FrameAnalysisHash, TellsNearCopiesFromDifferentPictures)
	{
		const std::vector<FColor> Base = BlockPicture(1);
		const uint64 BaseHash = HashOf(Base, 64, 64);
		EXPECT_NE(BaseHash, 0u);

		const std::vector<FColor> Copy = Base;
		EXPECT_EQ(HammingDistance(HashOf(Copy, 64, 64), BaseHash), 0);
		// Raising each pixel by 12 changes the mean but, apart from rounding, no other
		// coefficient, so hardly a bit may flip. Another seed gives other blocks and must land
		// well apart.
		EXPECT_LT(HammingDistance(HashOf(BlockPicture(1, 12), 64, 64), BaseHash), 5);
		EXPECT_GT(HammingDistance(HashOf(BlockPicture(2), 64, 64), BaseHash), 15);
	}

	TEST(FrameAnalysisHash, SmallFlatAndBlackPictures)
	{
		// For flat grey only acceptance is checked: its higher coefficients are zero in theory and
		// rounding residue in practice, so their bits carry no meaning. Black gives exact zeros,
		// none above the median, hence hash 0; the preset value shows that the 0 was written.
		uint64 Hash = 0x5555;
		EXPECT_TRUE(PerceptualHash(View(Flat(16 * 9, FColor(90, 90, 90))), FIntPoint(16, 9), Hash));
		EXPECT_TRUE(PerceptualHash(View(Flat(1, FColor(90, 90, 90))), FIntPoint(1, 1), Hash));

		Hash = 0x5555;
		EXPECT_TRUE(PerceptualHash(View(Flat(64 * 48, FColor(0, 0, 0))), FIntPoint(64, 48), Hash));
		EXPECT_EQ(Hash, 0u);
	}

	TEST(FrameAnalysisHash, RefusesSizesThatDoNotMatchThePixels)
	{
		const std::vector<FColor> Base = BlockPicture(1);
		struct FCase
		{
			const char* Name;
			TArrayView<const FColor> Pixels;
			FIntPoint Size;
		};
		// -64 × -64 is 4096, the number of pixels, so comparing the product alone would accept it;
		// each side must be positive. 63 × 65 is 4095, one less than the view holds, and a near
		// miss is refused as well.
		const FCase Cases[] = {
			{"4096 pixels as 32 × 32", View(Base), FIntPoint(32, 32)},
			{"empty view, 0 × 0", TArrayView<const FColor>(), FIntPoint(0, 0)},
			{"width 0", View(Base), FIntPoint(0, 4096)},
			{"height 0", View(Base), FIntPoint(4096, 0)},
			{"negative sizes whose product matches", View(Base), FIntPoint(-64, -64)},
			{"a product that overflows 32 bits", View(Base), FIntPoint(65536, 65536)},
			{"one pixel too many", View(Base), FIntPoint(63, 65)},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			// A refusal must leave the output as it was, which this preset value makes visible.
			uint64 Hash = 0x1234;
			EXPECT_FALSE(PerceptualHash(Case.Pixels, Case.Size, Hash));
			EXPECT_EQ(Hash, 0x1234u);
		}
	}

	TEST(FrameAnalysisHash, AgreesWithThePixelByPixelDefinition)
	{
		// Sizes below, at and above the grid, and ones that do not divide by 32.
		const FIntPoint Sizes[] = {{7, 5}, {31, 33}, {32, 32}, {45, 37}, {100, 64}, {333, 187}, {1920, 1080}};
		uint32 Seed = 11;
		for (const FIntPoint& Size : Sizes)
		{
			SCOPED_TRACE(testing::Message() << Size.X << " × " << Size.Y);
			const std::vector<FColor> Pixels = RandomPicture(Size.X, Size.Y, Seed++);
			EXPECT_EQ(HashOf(Pixels, Size.X, Size.Y), ReferenceHash(Pixels, Size.X, Size.Y));
		}
	}

	TEST(FrameAnalysisHash, HammingDistanceCountsDifferingBits)
	{
		EXPECT_EQ(HammingDistance(0, ~0ull), 64);
		// 10 is 1010 and 8 is 1000 in binary, so one bit differs. The next pair differs only in
		// bit 63, which a 32-bit count would miss.
		EXPECT_EQ(HammingDistance(10, 8), 1);
		EXPECT_EQ(HammingDistance(0x8000000000000001ull, 1), 1);
		EXPECT_EQ(HammingDistance(0xF0F0ull, 0xF0F0ull), 0);
	}
}
