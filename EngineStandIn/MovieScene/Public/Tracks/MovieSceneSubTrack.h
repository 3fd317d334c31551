// UMovieSceneSubTrack: a track of sub-sections, each playing another sequence.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneHelpers.h"
#include "MovieSceneNameableTrack.h"
#include "MovieSceneSubTrack.generated.h"

class UMovieSceneSequence;
class UMovieSceneSubSection;

UCLASS()
class MOVIESCENE_API UMovieSceneSubTrack : public UMovieSceneNameableTrack
{
	GENERATED_BODY()

public:
	UMovieSceneSubTrack(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** A new section playing Sequence over [StartTime, StartTime + Duration), on the first row where it
	 *  overlaps nothing (Modify first). */
	virtual UMovieSceneSubSection* AddSequence(UMovieSceneSequence* Sequence, FFrameNumber StartTime, int32 Duration);
	/** The same on a given row (INDEX_NONE: the first free one). */
	virtual UMovieSceneSubSection* AddSequenceOnRow(UMovieSceneSequence* Sequence, FFrameNumber StartTime, int32 Duration, int32 RowIndex);
	/** Whether a section plays Sequence (also deeper down, when recursive). */
	bool ContainsSequence(const UMovieSceneSequence& Sequence, bool Recursively = false) const;

	virtual bool SupportsType(TSubclassOf<UMovieSceneSection> SectionClass) const override;
	virtual UMovieSceneSection* CreateNewSection() override;
	MOVIESCENE_SECTION_ARRAY_OVERRIDES(Sections)
#if WITH_EDITOR
	virtual FText GetDefaultDisplayName() const override;
#endif

protected:
	UPROPERTY()
	TArray<TObjectPtr<UMovieSceneSection>> Sections;
};
