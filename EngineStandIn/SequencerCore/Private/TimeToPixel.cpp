/*
 * Maps time to pixels by a linear scale and an offset, with an optional time warp on the source
 * side. Both constructors end in the width-based one, which sets scale and offset once; frame
 * methods go through seconds by the tick resolution. CreateNonLinear and RelativeTo leave the
 * object alone and return changed copies.
 */
#include "TimeToPixel.h"

#include "Modules/ModuleManager.h"

IMPLEMENT_MODULE(FDefaultModuleImpl, SequencerCore)

namespace UE::Sequencer
{
	FTimeToPixelSpace::FTimeToPixelSpace(const FGeometry& AllottedGeometry, const TRange<double>& InLocalViewRange, const FFrameRate& InTickResolution)
		: FTimeToPixelSpace(float(AllottedGeometry.GetLocalSize().X), InLocalViewRange, InTickResolution)
	{
	}

	FTimeToPixelSpace::FTimeToPixelSpace(float WidthPx, const TRange<double>& InLocalViewRange, const FFrameRate& InTickResolution)
		: TickResolution(InTickResolution)
	{
		const double VisibleWidth = InLocalViewRange.GetUpperBoundValue() - InLocalViewRange.GetLowerBoundValue();
		// An empty view range gives scale 0 instead of a division by zero; the inverse methods
		// test for that 0.
		PixelsPerSecond = VisibleWidth > 0.0 ? float(WidthPx / VisibleWidth) : 0.0f;
		// The offset is the view start in pixels. A 500 px widget showing 10 to 20 s has scale 50
		// and offset 500, so 12 s lands at 600 - 500 = 100.
		PixelOffset = float(InLocalViewRange.GetLowerBoundValue() * PixelsPerSecond);
	}

	FTimeToPixelSpace FTimeToPixelSpace::CreateNonLinear(TSharedPtr<INonLinearTimeTransform> InNonLinearTransform) const
	{
		FTimeToPixelSpace Copy = *this;
		Copy.NonLinearTransform = InNonLinearTransform;
		return Copy;
	}

	float FTimeToPixelSpace::SecondsToPixel(double Time) const
	{
		if (NonLinearTransform.IsValid())
		{
			// The warp comes first, because scale and offset are in view seconds.
			Time = NonLinearTransform->SourceToView(Time);
		}
		return float(Time * PixelsPerSecond) - PixelOffset;
	}

	float FTimeToPixelSpace::SecondsDeltaToPixel(double TimeDelta) const
	{
		return float(TimeDelta * PixelsPerSecond);
	}

	double FTimeToPixelSpace::PixelToSeconds(float PixelX) const
	{
		// Undoes SecondsToPixel in reverse order: offset, scale, then warp.
		const double Seconds = PixelsPerSecond != 0.0f ? (double(PixelX) + PixelOffset) / PixelsPerSecond : 0.0;
		return NonLinearTransform.IsValid() ? NonLinearTransform->ViewToSource(Seconds) : Seconds;
	}

	float FTimeToPixelSpace::FrameToPixel(const FFrameTime& Time) const
	{
		return SecondsToPixel(TickResolution.AsSeconds(Time));
	}

	float FTimeToPixelSpace::FrameDeltaToPixel(const FFrameTime& TimeDelta) const
	{
		return SecondsDeltaToPixel(TickResolution.AsSeconds(TimeDelta));
	}

	FFrameTime FTimeToPixelSpace::PixelToFrame(float PixelX) const
	{
		return TickResolution.AsFrameTime(PixelToSeconds(PixelX));
	}

	FFrameTime FTimeToPixelSpace::PixelDeltaToFrame(float PixelDelta) const
	{
		return TickResolution.AsFrameTime(PixelDeltaToSeconds(PixelDelta));
	}

	double FTimeToPixelSpace::PixelDeltaToSeconds(float PixelDelta) const
	{
		return PixelsPerSecond != 0.0f ? double(PixelDelta) / PixelsPerSecond : 0.0;
	}

	FFrameRate FTimeToPixelSpace::GetTickResolution() const
	{
		return TickResolution;
	}

	FTimeToPixelSpace FTimeToPixelSpace::RelativeTo(const FFrameTime& FrameZero) const
	{
		FTimeToPixelSpace Copy = *this;
		Copy.PixelOffset = float(TickResolution.AsSeconds(FrameZero) * PixelsPerSecond);
		return Copy;
	}
}
