// Render copies for Movie Render Queue: transient copies of a level sequence that play one span (with fades
// muted when the sequence's fade switch is off), a sequence that plays single frames back to back, the project's
// render graph and its copies that write into a folder of ours, and the files a finished render wrote. The
// user's assets are never changed. Game thread only.
#pragma once

#include "CoreMinimal.h"

DECLARE_LOG_CATEGORY_EXTERN(LogZizevaGraphSend, Log, All);

class ULevelSequence;
class UMovieGraphConfig;
struct FMoviePipelineShotOutputData;

/** One file a render wrote: the layer and sub-resource of the pass that wrote it, and its path. */
struct FZizevaGraphOutput
{
	FString Layer;
	/** "beauty" for a renderer's main image. */
	FString SubResource;
	FString Path;
};
class UMovieSceneSequence;
class UObject;

namespace ZizevaGraphSend
{
	/** Whether a sequence fades, memoised for one walk (a sequence reached again reads false, so cycles end). */
	using FFadeMemo = TMap<const UMovieSceneSequence*, bool>;

	/**
	 * A transient copy of the level sequence that plays [Start, End) (ticks): its camera cuts and shots outside
	 * the span are made inactive (unlocked first), and its fades are muted when the sequence's fade switch is
	 * off. Null for anything that is not a level sequence with a movie scene.
	 */
	ULevelSequence* CloneClamped(UObject* Source, int32 Start, int32 End);

	/** Mutes the fade tracks of a render copy and of every sub-sequence it plays that fades, those through
	 *  copies of their own (one per source, shared by every section that plays it). */
	void MuteFades(UMovieSceneSequence* Sequence);

	/** An evaluating fade track in the sequence or in an active sub-section's sequence, at any depth. */
	bool HasFade(const UMovieSceneSequence* Sequence, FFadeMemo& Memo);

	/**
	 * A new transient level sequence that plays the listed display-rate frames of the source one after another,
	 * one shot of one frame each, every shot a clamped copy of the source. Null for no source or no frames.
	 */
	ULevelSequence* MakeStillShots(UObject* Source, const TArray<int32>& Frames);

	/** The project's render graph (its RenderGraph setting) loaded; null when unset or not a render graph. */
	UMovieGraphConfig* LoadRenderGraph();

	/**
	 * A transient copy of the graph (its sub-graphs copied too) that writes into OutputDir: a global output
	 * setting with that folder becomes the last setting of the Globals branch. Everything else stays the
	 * graph's own. A copy without an Outputs node or Globals input is returned as copied. Null for no graph
	 * or a failed copy.
	 */
	UMovieGraphConfig* PrepareGraphCopy(UMovieGraphConfig* Graph, const FString& OutputDir);

	/** Every file of every shot's layers, in the order reported, with the layer and sub-resource that wrote it. */
	TArray<FZizevaGraphOutput> GatherOutputs(const TArray<FMoviePipelineShotOutputData>& ShotData);
}
