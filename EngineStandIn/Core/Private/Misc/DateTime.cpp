#include "Misc/DateTime.h"

#include "Misc/AssertionMacros.h"
#include "StandIn/StandInStringUtil.h"
#include "StandIn/StandInInternal.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace
{
	const int32 GDaysToMonth[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
	const char* const GDayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
	const char* const GMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

	void AppendNumber(std::u16string& Out, const char* Format, int32 Value)
	{
		char Buffer[32];
		std::snprintf(Buffer, sizeof(Buffer), Format, Value);
		Out += StandIn::Widen(Buffer);
	}

	/** Reads one or more decimal digits; false when there are none or too many. */
	bool ReadNumber(const TCHAR*& P, int32& OutValue, int32 MaxDigits = 9)
	{
		int32 Digits = 0;
		int64 Value = 0;
		while (*P >= u'0' && *P <= u'9')
		{
			if (++Digits > MaxDigits)
			{
				return false;
			}
			Value = Value * 10 + (*P - u'0');
			++P;
		}
		OutValue = (int32)Value;
		return Digits > 0;
	}

	int32 MonthFromName(std::u16string_view Name)
	{
		for (int32 Index = 0; Index < 12; ++Index)
		{
			if (StandIn::EqualsIgnoreCase(Name, StandIn::Widen(GMonthNames[Index])))
			{
				return Index + 1;
			}
		}
		return 0;
	}

	/** Splits at spaces, commas and colons, dropping empty pieces. */
	std::vector<std::u16string> Tokenize(std::u16string_view Text, std::u16string_view Delimiters)
	{
		std::vector<std::u16string> Tokens;
		std::u16string Current;
		for (char16_t C : Text)
		{
			if (Delimiters.find(C) != std::u16string_view::npos)
			{
				if (!Current.empty())
				{
					Tokens.push_back(Current);
					Current.clear();
				}
			}
			else
			{
				Current.push_back(C);
			}
		}
		if (!Current.empty())
		{
			Tokens.push_back(Current);
		}
		return Tokens;
	}

	bool ToInt(const std::u16string& Token, int32& OutValue)
	{
		const TCHAR* P = Token.c_str();
		return ReadNumber(P, OutValue) && *P == 0;
	}
}

FDateTime::FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond)
{
	checkf(Validate(Year, Month, Day, Hour, Minute, Second, Millisecond), TEXT("Invalid date values"));

	int64 TotalDays = 0;
	if ((Month > 2) && IsLeapYear(Year))
	{
		++TotalDays;
	}
	const int64 PastYears = Year - 1;
	TotalDays += PastYears * 365 + PastYears / 4 - PastYears / 100 + PastYears / 400;
	TotalDays += GDaysToMonth[Month - 1];
	TotalDays += Day - 1;

	Ticks = TotalDays * ETimespan::TicksPerDay
		+ Hour * ETimespan::TicksPerHour
		+ Minute * ETimespan::TicksPerMinute
		+ Second * ETimespan::TicksPerSecond
		+ Millisecond * ETimespan::TicksPerMillisecond;
}

void FDateTime::GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const
{
	// Fliegel and van Flandern's conversion from the Julian day number.
	int64 L = Ticks / ETimespan::TicksPerDay + 1721426 + 68569;
	const int64 N = 4 * L / 146097;
	L = L - (146097 * N + 3) / 4;
	int64 I = 4000 * (L + 1) / 1461001;
	L = L - 1461 * I / 4 + 31;
	int64 J = 80 * L / 2447;
	const int64 K = L - 2447 * J / 80;
	L = J / 11;
	J = J + 2 - 12 * L;
	I = 100 * (N - 49) + I + L;

	OutYear = (int32)I;
	OutMonth = (int32)J;
	OutDay = (int32)K;
}

int32 FDateTime::GetDay() const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	return Day;
}

EDayOfWeek FDateTime::GetDayOfWeek() const
{
	// January 1, 0001 was a Monday.
	return static_cast<EDayOfWeek>((Ticks / ETimespan::TicksPerDay) % 7);
}

int32 FDateTime::GetDayOfYear() const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	for (int32 CurrentMonth = 1; CurrentMonth < Month; ++CurrentMonth)
	{
		Day += DaysInMonth(Year, CurrentMonth);
	}
	return Day;
}

int32 FDateTime::GetHour12() const
{
	const int32 Hour = GetHour();
	if (Hour < 1)
	{
		return 12;
	}
	if (Hour > 12)
	{
		return Hour - 12;
	}
	return Hour;
}

int32 FDateTime::GetMonth() const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	return Month;
}

