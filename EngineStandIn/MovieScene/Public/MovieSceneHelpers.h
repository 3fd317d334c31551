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

/** The section-owner overrides of a track class that keeps its sections in one array member
 *  (TArray<TObjectPtr<UMovieSceneSection>>), in the order they were added. */
#define MOVIESCENE_SECTION_ARRAY_OVERRIDES(SectionsMember) \
	virtual const TArray<UMovieSceneSection*>& GetAllSections() const override { return reinterpret_cast<const TArray<UMovieSceneSection*>&>(SectionsMember); } \
	virtual bool HasSection(const UMovieSceneSection& Section) const override { return SectionsMember.Contains(&Section); } \
	virtual void AddSection(UMovieSceneSection& Section) override { SectionsMember.AddUnique(&Section); } \
	virtual void RemoveSection(UMovieSceneSection& Section) override { SectionsMember.Remove(&Section); } \
	virtual void RemoveSectionAt(int32 SectionIndex) override { SectionsMember.RemoveAt(SectionIndex); } \
	virtual bool IsEmpty() const override { return SectionsMember.Num() == 0; } \
	virtual void RemoveAllAnimationData() override { SectionsMember.Empty(); }
