#include "Misc/FrameRate.h"

#include "Math/NumericLimits.h"
#include "Math/UnrealMathUtility.h"

namespace
{
	// Two's-complement product: the engine's 64-bit multiply, without undefined behaviour on overflow.
	int64 WrappingMultiply(int64 A, int64 B)
	{
		return static_cast<int64>(static_cast<uint64>(A) * static_cast<uint64>(B));
	}
}

FFrameTime FFrameRate::TransformTime(FFrameTime SourceTime, FFrameRate SourceRate, FFrameRate DestinationRate)
{
	if (SourceRate == DestinationRate)
	{
		return SourceTime;
	}

	// NewTime = SourceTime * (DestinationRate / SourceRate), keeping the whole frames in integers.
	const int64 NewNumerator = static_cast<int64>(DestinationRate.Numerator) * SourceRate.Denominator;
	const int64 NewDenominator = static_cast<int64>(DestinationRate.Denominator) * SourceRate.Numerator;
	checkf(NewDenominator != 0, TEXT("Cannot transform a time between frame rates with a zero part"));
	const double NewNumeratorD = static_cast<double>(NewNumerator);
	const double NewDenominatorD = static_cast<double>(NewDenominator);

	// The integer part may carry a fraction and the fraction may carry whole frames: move the fraction of the
	// integer part into the float part, then the whole frames of the float part back into the integer part.
	int64 IntegerPart = WrappingMultiply(SourceTime.GetFrame().Value, NewNumerator) / NewDenominator;
	const double IntegerFloatPart = (static_cast<double>(SourceTime.GetFrame().Value) * NewNumeratorD) / NewDenominatorD - static_cast<double>(IntegerPart);
	const double FloatPart = (static_cast<double>(SourceTime.GetSubFrame()) * NewNumeratorD) / NewDenominatorD + IntegerFloatPart;
	const double FloatPartFloored = FMath::FloorToDouble(FloatPart);
	IntegerPart += static_cast<int64>(FloatPartFloored);

	double SubFrame = FloatPart - FloatPartFloored;
	if (SubFrame > 0.0)
	{
		SubFrame = FMath::Min(SubFrame, static_cast<double>(FFrameTime::MaxSubFrame));
	}

	IntegerPart = FMath::Clamp<int64>(IntegerPart, TNumericLimits<int32>::Min(), TNumericLimits<int32>::Max());
	return FFrameTime(FFrameNumber(static_cast<int32>(IntegerPart)), static_cast<float>(SubFrame));
}
