#include "Math/UnrealMathUtility.h"

#include <cstdlib>
#include <mutex>
#include <random>

namespace
{
	std::mutex GRandomMutex;

	std::mt19937& Generator()
	{
		static std::mt19937 Engine(0x5EEDu);
		return Engine;
	}

	std::mt19937& SeededGenerator()
	{
		static std::mt19937 Engine(0x5EEDu);
		return Engine;
	}

	/** 24 random bits of the generator as a float: every value is exactly representable and strictly below 1. */
	float UnitOf(std::mt19937& Engine)
	{
		return static_cast<float>(Engine() >> 8) * (1.0f / 16777216.0f);
	}
}

void FMath::RandInit(int32 Seed)
{
	std::lock_guard<std::mutex> Lock(GRandomMutex);
	Generator().seed(static_cast<uint32>(Seed));
}

int32 FMath::Rand()
{
	// The C library's RAND_MAX is one less than a power of two (2^31 here, 2^15 on Windows): the low bits are uniform.
	std::lock_guard<std::mutex> Lock(GRandomMutex);
	return static_cast<int32>(Generator()() % (static_cast<uint32>(RAND_MAX) + 1u));
}

void FMath::SRandInit(int32 Seed)
{
	std::lock_guard<std::mutex> Lock(GRandomMutex);
	SeededGenerator().seed(static_cast<uint32>(Seed));
}

float FMath::SRand()
{
	std::lock_guard<std::mutex> Lock(GRandomMutex);
	return UnitOf(SeededGenerator());
}

float FMath::FRand()
{
	// A draw of Rand over the largest of its values that a float's mantissa holds (24 bits; RAND_MAX where it has
	// fewer, 15 bits on Windows): both ends come out, 0 and 1 alike.
	constexpr int32 RandMax = 0x00ffffff < RAND_MAX ? 0x00ffffff : RAND_MAX;
	return static_cast<float>(Rand() & RandMax) / static_cast<float>(RandMax);
}

int32 FMath::RandHelper(int32 A)
{
	return A > 0 ? static_cast<int32>(RandHelper64(A)) : 0;
}

int64 FMath::RandHelper64(int64 A)
{
	if (A <= 0)
	{
		return 0;
	}
	std::lock_guard<std::mutex> Lock(GRandomMutex);
	std::uniform_int_distribution<int64> Distribution(0, A - 1);
	return Distribution(Generator());
}

int32 FMath::RandRange(int32 Min, int32 Max)
{
	return static_cast<int32>(RandRange(static_cast<int64>(Min), static_cast<int64>(Max)));
}

int64 FMath::RandRange(int64 Min, int64 Max)
{
	if (Max <= Min)
	{
		return Min;
	}
	std::lock_guard<std::mutex> Lock(GRandomMutex);
	std::uniform_int_distribution<int64> Distribution(Min, Max);
	return Distribution(Generator());
}
