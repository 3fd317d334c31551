#include "Modules/ModuleManager.h"
#include "StandIn/StandInMovieSceneEvaluation.h"
#include "StandIn/StandInTrackEvaluators.h"
#include "Tracks/MovieScene3DTransformTrack.h"
#include "Tracks/MovieSceneSkeletalAnimationTrack.h"
#include "UObject/UObjectBase.h"

namespace
{
	class FMovieSceneTracksModule : public IModuleInterface
	{
	public:
		virtual void StartupModule() override
		{
			FStandInMovieSceneEvaluation::RegisterTrackEvaluator(UMovieScene3DTransformTrack::StaticClass(), &UE::StandIn::MovieSceneTracks::EvaluateTransformTrack);
			FStandInMovieSceneEvaluation::RegisterTrackEvaluator(UMovieSceneSkeletalAnimationTrack::StaticClass(), &UE::StandIn::MovieSceneTracks::EvaluateSkeletalAnimationTrack);
		}

		virtual void ShutdownModule() override
		{
			// Late in the engine's exit the classes, and what was registered under them, are gone.
			if (UObjectInitialized())
			{
				FStandInMovieSceneEvaluation::UnregisterTrackEvaluator(UMovieSceneSkeletalAnimationTrack::StaticClass());
				FStandInMovieSceneEvaluation::UnregisterTrackEvaluator(UMovieScene3DTransformTrack::StaticClass());
			}
		}
	};
}

IMPLEMENT_MODULE(FMovieSceneTracksModule, MovieSceneTracks)
