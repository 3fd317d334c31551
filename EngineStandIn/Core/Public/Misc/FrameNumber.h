// A whole frame on a timeline: a signed 32-bit frame count at some frame rate.
#pragma once

#include "CoreTypes.h"

// Wraps an int32 so that frame counts have a type of their own, with arithmetic and comparison
// that work directly on the wrapped value. The int32 constructor is implicit, so plain integers
// mix in, as in Frame + 1. Results must fit in an int32, because signed overflow is undefined
// behaviour.
struct FFrameNumber
{
	constexpr FFrameNumber() : Value(0) {}
	constexpr FFrameNumber(int32 InValue) : Value(InValue) {}

	FFrameNumber& operator+=(FFrameNumber RHS) { Value += RHS.Value; return *this; }
	FFrameNumber& operator-=(FFrameNumber RHS) { Value -= RHS.Value; return *this; }
	// Prefix form: steps in place and returns the frame after the step, so 4 gives 5.
	FFrameNumber& operator++() { ++Value; return *this; }
	FFrameNumber& operator--() { --Value; return *this; }

	friend constexpr bool operator==(FFrameNumber A, FFrameNumber B) { return A.Value == B.Value; }
	friend constexpr bool operator!=(FFrameNumber A, FFrameNumber B) { return A.Value != B.Value; }
	friend constexpr bool operator<(FFrameNumber A, FFrameNumber B) { return A.Value < B.Value; }
	friend constexpr bool operator>(FFrameNumber A, FFrameNumber B) { return A.Value > B.Value; }
	friend constexpr bool operator<=(FFrameNumber A, FFrameNumber B) { return A.Value <= B.Value; }
	friend constexpr bool operator>=(FFrameNumber A, FFrameNumber B) { return A.Value >= B.Value; }

	friend constexpr FFrameNumber operator+(FFrameNumber A, FFrameNumber B) { return FFrameNumber(A.Value + B.Value); }
	friend constexpr FFrameNumber operator-(FFrameNumber A, FFrameNumber B) { return FFrameNumber(A.Value - B.Value); }
	// The smallest int32 must not be negated, as its positive counterpart does not fit.
	friend constexpr FFrameNumber operator-(FFrameNumber A) { return FFrameNumber(-A.Value); }

	int32 Value;
};
