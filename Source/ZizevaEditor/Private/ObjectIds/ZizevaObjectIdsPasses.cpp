/*
 * Shares a small range of stencil ids among many candidates over several passes and settles the
 * final object ids. FirstPassIds ranks by estimated share; MeasurePass then records the pixels
 * each drawn candidate got, and UnclaimedWeights and PlanNextPass give freed ids to candidates
 * likely to fill what is still unclaimed. PackIds ranks by the measurements, and RenameIds
 * rewrites a pass's stencil map to the final ids. Candidates that drew nothing can be measured by
 * depth instead, through DepthMatch and ApplyDepthClaim. State lives in the candidates and in
 * pass-id arrays whose index i belongs to candidate i, so neither may be reordered between steps.
 */
#include "ObjectIds/ZizevaObjectIdsPasses.h"

#include "ObjectIds/ZizevaObjectIdsGeometry.h"

#include <algorithm>

namespace
{
	/** 0 for Always, 1 for a subject while subjects come first, 2 for the rest. */
	int32 PriorityClass(const FZizevaIdCandidate& Candidate, bool bSubjectsFirst)
	{
		if (Candidate.Kind == EZizevaIdKind::Always)
		{
			return 0;
		}
		return (Candidate.Kind == EZizevaIdKind::Subject && bSubjectsFirst) ? 1 : 2;
	}

	/** A share as a sort key: NaN orders as 0, so a broken value cannot break the ordering. */
	float ShareKey(float Share)
	{
		return FMath::IsNaN(Share) ? 0.f : Share;
	}

	int32 ComparePaths(const FZizevaIdCandidate& A, const FZizevaIdCandidate& B)
	{
		return A.Path.Compare(B.Path, ESearchCase::IgnoreCase);
	}

	/** The order of the first pass and of the packing: lower priority class, then (for the packing) measured
	 *  first, then the larger score, then the path. */
	bool RanksBefore(const FZizevaIdCandidate& A, const FZizevaIdCandidate& B, bool bSubjectsFirst, bool bMeasuredFirst)
	{
		const int32 ClassA = PriorityClass(A, bSubjectsFirst);
		const int32 ClassB = PriorityClass(B, bSubjectsFirst);
		if (ClassA != ClassB)
		{
			return ClassA < ClassB;
		}
		// Past this test both candidates are measured or both are not, so the scores below compare
		// measured shares with measured shares and estimates with estimates.
		if (bMeasuredFirst && A.bMeasured != B.bMeasured)
		{
			return A.bMeasured;
		}
		const float ScoreA = ShareKey(bMeasuredFirst && A.bMeasured ? A.Share : A.PriorShare);
		const float ScoreB = ShareKey(bMeasuredFirst && B.bMeasured ? B.Share : B.PriorShare);
		if (ScoreA != ScoreB)
		{
			return ScoreA > ScoreB;
		}
		return ComparePaths(A, B) < 0;
	}

	bool IsOwnPassId(int32 Id)
	{
		return Id >= 1 && Id <= ZizevaObjectIds::OwnIdCount;
	}

	// Bounds an index into the 256-entry lookup tables; 0 is left out because it marks pixels
	// without an id.
	bool IsStencilValue(int32 Id)
	{
		return Id >= 1 && Id <= 255;
	}
}

bool ZizevaObjectIds::IsPriority(const FZizevaIdCandidate& Candidate, bool bSubjectsFirst)
{
	return PriorityClass(Candidate, bSubjectsFirst) < 2;
}

TArray<int32> ZizevaObjectIds::FirstPassIds(TArrayView<const FZizevaIdCandidate> Candidates, bool bSubjectsFirst)
{
	TArray<int32> Order;
	Order.Reserve(Candidates.Num());
	for (int32 Index = 0; Index < Candidates.Num(); ++Index)
	{
		Order.Add(Index);
	}
	// Sorts indices, not candidates, to keep the arrays parallel. The sort is stable, so paths
	// that differ only in case keep their input order.
	Order.StableSort([&Candidates, bSubjectsFirst](int32 A, int32 B) { return RanksBefore(Candidates[A], Candidates[B], bSubjectsFirst, false); });

	TArray<int32> PassIds;
	PassIds.SetNumZeroed(Candidates.Num());
	// Candidates ranked beyond the own ids keep 0 and stay unmeasured, which leaves them open to
	// PlanNextPass.
	for (int32 Rank = 0; Rank < Order.Num() && Rank < OwnIdCount; ++Rank)
	{
		PassIds[Order[Rank]] = Rank + 1;
	}
	return PassIds;
}

