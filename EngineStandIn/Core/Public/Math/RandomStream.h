// A seeded random number stream (the engine's linear congruential generator); the same seed gives the same
// sequence on every machine.
#pragma once

#include "CoreTypes.h"

#include <cstring>

struct FRandomStream
{
public:
	FRandomStream() : InitialSeed(0), Seed(0) {}
	FRandomStream(int32 InSeed) { Initialize(InSeed); }

	void Initialize(int32 InSeed)
	{
		InitialSeed = InSeed;
		Seed = uint32(InSeed);
	}

	/** Back to the initial seed. */
	void Reset() const { Seed = uint32(InitialSeed); }

	int32 GetInitialSeed() const { return InitialSeed; }
	int32 GetCurrentSeed() const { return int32(Seed); }

	/** Seeds from the process's random source. */
	CORE_API void GenerateNewSeed();

	/** A number in [0, 1). */
	float GetFraction() const
	{
		MutateSeed();
		const uint32 Bits = 0x3F800000U | (Seed >> 9);
		float Result;
		std::memcpy(&Result, &Bits, sizeof(Result));
		return Result - 1.0f;
	}

	uint32 GetUnsignedInt() const
	{
		MutateSeed();
		return Seed;
	}

	float FRand() const { return GetFraction(); }

	/** An integer in [0, A); 0 when A is not positive. */
	int32 RandHelper(int32 A) const
	{
		return (A > 0) ? (int32)(GetFraction() * float(A)) : 0;
	}

	/** An integer in [Min, Max]. */
	int32 RandRange(int32 Min, int32 Max) const
	{
		const int32 Range = (Max - Min) + 1;
		return Min + RandHelper(Range);
	}

	float FRandRange(float InMin, float InMax) const
	{
		return InMin + (InMax - InMin) * FRand();
	}

	double FRandRange(double InMin, double InMax) const
	{
		return InMin + (InMax - InMin) * FRand();
	}

	void MutateSeed() const
	{
		Seed = (Seed * 196314165U) + 907633515U;
	}

private:
	int32 InitialSeed;
	mutable uint32 Seed;
};
