#include "ZizevaLayoutMath.h"

#include "ZizevaFrameAnalysis.h"

#include <algorithm>

namespace ZizevaLayoutMath
{
	namespace
	{
		using ZizevaSpanMath::SecondsToFrames;

		constexpr double MinMarkerSeconds = 3.0;
		constexpr double MaxMarkerSeconds = 10.0;
		constexpr double SampleToleranceSeconds = 0.25;

		// Automatic keys.
		constexpr int32 MaxKeysPerMarker = 4;
		constexpr float DarkLumaLimit = 12.0f;
		constexpr double DefaultFieldOfView = 90.0;
		constexpr double TravelPerFullView = 300.0;
		constexpr double DegreesPerRadianTimesTwo = 114.59155902616465;
		constexpr double InverseLn2 = 1.4426950408889634;
		constexpr double FullViewHashBits = 24.0;
		constexpr double StartLimit = 0.3333333333333333;
		constexpr double GainLimit = 0.999999999;
		constexpr double TieTolerance = 1e-9;

		/** The new markers, the grown spans and the gap count of a plan, with the shot pieces the keys read. */
		struct FPlan
		{
			TArray<FShot> ShotPieces;
			TArray<FPlannedMarker> Markers;
			TArray<FGrownSpan> GrownSpans;
			int32 Gaps = 0;
		};

		bool CanPlan(const FLayoutInput& Input)
		{
			return Input.TickResolution.IsValid() && Input.RangeStart < Input.RangeEnd;
		}

		int64 Length(const FShot& Shot)
		{
			return Shot.End - Shot.Start;
		}

		/** The last shot of an ascending, non-overlapping list that starts at or before Point and ends after it. */
		int32 FindCoveringShot(const TArray<FShot>& Shots, int64 Point)
		{
			const FShot* First = Shots.GetData();
			const FShot* After = std::upper_bound(First, First + Shots.Num(), Point, [](int64 Value, const FShot& Shot) { return Value < Shot.Start; });
			if (After == First)
			{
				return INDEX_NONE;
			}
			const int32 Index = static_cast<int32>(After - First) - 1;
			return Point < Shots[Index].End ? Index : INDEX_NONE;
		}

		/** The shots clipped to the range, sorted, each cut back to the next one's start; the whole range when there are none. */
		TArray<FShot> BuildShotList(const FLayoutInput& Input)
		{
			TArray<FShot> Shots;
			if (Input.Shots.IsEmpty())
			{
				Shots.Add(FShot{Input.RangeStart, Input.RangeEnd, FString()});
				return Shots;
			}
			for (const FShot& Shot : Input.Shots)
			{
				const int64 Start = FMath::Max(Shot.Start, Input.RangeStart);
				const int64 End = FMath::Min(Shot.End, Input.RangeEnd);
				if (Start < End)
				{
					Shots.Add(FShot{Start, End, Shot.Name});
				}
			}
			Shots.StableSort([](const FShot& A, const FShot& B)
			{
				if (A.Start != B.Start)
				{
					return A.Start < B.Start;
				}
				if (A.End != B.End)
				{
					return A.End < B.End;
				}
				return A.Name.Compare(B.Name, ESearchCase::IgnoreCase) < 0;
			});
			for (int32 Index = 0; Index + 1 < Shots.Num(); ++Index)
			{
				Shots[Index].End = FMath::Min(Shots[Index].End, Shots[Index + 1].Start);
			}
			Shots.RemoveAll([](const FShot& Shot) { return Shot.Start >= Shot.End; });
			return Shots;
		}

