#include "ZizevaSpanMath.h"

#include "Misc/FrameRate.h"

#include <algorithm>

namespace ZizevaSpanMath
{
	int64 SaturatingAdd(int64 A, int64 B)
	{
		if (B > 0 && A > MAX_int64 - B)
		{
			return MAX_int64;
		}
		if (B < 0 && A < MIN_int64 - B)
		{
			return MIN_int64;
		}
		return A + B;
	}

	namespace
	{
		constexpr double ClassifyMinSeconds = 2.999;
		constexpr double ClassifyMaxSeconds = 10.001;
		constexpr double SpanFloorSeconds = 3.0;
		constexpr double SpanCeilingSeconds = 10.0;
		constexpr double EdgeSnapRadiusSeconds = 0.5;

		constexpr int64 Int32Min = MIN_int32;
		constexpr int64 Int32Max = MAX_int32;

		bool FitsInt32(int64 Value)
		{
			return Value >= Int32Min && Value <= Int32Max;
		}

		/**
		 * The display-frame grid laid over the ticks, through the engine's conversion of a frame time between two
		 * frame rates. Frame n sits at tick T(n) = floor(n × tick rate / display rate); tick t lies in display
		 * frame D(t) = floor(t × display rate / tick rate); both are clamped to the int32 range.
		 */
		class FDisplayGrid
		{
		public:
			/**
			 * False when the rates cannot be handed to the engine's conversion unchanged: a part above the int32
			 * range (the engine's frame rate holds 32-bit parts), or cross products so large that the conversion's
			 * 64-bit product of a frame number could overflow. Both rates must already be valid.
			 */
			static bool Make(const FZizevaRational& TickResolution, const FZizevaRational& DisplayRate, FDisplayGrid& OutGrid)
			{
				if (TickResolution.Numerator > Int32Max || TickResolution.Denominator > Int32Max
					|| DisplayRate.Numerator > Int32Max || DisplayRate.Denominator > Int32Max)
				{
					return false;
				}
				constexpr int64 MaxCrossProduct = int64(1) << 32;
				if (TickResolution.Numerator * DisplayRate.Denominator > MaxCrossProduct
					|| DisplayRate.Numerator * TickResolution.Denominator > MaxCrossProduct)
				{
					return false;
				}
				OutGrid.TickRate = FFrameRate(static_cast<uint32>(TickResolution.Numerator), static_cast<uint32>(TickResolution.Denominator));
				OutGrid.FrameRate = FFrameRate(static_cast<uint32>(DisplayRate.Numerator), static_cast<uint32>(DisplayRate.Denominator));
				return true;
			}

			/** T(n); Frame must lie in the int32 range. */
			int64 TickOfFrame(int64 Frame) const
			{
				return FFrameRate::TransformTime(FFrameTime(FFrameNumber(static_cast<int32>(Frame))), FrameRate, TickRate).FloorToFrame().Value;
			}

			/** D(t); Tick must lie in the int32 range. */
			int64 FrameOfTick(int64 Tick) const
			{
				return FFrameRate::TransformTime(FFrameTime(FFrameNumber(static_cast<int32>(Tick))), TickRate, FrameRate).FloorToFrame().Value;
			}

		private:
			FFrameRate TickRate;
			FFrameRate FrameRate;
		};

		bool IsTaken(TArrayView<const int64> TakenTicks, int64 Tick)
		{
			for (const int64 Taken : TakenTicks)
			{
				if (Taken == Tick)
				{
					return true;
				}
			}
			return false;
		}

		/**
		 * Reads one part of a rate: an optional '+', digits and at most one '.', as Mantissa / Scale with the
		 * fraction's trailing zeros dropped. False for text the engine does not count as numeric, for negative
		 * values and for numbers beyond 64 bits.
		 */
		bool ReadDecimalPart(const FString& Text, int64& OutMantissa, int64& OutScale)
		{
			if (!Text.IsNumeric())
			{
				return false;
			}
			int32 Index = 0;
			if (Text[0] == TEXT('-'))
			{
				return false; // zero or below: never a rate part
			}
			if (Text[0] == TEXT('+'))
			{
				++Index;
			}

			int32 DotIndex = INDEX_NONE;
			int32 EndIndex = Text.Len();
			if (Text.FindChar(TEXT('.'), DotIndex))
			{
				while (EndIndex > DotIndex + 1 && Text[EndIndex - 1] == TEXT('0'))
				{
					--EndIndex;
				}
			}

			int64 Mantissa = 0;
			int64 Scale = 1;
			for (; Index < EndIndex; ++Index)
			{
				if (Index == DotIndex)
				{
					continue;
				}
				const int64 Digit = Text[Index] - TEXT('0');
				if (Mantissa > (MAX_int64 - Digit) / 10)
				{
					return false;
				}
				Mantissa = Mantissa * 10 + Digit;
				if (DotIndex != INDEX_NONE && Index > DotIndex)
				{
					if (Scale > MAX_int64 / 10)
					{
						return false;
					}
					Scale *= 10;
				}
			}
			OutMantissa = Mantissa;
			OutScale = Scale;
			return true;
		}