void ZizevaObjectIds::MeasurePass(TArrayView<FZizevaIdCandidate> Candidates, TArrayView<const int32> PassIds, TArrayView<const int32> Histogram, int32 TotalPixels)
{
	if (Histogram.Num() < 256 || TotalPixels <= 0)
	{
		return;
	}
	const int32 Count = FMath::Min(Candidates.Num(), PassIds.Num());
	for (int32 Index = 0; Index < Count; ++Index)
	{
		FZizevaIdCandidate& Candidate = Candidates[Index];
		const int32 Id = PassIds[Index];
		// The first measurement stands. A candidate that keeps its id through later passes is not
		// counted again, and one without an own id has not been drawn under its own number, so it
		// must not be marked measured.
		if (Candidate.bMeasured || !IsOwnPassId(Id))
		{
			continue;
		}
		Candidate.bMeasured = true;
		Candidate.Pixels = Histogram[Id];
		// 5184 pixels of 518400 give a share of 0.01.
		Candidate.Share = float(double(Candidate.Pixels) / TotalPixels);
	}
}

// Works in two steps: it marks the cells in which an unmeasured candidate could show, then counts
// the pixels with stencil 0 in those cells. Unclaimed pixels that no waiting candidate can reach
// get no weight. Input that does not fit gives an empty array, which RankNextPassPicks turns down
// by its size check.
TArray<int32> ZizevaObjectIds::UnclaimedWeights(TArrayView<const uint8> StencilMap, FIntPoint Size, const FZizevaDepthGrid& Grid, TArrayView<const FZizevaIdCandidate> Candidates)
{
	TArray<int32> Weights;
	if (!Grid.IsUsable() || Size.X <= 0 || Size.Y <= 0 || StencilMap.Num() < int64(Size.X) * Size.Y)
	{
		return Weights;
	}

	const int32 Cells = Grid.Columns * Grid.Rows;
	TBitArray<> Reachable(false, Cells);
	for (const FZizevaIdCandidate& Candidate : Candidates)
	{
		if (Candidate.bMeasured)
		{
			continue;
		}
		for (const FZizevaIdShape& Shape : Candidate.Shapes)
		{
			const FZizevaCellRect Rect = CellRectOf(Grid, Shape);
			for (int32 Row = Rect.MinRow; Row <= Rect.MaxRow; ++Row)
			{
				for (int32 Column = Rect.MinColumn; Column <= Rect.MaxColumn; ++Column)
				{
					const int32 Cell = Row * Grid.Columns + Column;
					if (!Reachable[Cell] && CellCanShow(Grid, Cell, Shape) && CellCoverage(Grid, Column, Row, Shape) > 0.0)
					{
						Reachable[Cell] = true;
					}
				}
			}
		}
	}

	Weights.SetNumZeroed(Cells);
	TArray<int32> ColumnOf;
	ColumnOf.SetNumUninitialized(Size.X);
	for (int32 X = 0; X < Size.X; ++X)
	{
		// Uses the same rounding as BuildDepthGrid, so a pixel's weight lands in the cell that
		// describes its depth when both pictures have the same size.
		ColumnOf[X] = int32(int64(X) * Grid.Columns / Size.X);
	}
	for (int32 Y = 0; Y < Size.Y; ++Y)
	{
		const int32 RowStart = int32(int64(Y) * Grid.Rows / Size.Y) * Grid.Columns;
		const uint8* Line = StencilMap.GetData() + int64(Y) * Size.X;
		for (int32 X = 0; X < Size.X; ++X)
		{
			const int32 Cell = RowStart + ColumnOf[X];
			if (Line[X] == 0 && Reachable[Cell])
			{
				++Weights[Cell];
			}
		}
	}
	return Weights;
}

