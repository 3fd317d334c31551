#include "StandIn/StandInMovieSceneEvaluation.h"

#include "IMovieScenePlayer.h"
#include "MovieScene.h"
#include "MovieSceneBinding.h"
#include "MovieSceneTrack.h"
#include "UObject/Class.h"

namespace
{
	struct FRegistered
	{
		UClass* TrackClass = nullptr;
		FStandInMovieSceneEvaluation::FTrackEvaluator Evaluator;
	};

	TArray<FRegistered>& Registry()
	{
		static TArray<FRegistered> Evaluators;
		return Evaluators;
	}

	const FStandInMovieSceneEvaluation::FTrackEvaluator* FindEvaluator(const UMovieSceneTrack& Track)
	{
		for (const FRegistered& Each : Registry())
		{
			if (Track.IsA(Each.TrackClass))
			{
				return &Each.Evaluator;
			}
		}
		return nullptr;
	}
}

void FStandInMovieSceneEvaluation::RegisterTrackEvaluator(UClass* TrackClass, FTrackEvaluator Evaluator)
{
	UnregisterTrackEvaluator(TrackClass);
	Registry().Add(FRegistered{TrackClass, MoveTemp(Evaluator)});
}

void FStandInMovieSceneEvaluation::UnregisterTrackEvaluator(UClass* TrackClass)
{
	Registry().RemoveAll([TrackClass](const FRegistered& Each) { return Each.TrackClass == TrackClass; });
}

void FStandInMovieSceneEvaluation::Evaluate(const UMovieScene& MovieScene, FFrameTime Time, IMovieScenePlayer& Player, FMovieSceneSequenceIDRef SequenceID)
{
	for (const FMovieSceneBinding& Binding : MovieScene.GetBindings())
	{
		for (const UMovieSceneTrack* Track : Binding.GetTracks())
		{
			if (Track == nullptr || Track->IsEvalDisabled())
			{
				continue;
			}
			if (const FTrackEvaluator* Evaluator = FindEvaluator(*Track))
			{
				// The view is only good until the next lookup, so it is copied.
				TArray<TWeakObjectPtr<>> Bound(Player.FindBoundObjects(Binding.GetObjectGuid(), SequenceID));
				(*Evaluator)(*Track, Time, Bound);
			}
		}
	}
}
