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
