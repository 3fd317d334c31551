// UMovieSceneSkeletalAnimationTrack: the animations of a bound skeletal mesh (or of an actor's skeletal mesh
// component), one section per animation played.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneHelpers.h"
#include "MovieSceneNameableTrack.h"
#include "MovieSceneSkeletalAnimationTrack.generated.h"

UCLASS()
class MOVIESCENETRACKS_API UMovieSceneSkeletalAnimationTrack : public UMovieSceneNameableTrack
{
	GENERATED_BODY()

public:
	UMovieSceneSkeletalAnimationTrack(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	virtual bool SupportsType(TSubclassOf<UMovieSceneSection> SectionClass) const override;
	virtual UMovieSceneSection* CreateNewSection() override;
	MOVIESCENE_SECTION_ARRAY_OVERRIDES(AnimationSections)
#if WITH_EDITOR
	virtual FText GetDefaultDisplayName() const override;
#endif

private:
	UPROPERTY()
	TArray<TObjectPtr<UMovieSceneSection>> AnimationSections;
};