		/** Cuts a gap at the shot cuts inside it and joins pieces shorter than MinFrames to a neighbour. */
		TArray<FShot> CutGap(int64 GapStart, int64 GapEnd, const TArray<FShot>& ShotList, const TArray<int64>& Cuts, int64 MinFrames, int64 MaxFrames)
		{
			TArray<FShot> Pieces;
			const int64* CutsEnd = Cuts.GetData() + Cuts.Num();
			const int64* Cut = std::upper_bound(Cuts.GetData(), CutsEnd, GapStart);
			for (int64 Point = GapStart; Point < GapEnd;)
			{
				const int64 Next = Cut != CutsEnd ? FMath::Min(*Cut, GapEnd) : GapEnd;
				const int32 ShotIndex = FindCoveringShot(ShotList, Point);
				Pieces.Add(FShot{Point, Next, ShotIndex != INDEX_NONE ? ShotList[ShotIndex].Name : FString()});
				Point = Next;
				if (Cut != CutsEnd)
				{
					++Cut;
				}
			}

			while (Pieces.Num() > 1)
			{
				int32 Shortest = INDEX_NONE;
				for (int32 Index = 0; Index < Pieces.Num(); ++Index)
				{
					if (Length(Pieces[Index]) < MinFrames && (Shortest == INDEX_NONE || Length(Pieces[Index]) < Length(Pieces[Shortest])))
					{
						Shortest = Index;
					}
				}
				if (Shortest == INDEX_NONE)
				{
					break;
				}

				const bool bHasBefore = Shortest > 0;
				const bool bHasAfter = Shortest + 1 < Pieces.Num();
				const int64 ShortLength = Length(Pieces[Shortest]);
				const bool bBeforeFits = bHasBefore && Length(Pieces[Shortest - 1]) + ShortLength <= MaxFrames;
				const bool bAfterFits = bHasAfter && Length(Pieces[Shortest + 1]) + ShortLength <= MaxFrames;
				int32 Partner = INDEX_NONE;
				if (bBeforeFits)
				{
					Partner = Shortest - 1;
				}
				else if (bHasAfter && (bAfterFits || !bHasBefore))
				{
					Partner = Shortest + 1;
				}
				else if (bHasBefore && bHasAfter)
				{
					// Both merges would be too long: the shorter neighbour takes it, the earlier one on a tie.
					Partner = Length(Pieces[Shortest + 1]) < Length(Pieces[Shortest - 1]) ? Shortest + 1 : Shortest - 1;
				}
				else
				{
					Partner = Shortest - 1;
				}

				const int32 Earlier = FMath::Min(Shortest, Partner);
				Pieces[Earlier].End = Pieces[Earlier + 1].End;
				Pieces.RemoveAt(Earlier + 1);
			}
			return Pieces;
		}

		/** Steps shared by planning and sampling: everything but the automatic keys. */
		FPlan Plan(const FLayoutInput& Input)
		{
			FPlan Result;
			const int64 MinFrames = SecondsToFrames(MinMarkerSeconds, Input.TickResolution);
			const int64 MaxFrames = SecondsToFrames(MaxMarkerSeconds, Input.TickResolution);

			const TArray<FShot> ShotList = BuildShotList(Input);

			TArray<FSpan> Existing;
			for (const FSpan& Span : Input.ExistingSpans)
			{
				if (Span.Start < Span.End)
				{
					Existing.Add(Span);
				}
			}
			Existing.StableSort([](const FSpan& A, const FSpan& B) { return A.Start != B.Start ? A.Start < B.Start : A.End < B.End; });

			// Covered time: the existing spans merged; spans that touch merge too.
			TArray<FSpan> Covered;
			for (const FSpan& Span : Existing)
			{
				if (Covered.IsEmpty() || Covered.Last().End < Span.Start)
				{
					Covered.Add(Span);
				}
				else
				{
					Covered.Last().End = FMath::Max(Covered.Last().End, Span.End);
				}
			}

			TArray<int64> Cuts;
			for (const FShot& Shot : ShotList)
			{
				Cuts.Add(Shot.Start);
				Cuts.Add(Shot.End);
			}
			Cuts.Sort();
			Cuts.SetNum(static_cast<int32>(std::unique(Cuts.GetData(), Cuts.GetData() + Cuts.Num()) - Cuts.GetData()));

			// The parts of each shot that no existing span covers.
			for (const FShot& Shot : ShotList)
			{
				int64 Point = Shot.Start;
				for (const FSpan& Interval : Covered)
				{
					if (Interval.End <= Point)
					{
						continue;
					}
					if (Interval.Start >= Shot.End)
					{
						break;
					}
					if (Interval.Start > Point)
					{
						Result.ShotPieces.Add(FShot{Point, Interval.Start, Shot.Name});
					}
					Point = FMath::Max(Point, Interval.End);
				}
				if (Point < Shot.End)
				{
					Result.ShotPieces.Add(FShot{Point, Shot.End, Shot.Name});
				}
			}

			TArray<FSpan> Working = Existing;
			auto HandleGap = [&](int64 GapStart, int64 GapEnd)
			{
				if (GapStart >= GapEnd)
				{
					return;
				}
				if (GapEnd - GapStart >= MinFrames)
				{
					for (const FShot& Piece : CutGap(GapStart, GapEnd, ShotList, Cuts, MinFrames, MaxFrames))
					{
						const TArray<int64> Bounds = ZizevaSpanMath::SplitSpan(Piece.Start, Piece.End, Input.TickResolution, Input.DisplayRate);
						const FString BaseName = Piece.Name.IsEmpty() ? FString(TEXT("Scene")) : Piece.Name;
						const int32 Parts = Bounds.Num() - 1;
						for (int32 Part = 0; Part < Parts; ++Part)
						{
							FPlannedMarker& Marker = Result.Markers.AddDefaulted_GetRef();
							Marker.Start = Bounds[Part];
							Marker.End = Bounds[Part + 1];
							Marker.Name = Parts == 1 ? BaseName : FString::Printf(TEXT("%s %d/%d"), *BaseName, Part + 1, Parts);
						}
					}
					return;
				}

				// A short gap grows the marker before it, else the one after it, while that stays within MaxFrames.
				if (FSpan* Before = Working.FindByPredicate([GapStart](const FSpan& Span) { return Span.End == GapStart; }))
				{
					if (GapEnd - Before->Start <= MaxFrames)
					{
						Before->End = GapEnd;
						return;
					}
				}
				if (FSpan* After = Working.FindByPredicate([GapEnd](const FSpan& Span) { return Span.Start == GapEnd; }))
				{
					if (After->End - GapStart <= MaxFrames)
					{
						After->Start = GapStart;
						return;
					}
				}
				++Result.Gaps;
			};

			int64 Cursor = Input.RangeStart;
			for (const FSpan& Interval : Covered)
			{
				HandleGap(Cursor, FMath::Min(Interval.Start, Input.RangeEnd));
				Cursor = FMath::Max(Cursor, Interval.End);
			}
			HandleGap(Cursor, Input.RangeEnd);

			for (int32 Index = 0; Index < Existing.Num(); ++Index)
			{
				if (Existing[Index].Start != Working[Index].Start || Existing[Index].End != Working[Index].End)
				{
					Result.GrownSpans.Add(FGrownSpan{Existing[Index], Working[Index]});
				}
			}
			return Result;
		}