		int64 GreatestCommonDivisor(int64 A, int64 B)
		{
			while (B != 0)
			{
				const int64 Rest = A % B;
				A = B;
				B = Rest;
			}
			return A;
		}
	}

	FString FormatRational(const FZizevaRational& Rational)
	{
		return FString::Printf(TEXT("%lld/%lld"), Rational.Numerator, Rational.Denominator);
	}

	bool ParseRational(const FString& Text, FZizevaRational& OutRational)
	{
		const FString Trimmed = Text.TrimStartAndEnd();
		if (Trimmed.IsEmpty())
		{
			return false;
		}

		FString NumeratorText;
		FString DenominatorText;
		if (!Trimmed.Split(TEXT("/"), &NumeratorText, &DenominatorText))
		{
			NumeratorText = Trimmed;
			DenominatorText = TEXT("1");
		}
		NumeratorText.TrimStartAndEndInline();
		DenominatorText.TrimStartAndEndInline();

		// Each part is Mantissa / Scale; the rate is (NumMantissa × DenScale) / (DenMantissa × NumScale).
		int64 NumMantissa = 0;
		int64 NumScale = 1;
		int64 DenMantissa = 0;
		int64 DenScale = 1;
		if (!ReadDecimalPart(NumeratorText, NumMantissa, NumScale) || !ReadDecimalPart(DenominatorText, DenMantissa, DenScale))
		{
			return false;
		}
		if (NumMantissa < 1 || DenMantissa < 1)
		{
			return false;
		}
		if (NumMantissa > MAX_int64 / DenScale || DenMantissa > MAX_int64 / NumScale)
		{
			return false;
		}
		int64 Numerator = NumMantissa * DenScale;
		int64 Denominator = DenMantissa * NumScale;
		if (NumScale > 1 || DenScale > 1)
		{
			// A decimal text carries powers of ten that are not part of the rate: "24.0" is 24/1.
			const int64 Divisor = GreatestCommonDivisor(Numerator, Denominator);
			Numerator /= Divisor;
			Denominator /= Divisor;
		}

		OutRational.Numerator = Numerator;
		OutRational.Denominator = Denominator;
		return true;
	}

	double FramesToSeconds(int64 Count, const FZizevaRational& Rate)
	{
		if (!Rate.IsValid())
		{
			return 0.0;
		}
		return static_cast<double>(Rate.Denominator) * static_cast<double>(Count) / static_cast<double>(Rate.Numerator);
	}

	int64 SecondsToFrames(double Seconds, const FZizevaRational& Rate)
	{
		if (!Rate.IsValid() || FMath::IsNaN(Seconds))
		{
			return 0;
		}
		const double Frames = FMath::FloorToDouble(static_cast<double>(Rate.Numerator) * Seconds / static_cast<double>(Rate.Denominator) + 0.5);
		// 2^63 is exact as a double; anything at or beyond it (or below -2^63) does not fit an int64.
		if (Frames >= 9223372036854775808.0)
		{
			return MAX_int64;
		}
		if (Frames < -9223372036854775808.0)
		{
			return MIN_int64;
		}
		return static_cast<int64>(Frames);
	}

	FZizevaSpan ClassifySpan(int64 StartTick, int64 EndTick, bool bHasEnd, const FZizevaRational& TickResolution)
	{
		FZizevaSpan Span;
		if (!bHasEnd || !TickResolution.IsValid())
		{
			return Span;
		}
		if (EndTick <= StartTick)
		{
			Span.Status = EZizevaSpanStatus::InvalidSpan;
			return Span;
		}

		// The difference of two int64 values that may not fit an int64; as unsigned it is exact.
		const uint64 LengthTicks = static_cast<uint64>(EndTick) - static_cast<uint64>(StartTick);
		Span.LengthSeconds = static_cast<double>(TickResolution.Denominator) * static_cast<double>(LengthTicks) / static_cast<double>(TickResolution.Numerator);
		if (Span.LengthSeconds >= ClassifyMinSeconds && Span.LengthSeconds <= ClassifyMaxSeconds)
		{
			Span.Status = EZizevaSpanStatus::Ok;
			Span.DurationSeconds = Span.LengthSeconds;
		}
		else
		{
			Span.Status = EZizevaSpanStatus::InvalidSpan;
		}
		return Span;
	}

