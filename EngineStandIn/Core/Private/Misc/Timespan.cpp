/*
 * Converts between tick counts, calendar-style parts and text, with the signed Ticks value as the
 * single state behind them. The From functions share one helper that scales, rounds and
 * range-checks a double, while Assign sums whole parts in integers. ToString picks a default
 * pattern and expands it field by field. Parse goes the other way: it splits the text into digit
 * runs, checks them, and only then builds a result.
 */
#include "Misc/Timespan.h"

#include "Misc/AssertionMacros.h"
#include "StandIn/StandInStringUtil.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
	FTimespan FromUnits(double Value, int64 TicksPerUnit)
	{
		const double Ticks = std::round(Value * (double)TicksPerUnit);
		// 2^63 fits a double but not an int64, so the upper bound is exclusive while -2^63 is
		// allowed. NaN fails both comparisons, so it never reaches the cast.
		check(Ticks >= -9.2233720368547758e18 && Ticks < 9.2233720368547758e18);
		return FTimespan((int64)Ticks);
	}

	void AppendNumber(std::u16string& Out, const char* Format, long long Value)
	{
		char Buffer[32];
		std::snprintf(Buffer, sizeof(Buffer), Format, Value);
		Out += StandIn::Widen(Buffer);
	}
}

void FTimespan::Assign(int32 Days, int32 Hours, int32 Minutes, int32 Seconds, int32 FractionNano)
{
	// Widening to int64 comes before the multiplication: in int32, Days * 86400 would overflow
	// from 24856 days on. The division below drops any part of FractionNano smaller than a tick.
	const int64 TotalTicks = ((int64)Days * 86400 + (int64)Hours * 3600 + (int64)Minutes * 60 + (int64)Seconds) * ETimespan::TicksPerSecond
		+ FractionNano / ETimespan::NanosecondsPerTick;
	Ticks = TotalTicks;
}

FTimespan FTimespan::FromDays(double Days) { return FromUnits(Days, ETimespan::TicksPerDay); }
FTimespan FTimespan::FromHours(double Hours) { return FromUnits(Hours, ETimespan::TicksPerHour); }
FTimespan FTimespan::FromMicroseconds(double Microseconds) { return FromUnits(Microseconds, ETimespan::TicksPerMicrosecond); }
FTimespan FTimespan::FromMilliseconds(double Milliseconds) { return FromUnits(Milliseconds, ETimespan::TicksPerMillisecond); }
FTimespan FTimespan::FromMinutes(double Minutes) { return FromUnits(Minutes, ETimespan::TicksPerMinute); }
FTimespan FTimespan::FromSeconds(double Seconds) { return FromUnits(Seconds, ETimespan::TicksPerSecond); }

FString FTimespan::ToString() const
{
	// The day field appears only when it is not zero, so 90.5 seconds prints as +00:01:30.500.
	if (GetDays() == 0)
	{
		return ToString(TEXT("%h:%m:%s.%f"));
	}
	return ToString(TEXT("%d.%h:%m:%s.%f"));
}

FString FTimespan::ToString(const TCHAR* Format) const
{
	std::u16string Out;
	// The sign is written once, from the whole span, which is why each field below goes through
	// Abs. Zero gets a plus.
	Out.push_back(Ticks < 0 ? u'-' : u'+');
	auto Abs = [](int64 V) { return (long long)(V < 0 ? -V : V); };
	for (const TCHAR* P = Format; P && *P; ++P)
	{
		// A lone % at the end of the format has nothing after it to read and is copied as it is.
		if (*P == u'%' && P[1] != 0)
		{
			++P;
			switch (*P)
			{
			case u'd': AppendNumber(Out, "%lld", Abs(GetDays())); break;
			case u'D': AppendNumber(Out, "%08lld", Abs(GetDays())); break;
			case u'h': AppendNumber(Out, "%02lld", Abs(GetHours())); break;
			case u'm': AppendNumber(Out, "%02lld", Abs(GetMinutes())); break;
			case u's': AppendNumber(Out, "%02lld", Abs(GetSeconds())); break;
			case u'f': AppendNumber(Out, "%03lld", Abs(GetFractionMilli())); break;
			case u'u': AppendNumber(Out, "%06lld", Abs(GetFractionMicro())); break;
			case u't': AppendNumber(Out, "%07lld", Abs(GetFractionTicks())); break;
			case u'n': AppendNumber(Out, "%09lld", Abs(GetFractionNano())); break;
			// An unknown letter prints without its %, which also makes %% come out as a single %.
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

// OutTimespan is written only on success; on false the caller's value is unchanged.
bool FTimespan::Parse(const FString& TimespanString, FTimespan& OutTimespan)
{
	// Trim returns a view into the temporary string from ToStd, so the copy into Text has to
	// happen within this statement.
	std::u16string Text(StandIn::Trim(StandIn::ToStd(TimespanString)));
	bool bNegative = false;
	if (!Text.empty() && (Text[0] == u'-' || Text[0] == u'+'))
	{
		bNegative = Text[0] == u'-';
		Text.erase(0, 1);
	}

	// Fields and the separator that precedes each one.
	std::vector<std::u16string> Fields(1);
	// The 0 stands in for the first field, which has no separator, so that both vectors share the
	// same indexes.
	std::vector<char16_t> Separators(1, 0);
	for (char16_t C : Text)
	{
		if (C == u':' || C == u'.')
		{
			Fields.emplace_back();
			Separators.push_back(C);
		}
		else if (C >= u'0' && C <= u'9')
		{
			Fields.back().push_back(C);
		}
		else
		{
			return false;
		}
	}
	for (const std::u16string& Field : Fields)
	{
		// Catches doubled or trailing separators and blank text. Nine digits at most keeps each
		// number within int32 for the casts below.
		if (Field.empty() || Field.size() > 9)
		{
			return false;
		}
	}

	auto Number = [](const std::u16string& Field) { return std::stoll(StandIn::ToUtf8(Field)); };
	int64 Days = 0, Hours = 0, Minutes = 0, Seconds = 0, FractionNano = 0;
	size_t Index = 0;
	// Three fields with a fraction also make four, so the first separator decides: 1.02:03:04
	// starts with days, 02:03:04.5 with hours.
	if (Fields.size() >= 4 && Separators[1] == u'.')
	{
		Days = Number(Fields[Index++]);
	}
	if (Fields.size() - Index < 3)
	{
		return false;
	}
	Hours = Number(Fields[Index++]);
	Minutes = Number(Fields[Index++]);
	Seconds = Number(Fields[Index++]);
	if (Index < Fields.size())
	{
		if (Separators[Index] != u'.' || Index + 1 != Fields.size())
		{
			return false;
		}
		std::u16string Fraction = Fields[Index];
		// Padding on the right turns the digits into nanoseconds: "5" becomes 500000000, half a
		// second.
		Fraction.resize(9, u'0');
		FractionNano = Number(Fraction);
	}
	if (Hours > 23 || Minutes > 59 || Seconds > 59)
	{
		return false;
	}

	FTimespan Result((int32)Days, (int32)Hours, (int32)Minutes, (int32)Seconds, (int32)FractionNano);
	OutTimespan = bNegative ? -Result : Result;
	return true;
}
