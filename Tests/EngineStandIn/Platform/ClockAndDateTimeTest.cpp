// The virtual clock, FDateTime's text forms (ISO 8601 above all) and FTimespan.
#include "PlatformTestSupport.h"

#include "HAL/PlatformTime.h"
#include "Misc/DateTime.h"
#include "Misc/Timespan.h"
#include "StandIn/StandInClock.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace PlatformTest;

namespace
{
	/** Puts the clock back on real time when a test ends. */
	struct FVirtualClockScope
	{
		FVirtualClockScope() { FStandInClock::EnableVirtual(); }
		~FVirtualClockScope() { FStandInClock::DisableVirtual(); }
	};
}

TEST(VirtualClock, StepsBothClocksTogetherAndOnlyWhenTold)
{
	FVirtualClockScope Scope;
	const double Seconds0 = FPlatformTime::Seconds();
	const uint64 Cycles0 = FPlatformTime::Cycles64();
	const FDateTime Utc0 = FDateTime::UtcNow();

	EXPECT_EQ(FPlatformTime::Seconds(), Seconds0) << "a virtual clock stands still";
	EXPECT_EQ(FDateTime::UtcNow(), Utc0);

	FStandInClock::Advance(2.5);
	EXPECT_NEAR(FPlatformTime::Seconds() - Seconds0, 2.5, 1e-6);
	EXPECT_EQ(FPlatformTime::Cycles64() - Cycles0, 25000000u);
	EXPECT_EQ(FDateTime::UtcNow() - Utc0, FTimespan::FromSeconds(2.5));

	FStandInClock::Advance(FTimespan::FromMilliseconds(100));
	EXPECT_NEAR(FPlatformTime::Seconds() - Seconds0, 2.6, 1e-6);
	EXPECT_NEAR(FPlatformTime::ToSeconds64(FPlatformTime::Cycles64() - Cycles0), 2.6, 1e-9);

	const FDateTime Fixed(2026, 10, 9, 14, 2, 0);
	FStandInClock::SetUtcNow(Fixed);
	EXPECT_EQ(FDateTime::UtcNow(), Fixed);
	FStandInClock::Advance(60.0);
	EXPECT_EQ(FDateTime::UtcNow(), FDateTime(2026, 10, 9, 14, 3, 0));

	// Local time is UTC shifted by the machine's offset at that moment.
	const time_t Unix = (time_t)FDateTime::UtcNow().ToUnixTimestamp();
	tm Local;
	ASSERT_NE(localtime_r(&Unix, &Local), nullptr);
	EXPECT_EQ(FDateTime::Now() - FDateTime::UtcNow(), FTimespan::FromSeconds((double)Local.tm_gmtoff));

	FStandInClock::SetSeconds(1000.0);
	EXPECT_NEAR(FPlatformTime::Seconds(), 1000.0, 1e-6);
}

TEST(VirtualClock, RealTimeResumesWhenTurnedOff)
{
	{
		FVirtualClockScope Scope;
		FStandInClock::SetUtcNow(FDateTime(2001, 1, 1));
		EXPECT_TRUE(FStandInClock::IsVirtual());
	}
	EXPECT_FALSE(FStandInClock::IsVirtual());
	EXPECT_GT(FDateTime::UtcNow().GetYear(), 2020);
	EXPECT_LE(FDateTime::UtcNow().ToUnixTimestamp() - (int64)time(nullptr), 1);
	const double First = FPlatformTime::Seconds();
	EXPECT_GE(FPlatformTime::Seconds(), First);
	EXPECT_GE(First, 16777216.0);
}