	FString SpanStatusToString(EZizevaSpanStatus Status)
	{
		switch (Status)
		{
		case EZizevaSpanStatus::Ok:
			return TEXT("ok");
		case EZizevaSpanStatus::InvalidSpan:
			return TEXT("invalid_span");
		default:
			return TEXT("missing_end");
		}
	}

	EZizevaSpanStatus SpanStatusFromString(const FString& Text)
	{
		if (Text.Equals(TEXT("ok"), ESearchCase::IgnoreCase))
		{
			return EZizevaSpanStatus::Ok;
		}
		if (Text.Equals(TEXT("invalid_span"), ESearchCase::IgnoreCase))
		{
			return EZizevaSpanStatus::InvalidSpan;
		}
		return EZizevaSpanStatus::MissingEnd;
	}

	bool SnapEdgeFrame(int64 WantedTick, int64 LowestTick, int64 HighestTick, TArrayView<const int64> CutTicks,
		const FZizevaRational& TickResolution, const FZizevaRational& DisplayRate, int64& OutTick)
	{
		if (!TickResolution.IsValid() || !DisplayRate.IsValid() || HighestTick < LowestTick)
		{
			return false;
		}

		// The nearest cut within half a second that lies in the allowed range; on equal distance the earlier one.
		const int64 Radius = SecondsToFrames(EdgeSnapRadiusSeconds, TickResolution);
		const int64 SearchFrom = SaturatingAdd(WantedTick, -Radius);
		const int64 SearchTo = SaturatingAdd(WantedTick, Radius);
		bool bHasCut = false;
		int64 BestCut = 0;
		uint64 BestDistance = 0;
		const int64* CutsEnd = CutTicks.GetData() + CutTicks.Num();
		for (const int64* Cut = std::lower_bound(CutTicks.GetData(), CutsEnd, SearchFrom); Cut != CutsEnd && *Cut <= SearchTo; ++Cut)
		{
			if (*Cut < LowestTick || *Cut > HighestTick)
			{
				continue;
			}
			const uint64 Distance = *Cut >= WantedTick ? static_cast<uint64>(*Cut) - static_cast<uint64>(WantedTick) : static_cast<uint64>(WantedTick) - static_cast<uint64>(*Cut);
			if (!bHasCut || Distance < BestDistance)
			{
				bHasCut = true;
				BestCut = *Cut;
				BestDistance = Distance;
			}
		}
		if (bHasCut)
		{
			OutTick = BestCut;
			return true;
		}

		// The display frame nearest to the clamped wanted tick. The grid only covers the int32 range of ticks, and
		// a tick on its very edge has no neighbour frame to walk to.
		FDisplayGrid Grid;
		if (!FDisplayGrid::Make(TickResolution, DisplayRate, Grid))
		{
			return false;
		}
		const int64 Clamped = FMath::Clamp(WantedTick, LowestTick, HighestTick);
		if (Clamped <= Int32Min || Clamped >= Int32Max)
		{
			return false;
		}
		// Frame + 1 must stay a frame number too.
		int64 Frame = FMath::Min(Grid.FrameOfTick(Clamped), Int32Max - 1);
		while (Frame < Int32Max - 1 && Grid.TickOfFrame(Frame + 1) <= Clamped)
		{
			++Frame;
		}
		while (Frame > Int32Min && Grid.TickOfFrame(Frame) > Clamped)
		{
			--Frame;
		}
		const int64 Below = Grid.TickOfFrame(Frame);
		const int64 Above = Grid.TickOfFrame(Frame + 1);

		int64 Result = 0;
		if (Below < LowestTick)
		{
			if (Above > HighestTick)
			{
				return false; // no display frame lies in the range
			}
			Result = Above;
		}
		else if (Above > HighestTick)
		{
			Result = Below;
		}
		else
		{
			Result = (Above - Clamped < Clamped - Below) ? Above : Below;
		}
		if (Result < LowestTick || Result > HighestTick)
		{
			return false;
		}
		OutTick = Result;
		return true;
	}

