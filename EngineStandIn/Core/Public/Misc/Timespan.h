// A time interval in 100-nanosecond ticks.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

namespace ETimespan
{
	inline constexpr int64 MaxTicks = 9223372036854775807;
	inline constexpr int64 MinTicks = -9223372036854775807 - 1;
	inline constexpr int64 NanosecondsPerTick = 100;
	inline constexpr int64 TicksPerDay = 864000000000;
	inline constexpr int64 TicksPerHour = 36000000000;
	inline constexpr int64 TicksPerMicrosecond = 10;
	inline constexpr int64 TicksPerMillisecond = 10000;
	inline constexpr int64 TicksPerMinute = 600000000;
	inline constexpr int64 TicksPerSecond = 10000000;
	inline constexpr int64 TicksPerWeek = 6048000000000;
	inline constexpr int64 TicksPerYear = 365 * TicksPerDay;
}

struct CORE_API FTimespan
{
public:
	FTimespan() : Ticks(0) {}
	explicit FTimespan(int64 InTicks) : Ticks(InTicks) {}
	FTimespan(int32 Hours, int32 Minutes, int32 Seconds) { Assign(0, Hours, Minutes, Seconds, 0); }
	FTimespan(int32 Days, int32 Hours, int32 Minutes, int32 Seconds) { Assign(Days, Hours, Minutes, Seconds, 0); }
	FTimespan(int32 Days, int32 Hours, int32 Minutes, int32 Seconds, int32 FractionNano) { Assign(Days, Hours, Minutes, Seconds, FractionNano); }

	FTimespan operator+(const FTimespan& Other) const { return FTimespan(Ticks + Other.Ticks); }
	FTimespan& operator+=(const FTimespan& Other) { Ticks += Other.Ticks; return *this; }
	FTimespan operator-() const { return FTimespan(-Ticks); }
	FTimespan operator-(const FTimespan& Other) const { return FTimespan(Ticks - Other.Ticks); }
	FTimespan& operator-=(const FTimespan& Other) { Ticks -= Other.Ticks; return *this; }
	FTimespan operator*(double Scalar) const { return FTimespan((int64)((double)Ticks * Scalar)); }
	FTimespan& operator*=(double Scalar) { Ticks = (int64)((double)Ticks * Scalar); return *this; }
	FTimespan operator/(double Scalar) const { return FTimespan((int64)((double)Ticks / Scalar)); }
	FTimespan& operator/=(double Scalar) { Ticks = (int64)((double)Ticks / Scalar); return *this; }
	FTimespan operator%(const FTimespan& Other) const { return FTimespan(Ticks % Other.Ticks); }
	FTimespan& operator%=(const FTimespan& Other) { Ticks = Ticks % Other.Ticks; return *this; }

	bool operator==(const FTimespan& Other) const { return Ticks == Other.Ticks; }
	bool operator!=(const FTimespan& Other) const { return Ticks != Other.Ticks; }
	bool operator>(const FTimespan& Other) const { return Ticks > Other.Ticks; }
	bool operator>=(const FTimespan& Other) const { return Ticks >= Other.Ticks; }
	bool operator<(const FTimespan& Other) const { return Ticks < Other.Ticks; }
	bool operator<=(const FTimespan& Other) const { return Ticks <= Other.Ticks; }

	int32 GetDays() const { return (int32)(Ticks / ETimespan::TicksPerDay); }
	FTimespan GetDuration() const { return FTimespan(Ticks >= 0 ? Ticks : -Ticks); }
	int32 GetFractionMicro() const { return (int32)((Ticks % ETimespan::TicksPerSecond) / ETimespan::TicksPerMicrosecond); }
	int32 GetFractionMilli() const { return (int32)((Ticks % ETimespan::TicksPerSecond) / ETimespan::TicksPerMillisecond); }
	int32 GetFractionNano() const { return (int32)((Ticks % ETimespan::TicksPerSecond) * ETimespan::NanosecondsPerTick); }
	int32 GetFractionTicks() const { return (int32)(Ticks % ETimespan::TicksPerSecond); }
	int32 GetHours() const { return (int32)((Ticks / ETimespan::TicksPerHour) % 24); }
	int32 GetMinutes() const { return (int32)((Ticks / ETimespan::TicksPerMinute) % 60); }
	int32 GetSeconds() const { return (int32)((Ticks / ETimespan::TicksPerSecond) % 60); }
	int64 GetTicks() const { return Ticks; }
	double GetTotalDays() const { return ((double)Ticks / ETimespan::TicksPerDay); }
	double GetTotalHours() const { return ((double)Ticks / ETimespan::TicksPerHour); }
	double GetTotalMicroseconds() const { return ((double)Ticks / ETimespan::TicksPerMicrosecond); }
	double GetTotalMilliseconds() const { return ((double)Ticks / ETimespan::TicksPerMillisecond); }
	double GetTotalMinutes() const { return ((double)Ticks / ETimespan::TicksPerMinute); }
	double GetTotalSeconds() const { return ((double)Ticks / ETimespan::TicksPerSecond); }
	bool IsZero() const { return Ticks == 0; }

	/** "+hh:mm:ss.fff", with the days in front ("+d.hh:mm:ss.fff") when there are any. */
	FString ToString() const;

	/**
	 * Formats with %d (days), %D (days, 8 digits), %h, %m, %s (two digits each), %f (milliseconds), %u
	 * (microseconds), %t (ticks), %n (nanoseconds); the sign always comes first.
	 */
	FString ToString(const TCHAR* Format) const;

	static FTimespan FromDays(double Days);
	static FTimespan FromHours(double Hours);
	static FTimespan FromMicroseconds(double Microseconds);
	static FTimespan FromMilliseconds(double Milliseconds);
	static FTimespan FromMinutes(double Minutes);
	static FTimespan FromSeconds(double Seconds);
	static FTimespan MaxValue() { return FTimespan(ETimespan::MaxTicks); }
	static FTimespan MinValue() { return FTimespan(ETimespan::MinTicks); }
	static FTimespan Zero() { return FTimespan(0); }

	/** Reads the form ToString() writes ("[-+][d.]hh:mm:ss[.fff]"). */
	static bool Parse(const FString& TimespanString, FTimespan& OutTimespan);

	static double Ratio(FTimespan Dividend, FTimespan Divisor) { return (double)Dividend.GetTicks() / (double)Divisor.GetTicks(); }

	friend uint32 GetTypeHash(const FTimespan& Timespan)
	{
		const uint64 Value = (uint64)Timespan.Ticks;
		return (uint32)Value + ((uint32)(Value >> 32) * 23);
	}

protected:
	void Assign(int32 Days, int32 Hours, int32 Minutes, int32 Seconds, int32 FractionNano);

private:
	int64 Ticks;
};

inline FTimespan operator*(double Scalar, const FTimespan& Timespan)
{
	return Timespan.operator*(Scalar);
}
