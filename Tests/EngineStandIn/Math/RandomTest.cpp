// The global random functions: RandInit seeds what Rand, FRand and RandRange draw, SRandInit what SRand draws,
// each apart from the other, and every draw stays in its range; FRand's takes in both of its ends.
#include "CoreMinimal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{
	/** A few draws of each function RandInit seeds. */
	std::vector<double> DrawAfterRandInit(int32 Seed)
	{
		FMath::RandInit(Seed);
		std::vector<double> Draws;
		for (int32 Index = 0; Index < 8; ++Index)
		{
			Draws.push_back(FMath::Rand());
			Draws.push_back(FMath::FRand());
			Draws.push_back(FMath::RandRange(-1.0f, 1.0f));
			Draws.push_back(FMath::RandRange(0, 1000000));
		}
		return Draws;
	}

	std::vector<float> DrawAfterSRandInit(int32 Seed)
	{
		FMath::SRandInit(Seed);
		std::vector<float> Draws;
		for (int32 Index = 0; Index < 8; ++Index)
		{
			Draws.push_back(FMath::SRand());
		}
		return Draws;
	}
}

TEST(Random, TheSameSeedGivesTheSameDrawsAndAnotherSeedOthers)
{
	EXPECT_EQ(DrawAfterRandInit(1234), DrawAfterRandInit(1234));
	EXPECT_NE(DrawAfterRandInit(1234), DrawAfterRandInit(1235));
	EXPECT_EQ(DrawAfterSRandInit(99), DrawAfterSRandInit(99));
	EXPECT_NE(DrawAfterSRandInit(99), DrawAfterSRandInit(100));
}

TEST(Random, SRandIsSeededApartFromRand)
{
	const std::vector<float> Seeded = DrawAfterSRandInit(5);
	// Draws and seeds of the other generator in between change nothing of what SRand draws next.
	FMath::SRandInit(5);
	std::vector<float> Interleaved;
	for (int32 Index = 0; Index < 8; ++Index)
	{
		FMath::RandInit(Index);
		(void)FMath::Rand();
		(void)FMath::FRand();
		Interleaved.push_back(FMath::SRand());
	}
	EXPECT_EQ(Interleaved, Seeded);

	// And SRand's draws change nothing of what Rand draws.
	FMath::RandInit(8);
	const int32 First = FMath::Rand();
	FMath::RandInit(8);
	FMath::SRandInit(3);
	(void)FMath::SRand();
	EXPECT_EQ(FMath::Rand(), First);
}

TEST(Random, EachDrawStaysInItsRange)
{
	FMath::RandInit(77);
	FMath::SRandInit(77);
	bool bHighHalf = false;
	for (int32 Index = 0; Index < 10000; ++Index)
	{
		const int32 Value = FMath::Rand();
		ASSERT_GE(Value, 0);
		ASSERT_LE(Value, RAND_MAX);
		bHighHalf |= Value > RAND_MAX / 2;
		// FRand may give 1 itself (see below); SRand stays below it.
		const float Unit = FMath::FRand();
		ASSERT_GE(Unit, 0.0f);
		ASSERT_LE(Unit, 1.0f);
		const float Seeded = FMath::SRand();
		ASSERT_GE(Seeded, 0.0f);
		ASSERT_LT(Seeded, 1.0f);
		const float Signed = FMath::RandRange(-1.0f, 1.0f);
		ASSERT_GE(Signed, -1.0f);
		ASSERT_LE(Signed, 1.0f);
	}
	EXPECT_TRUE(bHighHalf) << "Rand reaches the upper half of its range";
}

// FRand is one draw of Rand over the low bits a float holds: the draw whose bits are all set gives 1 exactly, and
// FRandRange its upper end, as the one with none set gives 0 and the lower end. Each case is a seed whose draw after
// Skip others has those bits.
TEST(Random, FRandGivesBothEndsOfItsRange)
{
	constexpr int32 RandMax = 0x00ffffff < RAND_MAX ? 0x00ffffff : RAND_MAX;
	struct FCase
	{
		int32 Seed;
		int32 Skip;
		int32 Bits;
		float Unit;
		float InRange;
	};
	const FCase Cases[] = {
		{ 1038307, 22, RandMax, 1.0f, 6.0f },
		{ 194552, 25, 0, 0.0f, -2.0f },
	};
	const auto SeedAndSkip = [](const FCase& Case)
	{
		FMath::RandInit(Case.Seed);
		for (int32 Index = 0; Index < Case.Skip; ++Index)
		{
			(void)FMath::Rand();
		}
	};
	for (const FCase& Case : Cases)
	{
		SeedAndSkip(Case);
		ASSERT_EQ(FMath::Rand() & RandMax, Case.Bits) << "seed " << Case.Seed << " no longer draws the bits this case needs";
		SeedAndSkip(Case);
		EXPECT_EQ(FMath::FRand(), Case.Unit) << "seed " << Case.Seed;
		SeedAndSkip(Case);
		EXPECT_EQ(FMath::FRandRange(-2.0f, 6.0f), Case.InRange) << "seed " << Case.Seed;
	}
}
