#include "ZizevaFrameAnalysis.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ZizevaFrameAnalysis
{
	namespace
	{
		constexpr double LumaR = 0.299;
		constexpr double LumaG = 0.587;
		constexpr double LumaB = 0.114;

		constexpr int32 GridSize = 32;
		constexpr int32 FrequencyCount = 8;
		constexpr double PiOverGrid = 0.09817477042468103;

		static_assert(std::endian::native == std::endian::little, "The channel lanes below read FColor words in little-endian order");

		/** Per-channel sums of a run of pixels; the luma of the run is the weighted sum of the three. */
		struct FChannelSums
		{
			uint64 R = 0;
			uint64 G = 0;
			uint64 B = 0;

			void AddRun(const FColor* Pixels, int64 Count)
			{
				// Two pixels per 64-bit word, each channel widened to a 16-bit lane: B and R from the even bytes, G and
				// A from the odd ones (an FColor is B, G, R, A in memory). A lane holds 256 additions of 255 exactly.
				constexpr uint64 LaneMask = 0x00FF00FF00FF00FFull;
				constexpr int64 WordsPerBatch = 256;
				while (Count >= 2)
				{
					const int64 Words = FMath::Min<int64>(Count / 2, WordsPerBatch);
					uint64 EvenLanes = 0;
					uint64 OddLanes = 0;
					for (int64 Index = 0; Index < Words; ++Index)
					{
						uint64 Word;
						std::memcpy(&Word, Pixels + 2 * Index, sizeof(Word));
						EvenLanes += Word & LaneMask;
						OddLanes += (Word >> 8) & LaneMask;
					}
					B += (EvenLanes & 0xFFFF) + ((EvenLanes >> 32) & 0xFFFF);
					R += ((EvenLanes >> 16) & 0xFFFF) + (EvenLanes >> 48);
					G += (OddLanes & 0xFFFF) + ((OddLanes >> 32) & 0xFFFF);
					Pixels += 2 * Words;
					Count -= 2 * Words;
				}
				if (Count == 1)
				{
					B += Pixels->B;
					G += Pixels->G;
					R += Pixels->R;
				}
			}

			double Luma() const
			{
				return LumaR * static_cast<double>(R) + LumaG * static_cast<double>(G) + LumaB * static_cast<double>(B);
			}
		};

		/** First source row or column of grid cell Cell; Extent is the picture's height or width. */
		int64 BandStart(int32 Cell, int64 Extent)
		{
			return Cell * Extent / GridSize;
		}

		/** One past the last source row or column of grid cell Cell: at least one past its start. */
		int64 BandEnd(int32 Cell, int64 Extent)
		{
			return FMath::Max((Cell + 1) * Extent / GridSize, BandStart(Cell, Extent) + 1);
		}
	}

	float MeanLuma(TArrayView<const FColor> Pixels)
	{
		if (Pixels.IsEmpty())
		{
			return -1.0f;
		}
		// The sum of the pixels' lumas, taken as the weighted sum of exact integer channel sums.
		FChannelSums Sums;
		Sums.AddRun(Pixels.GetData(), Pixels.Num());
		return static_cast<float>(Sums.Luma() / static_cast<double>(Pixels.Num()));
	}

	bool PerceptualHash(TArrayView<const FColor> Pixels, UE::Math::TIntPoint<int> Size, uint64& OutHash)
	{
		if (Size.X < 1 || Size.Y < 1 || static_cast<int64>(Size.X) * static_cast<int64>(Size.Y) != static_cast<int64>(Pixels.Num()))
		{
			return false;
		}
		const int64 Width = Size.X;
		const int64 Height = Size.Y;

		// The 32 × 32 grid of mean lumas over whole-pixel rectangles. A picture at least 32 pixels wide and high is
		// read once in adjacent bands; a smaller one repeats pixels over neighbouring cells.
		int64 ColumnStart[GridSize];
		int64 ColumnEnd[GridSize];
		for (int32 X = 0; X < GridSize; ++X)
		{
			ColumnStart[X] = BandStart(X, Width);
			ColumnEnd[X] = BandEnd(X, Width);
		}
		double Grid[GridSize][GridSize];
		for (int32 Y = 0; Y < GridSize; ++Y)
		{
			const int64 RowStart = BandStart(Y, Height);
			const int64 RowEnd = BandEnd(Y, Height);
			FChannelSums Cells[GridSize];
			for (int64 Row = RowStart; Row < RowEnd; ++Row)
			{
				const FColor* RowPixels = Pixels.GetData() + Row * Width;
				for (int32 X = 0; X < GridSize; ++X)
				{
					Cells[X].AddRun(RowPixels + ColumnStart[X], ColumnEnd[X] - ColumnStart[X]);
				}
			}
			for (int32 X = 0; X < GridSize; ++X)
			{
				Grid[Y][X] = Cells[X].Luma() / static_cast<double>((RowEnd - RowStart) * (ColumnEnd[X] - ColumnStart[X]));
			}
		}

		double Cosine[FrequencyCount][GridSize];
		for (int32 U = 0; U < FrequencyCount; ++U)
		{
			for (int32 K = 0; K < GridSize; ++K)
			{
				Cosine[U][K] = FMath::Cos(U * PiOverGrid * (K + 0.5));
			}
		}

		// The unnormalised DCT-II restricted to the 8 × 8 lowest frequencies: along the rows, then down the columns.
		double RowPass[GridSize][FrequencyCount];
		for (int32 Y = 0; Y < GridSize; ++Y)
		{
			for (int32 V = 0; V < FrequencyCount; ++V)
			{
				double Sum = 0.0;
				for (int32 X = 0; X < GridSize; ++X)
				{
					Sum += Grid[Y][X] * Cosine[V][X];
				}
				RowPass[Y][V] = Sum;
			}
		}
		double Coefficients[FrequencyCount][FrequencyCount];
		for (int32 U = 0; U < FrequencyCount; ++U)
		{
			for (int32 V = 0; V < FrequencyCount; ++V)
			{
				double Sum = 0.0;
				for (int32 Y = 0; Y < GridSize; ++Y)
				{
					Sum += Cosine[U][Y] * RowPass[Y][V];
				}
				Coefficients[U][V] = Sum;
			}
		}

		// The median of the 63 coefficients other than the zero frequency: the 32nd smallest.
		constexpr int32 MedianCount = FrequencyCount * FrequencyCount - 1;
		double Others[MedianCount];
		for (int32 K = 1; K < FrequencyCount * FrequencyCount; ++K)
		{
			Others[K - 1] = Coefficients[K / FrequencyCount][K % FrequencyCount];
		}
		std::nth_element(Others, Others + MedianCount / 2, Others + MedianCount);
		const double Median = Others[MedianCount / 2];

		// Bit 63 - k for coefficient k = 8u + v; the zero frequency is compared too and decides the top bit.
		uint64 Hash = 0;
		for (int32 K = 0; K < FrequencyCount * FrequencyCount; ++K)
		{
			if (Coefficients[K / FrequencyCount][K % FrequencyCount] > Median)
			{
				Hash |= uint64(1) << (63 - K);
			}
		}
		OutHash = Hash;
		return true;
	}

	int HammingDistance(uint64 A, uint64 B)
	{
		return std::popcount(A ^ B);
	}
}