TEST(DateTime, ParsesIso8601IntoUtc)
{
	struct FCase
	{
		const TCHAR* Text;
		bool bValid;
		FDateTime Expected;
	};
	const FCase Cases[] = {
		{TEXT("2026-10-09T14:02:00Z"), true, FDateTime(2026, 10, 9, 14, 2, 0)},
		{TEXT("2026-10-09T14:02:00"), true, FDateTime(2026, 10, 9, 14, 2, 0)},
		{TEXT("2026-10-09T14:02:00.5Z"), true, FDateTime(2026, 10, 9, 14, 2, 0, 500)},
		{TEXT("2026-10-09T14:02:00.123Z"), true, FDateTime(2026, 10, 9, 14, 2, 0, 123)},
		{TEXT("2026-10-09T14:02:00.123456789Z"), true, FDateTime(2026, 10, 9, 14, 2, 0, 123)},
		{TEXT("2026-10-09T16:02:00+02:00"), true, FDateTime(2026, 10, 9, 14, 2, 0)},
		{TEXT("2026-10-09T10:32:00.250-03:30"), true, FDateTime(2026, 10, 9, 14, 2, 0, 250)},
		{TEXT("2026-10-09T15:02:00+0100"), true, FDateTime(2026, 10, 9, 14, 2, 0)},
		{TEXT("2026-10-10T00:30:00+10:30"), true, FDateTime(2026, 10, 9, 14, 0, 0)},
		{TEXT("2026-10-09"), true, FDateTime(2026, 10, 9)},
		{TEXT("2024-02-29T00:00:00Z"), true, FDateTime(2024, 2, 29)},
		{TEXT("2100-02-29T00:00:00Z"), false, FDateTime()},
		{TEXT("2026-13-01T00:00:00Z"), false, FDateTime()},
		{TEXT("2026-10-09T24:00:00Z"), false, FDateTime()},
		{TEXT("2026-10-09T14:02Z"), false, FDateTime()},
		{TEXT("2026-10-09T14:02:00.Z"), false, FDateTime()},
		{TEXT("2026-10-09T14:02:00Zjunk"), false, FDateTime()},
		{TEXT("2026-10-09T14:02:00+25:00"), false, FDateTime()},
		{TEXT(" 2026-10-09T14:02:00Z"), false, FDateTime()},
		{TEXT("2026/10/09"), false, FDateTime()},
		{TEXT(""), false, FDateTime()},
		{TEXT("not a date"), false, FDateTime()},
	};
	for (const FCase& Case : Cases)
	{
		FDateTime Parsed(42);
		const bool bParsed = FDateTime::ParseIso8601(Case.Text, Parsed);
		EXPECT_EQ(bParsed, Case.bValid) << FString(Case.Text);
		if (Case.bValid)
		{
			EXPECT_EQ(Parsed, Case.Expected) << FString(Case.Text) << " gave " << Parsed.ToIso8601();
		}
	}
	FDateTime Unused;
	EXPECT_FALSE(FDateTime::ParseIso8601(nullptr, Unused));
}

