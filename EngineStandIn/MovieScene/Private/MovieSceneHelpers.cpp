#include "MovieSceneHelpers.h"

#include "MovieSceneSection.h"

void MovieSceneHelpers::SortConsecutiveSections(TArray<UMovieSceneSection*>& Sections)
{
	Sections.StableSort([](const UMovieSceneSection& A, const UMovieSceneSection& B) {
		if (!A.HasStartFrame() || !B.HasStartFrame())
		{
			return !A.HasStartFrame() && B.HasStartFrame();
		}
		return A.GetInclusiveStartFrame() < B.GetInclusiveStartFrame();
	});
}

int32 MovieSceneHelpers::FindNextAvailableRowIndex(const TArray<UMovieSceneSection*>& Sections, const TRange<FFrameNumber>& InRange)
{
	for (int32 RowIndex = 0;; ++RowIndex)
	{
		bool bOverlaps = false;
		for (const UMovieSceneSection* Section : Sections)
		{
			if (Section && Section->GetRowIndex() == RowIndex && Section->GetRange().Overlaps(InRange))
			{
				bOverlaps = true;
				break;
			}
		}
		if (!bOverlaps)
		{
			return RowIndex;
		}
	}
}