TArray<int32> ZizevaObjectIds::RankNextPassPicks(TArrayView<const FZizevaIdCandidate> Candidates, const FZizevaDepthGrid& Grid, TArrayView<const int32> Weights, int32 Limit)
{
	TArray<int32> Result;
	if (!Grid.IsUsable() || Limit <= 0 || Weights.Num() != Grid.Columns * Grid.Rows)
	{
		return Result;
	}

	struct FPick
	{
		int32 Index;
		double Score;
	};
	TArray<FPick> Picks;
	TArray<float> Coverage;
	TArray<int32> Touched;
	for (int32 Index = 0; Index < Candidates.Num(); ++Index)
	{
		const FZizevaIdCandidate& Candidate = Candidates[Index];
		if (Candidate.bMeasured)
		{
			continue;
		}
		CoverShape(Grid, Candidate.Shapes, Coverage, Touched);
		double Score = 0.0;
		for (const int32 Cell : Touched)
		{
			// The score estimates the unclaimed pixels the candidate could take: cells with 300
			// and 100 such pixels, covered by 0.5 and 1.0, give 250.
			Score += float(Weights[Cell]) * Coverage[Cell];
		}
		// A candidate that reaches no unclaimed pixel is dropped, so it cannot use up an id.
		if (Score > 0.0)
		{
			Picks.Add({Index, Score});
		}
	}

	Picks.Sort([&Candidates](const FPick& A, const FPick& B)
	{
		if (A.Score != B.Score)
		{
			return A.Score > B.Score;
		}
		// Equal scores fall back to the path, so the picks do not hinge on how an unstable sort
		// leaves ties.
		return ComparePaths(Candidates[A.Index], Candidates[B.Index]) < 0;
	});
	const int32 Kept = FMath::Min(Picks.Num(), Limit);
	Result.Reserve(Kept);
	for (int32 Rank = 0; Rank < Kept; ++Rank)
	{
		Result.Add(Picks[Rank].Index);
	}
	return Result;
}

// First releases the ids of candidates that no longer need them, then hands the free ones to the
// best picks. PassIds is edited in place, and ids are released even when the result is false, so
// anything that needs the ids of the pass just drawn must use or copy them before this call.
bool ZizevaObjectIds::PlanNextPass(TArrayView<const FZizevaIdCandidate> Candidates, const FZizevaDepthGrid& Grid, TArrayView<const int32> Weights, bool bSubjectsFirst, float MinShare, TArray<int32>& PassIds)
{
	bool Used[OwnIdCount + 1] = {};
	const int32 Count = FMath::Min(Candidates.Num(), PassIds.Num());
	for (int32 Index = 0; Index < Count; ++Index)
	{
		const FZizevaIdCandidate& Candidate = Candidates[Index];
		int32& Id = PassIds[Index];
		if (!IsOwnPassId(Id))
		{
			Id = 0;
		}
		else if (Candidate.bMeasured && Candidate.Pixels < 1)
		{
			// Measured without a single pixel, so even a priority candidate gives its id back.
			Id = 0;
		}
		else if (Candidate.bMeasured && !IsPriority(Candidate, bSubjectsFirst) && !(Candidate.Share >= MinShare))
		{
			// Priority candidates keep their id however small they are; others need the minimum
			// share. The negated comparison also releases an id whose share is NaN.
			Id = 0;
		}
		else
		{
			// Reached by measured candidates that earned their id and by unmeasured ones that
			// still hold one.
			Used[Id] = true;
		}
	}

	TArray<int32> FreeIds;
	for (int32 Id = 1; Id <= OwnIdCount; ++Id)
	{
		if (!Used[Id])
		{
			FreeIds.Add(Id);
		}
	}

	// A pick beyond the pass ids has no place to draw, so it takes no free id.
	TArray<int32> Picks = RankNextPassPicks(Candidates, Grid, Weights, FreeIds.Num());
	// Removal keeps the ranking, and there are never more picks than free ids, so pairing both
	// lists by rank stays in range.
	Picks.RemoveAll([&PassIds](int32 Index) { return Index >= PassIds.Num(); });
	for (int32 Rank = 0; Rank < Picks.Num(); ++Rank)
	{
		PassIds[Picks[Rank]] = FreeIds[Rank];
	}
	return Picks.Num() > 0;
}

