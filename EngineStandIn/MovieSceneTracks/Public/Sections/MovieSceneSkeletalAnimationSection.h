// UMovieSceneSkeletalAnimationSection: an animation played on the bound skeletal mesh over the section, from
// its start at the section's start.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneSection.h"
#include "MovieSceneSkeletalAnimationSection.generated.h"

class UAnimSequenceBase;

USTRUCT(BlueprintType)
struct FMovieSceneSkeletalAnimationParams
{
	GENERATED_BODY()

	/** The animation this section plays. */
	UPROPERTY()
	TObjectPtr<UAnimSequenceBase> Animation;
};

UCLASS()
class MOVIESCENETRACKS_API UMovieSceneSkeletalAnimationSection : public UMovieSceneSection
{
	GENERATED_BODY()

public:
	UMovieSceneSkeletalAnimationSection(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	UPROPERTY()
	FMovieSceneSkeletalAnimationParams Params;
};
