// A position on a timeline: a whole frame plus a sub-frame fraction in [0, 1).
#pragma once

#include "CoreTypes.h"
#include "Math/NumericLimits.h"
#include "Math/UnrealMathUtility.h"
#include "Misc/FrameNumber.h"

struct FFrameTime
{
	/** The largest sub-frame below 1 that a float holds. */
	static constexpr float MaxSubFrame = 0.99999994f;

	constexpr FFrameTime() : FrameNumber(0), SubFrame(0.0f) {}
	constexpr FFrameTime(int32 InFrameNumber) : FrameNumber(InFrameNumber), SubFrame(0.0f) {}
	constexpr FFrameTime(FFrameNumber InFrameNumber) : FrameNumber(InFrameNumber), SubFrame(0.0f) {}
	FFrameTime(FFrameNumber InFrameNumber, float InSubFrame)
		: FrameNumber(InFrameNumber)
		, SubFrame(InSubFrame)
	{
		checkfSlow(InSubFrame >= 0.0f && InSubFrame < 1.0f, TEXT("Sub frames must be in the range [0, 1)"));
	}

	FFrameNumber GetFrame() const { return FrameNumber; }
	float GetSubFrame() const { return SubFrame; }

	/** The whole frame at or before this time. */
	FFrameNumber FloorToFrame() const { return FrameNumber; }
	/** The whole frame at or after this time. */
	FFrameNumber CeilToFrame() const { return SubFrame == 0.0f ? FrameNumber : FrameNumber + 1; }
	/** The nearest whole frame; half a frame rounds up. */
	FFrameNumber RoundToFrame() const { return SubFrame < 0.5f ? FrameNumber : FrameNumber + 1; }

	double AsDecimal() const { return static_cast<double>(FrameNumber.Value) + SubFrame; }

	/** The frame time of a decimal frame count: floored to a frame clamped to the int32 range, the rest as the sub-frame. */
	static FFrameTime FromDecimal(double InDecimalFrame)
	{
		const double Floored = FMath::FloorToDouble(InDecimalFrame);
		const int32 NewFrame = static_cast<int32>(FMath::Clamp(Floored, static_cast<double>(TNumericLimits<int32>::Min()), static_cast<double>(TNumericLimits<int32>::Max())));
		const double Fraction = InDecimalFrame - Floored;
		return FFrameTime(NewFrame, FMath::Clamp(static_cast<float>(Fraction), 0.0f, MaxSubFrame));
	}

	friend bool operator==(FFrameTime A, FFrameTime B) { return A.FrameNumber == B.FrameNumber && A.SubFrame == B.SubFrame; }
	friend bool operator!=(FFrameTime A, FFrameTime B) { return !(A == B); }
	friend bool operator<(FFrameTime A, FFrameTime B) { return A.FrameNumber < B.FrameNumber || (A.FrameNumber == B.FrameNumber && A.SubFrame < B.SubFrame); }
	friend bool operator>(FFrameTime A, FFrameTime B) { return B < A; }
	friend bool operator<=(FFrameTime A, FFrameTime B) { return !(B < A); }
	friend bool operator>=(FFrameTime A, FFrameTime B) { return !(A < B); }

	friend FFrameTime operator+(FFrameTime A, FFrameTime B)
	{
		const float NewSubFrame = A.SubFrame + B.SubFrame;
		const float FlooredSubFrame = FMath::FloorToFloat(NewSubFrame);
		return FFrameTime(A.FrameNumber + B.FrameNumber + FFrameNumber((int32)FlooredSubFrame), FMath::Min(NewSubFrame - FlooredSubFrame, MaxSubFrame));
	}

	/** Sub-frames stay in [0, 1): 1.25 - 0.5 is 0.75, -1.5 - 1.5 is -3. */
	friend FFrameTime operator-(FFrameTime A, FFrameTime B)
	{
		const float NewSubFrame = A.SubFrame - B.SubFrame;
		const float FlooredSubFrame = FMath::FloorToFloat(NewSubFrame);
		return FFrameTime(A.FrameNumber - B.FrameNumber + FFrameNumber((int32)FlooredSubFrame), FMath::Min(NewSubFrame - FlooredSubFrame, MaxSubFrame));
	}

	friend FFrameTime operator-(FFrameTime A) { return FFrameTime(0) - A; }
	friend FFrameTime operator*(FFrameTime A, double Scalar) { return FromDecimal(A.AsDecimal() * Scalar); }
	friend FFrameTime operator/(FFrameTime A, double Scalar) { return FromDecimal(A.AsDecimal() / Scalar); }

	FFrameNumber FrameNumber;

private:
	float SubFrame;
};
