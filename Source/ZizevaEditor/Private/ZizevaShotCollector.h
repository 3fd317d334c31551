// The shots of a level sequence from its camera cuts, following sub-sequences and cinematic shots down to
// sixteen levels and mapping their time back through each sub-section. Stateless; game thread.
#pragma once

#include "CoreMinimal.h"
#include "Evaluation/MovieSceneTimeTransform.h"
#include "Misc/FrameTime.h"
#include "MovieSceneSequenceID.h"
#include "ZizevaLayoutMath.h"

class UMovieScene;
class UMovieSceneCameraCutSection;
class UMovieSceneSection;
class UMovieSceneSequence;
class UMovieSceneSubSection;

/** The camera cut at one frame. */
struct FZizevaCameraCutHit
{
	/** Null when the hit is a sub-section with no camera cut below it. */
	UMovieSceneCameraCutSection* CutSection = nullptr;
	/** The sequence that holds the hit, relative to the searched one (0: the searched sequence). */
	FMovieSceneSequenceID SequenceID = MovieSceneSequenceID::Root;
	/** The searched frame in that sequence's time. */
	FFrameTime LocalTime;
	FString Name;
};

namespace ZizevaShotCollector
{
	/** One shot of a level while it is gathered: ticks of that level's movie scene, [Start, End). */
	struct FCutSpan
	{
		int64 Start = 0;
		int64 End = 0;
		/** Null for a sub-section taken as one shot. */
		UMovieSceneCameraCutSection* CutSection = nullptr;
		/** Sub-section sequence ids from the level down to the sequence that holds the cut, outermost first. */
		TArray<FMovieSceneSequenceID, TInlineAllocator<4>> Path;
		/** From the level's time to the time of the sequence that holds the cut. */
		FMovieSceneTimeTransform Transform;
		FString Name;
	};

	/** A pair of [start, end) ticks that earlier cuts or sub-sections of a level claimed. */
	struct FCoveredRange
	{
		int64 Start = 0;
		int64 End = 0;
	};

	/** The shots inside the playback range, sorted by start; empty without a sequence, a movie scene or a
	 *  usable playback range. */
	TArray<ZizevaLayoutMath::FShot> GatherCuts(const UMovieSceneSequence* Sequence);

	/** Every shot start, and each shot end a gap follows (the gap before the range end too), ascending. */
	TArray<int64> CollectShots(const UMovieSceneSequence* Sequence);

	/** The camera cut active at the frame (ticks of the sequence's movie scene); the playback range plays no
	 *  part. OutHit is reset first; false when no shot covers the frame. */
	bool FindCameraCutInHierarchy(const UMovieSceneSequence* Sequence, int32 Frame, FZizevaCameraCutHit& OutHit);

	bool IsCameraCutSection(const UMovieSceneSection* Section);
	bool IsCinematicShotSection(const UMovieSceneSection* Section);

	// The steps the entry points are made of.

	/** The movie scene and its playback range as [OutLo, OutHi); false when the range is open or empty. */
	bool GetPlaybackRange(const UMovieSceneSequence* Sequence, UMovieScene*& OutMovieScene, int64& OutLo, int64& OutHi);
	/** The non-overlapping spans of one level inside [Lo, Hi), sorted by start. */
	void GatherLevel(UMovieScene* MovieScene, int64 Lo, int64 Hi, const FString& InheritedName, int32 Depth, TArray<FCutSpan>& OutSpans);
	/** The active camera cuts on enabled rows of an enabled camera-cut track, in track order. */
	TArray<UMovieSceneCameraCutSection*> GetUsableCameraCuts(const UMovieScene* MovieScene);
	/** Active sub-sections on enabled rows of enabled sub-tracks whose sequence has a movie scene, with the
	 *  index of their track in the scene's track list. */
	TArray<TPair<UMovieSceneSubSection*, int32>> GetUsableSubSections(const UMovieScene* MovieScene);
	/** The scene or a usable sub-sequence below it, down to level 16, has a usable camera cut. */
	bool HasCutsBelow(const UMovieScene* MovieScene, int32 Depth);
	/** The movie scene of the sub-sequence whose accumulated id from this scene is the id, or null. */
	UMovieScene* FindSubSceneById(const UMovieScene* MovieScene, FMovieSceneSequenceID SequenceID);
	/** The id of the innermost sequence of the path, seen from the outermost: 0 for an empty path. */
	FMovieSceneSequenceID AccumulateSequenceId(TConstArrayView<FMovieSceneSequenceID> Path);
	/** An id relative to the focused sequence (0: the focused one itself) as counted from the root. */
	FMovieSceneSequenceID ToRootSequenceId(FMovieSceneSequenceID FromFocused, FMovieSceneSequenceID FocusedTemplateID);
	/** Claims [Start, End); touching and overlapping ranges merge. */
	void AddCovered(TArray<FCoveredRange>& Covered, int64 Start, int64 End);
	/** Appends the pieces of the span that nothing covered claims, as copies of the span. */
	void SubtractCovered(const TArray<FCoveredRange>& Covered, const FCutSpan& Span, TArray<FCutSpan>& OutSpans);
}
