// UMovieSceneSubSection: plays another sequence (the sub-sequence) inside this one.
#pragma once

#include "CoreMinimal.h"
#include "Evaluation/MovieSceneSequenceTransform.h"
#include "MovieSceneSection.h"
#include "MovieSceneSequenceID.h"
#include "MovieSceneSubSection.generated.h"

class UMovieSceneSequence;

/** How the sub-sequence is placed in the section. */
USTRUCT()
struct FMovieSceneSectionParameters
{
	GENERATED_BODY()

	/** Ticks of the sub-sequence skipped at the section's start. */
	UPROPERTY()
	FFrameNumber StartFrameOffset;

	/** How fast the sub-sequence plays. */
	UPROPERTY()
	float TimeScale = 1.f;

	UPROPERTY()
	int32 HierarchicalBias = 100;

	UPROPERTY()
	bool bCanLoop = false;
};

UCLASS()
class MOVIESCENE_API UMovieSceneSubSection : public UMovieSceneSection
{
	GENERATED_BODY()

public:
	UMovieSceneSubSection(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	UMovieSceneSequence* GetSequence() const { return SubSequence; }
	void SetSequence(UMovieSceneSequence* Sequence);

	/** The id of the sub-sequence in this section, from the section's and the sequence's paths. */
	FMovieSceneSequenceID GetSequenceID() const;

	/** Maps this section's movie-scene time to the sub-sequence's: the section start goes to the sub-
	 *  sequence's playback start plus the start offset, scaled by the time scale and the ratio of the two
	 *  tick resolutions. The identity without a sub-sequence or with an open start. */
	FMovieSceneSequenceTransform OuterToInnerTransform() const;

	UPROPERTY()
	FMovieSceneSectionParameters Parameters;

protected:
	UPROPERTY()
	TObjectPtr<UMovieSceneSequence> SubSequence;
};