		/** A whole second of a marker that may become a key. */
		struct FKeyCandidate
		{
			int64 Frame = 0;
			/** The shot piece covering Frame, or INDEX_NONE. */
			int32 ShotIndex = INDEX_NONE;
			/** The sample matched to Frame, or null. */
			const FSample* Sample = nullptr;
		};

		bool HasEvidence(const FSample* Sample)
		{
			return Sample != nullptr && (Sample->bHasCamera || Sample->bHasHash);
		}

		/** The sample nearest to Frame within the tolerance; the earlier one on equal distances. */
		const FSample* MatchSample(const TArray<FSample>& SortedSamples, int64 Frame, int64 Tolerance)
		{
			const FSample* First = SortedSamples.GetData();
			const FSample* Last = First + SortedSamples.Num();
			const FSample* AtOrAfter = std::lower_bound(First, Last, Frame, [](const FSample& Sample, int64 Value) { return Sample.Frame < Value; });
			const FSample* Best = nullptr;
			int64 BestDistance = 0;
			auto Consider = [&](const FSample* Sample)
			{
				const int64 Distance = Sample->Frame >= Frame ? Sample->Frame - Frame : Frame - Sample->Frame;
				if (Distance <= Tolerance && (Best == nullptr || Distance < BestDistance))
				{
					Best = Sample;
					BestDistance = Distance;
				}
			};
			if (AtOrAfter != First)
			{
				Consider(AtOrAfter - 1);
			}
			if (AtOrAfter != Last)
			{
				Consider(AtOrAfter);
			}
			return Best;
		}

