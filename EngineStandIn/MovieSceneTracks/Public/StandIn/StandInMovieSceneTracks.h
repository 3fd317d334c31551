// Test controls of MovieSceneTracks. UMovieSceneCinematicShotSection is a MinimalAPI class, so other modules do not
// link its functions; the tests and the stand-in's other modules reach these here.
#pragma once

#include "CoreMinimal.h"

class UMovieSceneCinematicShotSection;

namespace StandInMovieSceneTracks
{
	/** UMovieSceneCinematicShotSection::GetShotDisplayName and SetShotDisplayName. */
	MOVIESCENETRACKS_API FString GetShotDisplayName(const UMovieSceneCinematicShotSection* Section);
	MOVIESCENETRACKS_API void SetShotDisplayName(UMovieSceneCinematicShotSection* Section, const FString& InShotDisplayName);
}
