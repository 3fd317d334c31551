// UMovieSceneFadeTrack: fades of a sequence.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneHelpers.h"
#include "MovieSceneNameableTrack.h"
#include "MovieSceneFadeTrack.generated.h"

UCLASS()
class MOVIESCENETRACKS_API UMovieSceneFadeTrack : public UMovieSceneNameableTrack
{
	GENERATED_BODY()

public:
	UMovieSceneFadeTrack(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	virtual bool SupportsType(TSubclassOf<UMovieSceneSection> SectionClass) const override;
	virtual UMovieSceneSection* CreateNewSection() override;
	MOVIESCENE_SECTION_ARRAY_OVERRIDES(Sections)
#if WITH_EDITOR
	virtual FText GetDefaultDisplayName() const override;
#endif

private:
	UPROPERTY()
	TArray<TObjectPtr<UMovieSceneSection>> Sections;
};
