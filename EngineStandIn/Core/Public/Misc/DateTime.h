// A date and time: 100-nanosecond ticks since midnight, January 1, 0001 (Gregorian calendar).
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Misc/Timespan.h"

enum class EDayOfWeek
{
	Monday = 0,
	Tuesday,
	Wednesday,
	Thursday,
	Friday,
	Saturday,
	Sunday
};

enum class EMonthOfYear
{
	January = 1,
	February,
	March,
	April,
	May,
	June,
	July,
	August,
	September,
	October,
	November,
	December
};

struct CORE_API FDateTime
{
public:
	FDateTime() : Ticks(0) {}
	FDateTime(int64 InTicks) : Ticks(InTicks) {}
	FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour = 0, int32 Minute = 0, int32 Second = 0, int32 Millisecond = 0);

	FDateTime operator+(const FTimespan& Other) const { return FDateTime(Ticks + Other.GetTicks()); }
	FDateTime& operator+=(const FTimespan& Other) { Ticks += Other.GetTicks(); return *this; }
	FTimespan operator-(const FDateTime& Other) const { return FTimespan(Ticks - Other.Ticks); }
	FDateTime operator-(const FTimespan& Other) const { return FDateTime(Ticks - Other.GetTicks()); }
	FDateTime& operator-=(const FTimespan& Other) { Ticks -= Other.GetTicks(); return *this; }

	bool operator==(const FDateTime& Other) const { return Ticks == Other.Ticks; }
	bool operator!=(const FDateTime& Other) const { return Ticks != Other.Ticks; }
	bool operator>(const FDateTime& Other) const { return Ticks > Other.Ticks; }
	bool operator>=(const FDateTime& Other) const { return Ticks >= Other.Ticks; }
	bool operator<(const FDateTime& Other) const { return Ticks < Other.Ticks; }
	bool operator<=(const FDateTime& Other) const { return Ticks <= Other.Ticks; }

	FDateTime GetDate() const { return FDateTime(Ticks - (Ticks % ETimespan::TicksPerDay)); }
	void GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const;
	int32 GetDay() const;
	EDayOfWeek GetDayOfWeek() const;
	int32 GetDayOfYear() const;
	int32 GetHour() const { return (int32)((Ticks / ETimespan::TicksPerHour) % 24); }
	int32 GetHour12() const;
	int32 GetMillisecond() const { return (int32)((Ticks / ETimespan::TicksPerMillisecond) % 1000); }
	int32 GetMinute() const { return (int32)((Ticks / ETimespan::TicksPerMinute) % 60); }
	int32 GetMonth() const;
	EMonthOfYear GetMonthOfYear() const { return static_cast<EMonthOfYear>(GetMonth()); }
	int32 GetSecond() const { return (int32)((Ticks / ETimespan::TicksPerSecond) % 60); }
	int64 GetTicks() const { return Ticks; }
	FTimespan GetTimeOfDay() const { return FTimespan(Ticks % ETimespan::TicksPerDay); }
	int32 GetYear() const;
	bool IsAfternoon() const { return GetHour() >= 12; }
	bool IsMorning() const { return GetHour() < 12; }
	double GetJulianDay() const { return (double)(1721425.5 + Ticks / ETimespan::TicksPerDay); }
	double GetModifiedJulianDay() const { return GetJulianDay() - 2400000.5; }

	/** RFC 1123 form: "Tue, 15 Nov 1994 08:12:31 GMT". */
	FString ToHttpDate() const;

	/** "yyyy-mm-ddThh:mm:ss.sssZ". */
	FString ToIso8601() const;

	/** "yyyy.mm.dd-hh.mm.ss". */
	FString ToString() const;

	/**
	 * Formats with %a/%A (am/pm, AM/PM), %d (day), %D (day of year, 3 digits), %m (month), %y (two-digit
	 * year), %Y (year), %h (12-hour hour), %H (hour), %M (minute), %S (second), %s (millisecond, 3 digits).
	 */
	FString ToString(const TCHAR* Format) const;

	/** Whole seconds since 1970-01-01T00:00:00 UTC (the fraction dropped). */
	int64 ToUnixTimestamp() const { return (Ticks - FDateTime(1970, 1, 1).Ticks) / ETimespan::TicksPerSecond; }

	/** Seconds since 1970-01-01T00:00:00 UTC with the fraction. */
	double ToUnixTimestampDecimal() const { return (double)(Ticks - FDateTime(1970, 1, 1).Ticks) / ETimespan::TicksPerSecond; }

	static int32 DaysInMonth(int32 Year, int32 Month);
	static int32 DaysInYear(int32 Year) { return IsLeapYear(Year) ? 366 : 365; }
	static FDateTime FromJulianDay(double JulianDay) { return FDateTime((int64)((JulianDay - 1721425.5) * ETimespan::TicksPerDay)); }
	static FDateTime FromUnixTimestamp(int64 UnixTime) { return FDateTime(1970, 1, 1) + FTimespan(UnixTime * ETimespan::TicksPerSecond); }
	static FDateTime FromUnixTimestampDecimal(double UnixTime) { return FDateTime(1970, 1, 1) + FTimespan((int64)(UnixTime * ETimespan::TicksPerSecond)); }
	static bool IsLeapYear(int32 Year);
	static FDateTime MaxValue() { return FDateTime(3652059 * ETimespan::TicksPerDay - 1); }
	static FDateTime MinValue() { return FDateTime(0); }

	/** The local time (the virtual clock's time shifted by the local offset when the virtual clock is on). */
	static FDateTime Now();

	/** Reads "yyyy.mm.dd-hh.mm.ss" or "yyyy.mm.dd-hh.mm.ss.sss" (ToString's form) and "yyyy-mm-dd hh:mm:ss". */
	static bool Parse(const FString& DateTimeString, FDateTime& OutDateTime);

	/** Reads RFC 1123, RFC 850 and asctime dates. */
	static bool ParseHttpDate(const FString& HttpDate, FDateTime& OutDateTime);

	/**
	 * Reads "yyyy-mm-dd" and "yyyy-mm-ddThh:mm:ss" with an optional fraction of any length (kept to the
	 * millisecond) and an optional "Z" or "+hh:mm" / "-hh:mm" / "+hhmm" offset; the result is in UTC.
	 */
	static bool ParseIso8601(const TCHAR* DateTimeString, FDateTime& OutDateTime);

	static FDateTime Today() { return Now().GetDate(); }

	/** The current UTC time (the virtual clock's when it is on). */
	static FDateTime UtcNow();

	static bool Validate(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond);

	friend uint32 GetTypeHash(const FDateTime& DateTime)
	{
		const uint64 Value = (uint64)DateTime.Ticks;
		return (uint32)Value + ((uint32)(Value >> 32) * 23);
	}

protected:
	int64 Ticks;
};
