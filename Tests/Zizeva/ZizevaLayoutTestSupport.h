// Builders and checks shared by the marker layout suites: times in seconds at 24000 ticks per second and
// 24 display frames per second, markers written as Name[start,end) in ticks.
#pragma once

#include "ZizevaLayoutMath.h"

#include "StandIn/StandInStringPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace ZizevaLayoutTest
{
	using namespace ZizevaLayoutMath;

	inline int64 Sec(double Seconds)
	{
		return std::llround(Seconds * 24000.0);
	}

	inline FLayoutInput MakeInput(int64 RangeStart, int64 RangeEnd)
	{
		FLayoutInput Input;
		Input.TickResolution = FZizevaRational(24000, 1);
		Input.DisplayRate = FZizevaRational(24, 1);
		Input.RangeStart = RangeStart;
		Input.RangeEnd = RangeEnd;
		return Input;
	}

	/** Shots S1, S2, ... of the given lengths laid end to end from 0; the range ends at the last shot's end. */
	inline FLayoutInput MakeShots(std::initializer_list<double> Lengths)
	{
		FLayoutInput Input = MakeInput(0, 0);
		int64 At = 0;
		int32 Number = 1;
		for (const double Length : Lengths)
		{
			const int64 End = At + Sec(Length);
			Input.Shots.Add(FShot{At, End, FString::Printf(TEXT("S%d"), Number++)});
			At = End;
		}
		Input.RangeEnd = At;
		return Input;
	}

	inline std::string Describe(const FString& Name, int64 Start, int64 End)
	{
		return std::string(TCHAR_TO_UTF8(*Name)) + "[" + std::to_string(Start) + "," + std::to_string(End) + ")";
	}

	inline std::vector<std::string> Describe(const TArray<FPlannedMarker>& Markers)
	{
		std::vector<std::string> Out;
		for (const FPlannedMarker& Marker : Markers)
		{
			Out.push_back(Describe(Marker.Name, Marker.Start, Marker.End));
		}
		return Out;
	}

	inline std::vector<std::string> Describe(const TArray<FGrownSpan>& Grown)
	{
		std::vector<std::string> Out;
		for (const FGrownSpan& Span : Grown)
		{
			Out.push_back(Describe(TEXT(""), Span.Before.Start, Span.Before.End) + "->" + Describe(TEXT(""), Span.After.Start, Span.After.End));
		}
		return Out;
	}

	/** Keys of a marker in seconds from its start (whole seconds at 24000 ticks per second). */
	inline std::vector<double> KeySeconds(const FPlannedMarker& Marker)
	{
		std::vector<double> Out;
		for (const int64 Key : Marker.Keys)
		{
			Out.push_back(static_cast<double>(Key - Marker.Start) / 24000.0);
		}
		return Out;
	}

	/**
	 * What every plan must satisfy: markers inside the range, in time order, 3 to 10 s long, overlapping neither
	 * each other nor an existing span at its grown size; keys ascending and strictly inside their marker; and
	 * exactly Gaps holes left in the range.
	 */
	inline void ExpectPlanIsSound(const FLayoutInput& Input, const FLayoutResult& Result)
	{
		const int64 MinFrames = ZizevaSpanMath::SecondsToFrames(3.0, Input.TickResolution);
		const int64 MaxFrames = ZizevaSpanMath::SecondsToFrames(10.0, Input.TickResolution);

		std::vector<std::pair<int64, int64>> Covered;
		for (int32 Index = 0; Index < Result.Markers.Num(); ++Index)
		{
			const FPlannedMarker& Marker = Result.Markers[Index];
			SCOPED_TRACE(Describe(Marker.Name, Marker.Start, Marker.End));
			EXPECT_GE(Marker.Start, Input.RangeStart);
			EXPECT_LE(Marker.End, Input.RangeEnd);
			EXPECT_GE(Marker.End - Marker.Start, MinFrames);
			EXPECT_LE(Marker.End - Marker.Start, MaxFrames);
			if (Index > 0)
			{
				EXPECT_GE(Marker.Start, Result.Markers[Index - 1].End);
			}
			for (int32 Key = 0; Key < Marker.Keys.Num(); ++Key)
			{
				EXPECT_GT(Marker.Keys[Key], Marker.Start);
				EXPECT_LT(Marker.Keys[Key], Marker.End);
				if (Key > 0)
				{
					EXPECT_GT(Marker.Keys[Key], Marker.Keys[Key - 1]);
				}
			}
			EXPECT_LE(Marker.Keys.Num(), 4);
			Covered.emplace_back(Marker.Start, Marker.End);
		}

		// Existing spans at their final size: the grown ones as they became.
		std::vector<std::pair<int64, int64>> Existing;
		for (const FSpan& Span : Input.ExistingSpans)
		{
			if (Span.Start >= Span.End)
			{
				continue;
			}
			std::pair<int64, int64> Final(Span.Start, Span.End);
			for (const FGrownSpan& Grown : Result.GrownSpans)
			{
				if (Grown.Before.Start == Span.Start && Grown.Before.End == Span.End)
				{
					Final = {Grown.After.Start, Grown.After.End};
				}
			}
			Existing.push_back(Final);
		}
		for (const FPlannedMarker& Marker : Result.Markers)
		{
			for (const auto& Span : Existing)
			{
				EXPECT_TRUE(Marker.End <= Span.first || Marker.Start >= Span.second)
					<< Describe(Marker.Name, Marker.Start, Marker.End) << " overlaps an existing span";
			}
		}

		Covered.insert(Covered.end(), Existing.begin(), Existing.end());
		std::sort(Covered.begin(), Covered.end());
		int32 Holes = 0;
		int64 Cursor = Input.RangeStart;
		for (const auto& Span : Covered)
		{
			if (Span.first > Cursor && Cursor < Input.RangeEnd)
			{
				++Holes;
			}
			Cursor = std::max(Cursor, Span.second);
		}
		if (Cursor < Input.RangeEnd)
		{
			++Holes;
		}
		EXPECT_EQ(Holes, Result.Gaps);
	}
}
