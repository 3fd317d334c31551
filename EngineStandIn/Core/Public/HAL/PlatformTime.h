// The high-resolution clock. Seconds() == Cycles64() * GetSecondsPerCycle64() + 16777216.0, the offset keeping
// the value's precision constant. Tests may put it on a virtual clock (StandIn/StandInClock.h).
#pragma once

#include "CoreTypes.h"

struct CORE_API FPlatformTime
{
	/** Monotonic seconds; only differences are meaningful. */
	static double Seconds();

	/** Microseconds, wrapping at 32 bits. */
	static uint32 Cycles();

	/** 100-nanosecond ticks. */
	static uint64 Cycles64();

	static double GetSecondsPerCycle() { return 1.0e-6; }
	static double GetSecondsPerCycle64() { return 1.0e-7; }

	static float ToMilliseconds(const uint32 Cycles) { return float(double(Cycles) * GetSecondsPerCycle() * 1000.0); }
	static float ToSeconds(const uint32 Cycles) { return float(double(Cycles) * GetSecondsPerCycle()); }
	static double ToMilliseconds64(const uint64 Cycles) { return ToSeconds64(Cycles) * 1000.0; }
	static double ToSeconds64(const uint64 Cycles) { return double(Cycles) * GetSecondsPerCycle64(); }

	/** The local wall-clock time broken into its fields. */
	static void SystemTime(int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec, int32& MSec);

	/** The UTC wall-clock time broken into its fields. */
	static void UtcTime(int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec, int32& MSec);
};