int32 FDateTime::GetYear() const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	return Year;
}

FString FDateTime::ToHttpDate() const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	char Buffer[64];
	std::snprintf(Buffer, sizeof(Buffer), "%s, %02d %s %d %02d:%02d:%02d GMT",
		GDayNames[(int32)GetDayOfWeek()], Day, GMonthNames[Month - 1], Year, GetHour(), GetMinute(), GetSecond());
	return StandIn::ToFString(StandIn::Widen(Buffer));
}

FString FDateTime::ToIso8601() const
{
	return ToString(TEXT("%Y-%m-%dT%H:%M:%S.%sZ"));
}

FString FDateTime::ToString() const
{
	return ToString(TEXT("%Y.%m.%d-%H.%M.%S"));
}

FString FDateTime::ToString(const TCHAR* Format) const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);

	std::u16string Out;
	for (const TCHAR* P = Format; P && *P; ++P)
	{
		if (*P == u'%' && P[1] != 0)
		{
			++P;
			switch (*P)
			{
			case u'a': Out += IsMorning() ? u"am" : u"pm"; break;
			case u'A': Out += IsMorning() ? u"AM" : u"PM"; break;
			case u'd': AppendNumber(Out, "%02d", Day); break;
			case u'D': AppendNumber(Out, "%03d", GetDayOfYear()); break;
			case u'm': AppendNumber(Out, "%02d", Month); break;
			case u'y': AppendNumber(Out, "%02d", Year % 100); break;
			case u'Y': AppendNumber(Out, "%04d", Year); break;
			case u'h': AppendNumber(Out, "%02d", GetHour12()); break;
			case u'H': AppendNumber(Out, "%02d", GetHour()); break;
			case u'M': AppendNumber(Out, "%02d", GetMinute()); break;
			case u'S': AppendNumber(Out, "%02d", GetSecond()); break;
			case u's': AppendNumber(Out, "%03d", GetMillisecond()); break;
			default: Out.push_back(*P); break;
			}
		}
		else
		{
			Out.push_back(*P);
		}
	}
	return StandIn::ToFString(Out);
}

int32 FDateTime::DaysInMonth(int32 Year, int32 Month)
{
	check((Month >= 1) && (Month <= 12));
	if ((Month == 2) && IsLeapYear(Year))
	{
		return 29;
	}
	return GDaysToMonth[Month] - GDaysToMonth[Month - 1];
}

bool FDateTime::IsLeapYear(int32 Year)
{
	if ((Year % 4) == 0)
	{
		return (((Year % 100) != 0) || ((Year % 400) == 0));
	}
	return false;
}

FDateTime FDateTime::Now()
{
	const FDateTime Utc = UtcNow();
	const int64 UnixSeconds = Utc.ToUnixTimestamp();
	const time_t Time = (time_t)UnixSeconds;
	tm Local;
	if (localtime_r(&Time, &Local) == nullptr)
	{
		return Utc;
	}
	return Utc + FTimespan((int64)Local.tm_gmtoff * ETimespan::TicksPerSecond);
}

FDateTime FDateTime::UtcNow()
{
	return FDateTime(StandIn::CurrentUtcTicks());
}

bool FDateTime::Parse(const FString& DateTimeString, FDateTime& OutDateTime)
{
	const std::vector<std::u16string> Tokens = Tokenize(StandIn::ToStd(DateTimeString), u"-:. ");
	if (Tokens.size() < 6 || Tokens.size() > 7)
	{
		return false;
	}
	int32 Values[7] = {0, 0, 0, 0, 0, 0, 0};
	for (size_t Index = 0; Index < Tokens.size(); ++Index)
	{
		if (!ToInt(Tokens[Index], Values[Index]))
		{
			return false;
		}
	}
	if (!Validate(Values[0], Values[1], Values[2], Values[3], Values[4], Values[5], Values[6]))
	{
		return false;
	}
	OutDateTime = FDateTime(Values[0], Values[1], Values[2], Values[3], Values[4], Values[5], Values[6]);
	return true;
}

