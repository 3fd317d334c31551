// UMovieSceneCinematicShotSection: a sub-section that plays a shot, with the shot's display name.
#pragma once

#include "CoreMinimal.h"
#include "Sections/MovieSceneSubSection.h"
#include "MovieSceneCinematicShotSection.generated.h"

UCLASS()
class MOVIESCENETRACKS_API UMovieSceneCinematicShotSection : public UMovieSceneSubSection
{
	GENERATED_BODY()

public:
	UMovieSceneCinematicShotSection(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** The stored shot name, else the shot sequence's display name, else empty. */
	FString GetShotDisplayName() const;
	void SetShotDisplayName(const FString& InShotDisplayName);

private:
	UPROPERTY()
	FString ShotDisplayName;
};
