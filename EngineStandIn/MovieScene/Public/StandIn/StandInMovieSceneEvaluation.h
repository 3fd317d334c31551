// How the stand-in evaluates a movie scene when a player's time moves: the track modules register, per track
// class, what a track of that class does to the objects its binding resolves to at a time (the engine's
// evaluation systems in small). Sequencer evaluates its focused movie scene through this.
#pragma once

#include "CoreMinimal.h"
#include "Misc/FrameTime.h"
#include "MovieSceneSequenceID.h"
#include "Templates/Function.h"
#include "UObject/WeakObjectPtrTemplates.h"

class IMovieScenePlayer;
class UClass;
class UMovieScene;
class UMovieSceneTrack;

struct MOVIESCENE_API FStandInMovieSceneEvaluation
{
	/** Applies the track at Time (ticks of its movie scene) to the objects its binding resolves to. */
	using FTrackEvaluator = TFunction<void(const UMovieSceneTrack& Track, FFrameTime Time, TArrayView<TWeakObjectPtr<>> BoundObjects)>;

	/** Tracks of TrackClass (and of its subclasses) evaluate through Evaluator from now on. */
	static void RegisterTrackEvaluator(UClass* TrackClass, FTrackEvaluator Evaluator);
	static void UnregisterTrackEvaluator(UClass* TrackClass);

	/** Evaluates the tracks of the movie scene's object bindings at Time on the objects Player binds for the
	 *  sequence SequenceID; tracks without an evaluator and disabled tracks do nothing. */
	static void Evaluate(const UMovieScene& MovieScene, FFrameTime Time, IMovieScenePlayer& Player, FMovieSceneSequenceIDRef SequenceID);
};
