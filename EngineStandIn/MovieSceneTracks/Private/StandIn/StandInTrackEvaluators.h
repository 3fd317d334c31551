// What the tracks of this module do to their bound objects when Sequencer evaluates them (registered with the
// movie scene evaluation at module start-up).
#pragma once

#include "CoreMinimal.h"
#include "Misc/FrameTime.h"
#include "MovieSceneTrack.h"
#include "UObject/WeakObjectPtrTemplates.h"

namespace UE::StandIn::MovieSceneTracks
{
	/** The active section of type SectionType whose range holds Time, on a row that evaluates; the later one in
	 *  the track's order when several do. */
	template <typename SectionType>
	const SectionType* FindSectionAt(const UMovieSceneTrack& Track, FFrameTime Time)
	{
		const SectionType* Found = nullptr;
		for (const UMovieSceneSection* Section : Track.GetAllSections())
		{
			const SectionType* Typed = Cast<SectionType>(Section);
			if (Typed && Typed->IsActive() && !Track.IsRowEvalDisabled(Typed->GetRowIndex()) && Typed->GetRange().Contains(Time.FloorToFrame()))
			{
				Found = Typed;
			}
		}
		return Found;
	}

	void EvaluateTransformTrack(const UMovieSceneTrack& Track, FFrameTime Time, TArrayView<TWeakObjectPtr<>> BoundObjects);
	void EvaluateSkeletalAnimationTrack(const UMovieSceneTrack& Track, FFrameTime Time, TArrayView<TWeakObjectPtr<>> BoundObjects);
}
