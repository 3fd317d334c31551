// UMovieSceneCinematicShotSection: a sub-section that plays a shot, with the shot's display name.
#pragma once

#include "CoreMinimal.h"
#include "Sections/MovieSceneSubSection.h"
#include "MovieSceneCinematicShotSection.generated.h"

/** A MinimalAPI class, as in the engine: other modules link its type; its functions are UFUNCTIONs, which
 *  ProcessEvent reaches. */
UCLASS(BlueprintType, MinimalAPI)
class UMovieSceneCinematicShotSection : public UMovieSceneSubSection
{
	GENERATED_BODY()

public:
	UMovieSceneCinematicShotSection(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** The stored shot name, else the shot sequence's display name, else empty. */
	UFUNCTION(BlueprintPure, Category = "Sequencer|Section")
	FString GetShotDisplayName() const;
	UFUNCTION(BlueprintCallable, Category = "Sequencer|Section")
	void SetShotDisplayName(const FString& InShotDisplayName);

private:
	UPROPERTY()
	FString ShotDisplayName;
};