void ZizevaObjectIds::PackIds(TArrayView<FZizevaIdCandidate> Candidates, bool bSubjectsFirst, float MinShare)
{
	bool bAnyMeasured = false;
	for (const FZizevaIdCandidate& Candidate : Candidates)
	{
		bAnyMeasured |= Candidate.bMeasured;
	}

	// One pixel is the minimum for everyone; beyond that, priority candidates are exempt from
	// MinShare.
	const auto EarnsPlace = [bSubjectsFirst, MinShare](const FZizevaIdCandidate& Candidate)
	{
		return Candidate.Pixels >= 1 && (IsPriority(Candidate, bSubjectsFirst) || Candidate.Share >= MinShare);
	};

	TArray<int32> Admitted;
	for (int32 Index = 0; Index < Candidates.Num(); ++Index)
	{
		const FZizevaIdCandidate& Candidate = Candidates[Index];
		// Once anything has been measured, only measurements count. Without any, the estimate
		// decides: a candidate with shapes but no estimated share is left out, while one without
		// shapes has nothing to be judged by and is admitted.
		const bool bAdmit = bAnyMeasured ? (Candidate.bMeasured && EarnsPlace(Candidate)) : !(Candidate.PriorShare <= 0.f && Candidate.Shapes.Num() > 0);
		if (bAdmit)
		{
			Admitted.Add(Index);
		}
	}

	Admitted.StableSort([&Candidates, bSubjectsFirst](int32 A, int32 B) { return RanksBefore(Candidates[A], Candidates[B], bSubjectsFirst, true); });

	// Every candidate first gets the shared id and the reason it would have without an own one;
	// the loop below overwrites both for the winners. Shared therefore remains on those that
	// earned a place but ranked beyond the own ids.
	for (FZizevaIdCandidate& Candidate : Candidates)
	{
		Candidate.ObjectId = SharedId;
		if (!Candidate.bMeasured)
		{
			Candidate.Reason = EZizevaIdReason::NotMeasured;
		}
		else if (EarnsPlace(Candidate))
		{
			Candidate.Reason = EZizevaIdReason::Shared;
		}
		else
		{
			Candidate.Reason = Candidate.Pixels >= 1 ? EZizevaIdReason::BelowMin : EZizevaIdReason::NoPixels;
		}
	}

	for (int32 Rank = 0; Rank < Admitted.Num() && Rank < OwnIdCount; ++Rank)
	{
		FZizevaIdCandidate& Candidate = Candidates[Admitted[Rank]];
		// Final ids run from 1 without gaps in rank order, whatever ids the candidates had during
		// the passes.
		Candidate.ObjectId = Rank + 1;
		switch (PriorityClass(Candidate, bSubjectsFirst))
		{
		case 0:
			Candidate.Reason = EZizevaIdReason::Always;
			break;
		case 1:
			Candidate.Reason = EZizevaIdReason::Subject;
			break;
		default:
			Candidate.Reason = Candidate.bGroup ? EZizevaIdReason::Group : (Candidate.bMeasured ? EZizevaIdReason::Measured : EZizevaIdReason::NotMeasured);
			break;
		}
	}
}

// Owners are stored as candidate index plus one, so 0 can mean nobody. This numbering outlasts a
// single pass, while stencil ids are handed to other candidates in later ones. CandidateDepths
// reads the map in the same form.
void ZizevaObjectIds::AddPassOwners(TArray<uint16>& OwnerMap, TArrayView<const uint8> StencilMap, TArrayView<const int32> PassIds)
{
	if (OwnerMap.Num() != StencilMap.Num())
	{
		// A map of another size, such as the empty one before the first pass, is started over and
		// loses its owners.
		OwnerMap.Reset();
		OwnerMap.SetNumZeroed(StencilMap.Num());
	}
	uint16 Lookup[256] = {};
	// Limits the index so that index plus one still fits in 16 bits.
	const int32 Count = FMath::Min(PassIds.Num(), int32(MAX_uint16));
	for (int32 Index = 0; Index < Count; ++Index)
	{
		if (IsStencilValue(PassIds[Index]))
		{
			Lookup[PassIds[Index]] = uint16(Index + 1);
		}
	}
	for (int32 Pixel = 0; Pixel < StencilMap.Num(); ++Pixel)
	{
		// The earliest pass to claim a pixel keeps it; later passes only fill pixels still without
		// an owner.
		if (OwnerMap[Pixel] == 0)
		{
			OwnerMap[Pixel] = Lookup[StencilMap[Pixel]];
		}
	}
}

