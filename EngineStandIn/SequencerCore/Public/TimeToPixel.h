// Converts between time (seconds or ticks of a frame rate) and pixels across a widget showing a range of
// time: pixel 0 is the start of the view range and the widget's width is its end.
#pragma once

#include "CoreMinimal.h"
#include "Layout/Geometry.h"
#include "Math/Range.h"
#include "Misc/FrameRate.h"
#include "Misc/FrameTime.h"

namespace UE::Sequencer
{
	/** A time warp between the source time and the view (seconds both ways). */
	struct INonLinearTimeTransform
	{
		virtual ~INonLinearTimeTransform() = default;
		virtual double SourceToView(double Seconds) const = 0;
		virtual double ViewToSource(double Source) const = 0;
	};

	struct SEQUENCERCORE_API FTimeToPixelSpace
	{
	public:
		FTimeToPixelSpace(const FGeometry& AllottedGeometry, const TRange<double>& InLocalViewRange, const FFrameRate& InTickResolution);
		FTimeToPixelSpace(float WidthPx, const TRange<double>& InLocalViewRange, const FFrameRate& InTickResolution);

		FTimeToPixelSpace CreateNonLinear(TSharedPtr<INonLinearTimeTransform> InNonLinearTransform) const;

		float SecondsToPixel(double Time) const;
		float SecondsDeltaToPixel(double TimeDelta) const;
		double PixelToSeconds(float PixelX) const;
		float FrameToPixel(const FFrameTime& Time) const;
		float FrameDeltaToPixel(const FFrameTime& TimeDelta) const;
		FFrameTime PixelToFrame(float PixelX) const;
		FFrameTime PixelDeltaToFrame(float PixelDelta) const;
		double PixelDeltaToSeconds(float PixelDelta) const;
		FFrameRate GetTickResolution() const;
		/** The same scale with pixel 0 at the frame. */
		FTimeToPixelSpace RelativeTo(const FFrameTime& FrameZero) const;

		TSharedPtr<INonLinearTimeTransform> NonLinearTransform;

	protected:
		FTimeToPixelSpace() = default;

		FFrameRate TickResolution;
		float PixelsPerSecond = 0.0f;
		float PixelOffset = 0.0f;
	};
}

/** The converter section painters and track areas hand out. */
struct FTimeToPixel : UE::Sequencer::FTimeToPixelSpace
{
public:
	FTimeToPixel() = delete;

	FTimeToPixel(const FGeometry& AllottedGeometry, const TRange<double>& InLocalViewRange, const FFrameRate& InTickResolution)
		: UE::Sequencer::FTimeToPixelSpace(float(AllottedGeometry.GetLocalSize().X), InLocalViewRange, InTickResolution)
	{
	}

	FTimeToPixel(float WidthPx, const TRange<double>& InLocalViewRange, const FFrameRate& InTickResolution)
		: UE::Sequencer::FTimeToPixelSpace(WidthPx, InLocalViewRange, InTickResolution)
	{
	}

	FTimeToPixel(const UE::Sequencer::FTimeToPixelSpace& InOther)
		: UE::Sequencer::FTimeToPixelSpace(InOther)
	{
	}

	FTimeToPixel CreateNonLinear(TSharedPtr<UE::Sequencer::INonLinearTimeTransform> InNonLinearTransform) const
	{
		FTimeToPixel Copy = *this;
		Copy.NonLinearTransform = InNonLinearTransform;
		return Copy;
	}

	FTimeToPixel& operator=(const UE::Sequencer::FTimeToPixelSpace& InOther)
	{
		static_cast<UE::Sequencer::FTimeToPixelSpace&>(*this) = InOther;
		return *this;
	}

	FTimeToPixel RelativeTo(const FFrameTime& FrameZero) const { return FTimeToPixel(UE::Sequencer::FTimeToPixelSpace::RelativeTo(FrameZero)); }
};