		/** How far the view changed between two candidates: 0 the same view (or no evidence), 1 a full view or more. */
		double ViewChange(const FKeyCandidate& A, const FKeyCandidate& B)
		{
			if (A.ShotIndex == INDEX_NONE || B.ShotIndex == INDEX_NONE || A.ShotIndex != B.ShotIndex)
			{
				return 1.0;
			}
			if (!HasEvidence(A.Sample) || !HasEvidence(B.Sample))
			{
				return 0.0;
			}
			const FSample& SampleA = *A.Sample;
			const FSample& SampleB = *B.Sample;

			double Change = 0.0;
			if (SampleA.bHasCamera && SampleB.bHasCamera)
			{
				const double Dot = FMath::Clamp(SampleA.Rotation.Vector() | SampleB.Rotation.Vector(), -1.0, 1.0);
				const double Angle = FMath::Acos(Dot);
				const double FovA = SampleA.FieldOfView > 0.0f ? static_cast<double>(SampleA.FieldOfView) : DefaultFieldOfView;
				const double FovB = SampleB.FieldOfView > 0.0f ? static_cast<double>(SampleB.FieldOfView) : DefaultFieldOfView;
				const double DistanceTerm = (SampleB.Location - SampleA.Location).Size() / TravelPerFullView;
				const double AngleTerm = FMath::Max(0.0, Angle * DegreesPerRadianTimesTwo / (FovA + FovB));
				Change = FMath::Max(DistanceTerm, AngleTerm);
				if (SampleA.FieldOfView > 0.0f && SampleB.FieldOfView > 0.0f)
				{
					Change = FMath::Max(Change, FMath::Abs(FMath::Loge(FovA / FovB) * InverseLn2));
				}
			}
			if (SampleA.bHasHash && SampleB.bHasHash)
			{
				Change = FMath::Max(Change, ZizevaFrameAnalysis::HammingDistance(SampleA.Hash, SampleB.Hash) / FullViewHashBits);
			}
			return FMath::Min(Change, 1.0);
		}

		/**
		 * Up to four keys for the marker [Start, End) besides its still at Start: the whole seconds whose view
		 * differs most from everything keyed so far, chosen greedily.
		 */
		TArray<int64> ChooseAutoKeys(int64 Start, int64 End, const TArray<FShot>& ShotPieces, const TArray<FSample>& SortedSamples,
			int64 SampleTolerance, const FZizevaRational& TickResolution)
		{
			TArray<int64> Keys;
			// Candidates lie on whole seconds; a resolution of less than one tick per second cannot tell them apart.
			if (SecondsToFrames(1.0, TickResolution) < 1)
			{
				return Keys;
			}

			TArray<FKeyCandidate, TInlineAllocator<10>> Candidates;
			for (int64 Second = 0;; ++Second)
			{
				const int64 Frame = Start + SecondsToFrames(static_cast<double>(Second), TickResolution);
				if (Frame >= End)
				{
					break;
				}
				FKeyCandidate Candidate;
				Candidate.Frame = Frame;
				Candidate.ShotIndex = FindCoveringShot(ShotPieces, Frame);
				Candidate.Sample = MatchSample(SortedSamples, Frame, SampleTolerance);
				// The still is kept whatever covers it; a later second needs a shot piece and must not be dark.
				const bool bDark = Candidate.Sample != nullptr && Candidate.Sample->MeanLuma >= 0.0f && Candidate.Sample->MeanLuma < DarkLumaLimit;
				if (Second == 0 || (Candidate.ShotIndex != INDEX_NONE && !bDark))
				{
					Candidates.Add(Candidate);
				}
			}

			const int32 Count = Candidates.Num();
			if (Count == 0)
			{
				return Keys;
			}
			TArray<double> Change;
			Change.SetNumZeroed(Count * Count);
			for (int32 I = 0; I < Count; ++I)
			{
				for (int32 J = I + 1; J < Count; ++J)
				{
					Change[I * Count + J] = Change[J * Count + I] = ViewChange(Candidates[I], Candidates[J]);
				}
			}

			// Coverage: the smallest view change between each candidate and anything keyed so far (the still counts).
			TArray<double> Coverage;
			TArray<bool> Chosen;
			TArray<bool> Eligible;
			Coverage.SetNumUninitialized(Count);
			Chosen.SetNumZeroed(Count);
			Eligible.SetNumZeroed(Count);
			for (int32 J = 0; J < Count; ++J)
			{
				Coverage[J] = Change[J * Count];
			}
			Chosen[0] = true;

			// A shot piece with some evidence admits only the candidates that have it.
			for (int32 X = 1; X < Count; ++X)
			{
				bool bPieceHasEvidence = false;
				for (int32 J = 0; J < Count; ++J)
				{
					bPieceHasEvidence |= Candidates[J].ShotIndex == Candidates[X].ShotIndex && HasEvidence(Candidates[J].Sample);
				}
				Eligible[X] = HasEvidence(Candidates[X].Sample) || !bPieceHasEvidence;
			}

			while (Keys.Num() < MaxKeysPerMarker)
			{
				double LargestCoverage = 0.0;
				for (const double Value : Coverage)
				{
					LargestCoverage = FMath::Max(LargestCoverage, Value);
				}
				if (LargestCoverage < StartLimit)
				{
					break;
				}

				int32 Best = INDEX_NONE;
				double BestGain = 0.0;
				int64 BestPartLength = 0;
				double BestMiddleDistance = 0.0;
				for (int32 X = 0; X < Count; ++X)
				{
					if (!Eligible[X] || Chosen[X])
					{
						continue;
					}
					double Gain = 0.0;
					for (int32 J = 0; J < Count; ++J)
					{
						Gain += FMath::Max(0.0, Coverage[J] - Change[X * Count + J]);
					}
					const FShot& Piece = ShotPieces[Candidates[X].ShotIndex];
					const int64 PartStart = FMath::Max(Start, Piece.Start);
					const int64 PartEnd = FMath::Min(End, Piece.End);
					const int64 PartLength = PartEnd - PartStart;
					const double MiddleDistance = FMath::Abs(static_cast<double>(Candidates[X].Frame) - static_cast<double>(PartStart + PartEnd) * 0.5);

					bool bBetter = false;
					if (Best == INDEX_NONE)
					{
						bBetter = true;
					}
					else if (FMath::Abs(Gain - BestGain) > TieTolerance)
					{
						bBetter = Gain > BestGain;
					}
					else if (PartLength != BestPartLength)
					{
						bBetter = PartLength > BestPartLength;
					}
					else
					{
						bBetter = MiddleDistance < BestMiddleDistance;
					}
					if (bBetter)
					{
						Best = X;
						BestGain = Gain;
						BestPartLength = PartLength;
						BestMiddleDistance = MiddleDistance;
					}
				}
				if (Best == INDEX_NONE || BestGain < GainLimit)
				{
					break;
				}

				Chosen[Best] = true;
				Keys.Add(Candidates[Best].Frame);
				for (int32 J = 0; J < Count; ++J)
				{
					Coverage[J] = FMath::Min(Coverage[J], Change[J * Count + Best]);
				}
			}

			Keys.Sort();
			return Keys;
		}
	}

