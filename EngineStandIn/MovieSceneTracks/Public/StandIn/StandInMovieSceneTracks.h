// Test controls of MovieSceneTracks. UMovieSceneCinematicShotSection and UMovieSceneCameraCutTrack are MinimalAPI
// classes, so other modules do not link their functions; the tests and the stand-in's other modules reach these here.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneObjectBindingID.h"

class UMovieSceneCameraCutSection;
class UMovieSceneCameraCutTrack;
class UMovieSceneCinematicShotSection;

namespace StandInMovieSceneTracks
{
	/** UMovieSceneCinematicShotSection::GetShotDisplayName and SetShotDisplayName. */
	MOVIESCENETRACKS_API FString GetShotDisplayName(const UMovieSceneCinematicShotSection* Section);
	MOVIESCENETRACKS_API void SetShotDisplayName(UMovieSceneCinematicShotSection* Section, const FString& InShotDisplayName);
	/** UMovieSceneCameraCutTrack::AddNewCameraCut. */
	MOVIESCENETRACKS_API UMovieSceneCameraCutSection* AddNewCameraCut(UMovieSceneCameraCutTrack* Track, const FMovieSceneObjectBindingID& CameraBindingID, FFrameNumber StartTime);
}
