#include "StandIn/StandInMovieSceneEvaluation.h"

#include "IMovieScenePlayer.h"
#include "MovieScene.h"
#include "MovieSceneBinding.h"
#include "MovieSceneSection.h"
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

	/** Whether an active section's range holds Time: only those tracks are evaluated, so a seek does not look up
	 *  the bound objects of every binding. */
	bool HasSectionAt(const UMovieSceneTrack& Track, FFrameTime Time)
	{
		const FFrameNumber Frame = Time.FloorToFrame();
		for (const UMovieSceneSection* Section : Track.GetAllSections())
		{
			if (Section && Section->IsActive() && Section->GetRange().Contains(Frame))
			{
				return true;
			}
		}
		return false;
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
			if (Track == nullptr || Track->IsEvalDisabled() || !HasSectionAt(*Track, Time))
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