	FLayoutResult PlanMarkers(const FLayoutInput& Input)
	{
		FLayoutResult Result;
		if (!CanPlan(Input))
		{
			return Result;
		}

		FPlan Planned = Plan(Input);
		if (Input.bAutoKeys)
		{
			TArray<FSample> SortedSamples = Input.Samples;
			SortedSamples.StableSort([](const FSample& A, const FSample& B) { return A.Frame < B.Frame; });
			const int64 Tolerance = SecondsToFrames(SampleToleranceSeconds, Input.TickResolution);
			for (FPlannedMarker& Marker : Planned.Markers)
			{
				Marker.Keys = ChooseAutoKeys(Marker.Start, Marker.End, Planned.ShotPieces, SortedSamples, Tolerance, Input.TickResolution);
			}
		}

		Result.Markers = MoveTemp(Planned.Markers);
		Result.GrownSpans = MoveTemp(Planned.GrownSpans);
		Result.Gaps = Planned.Gaps;
		return Result;
	}

	TArray<int64> SampleFrames(const FLayoutInput& Input, int32 MaxFrames)
	{
		TArray<int64> Frames;
		if (MaxFrames <= 0 || !CanPlan(Input))
		{
			return Frames;
		}
		const FPlan Planned = Plan(Input);
		for (const FPlannedMarker& Marker : Planned.Markers)
		{
			for (int64 Second = 0;; ++Second)
			{
				const int64 Frame = Marker.Start + SecondsToFrames(static_cast<double>(Second), Input.TickResolution);
				if (Frame >= Marker.End)
				{
					break;
				}
				if (Frames.Num() >= MaxFrames)
				{
					return Frames;
				}
				Frames.Add(Frame);
			}
		}
		return Frames;
	}

	bool SpanCrossesBoundary(int64 Start, int64 End, TArrayView<const int64> Cuts)
	{
		const int64* CutsEnd = Cuts.GetData() + Cuts.Num();
		const int64* FirstAfterStart = std::upper_bound(Cuts.GetData(), CutsEnd, Start);
		return FirstAfterStart != CutsEnd && *FirstAfterStart < End;
	}
}
