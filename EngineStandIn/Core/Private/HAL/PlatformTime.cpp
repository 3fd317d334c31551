/*
 * Provides the time sources, which follow either the system clocks or a virtual clock that moves
 * only when told to. Readers go through StandIn::CurrentCycles64 and CurrentUtcTicks, which choose
 * the source on each call. The FStandInClock methods change the shared FVirtualClock under its
 * mutex, and those that set or advance time switch it on first. Monotonic and UTC time are held
 * separately: Advance moves both, while SetSeconds and SetUtcNow change one each.
 */
#include "HAL/PlatformTime.h"

#include "Misc/AssertionMacros.h"
#include "Misc/DateTime.h"
#include "StandIn/StandInClock.h"
#include "StandIn/StandInInternal.h"

#include <atomic>
#include <cmath>
#include <ctime>
#include <mutex>

namespace
{
	// Keeps the precision of Seconds() the same over the whole range, as the engine does.
	constexpr double GSecondsOffset = 16777216.0;

	// The mutex guards both tick counts. The flag is atomic so that readers can test it without
	// the lock.
	struct FVirtualClock
	{
		std::mutex Mutex;
		std::atomic<bool> bEnabled{false};
		int64 Cycles64 = 0;   // 100 ns ticks of the monotonic clock
		int64 UtcTicks = 0;   // FDateTime ticks

		static FVirtualClock& Get()
		{
			static FVirtualClock* Clock = new FVirtualClock();
			return *Clock;
		}
	};

	int64 RealCycles64()
	{
		timespec Ts;
		clock_gettime(CLOCK_MONOTONIC, &Ts);
		// Counts in 100 ns units: 2 s and 500 ns give 20000000 + 5 = 20000005.
		return int64(Ts.tv_sec) * 10000000 + int64(Ts.tv_nsec) / 100;
	}

	int64 RealUtcTicks()
	{
		timespec Ts;
		clock_gettime(CLOCK_REALTIME, &Ts);
		static const int64 UnixEpochTicks = FDateTime(1970, 1, 1).GetTicks();
		return UnixEpochTicks + int64(Ts.tv_sec) * ETimespan::TicksPerSecond + int64(Ts.tv_nsec) / ETimespan::NanosecondsPerTick;
	}

	void EnableLocked(FVirtualClock& Clock)
	{
		// The caller must hold Clock.Mutex. Both counts start from the real clocks, so switching
		// over causes no jump; if the clock is already virtual, its time is left alone.
		if (!Clock.bEnabled.load())
		{
			Clock.Cycles64 = RealCycles64();
			Clock.UtcTicks = RealUtcTicks();
			Clock.bEnabled.store(true);
		}
	}

	void FieldsOf(const FDateTime& Time, int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec, int32& MSec)
	{
		Time.GetDate(Year, Month, Day);
		// GetDayOfWeek counts from Monday = 0, so Monday becomes 1 and Sunday, 6, wraps to 0.
		DayOfWeek = ((int32)Time.GetDayOfWeek() + 1) % 7; // 0 = Sunday
		Hour = Time.GetHour();
		Min = Time.GetMinute();
		Sec = Time.GetSecond();
		MSec = Time.GetMillisecond();
	}
}

namespace StandIn
{
	int64 CurrentCycles64()
	{
		FVirtualClock& Clock = FVirtualClock::Get();
		// While the clock is real, this test spares readers the lock. The flag is tested again
		// under the lock because DisableVirtual may have run in between.
		if (Clock.bEnabled.load(std::memory_order_acquire))
		{
			std::lock_guard<std::mutex> Lock(Clock.Mutex);
			if (Clock.bEnabled.load())
			{
				return Clock.Cycles64;
			}
		}
		return RealCycles64();
	}

