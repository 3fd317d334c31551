// UMovieScene3DTransformTrack: the transform of a bound actor (its root component) over time, one section
// per stretch of animation.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneHelpers.h"
#include "MovieSceneNameableTrack.h"
#include "MovieScene3DTransformTrack.generated.h"

UCLASS()
class MOVIESCENETRACKS_API UMovieScene3DTransformTrack : public UMovieSceneNameableTrack
{
	GENERATED_BODY()

public:
	UMovieScene3DTransformTrack(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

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
