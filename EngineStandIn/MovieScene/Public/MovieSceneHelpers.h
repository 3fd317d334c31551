// Helpers shared by the track classes.
#pragma once

#include "CoreMinimal.h"
#include "Math/Range.h"
#include "Misc/FrameNumber.h"

class UMovieSceneSection;

namespace MovieSceneHelpers
{
	/** Sorts sections by their start (open starts first). */
	MOVIESCENE_API void SortConsecutiveSections(TArray<UMovieSceneSection*>& Sections);

	/** The lowest row index on which a section with InRange overlaps none of Sections. */
	MOVIESCENE_API int32 FindNextAvailableRowIndex(const TArray<UMovieSceneSection*>& Sections, const TRange<FFrameNumber>& InRange);
}
