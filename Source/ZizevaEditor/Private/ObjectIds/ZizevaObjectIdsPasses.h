// The measurement passes of the object-id capture and what comes around them: which candidates draw their
// own stencil value in each pass, what each pass measured, who owns each pixel, the depth match of priority
// candidates that drew no stencil, the final ids with their reasons, and the depth of each candidate.
//
// Ids: 1..254 are own ids, 255 the id every further object shares, 0 background. Pass ids are one int32 per
// candidate: 0 draws no own stencil value in that pass, 1..254 the value it draws. A stencil map holds one
// uint8 per pixel; an owner map one uint16 per pixel, 0 for none, else a candidate's index plus 1.
#pragma once

#include "CoreMinimal.h"
#include "Containers/BitArray.h"
#include "ObjectIds/ZizevaIdCandidate.h"

struct FZizevaDepthGrid;

/** The depth of one candidate. */
struct FZizevaCandidateDepth
{
	/** cm; 0 when unknown. */
	float Depth = 0.f;
	/** Taken from the nearest depth of its shapes, as none of its pixels has a valid depth. */
	bool bFromShapes = false;
};

namespace ZizevaObjectIds
{
	/** The number of own ids. */
	inline constexpr int32 OwnIdCount = 254;
	inline constexpr int32 SharedId = 255;
	/** Candidates a depth match looks at, at most. */
	inline constexpr int32 MaxDepthMatches = 8;

	/** An Always candidate, or a subject while subjects come first. */
	bool IsPriority(const FZizevaIdCandidate& Candidate, bool bSubjectsFirst);

	/** The first pass: by priority class, then larger prior share, then path; the first 254 draw 1..254. */
	TArray<int32> FirstPassIds(TArrayView<const FZizevaIdCandidate> Candidates, bool bSubjectsFirst);

	/** Measures each candidate this pass drew that no earlier pass measured, from the stencil histogram
	 *  (256 counts). */
	void MeasurePass(TArrayView<FZizevaIdCandidate> Candidates, TArrayView<const int32> PassIds, TArrayView<const int32> Histogram, int32 TotalPixels);

	/** Per grid cell, the background pixels of the map that some unmeasured candidate could still draw; empty
	 *  when the grid or the map does not fit. */
	TArray<int32> UnclaimedWeights(TArrayView<const uint8> StencilMap, FIntPoint Size, const FZizevaDepthGrid& Grid, TArrayView<const FZizevaIdCandidate> Candidates);

	/** The unmeasured candidates that can claim unclaimed pixels, best first, at most Limit. */
	TArray<int32> RankNextPassPicks(TArrayView<const FZizevaIdCandidate> Candidates, const FZizevaDepthGrid& Grid, TArrayView<const int32> Weights, int32 Limit);

	/** Takes the ids of candidates that showed nothing or too little and gives the free ids to the best picks;
	 *  false when no pick is left (the passes end). */
	bool PlanNextPass(TArrayView<const FZizevaIdCandidate> Candidates, const FZizevaDepthGrid& Grid, TArrayView<const int32> Weights, bool bSubjectsFirst, float MinShare, TArray<int32>& PassIds);

	/** Writes the final id and reason of every candidate. */
	void PackIds(TArrayView<FZizevaIdCandidate> Candidates, bool bSubjectsFirst, float MinShare);

	/** Names the owners of one pass's pixels that no earlier pass owned. An owner map of another length
	 *  starts over as zeros. */
	void AddPassOwners(TArray<uint16>& OwnerMap, TArrayView<const uint8> StencilMap, TArrayView<const int32> PassIds);

	/** The measured priority candidates that drew no pixel, largest prior first, at most eight. */
	TArray<int32> DepthMatchCandidates(TArrayView<const FZizevaIdCandidate> Candidates);

	/** The pixels where the solo surface is the scene's nearest surface and no earlier match took them;
	 *  they are taken in Taken too. */
	TBitArray<> DepthMatch(TArrayView<const float> SoloDepth, TArrayView<const float> SceneDepth, TBitArray<>& Taken);

	/** The mask at another size, each new pixel from the old pixel under its centre. */
	TBitArray<> ResampleMask(const TBitArray<>& Mask, FIntPoint Size, FIntPoint NewSize);

	/** Gives the claimed pixels (a mask at the stencil map's size) to the candidate, taking each from the
	 *  candidate whose stencil showed there. */
	void ApplyDepthClaim(TArrayView<FZizevaIdCandidate> Candidates, int32 CandidateIndex, const TBitArray<>& Claim, TArrayView<const uint8> StencilMap, TArrayView<const int32> PassIds);

	/** The median valid depth under each candidate's pixels, else the nearest depth of its shapes. */
	TArray<FZizevaCandidateDepth> CandidateDepths(TArrayView<const FZizevaIdCandidate> Candidates, TArrayView<const uint16> OwnerMap, FIntPoint OwnerSize, TArrayView<const float> Depth, FIntPoint DepthSize);

	/** A pass's stencil map in final ids; values no candidate drew read 0. */
	TArray<uint8> RenameIds(TArrayView<const uint8> StencilMap, TArrayView<const int32> PassIds, TArrayView<const int32> FinalIds);
}