TArray<int32> ZizevaObjectIds::DepthMatchCandidates(TArrayView<const FZizevaIdCandidate> Candidates)
{
	TArray<int32> Result;
	for (int32 Index = 0; Index < Candidates.Num(); ++Index)
	{
		const FZizevaIdCandidate& Candidate = Candidates[Index];
		// Picks candidates set apart from the automatic kind that were drawn and got no pixel,
		// although at least 0.05 % of the frame was expected, which is 500 pixels in a million.
		if (Candidate.Kind != EZizevaIdKind::Automatic && Candidate.bMeasured && Candidate.Pixels <= 0 && Candidate.PriorShare >= 0.0005f)
		{
			Result.Add(Index);
		}
	}
	Result.Sort([&Candidates](int32 IndexA, int32 IndexB)
	{
		const FZizevaIdCandidate& A = Candidates[IndexA];
		const FZizevaIdCandidate& B = Candidates[IndexB];
		if (A.PriorShare != B.PriorShare)
		{
			return A.PriorShare > B.PriorShare;
		}
		return ComparePaths(A, B) < 0;
	});
	// Cut after sorting, so the largest expected shares are the ones kept.
	if (Result.Num() > MaxDepthMatches)
	{
		Result.SetNum(MaxDepthMatches);
	}
	return Result;
}

// Claims the pixels where an object's depth drawn alone agrees with the depth of the full scene,
// meaning it is what shows there. Taken carries over between calls, so a pixel goes to one object
// only and the order of the calls decides which.
TBitArray<> ZizevaObjectIds::DepthMatch(TArrayView<const float> SoloDepth, TArrayView<const float> SceneDepth, TBitArray<>& Taken)
{
	const int32 Count = FMath::Min(SoloDepth.Num(), SceneDepth.Num());
	TBitArray<> Claim(false, Count);
	if (Taken.Num() < Count)
	{
		Taken.SetNum(Count, false);
	}
	for (int32 Pixel = 0; Pixel < Count; ++Pixel)
	{
		const float Solo = SoloDepth[Pixel];
		if (!IsValidDepth(Solo) || Taken[Pixel])
		{
			continue;
		}
		const float Scene = SanitizeDepth(SceneDepth[Pixel]);
		// The tolerance is 0.2 % of the scene depth but at least 1 cm: 1 cm at a depth of 300, 4
		// cm at 2000.
		if (FMath::Abs(Solo - Scene) <= FMath::Max(0.002f * Scene, 1.f))
		{
			Claim[Pixel] = true;
			Taken[Pixel] = true;
		}
	}
	return Claim;
}

TBitArray<> ZizevaObjectIds::ResampleMask(const TBitArray<>& Mask, FIntPoint Size, FIntPoint NewSize)
{
	if (Size == NewSize)
	{
		return Mask;
	}
	const int64 NewBits = int64(NewSize.X) * NewSize.Y;
	// A new size without pixels, or with more than an int32 can count, gives an empty mask; a
	// source mask too short for its size gives one with no bit set.
	TBitArray<> Result(false, (NewSize.X > 0 && NewSize.Y > 0 && NewBits <= MAX_int32) ? int32(NewBits) : 0);
	if (Result.IsEmpty() || Size.X <= 0 || Size.Y <= 0 || Mask.Num() < int64(Size.X) * Size.Y)
	{
		return Result;
	}
	for (int32 Y = 0; Y < NewSize.Y; ++Y)
	{
		// Samples at the centre of each new row in whole numbers: 4 rows reduced to 2 read rows 1
		// and 3, and 2 rows enlarged to 4 read rows 0, 0, 1, 1.
		const int64 SourceRow = (2 * int64(Y) + 1) * Size.Y / (2 * int64(NewSize.Y));
		for (int32 X = 0; X < NewSize.X; ++X)
		{
			const int64 SourceColumn = (2 * int64(X) + 1) * Size.X / (2 * int64(NewSize.X));
			if (Mask[int32(SourceRow * Size.X + SourceColumn)])
			{
				Result[Y * NewSize.X + X] = true;
			}
		}
	}
	return Result;
}