bool FDateTime::ParseHttpDate(const FString& HttpDate, FDateTime& OutDateTime)
{
	// RFC 1123: "Sun, 06 Nov 1994 08:49:37 GMT"; RFC 850: "Sunday, 06-Nov-94 08:49:37 GMT";
	// asctime: "Sun Nov  6 08:49:37 1994".
	const std::u16string Text = StandIn::ToStd(HttpDate);
	const bool bAsctime = Text.find(u',') == std::u16string::npos;
	const std::vector<std::u16string> Tokens = Tokenize(Text, bAsctime ? u" :" : u" ,:-");
	int32 Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
	if (bAsctime)
	{
		if (Tokens.size() != 7)
		{
			return false;
		}
		Month = MonthFromName(Tokens[1]);
		if (!ToInt(Tokens[2], Day) || !ToInt(Tokens[3], Hour) || !ToInt(Tokens[4], Minute) || !ToInt(Tokens[5], Second) || !ToInt(Tokens[6], Year))
		{
			return false;
		}
	}
	else
	{
		if (Tokens.size() != 8 || Tokens[7] != u"GMT")
		{
			return false;
		}
		Month = MonthFromName(Tokens[2]);
		if (!ToInt(Tokens[1], Day) || !ToInt(Tokens[3], Year) || !ToInt(Tokens[4], Hour) || !ToInt(Tokens[5], Minute) || !ToInt(Tokens[6], Second))
		{
			return false;
		}
		if (Tokens[3].size() == 2)
		{
			Year += Year < 70 ? 2000 : 1900;
		}
	}
	if (!Validate(Year, Month, Day, Hour, Minute, Second, 0))
	{
		return false;
	}
	OutDateTime = FDateTime(Year, Month, Day, Hour, Minute, Second);
	return true;
}

bool FDateTime::ParseIso8601(const TCHAR* DateTimeString, FDateTime& OutDateTime)
{
	if (!DateTimeString)
	{
		return false;
	}
	const TCHAR* P = DateTimeString;
	int32 Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
	int32 OffsetMinutes = 0;

	if (!ReadNumber(P, Year, 4) || *P++ != u'-' || !ReadNumber(P, Month, 2) || *P++ != u'-' || !ReadNumber(P, Day, 2))
	{
		return false;
	}

	if (*P == u'T' || *P == u't')
	{
		++P;
		if (!ReadNumber(P, Hour, 2) || *P++ != u':' || !ReadNumber(P, Minute, 2) || *P++ != u':' || !ReadNumber(P, Second, 2))
		{
			return false;
		}
		if (*P == u'.' || *P == u',')
		{
			// Any number of fraction digits; the first three are the milliseconds.
			++P;
			int32 Digits = 0;
			while (*P >= u'0' && *P <= u'9')
			{
				if (Digits < 3)
				{
					Millisecond = Millisecond * 10 + (*P - u'0');
				}
				++Digits;
				++P;
			}
			if (Digits == 0)
			{
				return false;
			}
			for (; Digits < 3; ++Digits)
			{
				Millisecond *= 10;
			}
		}
		if (*P == u'Z' || *P == u'z')
		{
			++P;
		}
		else if (*P == u'+' || *P == u'-')
		{
			const bool bNegative = *P == u'-';
			++P;
			// "hh", "hh:mm" or "hhmm".
			const auto ReadTwoDigits = [&P](int32& OutValue)
			{
				if (!(P[0] >= u'0' && P[0] <= u'9' && P[1] >= u'0' && P[1] <= u'9'))
				{
					return false;
				}
				OutValue = (P[0] - u'0') * 10 + (P[1] - u'0');
				P += 2;
				return true;
			};
			int32 OffsetHours = 0, OffsetMins = 0;
			if (!ReadTwoDigits(OffsetHours))
			{
				return false;
			}
			if (*P == u':')
			{
				++P;
				if (!ReadTwoDigits(OffsetMins))
				{
					return false;
				}
			}
			else if (*P >= u'0' && *P <= u'9' && !ReadTwoDigits(OffsetMins))
			{
				return false;
			}
			if (OffsetHours > 23 || OffsetMins > 59)
			{
				return false;
			}
			OffsetMinutes = (bNegative ? -1 : 1) * (OffsetHours * 60 + OffsetMins);
		}
	}
	if (*P != 0)
	{
		return false;
	}
	if (!Validate(Year, Month, Day, Hour, Minute, Second, Millisecond))
	{
		return false;
	}

	// The offset says how far local time is ahead of UTC.
	OutDateTime = FDateTime(Year, Month, Day, Hour, Minute, Second, Millisecond) - FTimespan((int64)OffsetMinutes * ETimespan::TicksPerMinute);
	return true;
}

bool FDateTime::Validate(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond)
{
	return (Year >= 1) && (Year <= 9999) &&
		(Month >= 1) && (Month <= 12) &&
		(Day >= 1) && (Day <= DaysInMonth(Year, Month)) &&
		(Hour >= 0) && (Hour <= 23) &&
		(Minute >= 0) && (Minute <= 59) &&
		(Second >= 0) && (Second <= 59) &&
		(Millisecond >= 0) && (Millisecond <= 999);
}
