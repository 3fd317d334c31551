// TBitArray: bits packed into words that grow, shrink, compare and count like the engine's.
#include "Containers/BitArray.h"

#include <gtest/gtest.h>

TEST(BitArray, GrowsShrinksAndCountsAcrossWordBoundaries)
{
	TBitArray<> Bits(false, 33);
	EXPECT_EQ(Bits.Num(), 33);
	EXPECT_FALSE(Bits.Contains(true));
	EXPECT_EQ(Bits.Find(true), INDEX_NONE);

	Bits[0] = true;
	Bits[31] = true;
	Bits[32] = true;
	EXPECT_TRUE(Bits[31]);
	EXPECT_FALSE(Bits[30]);
	EXPECT_EQ(Bits.CountSetBits(), 3);
	EXPECT_EQ(Bits.CountSetBits(1, 32), 1);
	EXPECT_EQ(Bits.Find(true), 0);

	EXPECT_EQ(Bits.Add(true, 40), 33);
	EXPECT_EQ(Bits.Num(), 73);
	EXPECT_EQ(Bits.CountSetBits(), 43);

	// Shrinking drops the bits past the end, so growing again brings back the value asked for.
	Bits.SetNum(32, false);
	Bits.SetNum(64, false);
	EXPECT_EQ(Bits.CountSetBits(), 2);
	EXPECT_FALSE(Bits[32]);

	Bits.Reset();
	EXPECT_TRUE(Bits.IsEmpty());
	EXPECT_EQ(Bits.Add(true), 0);
	EXPECT_TRUE(Bits[0]);
}

TEST(BitArray, EqualWhenLengthAndBitsAgree)
{
	TBitArray<> A(true, 5);
	TBitArray<> B;
	for (int32 Index = 0; Index < 5; ++Index)
	{
		B.Add(true);
	}
	EXPECT_EQ(A, B);
	B[4] = false;
	EXPECT_NE(A, B);
	B[4] = A[0];
	EXPECT_EQ(A, B);
	EXPECT_NE(A, TBitArray<>(true, 6));
	EXPECT_TRUE(TBitArray<>(false, 6).Contains(false));
}
