// A frame rate as a ratio of two 32-bit integers: Numerator frames every Denominator seconds.
#pragma once

#include "CoreTypes.h"
#include "Misc/FrameNumber.h"
#include "Misc/FrameTime.h"

struct FFrameRate
{
	FFrameRate() : Numerator(60000), Denominator(1) {}
	FFrameRate(uint32 InNumerator, uint32 InDenominator)
		: Numerator(static_cast<int32>(InNumerator))
		, Denominator(static_cast<int32>(InDenominator))
	{
	}

	/** A rate is usable when its denominator is positive. */
	bool IsValid() const { return Denominator > 0; }

	/** Frames per second. */
	double AsDecimal() const { return (double)Numerator / (double)Denominator; }
	/** Seconds per frame. */
	double AsInterval() const { return (double)Denominator / (double)Numerator; }
	double AsSeconds(FFrameTime FrameTime) const { return FrameTime.AsDecimal() * AsInterval(); }
	FFrameTime AsFrameTime(double TimeInSeconds) const { return FFrameTime::FromDecimal(TimeInSeconds * AsDecimal()); }
	/** The frame that contains the time. */
	FFrameNumber AsFrameNumber(double TimeInSeconds) const { return AsFrameTime(TimeInSeconds).FloorToFrame(); }

	/** The ratio of two rates, as a rate. */
	friend FFrameRate operator/(FFrameRate A, FFrameRate B) { return FFrameRate((uint32)(A.Numerator * B.Denominator), (uint32)(A.Denominator * B.Numerator)); }

	/**
	 * Converts a time from one rate to another. The whole-frame part goes through 64-bit integer arithmetic,
	 * the remainder and the sub-frame through doubles; the result's frame is clamped to the int32 range.
	 */
	static CORE_API FFrameTime TransformTime(FFrameTime SourceTime, FFrameRate SourceRate, FFrameRate DestinationRate);

	friend bool operator==(const FFrameRate& A, const FFrameRate& B) { return A.Numerator == B.Numerator && A.Denominator == B.Denominator; }
	friend bool operator!=(const FFrameRate& A, const FFrameRate& B) { return !(A == B); }

	int32 Numerator;
	int32 Denominator;
};

inline FFrameTime ConvertFrameTime(FFrameTime SourceTime, FFrameRate SourceRate, FFrameRate DestinationRate)
{
	return FFrameRate::TransformTime(SourceTime, SourceRate, DestinationRate);
}
