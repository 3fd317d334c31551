// UMovieSceneFadeSection: a fade of the picture (and, when asked, the sound) over the section.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneSection.h"
#include "MovieSceneFadeSection.generated.h"

UCLASS()
class MOVIESCENETRACKS_API UMovieSceneFadeSection : public UMovieSceneSection
{
	GENERATED_BODY()

public:
	UMovieSceneFadeSection(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	UPROPERTY()
	bool bFadeAudio = false;
};