TEST(DateTime, WritesTheEngineTextForms)
{
	const FDateTime Time(2026, 10, 9, 14, 2, 3, 45);
	struct FCase
	{
		FString Actual;
		const char* Expected;
	};
	const FCase Cases[] = {
		{Time.ToIso8601(), "2026-10-09T14:02:03.045Z"},
		{Time.ToString(), "2026.10.09-14.02.03"},
		{Time.ToString(TEXT("%Y/%m/%d %H:%M:%S.%s")), "2026/10/09 14:02:03.045"},
		{Time.ToString(TEXT("%y %D %h %a %A %%")), "26 282 02 pm PM %"},
		{FDateTime(2026, 1, 2, 0, 5).ToString(TEXT("%h:%M %a")), "12:05 am"},
		{Time.ToHttpDate(), "Fri, 09 Oct 2026 14:02:03 GMT"},
		{FDateTime(1, 1, 1).ToIso8601(), "0001-01-01T00:00:00.000Z"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(U8(Case.Actual), Case.Expected);
	}

	EXPECT_EQ(Time.GetYear(), 2026);
	EXPECT_EQ(Time.GetMonth(), 10);
	EXPECT_EQ(Time.GetDay(), 9);
	EXPECT_EQ(Time.GetHour(), 14);
	EXPECT_EQ(Time.GetMinute(), 2);
	EXPECT_EQ(Time.GetSecond(), 3);
	EXPECT_EQ(Time.GetMillisecond(), 45);
	EXPECT_EQ(Time.GetDayOfWeek(), EDayOfWeek::Friday);
	EXPECT_EQ(Time.GetDayOfYear(), 282);
	EXPECT_EQ(Time.GetTicks(), 639271513230450000LL);

	EXPECT_EQ(FDateTime(2026, 10, 9, 14, 2, 0).ToUnixTimestamp(), 1791554520);
	EXPECT_EQ(FDateTime::FromUnixTimestamp(1791554520), FDateTime(2026, 10, 9, 14, 2, 0));
	EXPECT_EQ(FDateTime::FromUnixTimestamp(0), FDateTime(1970, 1, 1));

	// Round trips through the engine's own parsers.
	FDateTime Parsed;
	ASSERT_TRUE(FDateTime::ParseIso8601(*Time.ToIso8601(), Parsed));
	EXPECT_EQ(Parsed, Time);
	ASSERT_TRUE(FDateTime::Parse(Time.ToString(), Parsed));
	EXPECT_EQ(Parsed, FDateTime(2026, 10, 9, 14, 2, 3));
	ASSERT_TRUE(FDateTime::ParseHttpDate(Time.ToHttpDate(), Parsed));
	EXPECT_EQ(Parsed, FDateTime(2026, 10, 9, 14, 2, 3));
	ASSERT_TRUE(FDateTime::ParseHttpDate(TEXT("Sunday, 06-Nov-94 08:49:37 GMT"), Parsed));
	EXPECT_EQ(Parsed, FDateTime(1994, 11, 6, 8, 49, 37));
	ASSERT_TRUE(FDateTime::ParseHttpDate(TEXT("Sun Nov  6 08:49:37 1994"), Parsed));
	EXPECT_EQ(Parsed, FDateTime(1994, 11, 6, 8, 49, 37));
	EXPECT_FALSE(FDateTime::ParseHttpDate(TEXT("Sun, 06 Foo 1994 08:49:37 GMT"), Parsed));
}

TEST(Timespan, ConvertsUnitsAndText)
{
	EXPECT_EQ(FTimespan::FromSeconds(1.5).GetTicks(), 15000000);
	EXPECT_EQ(FTimespan::FromMilliseconds(250).GetTicks(), 2500000);
	EXPECT_EQ(FTimespan::FromMicroseconds(0.05).GetTicks(), 1) << "half a tick rounds away from zero";
	EXPECT_EQ(FTimespan::FromMinutes(-1.5).GetTicks(), -900000000);
	EXPECT_EQ(FTimespan::FromDays(1), FTimespan(1, 0, 0, 0));
	EXPECT_DOUBLE_EQ(FTimespan::FromHours(2).GetTotalSeconds(), 7200.0);
	EXPECT_DOUBLE_EQ(FTimespan(0, 0, 1, 30, 500000000).GetTotalMilliseconds(), 90500.0);

	const FTimespan Span(1, 2, 3, 4, 5000000);
	EXPECT_EQ(Span.GetDays(), 1);
	EXPECT_EQ(Span.GetHours(), 2);
	EXPECT_EQ(Span.GetMinutes(), 3);
	EXPECT_EQ(Span.GetSeconds(), 4);
	EXPECT_EQ(Span.GetFractionMilli(), 5);

	struct FCase
	{
		FTimespan Value;
		const char* Text;
	};
	const FCase Cases[] = {
		{FTimespan::FromSeconds(1.5), "+00:00:01.500"},
		{-FTimespan::FromSeconds(1.5), "-00:00:01.500"},
		{FTimespan(1, 2, 3, 4, 5000000), "+1.02:03:04.005"},
		{FTimespan::Zero(), "+00:00:00.000"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(U8(Case.Value.ToString()), Case.Text);
		FTimespan Parsed;
		ASSERT_TRUE(FTimespan::Parse(Case.Value.ToString(), Parsed)) << Case.Text;
		EXPECT_EQ(Parsed, Case.Value) << Case.Text;
	}
	FTimespan Unused;
	EXPECT_FALSE(FTimespan::Parse(TEXT("12:xx:00"), Unused));
	EXPECT_FALSE(FTimespan::Parse(TEXT("25:00:00"), Unused));
}
