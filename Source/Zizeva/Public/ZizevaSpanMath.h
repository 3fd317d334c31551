// Timeline arithmetic shared by the marker track, the track editor, the sync service and the command router:
// rates as rationals, ticks and seconds, marker span classification, snapping of span edges and keys, voiceover
// fitting and the splitting of long spans.
//
// Positions are signed 64-bit ticks at the sequence's tick resolution. Display frames form a grid counted from
// tick 0; a span is half-open (start included, end excluded). A marker span is valid from 3 to 10 seconds.
#pragma once

#include "CoreMinimal.h"

namespace ZizevaSpanMath
{
	/** A rate (ticks or frames per second) as Numerator / Denominator; valid when both are at least 1. */
	struct FZizevaRational
	{
		int64 Numerator = 0;
		int64 Denominator = 1;

		FZizevaRational() = default;
		FZizevaRational(int64 InNumerator, int64 InDenominator)
			: Numerator(InNumerator)
			, Denominator(InDenominator)
		{
		}

		bool IsValid() const { return Numerator >= 1 && Denominator >= 1; }

		/** Numerator / Denominator, or 0.0 when the rational is not valid. */
		double AsDouble() const { return IsValid() ? static_cast<double>(Numerator) / static_cast<double>(Denominator) : 0.0; }
	};

	/** The status of a marker span; stored and exchanged as "ok", "invalid_span" and "missing_end". */
	enum class EZizevaSpanStatus : uint8
	{
		Ok = 0,
		InvalidSpan = 1,
		MissingEnd = 2,
	};

	/** A classified span: its status, its measured length, and its duration (the length when Ok, else 0). */
	struct FZizevaSpan
	{
		EZizevaSpanStatus Status = EZizevaSpanStatus::MissingEnd;
		double LengthSeconds = 0.0;
		double DurationSeconds = 0.0;
	};

	/** "%lld/%lld" of numerator and denominator; invalid rationals are written as they are ("0/1"). */
	ZIZEVA_API FString FormatRational(const FZizevaRational& Rational);

	/** A + B, at the nearest end of the int64 range where the sum does not fit. */
	ZIZEVA_API int64 SaturatingAdd(int64 A, int64 B);

	/**
	 * Reads "N/D" or "N" (denominator 1), white space around either part allowed. A decimal part such as
	 * "29.97" is read exactly (2997/100). Fails on blank or non-numeric text, on parts below 1 and on numbers
	 * too large for 64 bits, leaving OutRational untouched.
	 */
	ZIZEVA_API bool ParseRational(const FString& Text, FZizevaRational& OutRational);

	/** Denominator × Count / Numerator seconds; 0.0 for an invalid rate. */
	ZIZEVA_API double FramesToSeconds(int64 Count, const FZizevaRational& Rate);

	/**
	 * floor(Numerator × Seconds / Denominator + 0.5): halves round up. 0 for an invalid rate or for Seconds
	 * that are not a number; results beyond the int64 range saturate.
	 */
	ZIZEVA_API int64 SecondsToFrames(double Seconds, const FZizevaRational& Rate);

	/** Classifies [StartTick, EndTick): Ok from 2.999 to 10.001 seconds; MissingEnd without an end or a valid resolution. */
	ZIZEVA_API FZizevaSpan ClassifySpan(int64 StartTick, int64 EndTick, bool bHasEnd, const FZizevaRational& TickResolution);

	ZIZEVA_API FString SpanStatusToString(EZizevaSpanStatus Status);
	/** "ok" and "invalid_span" in any case; anything else is MissingEnd. */
	ZIZEVA_API EZizevaSpanStatus SpanStatusFromString(const FString& Text);

	/**
	 * Snaps a span edge within [LowestTick, HighestTick]: to the nearest camera cut within half a second of the
	 * wanted tick (CutTicks ascending), else to the nearest display frame. False, with OutTick untouched, for an
	 * invalid rate, an empty range, or when no display frame lies in the range.
	 */
	ZIZEVA_API bool SnapEdgeFrame(int64 WantedTick, int64 LowestTick, int64 HighestTick, TArrayView<const int64> CutTicks,
		const FZizevaRational& TickResolution, const FZizevaRational& DisplayRate, int64& OutTick);

	/**
	 * Snaps a key of the marker [StartTick, EndTick) to the nearest free display frame inside it; the marker's
	 * start is always a key position, its end never. False, with OutTick untouched, for an invalid rate, an
	 * empty span or when every position is taken.
	 */
	ZIZEVA_API bool SnapKeyFrame(int64 StartTick, int64 EndTick, int64 WantedTick, TArrayView<const int64> TakenTicks,
		const FZizevaRational& TickResolution, const FZizevaRational& DisplayRate, int64& OutTick);

	/** The tick at which a marker starting at StartTick should end so that a voiceover of that length fits (3 to 10 s). */
	ZIZEVA_API int64 FitNextMarkerFrame(int64 StartTick, double VoiceoverSeconds, const FZizevaRational& TickResolution,
		const FZizevaRational& DisplayRate);

	/** Boundaries of [StartTick, EndTick) cut into the fewest near-equal pieces of 3 to 10 seconds; start first, end last. */
	ZIZEVA_API TArray<int64> SplitSpan(int64 StartTick, int64 EndTick, const FZizevaRational& TickResolution,
		const FZizevaRational& DisplayRate);
}