// Moves the claimed pixels in the books from their stencil owners to the candidate, so they do not
// count for both; the stencil map itself stays as it is. StencilMap and PassIds must come from the
// same pass. Claim is read pixel by pixel against the map, so a mask of another resolution has to
// go through ResampleMask first.
void ZizevaObjectIds::ApplyDepthClaim(TArrayView<FZizevaIdCandidate> Candidates, int32 CandidateIndex, const TBitArray<>& Claim, TArrayView<const uint8> StencilMap, TArrayView<const int32> PassIds)
{
	if (!Candidates.IsValidIndex(CandidateIndex) || StencilMap.Num() == 0)
	{
		return;
	}
	int32 Lookup[256];
	for (int32& Entry : Lookup)
	{
		Entry = INDEX_NONE;
	}
	const int32 Count = FMath::Min(Candidates.Num(), PassIds.Num());
	for (int32 Index = 0; Index < Count; ++Index)
	{
		if (IsStencilValue(PassIds[Index]))
		{
			Lookup[PassIds[Index]] = Index;
		}
	}

	const double Total = StencilMap.Num();
	int32 Claimed = 0;
	const int32 Last = FMath::Min(Claim.Num(), StencilMap.Num());
	for (int32 Pixel = 0; Pixel < Last; ++Pixel)
	{
		if (!Claim[Pixel])
		{
			continue;
		}
		++Claimed;
		const int32 Owner = Lookup[StencilMap[Pixel]];
		// Pixels without a known owner, or already the candidate's own, cost nobody anything, and
		// a count never falls below 0.
		if (Owner != INDEX_NONE && Owner != CandidateIndex && Candidates[Owner].Pixels > 0)
		{
			FZizevaIdCandidate& Loser = Candidates[Owner];
			--Loser.Pixels;
			Loser.Share = float(Loser.Pixels / Total);
		}
	}

	FZizevaIdCandidate& Candidate = Candidates[CandidateIndex];
	Candidate.bMeasured = true;
	// Replaces any earlier count. An empty claim leaves the candidate measured with 0 pixels,
	// which PackIds treats as not earning an own id.
	Candidate.Pixels = Claimed;
	Candidate.bDepthMatched = Claimed > 0;
	Candidate.Share = float(Claimed / Total);
}