	bool SnapKeyFrame(int64 StartTick, int64 EndTick, int64 WantedTick, TArrayView<const int64> TakenTicks,
		const FZizevaRational& TickResolution, const FZizevaRational& DisplayRate, int64& OutTick)
	{
		if (!TickResolution.IsValid() || !DisplayRate.IsValid() || EndTick <= StartTick)
		{
			return false;
		}
		// The grid only covers the int32 range of ticks: a marker outside it has no display frames to offer.
		FDisplayGrid Grid;
		if (!FDisplayGrid::Make(TickResolution, DisplayRate, Grid) || !FitsInt32(StartTick) || !FitsInt32(EndTick))
		{
			return false;
		}

		const int64 Clamped = FMath::Clamp(WantedTick, StartTick, EndTick);
		const int64 WantedFrame = Grid.FrameOfTick(Clamped);

		// Downward: the first free display frame inside the marker at or below the wanted tick, else the start itself.
		bool bHasLower = false;
		int64 Lower = 0;
		for (int64 Frame = WantedFrame; Frame >= Int32Min; --Frame)
		{
			const int64 Tick = Grid.TickOfFrame(Frame);
			if (Tick <= StartTick)
			{
				break;
			}
			if (Tick < EndTick && !IsTaken(TakenTicks, Tick))
			{
				bHasLower = true;
				Lower = Tick;
				break;
			}
		}
		if (!bHasLower && !IsTaken(TakenTicks, StartTick))
		{
			bHasLower = true;
			Lower = StartTick;
		}

		// Upward: the first free display frame above; it wins only when strictly nearer than the lower candidate.
		for (int64 Frame = WantedFrame + 1; Frame <= Int32Max; ++Frame)
		{
			const int64 Tick = Grid.TickOfFrame(Frame);
			if (Tick >= EndTick)
			{
				break;
			}
			if (Tick <= StartTick || IsTaken(TakenTicks, Tick))
			{
				continue;
			}
			OutTick = (!bHasLower || Tick - Clamped < Clamped - Lower) ? Tick : Lower;
			return true;
		}

		if (bHasLower)
		{
			OutTick = Lower;
			return true;
		}
		return false;
	}

	int64 FitNextMarkerFrame(int64 StartTick, double VoiceoverSeconds, const FZizevaRational& TickResolution,
		const FZizevaRational& DisplayRate)
	{
		if (!TickResolution.IsValid())
		{
			return StartTick;
		}
		// A length that is not a number clamps to the ceiling.
		const double Seconds = FMath::Clamp(VoiceoverSeconds, SpanFloorSeconds, SpanCeilingSeconds);
		const int64 Target = StartTick + SecondsToFrames(Seconds, TickResolution);
		const int64 Floor = StartTick + SecondsToFrames(SpanFloorSeconds, TickResolution);
		const int64 Ceiling = StartTick + SecondsToFrames(SpanCeilingSeconds, TickResolution);

		// The first display frame at or after the end of the voiceover, so that it ends inside the marker; when
		// none lies before the ceiling, the last one at or before the ceiling.
		int64 Snapped = Target;
		if (SnapEdgeFrame(Target, Target, Ceiling, {}, TickResolution, DisplayRate, Snapped))
		{
			return Snapped;
		}
		if (SnapEdgeFrame(Target, Floor, Ceiling, {}, TickResolution, DisplayRate, Snapped))
		{
			return Snapped;
		}
		return Target;
	}

	TArray<int64> SplitSpan(int64 StartTick, int64 EndTick, const FZizevaRational& TickResolution,
		const FZizevaRational& DisplayRate)
	{
		TArray<int64> Boundaries;
		Boundaries.Add(StartTick);

		const bool bLengthOverflows = StartTick < 0 && EndTick > MAX_int64 + StartTick;
		if (!TickResolution.IsValid() || bLengthOverflows)
		{
			Boundaries.Add(EndTick);
			return Boundaries;
		}
		const int64 Length = EndTick - StartTick;
		const int64 MinLength = SecondsToFrames(SpanFloorSeconds, TickResolution);
		const int64 MaxLength = SecondsToFrames(SpanCeilingSeconds, TickResolution);
		if (MaxLength < 1 || Length <= MaxLength)
		{
			Boundaries.Add(EndTick);
			return Boundaries;
		}

		// The fewest pieces of at most MaxLength.
		const int64 Pieces = Length / MaxLength + (Length % MaxLength != 0 ? 1 : 0);
		if (Pieces <= 1)
		{
			Boundaries.Add(EndTick);
			return Boundaries;
		}

		const int64 Share = Length / Pieces;
		const int64 ShareRest = Length % Pieces;
		for (int64 Index = 1; Index < Pieces; ++Index)
		{
			const int64 Remaining = Pieces - Index;
			const int64 Previous = Boundaries.Last();
			// Equal shares: Start + Index × Length / Pieces, without forming Index × Length.
			const int64 Ideal = StartTick + Index * Share + (Index * ShareRest) / Pieces;
			// The window in which this piece and every remaining one can last from MinLength to MaxLength.
			const int64 Low = FMath::Max(EndTick - Remaining * MaxLength, Previous + MinLength);
			const int64 High = FMath::Min(EndTick - Remaining * MinLength, Previous + MaxLength);
			int64 Boundary = 0;
			if (!SnapEdgeFrame(Ideal, Low, High, {}, TickResolution, DisplayRate, Boundary))
			{
				Boundary = FMath::Clamp(Ideal, Low, FMath::Max(Low, High));
			}
			Boundaries.Add(Boundary);
		}
		Boundaries.Add(EndTick);
		return Boundaries;
	}
}
