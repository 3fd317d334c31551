// FQualifiedFrameTime: a frame time together with the frame rate it is counted in.
#pragma once

#include "CoreTypes.h"
#include "Misc/FrameRate.h"
#include "Misc/FrameTime.h"

struct FQualifiedFrameTime
{
	FQualifiedFrameTime()
		: Time(0)
		, Rate(24, 1)
	{
	}

	FQualifiedFrameTime(const FFrameTime& InTime, const FFrameRate& InRate)
		: Time(InTime)
		, Rate(InRate)
	{
	}

	/** The time in seconds. */
	double AsSeconds() const { return Time.AsDecimal() * (double)Rate.Denominator / (double)Rate.Numerator; }

	/** The same time counted in another rate. */
	FFrameTime ConvertTo(FFrameRate DesiredRate) const { return FFrameRate::TransformTime(Time, Rate, DesiredRate); }

	FFrameTime Time;
	FFrameRate Rate;
};
