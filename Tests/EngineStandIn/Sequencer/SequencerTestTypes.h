// Reflected types the Sequencer stand-in tests work on: a track of plain sections that logs how Sequencer
// tells it a section moved.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneHelpers.h"
#include "MovieSceneSection.h"
#include "MovieSceneTrack.h"
#include "SequencerTestTypes.generated.h"

UCLASS()
class USequencerTestSection : public UMovieSceneSection
{
	GENERATED_BODY()

public:
	USequencerTestSection(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	UPROPERTY()
	FString Title;
};

UCLASS()
class USequencerTestTrack : public UMovieSceneTrack
{
	GENERATED_BODY()

public:
	USequencerTestTrack(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	virtual bool SupportsType(TSubclassOf<UMovieSceneSection> SectionClass) const override;
	virtual UMovieSceneSection* CreateNewSection() override;
	MOVIESCENE_SECTION_ARRAY_OVERRIDES(Sections)
	/** Logs "Interactive <title>" or "ValueSet <title>"; answers SectionsChanged when asked to. */
	virtual EMovieSceneSectionMovedResult OnSectionMoved(UMovieSceneSection& Section, const FMovieSceneSectionMovedParams& Params) override;

	/** A section of the track over [Start, End) with the title. */
	USequencerTestSection* AddTestSection(int32 Start, int32 End, const FString& Title);

	bool bAnswerSectionsChanged = false;
	TArray<FString> MoveLog;

private:
	UPROPERTY()
	TArray<TObjectPtr<UMovieSceneSection>> Sections;
};
