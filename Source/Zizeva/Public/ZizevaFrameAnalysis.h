// Numbers that tell frames apart: the mean luma of a picture, a 64-bit perceptual hash of its coarse
// structure, and the Hamming distance between two hashes.
#pragma once

#include "CoreMinimal.h"

namespace ZizevaFrameAnalysis
{
	/** The mean of 0.299 R + 0.587 G + 0.114 B over all pixels (0 to 255); -1 for an empty view. Alpha is ignored. */
	ZIZEVA_API float MeanLuma(TArrayView<const FColor> Pixels);

	/**
	 * A 64-bit hash of the lowest 8 × 8 cosine frequencies of the picture's 32 × 32 luma grid: bit 63 - (8u + v)
	 * is set when coefficient (u, v) lies above the median of the 63 coefficients other than (0, 0). Pixels run
	 * row by row from the top. False, with OutHash untouched, when the width or height is below 1 or the pixel
	 * count is not width × height.
	 */
	ZIZEVA_API bool PerceptualHash(TArrayView<const FColor> Pixels, UE::Math::TIntPoint<int> Size, uint64& OutHash);

	/** The number of bits in which two hashes differ, 0 to 64. */
	ZIZEVA_API int HammingDistance(uint64 A, uint64 B);
}