// Gives each candidate the median depth of the pixels it owns, which a few stray pixels at a
// silhouette hardly move. Candidates without a valid sample fall back to the nearest depth of
// their shapes and are flagged. The two maps may differ in size.
TArray<FZizevaCandidateDepth> ZizevaObjectIds::CandidateDepths(TArrayView<const FZizevaIdCandidate> Candidates, TArrayView<const uint16> OwnerMap, FIntPoint OwnerSize, TArrayView<const float> Depth, FIntPoint DepthSize)
{
	const int32 NumCandidates = Candidates.Num();
	TArray<FZizevaCandidateDepth> Result;
	Result.SetNum(NumCandidates);

	const bool bSizesFit = OwnerSize.X >= 1 && OwnerSize.Y >= 1 && DepthSize.X >= 1 && DepthSize.Y >= 1
		&& OwnerMap.Num() >= int64(OwnerSize.X) * OwnerSize.Y && Depth.Num() >= int64(DepthSize.X) * DepthSize.Y;
	if (bSizesFit && NumCandidates > 0)
	{
		// The depth pixel under each owner column and row.
		TArray<int32> DepthColumn;
		DepthColumn.SetNumUninitialized(OwnerSize.X);
		for (int32 X = 0; X < OwnerSize.X; ++X)
		{
			DepthColumn[X] = int32((2 * int64(X) + 1) * DepthSize.X / (2 * int64(OwnerSize.X)));
		}
		const auto DepthRowStart = [&OwnerSize, &DepthSize](int32 Y)
		{
			return int64((2 * int64(Y) + 1) * DepthSize.Y / (2 * int64(OwnerSize.Y))) * DepthSize.X;
		};
		// Both sweeps below choose their samples through this one function. If they chose
		// differently, the fill could write past the range counted for an owner.
		const auto SampleAt = [&](int32 X, int32 Y, int64 RowStart, float& OutSample) -> int32
		{
			const uint16 Owner = OwnerMap[int64(Y) * OwnerSize.X + X];
			if (Owner == 0 || Owner > NumCandidates)
			{
				return INDEX_NONE;
			}
			OutSample = Depth[RowStart + DepthColumn[X]];
			return IsValidDepth(OutSample) ? Owner - 1 : INDEX_NONE;
		};

		// Counting sort of the valid samples by owner: counts, prefix sums, then a fill pass.
		TArray<int32> Starts;
		Starts.SetNumZeroed(NumCandidates + 1);
		for (int32 Y = 0; Y < OwnerSize.Y; ++Y)
		{
			const int64 RowStart = DepthRowStart(Y);
			for (int32 X = 0; X < OwnerSize.X; ++X)
			{
				float Sample = 0.f;
				const int32 Owner = SampleAt(X, Y, RowStart, Sample);
				if (Owner != INDEX_NONE)
				{
					// Counting one place further on lets the prefix sum turn each entry into its
					// owner's start: counts of 2, 0 and 3 become 0, 2, 2, 5, with the total last.
					++Starts[Owner + 1];
				}
			}
		}
		for (int32 Index = 0; Index < NumCandidates; ++Index)
		{
			Starts[Index + 1] += Starts[Index];
		}
		TArray<float> Samples;
		Samples.SetNumUninitialized(Starts[NumCandidates]);
		// A separate write position per owner, so Starts still holds the range borders for the
		// median step.
		TArray<int32> Next(Starts.GetData(), NumCandidates);
		for (int32 Y = 0; Y < OwnerSize.Y; ++Y)
		{
			const int64 RowStart = DepthRowStart(Y);
			for (int32 X = 0; X < OwnerSize.X; ++X)
			{
				float Sample = 0.f;
				const int32 Owner = SampleAt(X, Y, RowStart, Sample);
				if (Owner != INDEX_NONE)
				{
					Samples[Next[Owner]++] = Sample;
				}
			}
		}

		for (int32 Index = 0; Index < NumCandidates; ++Index)
		{
			const int32 Count = Starts[Index + 1] - Starts[Index];
			if (Count == 0)
			{
				continue;
			}
			float* First = Samples.GetData() + Starts[Index];
			float* Middle = First + Count / 2;
			// Partial ordering is enough: nothing before Middle is larger than it. For 100, 200,
			// 300 and 900, Middle is 300 and the largest before it 200, which gives 250.
			std::nth_element(First, Middle, First + Count);
			// For an even count the lower middle is the largest sample below the upper one.
			Result[Index].Depth = (Count % 2 == 1) ? *Middle : 0.5f * (*std::max_element(First, Middle) + *Middle);
		}
	}

	for (int32 Index = 0; Index < NumCandidates; ++Index)
	{
		FZizevaCandidateDepth& Entry = Result[Index];
		// Valid samples are above 0, so a positive depth here is a median that must not be
		// replaced.
		if (Entry.Depth > 0.f || Candidates[Index].Shapes.IsEmpty())
		{
			continue;
		}
		float Nearest = TNumericLimits<float>::Max();
		for (const FZizevaIdShape& Shape : Candidates[Index].Shapes)
		{
			Nearest = FMath::Min(Nearest, Shape.NearDepth);
		}
		Entry.Depth = Nearest;
		Entry.bFromShapes = true;
	}
	return Result;
}

// Translates through one table in a single sweep, so swapped ids, 1 to 2 and 2 to 1, do not run
// into each other. Stencil values that belong to no candidate become 0.
TArray<uint8> ZizevaObjectIds::RenameIds(TArrayView<const uint8> StencilMap, TArrayView<const int32> PassIds, TArrayView<const int32> FinalIds)
{
	uint8 Lookup[256] = {};
	const int32 Count = FMath::Min(PassIds.Num(), FinalIds.Num());
	for (int32 Index = 0; Index < Count; ++Index)
	{
		if (IsStencilValue(PassIds[Index]))
		{
			// Clamped before narrowing, since a value outside 0..255 would wrap to an unrelated
			// id.
			Lookup[PassIds[Index]] = uint8(FMath::Clamp(FinalIds[Index], 0, 255));
		}
	}
	TArray<uint8> Result;
	Result.SetNumUninitialized(StencilMap.Num());
	for (int32 Pixel = 0; Pixel < StencilMap.Num(); ++Pixel)
	{
		Result[Pixel] = Lookup[StencilMap[Pixel]];
	}
	return Result;
}
