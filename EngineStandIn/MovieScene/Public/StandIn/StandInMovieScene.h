// Test controls of MovieScene. UMovieSceneSubSection and UMovieSceneTrack are MinimalAPI classes, so other modules
// do not link their functions; the tests and the stand-in's other modules reach these here.
#pragma once

#include "CoreMinimal.h"

class UMovieSceneSequence;
class UMovieSceneSubSection;
class UMovieSceneTrack;

namespace StandInMovieScene
{
	/** UMovieSceneSubSection::GetSequence and SetSequence. */
	MOVIESCENE_API UMovieSceneSequence* GetSequence(const UMovieSceneSubSection* Section);
	MOVIESCENE_API void SetSequence(UMovieSceneSubSection* Section, UMovieSceneSequence* Sequence);
	/** UMovieSceneTrack::SetRowEvalDisabled. */
	MOVIESCENE_API void SetRowEvalDisabled(UMovieSceneTrack* Track, bool bEvalDisabled, int32 RowIndex);
}
