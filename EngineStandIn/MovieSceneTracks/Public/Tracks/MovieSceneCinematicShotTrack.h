// UMovieSceneCinematicShotTrack: the shots of a sequence, each a cinematic shot section.
#pragma once

#include "CoreMinimal.h"
#include "Tracks/MovieSceneSubTrack.h"
#include "MovieSceneCinematicShotTrack.generated.h"

UCLASS()
class MOVIESCENETRACKS_API UMovieSceneCinematicShotTrack : public UMovieSceneSubTrack
{
	GENERATED_BODY()

public:
	UMovieSceneCinematicShotTrack(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	virtual bool SupportsType(TSubclassOf<UMovieSceneSection> SectionClass) const override;
	virtual UMovieSceneSection* CreateNewSection() override;
#if WITH_EDITOR
	virtual FText GetDefaultDisplayName() const override;
#endif
};
