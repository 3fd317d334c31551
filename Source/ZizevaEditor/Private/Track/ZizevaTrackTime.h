// The time base of the marker track: the owning movie scene's tick resolution and display rate as the
// timeline math's rationals, and ticks narrowed back into frame numbers.
#pragma once

#include "CoreMinimal.h"
#include "Misc/FrameNumber.h"
#include "Misc/FrameRate.h"
#include "ZizevaSpanMath.h"

class UMovieScene;

namespace ZizevaTrack
{
	struct FTimeBase
	{
		/** 0/0 (unset) without a movie scene. */
		ZizevaSpanMath::FZizevaRational TickResolution = ZizevaSpanMath::FZizevaRational(0, 0);
		ZizevaSpanMath::FZizevaRational DisplayRate = ZizevaSpanMath::FZizevaRational(0, 0);
	};

	inline ZizevaSpanMath::FZizevaRational ToRational(const FFrameRate& Rate)
	{
		return ZizevaSpanMath::FZizevaRational(Rate.Numerator, Rate.Denominator);
	}

	/** The movie scene's rates; both unset for a null movie scene. */
	FTimeBase TimeBaseOf(const UMovieScene* MovieScene);

	/** Ticks as a frame number, saturated to the 32-bit range. */
	inline FFrameNumber ToFrame(int64 Ticks)
	{
		return FFrameNumber(static_cast<int32>(FMath::Clamp<int64>(Ticks, MIN_int32, MAX_int32)));
	}
}
