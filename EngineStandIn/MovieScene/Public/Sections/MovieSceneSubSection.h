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

/**
 * A MinimalAPI class, as in the engine: other modules link its type and constructor (a class of another module
 * derives from it). GetSequence and SetSequence are UFUNCTIONs, which ProcessEvent reaches; GetSequenceID and
 * OuterToInnerTransform stay exported here, unsettled (see the module's API.md).
 */
UCLASS(BlueprintType, MinimalAPI)
class UMovieSceneSubSection : public UMovieSceneSection
{
	GENERATED_BODY()

public:
	MOVIESCENE_API UMovieSceneSubSection(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	UFUNCTION(BlueprintPure, Category = "Sequencer|Section")
	UMovieSceneSequence* GetSequence() const;
	UFUNCTION(BlueprintCallable, Category = "Sequencer|Section")
	void SetSequence(UMovieSceneSequence* Sequence);

	/** The id of the sub-sequence in this section, from the section's and the sequence's paths. */
	MOVIESCENE_API FMovieSceneSequenceID GetSequenceID() const;

	/** Maps this section's movie-scene time to the sub-sequence's: the section start goes to the sub-
	 *  sequence's playback start plus the start offset, scaled by the time scale and the ratio of the two
	 *  tick resolutions. The identity without a sub-sequence or with an open start. */
	MOVIESCENE_API FMovieSceneSequenceTransform OuterToInnerTransform() const;

	UPROPERTY()
	FMovieSceneSectionParameters Parameters;

protected:
	UPROPERTY()
	TObjectPtr<UMovieSceneSequence> SubSequence;
};
