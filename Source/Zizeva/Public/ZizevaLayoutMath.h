// Planning markers for a stretch of a level sequence from its camera cuts: one marker per shot, short
// stretches joined to a neighbour, long ones split, existing markers kept (short gaps beside them grow them),
// and optionally automatic keys where the view changes. Also the frames to analyse before planning, and
// whether a span crosses a camera cut.
//
// Every frame value is a signed 64-bit tick count at the input's tick resolution; spans are half-open.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaSpanMath.h"

namespace ZizevaLayoutMath
{
	using ZizevaSpanMath::FZizevaRational;

	/** A camera shot; shots may overlap or reach outside the planned range. */
	struct ZIZEVA_API FShot
	{
		int64 Start = 0;
		int64 End = 0;
		FString Name;
	};

	struct ZIZEVA_API FSpan
	{
		int64 Start = 0;
		int64 End = 0;
	};

	/** An existing marker that grew over one or two short gaps: its span as it was and as it became. */
	struct ZIZEVA_API FGrownSpan
	{
		FSpan Before;
		FSpan After;
	};

	/** A new marker: its span, its name and its automatic keys (ascending, strictly inside the span). */
	struct ZIZEVA_API FPlannedMarker
	{
		int64 Start = 0;
		int64 End = 0;
		FString Name;
		TArray<int64> Keys;
	};

	/** One analysed frame of the sequence. */
	struct ZIZEVA_API FSample
	{
		int64 Frame = 0;
		/** Location, Rotation and FieldOfView hold the view camera. */
		bool bHasCamera = false;
		/** Centimetres. */
		FVector Location = FVector::ZeroVector;
		/** Degrees. */
		FRotator Rotation = FRotator::ZeroRotator;
		/** Degrees; 0 or less means unknown. */
		float FieldOfView = 0.0f;
		/** 0 to 255; negative means the frame was not analysed. */
		float MeanLuma = -1.0f;
		/** Hash holds a perceptual hash of the frame. */
		bool bHasHash = false;
		uint64 Hash = 0;
	};

	struct ZIZEVA_API FLayoutInput
	{
		FZizevaRational TickResolution;
		/** Split points of long spans lie on display frames. */
		FZizevaRational DisplayRate;
		int64 RangeStart = 0;
		/** Exclusive. */
		int64 RangeEnd = 0;
		/** In any order. */
		TArray<FShot> Shots;
		/** Spans of the markers already on the track, in any order. */
		TArray<FSpan> ExistingSpans;
		/** Analysed frames, read only when choosing automatic keys. */
		TArray<FSample> Samples;
		bool bAutoKeys = false;
	};

	struct ZIZEVA_API FLayoutResult
	{
		/** New markers in time order, overlapping neither each other nor an existing span. */
		TArray<FPlannedMarker> Markers;
		/** Existing spans that grew, in the order of the existing spans sorted by start. */
		TArray<FGrownSpan> GrownSpans;
		/** Short uncovered gaps that neither a new marker nor a grown span covers. */
		int32 Gaps = 0;
	};

	/** Plans markers for the uncovered time of [RangeStart, RangeEnd); empty for an invalid tick resolution or range. */
	ZIZEVA_API FLayoutResult PlanMarkers(const FLayoutInput& Input);

	/**
	 * The frames to analyse before planning with automatic keys: every whole second from the start of each
	 * marker that the plan would create, in time order, at most MaxFrames of them (the earliest kept).
	 */
	ZIZEVA_API TArray<int64> SampleFrames(const FLayoutInput& Input, int32 MaxFrames);

	/** True when a cut lies strictly inside (Start, End); Cuts must be ascending. */
	ZIZEVA_API bool SpanCrossesBoundary(int64 Start, int64 End, TArrayView<const int64> Cuts);
}