	int64 CurrentUtcTicks()
	{
		FVirtualClock& Clock = FVirtualClock::Get();
		if (Clock.bEnabled.load(std::memory_order_acquire))
		{
			std::lock_guard<std::mutex> Lock(Clock.Mutex);
			if (Clock.bEnabled.load())
			{
				return Clock.UtcTicks;
			}
		}
		return RealUtcTicks();
	}
}

double FPlatformTime::Seconds()
{
	return double(StandIn::CurrentCycles64()) * GetSecondsPerCycle64() + GSecondsOffset;
}

uint32 FPlatformTime::Cycles()
{
	const int64 Ticks = StandIn::CurrentCycles64();
	// Ten 100 ns ticks make one microsecond. The 32-bit result wraps after about 71.6 minutes, so
	// only differences over shorter spans are meaningful. A negative tick count gives 0.
	return Ticks > 0 ? uint32(uint64(Ticks) / 10) : 0;
}

uint64 FPlatformTime::Cycles64()
{
	const int64 Ticks = StandIn::CurrentCycles64();
	// SetSeconds with a value below GSecondsOffset makes the count negative; it is reported as 0,
	// not as a huge unsigned number.
	return Ticks > 0 ? uint64(Ticks) : 0;
}

void FPlatformTime::SystemTime(int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec, int32& MSec)
{
	FieldsOf(FDateTime::Now(), Year, Month, DayOfWeek, Day, Hour, Min, Sec, MSec);
}

void FPlatformTime::UtcTime(int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec, int32& MSec)
{
	FieldsOf(FDateTime::UtcNow(), Year, Month, DayOfWeek, Day, Hour, Min, Sec, MSec);
}

void FStandInClock::EnableVirtual()
{
	FVirtualClock& Clock = FVirtualClock::Get();
	std::lock_guard<std::mutex> Lock(Clock.Mutex);
	EnableLocked(Clock);
}

void FStandInClock::DisableVirtual()
{
	FVirtualClock& Clock = FVirtualClock::Get();
	std::lock_guard<std::mutex> Lock(Clock.Mutex);
	// The virtual times are left in place but not resumed: the next enabling overwrites them from
	// the real clocks.
	Clock.bEnabled.store(false);
}

bool FStandInClock::IsVirtual()
{
	return FVirtualClock::Get().bEnabled.load();
}

void FStandInClock::Advance(double InSeconds)
{
	checkf(InSeconds >= 0.0, TEXT("The virtual clock only moves forward"));
	// Rounds to the nearest tick instead of truncating, so a product falling just below a whole
	// tick does not lose it.
	Advance(FTimespan(std::llround(InSeconds * ETimespan::TicksPerSecond)));
}

void FStandInClock::Advance(const FTimespan& Delta)
{
	checkf(Delta.GetTicks() >= 0, TEXT("The virtual clock only moves forward"));
	FVirtualClock& Clock = FVirtualClock::Get();
	std::lock_guard<std::mutex> Lock(Clock.Mutex);
	EnableLocked(Clock);
	// Both counts move by the same amount, so intervals measured on either clock agree.
	Clock.Cycles64 += Delta.GetTicks();
	Clock.UtcTicks += Delta.GetTicks();
}

void FStandInClock::SetSeconds(double InSeconds)
{
	FVirtualClock& Clock = FVirtualClock::Get();
	std::lock_guard<std::mutex> Lock(Clock.Mutex);
	EnableLocked(Clock);
	// Inverts the sum in FPlatformTime::Seconds: 16777217.0 becomes one second's worth of ticks.
	// UTC is not touched, and unlike Advance this may move time backwards.
	Clock.Cycles64 = std::llround((InSeconds - GSecondsOffset) / FPlatformTime::GetSecondsPerCycle64());
}

void FStandInClock::SetUtcNow(const FDateTime& UtcNow)
{
	FVirtualClock& Clock = FVirtualClock::Get();
	std::lock_guard<std::mutex> Lock(Clock.Mutex);
	EnableLocked(Clock);
	Clock.UtcTicks = UtcNow.GetTicks();
}
